// The funds-bill base: the header boxes each funds bill lists in its spec,
// and the line grids forwarding their events to FundsLineCalc.
#include "BaseMdiBillCw.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "Oth_TableSet.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QItemEditorFactory>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStyledItemDelegate>
#include <QToolButton>

using Engine::Micros;

namespace {

// RAII guard over a flag such as m_busy: it sets the flag for its scope and on destruction puts
// back the value it found, so a nested guard leaves an outer one's true in place. The dataChanged
// handler in WireGrid ignores every change made while m_busy is true, so code edits under a guard
// never mark a grid dirty or the bill modified.
struct Busy
{
    explicit Busy(bool& b) : flag(b), was(b) { flag = true; }
    ~Busy() { flag = was; }
    bool& flag;
    bool was;
};

// A column the record lacks, or a NULL, gives an empty string. Surrounding blanks are cut, so a
// padded stored value such as "G01  " comes back as "G01".
QString textOf(const QSqlRecord& r, const char* c)
{
    return r.value(QLatin1String(c)).toString().trimmed();
}

// The box of the adjustment bills' amount: NumKeyPress kind 4, four
// decimals, FixNumText when left.
class PlainAmountFilter : public QObject
{
public:
    using QObject::QObject;
    // Only printable key presses reach NumKeyPress. Other events, empty texts and control
    // characters (below a space, such as Backspace or Tab) go on to the line edit unchanged.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress)
            return false;
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->text().isEmpty() || k->text().at(0) < QLatin1Char(' '))
            return false;
        QChar c = k->text().at(0);
        // NumKeyPress is called with kind 4 and four decimals. The key is eaten only when c comes
        // back null from the call; otherwise the editor still gets it.
        NumKeyPress(static_cast<QLineEdit*>(o), c, 4, 4);
        return c.isNull();
    }
};

} // namespace

// The filter is parented to the box, so it is deleted with the box and needs no other owner.
void MakePlainAmountBox(QLineEdit* box)
{
    box->installEventFilter(new PlainAmountFilter(box));
}

// The base is built from spec.window before spec is moved into m_fspec, because bases are
// initialised before members; the base therefore still sees an intact window.
TBasemdibillcwfrm::TBasemdibillcwfrm(FundsBillSpec spec, QWidget* parent)
    : TBasemdibillfrm(spec.window, parent), m_fspec(std::move(spec))
{
    // An empty title in the spec falls back to the generic caption.
    billtypelab->setText(m_fspec.window.title.isEmpty() ? QStringLiteral("财务单")
                                                        : m_fspec.window.title);
    // buildHeader reads m_fspec, which the initialiser list has filled by this point.
    buildHeader();
    if (m_fspec.smallWindow)
        resize(639, 385);
}

TBasemdibillcwfrm::~TBasemdibillcwfrm() = default;

// The tab chain is set once, on the first show, because buildHeader creates inbankname and the
// line grid only when the spec asks for them.
void TBasemdibillcwfrm::showEvent(QShowEvent* e)
{
    TBasemdibillfrm::showEvent(e);
    if (m_tabOrderSet)
        return;
    m_tabOrderSet = true;
    // Tab goes the way the header reads: the type, the partner, the
    // accounts, the amounts, the note, the people, then the lines (the
    // write-off's advances above its dues). A grid's Tab leaves it: its
    // cells are reached by the arrow keys and Enter.
    QList<QWidget*> order{billtype, Gysname, khname, bankname, inbankname, sfksum,
                          yhsum,    zy,      pjnum,  ygname,   bmname};
    // Grids are matched by object name. The outer loop runs over the names, so DBGridMain always
    // precedes DBGridEh1 in the chain, whatever order the children are in.
    const QList<DbGrid*> grids = findChildren<DbGrid*>();
    for (const QString& name : {QStringLiteral("DBGridMain"), QStringLiteral("DBGridEh1")})
        for (DbGrid* g : grids)
            if (g->objectName() == name) {
                g->setTabKeyNavigation(false);
                order << g;
            }
    // Boxes the spec never created (inbankname without inBank) are null here and are dropped
    // before chaining, because setTabOrder needs two real widgets.
    order.removeAll(nullptr);
    // Each widget is chained to the next, pair by pair: order[0]→order[1], order[1]→order[2], and
    // so on.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order.at(i - 1), order.at(i));
}

// True only for the two codes ZJDB and ZJTZ. GatherBill uses it to keep the account on such a bill
// even when its amount is 0.
bool TBasemdibillcwfrm::AccountIsSubject() const
{
    const QString& c = m_fspec.window.code;
    return c == QLatin1String("ZJDB") || c == QLatin1String("ZJTZ");
}

// A spec with both partners takes the supplier only at subtype 1. For example, subtype 0 or 2 puts
// the bill on the customer side.
bool TBasemdibillcwfrm::SupplierSide() const
{
    using P = FundsBillSpec::Partner;
    return m_fspec.partner == P::Supplier || (m_fspec.partner == P::Both && Subtype() == 1);
}

