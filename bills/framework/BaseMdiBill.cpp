// The base of every bill window: its states, its toolbar's base handlers
// and its header look-ups. The heirs load and gather the bill; the engine
// writes it.
#include "BaseMdiBill.h"

#include "ButtonKeys.h"

#include "BaseModSel.h"
#include "BillPickers.h"
#include "BillPrint.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "Dm.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "GysForms.h"
#include "Icons.h"
#include "KhForms.h"
#include "Oth_TableSet.h"
#include "PlaceForms.h"
#include "PubState.h"
#include "SysPub.h"
#include "SysPubUi.h"
#include "WordForms.h"
#include "YgForms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QSqlQuery>
#include <QToolButton>
#include <QVBoxLayout>
#include <cstdint>

namespace {
// The length of the parallel tables in lookupCode, lookupBox and the picker arrays. The index
// means the same thing in each: 0 supplier, 1 customer, 2 warehouse, 3 account, 4 employee, 5
// department. LookupExit indexes the pickers by int(kind), which relies on MasterLookup::Kind
// following this same order.
constexpr int kLookupBoxes = 6;
}

// Clears the grid's columns, loads the stored layout for this bill code and layout number, and
// falls back to the default columns when nothing is stored. It then turns sums on and gives the
// first column a fixed footer caption.
void LoadBillGridCols(DbGrid* grid, const QString& code, int layout)
{
    grid->ClearColumns();
    LoadGridCols(grid, QStringLiteral("bill"), code, true, layout);
    if (grid->ColumnCount() == 0)
        grid->SetDefaultColumns();
    grid->SetSumListActive(true);
    // The guard keeps Column(0) from being read on a grid that still has no columns.
    if (grid->ColumnCount() > 0) {
        GridColumn c0 = grid->Column(0);
        c0.FooterType = TFooterValueType::StaticText;
        c0.FooterText = QStringLiteral("合计：");
        grid->SetColumn(0, c0);
    }
}

// Wraps the spec's header view as a subquery and filters it on the number. No row means another
// user deleted the bill: the window is cleared, and the caller's action ends by throwing
// SilentAbort.
QSqlRecord TBasemdibillfrm::ReadHeaderView(const QString& billnum)
{
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT * FROM (") + m_spec.headView +
                               QStringLiteral(") q WHERE q.Billnum = ?"),
                           {billnum});
    if (!q.next()) {
        ShowInfo(QStringLiteral("该单据已被其他用户删除，无法操作！请选择其他单据处理！"));
        ClearBill();
        throw SilentAbort();
    }
    return q.record();
}

// m_spec is filled before buildUi, which reads its title.
TBasemdibillfrm::TBasemdibillfrm(BillWindowSpec spec, QWidget* parent)
    : TBaseMdifrm(parent), m_spec(std::move(spec))
{
    ModKey = m_spec.code;
    ModName = m_spec.name;
    setWindowTitle(m_spec.name);
    buildUi();
}

TBasemdibillfrm::~TBasemdibillfrm() = default;

// The name of the logged-in user. It is written as maker and approver, and bshClick compares it
// with the maker for the same-person rule.
QString TBasemdibillfrm::Operator()
{
    return PubState.Username;
}

namespace {

// A header or footer box, hidden until the heir places it.
QLineEdit* hiddenEdit(QWidget* parent, const char* name)
{
    // Parented to the panel but not placed in any layout, so the box stays invisible until
    // PlaceBox adds and shows it.
    auto* e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->hide();
    return e;
}

// A box's picker button "…", hidden until the heir places it.
QToolButton* pickerButton(QWidget* parent, const char* name)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(QStringLiteral("…"));
    b->setFocusPolicy(Qt::NoFocus);
    b->hide();
    return b;
}

} // namespace

// The window is built top to bottom, so that the tab order follows the
// order the widgets are made in.
void TBasemdibillfrm::buildUi()
{
    // Falls back to 900 × 600 when the shared state holds no positive child size.
    resize(PubState.ChildWidth > 0 ? PubState.ChildWidth : 900,
           PubState.ChildHeight > 0 ? PubState.ChildHeight : 600);
    auto* main = new QVBoxLayout(this);
    main->setContentsMargins(0, 0, 0, 0);
    main->setSpacing(0);
    buildToolbar(main);
    buildHeader(main);
    // The boxes need Panel5, which buildHeader creates, so this call must follow it.
    buildHeaderBoxes();
    bodyLayout = new QVBoxLayout;
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    // The body layout gets stretch 1, so the heir's grid takes all the height the toolbar, header
    // and footer leave.
    main->addLayout(bodyLayout, 1);
    buildFooter(main);
    // Keys and connections come last, because they use widgets from every part built above.
    bindKeys();
    connectControls();
}

void TBasemdibillfrm::buildToolbar(QVBoxLayout* main)
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    toolLayout = new QHBoxLayout(Panel1);
    toolLayout->setContentsMargins(4, 2, 4, 2);
    toolLayout->setSpacing(2);
    // Creates a button and adds it to the toolbar row in call order.
    auto button = [&](const char* name, const char* text, const char* icon) {
        QToolButton* b = MakeToolButton(Panel1, name, text, icon);
        toolLayout->addWidget(b);
        return b;
    };
    Badd = button("Badd", "新增", "document-new");
    Bedit = button("Bedit", "修改", "document-properties");
    Bsave = button("Bsave", "保存", "document-save");
    Bdel = button("Bdel", "删除", "edit-delete");
    Bqx = button("Bqx", "取消", "edit-undo");
    bsh = button("bsh", "审核", "edit-select-all");
    Bfsh = button("Bfsh", "反审核", "edit-clear");
    Btup = button("Btup", "前单", "go-jump");
    Btdown = button("Btdown", "后单", "go-next");
    Bfind = button("Bfind", "查单", "system-search");
    btre = button("btre", "参考价", "accessories-calculator");
    Btal = button("Btal", "表格列", "x-office-spreadsheet-template");
    Bprint = button("Bprint", "打印", "document-print");
    // The stretch pushes help and close to the right-hand end.
    toolLayout->addStretch();
    bthelp = button("bthelp", "帮助", "help-browser");
    Bclose = button("Bclose", "关闭", "system-log-out");
    main->addWidget(Panel1);
}

