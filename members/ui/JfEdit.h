#pragma once

// "积分管理": points adjustment, redemption of points for goods, and the
// list of goods members may redeem; with the two pickers it uses.

#include "BaseModSel.h"
#include "BaseModzlAdd.h"

class CardInfoPanel;
class DataSet;
class DbGrid;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

// Opens the dialog (the menu item checks "z_memberjfedit" first).
void ShowJfEdit();
// The redeemable-goods picker "积分兑换商品选择": the Z_MemberDhGoods.Autoid
// chosen, or empty; "多选加入" puts the ticked rows' Autoid into
// PubState.SelCodes instead.
QString SelectJfdhGoods(int flag = 0);
// The goods-unit picker "商品资料明细选择": the Z_GoodsUnits.Autoid chosen,
// or empty; with `multi` "多选加入" puts the ticked units into
// PubState.SelCodes; with `selectAll` "全选" ticks every row.
QString SelectGoodsUnits(bool multi, bool selectAll);

class TZ_MemberJFEditfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    explicit TZ_MemberJFEditfrm(QWidget* parent = nullptr);

    QTabWidget* PageControl1 = nullptr; // "积分调整", "积分兑换", "兑换商品设置"
    // The card, as the card-operation and stored-value dialogs show it.
    CardInfoPanel* card = nullptr;
    // The adjustment.
    QWidget* editPanel = nullptr;
    QLineEdit* EditJfSum = nullptr; // "调整积分*："
    QComboBox* tztype = nullptr;    // "积分增加", "积分减少"
    QLabel* NewJfsum = nullptr;     // "调整后积分："
    QLineEdit* Nowrem = nullptr;    // "备注："
    // The redemption.
    QWidget* dhPanel = nullptr;
    DbGrid* dhGrid = nullptr;
    DataSet* dhLines = nullptr;
    QPushButton* btAddDh = nullptr; // "添加兑换商品"
    QPushButton* btDelDh = nullptr; // "删除兑换商品"
    // The redeemable goods.
    QWidget* goodsPanel = nullptr;
    DbGrid* goodsGrid = nullptr;
    DataSet* goodsList = nullptr;
    QPushButton* btAddGoods = nullptr; // "添加商品"
    QPushButton* btDelGoods = nullptr; // "删除商品"

    void btFindClick();
    void btAddDhClick();
    void btDelDhClick();
    void btAddGoodsClick();
    void btDelGoodsClick();
    // The mode of the current tab: "jfedit", "jfdh" or "dhgoods".
    QString Mode() const;

protected:
    void onSave() override;
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void applyTab();
    double points() const; // the queried card's points
    void showResult();
    void saveAdjustment();
    void saveRedemption();
    bool saveGoods();
    void openGoods();
    bool goodsChanged() const;
    void addDhLine(qint64 id, bool quiet);
    void addGoodsRow(qint64 unitId, bool quiet);
    void recalcDhLine(int row);
    void dhEditButton(int col);
    void needQuery();

    bool m_closing = false;
};

class TSel_GoodsJFDHfrm : public TBaseModSelfrm
{
    Q_OBJECT
public:
    explicit TSel_GoodsJFDHfrm(QWidget* parent = nullptr);
    QString Result;
    void ListRows();

protected:
    void onSelect() override;
    void onMultiSelect() override;
};

class TSel_GoodsUnitsfrm : public TBaseModSelfrm
{
    Q_OBJECT
public:
    TSel_GoodsUnitsfrm(bool multi, bool selectAll, QWidget* parent = nullptr);
    QString Result;
    QPushButton* BtAll = nullptr; // "全选"
    void ListRows();

protected:
    void onSelect() override;
    void onMultiSelect() override;
};
