// The goods-bill base: the line grid forwards its events to GoodsLineCalc,
// the pickers put goods, units, warehouses, batches and prices into the
// current line, and a bill is loaded and gathered by the header columns
// its spec lists.
#include "BaseMdiBillYw.h"

#include "BillPickers.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "GoodsForms.h"
#include "GridLayout.h"
#include "Icons.h"
#include "Oth_TableSet.h"
#include "PickerOps.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "SysPub.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Marks the program's own writes into the lines, so that they do not count
// as the operator's.
struct Busy
{
    // Saves the flag's earlier value so guards can nest: an inner guard that ends leaves the outer
    // guard's true in place, and only the outermost one puts the flag back to false.
    explicit Busy(bool& b) : flag(b), was(b) { flag = true; }
    ~Busy() { flag = was; }
    bool& flag;
    bool was;
};

// Stands for "no date". It is PayDay's minimum date, so the blank special value text shows in its
// place, and GatherBill leaves the due column out while PayDay holds it.
const QDate kNoDate(1900, 1, 1);

// True when code equals one of the listed codes exactly; an empty list gives false. It picks out
// the window codes that get special line handling in the pickers.
bool is(const QString& code, std::initializer_list<const char*> codes)
{
    for (const char* c : codes)
        if (code == QLatin1String(c))
            return true;
    return false;
}

} // namespace

// The base is built from spec.window before m_gspec takes the spec by move; this works because a
// base is initialized before any member.
TBasemdibillywfrm::TBasemdibillywfrm(GoodsBillSpec spec, QWidget* parent)
    : TBasemdibillfrm(spec.window, parent), m_gspec(std::move(spec))
{
    // Everything below the header (buttons, grids, data sets, hooks) is built here, after the base
    // has made the shared header boxes.
    buildLines();
}

TBasemdibillywfrm::~TBasemdibillywfrm() = default;

