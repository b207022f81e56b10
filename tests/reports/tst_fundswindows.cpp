/*
 * Drives the funds ledgers, balance lists and expense summaries through a scripted clerk over one
 * seeded database, checking row counts, balances, colours, saved column widths and header layout.
 * initTestCase builds the database and seeds it once, and every test then reads that same data.
 * Each test opens its windows with OpenReportList and finds them again by key through
 * ReportWindow. cleanup deletes the listed windows and resets the clerk's dialogs after each test,
 * so the next test builds fresh windows. Messages shown to the user are read back through m_ui.
 */
#include "BaseMdiFindGo.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "Engine.h"
#include "FilterBarWindow.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "ReportSeed.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "SysPubUi.h"
#include "TestDb.h"
#include "Watchdog.h"
#include "WindowSizes.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

// The funds ledgers and balance lists as a clerk uses them, over a shop's
// January money (seeds/funds.json).
class TestFundsWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    // QtTest runs the test of the same name once per row added here, with the row's columns
    // fetched by QFETCH.
    void ledgerAsksForItsPartner_data();
    void ledgerAsksForItsPartner();
    void boxFilledByPickerOnly();
    void drillIntoOpenLedgerRunsAtOnce();
    void balancesOpenTheMonthLedger();
    void stoppedCustomersInRed();
    void statementLayoutSavedPerKind();
    void expenseItemsOfACategory();
    void expenseDetailOfASummaryRowByBillNumber();
    void monthAmountsRunWhenOpened();
    void receivableBalancesOpenTheMonthSummary();
    // The rows cross two groupings with two screen areas, giving four runs of
    // summaryHeaderLabelsApart.
    void summaryHeaderLabelsApart_data();
    void summaryHeaderLabelsApart();

private:
    // Owns the seeded database for the whole run; tests reach its main connection through
    // m_db->dm.
    std::unique_ptr<TestDb> m_db;
    // Created only after the seed loads, and it records the information texts the windows raise.
    std::unique_ptr<ScriptedUi> m_ui;
};

namespace {

// Covers the seed's January and leaves every other condition at its default.
Reports::ConditionSet january()
{
    Reports::ConditionSet c;
    c.sdate = QDate(2024, 1, 1);
    c.edate = QDate(2024, 1, 31);
    return c;
}

// The cast is unchecked, so callers must pass the key of a filter-bar ledger window.
TBaseFilterBarfrm* ledger(const QString& key)
{
    return static_cast<TBaseFilterBarfrm*>(ReportWindow(key));
}

// Column 1 stands for the whole row's shading in the grey-row checks.
QColor background(DbGrid* grid, int row)
{
    return grid->model()->index(row, 1).data(Qt::BackgroundRole).value<QColor>();
}

} // namespace

void TestFundsWindows::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterAllReports();
    RegisterReportGridDesigns();
    m_db = std::make_unique<TestDb>();
    {
        // The inner block limits this object's lifetime to the seed load alone.
        Watchdog::Pause pause;
        LoadReportSeed(m_db->dm->ADOConnMain, "funds");
    }
    // A failed seed returns here with m_ui still null, so the scripted UI is never built over a
    // half-loaded database.
    if (QTest::currentTestFailed())
        return;
    m_ui = std::make_unique<ScriptedUi>();
}

void TestFundsWindows::cleanup()
{
    // If ReportWindow gives null for a key no test opened, delete does nothing, so every key can
    // be listed whether or not the test used it.
    for (const char* key : {"zj_yskmx", "zj_yfkmx", "zj_bankmx", "zj_yskhz", "zj_bankhz", "zj_wldz",
                            "zj_farehz", "zj_faremx"})
        delete ReportWindow(QLatin1String(key));
    Clerk::ResetDialogs();
}

void TestFundsWindows::ledgerAsksForItsPartner_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("message");
    // Each row gives a ledger key, the objectName of its partner box and the refusal shown when
    // that box is empty.
    QTest::newRow("receivables") << "zj_yskmx"
                                 << "kh"
                                 << "必须选择一个客户！";
    QTest::newRow("payables") << "zj_yfkmx"
                              << "gys"
                              << "必须选择一个供应商！";
    QTest::newRow("account") << "zj_bankmx"
                             << "bank"
                             << "必须选择一个结算账户！";
}

