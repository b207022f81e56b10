#pragma once

#include <array>

// The goods windows: the list "商品资料", the edit dialog "商品资料", the
// picker "商品选择", the unit picker "计量单位选择", the search "商品资料高级查询",
// the reference price list "商品价格资料" with its dialog, and the customer
// agreement prices "客户协议价格表".

#include "BaseMdizl.h"
#include "BaseModFindGj.h"
#include "BaseModSel.h"
#include "BaseModzlAdd.h"
#include "GoodsOps.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTreeWidgetItem;

class TZ_Goodsfrm;
class QGridLayout;
class TZ_GoodsPricefrm;
class TZ_GoodsPriceXYfrm;
// Open the list windows once (bring an open one to the front).
TZ_Goodsfrm* OpenGoodsList();
TZ_GoodsPricefrm* OpenGoodsPriceList();
TZ_GoodsPriceXYfrm* OpenKhPriceList();

// Adds goods or edits the caller's current one. In "Edit" the dialog moves
// through the rows of `callerRows` (the caller's list) from row `row`.
// Returns the code of the last goods saved ("" when none).
QString EditGoods(DataSet* callerRows, int row, EditKind mode, const QString& callerName,
                  bool autoNumber, const QString& categoryCode);

// The goods picker: code and name chosen (empty when cancelled or after a
// multi-select, whose codes go to PubState.SelCodes); the warehouse chosen
// in it goes to PubState.PickCknum and PickCkname.
void SelectGoods(const QString& cknum, int multi, int selectAll, QString& name, QString& code);

// The unit picker: switches the unit of line `row` of `lines` (fields
// Units, Fzsf, bar) to another unit of the goods; true when it did.
bool SelectUnits(const QString& goodsnum, const QString& currentUnit, const QString& direction,
                 DataSet* lines, int row);

// The head of a dialog that lists something of one goods: four read-only
// boxes in two rows with their labels (code, name, specification and one
// more), named by `objects`.
struct GoodsHead
{
    QLineEdit *code, *name, *spec, *fourth;
};
GoodsHead AddGoodsHead(QWidget* owner, QGridLayout* head, const std::array<const char*, 4>& objects,
                       const QString& fourthLabel);

// The search: the query the goods list opens; empty sql when cancelled.
SqlWithBinds FindGoodsWhere(const QString& paraText);

// The edit dialog.
class TZ_goodsaddfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_goodsaddfrm(DataSet* callerRows, int row, EditKind mode, const QString& callerName,
                   bool autoNumber, const QString& categoryCode, QWidget* parent = nullptr);

    QTabWidget* tabs;
    QLineEdit* Goodsnum;
    QCheckBox* Autonum;
    QLineEdit *Goodsname, *py, *spec, *GSortname;
    QPushButton* Sellb;
    QComboBox* basicunits;
    QComboBox* HsType;
    QLineEdit *Minstock, *Maxstock, *Bzq, *Bxq;
    QCheckBox *IsBZQRun, *IsLocknumRun, *IsAutoPihao;
    QLineEdit *Pinpai, *candi, *hw, *MrGys, *Mrckname, *rem, *custum1, *custum2, *custum3;
    QPushButton *Selpp, *Selcd, *Selhw, *Selgys, *Selck;
    DbGrid* unitGrid;  // "DBGridEh1"
    DataSet* unitRows; // the four unit slots, in memory
    QLabel *Img1, *img2;
    QPushButton *btAddImg1, *btDelImg1, *btSeeImg1, *btAddImg2, *btDelImg2, *btSeeImg2;
    QCheckBox* cb2; // "复制连续新增"
    QPushButton *btfirst, *btUp, *btdown, *btlast;

    QString SavedCode; // the last goods saved
    bool Saved = false;
    bool LoadFailed = false; // the record to edit could not be read

    // The unit slots as the grid holds them, and back.
    GoodsUnitSlots Units() const;
    void SetUnits(const GoodsUnitSlots& u);
    // Puts a unit chosen for a slot (what the word book picker hands back).
    void ApplyUnit(int slot, const QString& unit);
    // A cell of the unit grid typed into and left: the propagation and the
    // bar-code test of that cell.
    void UnitCellEdited(int slot, const QString& field);
    // The context menu's "清除" on a slot.
    void ClearUnitSlot(int slot);
    // Whether anything differs from the record as filled in.
    bool Modified() const;
    bool Save();       // true when saved
    void Move(int to); // 0 first, 1 previous, 2 next, 3 last

protected:
    void onSave() override;
    void closeEvent(QCloseEvent* e) override;