// Adds the goods-bill tool buttons and hidden header boxes, then lays out the boxes that the
// spec's head lists, three to a row. It opens the in-memory line sets with their calculators and
// the grids, and chains the Tab order. It wires the grid, picker and header signals, and ends with
// applySubtype(true) so the first sub-type's columns and empty lines are in place.
void TBasemdibillywfrm::buildLines()
{
    // Makes a tool button on Panel1 and inserts it into toolLayout at the given index.
    auto tool = [&](const char* name, const char* text, const char* icon, int at) {
        QToolButton* b = MakeToolButton(Panel1, name, text, icon);
        toolLayout->insertWidget(at, b);
        return b;
    };
    // Both new buttons go just before Btal: btBar takes Btal's old index and btSeldd the next one,
    // which moves Btal two places on.
    const int at = toolLayout->indexOf(Btal);
    btBar = tool("btBar", "条码录入", "text-x-generic", at);
    btSeldd = tool("btSeldd", "调用订单", "document-open", at + 1);
    // The order picker only shows when the spec names at least one source bill code.
    btSeldd->setVisible(!m_gspec.sourceCodes.isEmpty());
    btBar->setVisible(m_gspec.barcode);

    // These three boxes start hidden. Only those that the spec's head lists are handed to PlaceBox
    // below.
    AllRebate = new QLineEdit(QStringLiteral("100"), Panel5);
    AllRebate->setObjectName(QStringLiteral("AllRebate"));
    AllRebate->hide();
    PayDay = new QDateEdit(Panel5);
    PayDay->setObjectName(QStringLiteral("PayDay"));
    PayDay->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    PayDay->setCalendarPopup(true);
    // With the minimum at kNoDate and a special value text of one space, the box looks empty while
    // it holds kNoDate.
    PayDay->setMinimumDate(kNoDate);
    PayDay->setSpecialValueText(QStringLiteral(" "));
    PayDay->setDate(kNoDate);
    PayDay->hide();
    // A spec may rename the due-date box; the name is set after the default name so it replaces
    // it.
    if (!m_gspec.dueObject.isEmpty())
        PayDay->setObjectName(m_gspec.dueObject);
    // The eventFilter below also handles Backspace and digit keys on this box, according to
    // dueKeys.
    PayDay->installEventFilter(this); // Tab leaves it (the base's filter)
    Place = new QLineEdit(Panel5);
    Place->setObjectName(m_gspec.placeObject.isEmpty() ? QStringLiteral("Place")
                                                       : m_gspec.placeObject);
    Place->hide();

    // The boxes the bill's header columns use.
    const bool sup = m_gspec.supplierSide;
    // The next free cell of the header layout. order starts with BillDate so that the Tab chain
    // begins at the date.
    int row = 0, col = 0;
    QList<QWidget*> order{BillDate};
    // Each placed box takes the next cell and joins the Tab order. After column 2 the layout
    // wraps, so the fourth box lands at row 1, column 0.
    auto place = [&](QWidget* w, const QString& cap, QWidget* btn = nullptr) {
        PlaceBox(w, cap, row, col, btn);
        order << w;
        if (++col == 3) {
            col = 0;
            ++row;
        }
    };
    // Head columns are placed in the spec's order. Kinds without a case here, such as BillDate,
    // Yg, Bm, Stop, PjType and Subtype, place nothing.
    for (const HeadColumn& h : m_gspec.head) {
        switch (h.box) {
        // A single partner box is the supplier or the customer box, by side. Its caption carries
        // the star.
        case HeadBox::Partner:
            if (sup)
                place(Gysname, QStringLiteral("供应商* ："), Selgys);
            else
                place(khname, QStringLiteral("客  户* ："), Selkh);
            break;
        case HeadBox::Supplier:
            place(Gysname, QStringLiteral("供应商 ："), Selgys);
            break;
        case HeadBox::Customer:
            place(khname, QStringLiteral("客  户 ："), Selkh);
            break;
        case HeadBox::HeaderCk:
            place(ckname, m_gspec.ckCaption, Selck);
            break;
        case HeadBox::Bank:
            place(bankname, QStringLiteral("结算账户："), selbank);
            break;
        case HeadBox::Zy:
            place(zy, QStringLiteral("摘    要 ："), SelZy);
            break;
        case HeadBox::PjNum:
            place(pjnum, QStringLiteral("票据编号："));
            break;
        case HeadBox::PjTypenum: {
            // The items are added while the combo's signals are blocked, so filling it raises no
            // index change. The blocker ends at the closing brace, before the box is placed.
            QSignalBlocker block(cb1);
            cb1->addItems(m_gspec.documentKinds);
        }
            place(cb1, QStringLiteral("票据类型："));
            break;
        case HeadBox::LxMode:
            place(lxmode, QStringLiteral("联系人/电话："));
            break;
        case HeadBox::AllRebate:
            place(AllRebate, QStringLiteral("整单折扣%："));
            break;
        case HeadBox::Money:
            place(sfksum, m_gspec.moneyCaption, btPay);
            break;
        case HeadBox::Discount:
            place(yhsum, QStringLiteral("优惠金额："));
            break;
        case HeadBox::DueDate:
            place(PayDay, m_gspec.dueCaption);
            break;
        case HeadBox::Place:
            place(Place, m_gspec.placeCaption);
            break;
        case HeadBox::SubtypeNum: {
            // As with cb1, the sub-type names go in without a change signal, so SubtypeChanged
            // does not run while the window is built.
            QSignalBlocker block(billtype);
            billtype->addItems(m_gspec.subtypes);
        }
            place(billtype, m_gspec.subtypeCaption);
            break;
        default:
            break;
        }
    }
    // The auto-pay button's tooltip follows the bill's side: paying a supplier or receiving from a
    // customer.
    btPay->setToolTip(sup ? QStringLiteral("自动付款") : QStringLiteral("自动收款"));

    // The first grid's lines live in an in-memory set whose fields come from the spec's extra
    // fields. Calc keeps a reference to this set and does all line arithmetic on it.
    ADOList = new DataSet(this);
    ADOList->OpenMemory(GoodsLineFields(m_gspec.lines.extraFields));
    Calc = std::make_unique<GoodsLineCalc>(*ADOList, m_gspec.lines);
    // A second grid exists only when the spec gives it layouts. It is added to bodyLayout before
    // the first grid's caption, so it sits above the first grid with a stretch of 1 against the
    // first grid's 3.
    if (!m_gspec.layouts2.empty()) {
        gridCaption2 = new QLabel(this);
        gridCaption2->setObjectName(QStringLiteral("gridCaption2"));
        bodyLayout->addWidget(gridCaption2);
        ADOList2 = new DataSet(this);
        ADOList2->OpenMemory(GoodsLineFields(m_gspec.lines2.extraFields));
        Calc2 = std::make_unique<GoodsLineCalc>(*ADOList2, m_gspec.lines2);
        DBGridEh2 = new DbGrid(this);
        DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
        DBGridEh2->SetDataSet(ADOList2);
        bodyLayout->addWidget(DBGridEh2, 1);
        // The layout is passed as a function so that it is read when it is needed and follows the
        // sub-type current at that time.
        AddLayoutGrid(DBGridEh2, [this] { return GridLayout2(); });
    }
    gridCaption = new QLabel(this);
    gridCaption->setObjectName(QStringLiteral("gridCaption"));
    gridCaption->hide();
    bodyLayout->addWidget(gridCaption);
    DBGridEh1 = new DbGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->SetDataSet(ADOList);
    // A double click opens the cell's picker; it opens no cell editor, which
    // would take the keys after the picker filled other lines.
    DBGridEh1->setEditTriggers(QAbstractItemView::EditKeyPressed |
                               QAbstractItemView::AnyKeyPressed);
    // Stretch 3 gives the main grid three quarters of the height that the two grids share.
    bodyLayout->addWidget(DBGridEh1, 3);
    // Tab and Enter go through the boxes as they are laid out, then into
    // the lines, then to the footer.
    if (DBGridEh2)
        order << DBGridEh2;
    order << DBGridEh1 << ygname << bmname;
    // Links each widget to the next, so Tab follows the list from BillDate to bmname.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
    // The window's eventFilter checks the grid's keys before the grid acts on them.
    DBGridEh1->installEventFilter(this);
    AddLayoutGrid(DBGridEh1, [this] { return GridLayout1(); });

    // Only the operator's edits count: while a Busy guard is up, writes are ignored. Otherwise the
    // current line is marked dirty for CellLeft and the bill modified. A typed Goodsnum, matched
    // without regard to case, also sets goodsTyped.
    connect(ADOList, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& i) {
        if (m_busy)
            return;
        m_lineDirty = true;
        IsModified = 1;
        if (ADOList->FieldName(i.column())
                .compare(QLatin1String("Goodsnum"), Qt::CaseInsensitive) == 0)
            Calc->goodsTyped = true;
    });
    // An edit button opens the picker for the column's field; RunAction runs the picker.
    connect(DBGridEh1, &DbGrid::EditButtonClick, this, [this](int col) {
        RunAction([&] { DBGridEh1EditButtonClick(DBGridEh1->Column(col).FieldName); });
    });
    // A double click opens the same picker as the cell's edit button.
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        RunAction([&] { DBGridEh1EditButtonClick(DBGridEh1->Column(i.column()).FieldName); });
    });
    OnClick(btre, this, [this] { btreClick(); });
    OnClick(Selck, this, [this] { SelckClick(); });
    OnClick(btBar, this, [this] { btBarClick(); });
    OnClick(btPay, this, [this] { btPayClick(); });
    OnClick(btSeldd, this, [this] { btSelddClick(); });
    OnClick(Btal, this, [this] { BtalClick(); });
    BillLineGrid::Hooks hooks;
    // The line grid's new line is NewLine's: the empty last line when there is one, otherwise a
    // newly appended line.
    hooks.append = [this] { return NewLine(); };
    hooks.changed = [this] { afterLineChange(); };
    // Removing a line only marks the bill modified; the footer is not recalculated here.
    hooks.removed = [this] { IsModified = 1; };
    // Enter in an empty goods cell opens the goods picker.
    hooks.enterOnEmptyKey = [this](int) {
        // Always returns true after opening the picker.
        DBGridEh1EditButtonClick(QStringLiteral("goodsnum"));
        return true;
    };
    // A line whose goods code was emptied keeps what the clerk sees: the
    // save refuses it rather than drop it.
    hooks.blank = [this](int row) { return Calc->IsBlank(row); };
    // Leaving a cell recalculates that line through CellLeft.
    hooks.cellLeft = [this](int row, const QString& field) { CellLeft(row, field); };
    // Goodsnum is the key field that the line grid uses for its lines.
    AttachLineGrid(DBGridEh1, ADOList, QStringLiteral("Goodsnum"), std::move(hooks));
    // Leaving the whole-bill rebate box applies it to every line.
    connect(AllRebate, &QLineEdit::editingFinished, this,
            [this] { RunAction([this] { AllRebateExit(); }); });
    // Typing in the hidden-at-start boxes marks the bill modified; programmatic setText raises no
    // textEdited.
    connect(AllRebate, &QLineEdit::textEdited, this, [this] { IsModified = 1; });
    connect(PayDay, &QDateEdit::dateChanged, this, [this] { IsModified = 1; });
    connect(Place, &QLineEdit::textEdited, this, [this] { IsModified = 1; });
    // Loads the first sub-type's columns and opens empty lines before the window is first shown.
    applySubtype(true);
}

// Gives the code of the bill's one partner. With both boxes the supplier wins when both are set;
// with no partner boxes it is an empty string.
QString TBasemdibillywfrm::partnerCode() const
{
    switch (m_gspec.partners) {
    case PartnerBoxes::One:
        return m_gspec.supplierSide ? CurGysnum : CurKhnum;
    case PartnerBoxes::Both:
        return CurGysnum.isEmpty() ? CurKhnum : CurGysnum;
    case PartnerBoxes::None:
        break;
    }
    return {};
}

// The current sub-type index. An empty combo, or one with no current item (-1), counts as sub-type
// 0.
int TBasemdibillywfrm::Subtype() const
{
    return billtype->count() > 0 ? qMax(0, billtype->currentIndex()) : 0;
}

// True when the current sub-type has a non-empty source bill code in the spec. Sub-types past the
// end of the list have none.
bool TBasemdibillywfrm::SubtypeHasSource() const
{
    const int sub = Subtype();
    return sub < m_gspec.sourceCodes.size() && !m_gspec.sourceCodes.at(sub).isEmpty();
}

// Uses the spec's layout for the sub-type; without one, the sub-type number itself is the layout.
// For example, sub-type 2 with layouts {5} gives layout 2.
int TBasemdibillywfrm::GridLayout1() const
{
    const size_t sub = size_t(Subtype());
    return sub < m_gspec.layouts.size() ? m_gspec.layouts[sub] : int(sub);
}

