#pragma once

// The card-type editor "会员卡类型" with its three rule editors: the top-up
// bonus tiers, the points per goods category and the points per goods
// unit. The windows gather and show; the member library saves.

#include "BaseModzlAdd.h"
#include "MemberOps.h"
#include "PointsOps.h"

#include <QString>
#include <vector>

class DbGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The card-type editor: mode "add" or "edit", the type's Autoid as text
// (empty when adding), the caller's card-type tree or none. Returns the new
// type's Autoid after an add, "g" after an edit was saved, empty when the
// dialog was closed without saving. With a tree, an add puts the type's
// node under the top node and an edit renames the selected node.
QString ShowMemberTypeEdit(const QString& mode, const QString& autoid, QTreeWidget* tree = nullptr);

// A number box of the member dialogs: keys filtered as NumKeyPress does for
// `inputType` (2 whole numbers, 4 amounts) and `decimals`, the text
// normalised by FixNumText when the box is left.
void MakeMemberNumBox(QLineEdit* box, int inputType, int decimals);
// "帮助" at the left of a member dialog's buttons: the help page `topic`.
void AddMemberHelpButton(TBaseModZlAddfrm* dialog, const QString& topic);

class TZ_Membertypefrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_Membertypefrm(bool add, int autoid, QTreeWidget* tree, QWidget* parent = nullptr);

    QLineEdit* Membertype = nullptr;
    QLineEdit* xsSum = nullptr;
    QCheckBox* ISjf = nullptr;
    QGroupBox* jfGroup = nullptr;
    QRadioButton* IsJfje = nullptr;
    QLineEdit* JFJeSum = nullptr;
    QLineEdit* JfJeFen = nullptr;
    QRadioButton* IsJfcs = nullptr;
    QLineEdit* JFCSFen = nullptr;
    QRadioButton* IsJfGoods = nullptr;
    QPushButton* btGoodsFA = nullptr; // "设置单一商品积分"
    QRadioButton* IsJFGoodsSort = nullptr;
    QPushButton* btGSFA = nullptr; // "设置商品类别积分"
    QCheckBox* IsJFAutoup = nullptr;
    QComboBox* JfUpMembertype = nullptr;
    QLineEdit* JfUpfen = nullptr;
    QComboBox* JfUptype = nullptr;
    QCheckBox* IsCZ = nullptr;
    QGroupBox* czGroup = nullptr;
    QLineEdit* MrCZsum = nullptr;
    QCheckBox* IsCzjf = nullptr;
    QLineEdit* CZJFSum = nullptr;
    QLineEdit* CzJFFen = nullptr;
    QCheckBox* IsCZZS = nullptr;
    QPushButton* btCZFA = nullptr; // "设置储值赠送金额方案"
    QCheckBox* IsZK = nullptr;
    QGroupBox* zkGroup = nullptr;
    QRadioButton* IsZKlu = nullptr;
    QLineEdit* ZkLusum = nullptr;
    QRadioButton* IsZkGoodsPrice = nullptr;
    QComboBox* ZKGoodsPrice = nullptr;
    QCheckBox* IsYxq = nullptr;
    QLineEdit* CardYxq = nullptr;
    QCheckBox* IsYxcs = nullptr; // kept hidden with its number
    QLineEdit* CardYxCS = nullptr;

    // What the dialog answers its caller (ShowMemberTypeEdit).
    QString Result;

    void btCZFAClick();
    void btGSFAClick();
    void btGoodsFAClick();

protected:
    void onSave() override;

private:
    void buildUi();
    void fillTargets();
    void loadType();
    void followChecks();
    QVariantMap gather() const;
    void focusFor(const QString& refusal);

    bool m_add;
    int m_id;
    QTreeWidget* m_tree;
    QString m_oldName;
    std::vector<int> m_targetIds; // beside JfUpMembertype's items, first 0
    // While a type is being added its rules are held here, written with it.
    std::vector<Members::BonusTier> m_tiers;
    std::vector<Members::SortRate> m_rates;
};

// "储值赠送方案" and "商品类别积分方案": the rows of a type being edited are
// read and written at "保存退出"; those of a type being added come from and
// go back to `held`. True when the rows were kept.
bool ShowMemberCZFA(bool add, int typeId, std::vector<Members::BonusTier>& held);
bool ShowMemberGSFA(bool add, int typeId, std::vector<Members::SortRate>& held);
// "方案添加": the points per unit of every goods unit in use.
void ShowMemberGoodsFA();

class DataSet;

// The grid editor of the tiers (`sorts` false) or the category rates.
class TZ_MemberFAfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_MemberFAfrm(bool sorts, QWidget* parent = nullptr);

    DbGrid* grid = nullptr;
    DataSet* rows = nullptr;
    QPushButton* btAdd = nullptr; // "添加"
    QPushButton* btDel = nullptr; // "删除"
    bool Kept = false;

    void btAddClick();
    void btDelClick();

protected:
    void onSave() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool m_sorts;
};

// "方案添加": Z_GoodsUnits.JfSum of every unit of every goods in use.
class TZ_MemberGoodsFAfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    explicit TZ_MemberGoodsFAfrm(QWidget* parent = nullptr);

    DbGrid* grid = nullptr;
    DataSet* rows = nullptr;

    // The rows changed since the list was read: (Autoid, points).
    std::vector<std::pair<qint64, double>> Changes() const;

protected:
    void onSave() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool m_saved = false;
};