void TestFundsWindows::ledgerAsksForItsPartner()
{
    QFETCH(QString, key);
    QFETCH(QString, box);
    QFETCH(QString, message);
    // From the menu: the month's dates, the box empty and focused.
    TBaseMdifindGofrm* w = OpenReportList(key, Reports::ConditionSet());
    QVERIFY(Clerk::Show(w));
    auto* f = ledger(key);
    auto* b = f->findChild<QLineEdit*>(box);
    QVERIFY(b && b->text().isEmpty());
    // Opened from the menu, a ledger's range runs from the first of the server's current month to
    // the server's today, not January.
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(f->sDate->date(), QDate(today.year(), today.month(), 1));
    QCOMPARE(f->eDate->date(), today);
    // The payables ledger names its find button BtFind while the other two use btfind, and
    // findChild matches names case-sensitively.
    QPushButton* find = f->findChild<QPushButton*>(
        key == QLatin1String("zj_yfkmx") ? QStringLiteral("BtFind") : QStringLiteral("btfind"));
    Clerk::Click(find);
    QCOMPARE(m_ui->lastInfo(), message);
    // A refused query leaves the result set empty.
    QCOMPARE(f->Adofind->RecordCount(), 0);
    // Reversed dates are refused before the partner is asked for.
    f->sDate->setDate(QDate(2024, 2, 1));
    f->eDate->setDate(QDate(2024, 1, 1));
    Clerk::Click(find);
    QCOMPARE(m_ui->lastInfo(), QStringLiteral("查询起始日期不能大于结束日期！"));
}

void TestFundsWindows::boxFilledByPickerOnly()
{
    OpenReportList(QStringLiteral("zj_yskmx"), Reports::ConditionSet());
    auto* f = ledger(QStringLiteral("zj_yskmx"));
    QVERIFY(Clerk::Show(f));
    f->sDate->setDate(QDate(2024, 1, 1));
    f->eDate->setDate(QDate(2024, 1, 31));
    auto* kh = f->findChild<QLineEdit*>(QStringLiteral("kh"));
    // Typing names nobody.
    Clerk::Click(kh);
    // Typed text is not kept: the box stays empty until the picker fills it.
    Clerk::Type(QStringLiteral("乙客户"));
    QVERIFY(kh->text().isEmpty());
    // The picker's first customer.
    Clerk::PickRow(0);
    Clerk::Click(f->findChild<QToolButton*>(QStringLiteral("btkh")));
    QCOMPARE(kh->text(), QStringLiteral("乙客户"));
    Clerk::Click(f->btfind);
    // Seven rows are the opening row, five movements and the closing row, so index 6 holds the
    // closing balance of 91.
    QCOMPARE(f->Adofind->RecordCount(), 7);
    QCOMPARE(f->Adofind->Value(6, QStringLiteral("BalSum")).toDouble(), 91.0);
    // The opening and closing rows are grey, a movement is not.
    QCOMPARE(background(f->DBGridEh1, 0), QColor(0xEE, 0xEE, 0xEE));
    QCOMPARE(background(f->DBGridEh1, 6), QColor(0xEE, 0xEE, 0xEE));
    QVERIFY(background(f->DBGridEh1, 1) != QColor(0xEE, 0xEE, 0xEE));
    // Backspace empties the box and its code: 查询 asks again.
    Clerk::Click(kh);
    Clerk::Key(Qt::Key_Backspace);
    QVERIFY(kh->text().isEmpty());
    Clerk::Click(f->btfind);
    QCOMPARE(m_ui->lastInfo(), QStringLiteral("必须选择一个客户！"));
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
}