// The second grid falls back to layout 0 for sub-types without an entry.
int TBasemdibillywfrm::GridLayout2() const
{
    const size_t sub = size_t(Subtype());
    return sub < m_gspec.layouts2.size() ? m_gspec.layouts2[sub] : 0;
}

// Copies the header state that line calculation depends on (partner, header warehouse, whole-bill
// rebate and workstation options) into Calc. It must run before each Calc call whose result
// depends on the header, since Calc does not read the boxes itself.
void TBasemdibillywfrm::refreshCalcContext()
{
    Calc->SetDb(DmFrm->ADOConnMain);
    Calc->partner = partnerCode();
    Calc->headerCk = CurCknum;
    Calc->headerCkname = ckname->text().trimmed();
    Calc->allRebate = AllRebate->text();
    Calc->allRebateVisible = AllRebate->isVisibleTo(this);
    const WsOptions& ws = DmFrm->ADOSysCF;
    // Inbound bills use the workstation's inbound price option; every other direction, including
    // an empty one, uses the outbound option.
    Calc->priceOption = m_gspec.lines.inOut == QLatin1String("IN") ? ws.Int(WsOpt::SetInPricenum)
                                                                   : ws.Int(WsOpt::SetOutPricenum);
    Calc->goodsDefaultTax = ws.Bool(WsOpt::IsGoodsMrTax);
    // Tax defaults and rate are read fresh each time, so a change to workstation options applies
    // to the next recalculation.
    Calc->taxRate = ws.Num(WsOpt::SetTaxrate);
}

// After any line change, only the footer sums are redrawn.
void TBasemdibillywfrm::afterLineChange()
{
    DBGridEh1->RecalcFooter();
}

// The line grid keeps the current field and row; the window asks it rather than the view.
QString TBasemdibillywfrm::CurField() const
{
    return LineGrid->CurField();
}

int TBasemdibillywfrm::CurRow() const
{
    return LineGrid->CurRow();
}

// Recalculates a line when its cell is left. Rows out of range and a read-only grid are ignored.
// The dirty flag is taken and cleared first, so Calc knows whether the operator typed, and leaving
// the cell again without typing passes false. Calc writes under Busy, so its own writes do not set
// the flag again. Only a dirty line marks the bill modified.
void TBasemdibillywfrm::CellLeft(int row, const QString& field)
{
    if (row < 0 || row >= ADOList->RecordCount() || DBGridEh1->GridReadOnly())
        return;
    refreshCalcContext();
    const bool dirty = m_lineDirty;
    m_lineDirty = false;
    {
        Busy b(m_busy);
        Calc->RecalcLine(row, field, dirty);
    }
    if (dirty)
        IsModified = 1;
    afterLineChange();
}

// Called at the start of header actions that read or change lines (warehouse, barcode, pay, order,
// rebate), so the line grid's Flush runs before them. Nothing happens while the grid is read-only.
void TBasemdibillywfrm::FlushLines()
{
    if (DBGridEh1->GridReadOnly())
        return;
    LineGrid->Flush();
}

// Locks or unlocks both grids. Barcode entry stays off for a sub-type that takes lines only from
// source bills, and the order button needs a source code for the sub-type.
void TBasemdibillywfrm::SetLinesEditable(bool on)
{
    DBGridEh1->SetGridReadOnly(!on);
    if (DBGridEh2)
        DBGridEh2->SetGridReadOnly(!on);
    // Subtype() is never negative, so only the upper bound needs checking before sourceOnly is
    // indexed.
    btBar->setEnabled(on && !(Subtype() < int(m_gspec.sourceOnly.size()) &&
                              m_gspec.sourceOnly[size_t(Subtype())]));
    btSeldd->setEnabled(on && SubtypeHasSource());
    btre->setEnabled(on);
}

void TBasemdibillywfrm::ClearLines()
{
    openEmptyLines();
}

// Counts every record, the empty line kept for typing included.
bool TBasemdibillywfrm::HasLines() const
{
    return ADOList->RecordCount() > 0;
}

// Reopens both line sets empty with their calculators' fields. Busy keeps the reset from counting
// as the operator's edit. The line grid forgets its current line and the dirty flag is cleared, so
// nothing stale is recalculated afterwards.
void TBasemdibillywfrm::openEmptyLines()
{
    Busy b(m_busy);
    if (ADOList2) {
        ADOList2->OpenMemory(Calc2->Fields());
        DBGridEh2->RecalcFooter();
    }
    ADOList->OpenMemory(Calc->Fields());
    LineGrid->ForgetCurrent();
    m_lineDirty = false;
    DBGridEh1->RecalcFooter();
}

// Applies the current sub-type: grid columns and captions, optionally fresh empty lines, red
// drawing, the order button's caption and state, and whether the header warehouse may be chosen.
// Callers that keep their lines pass false.
void TBasemdibillywfrm::applySubtype(bool reopenLines)
{
    const int sub = Subtype();
    LoadBillGridCols(DBGridEh1, m_gspec.window.code, GridLayout1());
    // A caption is set and shown only when the spec has one for this sub-type.
    if (sub < m_gspec.gridCaptions.size()) {
        gridCaption->setText(m_gspec.gridCaptions.at(sub));
        gridCaption->show();
    }
    if (DBGridEh2) {
        LoadBillGridCols(DBGridEh2, m_gspec.window.code, GridLayout2());
        if (sub < m_gspec.gridCaptions2.size())
            gridCaption2->setText(m_gspec.gridCaptions2.at(sub));
    }
    if (reopenLines)
        openEmptyLines();
    if (sub < m_gspec.sourceCaptions.size())
        btSeldd->setText(m_gspec.sourceCaptions.at(sub));
    // Red drawing, for example for a return sub-type, colours the grid and the money box together.
    const bool red = sub < int(m_gspec.red.size()) && m_gspec.red[size_t(sub)];
    DBGridEh1->SetRedDrawing(red);
    SetBoxRed(sfksum, red);
    // A source-only sub-type takes its lines from source bills, so the header warehouse is
    // disabled and, below, cleared.
    const bool only = sub < int(m_gspec.sourceOnly.size()) && m_gspec.sourceOnly[size_t(sub)];
    ckname->setEnabled(!only);
    Selck->setEnabled(!only);
    btBar->setEnabled(!only && !DBGridEh1->GridReadOnly());
    btSeldd->setEnabled(!DBGridEh1->GridReadOnly() && !m_gspec.sourceCodes.value(sub).isEmpty());
    if (only) {
        CurCknum.clear();
        ckname->clear();
    }
    btSeldd->setEnabled(SubtypeHasSource() && !DBGridEh1->GridReadOnly());
    // The freshly loaded columns start with no pending layout changes before ColumnsLoaded runs.
    ClearLayoutChanges();
    ColumnsLoaded();
}

void TBasemdibillywfrm::SubtypeChanged()
{
    // Lines are reopened empty unless the spec says this bill keeps them across sub-types.
    applySubtype(!m_gspec.subtypeKeepsLines);
    // A new bill of the stock-moving sub-type takes the default warehouse.
    if (BillMode == BillMode::Add)
        NewBillDefaults();
}

