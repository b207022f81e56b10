#pragma once

// The opening-stock windows: the list "期初库存", its goods picker, the
// entry of a moving-average goods with its serial numbers, the batch or
// layer list and entry, and the entry of a quantity in several units.
// Their work is in OpeningStock.h; the units dialog's arithmetic is below.

#include "BaseMdizl.h"
#include "BaseModSel.h"
#include "BaseModzlAdd.h"
#include "ElidedLabel.h"
#include "OpeningStock.h"

#include <QPointer>
#include <array>

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class DataSet;
class DbGrid;

// ---- the units dialog's arithmetic (no widgets) ----

struct QcUnitRow
{
    int typenum = 0; // 0 the base unit, 1 to 3 the auxiliary units
    QString units;   // empty: the row cannot be filled
    double fzsf = 0;
    double quan = 0, price = 0, sums = 0, allQuan = 0;
};
using QcUnitRows = std::array<QcUnitRow, 4>;

// The four rows of a goods, with its units and rates.
QcUnitRows LoadQcUnits(const QSqlDatabase& db, const QString& goods);
// A row after its quantity or its price changed.
void RecalcQcUnit(QcUnitRow& r, bool quantityChanged);
// The base price typed on the base row goes to every auxiliary row that
// has a unit and a quantity (`onlyRow` -1), or to the one row whose
// quantity was typed, at the base price times the exact rate.
void PropagateQcUnitPrice(QcUnitRows& rows, double basePrice, int onlyRow = -1);
// Total base quantity and amount (4 decimals) and the average price (8).
struct QcUnitTotals
{
    double quantity = 0, price = 0, amount = 0;
};
QcUnitTotals QcUnitsTotal(const QcUnitRows& rows);

// The quantity, price and amount fields of an entry: the amount follows
// quantity × price as either is typed; an amount typed gives the price when
// it is left; "辅助单位录入" fills all three.
class QcFigures
{
public:
    void Wire(QObject* owner, QLineEdit* q, QLineEdit* p, QLineEdit* a);
    void RecalcAmount();
    void RecalcPrice(); // only after the amount was typed
    void EnterUnits(const QString& goods, const QString& goodsName);
    QLineEdit *quantity = nullptr, *price = nullptr, *amount = nullptr;

private:
    bool m_amountTyped = false;
};

// ---- the list ----

class TQc_goodsfrm : public TbaseMdizlfrm
{
    Q_OBJECT
public:
    explicit TQc_goodsfrm(QWidget* parent = nullptr);
    // The chosen warehouse (empty at "全部仓库").
    QString Cknum() const { return m_cknum; }
    void ListRows();
    ListLayoutRef SavedLayout() const override { return {QStringLiteral("qc"), ModKey}; }
    bool TakesChildSize() const override { return true; }
    bool Started() const { return m_started; }

protected:
    void onAdd() override;
    void onEdit() override;
    void onDelete() override;
    void onRefresh() override;
    void onQuickFind() override { ListRows(); }

private:
    void loadTree();
    void updateStatus();
    void appendGoods(const QString& code, bool openEntry);
    int rowOf(const QString& goods) const;
    QString m_cknum, m_ckname, m_nodeText;
    bool m_started = false;
};

TQc_goodsfrm* OpenQcGoods(const QString& callerName);

// ---- the picker ----

class TQc_Selgoodsfrm : public TBaseModSelfrm
{
    Q_OBJECT
public:
    TQc_Selgoodsfrm(const QString& cknum, QWidget* parent = nullptr);
    QCheckBox* CbAllSel = nullptr; // "全选"
    QString Code;                  // the chosen goods
    void ListRows(bool fromFindText = false);

protected:
    void onSelect() override;
    void onAdd() override;
    void onAddCategory() override;
    void onMultiSelect() override;

private:
    QString m_cknum;
};

// The chosen goods code; empty when cancelled, or after "多选加入", whose
// codes are in PubState.SelCodes.
QString SelectQcGoods(const QString& callerName, const QString& cknum);