// Empty when the spec has no partner. Otherwise it is the code of whichever side SupplierSide
// picks, not of the box the user last edited.
QString TBasemdibillcwfrm::PartnerCode() const
{
    if (m_fspec.partner == FundsBillSpec::Partner::None)
        return {};
    return SupplierSide() ? CurGysnum : CurKhnum;
}

int TBasemdibillcwfrm::Subtype() const
{
    // An empty combo, or one with no current item (index -1), counts as subtype 0.
    return billtype->count() > 0 ? qMax(0, billtype->currentIndex()) : 0;
}

void TBasemdibillcwfrm::buildHeader()
{
    using P = FundsBillSpec::Partner;
    btre->setText(QStringLiteral("选源单"));
    // The source picker button appears only for bills with lines whose itemKind is negative.
    btre->setVisible(m_fspec.itemKind < 0 && m_fspec.hasLines);
    Btal->setVisible(m_fspec.hasLines);
    // Boxes are laid out three to a row. The fourth placed box lands at row 1, column 0.
    int row = 0, col = 0;
    auto place = [&](QWidget* w, const QString& cap, QWidget* btn = nullptr) {
        PlaceBox(w, cap, row, col, btn);
        if (++col == 3) {
            col = 0;
            ++row;
        }
    };
    if (m_fspec.typeNumCol) {
        {
            // Filling the combo sends no change signal, so no subtype handling runs while the
            // header is half built.
            QSignalBlocker block(billtype);
            billtype->addItems(m_fspec.types);
        }
        place(billtype, m_fspec.typeCaption);
    }
    // A spec with both partners places both boxes; SupplierSide decides later which code is used.
    if (m_fspec.partner == P::Supplier || m_fspec.partner == P::Both)
        place(Gysname, QStringLiteral("供 应 商*："), Selgys);
    if (m_fspec.partner == P::Customer || m_fspec.partner == P::Both)
        place(khname, QStringLiteral("客    户*："), Selkh);
    if (!m_fspec.bankCaption.isEmpty())
        place(bankname, m_fspec.bankCaption, selbank);
    if (m_fspec.amountCol) {
        // Only CGFK and XSSK get the pay button beside the amount box.
        place(sfksum, m_fspec.amountCaptions.value(0),
              m_fspec.window.code == QLatin1String("CGFK") ||
                      m_fspec.window.code == QLatin1String("XSSK")
                  ? btPay
                  : nullptr);
        // The caption follows the type.
        for (QLabel* l : Panel5->findChildren<QLabel*>())
            if (l->text() == m_fspec.amountCaptions.value(0))
                amountLabel = l;
    }
    // The receiving account box exists only for specs with inBank; everywhere else inbankname and
    // Selinbank stay null.
    if (m_fspec.inBank) {
        inbankname = new QLineEdit(Panel5);
        inbankname->setObjectName(QStringLiteral("inbankname"));
        Selinbank = new QToolButton(Panel5);
        Selinbank->setObjectName(QStringLiteral("Selinbank"));
        Selinbank->setText(QStringLiteral("…"));
        Selinbank->setFocusPolicy(Qt::NoFocus);
        place(inbankname, QStringLiteral("转入账户*："), Selinbank);
        OnClick(Selinbank, this, [this] { SelinbankClick(); });
        inbankname->installEventFilter(this);
        // textEdited fires only on user typing, not on setText. That marks the typed name for
        // lookup when the box loses focus (inBankExit).
        connect(inbankname, &QLineEdit::textEdited, this, [this] {
            m_inLookupPending = 1;
            IsModified = 1;
        });
    }
    if (m_fspec.discountCol)
        place(yhsum, QStringLiteral("优惠金额："));
    place(pjnum, QStringLiteral("票据编号："));
    place(zy, QStringLiteral("摘    要："), SelZy);
    // For these two codes the amount box drops its validator, so the key filter's rules alone
    // decide what can be typed.
    if (m_fspec.window.code == QLatin1String("YFTZ") ||
        m_fspec.window.code == QLatin1String("YSTZ")) {
        MakePlainAmountBox(sfksum);
        sfksum->setValidator(nullptr);
    }
    OnClick(btPay, this, [this] { btPayClick(); });
    OnClick(Btal, this, [this] { BtalClick(); });
    OnClick(btre, this, [this] {
        if (DBGridEh1)
            PickForLine(DBGridEh1);
    });

    // A bill with lines gets its own DataSet and FundsLineCalc. The second argument of FundsRules
    // is 2 for ZJHX and 0 otherwise, the same value LoadBill later passes as the tab type. Calc is
    // opened before the grid is attached to the data.
    if (m_fspec.hasLines) {
        ADOList = new DataSet(this);
        Calc = std::make_unique<FundsLineCalc>(
            *ADOList,
            FundsRules(m_fspec.window.code, m_fspec.window.code == QLatin1String("ZJHX") ? 2 : 0));
        Calc->Open();
        DBGridEh1 = new DbGrid(this);
        DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
        DBGridEh1->SetDataSet(ADOList);
        bodyLayout->addWidget(DBGridEh1);
        WireGrid(DBGridEh1, ADOList, Calc.get());
    } else {
        // Without a grid, the stretch keeps the header boxes at the top of the body.
        bodyLayout->addStretch(1);
    }
}