// The title row (title, mode label, stamps, date, number) and the frame of
// the boxes.
void TBasemdibillfrm::buildHeader(QVBoxLayout* main)
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* head = new QVBoxLayout(Panel2);
    head->setContentsMargins(16, 4, 20, 4);
    auto* titleRow = new QHBoxLayout;
    // The bill's title, shown 8 points larger than the default and in bold.
    billtypelab = new QLabel(m_spec.title, Panel2);
    billtypelab->setObjectName(QStringLiteral("billtypelab"));
    QFont tf = billtypelab->font();
    tf.setPointSize(tf.pointSize() + 8);
    tf.setBold(true);
    billtypelab->setFont(tf);
    ztlab = new QLabel(QStringLiteral("[浏览]"), Panel2);
    ztlab->setObjectName(QStringLiteral("ztlab"));
    // The three stamps are created hidden; applyState shows or hides them according to the state
    // row.
    shimg = new QLabel(QStringLiteral("已审核"), Panel2);
    shimg->setObjectName(QStringLiteral("shimg"));
    shimg->setStyleSheet(QStringLiteral(
        "color:#c00000; border:2px solid #c00000; padding:2px 6px; font-weight:bold;"));
    jzimg = new QLabel(QStringLiteral("已结账"), Panel2);
    jzimg->setObjectName(QStringLiteral("jzimg"));
    jzimg->setStyleSheet(QStringLiteral(
        "color:#0050c0; border:2px solid #0050c0; padding:2px 6px; font-weight:bold;"));
    zzimg = new QLabel(QStringLiteral("已终止"), Panel2);
    zzimg->setObjectName(QStringLiteral("zzimg"));
    zzimg->setStyleSheet(QStringLiteral(
        "color:#806000; border:2px solid #806000; padding:2px 6px; font-weight:bold;"));
    shimg->hide();
    jzimg->hide();
    zzimg->hide();
    auto* dateLab = new QLabel(QStringLiteral("日期："), Panel2);
    dateLab->setObjectName(QStringLiteral("billdatelab"));
    BillDate = new QDateEdit(Panel2);
    BillDate->setObjectName(QStringLiteral("BillDate"));
    BillDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    BillDate->setCalendarPopup(true);
    // The date is chosen, not typed.
    BillDate->installEventFilter(this);
    auto* numLab = new QLabel(QStringLiteral("单据编号："), Panel2);
    // Shows the placeholder until a save returns the engine's number; the box is read-only because
    // the number is never typed.
    Billnum = new QLineEdit(QStringLiteral("自动编号"), Panel2);
    Billnum->setObjectName(QStringLiteral("Billnum"));
    Billnum->setReadOnly(true);
    Billnum->setFixedWidth(170);
    titleRow->addWidget(billtypelab);
    titleRow->addWidget(ztlab);
    titleRow->addWidget(shimg);
    titleRow->addWidget(zzimg);
    titleRow->addWidget(jzimg);
    titleRow->addStretch();
    titleRow->addWidget(dateLab);
    titleRow->addWidget(BillDate);
    titleRow->addStretch();
    titleRow->addWidget(numLab);
    titleRow->addWidget(Billnum);
    head->addLayout(titleRow);
    // Panel5's grid receives the boxes that heirs place with PlaceBox, three grid columns per box.
    Panel5 = new QFrame(Panel2);
    Panel5->setObjectName(QStringLiteral("Panel5"));
    boxLayout = new QGridLayout(Panel5);
    boxLayout->setContentsMargins(0, 0, 0, 0);
    boxLayout->setHorizontalSpacing(6);
    boxLayout->setVerticalSpacing(3);
    head->addWidget(Panel5);
    main->addWidget(Panel2);
}

// Every box a bill's header may show; each heir places the ones it uses
// (PlaceBox).
void TBasemdibillfrm::buildHeaderBoxes()
{
    // Every possible box is created here, hidden. A box that no heir places stays hidden, but it
    // still exists, so base code such as clearEdits and the look-up tables can use it.
    auto edit = hiddenEdit;
    auto pick = pickerButton;
    Gysname = edit(Panel5, "Gysname");
    khname = edit(Panel5, "khname");
    bankname = edit(Panel5, "bankname");
    ckname = edit(Panel5, "ckname");
    zy = edit(Panel5, "zy");
    sfksum = edit(Panel5, "sfksum");
    yhsum = edit(Panel5, "yhsum");
    pjnum = edit(Panel5, "pjnum");
    lxmode = edit(Panel5, "lxmode");
    billtype = new QComboBox(Panel5);
    billtype->setObjectName(QStringLiteral("billtype"));
    billtype->hide();
    cb1 = new QComboBox(Panel5);
    cb1->setObjectName(QStringLiteral("cb1"));
    cb1->hide();
    Selgys = pick(Panel5, "Selgys");
    Selkh = pick(Panel5, "Selkh");
    selbank = pick(Panel5, "selbank");
    Selck = pick(Panel5, "Selck");
    SelZy = pick(Panel5, "SelZy");
    btPay = pick(Panel5, "btPay");
    // The payment button shows "=" instead of the usual picker text.
    btPay->setText(QStringLiteral("="));
}

// Employee, department, approver and maker.
void TBasemdibillfrm::buildFooter(QVBoxLayout* main)
{
    auto pick = pickerButton;
    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    auto* foot = new QHBoxLayout(Panel3);
    foot->setContentsMargins(20, 4, 20, 4);
    ygname = new QLineEdit(Panel3);
    ygname->setObjectName(QStringLiteral("ygname"));
    Selyg = pick(Panel3, "Selyg");
    // The footer's pickers are shown at once, because every bill has the same footer.
    Selyg->show();
    bmname = new QLineEdit(Panel3);
    bmname->setObjectName(QStringLiteral("bmname"));
    Selbm = pick(Panel3, "Selbm");
    Selbm->show();
    czy = new QLabel(Panel3);
    czy->setObjectName(QStringLiteral("czy"));
    czy->setTextFormat(Qt::PlainText); // an operator's name
    Entmen = new QLabel(Panel3);
    Entmen->setObjectName(QStringLiteral("Entmen"));
    // Plain text, like the maker label.
    Entmen->setTextFormat(Qt::PlainText);
    foot->addWidget(new QLabel(QStringLiteral("业务员："), Panel3));
    foot->addWidget(ygname);
    foot->addWidget(Selyg);
    foot->addStretch();
    foot->addWidget(new QLabel(QStringLiteral("部门："), Panel3));
    foot->addWidget(bmname);
    foot->addWidget(Selbm);
    foot->addStretch();
    foot->addWidget(new QLabel(QStringLiteral("审核人："), Panel3));
    foot->addWidget(Entmen);
    foot->addStretch();
    foot->addWidget(new QLabel(QStringLiteral("制单人："), Panel3));
    foot->addWidget(czy);
    main->addWidget(Panel3);
}

void TBasemdibillfrm::bindKeys()
{
    // The toolbar's buttons take no focus; these keys reach them from the
    // boxes and the lines, so a bill can be entered by keyboard alone.
    const auto key = SetButtonKey;
    // Only these six buttons get shortcuts; the other toolbar buttons are reached by mouse.
    key(Badd, QKeySequence(Qt::CTRL | Qt::Key_N));
    key(Bedit, QKeySequence(Qt::Key_F2));
    key(Bsave, QKeySequence(Qt::CTRL | Qt::Key_S));
    key(bsh, QKeySequence(Qt::Key_F9));
    key(Bfsh, QKeySequence(Qt::SHIFT | Qt::Key_F9));
    key(Bprint, QKeySequence(Qt::CTRL | Qt::Key_P));
}

// The buttons' base handlers, and the edits that mark the bill changed or
// ask for a look-up.
void TBasemdibillfrm::connectControls()
{
    OnClick(Badd, this, [this] { BaddClick(); });
    OnClick(Bedit, this, [this] { BeditClick(); });
    OnClick(Bsave, this, [this] { BsaveClick(); });
    OnClick(Bdel, this, [this] { BdelClick(); });
    OnClick(Bqx, this, [this] { BqxClick(); });
    OnClick(bsh, this, [this] { bshClick(); });
    OnClick(Bfsh, this, [this] { BfshClick(); });
    OnClick(Btup, this, [this] { BtupClick(); });
    OnClick(Btdown, this, [this] { BtdownClick(); });
    OnClick(Bfind, this, [this] { BfindClick(); });
    OnClick(Bprint, this, [this] { BprintClick(); });
    OnClick(bthelp, this, [this] { bthelpClick(); });
    OnClick(Bclose, this, [this] { BcloseClick(); });
    OnClick(Selgys, this, [this] { SelgysClick(); });
    OnClick(Selkh, this, [this] { SelkhClick(); });
    OnClick(selbank, this, [this] { selbankClick(); });
    OnClick(Selyg, this, [this] { SelygClick(); });
    OnClick(Selbm, this, [this] { SelbmClick(); });
    OnClick(SelZy, this, [this] { SelZyClick(); });

    // For each look-up box, the filter handles focus and Enter. textEdited fires only on user
    // typing, not on setText, so boxes filled by code never mark a look-up as pending.
    for (int i = 0; i < kLookupBoxes; ++i) {
        QLineEdit* box = lookupBox(i);
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this] {
            LookupPending = 1;
            IsModified = 1;
        });
    }
    // These boxes need no look-up, so typing only marks the bill changed.
    for (QLineEdit* e : {zy, pjnum, sfksum, yhsum, lxmode})
        connect(e, &QLineEdit::textEdited, this, [this] { IsModified = 1; });
    // When editing ends, the two amount boxes are rewritten through FixNumText.
    for (QLineEdit* e : {sfksum, yhsum})
        connect(e, &QLineEdit::editingFinished, this, [e] { e->setText(FixNumText(e->text())); });
    // dateChanged also fires when the date is set by code. SetAddState therefore blocks the signal
    // while it sets the server date.
    connect(BillDate, &QDateEdit::dateChanged, this, [this] { IsModified = 1; });
    connect(cb1, &QComboBox::currentIndexChanged, this, [this] { IsModified = 1; });
    // A new sub-type marks the bill changed and runs the heir's SubtypeChanged inside RunAction,
    // then restores the empty line. applyState blocks this signal when it resets the index, so a
    // state change does not run it.
    connect(billtype, &QComboBox::currentIndexChanged, this, [this] {
        IsModified = 1;
        RunAction([this] {
            SubtypeChanged();
            showEmptyLine();
        });
    });
}

