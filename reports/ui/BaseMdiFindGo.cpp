/*
 * Builds the result window that reports show their rows in, and keeps three process-wide
 * registries: open windows, window factories and extra-button actions, each keyed by the
 * lower-cased report key. OpenReportList is the entry point. It registers the reports, and once
 * the family window classes, then reuses the open window for a key or creates one through a
 * registered factory or as a TReportListfrm, and stores the conditions. The window's first show
 * calls FormShow, which sizes it, fills the header labels, reloads the column layout when the
 * grouping's layout changed, and calls openRows and then afterOpen. Column changes made in the
 * grid are saved on close.
 */
#include "BaseMdiFindGo.h"

#include "BaseModfindCond.h"
#include "BillDispatch.h"
#include "ButtonKeys.h"
#include "Cost.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "FilterBarWindow.h"
#include "FormEvents.h"
#include "GridLayout.h"
#include "GridPrint.h"
#include "Icons.h"
#include "Oth_TableSet.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "SysPub.h"
#include "SysPubUi.h"
#include "TradeWindows.h"

#include <QCloseEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QScreen>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <map>

using namespace Reports;

namespace {

// The layout type under which column layouts are loaded, applied, saved and registered; every one
// of those calls must use the same string for them to find each other.
const QString kLayoutType = QStringLiteral("reportfind");

// A function-local static, so it is built on first use. QPointer turns a window deleted on close
// (WA_DeleteOnClose) into null, and OpenReportList then creates a new window in the same slot.
std::map<QString, QPointer<TBaseMdifindGofrm>>& windows()
{
    static std::map<QString, QPointer<TBaseMdifindGofrm>> w;
    return w;
}

// RegisterReportWindow writes here, and a second registration for the same key replaces the first.
std::map<QString, ReportWindowFactory>& factories()
{
    static std::map<QString, ReportWindowFactory> f;
    return f;
}

// Keyed "reportkey|ButtonName": the report key is lower-cased, but the button name is kept as
// given, so it must match the definition's ExtraButton name exactly.
std::map<QString, ReportButtonFn>& buttonActions()
{
    static std::map<QString, ReportButtonFn> b;
    return b;
}

} // namespace