// Drilling from a summary must retarget and rerun a ledger that is already open, not open a second
// one.
void TestFundsWindows::drillIntoOpenLedgerRunsAtOnce()
{
    // A ledger already open on another customer.
    Reports::ConditionSet other = january();
    other.kh.code = QStringLiteral("KH00003");
    OpenReportList(QStringLiteral("zj_yskmx"), other);
    auto* f = ledger(QStringLiteral("zj_yskmx"));
    QVERIFY(Clerk::Show(f));
    // KH00003 has two January rows: its opening and closing.
    QCOMPARE(f->Adofind->RecordCount(), 2);
    Reports::ConditionSet mid = january();
    // Starting on the 15th makes the summary's FirstSum a mid-month balance, which the ledger's
    // first row must then match.
    mid.sdate = QDate(2024, 1, 15);
    TBaseMdifindGofrm* hz = OpenReportList(QStringLiteral("zj_yskhz"), mid);
    QVERIFY(Clerk::Show(hz));
    QCOMPARE(hz->Adofind->Value(0, QStringLiteral("khnum")).toString(), QStringLiteral("KH00001"));
    QVERIFY(Clerk::DoubleClickCell(hz->DBGridEh1, 0, QStringLiteral("khname")));
    // The same window pointer proves the ledger was reused; its box, start date and rows now
    // follow the summary row.
    QCOMPARE(ledger(QStringLiteral("zj_yskmx")), f);
    QCOMPARE(f->findChild<QLineEdit*>(QStringLiteral("kh"))->text(), QStringLiteral("乙客户"));
    QCOMPARE(f->sDate->date(), QDate(2024, 1, 15));
    const int n = f->Adofind->RecordCount();
    QCOMPARE(n, 5);
    // The summary row closes where its ledger closes.
    QCOMPARE(f->Adofind->Value(n - 1, QStringLiteral("BalSum")).toDouble(),
             hz->Adofind->Value(0, QStringLiteral("BalSum")).toDouble());
    QCOMPARE(f->Adofind->Value(0, QStringLiteral("BalSum")).toDouble(),
             hz->Adofind->Value(0, QStringLiteral("FirstSum")).toDouble());
}

// The bank list has three rows; row 2 is selected before 收支明细 is pressed.
void TestFundsWindows::balancesOpenTheMonthLedger()
{
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("zj_bankhz"), Reports::ConditionSet());
    QVERIFY(Clerk::Show(w));
    QCOMPARE(w->Adofind->RecordCount(), 3);
    QVERIFY(Clerk::ClickCell(w->DBGridEh1, 2, QStringLiteral("Bankname")));
    QCOMPARE(w->BMxSee->text(), QStringLiteral("收支明细"));
    Clerk::Click(w->BMxSee);
    auto* f = ledger(QStringLiteral("zj_bankmx"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    QCOMPARE(f->findChild<QLineEdit*>(QStringLiteral("bank"))->text(), QStringLiteral("备用金"));
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    // The ledger opens on the current month up to the server's today, so its last BalSum is the
    // running balance the list keeps in BankBal.
    QCOMPARE(f->sDate->date(), QDate(today.year(), today.month(), 1));
    // Up to today: the kept balance.
    const int n = f->Adofind->RecordCount();
    QCOMPARE(f->Adofind->Value(n - 1, QStringLiteral("BalSum")).toDouble(),
             w->Adofind->Value(2, QStringLiteral("BankBal")).toDouble());
}

void TestFundsWindows::stoppedCustomersInRed()
{
    Reports::ConditionSet c = january();
    // With IsStopSee set, stopped customers are listed too, giving three rows instead of only the
    // active ones.
    c.checks[QStringLiteral("IsStopSee")] = true;
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("zj_yskhz"), c);
    QVERIFY(Clerk::Show(w));
    QCOMPARE(w->Adofind->RecordCount(), 3);
    auto text = [w](int row) {
        return w->DBGridEh1->model()->index(row, 1).data(Qt::ForegroundRole).value<QColor>();
    };
    QCOMPARE(text(1), QColor(Qt::red));
    QVERIFY(text(0) != QColor(Qt::red));
}

