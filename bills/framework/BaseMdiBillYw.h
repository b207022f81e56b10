#pragma once

#include "BaseMdiBill.h"
#include "BillLineTarget.h"
#include "GoodsLines.h"
#include "GridLayout.h"

#include <QSqlRecord>
#include <memory>
#include <vector>

class DataSet;
class DbGrid;
class QDateEdit;
class QLabel;

// Which box of the window shows a header column of a goods bill.
enum class HeadBox {
    BillDate,
    Partner,  // supplier or customer, by the bill's partner side
    Supplier, // the supplier box of a bill with both partner boxes
    Customer, // its customer box
    HeaderCk,
    Bank,
    Yg,
    Bm,
    Zy,
    PjNum,
    PjType,    // the document kind's text
    PjTypenum, // its index
    LxMode,
    AllRebate,
    Money,    // paid or received at once
    Discount, // yhsum
    DueDate,  // pay-by or receive-by date (an order's arrival or delivery
              // date); written only when chosen
    Place,    // an order's arrival or delivery place
    Stop,     // an order's stop flag (shown by the stop stamp, never written)
    Subtype,  // the sub-type's text
    SubtypeNum,
};

// Which partner boxes a goods bill has.
enum class PartnerBoxes {
    One,  // a supplier or a customer (GoodsBillSpec::supplierSide)
    Both, // a supplier box and a customer box; picking one clears the other
    None, // no partner at all
};

struct HeadColumn
{
    const char* column;
    HeadBox box;
};

// What one goods bill gives its window, as data: the window's names and
// tables, the line rules, the header columns and their boxes, the
// sub-types with their source bills.
struct GoodsBillSpec
{
    BillWindowSpec window;
    GoodsLineRules lines;
    std::vector<HeadColumn> head;
    bool supplierSide = true; // the partner is a supplier (else a customer)
    PartnerBoxes partners = PartnerBoxes::One;
    QStringList subtypes;
    // Per sub-type: the source bill type its lines are copied from and the
    // source button's caption (empty: no source button).
    QStringList sourceCodes;
    QStringList sourceCaptions;
    // Per sub-type: lines come only from the source (no header warehouse,
    // no bar-code entry).
    std::vector<bool> sourceOnly;
    QString moneyCaption, dueCaption;
    QString placeCaption;
    // Object names of the date and place boxes (the date box is "PayDay"
    // when empty).
    QString dueObject, placeObject;
    // Keys of the date box: Free types a date; CalendarOnly ignores digits
    // and Backspace (the date is chosen from the calendar); BackspaceClears
    // ignores digits and empties the date on Backspace.
    enum class DateKeys { Free, CalendarOnly, BackspaceClears };
    DateKeys dueKeys = DateKeys::Free;
    QStringList documentKinds; // items of cb1
    // Per sub-type (index 0 for a bill without sub-types): the lines are
    // drawn in red, and so is the money box with its caption (a return and
    // its refund).
    std::vector<bool> red;
    // Per sub-type: the layout number of the line grid's columns; empty:
    // the sub-type's index.
    std::vector<int> layouts;
    // Per sub-type: the line grid's caption above it; empty: none.
    QStringList gridCaptions;
    // A second line grid (DBGridEh2 on ADOList2, its lines Calc2): its
    // layout number and caption per sub-type; no layouts, no second grid.
    std::vector<int> layouts2;
    QStringList gridCaptions2;
    GoodsLineRules lines2;
    QString listView2; // its lines (SELECT without WHERE)
    // The Tabtype each grid's lines are saved with (0: none).
    int tabtype = 0, tabtype2 = 0;
    QString subtypeCaption = QStringLiteral("单据类型：");
    QString ckCaption = QStringLiteral("仓    库 ：");
    // The goods picker needs the header warehouse first ("请先选择仓库").
    bool goodsNeedHeaderCk = false;
    bool barcode = true; // the bar-code entry button
    // A sub-type change keeps the lines (else the grids are emptied).
    bool subtypeKeepsLines = false;
};