// ---------------------------------------------------------------- grids

TBasemdibillcwfrm::GridState* TBasemdibillcwfrm::stateOf(QObject* o)
{
    // The grid and its viewport both map to the same state, because mouse events, key-less child
    // events and the cell editors' parent are the viewport. Any other object gives null.
    for (GridState& s : m_grids)
        if (o == s.grid || o == s.grid->viewport())
            return &s;
    return nullptr;
}

QString TBasemdibillcwfrm::CurField() const
{
    // An empty field and row -1 come back when no line grid is attached.
    return LineGrid ? LineGrid->CurField() : QString();
}

int TBasemdibillcwfrm::CurRow() const
{
    return LineGrid ? LineGrid->CurRow() : -1;
}

void TBasemdibillcwfrm::WireGrid(DbGrid* grid, DataSet* data, FundsLineCalc* calc)
{
    // Amounts are typed as text into a plain line editor, so that the key
    // filter sees what is typed and a text that is no number is refused
    // when the cell is left.
    static QItemEditorFactory* const plain = [] {
        // One factory, built once and shared by every form and grid, maps numeric, string and
        // untyped cells to a plain QLineEdit, replacing the spin boxes a double or an int would
        // otherwise get.
        auto* f = new QItemEditorFactory;
        for (int type : {int(QMetaType::Double), int(QMetaType::Int), int(QMetaType::LongLong),
                         int(QMetaType::QString), int(QMetaType::UnknownType)})
            f->registerEditor(type, new QStandardItemEditorCreator<QLineEdit>());
        return f;
    }();
    // The factory is set only when the grid's delegate is a QStyledItemDelegate; any other
    // delegate keeps its editors.
    if (auto* d = qobject_cast<QStyledItemDelegate*>(grid->itemDelegate()))
        d->setItemEditorFactory(plain);
    // Keys arrive at the grid, while the editors are created as children of the viewport;
    // eventFilter handles both.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    // Lines are added and deleted as in the goods bills; a new line waits
    // for the last one's source bill or item, which only a picker gives.
    BillLineGrid::Hooks hooks;
    // The row is appended under Busy, so adding it does not mark the grid dirty or the bill
    // modified.
    hooks.append = [this, calc] {
        Busy b(m_busy);
        return calc->Lines().AppendRow();
    };
    hooks.changed = [grid] { grid->RecalcFooter(); };
    hooks.removed = [this] { IsModified = 1; };
    // Enter on a line with an empty key opens the picker, and the hook always reports true.
    hooks.enterOnEmptyKey = [this, grid](int) {
        PickForLine(grid);
        return true;
    };
    hooks.cellLeft = [this, grid, calc](int row, const QString& field) {
        cellLeft(grid, *calc, row, field);
    };
    // The main grid is attached through AttachLineGrid. Any other grid gets its own BillLineGrid,
    // parented to this form.
    BillLineGrid* lines =
        grid == DBGridEh1 ? AttachLineGrid(grid, data, calc->Rules().keyField, std::move(hooks),
                                           BillLineGrid::Keys::Picked)
                          : new BillLineGrid(grid, data, calc->Rules().keyField, std::move(hooks),
                                             this, BillLineGrid::Keys::Picked);
    m_grids.push_back({grid, data, calc, lines});
    // Only changes made outside Busy count, so a cell typed by the user sets the grid's dirty flag
    // for cellLeft and marks the bill modified.
    connect(data, &QAbstractItemModel::dataChanged, this, [this, grid] {
        if (m_busy)
            return;
        stateOf(grid)->dirty = true;
        IsModified = 1;
    });
    // The cell's edit button, or a double click on the key column, opens the picker just as Enter
    // on an empty key does.
    connect(grid, &DbGrid::EditButtonClick, this,
            [this, grid](int) { RunAction([&] { PickForLine(grid); }); });
    connect(grid, &QAbstractItemView::doubleClicked, this, [this, grid](const QModelIndex& i) {
        if (grid->Column(i.column())
                .FieldName.compare(stateOf(grid)->calc->Rules().keyField, Qt::CaseInsensitive) == 0)
            RunAction([&] { PickForLine(grid); });
    });
    // Width and column-order changes set IsColChanged, which closeEvent turns into a save of the
    // columns.
    connect(grid, &DbGrid::ColWidthsChanged, this, [this] { IsColChanged = 1; });
    connect(grid, &DbGrid::ColumnMoved, this, [this] { IsColChanged = 1; });
}