void TestFundsWindows::statementLayoutSavedPerKind()
{
    // Reads the stored Billtype column width of zj_wldz for one layout number from the
    // configuration connection.
    auto width = [](int layout) {
        return ScalarOn(DmFrm->ADOConnConfig,
                        QStringLiteral("SELECT Colwidth FROM Sys_DevpTabCol WHERE Modtype = "
                                       "'reportfind' AND Billtype = 'zj_wldz' AND Tabtype = ? "
                                       "AND Colkey = 'Billtype'"),
                        {layout})
            .toInt();
    };
    // The supplier's plain statement is layout 3.
    Reports::ConditionSet c = january();
    // Choosing 供应商 at index 1 of the first list with supplier SP00001 yields layout 3.
    c.SetList(0, 1, QStringLiteral("供应商"));
    c.gys.code = QStringLiteral("SP00001");
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("zj_wldz"), c);
    QVERIFY(Clerk::Show(w));
    QCOMPARE(w->GroupingShown(), 3);
    QCOMPARE(w->Adofind->RecordCount(), 4);
    // Its opening and closing rows are grey.
    QCOMPARE(background(w->DBGridEh1, 0), QColor(0xEE, 0xEE, 0xEE));
    QCOMPARE(background(w->DBGridEh1, 3), QColor(0xEE, 0xEE, 0xEE));
    // Width 3 must already be stored, so the drag below grows a known value.
    const int before0 = width(0), before3 = width(3);
    QVERIFY(before3 > 0);
    const int col = w->DBGridEh1->ColumnByField(QStringLiteral("Billtype"));
    // Widening by 30 pixels stands in for the operator dragging the header edge.
    w->DBGridEh1->horizontalHeader()->resizeSection(col, before3 + 30); // the operator's drag
    // Closing the window is what writes the width, saved only under the layout on show: layout 3
    // gains 30, layout 0 keeps its width.
    w->close();
    QCOMPARE(width(3), before3 + 30);
    QCOMPARE(width(0), before0);
}

void TestFundsWindows::expenseItemsOfACategory()
{
    Reports::ConditionSet c;
    c.sdate = QDate(2024, 2, 1);
    c.edate = QDate(2024, 2, 29);
    // February 2024 grouped by 费用支出类别 gives two category rows.
    c.SetList(0, 0, QStringLiteral("费用支出类别"));
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("zj_farehz"), c);
    QVERIFY(Clerk::Show(w));
    QCOMPARE(w->Adofind->RecordCount(), 2);
    // 项目汇总 on the second category: its items, in the same window.
    QVERIFY(Clerk::ClickCell(w->DBGridEh1, 1, QStringLiteral("Sortname")));
    QToolButton* xmhz = w->findChild<QToolButton*>(QStringLiteral("xmhz"));
    QVERIFY(xmhz);
    QVERIFY(xmhz->isEnabled());
    // 项目汇总 regroups this same window by item (grouping 1) for the selected category only, leaving
    // one item row.
    Clerk::Click(xmhz);
    QCOMPARE(w->GroupingShown(), 1);
    QCOMPARE(w->Adofind->RecordCount(), 1);
    // The items have no items of their own.
    QVERIFY(!xmhz->isEnabled());
    QCOMPARE(w->Adofind->Value(0, QStringLiteral("Fareitems")).toString(),
             QStringLiteral("差旅费"));
    QVERIFY(w->DBGridEh1->ColumnByField(QStringLiteral("Fareitems")) >= 0);
    // 刷新 keeps the by-item view of that category.
    Clerk::Click(w->Bref);
    QCOMPARE(w->GroupingShown(), 1);
    QCOMPARE(w->Adofind->RecordCount(), 1);
    // Its row opens the item's lines.
    Clerk::DoubleClickCell(w->DBGridEh1, 0, QStringLiteral("Fareitems"));
    TBaseMdifindGofrm* mx = ReportWindow(QStringLiteral("zj_faremx"));
    QVERIFY(mx);
    QVERIFY(Clerk::Show(mx));
    QCOMPARE(mx->Adofind->RecordCount(), 1);
    QCOMPARE(mx->Adofind->Value(0, QStringLiteral("Unitsum")).toDouble(), 20.0);
}