void TBasemdibillywfrm::StartNewBill()
{
    // Resets the hidden header boxes to their new-bill values: rebate 100, no due date, no place.
    AllRebate->setText(QStringLiteral("100"));
    {
        // Blocked so that clearing the date raises no dateChanged, which would mark the new bill
        // modified.
        QSignalBlocker block(PayDay);
        PayDay->setDate(kNoDate);
    }
    Place->clear();
    {
        // The sub-type returns to 0 without a change signal; applySubtype then runs once, here.
        QSignalBlocker block(billtype);
        billtype->setCurrentIndex(0);
    }
    applySubtype(true);
    // The workstation's default warehouse, while it still exists.
    const QString mrCk = DmFrm->ADOSysCF.Text(WsOpt::Mrcknum);
    if (!mrCk.isEmpty() && ckname->isVisibleTo(this) && ckname->isEnabled()) {
        const QString mrName = DmFrm->ADOSysCF.Text(WsOpt::Mrckname);
        // Deactivated warehouses are skipped, and the stored name must still match the stored
        // code. If either check fails, the workstation default is cleared and posted, so it is not
        // tried again.
        const MasterLookup::Found ck = MasterLookup::FindByCode(
            DmFrm->ADOConnMain, MasterLookup::Kind::Ck, mrCk, MasterLookup::Deactivated::Skip);
        if (ck.ok && ck.name == mrName.trimmed()) {
            CurCknum = mrCk;
            ckname->setText(mrName);
        } else {
            DmFrm->ADOSysCF.Set(WsOpt::Mrcknum, QString());
            DmFrm->ADOSysCF.Set(WsOpt::Mrckname, QString());
            DmFrm->ADOSysCF.Post();
        }
    }
    // A new bill starts with no typed goods code.
    Calc->goodsTyped = false;
    NewBillDefaults();
    // Focus goes to the first box the operator fills: the date when there is no partner, otherwise
    // the supplier box (for a both-partner bill too) or the customer box.
    if (m_gspec.partners == PartnerBoxes::None)
        BillDate->setFocus();
    else if (m_gspec.supplierSide || m_gspec.partners == PartnerBoxes::Both)
        Gysname->setFocus();
    else
        khname->setFocus();
    SetLinesEditable(true);
}

// Shows a stored bill. The header view fills each box the spec's head lists, with signals blocked.
// applySubtype(true) then sets the loaded sub-type's columns and opens empty lines, and the rows
// are read in Rownum order. IsModified is set to 0 last, so none of the loading counts as an edit.
void TBasemdibillywfrm::LoadBill(const QString& billnum)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const QSqlRecord h = ReadHeaderView(billnum);
    // s gives a trimmed text; hv gives the raw value, for numbers, dates and nulls.
    auto s = [&](const char* c) { return h.value(QLatin1String(c)).toString().trimmed(); };
    auto hv = [&](const char* c) { return h.value(QLatin1String(c)); };
    clearEdits();
    CurBillnum = billnum;
    Billnum->setText(billnum);
    {
        // Blocking the dated and combo boxes keeps their change handlers, sub-type and modified
        // marks included, from running while the values arrive.
        QSignalBlocker b1(BillDate), b2(PayDay), b3(cb1), b4(billtype);
        for (const HeadColumn& c : m_gspec.head) {
            const QString col = QLatin1String(c.column);
            switch (c.box) {
            case HeadBox::BillDate:
                BillDate->setDate(StoredDate(hv(c.column)));
                break;
            case HeadBox::Partner:
                if (m_gspec.supplierSide) {
                    CurGysnum = s(c.column);
                    Gysname->setText(s("Gysname"));
                } else {
                    CurKhnum = s(c.column);
                    khname->setText(s("Khname"));
                }
                break;
            case HeadBox::Supplier:
                CurGysnum = s(c.column);
                Gysname->setText(s("Gysname"));
                break;
            case HeadBox::Customer:
                CurKhnum = s(c.column);
                khname->setText(s("Khname"));
                break;
            case HeadBox::HeaderCk:
                CurCknum = s(c.column);
                ckname->setText(s("SelCkname"));
                break;
            case HeadBox::Bank:
                CurBanknum = s(c.column);
                bankname->setText(s("Bankname"));
                break;
            case HeadBox::Yg:
                CurYgnum = s(c.column);
                ygname->setText(s("Ygname"));
                break;
            case HeadBox::Bm:
                CurBmnum = s(c.column);
                bmname->setText(s("Bmname"));
                break;
            case HeadBox::Zy:
                zy->setText(s(c.column));
                break;
            case HeadBox::PjNum:
                pjnum->setText(s(c.column));
                break;
            case HeadBox::PjTypenum:
                // A stored negative index becomes 0, the first document kind.
                cb1->setCurrentIndex(qMax(0, hv(c.column).toInt()));
                break;
            case HeadBox::LxMode:
                lxmode->setText(s(c.column));
                break;
            case HeadBox::AllRebate:
                // A null rebate loads as 100, the same value that GatherBill writes for an empty
                // box.
                AllRebate->setText(hv(c.column).isNull()
                                       ? QStringLiteral("100")
                                       : QString::number(hv(c.column).toDouble()));
                break;
            case HeadBox::Money:
                sfksum->setText(QString::number(hv(c.column).toDouble()));
                break;
            case HeadBox::Discount:
                yhsum->setText(QString::number(hv(c.column).toDouble()));
                break;
            case HeadBox::DueDate: {
                const QDate d = StoredDate(hv(c.column));
                // A missing or invalid due date shows as blank (kNoDate).
                PayDay->setDate(d.isValid() ? d : kNoDate);
                break;
            }
            case HeadBox::Place:
                Place->setText(s(c.column));
                break;
            case HeadBox::Stop:
                // A non-zero stop column shows the stop image.
                zzimg->setVisible(hv(c.column).toInt() != 0);
                break;
            case HeadBox::SubtypeNum:
                billtype->setCurrentIndex(qMax(0, hv(c.column).toInt()));
                break;
            default:
                Q_UNUSED(col);
                break;
            }
        }
    }
    czy->setText(s("Czy"));
    Entmen->setText(s("Entmen"));
    // Any non-zero stored flag counts as 1.
    BillIsSh = hv("IsSh").toInt() != 0 ? 1 : 0;
    BillIsSetAcc = hv("IsSetAcc").toInt() != 0 ? 1 : 0;
    shimg->setVisible(BillIsSh);
    jzimg->setVisible(BillIsSetAcc);
    // Runs after billtype holds the loaded sub-type, so the grids take that sub-type's columns
    // before the rows arrive.
    applySubtype(true);
    {
        Busy b(m_busy);
        // The spec's list view is wrapped as a subquery so that any view can be filtered by the
        // bound bill number and ordered by Rownum.
        Calc->LoadRows(db,
                       QStringLiteral("SELECT * FROM (") + m_gspec.window.listView +
                           QStringLiteral(") q WHERE q.Billnum = ? ORDER BY q.Rownum"),
                       billnum);
    }
    if (ADOList2) {
        Busy b(m_busy);
        Calc2->LoadRows(db,
                        QStringLiteral("SELECT * FROM (") + m_gspec.listView2 +
                            QStringLiteral(") q WHERE q.Billnum = ? ORDER BY q.Rownum"),
                        billnum);
        DBGridEh2->RecalcFooter();
    }
    // Rows loaded under Busy leave nothing dirty, but the flag is cleared in any case.
    m_lineDirty = false;
    DBGridEh1->RecalcFooter();
    if (ADOList->RecordCount() > 0)
        DBGridEh1->SetCurrentRecord(0);
    // The bill's stamp as loaded is kept in LoadedStamp.
    LoadedStamp = Engine::BillStamp(db, m_gspec.window.code, billnum);
    HeaderLoaded(h);
    IsModified = 0;
}