// Returns a reference, so callers can write the code through it. i must be 0 to 5, in the order of
// lookupBox; other values are not checked.
QString& TBasemdibillfrm::lookupCode(int i)
{
    QString* const codes[kLookupBoxes] = {&CurGysnum,  &CurKhnum, &CurCknum,
                                          &CurBanknum, &CurYgnum, &CurBmnum};
    return *codes[i];
}

QLineEdit* TBasemdibillfrm::lookupBox(int i) const
{
    QLineEdit* const boxes[kLookupBoxes] = {Gysname, khname, ckname, bankname, ygname, bmname};
    return boxes[i];
}

// Each logical column takes three grid columns: caption, box and button. For example, col 1 puts
// them in grid columns 3, 4 and 5. The caption is recorded so that SetBoxRed and CaptionOf can
// find it.
void TBasemdibillfrm::PlaceBox(QWidget* box, const QString& caption, int row, int col,
                               QWidget* button)
{
    auto* lab = new QLabel(caption, Panel5);
    lab->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_captions.insert(box, lab);
    boxLayout->addWidget(lab, row, col * 3);
    boxLayout->addWidget(box, row, col * 3 + 1);
    box->show();
    if (button) {
        boxLayout->addWidget(button, row, col * 3 + 2);
        button->show();
    }
}

// Registers a grid whose column layout is stored per layout number. Width and column-order changes
// mark the grid for saving at close. The event filter lets a focused grid become the target of
// SetupGridColumns.
void TBasemdibillfrm::AddLayoutGrid(DbGrid* grid, std::function<int()> layout)
{
    m_layoutGrids.push_back({grid, std::move(layout), false});
    grid->installEventFilter(this);
    auto changed = [this, grid] {
        for (LayoutGrid& g : m_layoutGrids)
            if (g.grid == grid)
                g.changed = true;
        IsColChanged = 1;
    };
    connect(grid, &DbGrid::ColWidthsChanged, this, changed);
    connect(grid, &DbGrid::ColumnMoved, this, changed);
}

// Clears every grid's changed mark and the window-wide flag, so closeEvent will not save any of
// them.
void TBasemdibillfrm::ClearLayoutChanges()
{
    for (LayoutGrid& g : m_layoutGrids)
        g.changed = false;
    IsColChanged = 0;
}

// The target is the only grid when exactly one is registered; otherwise it is the grid that last
// had focus. With no target the action is refused. layout() is asked at this point, so the current
// layout number is used. After an accepted dialog, the grid's mark is cleared so closeEvent does
// not save this grid at close.
void TBasemdibillfrm::SetupGridColumns()
{
    CheckRight(m_spec.code, Right::IsTabrow);
    LayoutGrid* target = m_layoutGrids.size() == 1 ? &m_layoutGrids.front() : nullptr;
    for (LayoutGrid& g : m_layoutGrids)
        if (!target && g.grid == m_clickedGrid)
            target = &g;
    if (!target)
        Refuse(QStringLiteral("请点击一个表格后再设置表格列！"));
    const int layout = target->layout();
    if (ShowTableSet(QStringLiteral("bill"), m_spec.code, target->grid, layout)) {
        ApplyGridCols(QStringLiteral("bill"), m_spec.code, target->grid, layout);
        target->changed = false;
    }
}

bool TBasemdibillfrm::eventFilter(QObject* o, QEvent* e)
{
    // A grid gaining focus is remembered, and the event then goes through the remaining checks as
    // usual.
    if (e->type() == QEvent::FocusIn)
        for (const LayoutGrid& g : m_layoutGrids)
            if (o == g.grid)
                m_clickedGrid = g.grid;
    // Tab leaves a date box as it leaves any other box (a date box would
    // take it to its next part, and one that shows no date keeps it for
    // ever); the parts are chosen with the arrow keys.
    if (e->type() == QEvent::KeyPress && qobject_cast<QDateEdit*>(o)) {
        // This applies to every date box in the window, not only the bill date.
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            focusNextPrevChild(key == Qt::Key_Tab);
            return true;
        }
    }
    // In the bill date box, Enter is passed on so the form can move focus, while typed text and
    // Backspace are swallowed. Arrow keys carry no text, so they still reach the box.
    if (o == BillDate && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Typed characters and Backspace never change the date; Enter moves
        // on.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            return false;
        if (!k->text().isEmpty() || k->key() == Qt::Key_Backspace)
            return true;
        return false;
    }
    for (int i = 0; i < kLookupBoxes; ++i) {
        QLineEdit* box = lookupBox(i);
        if (o != box)
            continue;
        // Gaining focus clears the pending flag, so a look-up runs only for text typed since the
        // box was entered. Losing focus runs the look-up inside RunAction, and the event still
        // reaches the base filter.
        if (e->type() == QEvent::FocusIn)
            LookupPending = 0;
        else if (e->type() == QEvent::FocusOut)
            RunAction([this, box] { LookupExit(box); });
        else if (e->type() == QEvent::KeyPress) {
            auto* k = static_cast<QKeyEvent*>(e);
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            QToolButton* const pickers[kLookupBoxes] = {Selgys,  Selkh, Selck,
                                                        selbank, Selyg, Selbm};
            // Enter after typing looks the text up and moves on when it
            // names a record (else the look-up opened the picker); Enter in a
            // box without a record opens its picker.
            if (enter && LookupPending == 1 && !box->text().trimmed().isEmpty()) {
                // LookupExit either fills the code or opens the picker. A code present afterwards
                // means a record was found or chosen, and only then does focus move on. The key is
                // consumed in both cases.
                RunAction([this, box] { LookupExit(box); });
                if (!lookupCode(i).isEmpty())
                    focusNextChild();
                return true;
            }
            // With nothing typed and no code yet, Enter opens the picker if it is enabled. When
            // the picker is disabled, the key goes to the base filter instead.
            if (enter && lookupCode(i).isEmpty() && pickers[i]->isEnabled()) {
                pickers[i]->click();
                return true;
            }
        }
    }
    return TBaseMdifrm::eventFilter(o, e);
}

// ---------------------------------------------------------------- lines

BillLineGrid* TBasemdibillfrm::AttachLineGrid(DbGrid* grid, DataSet* lines, const QString& keyField,
                                              BillLineGrid::Hooks hooks, BillLineGrid::Keys keys)
{
    // Replaces LineGrid. Until this is called, linesEditable, showEmptyLine, AddListClick and
    // DellistClick only do their non-grid parts, or nothing.
    LineGrid = new BillLineGrid(grid, lines, keyField, std::move(hooks), this, keys);
    return LineGrid;
}

void TBasemdibillfrm::linesEditable(bool on)
{
    // The heir's hook runs first, then the grid takes the new editability.
    SetLinesEditable(on);
    if (LineGrid)
        LineGrid->UpdateEditable();
}

void TBasemdibillfrm::showEmptyLine()
{
    // The empty line for typing exists only while adding or editing.
    if (LineGrid && BillMode != BillMode::Browse)
        LineGrid->ShowEmptyLine();
}

void TBasemdibillfrm::AddListClick()
{
    if (LineGrid)
        LineGrid->AddLine();
}

void TBasemdibillfrm::DellistClick()
{
    if (LineGrid)
        LineGrid->DeleteLine();
}

// ---------------------------------------------------------------- states