void TBasemdibillcwfrm::cellLeft(DbGrid* grid, FundsLineCalc& calc, int row, const QString& field)
{
    GridState* s = stateOf(grid);
    // Rows outside the data and read-only grids are ignored.
    if (row < 0 || row >= calc.Lines().RecordCount() || grid->GridReadOnly())
        return;
    const bool dirty = s->dirty;
    // The dirty flag is consumed on every leave, whatever the field, so an edit in another column
    // never triggers a later re-parse of the amount.
    s->dirty = false;
    // Only an edited amount cell is re-parsed. For example, "12a" left in the amount field fails
    // TakeTyped and the message appears.
    if (field.compare(calc.Rules().thisField, Qt::CaseInsensitive) == 0 && dirty) {
        Busy b(m_busy);
        const QString typed = calc.Lines().Value(row, calc.Rules().thisField).toString();
        if (!calc.TakeTyped(row, typed))
            ShowInfo(QStringLiteral("金额必须是数字！"));
    }
    // The line check runs on every leave, edited or not.
    CheckFundsLineAmount(grid, calc, row);
    grid->RecalcFooter();
}

void TBasemdibillcwfrm::CheckFundsLineAmount(DbGrid* grid, FundsLineCalc& calc, int row)
{
    // Bills whose rules name no open field have nothing to check against.
    if (grid->GridReadOnly() || calc.Rules().openField.isEmpty())
        return;
    QString no;
    {
        Busy b(m_busy);
        // CheckLine runs under Busy, so whatever it writes to the line does not set the dirty
        // flag. A non-empty return is the message to show.
        no = calc.CheckLine(row);
    }
    if (!no.isEmpty()) {
        ShowInfo(no);
        // The bill is marked modified whenever CheckLine returned a message.
        IsModified = 1;
    }
    grid->RecalcFooter();
}

// Returns true when the key is consumed. With editor null the key reached the grid itself;
// otherwise it reached the cell editor, whose text is the text before the key.
bool TBasemdibillcwfrm::filterGridKey(DbGrid* grid, FundsLineCalc& calc, QKeyEvent* k,
                                      QLineEdit* editor)
{
    GridState* s = stateOf(grid);
    const int row = s->lines->CurRow();
    const QString field = s->lines->CurField();
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    // Enter in a grid without lines: the first line and its picker.
    if (!editor && enter && row < 0 && calc.Lines().RecordCount() == 0) {
        s->lines->AddLine();
        RunAction([&] { PickForLine(grid); });
        return true;
    }
    // Enter, non-printable keys and keys with no current row are left to the grid.
    if (k->text().isEmpty() || enter || k->text().at(0) < QLatin1Char(' ') || row < 0)
        return false;
    // A key that opens the cell's editor replaces what the cell held: it is
    // judged as typed into an empty editor, here and when the editor gets it.
    const bool opening = m_keyOpensEditor;
    // The flag is consumed here. When it was set, the editor's old text is not passed, so the key
    // is judged as typed into an empty cell.
    m_keyOpensEditor = false;
    const FundsLineCalc::KeyResult r = calc.FilterKey(
        row, field, k->text().at(0), editor && !opening ? editor->text() : QString());
    // An accepted key typed on the grid itself will open the editor with that key, so the flag is
    // set for the editor's call. For example, a cell holds 100 and "5" is pressed: the grid
    // accepts, then the editor's call judges "5" against an empty text.
    if (r.action == FundsLineCalc::Key::Accept) {
        m_keyOpensEditor = !editor;
        return false;
    }
    // A replacement goes into the open editor, or, with no editor, straight into the amount field,
    // followed by the same handling as leaving the cell.
    if (r.action == FundsLineCalc::Key::Replace) {
        if (editor) {
            editor->setText(r.text);
        } else {
            calc.Lines().SetValue(row, calc.Rules().thisField, r.text);
            cellLeft(grid, calc, row, field);
        }
    }
    // Any other result eats the key.
    return true;
}

bool TBasemdibillcwfrm::eventFilter(QObject* o, QEvent* e)
{
    // The cell editors are children of the grid's viewport: their keys go
    // through the same filter, with the editor's text before the key.
    // (At ChildAdded the editor is still being constructed, so its type is
    // only known when its keys arrive.)
    if (e->type() == QEvent::ChildAdded && stateOf(o))
        static_cast<QChildEvent*>(e)->child()->installEventFilter(this);
    // A key in a writable grid's cell editor is decided by filterGridKey alone, and its answer is
    // returned at once.
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (auto* ed = qobject_cast<QLineEdit*>(o)) {
            for (GridState& s : m_grids)
                if (ed->parent() == s.grid->viewport() && !s.grid->GridReadOnly())
                    return filterGridKey(s.grid, *s.calc, k, ed);
        }
        // Keys on the grid itself fall through to the base filter when filterGridKey does not
        // consume them.
        for (GridState& s : m_grids)
            if (o == s.grid && !s.grid->GridReadOnly())
                if (filterGridKey(s.grid, *s.calc, k, nullptr))
                    return true;
    }
    // Focus-in clears the pending flag, so only text typed during this visit triggers the lookup
    // at focus-out.
    if (o == inbankname) {
        if (e->type() == QEvent::FocusIn)
            m_inLookupPending = 0;
        else if (e->type() == QEvent::FocusOut)
            RunAction([this] { inBankExit(); });
        else if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            // Enter while no account code is held opens the picker instead of moving on.
            if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) &&
                CurInBanknum.isEmpty() && Selinbank->isEnabled()) {
                Selinbank->click();
                return true;
            }
        }
    }
    // The test is taken before the base filter runs, and the base handles the partner boxes first;
    // only then is the partner compared with the previous one.
    const bool partnerBox = o == Gysname || o == khname;
    const bool handled = TBasemdibillfrm::eventFilter(o, e);
    // A partner typed, found or not, counts as a change like a picked one.
    if (partnerBox && e->type() == QEvent::FocusOut)
        RunAction([this] { PartnerChangedDropLines(); });
    return handled;
}