// Builds the engine's bill from the header columns the spec lists, in the same box mapping that
// LoadBill reads. Extra header values are added, null strings become empty strings, and the lines
// of both grids are gathered.
Engine::Bill TBasemdibillywfrm::GatherBill()
{
    Engine::Bill b;
    b.code = m_gspec.window.code;
    QVariantMap& h = b.header;
    // The money is read once because the bank column depends on it.
    const double money = FixNumText(sfksum->text()).toDouble();
    for (const HeadColumn& c : m_gspec.head) {
        const QString col = QLatin1String(c.column);
        switch (c.box) {
        case HeadBox::BillDate:
            h.insert(col, BillDate->date().toString(QStringLiteral("yyyy-MM-dd")));
            break;
        case HeadBox::Partner:
            h.insert(col, partnerCode());
            break;
        case HeadBox::Supplier:
            h.insert(col, CurGysnum);
            break;
        case HeadBox::Customer:
            h.insert(col, CurKhnum);
            break;
        case HeadBox::HeaderCk:
            h.insert(col, CurCknum);
            break;
        case HeadBox::Bank:
            // A bank account is written only with money. For example, a money box of "0" writes an
            // empty account code.
            h.insert(col, money != 0 ? CurBanknum : QString());
            break;
        case HeadBox::Yg:
            h.insert(col, CurYgnum);
            break;
        case HeadBox::Bm:
            h.insert(col, CurBmnum);
            break;
        case HeadBox::Zy:
            h.insert(col, zy->text().trimmed());
            break;
        case HeadBox::PjNum:
            h.insert(col, pjnum->text().trimmed());
            break;
        case HeadBox::PjType:
            h.insert(col, cb1->currentText());
            break;
        case HeadBox::PjTypenum:
            // A combo with no current item writes 0, not -1.
            h.insert(col, qMax(0, cb1->currentIndex()));
            break;
        case HeadBox::LxMode:
            h.insert(col, lxmode->text().trimmed());
            break;
        case HeadBox::AllRebate: {
            const QString t = AllRebate->text().trimmed();
            // An empty box writes 100.0, no rebate. Text that is not a number converts to 0.
            h.insert(col, t.isEmpty() ? 100.0 : t.toDouble());
            break;
        }
        case HeadBox::Money:
            h.insert(col, money);
            break;
        case HeadBox::Discount:
            h.insert(col, FixNumText(yhsum->text()).toDouble());
            break;
        case HeadBox::DueDate:
            // With no due date set, the column is left out of the header entirely.
            if (PayDay->date() != kNoDate)
                h.insert(col, PayDay->date().toString(QStringLiteral("yyyy-MM-dd")));
            break;
        case HeadBox::Subtype:
            h.insert(col, billtype->currentText());
            break;
        case HeadBox::SubtypeNum:
            h.insert(col, Subtype());
            break;
        case HeadBox::Place:
            h.insert(col, Place->text().trimmed());
            break;
        // The stop flag is only shown by LoadBill; nothing is gathered for it.
        case HeadBox::Stop:
            break;
        }
    }
    GatherExtraHeader(h);
    // An empty box is an empty text, never a null.
    for (auto it = h.begin(); it != h.end(); ++it)
        if (it.value().typeId() == QMetaType::QString && it.value().toString().isNull())
            it.value() = QStringLiteral("");
    b.lines = Calc->EngineLines();
    // A non-zero tabtype is stamped on every main line; 0 leaves the lines as Calc gave them.
    if (m_gspec.tabtype != 0)
        for (QVariantMap& l : b.lines)
            l.insert(QStringLiteral("Tabtype"), m_gspec.tabtype);
    if (Calc2) {
        // The second grid's lines first: an assembly's main line, then its
        // components.
        std::vector<QVariantMap> second = Calc2->EngineLines();
        for (QVariantMap& l : second)
            if (m_gspec.tabtype2 != 0)
                l.insert(QStringLiteral("Tabtype"), m_gspec.tabtype2);
        // The second grid's lines go in front of the main lines.
        b.lines.insert(b.lines.begin(), second.begin(), second.end());
    }
    return b;
}

// Opens a new bill from a purchase or sales order. This happens only when the spec's first source
// code is CGDD or XSDD and the bill number begins with it. Add mode and sub-type 0 are forced
// first. When the order has lines, the order's header values fill the boxes and the lines are
// copied.
void TBasemdibillywfrm::OpenFromSource(const QString& billnum)
{
    const QString order = m_gspec.sourceCodes.value(0);
    if (order.isEmpty() || !billnum.startsWith(order) ||
        (order != QLatin1String("CGDD") && order != QLatin1String("XSDD")))
        return;
    // Switches to add mode when the window is not already in it.
    if (BillMode != BillMode::Add)
        BaddClick();
    // A new bill of the first sub-type, its columns in place before the
    // lines come.
    if (Subtype() != 0) {
        QSignalBlocker block(billtype);
        billtype->setCurrentIndex(0);
        applySubtype(true);
    }
    const QSqlDatabase db = DmFrm->ADOConnMain;
    DataSet open;
    const SqlWithBinds q = OldbillLinesSql(order, billnum);
    open.Open(db, q.sql, q.binds);
    // An order with no lines stops here, after the window is already in add mode.
    if (open.RecordCount() == 0)
        return;
    // Partner, employee, department, summary and contact of the order.
    const bool sup = m_gspec.supplierSide;
    // The order table and partner column follow the side: supplier orders on the inbound side,
    // customer orders otherwise.
    QSqlQuery hq =
        RunQuery(db,
                 QStringLiteral("SELECT %1 AS Partner, Ygnum, Bmnum, Zy, Lxmode FROM "
                                "%2 WHERE Billnum = ?")
                     .arg(sup ? QStringLiteral("GysNum") : QStringLiteral("Khnum"),
                          sup ? QStringLiteral("B_GoodsInDD") : QStringLiteral("B_GoodsOutDD")),
                 {billnum});
    if (hq.next()) {
        auto text = [&](const char* c) { return hq.value(QLatin1String(c)).toString().trimmed(); };
        using LookupKind = MasterLookup::Kind;
        // Deactivated masters still match, so an order keeps its partner, employee and department
        // even when they are no longer active.
        const MasterLookup::Found partner =
            MasterLookup::FindByCode(db, sup ? LookupKind::Gys : LookupKind::Kh, text("Partner"),
                                     MasterLookup::Deactivated::Match);
        if (sup) {
            CurGysnum = partner.code;
            Gysname->setText(partner.name);
        } else {
            CurKhnum = partner.code;
            khname->setText(partner.name);
        }
        const MasterLookup::Found yg = MasterLookup::FindByCode(db, LookupKind::Yg, text("Ygnum"),
                                                                MasterLookup::Deactivated::Match);
        CurYgnum = yg.code;
        ygname->setText(yg.name);
        const MasterLookup::Found bm = MasterLookup::FindByCode(db, LookupKind::Bm, text("Bmnum"),
                                                                MasterLookup::Deactivated::Match);
        CurBmnum = bm.code;
        bmname->setText(bm.name);
        zy->setText(text("Zy"));
        lxmode->setText(text("Lxmode"));
    }
    // Each order line is marked selected so that all of them are copied.
    for (int r = 0; r < open.RecordCount(); ++r)
        open.SetValue(r, QStringLiteral("IsSel"), 1);
    // The copy prices lines from the header, so the context is refreshed first.
    refreshCalcContext();
    {
        Busy b(m_busy);
        // The lines carry no warehouse until the operator picks one.
        CopyOldbillLines(open, m_gspec.window.code, order, QString(), QString(), *this);
    }
    IsModified = 1;
    if (ADOList->RecordCount() > 0)
        DBGridEh1->SetCurrentRecord(0);
    afterLineChange();
}