namespace {

// How a state leaves a control: as it was, or switched off or on.
enum class Set : std::uint8_t { Keep, Off, On };

// One row of the state table: what a state method does to the toolbar, the
// boxes, the lines and the flags. "editing" puts Bsave in Bedit's place;
// bsh and Bfsh share a place the same way, Bfsh shown while unapproving is
// possible. The sub-type box is touched only while it is shown; On enables
// it at its first item.
struct StateRow
{
    BillMode mode;
    const char16_t* label;
    bool editing;
    // These flags set a button's enabled state directly in every state; the Set fields below may
    // leave it as it was.
    bool add, edit, del, cancel, approve, unapprove;
    Set print, refPrice;
    // boxes drives setPanelsEnabled and lines drives linesEditable.
    bool boxes, lines;
    Set subtype;
    // shimg follows approvedStamp, while jzimg and zzimg both follow otherStamps.
    Set approvedStamp, otherStamps;
    // Written into BillIsSh: On gives 1, Off gives 0, and Keep leaves it unchanged.
    Set isSh;
};

constexpr BillMode kAdd = BillMode::Add, kEdit = BillMode::Edit, kBrowse = BillMode::Browse;
// In the table below, Approved hides bsh and shows Bfsh in its place, shows the approved stamp and
// sets BillIsSh to 1. Edit keeps the stamps and BillIsSh as the loaded bill had them. Seen is the
// only row that switches btre off. Rows are read by int(state), so they must stay in the enum's
// order.
constexpr Set Kp = Set::Keep, Of = Set::Off, On = Set::On;

// clang-format off
// Rows in the order of TBasemdibillfrm::BillState.
constexpr StateRow kStates[] = {
    // mode      label     editing  add     edit    del     cancel  approve  unapp   print  ref  boxes   lines   subtype  shimg  others  isSh
    {kAdd,     u"[新增]",  true,    false,  false,  false,  true,   true,    false,  Of,    Kp,  true,   true,   On,      Of,    Of,     Of}, // Add
    {kEdit,    u"[编辑]",  true,    false,  false,  false,  true,   true,    false,  Of,    Kp,  true,   true,   Of,      Kp,    Kp,     Kp}, // Edit
    {kBrowse,  u"[浏览]",  false,   true,   true,   true,   false,  true,    false,  On,    Kp,  false,  false,  Of,      Kp,    Kp,     Of}, // Saved
    {kBrowse,  u"[浏览]",  false,   true,   false,  false,  false,  false,   true,   Kp,    Kp,  false,  false,  Of,      On,    Kp,     On}, // Approved
    {kBrowse,  u"[浏览]",  false,   true,   true,   true,   false,  true,    false,  Kp,    Kp,  false,  false,  Of,      Of,    Kp,     Of}, // Unapproved
    {kBrowse,  u"[浏览]",  false,   true,   false,  false,  false,  false,   false,  On,    Of,  false,  false,  Kp,      Kp,    Kp,     Kp}, // Seen
    {kBrowse,  u"[浏览]",  false,   true,   false,  false,  false,  false,   false,  On,    Kp,  false,  false,  On,      Of,    Of,     Of}, // Cleared
    {kBrowse,  u"[浏览]",  false,   true,   true,   true,   false,  true,    false,  On,    Kp,  false,  false,  Kp,      Kp,    Kp,     Of}, // EditCancelled
};
// clang-format on

void enableAs(QWidget* w, Set s)
{
    // Keep leaves the control as it was.
    if (s != Set::Keep)
        w->setEnabled(s == Set::On);
}

void showAs(QWidget* w, Set s)
{
    if (s != Set::Keep)
        w->setVisible(s == Set::On);
}

} // namespace

// Clears IsModified at the end, so every state change starts from an unchanged bill, even if a
// step above fired edit signals.
void TBasemdibillfrm::applyState(BillState state)
{
    const StateRow& row = kStates[int(state)];
    Badd->setEnabled(row.add);
    // Bsave and Bedit share one place. While editing, Bsave is shown and enabled; otherwise Bedit
    // is shown and enabled as the row says.
    Bsave->setVisible(row.editing);
    Bsave->setEnabled(row.editing);
    Bedit->setVisible(!row.editing);
    Bedit->setEnabled(row.edit);
    Bdel->setEnabled(row.del);
    Bqx->setEnabled(row.cancel);
    // bsh is hidden exactly when Bfsh is shown.
    bsh->setVisible(!row.unapprove);
    bsh->setEnabled(row.approve);
    Bfsh->setVisible(row.unapprove);
    Bfsh->setEnabled(row.unapprove);
    enableAs(Bprint, row.print);
    enableAs(btre, row.refPrice);
    setPanelsEnabled(row.boxes);
    linesEditable(row.lines);
    // The sub-type box is touched only while it is shown. Resetting it to the first item happens
    // with its signals blocked, so the change handler does not mark the bill changed or run
    // SubtypeChanged.
    if (row.subtype != Set::Keep && billtype->isVisible()) {
        billtype->setEnabled(row.subtype == Set::On);
        if (row.subtype == Set::On) {
            QSignalBlocker block(billtype);
            billtype->setCurrentIndex(0);
        }
    }
    showAs(shimg, row.approvedStamp);
    showAs(jzimg, row.otherStamps);
    showAs(zzimg, row.otherStamps);
    ztlab->setText(QString::fromUtf16(row.label));
    BillMode = row.mode;
    IsModified = 0;
    if (row.isSh != Set::Keep)
        BillIsSh = row.isSh == Set::On ? 1 : 0;
}

void TBasemdibillfrm::setPanelsEnabled(bool on)
{
    // A box that loses its focus by being disabled would pass it to the
    // next window of the MDI area (the navigation page), which then comes
    // in front of this one: the window keeps the focus itself. Just after a
    // dialog (the card's password in the middle of a save) the main window
    // may not be active again yet: the box is then the one it gives the
    // focus to once the window manager activates it.
    if (!on) {
        // Checks both the application's focus widget and this window's own focus widget.
        // isAncestorOf also covers the line edit inside the date box.
        for (QWidget* f : {QApplication::focusWidget(), window()->focusWidget()})
            if (f && (Panel5->isAncestorOf(f) || Panel3->isAncestorOf(f) || f == BillDate ||
                      BillDate->isAncestorOf(f))) {
                // The form takes focus before its boxes are disabled.
                setFocus();
                break;
            }
    }
    Panel5->setEnabled(on);
    BillDate->setEnabled(on);
    Panel3->setEnabled(on);
}

// clear() is a change made by code, so it neither marks the bill changed nor starts a look-up. The
// Cur* codes are not touched here.
void TBasemdibillfrm::clearEdits()
{
    for (QLineEdit* e :
         {Gysname, khname, bankname, ckname, zy, sfksum, yhsum, pjnum, lxmode, ygname, bmname})
        e->clear();
    Entmen->clear();
}

