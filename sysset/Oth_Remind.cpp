/*
 * Shows the over-limit reminders in one window: a tab per RemindTab value, each listing the rows
 * RemindSql returns for the server's date in a read-only grid whose columns come from the
 * "caoqitx" layout. Changing tab reruns ListTab, which also decides the buttons: the view button
 * shows only on tabs that map to a bill type, the stop button only on order tabs. Bills are opened
 * through the static BillOpener hooks, whose open and canOpen callbacks may be unset, so each use
 * checks them first. Closing with the checkbox ticked writes 0 to the IsShowTX option of the
 * shared settings data set.
 */
#include "SysSetForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "GridPrint.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace {
// Holds the one reminder window; QPointer becomes null when that window is destroyed, so a later
// open can tell it is gone.
QPointer<TOth_Remindfrm> g_remind;

// Maps a tab to the bill type code its bills open with; the stock tabs fall to the default and get
// an empty string, which ListTab and btseeClick read as "no bills on this tab".
QString billTypeOf(RemindTab tab)
{
    switch (tab) {
    case RemindTab::InOrders:
        return QStringLiteral("CGDD");
    case RemindTab::OutOrders:
        return QStringLiteral("XSDD");
    case RemindTab::OutBills:
        return QStringLiteral("XSCK");
    case RemindTab::InBills:
        return QStringLiteral("CGRK");
    default:
        return {};
    }
}
} // namespace

// A function-local static, so every reminder window shares one set of hooks, built on first use.
// Until open is filled, the view button stays disabled and btseeClick does nothing.
TOth_Remindfrm::BillOpenerHooks& TOth_Remindfrm::BillOpener()
{
    static BillOpenerHooks hooks;
    return hooks;
}

TOth_Remindfrm::TOth_Remindfrm(QWidget* parent) : TBaseMdifrm(parent)
{
    setObjectName(QStringLiteral("TOth_Remindfrm"));
    setWindowTitle(QStringLiteral("超限期提醒"));
    ModKey = QStringLiteral("remind");
    ModName = QStringLiteral("超限期提醒");
    auto* v = new QVBoxLayout(this);
    tab1 = new QTabBar(this);
    tab1->setObjectName(QStringLiteral("tab1"));
    // One tab per enum value from 0 up to InBills, so a tab index equals its RemindTab value;
    // CurrentTab relies on this.
    for (int t = 0; t <= int(RemindTab::InBills); ++t)
        tab1->addTab(RemindCaption(RemindTab(t)));
    dbgrideh1 = new DbGrid(this);
    dbgrideh1->setObjectName(QStringLiteral("dbgrideh1"));
    dbgrideh1->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgrideh1->SetGridReadOnly(true);
    ADOfind = new DataSet(this);
    dbgrideh1->SetDataSet(ADOfind);
    auto* bar = new QHBoxLayout;
    // Makes a named button and appends it to the bottom bar, so the order of the calls below is
    // the order from left to right.
    auto button = [this, bar](const char* object, const char* text) {
        auto* b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QLatin1String(object));
        bar->addWidget(b);
        return b;
    };
    btsee = button("btsee", "查看单据");
    btover = button("btover", "订单终止执行");
    btprint = button("btprint", "打印");
    FlatSpeedButton1 = button("FlatSpeedButton1", "导出");
    bthelp = button("bthelp", "帮助");
    bar->addStretch();
    IsnotSee = new QCheckBox(QStringLiteral("系统登陆时不显示"), this);
    IsnotSee->setObjectName(QStringLiteral("IsnotSee"));
    bar->addWidget(IsnotSee);
    btclose = button("btclose", "关闭");
    v->addWidget(tab1);
    v->addWidget(dbgrideh1, 1);
    v->addLayout(bar);

    connect(tab1, &QTabBar::currentChanged, this, [this] { RunAction([this] { ListTab(); }); });
    connect(btsee, &QPushButton::clicked, this, [this] { RunAction([this] { btseeClick(); }); });
    connect(btover, &QPushButton::clicked, this, [this] { RunAction([this] { btoverClick(); }); });
    // The printer comes back by reference, so every setting this print needs is assigned again,
    // and BeforeGridText is cleared rather than left with whatever it held.
    connect(btprint, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            GridPrinter& p = Printdbgrid();
            p.Grid = dbgrideh1;
            p.PageHeaderCenter = tab1->tabText(tab1->currentIndex());
            p.BeforeGridText.clear();
            p.PageFooterRight = QStringLiteral("打印日期：&[date]");
            p.Preview();
        });
    });
    connect(FlatSpeedButton1, &QPushButton::clicked, this, [this] {
        RunAction([this] {
            if (ADOfind->IsEmpty())
                Refuse(QStringLiteral("表格中无数据，无法导出！"));
            // The sheet takes the current tab's caption as its title and the local date, not the
            // server date the query used.
            GridToExcel(dbgrideh1, tab1->tabText(tab1->currentIndex()),
                        QStringLiteral("日期:") +
                            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                        QStringLiteral("内容"));
        });
    });
    connect(bthelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/超限期提醒.htm")); }); });
    connect(btclose, &QPushButton::clicked, this, [this] { CloseMdiChild(this); });
    resize(820, 480);
    // Lists the first tab directly, because adding the tabs above selected tab 0 before
    // currentChanged was connected.
    RunAction([this] { ListTab(); });
}