// Reacts to a newly picked partner. With both partner boxes, a chosen supplier clears the customer
// and a chosen customer clears the supplier. When the partner changed, lines copied from source
// bills go; under a source-only sub-type every line goes.
void TBasemdibillywfrm::PartnerPicked()
{
    bool changed = false;
    switch (m_gspec.partners) {
    case PartnerBoxes::One:
        changed = m_gspec.supplierSide ? GysChanged : KhChanged;
        break;
    case PartnerBoxes::Both:
        // A bill has one partner: a supplier or a customer.
        if (GysChanged && !CurGysnum.isEmpty()) {
            CurKhnum.clear();
            khname->clear();
        } else if (KhChanged && !CurKhnum.isEmpty()) {
            CurGysnum.clear();
            Gysname->clear();
        }
        changed = GysChanged || KhChanged;
        break;
    case PartnerBoxes::None:
        break;
    }
    if (!changed)
        return;
    // Lines copied from another partner's bills go; typed lines stay.
    Busy b(m_busy);
    const bool only =
        Subtype() < int(m_gspec.sourceOnly.size()) && m_gspec.sourceOnly[size_t(Subtype())];
    // Rows are removed from the last one back, so that each removal leaves the rows still to be
    // checked where they were.
    for (int row = ADOList->RecordCount() - 1; row >= 0; --row)
        if (only ||
            !ADOList->Value(row, QStringLiteral("OldbillNum")).toString().trimmed().isEmpty())
            ADOList->RemoveRow(row);
    DBGridEh1->RecalcFooter();
}

// ---------------------------------------------------------------- grid keys

bool TBasemdibillywfrm::eventFilter(QObject* o, QEvent* e)
{
    // When dueKeys is not Free, Backspace is always consumed. It clears the date only in
    // BackspaceClears mode, and only when a date is set and the box is enabled. Digit keys are
    // swallowed, so a date cannot be typed.
    if (o == PayDay && e->type() == QEvent::KeyPress &&
        m_gspec.dueKeys != GoodsBillSpec::DateKeys::Free) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Backspace) {
            if (m_gspec.dueKeys == GoodsBillSpec::DateKeys::BackspaceClears &&
                PayDay->date() != kNoDate && PayDay->isEnabled()) {
                PayDay->setDate(kNoDate);
                IsModified = 1;
            }
            return true;
        }
        if (!k->text().isEmpty() && k->text().at(0).isDigit())
            return true;
    }
    // Grid keys are checked only while the lines are editable.
    if (o == DBGridEh1 && e->type() == QEvent::KeyPress && !DBGridEh1->GridReadOnly()) {
        auto* k = static_cast<QKeyEvent*>(e);
        const int row = CurRow();
        const QString field = CurField();
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        // Enter in an empty warehouse cell opens the warehouse picker (the
        // empty goods cell's picker is the line grid's, BillLineGrid). A goods
        // code typed before Enter is looked up as the cell is left.
        if (enter && row >= 0 && !DBGridEh1->IsEditing() && field == QLatin1String("ckname") &&
            ADOList->Value(row, QStringLiteral("Ckname")).toString().trimmed().isEmpty()) {
            RunAction([&] { DBGridEh1EditButtonClick(field); });
            return true;
        }
        // Every other key that has text, Enter aside, goes to Calc with the cell's current text; a
        // key Calc refuses is consumed.
        if (!k->text().isEmpty() && !enter && row >= 0 &&
            !Calc->AcceptKey(row, field, k->text().at(0), ADOList->Value(row, field).toString()))
            return true;
    }
    return TBasemdibillfrm::eventFilter(o, e);
}

// ---------------------------------------------------------------- pickers

bool TBasemdibillywfrm::lineLimitReached() const
{
    // A limit of 0 or less means no limit. With a limit of 50, a bill with 50 rows may not grow.
    const int limit = DmFrm->ADOSysCF.Int(WsOpt::SetBillLine);
    return limit > 0 && ADOList->RecordCount() >= limit;
}

// Runs the goods picker and writes each chosen code into a line, filling the current line when its
// goods cell is empty and appending new lines for the rest. The line-count limit is checked before
// each append, and the cursor ends in the first line filled.
void TBasemdibillywfrm::pickGoods()
{
    // Some bills need the header warehouse before any goods can be chosen.
    if (m_gspec.goodsNeedHeaderCk && CurCknum.isEmpty())
        Refuse(QStringLiteral("请先选择仓库"));
    // The picker returns its multi-selection and warehouse through the shared PubState, so earlier
    // picks are cleared before it opens.
    PubState.PickCknum.clear();
    PubState.PickCkname.clear();
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    QString name, code;
    // One chosen goods comes back in code; several come back in PubState.SelCodes.
    SelectGoods(CurCknum, 1, 0, name, code);
    QStringList codes;
    if (!code.trimmed().isEmpty())
        codes << code.trimmed();
    else
        codes = PubState.SelCodes;
    if (codes.isEmpty())
        return;
    refreshCalcContext();
    const bool single = !code.trimmed().isEmpty();
    // A warehouse chosen in the picker overrides the header warehouse for these lines.
    const QString ck = PubState.PickCknum.isEmpty() ? CurCknum : PubState.PickCknum;
    const QString ckn =
        PubState.PickCknum.isEmpty() ? ckname->text().trimmed() : PubState.PickCkname;
    int row = CurRow();
    int first = -1;
    for (const QString& c : codes) {
        // After the first code, row points at the line just filled, whose goods is set, so every
        // further code appends a line.
        const bool needNew =
            row < 0 || row >= ADOList->RecordCount() ||
            !ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed().isEmpty();
        // The selection is dropped before refusing, and the message depends on whether one goods
        // or several were being added.
        if (needNew && lineLimitReached()) {
            PubState.SelCodes.clear();
            Refuse(single ? QStringLiteral("单据行数已达系统设置的最大行数，无法继续添加！")
                          : QStringLiteral("单据行数已达系统设置的最大行数"));
        }
        {
            Busy b(m_busy);
            if (needNew)
                row = Calc->AppendLine();
            // For these window codes a picked goods is typed, not copied, so any source bill link
            // on the line is cleared.
            if (is(m_gspec.window.code, {"CGRK", "XSCK", "CGTH", "XSTH", "QTCK", "QTRK", "SCLL"})) {
                ADOList->SetValue(row, QStringLiteral("OldbillNum"), QString());
                ADOList->SetValue(row, QStringLiteral("OldbillRow"), QVariant());
            }
            Calc->FillGoods(row, c, ck, ckn);
            LineGoodsPicked(row);
        }
        if (first < 0)
            first = row;
        IsModified = 1;
    }
    PubState.SelCodes.clear();
    // The writes above were the program's, so leaving the cell next does not count them as typing.
    m_lineDirty = false;
    // The cursor goes to the first line filled, in its goods cell.
    if (!DBGridEh1->SetCurrentCell(first, QStringLiteral("Goodsnum")))
        DBGridEh1->SetCurrentRecord(first);
    afterLineChange();
    DBGridEh1->setFocus();
}