// The Add row is applied first, then the fields are filled. The bill date is set with its signals
// blocked, so the server date does not mark the new bill changed.
void TBasemdibillfrm::SetAddState()
{
    applyState(BillState::Add);
    BillIsSetAcc = 0;
    czy->setText(Operator());
    Entmen->clear();
    {
        QSignalBlocker block(BillDate);
        BillDate->setDate(QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd")));
    }
    // An add sends an empty number and stamp to the engine, so both are cleared along with the six
    // header codes.
    CurBillnum.clear();
    LoadedStamp.clear();
    Billnum->setText(QStringLiteral("自动编号"));
    CurGysnum.clear();
    CurKhnum.clear();
    CurBanknum.clear();
    CurCknum.clear();
    CurYgnum.clear();
    CurBmnum.clear();
    {
        // Reset without its signal, for the same reason as the date.
        QSignalBlocker block(cb1);
        cb1->setCurrentIndex(0);
    }
    LookupPending = 0;
}

void TBasemdibillfrm::SetEditState()
{
    applyState(BillState::Edit);
}

// The automatic new bill comes only when the caller asks for it and the workstation option is on.
// saveBill passes !forApproval, so a save made for an approval never opens a new bill.
void TBasemdibillfrm::SetSaveState(bool wasAdd, bool followWithNew)
{
    Q_UNUSED(wasAdd); // the engine wrote the log row with the save
    applyState(BillState::Saved);
    if (followWithNew && DmFrm->ADOSysCF.Bool(WsOpt::IsSaveflashAdd))
        Badd->click();
}

// Only an approval made in this window writes the operator as approver. Loaded approved bills are
// shown with approvedHere false.
void TBasemdibillfrm::SetShState(bool approvedHere)
{
    applyState(BillState::Approved);
    if (approvedHere)
        Entmen->setText(Operator());
}

// The approver is cleared after an unapproval.
void TBasemdibillfrm::SetFshState(bool unapprovedHere)
{
    Q_UNUSED(unapprovedHere);
    applyState(BillState::Unapproved);
    Entmen->clear();
}

void TBasemdibillfrm::SetSeeState()
{
    applyState(BillState::Seen);
}

// The Cleared row sets BillIsSh to 0 and enables the sub-type box at its first item. The boxes,
// lines, number and stamp are then emptied.
void TBasemdibillfrm::ClearBill()
{
    applyState(BillState::Cleared);
    clearEdits();
    ClearLines();
    CurBillnum.clear();
    LoadedStamp.clear();
    Billnum->setText(QStringLiteral("自动编号"));
    {
        QSignalBlocker block(cb1);
        cb1->setCurrentIndex(0);
    }
}

// An unsaved new bill has nothing to go back to, so it is cleared. An edited bill keeps what it
// shows and goes to EditCancelled.
void TBasemdibillfrm::CancelEdit()
{
    if (BillMode == BillMode::Add) {
        ClearBill();
        return;
    }
    // From edit: the header and lines keep what they show, less the empty
    // line kept to type into.
    if (LineGrid)
        LineGrid->DropEmptyLastLine();
    applyState(BillState::EditCancelled);
}

// Answer 1 saves through Bsave and then throws, so the caller's action (cancel, step or find)
// stops there. Answer 0 stops without saving. Any other answer discards the bill: ClearBill, then
// BillIsSh is restored, because the Cleared row sets it to 0.
void TBasemdibillfrm::AskSaveChanges()
{
    const int answer = ShowMsgDlg(DlgIcon::Question, DlgButtons::YesNoCancel,
                                  QStringLiteral("数据已修改，是否保存数据？"));
    if (answer == 1) {
        Bsave->click();
        throw SilentAbort();
    }
    if (answer == 0)
        throw SilentAbort();
    const int sh = BillIsSh;
    ClearBill();
    billtype->setEnabled(true);
    BillIsSh = sh;
    // The window stays in front, empty, in browse state.
    BringMdiToFront(this);
}

// Asks only for a changed bill in add or edit mode. Unlike AskSaveChanges, a successful save
// returns normally so the caller can go on, and discarding only clears IsModified and leaves the
// bill as shown.
void TBasemdibillfrm::ReleaseChanges()
{
    if (IsModified != 1 || (BillMode != BillMode::Add && BillMode != BillMode::Edit))
        return;
    const int answer = ShowMsgDlg(DlgIcon::Question, DlgButtons::YesNoCancel,
                                  QStringLiteral("数据已修改，是否保存数据？"));
    if (answer == 0)
        throw SilentAbort();
    if (answer == 1) {
        if (!saveBill(false))
            throw SilentAbort();
        return;
    }
    IsModified = 0;
}

// Passing false clears the whole style sheet of the box and its caption, not only the colour.
void TBasemdibillfrm::SetBoxRed(QWidget* box, bool red)
{
    const QString sheet = red ? QStringLiteral("color: red;") : QString();
    box->setStyleSheet(sheet);
    if (QLabel* lab = CaptionOf(box))
        lab->setStyleSheet(sheet);
}

// Gives null for a box that was never placed with PlaceBox.
QLabel* TBasemdibillfrm::CaptionOf(QWidget* box) const
{
    return m_captions.value(box, nullptr);
}

// ---------------------------------------------------------------- show, open, close

void TBasemdibillfrm::ApplyDefaultAccount()
{
    // Nothing happens without a stored default, when the account box is not shown, or when
    // AccountIsSubject is true.
    const QString mrBank = DmFrm->ADOSysCF.Text(WsOpt::MrBanknum);
    if (mrBank.isEmpty() || !bankname->isVisibleTo(this) || AccountIsSubject())
        return;
    const QString mrName = DmFrm->ADOSysCF.Text(WsOpt::MrBankname);
    // A deactivated account stays the workstation's default while it exists.
    const MasterLookup::Found bank = MasterLookup::FindByCode(
        DmFrm->ADOConnMain, MasterLookup::Kind::Bank, mrBank, MasterLookup::Deactivated::Match);
    // The default is kept only if the code still exists and its name equals the stored name. For
    // example, a renamed account fails the test and the workstation's default is erased and
    // posted.
    if (bank.ok && bank.name == mrName.trimmed()) {
        CurBanknum = mrBank;
        bankname->setText(mrName);
    } else {
        DmFrm->ADOSysCF.Set(WsOpt::MrBanknum, QString());
        DmFrm->ADOSysCF.Set(WsOpt::MrBankname, QString());
        DmFrm->ADOSysCF.Post();
    }
}

// m_sized makes the fit to the MDI area happen on the first show only.
bool TBasemdibillfrm::FormShow()
{
    // The four header-only bills keep their own size; the others take the
    // MDI area, once (an operator's resize stays).
    if (!m_sized) {
        m_sized = true;
        if (!QStringList{QStringLiteral("ZJDB"), QStringLiteral("ZJTZ"), QStringLiteral("YFTZ"),
                         QStringLiteral("YSTZ")}
                 .contains(m_spec.code))
            FitChildToArea(this);
    }
    // The new-bill state is set before the period check. If the books have not been started, the
    // window closes itself, and m_closing keeps closeEvent from asking about unsaved data.
    SetAddState();
    IsColChanged = 0;
    PrevKhnum.clear();
    PrevGysnum.clear();
    KhChanged = GysChanged = 0;
    if (!BillOps::ReadPeriod(DmFrm->ADOConnMain).started) {
        ShowInfo(QStringLiteral("帐套尚未启用，无法录入业务单据！"));
        m_closing = true;
        BcloseClick();
        return false;
    }
    ApplyDefaultAccount();
    StartNewBill();
    // A new bill starts with a line to type into.
    showEmptyLine();
    // Cleared last, so whatever the default account, StartNewBill and the empty line filled in
    // counts as unchanged.
    IsModified = 0;
    return true;
}

// A number that does not start with this bill's code is handed to OpenFromSource. Otherwise the
// bill is loaded and its state chosen: mode 2 or a settled bill opens as Seen, an approved one as
// Approved, and any other as Unapproved, which allows edit and delete.
void TBasemdibillfrm::OpenBill(const QString& billnum, int openMode)
{
    const QString n = billnum.trimmed();
    if (!n.startsWith(m_spec.code)) {
        OpenFromSource(n);
        return;
    }
    LoadBill(n);
    if (openMode == 2 || BillIsSetAcc)
        SetSeeState();
    else if (BillIsSh)
        SetShState(false);
    else
        SetFshState(false);
}

void TBasemdibillfrm::closeEvent(QCloseEvent* e)
{
    // Asks only when the bill is changed and being added or edited. Any answer other than 1 keeps
    // the window open.
    if (!m_closing && IsModified == 1 && BillMode != BillMode::Browse) {
        if (ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                       QStringLiteral("   单据未保存，是否退出?")) != 1) {
            e->ignore();
            return;
        }
    }
    IsModified = 0;
    TBaseMdifrm::closeEvent(e);
    // A close refused by the base class leaves the layout marks in place, so no column layout is
    // saved.
    if (!e->isAccepted())
        return;
    // Only grids whose widths or column order changed are saved, each under its current layout
    // number.
    for (LayoutGrid& g : m_layoutGrids) {
        if (g.changed)
            SaveGridCols(QStringLiteral("bill"), m_spec.code, g.grid, g.layout());
        g.changed = false;
    }
    IsColChanged = 0;
}