// ---------------------------------------------------------------- lines

void TBasemdibillcwfrm::LoadGridLayout(DbGrid* grid, int layout)
{
    // A type without a layout of its own (an advance, which has no lines)
    // shows the first type's columns, never the bare field names.
    if (layout != 0 && !FindGridDesign(QStringLiteral("bill"), m_fspec.window.code, layout))
        layout = 0;
    // The layout number actually loaded is stored on the grid, so later column saves go to the
    // same layout.
    LoadBillGridCols(grid, m_fspec.window.code, layout);
    grid->setProperty("layout", layout);
}

int TBasemdibillcwfrm::GridLayoutOf(const DbGrid* grid) const
{
    // A grid whose layout was never loaded reads as layout 0.
    return grid->property("layout").toInt();
}

void TBasemdibillcwfrm::OpenLines(FundsLineCalc& calc, DbGrid* grid)
{
    // The lines are reopened under Busy, and the grid's current row and dirty flag are reset, so
    // nothing from the previous lines reaches the next cellLeft.
    Busy b(m_busy);
    calc.Open();
    if (GridState* s = stateOf(grid)) {
        s->lines->ForgetCurrent();
        s->dirty = false;
    }
    grid->RecalcFooter();
}

void TBasemdibillcwfrm::LoadLinesOf(FundsLineCalc& calc, DbGrid* grid, const QString& billnum,
                                    int tabtype)
{
    OpenLines(calc, grid);
    const FundsBillSpec::Partner p = m_fspec.partner;
    Q_UNUSED(p);
    const QString table = QStringLiteral("B_") + m_fspec.window.listStem;
    // The table is "B_" plus the spec's list stem. The bill number is bound, the tab type is
    // written in only when it is not 0, and rows come in Rownum then Autoid order.
    QSqlQuery q =
        RunQuery(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT * FROM %1 WHERE Billnum = ?").arg(table) +
                     (tabtype ? QStringLiteral(" AND Tabtype = %1").arg(tabtype) : QString()) +
                     QStringLiteral(" ORDER BY Rownum, Autoid"),
                 {billnum});
    // The rows are copied under Busy, so loading does not mark the grid dirty. Each field named by
    // the rules is copied from its column.
    Busy b(m_busy);
    while (q.next()) {
        const int row = calc.Lines().AppendRow();
        for (const QString& f : calc.Rules().fields) {
            QVariant v = q.value(f);
            // Source bill dates become "yyyy-MM-dd" text; a NULL date stays NULL.
            if (f == QLatin1String("Oldbilldate") && !v.isNull())
                v = StoredDate(v).toString(QStringLiteral("yyyy-MM-dd"));
            calc.Lines().SetValue(row, f, v);
        }
    }
    stateOf(grid)->dirty = false;
    grid->RecalcFooter();
    // The first line becomes current only when at least one line was loaded.
    if (calc.Lines().RecordCount() > 0)
        grid->SetCurrentRecord(0);
}

void TBasemdibillcwfrm::WalkLinesBeforeSave(FundsLineCalc& calc, DbGrid* grid)
{
    const QString& c = m_fspec.window.code;
    Busy b(m_busy);
    int n = 0;
    // The row index advances only past kept lines, because removing a row shifts the next one into
    // the same index.
    for (int row = 0; row < calc.Lines().RecordCount();) {
        // Lines without a key are removed without asking.
        if (!calc.HasKey(row)) {
            calc.Lines().RemoveRow(row);
            continue;
        }
        ++n;
        if (calc.Micro(row, calc.Rules().thisField) != 0) {
            ++row;
            continue;
        }
        bool drop = false;
        // Only a dialog answer of 1 drops the line; the three branches differ only in wording and
        // icon.
        if (c == QLatin1String("CGFK"))
            drop = MsgBox(MsgButtons::YesNo, MsgIcon::Question,
                          QStringLiteral("第%1条数据本次付款为 0 ，是否删除？").arg(n),
                          QStringLiteral("提示")) == 1;
        else if (c == QLatin1String("XSSK"))
            drop = ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                              QStringLiteral("第%1条数据本次收款为 0 ，是否删除？").arg(n)) == 1;
        else if (c == QLatin1String("ZJHX"))
            return; // the engine names the list and line of a zero write-off
        else
            drop = MsgBox(MsgButtons::YesNo, MsgIcon::Warning,
                          QStringLiteral("第%1条明细金额为 0 ，是否删除？").arg(n),
                          QStringLiteral("提示")) == 1;
        // Keeping a zero line aborts the save silently. Lines already removed stay removed.
        if (!drop) {
            grid->RecalcFooter();
            throw SilentAbort();
        }
        calc.Lines().RemoveRow(row);
        --n;
    }
    grid->RecalcFooter();
    // A bill left with no lines is refused, except for ZJHX, which also returned at its first zero
    // line without asking.
    if (calc.Lines().RecordCount() == 0 && c != QLatin1String("ZJHX")) {
        grid->setFocus();
        Refuse(QStringLiteral("无明细数据，无法保存单据！"));
    }
}