// The window takes its key and title from the definition, and the definition must outlive it
// because m_def is read on every run. The constructor only builds the widgets; nothing is run
// until the first show.
TBaseMdifindGofrm::TBaseMdifindGofrm(const ReportDef* def, QWidget* parent)
    : TBaseMdifrm(parent), m_def(def)
{
    ModKey = def->key;
    ModName = def->title;
    SqlText.clear();
    setObjectName(def->objectName.isEmpty() ? QStringLiteral("TBaseMdifindGofrm")
                                            : def->objectName);
    setWindowTitle(def->caption.isEmpty() ? def->title : def->caption);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto* tools = new QHBoxLayout(Panel1);
    tools->setContentsMargins(4, 2, 4, 2);
    tools->setSpacing(2);
    // Adds each standard tool button to the toolbar in call order, so the order of the calls below
    // is the order on screen.
    auto button = [&](const char* name, const char* text, const char* icon) {
        QToolButton* b = MakeToolButton(Panel1, name, text, icon);
        tools->addWidget(b);
        return b;
    };
    Bfind = button("Bfind", "查询", "system-search");
    Bref = button("Bref", "刷新", "view-refresh");
    BMxSee = button("BMxSee", "明细数据", "edit-find");
    Bsee = button("Bsee", "查看单据", "document-open");
    Badd = button("Badd", "图形", "x-office-presentation");
    // The action is looked up at click time, not at construction, so RegisterReportButton may be
    // called after the window exists. A key with no registered action makes the click do nothing.
    // The key is built the same way RegisterReportButton builds it.
    for (const ExtraButton& e : def->extraButtons) {
        QToolButton* b = MakeToolButton(Panel1, "", "", "");
        b->setObjectName(e.name);
        b->setText(e.caption);
        tools->addWidget(b);
        extraButtons.push_back(b);
        const QString key = def->key.toLower() + QLatin1Char('|') + e.name;
        OnClick(b, this, [this, key] {
            const auto it = buttonActions().find(key);
            if (it != buttonActions().end())
                it->second(this);
        });
    }
    Btal = button("Btal", "表格列", "x-office-spreadsheet-template");
    Bprint = button("Bprint", "打印", "document-print");
    Bout = button("Bout", "导出", "x-office-spreadsheet");
    bthelp = button("bthelp", "帮助", "help-browser");
    Bclose = button("Bclose", "关闭", "system-log-out");
    tools->addStretch();
    // Detail reports offer 查看单据 and the others offer 明细数据; never both.
    BMxSee->setVisible(!def->detail);
    Bsee->setVisible(def->detail);
    Badd->hide();
    // A definition can rename a standard button or hide it with an empty caption. Names that match
    // no button are ignored.
    for (const auto& [name, text] : def->buttonCaptions) {
        if (auto* b = Panel1->findChild<QToolButton*>(name)) {
            b->setVisible(!text.isEmpty());
            if (!text.isEmpty())
                b->setText(text);
        }
    }

    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFixedHeight(40);
    Bt = new QLabel(ModName, Panel2);
    Bt->setObjectName(QStringLiteral("Bt"));
    QFont big = Bt->font();
    big.setPointSize(big.pointSize() + 5);
    big.setBold(true);
    Bt->setFont(big);
    typeLab = new QLabel(Panel2);
    typeLab->setObjectName(QStringLiteral("typeLab"));
    Othtypelab = new QLabel(Panel2);
    Othtypelab->setObjectName(QStringLiteral("Othtypelab"));
    typeLab->hide();
    Othtypelab->hide();
    timefw = new QLabel(Panel2);
    timefw->setObjectName(QStringLiteral("timefw"));
    for (QLabel* l : {Bt, typeLab, Othtypelab, timefw})
        l->setTextFormat(Qt::PlainText);
    // The title, the lists' texts after it and the date range at the right,
    // on one line at the header's top (windows with a filter bar place it
    // below); the window is never narrower than the line.
    auto* head = new QHBoxLayout;
    head->setSpacing(20);
    head->addWidget(Bt, 0, Qt::AlignBottom);
    head->addWidget(typeLab, 0, Qt::AlignBottom);
    head->addWidget(Othtypelab, 0, Qt::AlignBottom);
    head->addStretch(1);
    head->addWidget(timefw, 0, Qt::AlignBottom);
    auto* headBox = new QVBoxLayout(Panel2);
    headBox->setContentsMargins(15, 8, 20, 0);
    headBox->addLayout(head);
    headBox->addStretch(1);

    DBGridEh1 = new DbGrid(this);
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridEh1->SetGridReadOnly(true);
    // Nothing is typed into a report's cells: the arrows move between them
    // and Tab goes on to the boxes and buttons around the grid.
    DBGridEh1->setTabKeyNavigation(false);
    Adofind = new DataSet(this);
    DBGridEh1->SetDataSet(Adofind);
    DBGridEh1->SetSumListActive(def->footer);
    // The definition's callback gives plain integers per row. A negative value leaves the grid's
    // default colour; any other value is read as an RGB value, for example 0xFF0000 for red.
    if (def->rowColours) {
        DBGridEh1->SetRowColorRule([this](int row) {
            const RowColours c = m_def->rowColours(*Adofind, row);
            RowColors g;
            if (c.background >= 0)
                g.background = QColor(QRgb(c.background));
            if (c.text >= 0)
                g.text = QColor(QRgb(c.text));
            return g;
        });
    }

    Panel3 = new QFrame(this);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFixedHeight(22);
    Panel3->setFrameShape(QFrame::StyledPanel);
    bar = new QLabel(Panel3);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setTextFormat(Qt::PlainText);
    bar->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addWidget(Panel1);
    v->addWidget(Panel2);
    v->addWidget(DBGridEh1, 1);
    v->addWidget(Panel3);

    // Widening or moving a column marks the layout as changed, so closeEvent saves it.
    connect(DBGridEh1, &DbGrid::ColWidthsChanged, this, [this] { IsColChanged = 1; });
    connect(DBGridEh1, &DbGrid::ColumnMoved, this, [this] { IsColChanged = 1; });
    // Shared by a double click and by Enter on the grid: a detail report opens the row's bill, and
    // any other report drills into the row.
    const auto rowAction = [this] {
        RunAction([this] {
            if (m_def->detail)
                BseeClick();
            else
                BMxSeeClick();
        });
    };
    connect(DBGridEh1, &QAbstractItemView::doubleClicked, this, rowAction);
    // The toolbar's buttons take no focus; these keys reach them from the
    // grid, so a report is run, read, followed and closed by keyboard
    // alone. Enter on a row does what a double click does.
    const auto key = SetButtonKey;
    key(Bfind, QKeySequence(Qt::CTRL | Qt::Key_F));
    key(Bref, QKeySequence(Qt::Key_F5));
    key(Bprint, QKeySequence(Qt::CTRL | Qt::Key_P));
    key(Bout, QKeySequence(Qt::CTRL | Qt::Key_E));
    key(Bclose, QKeySequence(Qt::Key_Escape));
    // WidgetShortcut limits Enter to the grid having focus, so Enter in other controls keeps its
    // own meaning.
    for (const int k : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        auto* enter = new QShortcut(QKeySequence(k), DBGridEh1);
        enter->setContext(Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, rowAction);
    }
    OnClick(Bfind, this, [this] { BfindClick(); });
    // 刷新 runs FormShow again with the stored conditions; nothing is re-read from a dialog.
    OnClick(Bref, this, [this] { FormShow(); });
    OnClick(BMxSee, this, [this] { BMxSeeClick(); });
    OnClick(Bsee, this, [this] { BseeClick(); });
    OnClick(Badd, this, [this] { BseeClick(); });
    OnClick(Btal, this, [this] { BtalClick(); });
    OnClick(Bprint, this, [this] { BprintClick(); });
    OnClick(Bout, this, [this] { BoutClick(); });
    OnClick(bthelp, this, [this] { bthelpClick(); });
    OnClick(Bclose, this, [this] { CloseMdiChild(this); });
    // Closing deletes the window, which nulls its entry in windows().
    setAttribute(Qt::WA_DeleteOnClose);
}