void TBasemdibillfrm::keyPressEvent(QKeyEvent* e)
{
    // Boxes pass Enter on (a line edit after its own handling); the grid
    // and the buttons keep theirs.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) &&
        !(e->modifiers() & ~Qt::KeypadModifier)) {
        focusNextChild();
        return;
    }
    TBaseMdifrm::keyPressEvent(e);
}

void TBasemdibillfrm::BcloseClick()
{
    CloseMdiChild(this);
}

void TBasemdibillfrm::bthelpClick()
{
    // The help page is htm/<topic>.htm, and the bill's name stands in when the spec has no topic.
    OpenHelpTopic(QStringLiteral("htm/") +
                  (m_spec.helpTopic.isEmpty() ? m_spec.name : m_spec.helpTopic) +
                  QStringLiteral(".htm"));
}

// ---------------------------------------------------------------- add, edit, save

void TBasemdibillfrm::BaddClick()
{
    CheckRight(m_spec.code, Right::Isadd);
    // A carried-over set takes no new bills.
    if (BillOps::ReadPeriod(DmFrm->ADOConnMain).carriedOver)
        Refuse(QStringLiteral("该账套已结转，不能继续添加数据!"));
    clearEdits();
    ClearLines();
    // FormShow resets the state and codes and runs the period check again.
    FormShow();
}

void TBasemdibillfrm::BeditClick()
{
    // Without a number there is nothing to edit, so the edit is cancelled and the action ends.
    if (CurBillnum.trimmed().isEmpty()) {
        ShowInfo(QStringLiteral("读取错误，请重新选择单据!"));
        CancelEdit();
        throw SilentAbort();
    }
    CheckRight(m_spec.code, Right::IsEdit);
    // The approval flag is read again from the header table. A negative value means the row is
    // gone; 1 means another user approved the bill since it was shown.
    const int sh = BillOps::ReadIsSh(DmFrm->ADOConnMain, HeadTable(), CurBillnum);
    if (sh < 0) {
        ShowInfo(QStringLiteral("该单据已被其他用户删除，无法修改！请选择其他单据处理！"));
        ClearBill();
        throw SilentAbort();
    }
    if (sh == 1) {
        ShowInfo(QStringLiteral("该单据已被其他用户审核,无法修改！"));
        SetShState(false);
        throw SilentAbort();
    }
    SetEditState();
    if (Gysname->isVisible() && Gysname->isEnabled())
        Gysname->setFocus();
    // The customer box is focused after the supplier box, so it wins when both are shown.
    if (khname->isVisible() && khname->isEnabled())
        khname->setFocus();
    EditStarted();
    showEmptyLine();
}

Engine::Actor TBasemdibillfrm::actor() const
{
    Engine::Actor a;
    a.user = Operator();
    // The engine's questions appear as Yes/No warnings, and answer 1 counts as yes. BdelClick
    // swaps this for Ok/Cancel.
    a.ask = [](const QString& caption, const QString& text) {
        return MsgBox(MsgButtons::YesNo, MsgIcon::Warning, text, caption) == 1;
    };
    a.belowCostHint = DmFrm->ADOSysCF.Bool(WsOpt::IsOutPriceMinHint);
    return a;
}

namespace {
// The engine's refusal in its own warning box when it names one, else in
// the information box.
void showRefusal(const Engine::Outcome& o)
{
    // An empty caption means the engine gave none, so the plain information box is used.
    if (o.caption.isEmpty())
        ShowInfo(o.message);
    else
        MsgBox(MsgButtons::Ok, MsgIcon::Warning, o.message, o.caption);
}
} // namespace

bool TBasemdibillfrm::saveBill(bool forApproval)
{
    // Browse mode checks no right here; add and edit each check their own.
    if (BillMode == BillMode::Edit)
        CheckRight(m_spec.code, Right::IsEdit);
    else if (BillMode == BillMode::Add)
        CheckRight(m_spec.code, Right::Isadd);
    // Grid edits are moved into the line set first, so GatherBill sees them.
    FlushLines();
    // A name typed but not yet confirmed is looked up first.
    for (int i = 0; i < kLookupBoxes; ++i) {
        QLineEdit* box = lookupBox(i);
        // The focused box has not been left yet, so its look-up is forced to run even if nothing
        // was typed since it got focus.
        if (box->hasFocus() && box->isVisible()) {
            LookupPending = 1;
            LookupExit(box);
        }
    }
    // Empty amounts become "0", so the numeric tests below compare numbers.
    if (sfksum->text().trimmed().isEmpty())
        sfksum->setText(QStringLiteral("0"));
    if (yhsum->text().trimmed().isEmpty())
        yhsum->setText(QStringLiteral("0"));
    // No payment, no account.
    if (sfksum->text().trimmed().toDouble() == 0 && sfksum->isVisible() && bankname->isVisible() &&
        !AccountIsSubject()) {
        CurBanknum.clear();
        bankname->clear();
    }
    if (DmFrm->ADOSys.Bool(Opt::IsMustSelZh) && bankname->isVisible() &&
        bankname->text().trimmed().isEmpty() && sfksum->text().trimmed().toDouble() != 0) {
        CurBanknum.clear();
        bankname->setFocus();
        Refuse(QStringLiteral("收付款账户已设置为必选，请选择结算账户！"));
    }
    // These refusals come before the empty line is dropped, so none of them needs to restore it.
    if (DmFrm->ADOSys.Bool(Opt::IsMustSelEntmen) && ygname->text().trimmed().isEmpty()) {
        CurYgnum.clear();
        ygname->setFocus();
        Refuse(QStringLiteral("经办人已设置为必选，请选择经办人！"));
    }
    // The empty last line is the one the grid keeps to type into: it is no
    // part of the bill, and comes back when the save is refused.
    const bool dropped = LineGrid && LineGrid->DropEmptyLastLine();
    try {
        CheckBeforeSave();
        Engine::Bill bill = GatherBill();
        // A new bill sends an empty number and stamp. An edit sends the number and the stamp read
        // when the bill was loaded.
        bill.billnum = BillMode == BillMode::Edit ? CurBillnum : QString();
        bill.stamp = BillMode == BillMode::Edit ? LoadedStamp : QString();
        const bool wasAdd = BillMode == BillMode::Add;
        // Saving for an approval only saves; the approval follows on its own.
        const Engine::Outcome o = forApproval ? Engine::SaveBill(DmFrm->ADOConnMain, bill, actor())
                                              : Engine::PostBill(DmFrm->ADOConnMain, bill, actor());
        if (!o.ok) {
            // An outcome marked cancelled ends quietly, with no message.
            if (o.cancelled)
                throw SilentAbort();
            // Another operator got there first: show the bill as it now is.
            if (o.message == QStringLiteral("该单据已被其他用户审核,无法修改保存！")) {
                ShowInfo(o.message);
                SetShState(false);
                throw SilentAbort();
            }
            if (o.message.startsWith(QStringLiteral("该单据已被其他用户删除"))) {
                ShowInfo(o.message);
                ClearBill();
                throw SilentAbort();
            }
            showRefusal(o);
            throw SilentAbort();
        }
        CurBillnum = o.billnum;
        Billnum->setText(o.billnum);
        // What is shown is now what is stored.
        LoadBill(o.billnum);
        if (BillIsSh) {
            SetShState(false);
            Entmen->setText(Operator());
        } else
            SetSaveState(wasAdd, !forApproval);
    } catch (...) {
        // Any exception, whether a Refuse, a SilentAbort or an engine failure, brings back the
        // dropped empty line while the mode is still add or edit. ClearBill and SetShState move to
        // Browse, so no line comes back after them. The exception is then rethrown.
        if (dropped && BillMode != BillMode::Browse)
            LineGrid->KeepEmptyLine();
        throw;
    }
    // Success always returns true; every failure leaves by exception.
    return true;
}

void TBasemdibillfrm::BsaveClick()
{
    saveBill(false);
}