RemindTab TOth_Remindfrm::CurrentTab() const
{
    // currentIndex is -1 when the bar has no current tab; qMax turns that into the first tab.
    return RemindTab(qMax(0, tab1->currentIndex()));
}

// Button states are set before the query, and the wait message appears only on bill tabs. The
// grid's columns are cleared and reloaded from the tab's layout key before the data set opens, and
// the date given to RemindSql is the server's, parsed as yyyy-MM-dd.
void TOth_Remindfrm::ListTab()
{
    const RemindTab tab = CurrentTab();
    const bool order = RemindIsOrderTab(tab);
    const bool bill = !billTypeOf(tab).isEmpty();
    btover->setVisible(order);
    btsee->setVisible(bill);
    const auto& hooks = BillOpener();
    // Enabled only when an open hook exists; a missing canOpen counts as allowing every bill type.
    btsee->setEnabled(bill && hooks.open && (!hooks.canOpen || hooks.canOpen(billTypeOf(tab))));
    if (bill)
        ShowWait(QStringLiteral("正在查询，请稍候......"), WaitAnim::Busy);
    dbgrideh1->ClearColumns();
    LoadGridCols(dbgrideh1, QStringLiteral("caoqitx"), RemindKey(tab), true, 0);
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    const SqlWithBinds q = RemindSql(tab, today);
    ADOfind->Open(q.sql, q.binds);
}

// Hands the current row's trimmed bill type and number to the open hook, using row 0 when no
// record is current. Returns without a word on stock tabs, without a hook, or on an empty list.
void TOth_Remindfrm::btseeClick()
{
    const RemindTab tab = CurrentTab();
    const auto& hooks = BillOpener();
    if (billTypeOf(tab).isEmpty() || !hooks.open || ADOfind->IsEmpty())
        return;
    const int row = qMax(0, dbgrideh1->CurrentRecord());
    hooks.open(ADOfind->Value(row, QStringLiteral("billtypenum")).toString().trimmed(),
               ADOfind->Value(row, QStringLiteral("billnum")).toString().trimmed());
}

void TOth_Remindfrm::btoverClick()
{
    const RemindTab tab = CurrentTab();
    if (!RemindIsOrderTab(tab))
        return;
    if (ADOfind->IsEmpty())
        Refuse(QStringLiteral("无订单数据"));
    const int row = qMax(0, dbgrideh1->CurrentRecord());
    const QString number = ADOfind->Value(row, QStringLiteral("billnum")).toString().trimmed();
    const QString kind = tab == RemindTab::InOrders ? QStringLiteral("确定要终止采购订单：")
                                                    : QStringLiteral("确定要终止销售订单：");
    // Only a MsgBox result of 1 goes on to stop the order named in the question.
    if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, kind + number + QStringLiteral("的执行吗？"),
               QStringLiteral("终止提示")) != 1)
        return;
    const ActionOutcome o = StopOrder(tab, number);
    if (!o.done)
        Refuse(o.message);
    // The row stays listed until the tab is shown again.
    ShowInfo(QStringLiteral("订单已终止执行！"));
}

void TOth_Remindfrm::closeEvent(QCloseEvent* e)
{
    // Runs only when the box is ticked and the settings data set is open, so leaving it unticked
    // never writes anything. A failed Post is followed by Cancel, dropping the unsaved change.
    if (IsnotSee->isChecked() && DmFrm && DmFrm->ADOSysCF.IsOpen()) {
        DmFrm->ADOSysCF.Set(WsOpt::IsShowTX, 0);
        if (!DmFrm->ADOSysCF.Post())
            DmFrm->ADOSysCF.Cancel();
    }
    TBaseMdifrm::closeEvent(e);
}

TOth_Remindfrm* OpenRemind(const QString& callerName)
{
    // ShowMdiForm is handed the guard, and the caller's name is recorded on whatever window it
    // returns.
    TOth_Remindfrm* f = ShowMdiForm(g_remind);
    f->CallFrom = callerName;
    return f;
}