TBaseMdifindGofrm::~TBaseMdifindGofrm() = default;

// Only stores the conditions; nothing runs until the next FormShow. The grouping is resolved by
// GroupingOf against the definition, so the -1 passed by callers becomes a real index before it
// reaches layoutShown and the drills.
void TBaseMdifindGofrm::SetConditions(const ConditionSet& conds, int grouping)
{
    m_conds = conds;
    ReportRequest r;
    r.grouping = grouping;
    r.conds = conds;
    m_grouping = GroupingOf(*m_def, r);
}

int TBaseMdifindGofrm::layoutShown() const
{
    // A definition with a single layout always uses layout 0, whatever grouping is shown.
    return m_def->multiLayout ? m_def->LayoutOf(m_grouping) : 0;
}

QString TBaseMdifindGofrm::groupingText() const
{
    return m_def->GroupingAt(m_grouping).text;
}

void TBaseMdifindGofrm::showEvent(QShowEvent* e)
{
    TBaseMdifrm::showEvent(e);
    // Only the first show runs the report; later shows, such as restoring the sub-window, leave
    // the rows as they are.
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

// Takes the MDI viewport, or the primary screen's available area when the window has no MDI area.
// A viewport of 1200×800 gives 1080×640. The QMdiSubWindow frame is resized when there is one, so
// the whole sub-window takes the size. This runs on every FormShow, so 刷新 resets a user-resized
// window too.
void TBaseMdifindGofrm::sizeToArea()
{
    if (m_def->fixedSize)
        return;
    QSize area;
    if (QMdiArea* a = MdiArea())
        area = a->viewport()->size();
    else if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry().size();
    if (area.isEmpty())
        return;
    const QSize want(qRound(area.width() * 0.9), qRound(area.height() * 0.8));
    QWidget* frame =
        parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
    frame->resize(want);
}

void TBaseMdifindGofrm::FormShow()
{
    sizeToArea();
    DBGridEh1->SetTitleSort(!m_def->unsorted);
    // Unless the definition keeps the flag, a rerun forgets earlier column edits, and closing then
    // saves only edits made after this point.
    if (!m_def->keepColFlag)
        IsColChanged = 0;
    // A cost report recalculates costs before its rows are read, so the rows reflect the
    // recalculation.
    if (m_def->costKey)
        Engine::RunCostRecalc(DmFrm->ADOConnMain, QStringLiteral("edit"));

    // The date range is shown only when the definition does not hide the date bar and the
    // conditions carry a start date; otherwise the label is emptied.
    if (m_def->dateBar != DateBar::Hidden && m_conds.sdate.isValid())
        timefw->setText(
            QStringLiteral("日期范围：") + m_conds.sdate.toString(QStringLiteral("yyyy-MM-dd")) +
            QStringLiteral("至") + m_conds.edate.toString(QStringLiteral("yyyy-MM-dd")));
    else
        timefw->clear();
    typeLab->setVisible(!m_def->typeLabel.isEmpty());
    typeLab->setText(m_def->typeLabel + m_conds.ListText(0));
    Othtypelab->setVisible(!m_def->othTypeLabel.isEmpty());
    Othtypelab->setText(m_def->othTypeLabel + m_conds.ListText(1));
    // A warehouse label goes into typeLab when warehouseLabel is 1 and into Othtypelab for any
    // other positive value. It replaces that label's list text and shows 所有 when no warehouse was
    // chosen.
    if (m_def->warehouseLabel > 0) {
        QLabel* l = m_def->warehouseLabel == 1 ? typeLab : Othtypelab;
        const QString ck = m_conds.ck.text.trimmed();
        l->setText(QStringLiteral("仓库：") + (ck.isEmpty() ? QStringLiteral("所有") : ck));
        l->setVisible(true);
    }
    // A window narrower than its header's texts (one of its own size, which
    // took its size before they were known) grows to show them whole.
    Panel2->layout()->activate();
    // The layout is activated first so minimumSizeHint reflects the new label texts. With a
    // minimum of 900 and a width of 760, lack is 140 and the frame grows by 140.
    const int lack = minimumSizeHint().width() - width();
    if (lack > 0) {
        QWidget* frame =
            parentWidget() && parentWidget()->inherits("QMdiSubWindow") ? parentWidget() : this;
        frame->resize(frame->width() + lack, frame->height());
    }
    FormResize();

    ShowWait(QStringLiteral("正在查询，请稍后...."), WaitAnim::Busy);
    const int layout = layoutShown();
    // m_layoutLoaded starts at -1, so the first show always loads columns; later shows reload only
    // when the grouping maps to another layout. The data set is closed before the columns change,
    // and the change flag is cleared because the layout is fresh.
    if (layout != m_layoutLoaded) {
        Adofind->Close();
        LoadGridCols(DBGridEh1, kLayoutType, ModKey, m_def->rowNumbers, layout);
        m_layoutLoaded = layout;
        IsColChanged = 0;
    }
    // An extra button whose onlyGrouping is non-negative is enabled only while that grouping is
    // shown; a negative value enables it for every grouping.
    for (size_t i = 0; i < extraButtons.size() && i < m_def->extraButtons.size(); ++i) {
        const int only = m_def->extraButtons[i].onlyGrouping;
        extraButtons[i]->setEnabled(only < 0 || only == m_grouping);
    }
    // A refusal from the engine becomes a message and a SilentAbort, which ends the run without
    // further dialogs. Other exceptions, such as DbError, pass through to the caller or to a
    // subclass's openRows.
    try {
        openRows();
    } catch (const ReportRefused& r) {
        ShowInfo(r.text);
        throw SilentAbort();
    }
    if (!m_def->countText.isEmpty())
        bar->setText(QStringLiteral("共计：") + QString::number(Adofind->RecordCount()) +
                     m_def->countText);
    // afterOpen runs before the footer is recalculated, so columns or labels it sets up are
    // included in the totals.
    afterOpen();
    DBGridEh1->RecalcFooter();
    FormResize();
}

// The header's date text, which is empty when FormShow cleared it; windows with their own date
// controls override this.
QString TBaseMdifindGofrm::dateText() const
{
    return timefw->text();
}

// The server date goes into the request, so date-relative conditions follow the server's date
// rather than the client's.
void TBaseMdifindGofrm::openRows()
{
    ReportRequest r;
    r.key = ModKey;
    r.grouping = m_grouping;
    r.conds = m_conds;
    r.serverDate = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    // The footer's totals come with the count.
    Adofind->SetTotalFields(DBGridEh1->FooterSumFields());
    OpenReport(*Adofind, DmFrm->ADOConnMain, r);
}

void TBaseMdifindGofrm::resizeEvent(QResizeEvent* e)
{
    TBaseMdifrm::resizeEvent(e);
    FormResize();
}

// The count label takes half of the status bar, at least 200 pixels, right-aligned 15 pixels from
// the edge and centred vertically. A status bar 1000 pixels wide gives a label 500 wide at x =
// 485. The function returns while the label does not exist yet.
void TBaseMdifindGofrm::FormResize()
{
    if (!bar)
        return;
    bar->resize(qMax(200, Panel3->width() / 2), 18);
    bar->move(Panel3->width() - bar->width() - 15, (Panel3->height() - bar->height()) / 2);
}

// The dialog's onGoFind already calls OpenReportList for this key, and that call stores the new
// conditions here. For a report that runs when opened it also reruns, so this window reruns only
// for the other reports, to avoid running twice.
void TBaseMdifindGofrm::BfindClick()
{
    if (ShowReportCond(ModKey, objectName()) == 1 && m_def && !m_def->runAtOnce)
        FormShow();
}

// With no open rows it only shows a message. A bill drill needs both a bill type code and a
// number; a report drill that comes back without ok does nothing.
void TBaseMdifindGofrm::BMxSeeClick()
{
    if (!Adofind->IsOpen() || Adofind->IsEmpty()) {
        ShowInfo(QStringLiteral("无明细数据可以查看！"));
        return;
    }
    // A list whose rows are bills (the goods ledger) opens the row's bill.
    if (m_def->GroupingAt(m_grouping).drill.kind == Drill::Bill) {
        const BillRef b = DrillToBill(*m_def, m_grouping, *Adofind, DBGridEh1->CurrentRecord());
        if (!b.code.isEmpty() && !b.billnum.isEmpty())
            OpenBillByType(b.code, b.billnum, false);
        return;
    }
    const DrillTarget t =
        DrillToReport(*m_def, m_grouping, m_conds, *Adofind, DBGridEh1->CurrentRecord(),
                      QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd")));
    if (t.ok)
        OpenReportList(t.key, t.conds);
}

// Unlike the bill drill in BMxSeeClick, only the code is checked here; an empty bill number is
// passed on as it is.
void TBaseMdifindGofrm::BseeClick()
{
    if (!Adofind->IsOpen() || Adofind->IsEmpty()) {
        ShowInfo(QStringLiteral("无明细数据"));
        return;
    }
    const BillRef b = DrillToBill(*m_def, m_grouping, *Adofind, DBGridEh1->CurrentRecord());
    if (!b.code.isEmpty())
        OpenBillByType(b.code, b.billnum, false);
}

// The table-set dialog works on the layout now shown. After it is accepted, the new columns are
// applied and the change flag is cleared, so closing does not call SaveGridCols for this edit.
void TBaseMdifindGofrm::BtalClick()
{
    CheckRight(ModKey, Right::IsTabrow);
    const int layout = layoutShown();
    if (ShowTableSet(kLayoutType, ModKey, DBGridEh1, layout)) {
        ApplyGridCols(kLayoutType, ModKey, DBGridEh1, layout);
        IsColChanged = 0;
    }
}

// The rights check comes before the empty check. A title "X" with grouping text "Y" prints as
// "X-Y" when the definition asks for the grouping in the title.
void TBaseMdifindGofrm::BprintClick()
{
    CheckRight(ModKey, Right::IsPrint);
    if (!Adofind->IsOpen() || Adofind->IsEmpty()) {
        ShowInfo(QStringLiteral("没有数据可以打印，请查询后再试！"));
        return;
    }
    GridPrinter& p = Printdbgrid();
    p.BeforeGridText = dateText();
    p.Grid = DBGridEh1;
    QString header = m_def->printTitle.isEmpty() ? ModName : m_def->printTitle;
    if (m_def->titleWithGrouping && !groupingText().isEmpty())
        header += QLatin1Char('-') + groupingText();
    p.PageHeaderCenter = header;
    p.Preview();
    if (m_def->printLogs)
        WriteLog(6, ModName, QStringLiteral("打印数据"), QString());
}

// Exporting needs the grid visible and the data set open; unlike printing, an empty result can
// still be exported. exportToday uses the client's date, not the server's. The log entry is
// written only when GridToExcel returns a non-empty result.
void TBaseMdifindGofrm::BoutClick()
{
    CheckRight(ModKey, Right::IsOut);
    if (!DBGridEh1->isVisible() || !Adofind->IsOpen()) {
        ShowInfo(QStringLiteral("无数据或数据没有激活！"));
        return;
    }
    QString title = m_def->exportTitle.isEmpty() ? ModName : m_def->exportTitle;
    if (m_def->titleWithGrouping && !groupingText().isEmpty())
        title += QLatin1Char('-') + groupingText();
    const QString when = m_def->exportToday
                             ? QStringLiteral("日期:") + QDate::currentDate().toString(Qt::ISODate)
                             : dateText();
    if (!GridToExcel(DBGridEh1, title, when, QStringLiteral("内容")).isEmpty())
        WriteLog(6, ModName, QStringLiteral("导出数据"), QString());
}

void TBaseMdifindGofrm::bthelpClick()
{
    OpenHelpTopic(QStringLiteral("htm/报表查询.htm"));
}

// Saves only when the base class accepted the close, a column edit is pending and a layout was
// loaded, so the save goes to the layout actually shown.
void TBaseMdifindGofrm::closeEvent(QCloseEvent* e)
{
    TBaseMdifrm::closeEvent(e);
    if (e->isAccepted() && IsColChanged == 1 && m_layoutLoaded >= 0)
        SaveGridCols(kLayoutType, ModKey, DBGridEh1, m_layoutLoaded);
}

TReportListfrm::TReportListfrm(const ReportDef* def, QWidget* parent)
    : TBaseMdifindGofrm(def, parent)
{
}

// RegisterAllReports is called on every open. The family window classes are registered once,
// through the function-local static. Keys are lower-cased for both the window and the factory
// maps, so key case does not matter.
TBaseMdifindGofrm* OpenReportList(const QString& key, const ConditionSet& conds, int grouping)
{
    RegisterAllReports();
    static const bool windowsRegistered = [] {
        RegisterStockReportWindows();
        RegisterTradeReportWindows();
        RegisterFundsReportWindows();
        RegisterAnalysisReportWindows();
        return true;
    }();
    Q_UNUSED(windowsRegistered);
    const ReportDef* def = FindReport(key);
    if (!def)
        return nullptr;
    // A reference into the map: assigning a new window below stores it under this key.
    QPointer<TBaseMdifindGofrm>& w = windows()[key.toLower()];
    // An open window gets the new conditions and comes to the front with its old rows. It reruns
    // here only for a report that runs when opened.
    if (w) {
        w->SetConditions(conds, grouping);
        BringMdiToFront(w);
        if (def->runAtOnce)
            RunAction([&] { w->FormShow(); });
        return w;
    }
    const auto f = factories().find(key.toLower());
    w = f != factories().end() ? f->second(def) : new TReportListfrm(def);
    // The conditions are set before AddMdiChild, so the first show, which runs FormShow, already
    // uses them.
    w->SetConditions(conds, grouping);
    AddMdiChild(w);
    return w;
}

// Also null when the window was closed, because the QPointer entry has been cleared.
TBaseMdifindGofrm* ReportWindow(const QString& key)
{
    const auto it = windows().find(key.toLower());
    return it == windows().end() ? nullptr : it->second.data();
}

void RegisterReportWindow(const QString& key, ReportWindowFactory make)
{
    factories()[key.toLower()] = std::move(make);
}

void RegisterReportButton(const QString& key, const QString& name, ReportButtonFn fn)
{
    buttonActions()[key.toLower() + QLatin1Char('|') + name] = std::move(fn);
}

// Each layout of each registered report becomes one design under kLayoutType, numbered by its
// layout number and named after the report's title when the layout has no name.
void RegisterReportGridDesigns()
{
    RegisterAllReports();
    for (const ReportDef* d : RegisteredReports()) {
        for (const Layout& l : d->layouts) {
            GridDesign g;
            g.Modtype = kLayoutType;
            g.Modname = QStringLiteral("报表查询");
            g.Billtype = d->key;
            g.Billname = d->title;
            g.Tabtype = l.number;
            g.Tabname = l.name.isEmpty() ? d->title : l.name;
            for (const LayoutCol& c : l.cols) {
                GridColDesign col;
                col.Colkey = c.field;
                col.Colname = c.caption;
                col.Colwidth = c.width;
                col.IsVis = c.visible;
                col.IsSum = c.sum;
                col.diantype = c.dian;
                g.Cols.push_back(col);
            }
            RegisterGridDesign(g);
        }
    }
}