// The base of the goods bills: the line grid and its recomputation (done
// by GoodsLineCalc), the line pickers, the header warehouse, the bar-code
// entry, the automatic payment, and the loading and gathering of a bill
// from its header columns as the bill's description lists them.
class TBasemdibillywfrm : public TBasemdibillfrm, public BillLineTarget
{
    Q_OBJECT
public:
    explicit TBasemdibillywfrm(GoodsBillSpec spec, QWidget* parent = nullptr);
    ~TBasemdibillywfrm() override;

    const GoodsBillSpec& GoodsSpec() const { return m_gspec; }

    QLineEdit* AllRebate = nullptr; // "整单折扣%："
    QDateEdit* PayDay = nullptr;    // the due date box
    QLineEdit* Place = nullptr;     // an order's arrival or delivery place
    QToolButton* btBar = nullptr;   // "条码录入"
    QToolButton* btSeldd = nullptr; // source lines
    DbGrid* DBGridEh1 = nullptr;
    DataSet* ADOList = nullptr;
    std::unique_ptr<GoodsLineCalc> Calc;
    QLabel* gridCaption = nullptr; // above DBGridEh1, shown when the bill gives one
    // The second line grid, when the bill has one (else null): placed above
    // the first; the bill form gives it its own line entry.
    DbGrid* DBGridEh2 = nullptr;
    DataSet* ADOList2 = nullptr;
    std::unique_ptr<GoodsLineCalc> Calc2;
    QLabel* gridCaption2 = nullptr;

    // The grid's current field (lower case) and row.
    QString CurField() const;
    int CurRow() const;
    // Leaves the current cell as moving to another does: the line is
    // recomputed for the field left.
    void CellLeft(int row, const QString& field);

    // ---- handlers
    void DBGridEh1EditButtonClick(const QString& field);
    void btreClick();
    void SelckClick();
    void btBarClick();
    void btPayClick();
    void btSelddClick();
    void AllRebateExit();
    void BtalClick();

    // ---- BillLineTarget
    DataSet& Lines() override;
    int NewLine() override;
    void SetLineGoods(int row, const QString& goodsnum) override;
    void RecalcLine(int row) override;
    bool RebateOn() const override { return m_gspec.lines.rebateOn; }
    bool TaxOn() const override { return m_gspec.lines.taxOn; }

    int Subtype() const;
    // The layout numbers of the two grids under the current sub-type.
    int GridLayout1() const;
    int GridLayout2() const;

protected:
    void StartNewBill() override;
    void LoadBill(const QString& billnum) override;
    Engine::Bill GatherBill() override;
    void FlushLines() override;
    void SetLinesEditable(bool on) override;
    void ClearLines() override;
    bool HasLines() const override;
    void PartnerPicked() override;
    void SubtypeChanged() override;

    // ---- hooks of the bill forms
    // After goods were picked or typed into a line (member prices).
    virtual void LineGoodsPicked(int row) { Q_UNUSED(row); }
    // The header the bill adds beyond its spec's columns.
    virtual void GatherExtraHeader(QVariantMap& header) { Q_UNUSED(header); }
    // A loaded bill's header row, after the base showed it.
    virtual void HeaderLoaded(const QSqlRecord& head) { Q_UNUSED(head); }
    // A new bill's defaults, after the base's.
    virtual void NewBillDefaults() {}
    // A new bill filled from the open lines of the order of that number,
    // when the first sub-type's source is that order's type.
    void OpenFromSource(const QString& billnum) override;
    // The line grid's key filter; heirs filtering their own widgets call it.
    bool eventFilter(QObject* o, QEvent* e) override;
    // The grids' columns were (re)built for the current sub-type.
    virtual void ColumnsLoaded() {}
    // Whether the current sub-type takes lines from source bills.
    bool SubtypeHasSource() const;

private:
    void buildLines();
    void applySubtype(bool reopenLines);
    void openEmptyLines();
    void refreshCalcContext();
    void afterLineChange();
    void pickGoods();
    bool lineLimitReached() const;
    QString partnerCode() const;

    GoodsBillSpec m_gspec;
    bool m_busy = false;      // the program is writing into the lines
    bool m_lineDirty = false; // the operator changed the current line
};

// A designed column of a bill's line grid: field, caption, width, typed
// into, with an ellipsis button, its decimals ("q", "p", "s") and footer sum.
GridColDesign BillGridCol(const char* key, const char* name, int width, bool edit = false,
                          bool selbt = false, const char* dian = "", bool sum = false);