void TBasemdibillfrm::BqxClick()
{
    if (IsModified == 1)
        AskSaveChanges();
    else
        CancelEdit();
    // The Cancelled hook runs only when AskSaveChanges did not throw, that is after a discard or a
    // plain cancel.
    Cancelled();
}

void TBasemdibillfrm::BdelClick()
{
    CheckRight(m_spec.code, Right::Isdel);
    if (CurBillnum.trimmed().isEmpty())
        Refuse(QStringLiteral("请选择单据,再执行删除操作！"));
    // The confirmation question uses Ok/Cancel here instead of Yes/No.
    Engine::Actor who = actor();
    who.ask = [](const QString& caption, const QString& text) {
        return MsgBox(MsgButtons::OkCancel, MsgIcon::Warning, text, caption) == 1;
    };
    const Engine::Outcome o = Engine::DeleteBill(DmFrm->ADOConnMain, m_spec.code, CurBillnum, who);
    if (!o.ok) {
        if (o.cancelled)
            throw SilentAbort();
        if (o.message.startsWith(QStringLiteral("该单据已被其他用户删除"))) {
            ShowInfo(o.message);
            ClearBill();
            throw SilentAbort();
        }
        Refuse(o.message);
    }
    ClearBill();
}

// ---------------------------------------------------------------- approve, unapprove

void TBasemdibillfrm::bshClick()
{
    CheckRight(m_spec.code, Right::Issh);
    // In add mode there is no stored bill to check yet, so the checks below are skipped.
    if (BillMode == BillMode::Edit || BillMode == BillMode::Browse) {
        if (CurBillnum.trimmed().isEmpty())
            throw SilentAbort();
        const int sh = BillOps::ReadIsSh(DmFrm->ADOConnMain, HeadTable(), CurBillnum);
        if (sh < 0) {
            ShowInfo(QStringLiteral("该单据已被其他用户删除，无法审核！请选择其他单据处理！"));
            ClearBill();
            throw SilentAbort();
        }
        if (sh == 1) {
            ShowInfo(QStringLiteral("该单据已被其他用户审核,无法再次审核！"));
            SetShState(false);
            throw SilentAbort();
        }
    }
    // A month another client closed since the bill was shown counts too.
    if (BillMode == BillMode::Browse) {
        const BillOps::AcctPeriod p = BillOps::ReadPeriod(DmFrm->ADOConnMain);
        // In browse mode, a bill dated before the current period's date is refused. In add and
        // edit modes this check is not made here.
        if (p.nowDate.isValid() && BillDate->date() < p.nowDate)
            Refuse(QStringLiteral("当前业务期间：") +
                   p.nowDate.toString(QStringLiteral("yyyy-MM")) +
                   QStringLiteral("\r\r当前单据日期：") +
                   BillDate->date().toString(QStringLiteral("yyyy-MM-dd")) +
                   QStringLiteral(" 早于当前业务期间，无法审核！"));
    }
    // The maker label holds the operator's name for a new bill, set by SetAddState. So unless the
    // option allows one person for both, approving one's own new bill is always refused here.
    if (!DmFrm->ADOSys.Bool(Opt::IsEntmenisOne) && czy->text().trimmed() == Operator()) {
        Refuse(BillMode == BillMode::Browse
                   ? QStringLiteral("无法审核：制单人和审核人不能为同一人！")
                   : QStringLiteral("制单人和审核人不能为同一人！请点击保存按钮！"));
    }
    // In add or edit mode the bill is saved first; the approval works on
    // the number just saved and no new bill follows.
    if (BillMode == BillMode::Add || BillMode == BillMode::Edit) {
        // Saves through SaveBill without the new-bill follow-up. If the reloaded bill already
        // shows as approved, nothing is left to approve.
        saveBill(true);
        if (BillIsSh)
            return;
    }
    // The number is copied because ClearBill and LoadBill below may change CurBillnum.
    const QString number = CurBillnum;
    const Engine::Outcome o = Engine::ApproveBill(DmFrm->ADOConnMain, m_spec.code, number, actor());
    if (!o.ok) {
        if (o.cancelled)
            throw SilentAbort();
        showRefusal(o);
        if (o.message == QStringLiteral("该单据已被其他用户审核,无法再次审核！")) {
            // Another user approved the bill first, so the window reloads it and shows it
            // approved, without writing this operator as approver.
            LoadBill(number);
            SetShState(false);
        } else if (o.message.startsWith(QStringLiteral("该单据已被其他用户删除"))) {
            ClearBill();
        }
        throw SilentAbort();
    }
    LoadBill(number);
    // A local approval writes the operator into Entmen, then the heir's Approved hook runs.
    SetShState(true);
    Approved();
}

void TBasemdibillfrm::BfshClick()
{
    CheckRight(m_spec.code, Right::Issh);
    // The checks run in this order: the right, a carried-over set, a settled period (read only
    // when a number exists), the number itself, the heir's own check, and finally the
    // confirmation.
    if (BillOps::ReadPeriod(DmFrm->ADOConnMain).carriedOver)
        Refuse(QStringLiteral("该账套已结转，无法反审核!"));
    if (!CurBillnum.trimmed().isEmpty() &&
        ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT IsSetAcc FROM %1 WHERE Billnum = ?").arg(HeadTable()),
                 {CurBillnum})
                .toInt() != 0)
        Refuse(QStringLiteral("该单据所在期间已结账，无法反审核!"));
    if (CurBillnum.trimmed().isEmpty())
        Refuse(QStringLiteral("请选择单据后在执行反审核操作！"));
    CheckBeforeUnapprove();
    if (MsgBox(MsgButtons::OkCancel, MsgIcon::Question, QStringLiteral("确定要反审核该单据吗？"),
               QStringLiteral("反审核提示")) != 1)
        throw SilentAbort();
    const QString number = CurBillnum;
    const Engine::Outcome o =
        Engine::UnapproveBill(DmFrm->ADOConnMain, m_spec.code, number, actor());
    if (!o.ok) {
        if (o.cancelled)
            throw SilentAbort();
        showRefusal(o);
        // Another user unapproved the bill first, so it is reloaded and shown unapproved.
        if (o.message.startsWith(QStringLiteral("该单据已被其他用户反审核"))) {
            LoadBill(number);
            SetFshState(false);
        } else if (o.message.startsWith(QStringLiteral("该单据已被其他用户删除"))) {
            ClearBill();
        }
        throw SilentAbort();
    }
    LoadBill(number);
    // A local unapproval also clears the approver, in SetFshState.
    SetFshState(true);
    Unapproved();
}

// ---------------------------------------------------------------- browse, find, print

void TBasemdibillfrm::leaveEditing()
{
    // Only add and edit modes are left; a bill already in browse mode passes straight through.
    if (BillMode == BillMode::Add || BillMode == BillMode::Edit) {
        if (IsModified == 1)
            AskSaveChanges();
        else
            CancelEdit();
    }
}

void TBasemdibillfrm::stepBill(int direction)
{
    CheckRight(m_spec.code, Right::Isfind);
    // The mode and number are taken before leaveEditing, which may clear the bill. StepBill still
    // steps from the bill that was shown, and it is told whether that bill was an unsaved new one.
    const ::BillMode mode = BillMode;
    const QString current = CurBillnum;
    leaveEditing();
    // The own-bills rule binds operators, not administrators.
    const bool own = DmFrm->ADOSys.Bool(Opt::isczySeeOwnBill) && PubState.UserMod == 1;
    const BillOps::Step s =
        BillOps::StepBill(DmFrm->ADOConnMain, HeadTable(), StepCondition(), StepConditionValue(),
                          own ? Operator() : QString(), current, mode == BillMode::Add, direction);
    if (!s.refusal.isEmpty())
        Refuse(s.refusal);
    // Mode 1 opens the found bill in the state its approval and settlement give it.
    OpenBill(s.billnum, 1);
}

void TBasemdibillfrm::BtupClick()
{
    stepBill(-1);
}

void TBasemdibillfrm::BtdownClick()
{
    stepBill(1);
}