// ---------------------------------------------------------------- hooks

void TBasemdibillcwfrm::ApplyType(bool reopenLines)
{
    const int sub = Subtype();
    // The amount caption changes with the subtype only when the spec lists more than one caption;
    // subtype 2 is shown in red.
    if (amountLabel && m_fspec.amountCaptions.size() > 1) {
        amountLabel->setText(m_fspec.amountCaptions.value(sub));
        amountLabel->setStyleSheet(sub == 2 ? QStringLiteral("color:red;") : QString());
    }
    if (DBGridEh1) {
        // The grid takes the layout of the subtype only when the spec has one layout per type;
        // otherwise layout 0.
        LoadGridLayout(DBGridEh1, m_fspec.layoutPerType ? sub : 0);
        if (reopenLines)
            OpenLines(*Calc, DBGridEh1);
    }
    // Loading a layout is not a user change, so no column save is due at close.
    IsColChanged = 0;
}

void TBasemdibillcwfrm::SubtypeChanged()
{
    // A subtype change empties the lines, because ApplyType(true) reopens them.
    ApplyType(true);
    ClearMoreLines();
}

void TBasemdibillcwfrm::StartNewBill()
{
    {
        // The first type is set without a signal, so ApplyType runs once, explicitly, below.
        QSignalBlocker block(billtype);
        billtype->setCurrentIndex(0);
    }
    CurInBanknum.clear();
    if (inbankname)
        inbankname->clear();
    ApplyType(true);
    ClearMoreLines();
    // With the previous partner cleared, the first partner chosen for the new bill counts as a
    // change.
    m_prevPartner.clear();
    if (m_fspec.partner != FundsBillSpec::Partner::None)
        (SupplierSide() ? Gysname : khname)->setFocus();
    else if (!m_fspec.bankCaption.isEmpty())
        bankname->setFocus();
    SetLinesEditable(true);
}

void TBasemdibillcwfrm::ClearLines()
{
    if (DBGridEh1)
        OpenLines(*Calc, DBGridEh1);
    ClearMoreLines();
}

bool TBasemdibillcwfrm::HasLines() const
{
    // False when the bill has no line grid.
    return ADOList && ADOList->RecordCount() > 0;
}

void TBasemdibillcwfrm::SetLinesEditable(bool on)
{
    for (GridState& s : m_grids) {
        // Every grid and the source button follow the same setting.
        s.grid->SetGridReadOnly(!on);
        s.lines->UpdateEditable();
    }
    btre->setEnabled(on);
}

void TBasemdibillcwfrm::FlushLines()
{
    // Pending edits are written only from grids that can be edited.
    for (GridState& s : m_grids)
        if (!s.grid->GridReadOnly())
            s.lines->Flush();
}

void TBasemdibillcwfrm::PartnerPicked()
{
    PartnerChangedDropLines();
}

void TBasemdibillcwfrm::PartnerChangedDropLines()
{
    // The lines are kept unless the partner code actually changed. The new code is remembered even
    // when no lines are dropped.
    const QString now = PartnerCode();
    if (now == m_prevPartner)
        return;
    m_prevPartner = now;
    // Bills with an item kind, and bills without lines, keep their lines. For example, changing
    // the customer from K01 to K02 on a bill with three lines empties all three.
    if (m_fspec.itemKind >= 0 || !DBGridEh1)
        return;
    // Lines of one partner's bills never stay on another partner's bill.
    if (HasLines())
        OpenLines(*Calc, DBGridEh1);
    ClearMoreLines();
}

void TBasemdibillcwfrm::PickForLine(DbGrid* grid)
{
    Q_UNUSED(grid);
}

void TBasemdibillcwfrm::CheckBeforeSave()
{
    const QString& c = m_fspec.window.code;
    // A partner typed but not yet left is compared first, so lines drawn for the old partner are
    // dropped before the checks.
    PartnerChangedDropLines();
    if (sfksum->isVisible() && c != QLatin1String("ZJDB") && c != QLatin1String("ZJTZ")) {
        const QString t = sfksum->text().trimmed();
        // An empty amount or exactly "0" stops the save only while a partner box is visible; with
        // neither box visible the text goes on to the number check.
        if (t.isEmpty() || t == QLatin1String("0")) {
            if (Gysname->isVisible())
                ShowInfo(QStringLiteral("付款金额不能为0！"));
            if (khname->isVisible())
                ShowInfo(QStringLiteral("收款金额不能为0！"));
            if (Gysname->isVisible() || khname->isVisible()) {
                sfksum->setFocus();
                throw SilentAbort();
            }
        }
    }
    if (sfksum->isVisible()) {
        Micros v = 0;
        // A text that is not a number is refused with the box selected for retyping.
        if (!ParseAmount(sfksum->text(), v)) {
            sfksum->setFocus();
            sfksum->selectAll();
            Refuse(QStringLiteral("金额必须是数字！"));
        }
    }
    if (yhsum->isVisible()) {
        Micros v = 0;
        if (!ParseAmount(yhsum->text(), v)) {
            yhsum->setFocus();
            Refuse(QStringLiteral("金额必须是数字！"));
        }
    }
}