// The detail a summary row opens lists its bills by number, where the
// detail from its own dialog lists them by date.
void TestFundsWindows::expenseDetailOfASummaryRowByBillNumber()
{
    // Two rents of April, the later one entered first.
    Fixture::Context ctx;
    // Bills are saved into the same main connection the reports read.
    ctx.db = m_db->dm->ADOConnMain;
    {
        Watchdog::Pause pause;
        const QJsonArray steps = QJsonDocument::fromJson(R"([
            {"do": "save", "name": "late", "code": "FARE",
             "header": {"Billdate": "2024-04-20", "Banknum": "BK00001", "TotSum": 30},
             "lines": [{"Fareitemsnum": "1", "Fareitems": "房租", "Unitsum": 30}]},
            {"do": "save", "name": "early", "code": "FARE",
             "header": {"Billdate": "2024-04-05", "Banknum": "BK00001", "TotSum": 40},
             "lines": [{"Fareitemsnum": "1", "Fareitems": "房租", "Unitsum": 40}]}])")
                                     .array();
        // Each save step reports back; a step without ok fails the test here.
        Fixture::RunActions(ctx, steps, [](const QJsonObject& r) {
            QVERIFY(r.value(QStringLiteral("ok")).toBool());
        });
    }
    const QString late = ctx.bills[QStringLiteral("late")].billnum;
    const QString early = ctx.bills[QStringLiteral("early")].billnum;
    // The later bill was saved first and so got the smaller number, which makes the two orders
    // tell apart: by number late comes first, by date early comes first.
    QVERIFY(late < early);
    Reports::ConditionSet c;
    c.sdate = QDate(2024, 4, 1);
    c.edate = QDate(2024, 4, 30);
    c.SetList(0, 0, QStringLiteral("费用支出类别"));
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("zj_farehz"), c);
    QVERIFY(Clerk::Show(w));
    QCOMPARE(w->Adofind->RecordCount(), 1);
    QVERIFY(Clerk::DoubleClickCell(w->DBGridEh1, 0, QStringLiteral("Sortname")));
    TBaseMdifindGofrm* mx = ReportWindow(QStringLiteral("zj_faremx"));
    QVERIFY(mx);
    QVERIFY(Clerk::Show(mx));
    QCOMPARE(mx->Adofind->RecordCount(), 2);
    QCOMPARE(mx->Adofind->Value(0, QStringLiteral("Billnum")).toString().trimmed(), late);
    QCOMPARE(mx->Adofind->Value(1, QStringLiteral("Billnum")).toString().trimmed(), early);
    // The same two from the detail's own conditions: by date.
    delete mx;
    Reports::ConditionSet own;
    own.sdate = c.sdate;
    own.edate = c.edate;
    mx = OpenReportList(QStringLiteral("zj_faremx"), own);
    QVERIFY(Clerk::Show(mx));
    QCOMPARE(mx->Adofind->RecordCount(), 2);
    QCOMPARE(mx->Adofind->Value(0, QStringLiteral("Billnum")).toString().trimmed(), early);
}

// This report queries as soon as it opens, with no click on 查询.
void TestFundsWindows::monthAmountsRunWhenOpened()
{
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("tj_monywje"), Reports::ConditionSet());
    QVERIFY(Clerk::Show(w));
    auto* years = w->findChild<QSpinBox*>(QStringLiteral("Years"));
    auto* sMon = w->findChild<QComboBox*>(QStringLiteral("sMon"));
    auto* eMon = w->findChild<QComboBox*>(QStringLiteral("eMon"));
    // The year spinner starts at the server's year and the months span 1 to 12, so Adofind is
    // already open before any query.
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(years->value(), today.year());
    QCOMPARE(sMon->currentText(), QStringLiteral("1"));
    QCOMPARE(eMon->currentText(), QStringLiteral("12"));
    QVERIFY(w->Adofind->IsOpen());
    // The shop's 2024, typed into the year.
    Clerk::TypeInto(years, QStringLiteral("2024"));
    Clerk::Click(w->findChild<QPushButton*>(QStringLiteral("btfind")));
    // 2024 has two months with expenses, and row 1 is February with 70.
    QCOMPARE(w->Adofind->RecordCount(), 2);
    QCOMPARE(w->Adofind->Value(1, QStringLiteral("Mons")).toString(), QStringLiteral("2024年2月"));
    QCOMPARE(w->Adofind->Value(1, QStringLiteral("faresum")).toDouble(), 70.0);
    // From March: nothing in 2024 after February.
    Clerk::Click(sMon);
    // Clicking the combo opens its popup, Escape closes it, and each Down then moves the current
    // month by one, from 1 to 3.
    Clerk::Key(Qt::Key_Escape);
    Clerk::Key(Qt::Key_Down);
    Clerk::Key(Qt::Key_Down);
    QCOMPARE(sMon->currentText(), QStringLiteral("3"));
    Clerk::Click(w->findChild<QPushButton*>(QStringLiteral("btfind")));
    QCOMPARE(w->Adofind->RecordCount(), 0);
    // 打印 on the empty result.
    m_ui->clear();
    Clerk::Click(w->Bprint);
    QCOMPARE(m_ui->texts(), QStringList{QStringLiteral("无数据，请查询后再试！")});
}