// Opens the picker for the given field of the current line. The goods field works on any line;
// units, price, warehouse, batch and the source bill field need a line with goods.
void TBasemdibillywfrm::DBGridEh1EditButtonClick(const QString& fieldName)
{
    // The picker writes the cell: an editor still open on it would take the
    // keys meant for the lines the picker fills.
    DBGridEh1->CancelEdit();
    // Fields are matched in lower case, so the grid's Goodsnum and the hooks' goodsnum reach the
    // same case.
    const QString field = fieldName.toLower();
    LineGrid->SetCurField(field);
    CheckRight(m_gspec.window.code, Right::IsEdit);
    // Nothing opens in browse mode or while the lines are read-only.
    if (BillMode == BillMode::Browse || DBGridEh1->GridReadOnly())
        return;
    const int row = CurRow();
    const bool goods =
        row >= 0 && row < ADOList->RecordCount() &&
        !ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed().isEmpty();
    const int col = DBGridEh1->ColumnByField(field);
    // A field with no column in the grid counts as not editable. For goods, only a present
    // read-only column blocks the picker.
    const bool colEditable = col >= 0 && !DBGridEh1->Column(col).ReadOnly;
    refreshCalcContext();
    if (field == QLatin1String("goodsnum")) {
        if (col >= 0 && !colEditable)
            return;
        pickGoods();
        return;
    }
    if (!goods)
        return;
    if (field == QLatin1String("units")) {
        const QString g = ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
        bool changed = false;
        {
            Busy b(m_busy);
            // SelectUnits writes the chosen unit into the row itself. Only a changed unit reprices
            // the line and marks the bill modified.
            changed = SelectUnits(g, ADOList->Value(row, QStringLiteral("Units")).toString(),
                                  m_gspec.lines.inOut, ADOList, row);
            if (changed)
                Calc->PriceLine(row);
        }
        if (changed)
            IsModified = 1;
    } else if (field == QLatin1String("price")) {
        // The price cell opens the price lookup only when its column is editable.
        if (colEditable)
            btreClick();
        return;
    } else if (field == QLatin1String("ckname")) {
        if (!colEditable)
            return;
        const QString ck = SelectCk(objectName());
        Busy b(m_busy);
        const QString old = ADOList->Value(row, QStringLiteral("Cknum")).toString().trimmed();
        if (!ck.isEmpty()) {
            ADOList->SetValue(row, QStringLiteral("Cknum"), ck);
            ADOList->SetValue(row, QStringLiteral("Ckname"),
                              MasterLookup::FindByCode(DmFrm->ADOConnMain, MasterLookup::Kind::Ck,
                                                       ck, MasterLookup::Deactivated::Match)
                                  .name);
            // A batch belongs to a warehouse, so a new warehouse clears the batch and, for these
            // issue bills, its make date.
            if (ck != old) {
                ADOList->SetValue(row, QStringLiteral("Batchnum"), QString());
                if (is(m_gspec.window.code, {"XSCK", "CGTH", "WTDX", "QTCK"}))
                    ADOList->SetValue(row, QStringLiteral("Makedate"), QVariant());
            }
        }
        // Stock-cost prices depend on the line's warehouse.
        if (m_gspec.lines.group == PriceGroup::StockCost)
            Calc->PriceLine(row);
        IsModified = 1;
    } else if (field == QLatin1String("batchnum")) {
        // Batches are picked only for lines whose Hstypenum is 1.
        if (ADOList->Value(row, QStringLiteral("Hstypenum")).toInt() != 1)
            return;
        QString bck, bckn;
        const QString g = ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
        const QString lineCk = ADOList->Value(row, QStringLiteral("Cknum")).toString().trimmed();
        // The picker also returns the batch's warehouse through bck and bckn.
        const QString batch = SelectBatchnum(QStringLiteral("sel"), g, lineCk, &bck, &bckn);
        if (batch.isEmpty())
            return;
        Busy b(m_busy);
        ADOList->SetValue(row, QStringLiteral("Batchnum"), batch);
        // A line without a warehouse takes the batch's; a line that already has one keeps it.
        if (lineCk.isEmpty() && !bck.isEmpty()) {
            ADOList->SetValue(row, QStringLiteral("Cknum"), bck);
            ADOList->SetValue(row, QStringLiteral("Ckname"), bckn);
        }
        if (is(m_gspec.window.code, {"XSCK", "CGTH", "WTDX", "QTCK"})) {
            // These issue bills take the batch's make date from stock when one is stored for that
            // goods, warehouse and batch.
            const QVariant made = ScalarOn(
                DmFrm->ADOConnMain,
                QStringLiteral("SELECT Makedate FROM V_Stock WHERE Goodsnum = ? AND Cknum = ? AND "
                               "Batchnum = ?"),
                {g, ADOList->Value(row, QStringLiteral("Cknum")).toString().trimmed(), batch});
            if (made.isValid() && !made.isNull() && !made.toString().isEmpty())
                ADOList->SetValue(row, QStringLiteral("Makedate"), made);
        }
        if (is(m_gspec.window.code, {"CGRK", "XSCK", "CGTH", "XSTH", "QTCK", "QTRK", "SCLL"})) {
            ADOList->SetValue(row, QStringLiteral("OldbillNum"), QString());
            ADOList->SetValue(row, QStringLiteral("OldbillRow"), QVariant());
        }
        if (m_gspec.lines.group == PriceGroup::StockCost)
            Calc->PriceLine(row);
        IsModified = 1;
    } else if (field == QLatin1String("oldbillnum") && btSeldd->isVisible()) {
        btSelddClick();
        return;
    }
    afterLineChange();
}

// Looks up a price for the current line and recalculates the line's amounts from its quantity.
void TBasemdibillywfrm::btreClick()
{
    const int row = CurRow();
    if (BillMode == BillMode::Browse || row < 0 || row >= ADOList->RecordCount())
        return;
    const QString g = ADOList->Value(row, QStringLiteral("Goodsnum")).toString().trimmed();
    // Bills with a price direction look prices up, unless their price is
    // not typed (an issue at stock cost).
    const int priceCol = DBGridEh1->ColumnByField(QStringLiteral("price"));
    // No goods, no price direction in the spec, or a read-only price column leaves the price as it
    // is.
    if (g.isEmpty() || m_gspec.lines.inOut.isEmpty() ||
        (priceCol >= 0 && DBGridEh1->Column(priceCol).ReadOnly))
        return;
    const double price =
        SelectGoodsPrice(objectName(), g, partnerCode(), m_gspec.lines.inOut,
                         ADOList->Value(row, QStringLiteral("Units")).toString().trimmed());
    // A zero result leaves the line unchanged.
    if (price == 0)
        return;
    {
        Busy b(m_busy);
        ADOList->SetValue(row, QStringLiteral("Price"), price);
        Calc->CalcByQuan(row);
    }
    IsModified = 1;
    afterLineChange();
}