private:
    void buildFields();
    void buildUnitGrid();
    void buildPictures();
    void fillRecord();
    void resetForAdd(bool keepValues);
    void applyCostRule();
    void applyAutoCode();
    void setPhoto(int which, const QByteArray& bytes);
    void updateMoveButtons();
    void resolveSupplier();
    void resolveWarehouse();
    // Hand-offs to the pickers of the other master-data windows.
    QString pickCategory(QString& sortname);
    QString pickWord(const QString& caption, const QString& typenum);
    void pickSupplier();
    void pickWarehouse();
    void showPhoto(const QByteArray& bytes);

    DataSet* m_caller;
    int m_row;
    EditKind m_mode;
    QString m_callerName;
    bool m_autoNumber;
    QString m_givenCategory;
    QString m_sortnum = QStringLiteral("00");
    QString m_gysnum, m_cknum;
    QVariantMap m_loaded;
    qint64 m_autoid = 0;
    bool m_inUse = false;
    bool m_unitsChanged = false;
    bool m_closing = false;
    std::array<double, GoodsPriceCount> m_basePrices{};
    QByteArray m_photo, m_photo2;
};

class TZ_Goodsfrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    explicit TZ_Goodsfrm(QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override
    {
        return {QStringLiteral("zl"), QStringLiteral("goods")};
    }
    bool TakesChildSize() const override { return true; }
    void ListRows();
    QString SelectedSortnum() const;
    QToolButton* btPhoto; // "查看图片"

protected:
    void onAdd() override;
    void onAddCategory() override;
    void onEdit() override;
    void onEditCategory() override;
    void onDelete() override;
    void onDeleteCategory() override;
    void onImport() override;
    void onDeactivate() override;
    void onReactivate() override;
    void onRefresh() override;
    void onFind() override;
    void onQuickFind() override { ListRows(); }

private:
    void loadTree();
    void updateStatus();
    bool categoryExists(const QString& sortnum) const;
    // Hand-offs to the windows of other master data.
    void editCategory(EditKind mode);
    void importGoods();
    void showDeactivated();
    QString m_sortname;
};

class TSel_goodsfrm : public TBaseModSelfrm
{
    Q_OBJECT
public:
    TSel_goodsfrm(const QString& cknum, int multi, int selectAll, QWidget* parent = nullptr);
    QComboBox* FindCk;   // "仓库："
    QCheckBox* CbAllSel; // "全选"
    QString Code, Name;
    void ListRows();
    QString Cknum() const;

protected:
    void onSelect() override;
    void onAdd() override;
    void onAddCategory() override;
    void onMultiSelect() override;

private:
    void setPickedWarehouse();
    int m_multi;
    QStringList m_ckCodes;
};

class TSel_UnitsFrm : public TBaseModfrm
{
    Q_OBJECT
public:
    TSel_UnitsFrm(const QString& goodsnum, const QString& direction, QWidget* parent = nullptr);
    QLineEdit *goodsnum, *goodsname, *Spec, *Hstype;
    DbGrid* grid;
    DataSet* rows;
    QPushButton *Btsel, *Btclose;
    int Chosen = -1; // row chosen, -1 none
};

class TFindgj_Goodsfrm : public TBaseModFindGjfrm
{
    Q_OBJECT
public:
    explicit TFindgj_Goodsfrm(QWidget* parent = nullptr);
    QLineEdit *sGoodsnum, *eGoodsnum, *Goodsname, *Spec, *GSortname, *Pinpai, *candi, *hw, *MrGys;
    QComboBox* HsType;
    SqlWithBinds Result;

protected:
    void onSearch() override;

private:
    // Hand-offs to the pickers of other master data.
    void pickCategory();
    void pickSupplier();
    QString m_sortnum;
};

class TZ_GoodsPricefrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    explicit TZ_GoodsPricefrm(QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override
    {
        return {QStringLiteral("zl"), QStringLiteral("goodsprice")};
    }
    bool TakesChildSize() const override { return true; }
    void ListRows();
    // Re-reads the list and returns to the unit row.
    void ListAndFind(qint64 unitAutoid);

protected:
    void onEdit() override;
    void onRefresh() override;
    void onQuickFind() override { ListRows(); }
};

class TZ_GoodsPriceEditfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TZ_GoodsPriceEditfrm(DataSet* rows, int row, QWidget* parent = nullptr);
    QLineEdit *goodsnum, *goodsname, *spec, *units, *bar;
    std::array<QLineEdit*, GoodsPriceCount> prices;
    bool Saved = false;

protected:
    void onSave() override;

private:
    qint64 m_autoid;
};

class TZ_GoodsPriceXYfrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    explicit TZ_GoodsPriceXYfrm(QWidget* parent = nullptr);
    ListLayoutRef SavedLayout() const override
    {
        return {QStringLiteral("zl"), QStringLiteral("goodspricexy")};
    }
    bool TakesChildSize() const override { return true; }
    QLineEdit* khname; // "客户："
    QPushButton* Selkh;
    QString Khnum;
    void SetCustomer(const QString& code, const QString& name);
    void ListRows();
    // A price typed into the grid's row: written through (and propagated).
    void PriceEdited(int row);

protected:
    void onAdd() override;
    void onDelete() override;
    void onRefresh() override;
    void onQuickFind() override { ListRows(); }

private:
    void pickCustomer();
    bool m_writing = false;
};