void TestFundsWindows::receivableBalancesOpenTheMonthSummary()
{
    // The receivable balance list opens with three customers; row 1 is selected before the summary
    // button is pressed.
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("zj_yskye"), Reports::ConditionSet());
    QVERIFY(Clerk::Show(w));
    QCOMPARE(w->Adofind->RecordCount(), 3);
    QVERIFY(Clerk::ClickCell(w->DBGridEh1, 1, QStringLiteral("khname")));
    // Bhzsj opens zj_yskhz limited to the selected customer.
    Clerk::Click(w->findChild<QToolButton*>(QStringLiteral("Bhzsj")));
    TBaseMdifindGofrm* hz = ReportWindow(QStringLiteral("zj_yskhz"));
    QVERIFY(hz);
    QVERIFY(Clerk::Show(hz));
    // The stopped customer, alone, with its kept balance.
    QCOMPARE(hz->Adofind->RecordCount(), 1);
    QCOMPARE(hz->Adofind->Value(0, QStringLiteral("khnum")).toString(), QStringLiteral("KH00002"));
    QCOMPARE(hz->Adofind->Value(0, QStringLiteral("BalSum")).toDouble(), 50.0);
}

void TestFundsWindows::summaryHeaderLabelsApart_data()
{
    QTest::addColumn<QSize>("area");
    QTest::addColumn<QString>("grouping");
    for (const char* g : {"费用支出类别", "费用支出项目"}) {
        // kSmallScreen and kLargeScreen give the area the summary opens in, labelled by size in
        // the row names.
        QTest::addRow("1024x768 %s", g) << kSmallScreen << QString::fromUtf8(g);
        QTest::addRow("1600x1000 %s", g) << kLargeScreen << QString::fromUtf8(g);
    }
}

// The expense summary in the main window's area, at the size it opens
// with: its title, 汇总类型 and 日期范围 each whole, none drawn over another.
void TestFundsWindows::summaryHeaderLabelsApart()
{
    QFETCH(QSize, area);
    QFETCH(QString, grouping);
    // The summary opens inside a child area of the given size, and waiting for exposure lets the
    // sizes settle before measuring.
    ChildArea child(area);
    QVERIFY(QTest::qWaitForWindowExposed(&child.area));
    Reports::ConditionSet c = january();
    // 费用支出项目 goes at index 1 of the first list and 费用支出类别 at index 0, matching the expense tests
    // above.
    c.SetList(0, grouping == QStringLiteral("费用支出项目") ? 1 : 0, grouping);
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("zj_farehz"), c);
    QVERIFY(w);
    QVERIFY(Clerk::Show(w));
    QCOMPARE(w->typeLab->text(), QStringLiteral("汇总类型：") + grouping);
    QCOMPARE(w->timefw->text(), QStringLiteral("日期范围：2024-01-01至2024-01-31"));
    QList<QLabel*> shown;
    for (QLabel* l : {w->Bt, w->typeLab, w->Othtypelab, w->timefw})
        if (l->isVisible())
            shown << l;
    // Of the four header labels, exactly three must be visible for this report.
    QCOMPARE(shown.size(), 3);
    // The header and every label are mapped into w's coordinates, so containment and overlap
    // compare rectangles in one frame.
    const QRect header(w->Panel2->mapTo(w, QPoint(0, 0)), w->Panel2->size());
    auto drawn = [w](QLabel* l) { return QRect(l->mapTo(w, QPoint(0, 0)), l->size()); };
    for (QLabel* l : shown) {
        // A label narrower than its size hint would clip its text.
        QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(l->text() + " is cut"));
        QVERIFY2(header.contains(drawn(l)), qPrintable(l->text() + " is outside the header"));
        // Each pair is checked both ways and a label is skipped against itself, since it always
        // overlaps its own rectangle.
        for (QLabel* other : shown)
            QVERIFY2(l == other || !drawn(l).intersects(drawn(other)),
                     qPrintable(l->text() + " over " + other->text()));
    }
}

// The moc include below is needed because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(TestFundsWindows)
#include "tst_fundswindows.moc"