// ---------------------------------------------------------------- load and gather

void TBasemdibillcwfrm::LoadBill(const QString& billnum)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // The header is read before the boxes are cleared. A failure in ReadHeaderView therefore
    // leaves the form as it was.
    const QSqlRecord h = ReadHeaderView(billnum);
    clearEdits();
    CurBillnum = billnum;
    Billnum->setText(billnum);
    {
        // Setting the date and the type sends no signals, so no subtype handling empties lines
        // while the header loads.
        QSignalBlocker b1(BillDate), b2(billtype);
        BillDate->setDate(StoredDate(h.value(QStringLiteral("Billdate"))));
        if (m_fspec.typeNumCol)
            billtype->setCurrentIndex(qMax(0, h.value(QLatin1String(m_fspec.typeNumCol)).toInt()));
    }
    using P = FundsBillSpec::Partner;
    CurGysnum.clear();
    CurKhnum.clear();
    if (m_fspec.partner == P::Supplier || m_fspec.partner == P::Both) {
        // A two-partner spec reads the fixed Gysnum and Khnum columns; a one-partner spec reads
        // its own partner column.
        CurGysnum = textOf(h, m_fspec.partner == P::Both ? "Gysnum" : m_fspec.partnerCol);
        Gysname->setText(textOf(h, "Gysname"));
    }
    if (m_fspec.partner == P::Customer || m_fspec.partner == P::Both) {
        CurKhnum = textOf(h, m_fspec.partner == P::Both ? "Khnum" : m_fspec.partnerCol);
        khname->setText(textOf(h, "Khname"));
    }
    if (!m_fspec.bankCaption.isEmpty()) {
        CurBanknum = textOf(h, "Banknum");
        bankname->setText(textOf(h, "Bankname"));
    }
    if (m_fspec.inBank) {
        CurInBanknum = textOf(h, "inBanknum");
        inbankname->setText(textOf(h, "inbankname"));
    }
    if (m_fspec.amountCol)
        sfksum->setText(
            AmountText(Engine::ToMicros(h.value(QLatin1String(m_fspec.amountCol)).toDouble())));
    if (m_fspec.discountCol)
        yhsum->setText(
            AmountText(Engine::ToMicros(h.value(QLatin1String(m_fspec.discountCol)).toDouble())));
    CurYgnum = textOf(h, "Ygnum");
    ygname->setText(textOf(h, "Ygname"));
    CurBmnum = textOf(h, "Bmnum");
    bmname->setText(textOf(h, "Bmname"));
    zy->setText(textOf(h, "Zy"));
    pjnum->setText(textOf(h, "Pjnum"));
    czy->setText(textOf(h, "Czy"));
    Entmen->setText(textOf(h, "Entmen"));
    // Any non-zero stored flag becomes 1, and the approval and posting images follow the flags.
    BillIsSh = h.value(QStringLiteral("IsSh")).toInt() != 0 ? 1 : 0;
    BillIsSetAcc = h.value(QStringLiteral("IsSetAcc")).toInt() != 0 ? 1 : 0;
    shimg->setVisible(BillIsSh);
    jzimg->setVisible(BillIsSetAcc);
    // ApplyType(true) sets the caption and layout of the loaded type and empties the grid before
    // its lines are read in.
    ApplyType(true);
    if (DBGridEh1)
        LoadLinesOf(*Calc, DBGridEh1, billnum,
                    m_fspec.window.code == QLatin1String("ZJHX") ? 2 : 0);
    LoadMoreLines(billnum);
    // The loaded partner is remembered, so leaving its box unchanged drops no lines.
    m_prevPartner = PartnerCode();
    LoadedStamp = Engine::BillStamp(db, m_fspec.window.code, billnum);
    // Flags are cleared last, because filling the boxes above may have set them.
    IsModified = 0;
    IsColChanged = 0;
}