void TBasemdibillfrm::BfindClick()
{
    CheckRight(m_spec.code, Right::Isfind);
    leaveEditing();
    const QString n = ShowBillFind(m_spec.name, m_spec.code, m_spec.headStem);
    // An empty answer means the search was closed without a choice.
    if (n.trimmed().isEmpty())
        return;
    OpenBill(n, 1);
    // Print is enabled after any opened bill, including states whose row keeps print as it was.
    Bprint->setEnabled(true);
}

void TBasemdibillfrm::BprintClick()
{
    CheckRight(m_spec.code, Right::IsPrint);
    // Prints whatever CurBillnum holds, with no check here that it is set.
    ShowBillPrint(m_spec.name, m_spec.code, CurBillnum);
}

// ---------------------------------------------------------------- header look-ups

void TBasemdibillfrm::LookupExit(QLineEdit* box)
{
    // Runs only after typing; a box entered and left unchanged keeps its code.
    if (LookupPending != 1)
        return;
    using LookupKind = MasterLookup::Kind;
    // Any box that is not one of the first five is treated as the department box.
    const LookupKind kind = box == Gysname    ? LookupKind::Gys
                            : box == khname   ? LookupKind::Kh
                            : box == ckname   ? LookupKind::Ck
                            : box == bankname ? LookupKind::Bank
                            : box == ygname   ? LookupKind::Yg
                                              : LookupKind::Bm;
    const QString typed = box->text().trimmed();
    const MasterLookup::Found f =
        MasterLookup::FindTyped(DmFrm->ADOConnMain, kind, typed, MasterLookup::Deactivated::Skip,
                                MasterLookup::Initials::Match);
    const bool partner = kind == LookupKind::Gys || kind == LookupKind::Kh;
    // The picker opens only for non-empty text that finds no record. A found record or an emptied
    // box goes on to the assignment below.
    if (!f.ok && !typed.isEmpty()) {
        // Part of a name, or a name that is not there: the picker opens
        // with the text as its filter, and the text stays until a record is
        // chosen.
        LookupPending = 0;
        QToolButton* const pickers[kLookupBoxes] = {Selgys, Selkh, Selck, selbank, Selyg, Selbm};
        QToolButton* picker = pickers[int(kind)];
        const QString before = lookupCode(int(kind));
        if (picker->isEnabled()) {
            TBaseModSelfrm::SetNextFilter(typed);
            picker->click();
            // The filter is cleared again after the picker, so later pickers open unfiltered.
            TBaseModSelfrm::SetNextFilter(QString());
        }
        // Nothing chosen while the box named a record: the box shows that
        // record again, so that what it shows is what the bill stores.
        if (!before.isEmpty() && lookupCode(int(kind)) == before)
            box->setText(MasterLookup::FindByCode(DmFrm->ADOConnMain, kind, before,
                                                  MasterLookup::Deactivated::Match)
                             .name);
        return;
    }
    const QString before = lookupCode(int(kind));
    // An emptied box clears its code.
    lookupCode(int(kind)) = f.ok ? f.code : QString();
    box->setText(f.ok ? f.name : QString());
    // An emptied partner takes the contact it filled along.
    if (partner && !f.ok)
        lxmode->clear();
    // The contact is filled from a found partner only when the workstation option is on.
    if (f.ok && partner && DmFrm->ADOSysCF.Bool(WsOpt::IsAutoLxman))
        lxmode->setText(f.contact);
    // Choosing an employee also sets the department from the employee's record.
    if (f.ok && kind == LookupKind::Yg) {
        CurBmnum = f.bmnum;
        bmname->setText(f.bmname);
    }
    IsModified = 1;
    LookupPending = 0;
    // A typed partner, found or not, changes the partner as a picked one
    // does: what the bill took from the old partner's bills goes.
    if (partner) {
        // The changed flag on this side compares the new code with the one before. The other
        // side's flag is zeroed, so PartnerPicked sees one change at most.
        const bool supplier = kind == LookupKind::Gys;
        (supplier ? PrevGysnum : PrevKhnum) = before;
        (supplier ? GysChanged : KhChanged) = lookupCode(int(kind)) != before ? 1 : 0;
        (supplier ? KhChanged : GysChanged) = 0;
        PartnerPicked();
    }
}

// The previous code is saved before the picker opens, so it can be compared with the choice
// afterwards.
void TBasemdibillfrm::pickPartner(bool supplier)
{
    QString name, code;
    if (supplier) {
        PrevGysnum = CurGysnum;
        SelectGys(0, name, code);
    } else {
        PrevKhnum = CurKhnum;
        SelectKh(0, name, code);
    }
    QLineEdit* box = supplier ? Gysname : khname;
    int& changed = supplier ? GysChanged : KhChanged;
    // An empty code means the picker was cancelled: no change, and focus goes back to the box.
    if (code.trimmed().isEmpty()) {
        changed = 0;
        box->setFocus();
        return;
    }
    const QString prev = supplier ? PrevGysnum : PrevKhnum;
    // The same supplier again changes nothing.
    if (supplier && code == prev) {
        changed = 0;
        box->setFocus();
        return;
    }
    changed = code != prev ? 1 : 0;
    const MasterLookup::Found f = MasterLookup::FindByCode(
        DmFrm->ADOConnMain, supplier ? MasterLookup::Kind::Gys : MasterLookup::Kind::Kh, code,
        MasterLookup::Deactivated::Match);
    (supplier ? CurGysnum : CurKhnum) = code;
    box->setText(f.name);
    // Unlike LookupExit, the contact is replaced even when the option leaves it off... only when
    // the option is on, and the found partner's contact is written without first clearing the old
    // one.
    if (DmFrm->ADOSysCF.Bool(WsOpt::IsAutoLxman))
        lxmode->setText(f.contact);
    box->selectAll();
    IsModified = 1;
    LookupPending = 0;
    box->setFocus();
    // The notice is about this side only.
    (supplier ? KhChanged : GysChanged) = 0;
    PartnerPicked();
}

void TBasemdibillfrm::SelgysClick()
{
    pickPartner(true);
}

void TBasemdibillfrm::SelkhClick()
{
    pickPartner(false);
}

void TBasemdibillfrm::selbankClick()
{
    takePicked(bankname, CurBanknum, MasterLookup::Kind::Bank, SelectBank(objectName()));
}

// A code chosen in a header picker: kept with its name shown; nothing
// changes when the picker was cancelled.
void TBasemdibillfrm::takePicked(QLineEdit* box, QString& current, MasterLookup::Kind kind,
                                 const QString& code)
{
    if (!code.isEmpty()) {
        current = code;
        box->setText(MasterLookup::FindByCode(DmFrm->ADOConnMain, kind, code,
                                              MasterLookup::Deactivated::Match)
                         .name);
        box->selectAll();
        IsModified = 1;
        LookupPending = 0;
    }
    box->setFocus();
}

void TBasemdibillfrm::SelygClick()
{
    QString code;
    // An employee chosen here brings the department along, as in LookupExit.
    SelectYg(0, objectName(), code);
    if (!code.isEmpty()) {
        const MasterLookup::Found f = MasterLookup::FindByCode(
            DmFrm->ADOConnMain, MasterLookup::Kind::Yg, code, MasterLookup::Deactivated::Match);
        CurYgnum = code;
        ygname->setText(f.name);
        CurBmnum = f.bmnum;
        bmname->setText(f.bmname);
        ygname->selectAll();
        IsModified = 1;
        LookupPending = 0;
    }
    ygname->setFocus();
}

void TBasemdibillfrm::SelbmClick()
{
    takePicked(bmname, CurBmnum, MasterLookup::Kind::Bm, SelectBm(objectName()));
}

void TBasemdibillfrm::SelZyClick()
{
    QString word;
    SelectWord(objectName(), QStringLiteral("摘要"), QStringLiteral("12"), word);
    // An empty word leaves the summary untouched.
    if (!word.isEmpty()) {
        zy->setText(word);
        IsModified = 1;
    }
    zy->setFocus();
    // Puts the cursor after the text, without selecting it, so typing appends to the chosen word.
    zy->end(false);
}