// Sets the header warehouse from the picker. For stock-count, transfer and adjustment codes a
// different warehouse empties the lines. Otherwise only lines without a warehouse take the new
// one, and some codes reprice them.
void TBasemdibillywfrm::SelckClick()
{
    FlushLines();
    const QString code = SelectCk(objectName());
    // A cancelled picker keeps the old warehouse and returns focus to its box.
    if (code.isEmpty()) {
        ckname->setFocus();
        return;
    }
    const QString old = CurCknum;
    CurCknum = code;
    // The name is looked up only for a different code, so picking the same warehouse keeps the
    // text.
    if (code != old)
        ckname->setText(MasterLookup::FindByCode(DmFrm->ADOConnMain, MasterLookup::Kind::Ck, code,
                                                 MasterLookup::Deactivated::Match)
                            .name);
    const QString& c = m_gspec.window.code;
    // In these bills every line belongs to the header warehouse, so a new warehouse starts the
    // lines again.
    const bool cleared = code != old && is(c, {"CKPD", "CKDB", "SPTJ"});
    {
        Busy b(m_busy);
        if (cleared) {
            ADOList->OpenMemory(Calc->Fields());
        } else {
            refreshCalcContext();
            for (int row = 0; row < ADOList->RecordCount(); ++row) {
                if (!ADOList->Value(row, QStringLiteral("Cknum")).toString().trimmed().isEmpty())
                    continue;
                ADOList->SetValue(row, QStringLiteral("Cknum"), CurCknum);
                ADOList->SetValue(row, QStringLiteral("Ckname"), ckname->text().trimmed());
                // These codes price lines from the warehouse, so a line that gets one is repriced.
                if (is(c, {"QTCK", "ZZCX", "SCLL", "CPRK"}))
                    Calc->PriceLine(row);
            }
        }
    }
    // Lines of the old warehouse gone: one empty line of the new one to
    // type into, its goods cell current.
    if (cleared)
        showEmptyLine();
    else if (ADOList->RecordCount() > 0)
        DBGridEh1->SetCurrentRecord(0);
    IsModified = 1;
    LookupPending = 0;
    afterLineChange();
    ckname->setFocus();
    // Focus returns to the warehouse box with the cursor at the end of its text.
    ckname->end(false);
}

// Opens barcode entry into the lines, with the header warehouse and the rebate and tax settings,
// while the grid is editable and shown.
void TBasemdibillywfrm::btBarClick()
{
    CheckRight(m_gspec.window.code, Right::IsEdit);
    if (DBGridEh1->GridReadOnly() || !DBGridEh1->isVisibleTo(this))
        return;
    FlushLines();
    refreshCalcContext();
    {
        Busy b(m_busy);
        ShowBarIn(objectName(), CurCknum, ckname->text().trimmed(), RebateOn(), TaxOn(), *this);
    }
    IsModified = 1;
    afterLineChange();
}

// Fills the money box from the lines' total and the discount through AutoPayText. A blank discount
// first becomes "0", so AutoPayText always gets a number.
void TBasemdibillywfrm::btPayClick()
{
    FlushLines();
    sfksum->setFocus();
    if (yhsum->text().trimmed().isEmpty())
        yhsum->setText(QStringLiteral("0"));
    sfksum->setText(GoodsLineCalc::AutoPayText(Calc->TotalSum(), yhsum->text(),
                                               yhsum->isVisibleTo(this), PubState.SumDian));
    sfksum->end(false);
    IsModified = 1;
}

// Copies lines from source bills of the current sub-type's source code. In browse mode, or without
// the partner that the partner boxes require, the copy is refused. A source-only sub-type passes
// no warehouse, so the copied lines keep their own.
void TBasemdibillywfrm::btSelddClick()
{
    CheckRight(m_gspec.window.code, Right::IsEdit);
    if (BillMode == BillMode::Browse)
        Refuse(QStringLiteral("请在新增或编辑状态选择！"));
    if (m_gspec.partners == PartnerBoxes::Both && partnerCode().isEmpty())
        Refuse(QStringLiteral("必须选择一个供应商或客户！"));
    if (m_gspec.partners == PartnerBoxes::One && partnerCode().isEmpty())
        Refuse(m_gspec.supplierSide ? QStringLiteral("请先选择供应商！")
                                    : QStringLiteral("请先选择客户！"));
    const int sub = Subtype();
    // A sub-type without a source code copies nothing.
    if (sub >= m_gspec.sourceCodes.size() || m_gspec.sourceCodes.at(sub).isEmpty())
        return;
    FlushLines();
    refreshCalcContext();
    const bool only = sub < int(m_gspec.sourceOnly.size()) && m_gspec.sourceOnly[size_t(sub)];
    bool copied = false;
    {
        Busy b(m_busy);
        copied = SelectOldbillLines(m_gspec.window.code, CurGysnum, CurKhnum, *this,
                                    only ? QString() : ckname->text().trimmed(),
                                    only ? QString() : CurCknum, m_gspec.sourceCodes.at(sub));
    }
    // Only an actual copy marks the bill modified; the footer is redrawn either way.
    if (copied)
        IsModified = 1;
    afterLineChange();
}

// Applies the whole-bill rebate to the lines when its box is left, outside browse mode.
void TBasemdibillywfrm::AllRebateExit()
{
    if (BillMode == BillMode::Browse)
        return;
    FlushLines();
    refreshCalcContext();
    QString t = AllRebate->text();
    bool ok = false;
    {
        Busy b(m_busy);
        ok = Calc->ApplyAllRebate(t);
    }
    // The text is written back after ApplyAllRebate, so whatever it leaves in t is what the box
    // shows.
    AllRebate->setText(t);
    // When the rebate is refused, focus stays in the box so it can be corrected.
    if (!ok)
        AllRebate->setFocus();
    // The line grid's current field becomes the rebate.
    LineGrid->SetCurField(QStringLiteral("rebate"));
    afterLineChange();
}

// ---------------------------------------------------------------- grid layout

// Each grid keeps its layout per sub-type, as the bill numbers them.
void TBasemdibillywfrm::BtalClick()
{
    // Opens the column setup for the grids registered through AddLayoutGrid.
    SetupGridColumns();
}

// ---------------------------------------------------------------- BillLineTarget

DataSet& TBasemdibillywfrm::Lines()
{
    // The main line set, for pickers and copies that fill lines through this window.
    return *ADOList;
}

// Reuses an empty last line when there is one. For example, with 3 rows and row 2 not filled, it
// returns 2 and appends nothing. Without a line grid, a line is always appended.
int TBasemdibillywfrm::NewLine()
{
    // The empty last line kept to type into is the new line.
    const int last = ADOList->RecordCount() - 1;
    if (last >= 0 && LineGrid && !LineGrid->LineFilled(last))
        return last;
    Busy b(m_busy);
    return Calc->AppendLine();
}

void TBasemdibillywfrm::SetLineGoods(int row, const QString& goodsnum)
{
    // Typed or scanned goods take the header warehouse, unlike picker goods, which may carry the
    // picker's warehouse.
    refreshCalcContext();
    {
        Busy b(m_busy);
        Calc->FillGoods(row, goodsnum, CurCknum, ckname->text().trimmed());
        LineGoodsPicked(row);
    }
    IsModified = 1;
    afterLineChange();
}

// Recalculates a line's amounts from its quantity; the writes are the program's, not the
// operator's.
void TBasemdibillywfrm::RecalcLine(int row)
{
    {
        Busy b(m_busy);
        Calc->CalcByQuan(row);
    }
    afterLineChange();
}

// Builds one grid column design. The key and number format are Latin-1, while the caption is read
// as UTF-8 so that Chinese captions keep their characters.
GridColDesign BillGridCol(const char* key, const char* name, int width, bool edit, bool selbt,
                          const char* dian, bool sum)
{
    GridColDesign c;
    c.Colkey = QLatin1String(key);
    c.Colname = QString::fromUtf8(name);
    c.Colwidth = width;
    c.IsEdit = edit;
    c.IsSelbt = selbt;
    c.diantype = QLatin1String(dian);
    c.IsSum = sum;
    return c;
}