Engine::Bill TBasemdibillcwfrm::GatherBill()
{
    using P = FundsBillSpec::Partner;
    Engine::Bill b;
    b.code = m_fspec.window.code;
    QVariantMap& h = b.header;
    h.insert(QStringLiteral("Billdate"), BillDate->date().toString(QStringLiteral("yyyy-MM-dd")));
    if (m_fspec.typeNumCol) {
        h.insert(QLatin1String(m_fspec.typeCol), billtype->currentText());
        h.insert(QLatin1String(m_fspec.typeNumCol), Subtype());
    }
    if (m_fspec.partner == P::Both) {
        // On a two-partner bill only the active side's code is stored; the other side is stored as
        // an empty string.
        h.insert(QStringLiteral("Gysnum"), SupplierSide() ? CurGysnum : QString());
        h.insert(QStringLiteral("Khnum"), SupplierSide() ? QString() : CurKhnum);
    } else if (m_fspec.partner != P::None) {
        h.insert(QLatin1String(m_fspec.partnerCol), PartnerCode());
    }
    Micros amount = 0;
    if (m_fspec.amountCol) {
        // An amount that does not parse is stored as 0.
        ParseAmount(sfksum->text(), amount);
        h.insert(QLatin1String(m_fspec.amountCol), Engine::FromMicros(amount));
    }
    if (m_fspec.discountCol) {
        Micros d = 0;
        ParseAmount(yhsum->text(), d);
        h.insert(QLatin1String(m_fspec.discountCol), Engine::FromMicros(d));
    }
    if (!m_fspec.bankCaption.isEmpty())
        h.insert(QStringLiteral("Banknum"),
                 bankname->isEnabled() && (!m_fspec.amountCol || amount != 0 || AccountIsSubject())
                     ? CurBanknum
                     : QString());
    if (m_fspec.inBank)
        h.insert(QStringLiteral("inBanknum"), CurInBanknum);
    h.insert(QStringLiteral("Ygnum"), CurYgnum);
    h.insert(QStringLiteral("Bmnum"), CurBmnum);
    h.insert(QStringLiteral("Zy"), zy->text().trimmed());
    h.insert(QStringLiteral("Pjnum"), pjnum->text().trimmed());
    // Null strings become empty ones, so a code never chosen, such as CurYgnum, is stored as ""
    // rather than NULL.
    for (auto it = h.begin(); it != h.end(); ++it)
        if (it.value().typeId() == QMetaType::QString && it.value().toString().isNull())
            it.value() = QStringLiteral("");
    // Lines are taken only from an open data set of a bill that has a line grid.
    if (Calc && ADOList->IsOpen())
        b.lines = Calc->EngineLines();
    GatherMoreLines(b.lines);
    return b;
}

// ---------------------------------------------------------------- buttons

void TBasemdibillcwfrm::btPayClick()
{
    // Pending grid edits are flushed first, so the grid's totals are current when the amount box
    // takes focus with the cursor at its end.
    FlushLines();
    sfksum->setFocus();
    sfksum->end(false);
}

void TBasemdibillcwfrm::SelinbankClick()
{
    const QString code = SelectBank(objectName());
    // An empty code from the picker keeps the current account.
    if (!code.isEmpty()) {
        CurInBanknum = code;
        // The name is looked up with deactivated accounts matched, so a deactivated account that
        // was picked still shows its name.
        inbankname->setText(MasterLookup::FindByCode(DmFrm->ADOConnMain, MasterLookup::Kind::Bank,
                                                     code, MasterLookup::Deactivated::Match)
                                .name);
        inbankname->selectAll();
        IsModified = 1;
        // With the pending flag cleared, leaving the box does not look up the shown name again.
        m_inLookupPending = 0;
    }
    inbankname->setFocus();
}

void TBasemdibillcwfrm::inBankExit()
{
    // The lookup runs only when the name was typed since the box took focus.
    if (m_inLookupPending != 1)
        return;
    const MasterLookup::Found f =
        MasterLookup::FindTyped(DmFrm->ADOConnMain, MasterLookup::Kind::Bank, inbankname->text(),
                                MasterLookup::Deactivated::Skip, MasterLookup::Initials::Match);
    // Deactivated accounts are skipped and initials match. When nothing is found, both the code
    // and the text are cleared.
    CurInBanknum = f.ok ? f.code : QString();
    inbankname->setText(f.ok ? f.name : QString());
    IsModified = 1;
    m_inLookupPending = 0;
}

void TBasemdibillcwfrm::BtalClick()
{
    // The right is checked before any grid is chosen.
    CheckRight(m_fspec.window.code, Right::IsTabrow);
    DbGrid* grid = DBGridEh1;
    // The grid holding focus, or holding the focused widget, is chosen; otherwise the main grid.
    for (GridState& s : m_grids)
        if (s.grid->hasFocus() || s.grid->isAncestorOf(QApplication::focusWidget()))
            grid = s.grid;
    if (!grid)
        return;
    const int layout = GridLayoutOf(grid);
    // Columns set in the dialog are applied and already stored, so IsColChanged is cleared and
    // close does not save them again.
    if (ShowTableSet(QStringLiteral("bill"), m_fspec.window.code, grid, layout)) {
        ApplyGridCols(QStringLiteral("bill"), m_fspec.window.code, grid, layout);
        IsColChanged = 0;
    }
}

void TBasemdibillcwfrm::closeEvent(QCloseEvent* e)
{
    TBasemdibillfrm::closeEvent(e);
    // Columns are saved only when the base accepted the close and they were changed; each grid is
    // saved under its own layout.
    if (e->isAccepted() && IsColChanged == 1) {
        for (GridState& s : m_grids)
            SaveGridCols(QStringLiteral("bill"), m_fspec.window.code, s.grid, GridLayoutOf(s.grid));
        IsColChanged = 0;
    }
}