// ---- the entry of a moving-average goods ----

class TQc_GoodsPJAddfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TQc_GoodsPJAddfrm(DataSet* list, int row, QWidget* parent = nullptr);
    QLineEdit *goodsname, *hstype, *quantity, *price, *amount;
    ElidedLabel* units; // shortened where the room ends
    QCheckBox* IsLocknumRun;
    QPushButton *btFzUnits, *btLocknum;
    std::optional<QList<QcSerial>> Serials; // confirmed in this entry

    void EditSerials();

protected:
    void onSave() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QcFigures m_fig;
    DataSet* m_list;
    int m_row;
    QString m_goods, m_cknum, m_ckname;
    bool m_serial = false;
};

void EditQcGoodsAvg(DataSet* list, int row);

// ---- the serial numbers ----

class TQc_LockNumfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TQc_LockNumfrm(const QString& goods, const QString& cknum, const QList<QcSerial>& shown,
                   QWidget* parent = nullptr);
    DbGrid* grid;
    DataSet* rows;
    QPushButton *btAddRow, *btDelRow;
    QList<QcSerial> Confirmed;

protected:
    void onSave() override;
};

// The numbers confirmed (nullopt when cancelled). `shown` is what the
// dialog starts with: the stored numbers, or those confirmed earlier in the
// same entry.
std::optional<QList<QcSerial>> EditQcLocknums(const QString& goods, const QString& cknum,
                                              const QList<QcSerial>& shown);

// ---- batches and layers ----

class TQc_GoodsOthHsAddfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TQc_GoodsOthHsAddfrm(DataSet* list, int row, QWidget* parent = nullptr);
    QLineEdit *goodsname, *spec, *hstype, *ckname;
    DbGrid* grid;
    DataSet* rows;
    QPushButton *btAddItem, *btEditItem, *btDelItem, *btRefresh;
    int Method() const { return m_method; }
    QString Goods() const { return m_goods; }
    QString Cknum() const { return m_cknum; }
    void Reload(qint64 autoid = 0);
    void AddItem();
    void EditItem();
    void DelItem();
    void CloseList();

private:
    DataSet* m_list;
    int m_row;
    QString m_goods, m_cknum;
    int m_method = 1;
};

void EditQcGoodsBatches(DataSet* list, int row);

class TQc_GoodsOthHsINfrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TQc_GoodsOthHsINfrm(TQc_GoodsOthHsAddfrm* owner, EditKind mode, QWidget* parent = nullptr);
    QDateEdit *InStockDate, *MakeDate;
    QLineEdit *Batchnum, *quantity, *price, *amount;
    ElidedLabel* units; // shortened where the room ends
    QPushButton* btFzUnits;

protected:
    void onSave() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void clearMakeDate();
    QcFigures m_fig;
    TQc_GoodsOthHsAddfrm* m_owner;
    EditKind m_mode;
    qint64 m_autoid = 0;
    QString m_oldBatch;
    bool m_makeDateSet = false;
};

void EditQcGoodsBatch(TQc_GoodsOthHsAddfrm* owner, EditKind mode);

// ---- quantity by units ----

class TQc_FzUnitsInFrm : public TBaseModZlAddfrm
{
    Q_OBJECT
public:
    TQc_FzUnitsInFrm(const QString& goods, const QString& goodsName, QWidget* parent = nullptr);
    QLineEdit *goodsnum, *goodsname;
    DbGrid* grid;
    DataSet* rows;
    QLabel *totalQuan, *totalSum;
    QcUnitTotals Totals;

protected:
    void onSave() override;

private:
    void cellChanged(int row, const QString& field);
    void showRow(int row);
    void showTotals();
    QcUnitRows m_rows;
    double m_basePrice = 0;
};

// True when confirmed; the totals in `out`.
bool EnterQcFzUnits(const QString& goods, const QString& goodsName, QcUnitTotals* out);
