/*
 * Drives the trade report windows the way a clerk would, over the "trade" seed that initTestCase
 * loads once, keeping each seeded bill's number in m_bills under its seed name. Tests open a
 * window with OpenReportList or ShowReportCond and act on it through Clerk clicks, keys and cell
 * clicks. A dialog is handled by a callback set with Clerk::OnNextDialog before the click that
 * opens it; values are copied out so the checks run after the dialog closes. Trade::RankChart and
 * Trade::BillPayments are also called directly, on in-memory rows and on the seed. cleanup deletes
 * every open report window after each test and fails on any unexpected dialog.
 */
#include "BaseMdiFindGo.h"
#include "BaseModfindCond.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Engine.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "ReportSeed.h"
#include "ScriptedUi.h"
#include "SysPubUi.h"
#include "TestDb.h"
#include "TradeReports.h"
#include "TradeWindows.h"
#include "Watchdog.h"
#include "WindowSizes.h"

#include <QAbstractBarSeries>
#include <QBarSet>
#include <QChartView>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QGraphicsTextItem>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPieSeries>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// The trade reports' windows as a clerk uses them, over the March seed of
// the report cases: the ranking's chart, the overviews' list of one bill's
// settling lines, the buttons on an empty result and the price analysis
// without a goods.
class TestTradeWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void rankChartList_data();
    void rankChartList();
    void settlingLines_data();
    void settlingLines();
    void buttonsOnAnEmptyResult_data();
    void buttonsOnAnEmptyResult();
    void overviewButtonListsTheRowsBill_data();
    void overviewButtonListsTheRowsBill();
    void rankChartSwitchesKeepingTheData();
    void rankPieFitsTheView_data();
    void rankPieFitsTheView();
    void summaryDoubleClickOpensTheDetail();
    void priceAnalysisWithoutGoodsWritesNothing();
    void everyWindowAtBothSizes_data();
    void everyWindowAtBothSizes();

private:
    // Owns the test database; its ADOConnMain connection is what every report and fixture here
    // runs on.
    std::unique_ptr<TestDb> m_db;
    // Records what the windows show the clerk; lastInfo gives the latest info message, and it is
    // cleared after every test.
    std::unique_ptr<ScriptedUi> m_ui;
    // Seed bill names such as "out2" or "in1" mapped to their bill numbers, filled by
    // LoadReportSeed and extended once by rankPieFitsTheView with "aprilLoss".
    std::map<QString, QString> m_bills;
};

namespace {

// March 2024 with every other condition left at its default; tests take a copy and change only
// what they need.
Reports::ConditionSet march()
{
    Reports::ConditionSet c;
    c.sdate = QDate(2024, 3, 1);
    c.edate = QDate(2024, 3, 31);
    return c;
}

// Looks the button up by object name among all the window's descendants, so it yields nullptr when
// the window has no such button.
QToolButton* button(TBaseMdifindGofrm* w, const char* name)
{
    return w->findChild<QToolButton*>(QLatin1String(name));
}

const char* const kKeys[] = {"xs_outphb", "xs_outsklist", "cg_cgfklist",
                             "xs_outhz",  "xs_outmx",     "cg_jgfxlist"};

// Every window of the family.
const char* const kAllKeys[] = {
    "xs_outmx",   "xs_outhz",     "xs_outbackmx", "xs_outbackhz", "xs_outddmx",  "xs_outddhz",
    "xs_outwtmx", "xs_outwthz",   "xs_outwtzx",   "xs_outddzx",   "cg_inddmx",   "cg_inddhz",
    "cg_inddzx",  "cg_inmx",      "cg_inhz",      "cg_inbackmx",  "cg_inbackhz", "cg_stmx",
    "cg_sthz",    "xs_outsklist", "cg_cgfklist",  "xs_mlmx",      "xs_mlhz",     "xs_ygyj",
    "xs_outphb",  "cg_jgfxlist"};

} // namespace

// Report registrations and grid designs must be in place before any window is opened; the database
// is created before the seed is loaded into it.
void TestTradeWindows::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterAllReports();
    RegisterReportGridDesigns();
    m_db = std::make_unique<TestDb>();
    // The pause lives until the end of the function, so it spans the seed load and the creation of
    // the scripted UI.
    Watchdog::Pause pause;
    LoadReportSeed(m_db->dm->ADOConnMain, "trade", &m_bills);
    // LoadReportSeed reports its errors as test failures, so a failed load stops the setup here.
    if (QTest::currentTestFailed())
        return;
    m_ui = std::make_unique<ScriptedUi>();
}

// Qt Test runs this after every test function and every data row, so each test starts with no
// report windows open.
void TestTradeWindows::cleanup()
{
    for (const char* key : kAllKeys)
        if (TBaseMdifindGofrm* w = ReportWindow(QLatin1String(key)))
            delete w;
    // Every dialog that appeared must have been taken by an OnNextDialog handler; anything left
    // over fails the test that raised it.
    QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
    Clerk::ResetDialogs();
    m_ui->clear();
}

// The chart's series is made from the rows alone: labels by grouping,
// values by "划分依据"; a pie leaves out rows at or below 0.
void TestTradeWindows::rankChartList_data()
{
    // Index of 划分依据 among the rows' quantity, amount and profit columns (0 xsQuan, 1 xssum, 2
    // lrsum).
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("pie");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<double>>("values");
    QTest::addColumn<QList<double>>("percents");
    // Index of the exploded slice, or -1 where there is no pie.
    QTest::addColumn<int>("pulled");
    // Quantities 30, 10, 0 and -2: only 30 and 10 are above 0, so 30 / 40 gives 75% and 10 / 40
    // gives 25%, and the largest, 甲 at index 0, is pulled out.
    QTest::newRow("pie of quantities") << 0 << true << QStringList{"甲", "乙"}
                                       << QList<double>{30, 10} << QList<double>{75, 25} << 0;
    // Amounts 100, 300, 0 and -50: the zero row and the return's -50 drop out; 100 / 400 gives
    // 25%, and 乙 at index 1 holds the largest share.
    QTest::newRow("pie of amounts leaves the return out")
        << 1 << true << QStringList{"甲", "乙"} << QList<double>{100, 300} << QList<double>{25, 75}
        << 1;
    // Profits 40, -5, 0 and -20 leave only 甲, which is then 100% of the pie.
    QTest::newRow("pie of profit leaves the loss and zero out")
        << 2 << true << QStringList{"甲"} << QList<double>{40} << QList<double>{100} << 0;
    // A bar chart keeps negatives and zero, computes no percentages and pulls nothing out.
    QTest::newRow("bar shows every row") << 2 << false << QStringList{"甲", "乙", "丙", "丁"}
                                         << QList<double>{40, -5, 0, -20} << QList<double>{} << -1;
}

void TestTradeWindows::rankChartList()
{
    QFETCH(int, value);
    QFETCH(bool, pie);
    DataSet rows;
    rows.OpenMemory({"goodsnum", "Goodsname", "xsQuan", "xssum", "lrsum"});
    rows.AppendRow({"G1", "甲", 30, 100, 40});
    rows.AppendRow({"G2", "乙", 10, 300, -5});
    rows.AppendRow({"G3", "丙", 0, 0, 0});
    rows.AppendRow({"G4", "丁", -2, -50, -20});
    const Trade::RankChartData d = Trade::RankChart(rows, 0, value, pie);
    QTEST(d.labels, "labels");
    QTEST(d.values, "values");
    QTEST(d.percents, "percents");
    QTEST(d.pulled, "pulled");
}

void TestTradeWindows::settlingLines_data()
{
    // The bill type code given to BillPayments; the bill column holds a seed name, resolved
    // through m_bills.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QStringList>("kinds");
    QTest::addColumn<QList<double>>("amounts");
    // Two equal receipt lines of one bill both count.
    QTest::newRow("delivery settled by two equal lines")
        << "XSCK"
        << "out2" << QStringList{"收款单", "收款单"} << QList<double>{72, 72};
    // A receipt line counts whatever its bill's approval state.
    QTest::newRow("delivery with an unapproved receipt")
        << "XSCK"
        << "out1" << QStringList{"收款单", "收款单"} << QList<double>{150, 50};
    // One payment line for the first purchase receipt.
    QTest::newRow("receipt paid once") << "CGRK"
                                       << "in1" << QStringList{"付款单"} << QList<double>{200};
    QTest::newRow("return with nothing recorded") << "CGTH"
                                                  << "ib1" << QStringList{} << QList<double>{};
    // A consignment-out bill is no purchase or sales bill, so no settling lines come back for it.
    QTest::newRow("another bill type lists nothing") << "WTDX"
                                                     << "wt1" << QStringList{} << QList<double>{};
}

void TestTradeWindows::settlingLines()
{
    QFETCH(QString, code);
    QFETCH(QString, bill);
    QFETCH(QStringList, kinds);
    QFETCH(QList<double>, amounts);
    DataSet rows;
    Trade::BillPayments(m_db->dm->ADOConnMain, code, m_bills[bill], rows);
    QStringList k;
    QList<double> a;
    // Sales bill types (the XS codes) carry their amount in Getsum, all others in paysum.
    const bool sales = code.startsWith(QLatin1String("XS"));
    for (int r = 0; r < rows.RecordCount(); ++r) {
        k << rows.Value(r, QStringLiteral("billtype")).toString();
        a << rows.Value(r, sales ? QStringLiteral("Getsum") : QStringLiteral("paysum")).toDouble();
    }
    QCOMPARE(k, kinds);
    QCOMPARE(a, amounts);
}

void TestTradeWindows::buttonsOnAnEmptyResult_data()
{
    // Each row names a window, the tool button to click and the exact info message the clerk must
    // then see.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("message");
    QTest::newRow("图形") << "xs_outphb"
                          << "BChart"
                          << "无数据可以显示！";
    QTest::newRow("收款明细") << "xs_outsklist"
                              << "BtList"
                              << "无单据信息，无法查询！";
    QTest::newRow("付款明细") << "cg_cgfklist"
                              << "BtList"
                              << "无单据信息，无法查询！";
    QTest::newRow("明细数据") << "xs_outhz"
                              << "BMxSee"
                              << "无明细数据可以查看！";
    QTest::newRow("查看单据") << "xs_outmx"
                              << "Bsee"
                              << "无明细数据";
}

void TestTradeWindows::buttonsOnAnEmptyResult()
{
    QFETCH(QString, key);
    QFETCH(QString, button);
    QFETCH(QString, message);
    // February 2024 is chosen so the result is empty, which the record count check below confirms
    // before the click.
    Reports::ConditionSet february = march();
    february.sdate = QDate(2024, 2, 1);
    february.edate = QDate(2024, 2, 28);
    TBaseMdifindGofrm* w = OpenReportList(key, february);
    QVERIFY(Clerk::Show(w));
    QCOMPARE(w->Adofind->RecordCount(), 0);
    QToolButton* b = w->findChild<QToolButton*>(button);
    // The button must exist and be shown; clicking a hidden button would not test what the clerk
    // sees.
    QVERIFY(b && b->isVisible());
    Clerk::Click(b);
    QCOMPARE(m_ui->lastInfo(), message);
}

void TestTradeWindows::overviewButtonListsTheRowsBill_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("bill");
    QTest::addColumn<QString>("typeName");
    QTest::addColumn<int>("lines");
    // The second row of the receipts list is out2, whose two equal receipt lines settlingLines
    // also counts.
    QTest::newRow("收款明细 of the second delivery") << "xs_outsklist" << 1 << "out2"
                                                     << "销售出库" << 2;
    QTest::newRow("付款明细 of the first receipt") << "cg_cgfklist" << 0 << "in1"
                                                   << "采购入库" << 1;
}

void TestTradeWindows::overviewButtonListsTheRowsBill()
{
    QFETCH(QString, key);
    QFETCH(int, row);
    QFETCH(QString, bill);
    TBaseMdifindGofrm* w = OpenReportList(key, march());
    QVERIFY(Clerk::Show(w));
    // Clicking a cell of the first row gives the grid focus, so the Down presses that follow walk
    // to the wanted row.
    QVERIFY(Clerk::ClickCell(w->DBGridEh1, 0, QStringLiteral("Billnum")));
    for (int i = 0; i < row; ++i)
        Clerk::Key(Qt::Key_Down);
    QString number, typeName;
    int lines = -1;
    // QCOMPARE inside the handler only returns from the lambda, so the dialog's contents are
    // copied into locals and most checks run after the click.
    Clerk::OnNextDialog([&](QDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("收付款明细数据"));
        number = d.findChild<QLineEdit*>(QStringLiteral("billnum"))->text();
        typeName = d.findChild<QLineEdit*>(QStringLiteral("typename"))->text();
        lines = d.findChild<DbGrid*>(QStringLiteral("DBGridEh1"))->dataSet()->RecordCount();
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
    });
    Clerk::Click(button(w, "BtList"));
    // The dialog must show the very bill under the selected row, not just any bill of the list.
    QCOMPARE(number, m_bills[bill]);
    QTEST(typeName, "typeName");
    QTEST(lines, "lines");
}

void TestTradeWindows::rankChartSwitchesKeepingTheData()
{
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("xs_outphb"), march(), 0);
    QVERIFY(Clerk::Show(w));
    // The March seed ranks two goods.
    QCOMPARE(w->Adofind->RecordCount(), 2);
    int pieSlices = -1, barValues = -1, pulled = -1;
    QString firstLabel;
    Clerk::OnNextDialog([&](QDialog& d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("图形分布"));
        auto* view = d.findChild<QChartView*>(QStringLiteral("dbtx"));
        // value(0) yields null when the chart has no series, so a missing or non-pie series fails
        // here and not on a dereference.
        auto* pie = qobject_cast<QPieSeries*>(view->chart()->series().value(0));
        QVERIFY(pie);
        pieSlices = int(pie->count());
        for (int i = 0; i < pie->count(); ++i)
            if (pie->slices().at(i)->isExploded())
                pulled = i;
        firstLabel = Clerk::Rendered(pie->slices().at(0)->label());
        // 图形样式 by keyboard: the bar series keeps the rows.
        auto* style = d.findChild<QComboBox*>(QStringLiteral("cb1"));
        style->setFocus();
        Clerk::Key(Qt::Key_Down);
        auto* bars = qobject_cast<QAbstractBarSeries*>(view->chart()->series().value(0));
        QVERIFY(bars);
        barValues = int(bars->barSets().at(0)->count());
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
    });
    Clerk::Click(button(w, "BChart"));
    // Quantities 18 and 7: the first goods is the largest slice.
    QCOMPARE(pieSlices, 2);
    QCOMPARE(pulled, 0);
    QCOMPARE(firstLabel, QStringLiteral("螺丝 72.0%"));
    QCOMPARE(barValues, 2);
}

void TestTradeWindows::rankPieFitsTheView_data()
{
    QTest::addColumn<int>("value"); // 划分依据, chosen by keys
    QTest::addColumn<QStringList>("labels");
    // Quantities 10 and 2 give 10 / 12 = 83.3% and 2 / 12 = 16.7%; the larger slice, at index 0,
    // is the one pulled out.
    QTest::addColumn<int>("pulled");
    // April: one delivery of 10 screws at 3 (cost 1) and 2 wrenches at 10
    // (cost above 20).
    QTest::newRow("quantities") << 0 << QStringList{"螺丝 83.3%", "扳手 16.7%"} << 0;
    // The wrenches' loss is left out: the pie is one slice, pulled out alone.
    QTest::newRow("profit with a loss row") << 2 << QStringList{"螺丝 100.0%"} << 0;
}

// Every slice of the pie lies in the view with its label and percentage,
// the largest pulled out by 45%, at the dialog's size and at a small one.
void TestTradeWindows::rankPieFitsTheView()
{
    QFETCH(int, value);
    Reports::ConditionSet april;
    april.sdate = QDate(2024, 4, 1);
    april.edate = QDate(2024, 4, 30);
    // Both data rows need the April bill, but it is saved only once; a second save would add
    // another 10 screws and 2 wrenches and change every share.
    if (!m_bills.count(QStringLiteral("aprilLoss"))) {
        Watchdog::Pause pause;
        Fixture::Context ctx;
        ctx.db = m_db->dm->ADOConnMain;
        // Saves one sales delivery with the two lines, then approves it under its fixture name.
        const QJsonArray steps = QJsonDocument::fromJson(R"([
            {"do": "save", "name": "aprilLoss", "code": "XSCK",
             "header": {"Billdate": "2024-04-02", "OutBilltype": "销售出库",
                        "OutBilltypenum": 0, "KhNum": "KH00001"},
             "lines": [{"Goodsnum": "GS00001", "Cknum": "CK00001", "Quantity": 10, "Price": 3},
                       {"Goodsnum": "GS00002", "Cknum": "CK00001", "Quantity": 2, "Price": 10}]},
            {"do": "approve", "bill": "aprilLoss"}])")
                                     .array();
        // Each action's result must report ok; on failure the whole result object is printed.
        Fixture::RunActions(ctx, steps, [](const QJsonObject& r) {
            QVERIFY2(r.value(QStringLiteral("ok")).toBool(), QJsonDocument(r).toJson().constData());
        });
        m_bills[QStringLiteral("aprilLoss")] = ctx.bills[QStringLiteral("aprilLoss")].billnum;
    }
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("xs_outphb"), april, 0);
    QVERIFY(Clerk::Show(w));
    // The April ranking has one row for each of the two goods.
    QCOMPARE(w->Adofind->RecordCount(), 2);
    // Each size opens a fresh chart dialog with its own handler, so both layouts are checked from
    // scratch.
    for (const QSize size : {QSize(760, 520), QSize(480, 360)}) {
        QStringList labels;
        int pulled = -1;
        QStringList outside;
        Clerk::OnNextDialog([&](QDialog& d) {
            // The dialog is resized first, so the basis change and the geometry read below use the
            // new size.
            d.resize(size);
            auto* basis = d.findChild<QComboBox*>(QStringLiteral("cb2"));
            basis->setFocus();
            // The basis starts at index 0 and each Down moves it one step; the currentIndex check
            // proves the keys landed.
            for (int i = 0; i < value; ++i)
                Clerk::Key(Qt::Key_Down);
            QCOMPARE(basis->currentIndex(), value);
            auto* view = d.findChild<QChartView*>(QStringLiteral("dbtx"));
            // Lets the chart lay itself out again after the resize and the basis change before any
            // geometry is read.
            QCoreApplication::processEvents();
            auto* pie = qobject_cast<QPieSeries*>(view->chart()->series().value(0));
            QVERIFY(pie);
            for (int i = 0; i < pie->count(); ++i) {
                QPieSlice* s = pie->slices().at(i);
                // Only shown labels are collected, so a hidden label is missing from the list the
                // row expects.
                if (s->isLabelVisible())
                    labels << Clerk::Rendered(s->label());
                if (s->isExploded()) {
                    pulled = i;
                    QCOMPARE(s->explodeDistanceFactor(), 0.45);
                }
            }
            // The slices and their labels as drawn: inside the plot area,
            // which the chart clips its series to.
            const QRectF area = view->chart()->mapToScene(view->chart()->plotArea()).boundingRect();
            // Slices are told apart by their class name ending in PieSliceItem, labels by text
            // matching a collected label; every other item is skipped.
            for (QGraphicsItem* item : view->scene()->items()) {
                QGraphicsObject* o = item->toGraphicsObject();
                auto* text = qgraphicsitem_cast<QGraphicsTextItem*>(item);
                const bool slice =
                    o && QByteArray(o->metaObject()->className()).endsWith("PieSliceItem");
                const bool label = text && labels.contains(text->toPlainText());
                if (!slice && !label)
                    continue;
                const QRectF r = item->sceneBoundingRect();
                // A hidden item, or one whose scene rectangle sticks out of the plot area, is
                // listed with its geometry and the area's for the failure message.
                if (!item->isVisible() || !area.contains(r))
                    outside << QStringLiteral("%1 %2 at %3,%4 %5x%6 in %7,%8 %9x%10")
                                   .arg(slice ? QStringLiteral("slice") : text->toPlainText())
                                   .arg(item->isVisible() ? QString() : QStringLiteral("(hidden)"))
                                   .arg(r.x())
                                   .arg(r.y())
                                   .arg(r.width())
                                   .arg(r.height())
                                   .arg(area.x())
                                   .arg(area.y())
                                   .arg(area.width())
                                   .arg(area.height());
            }
            Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
        });
        Clerk::Click(button(w, "BChart"));
        QTEST(labels, "labels");
        QTEST(pulled, "pulled");
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
    }
}

void TestTradeWindows::summaryDoubleClickOpensTheDetail()
{
    Reports::ConditionSet c = march();
    // Restricted to approved bills, with the 客户汇总 list setting, the March summary has two rows.
    c.sh = Reports::ShState::Approved;
    c.SetList(0, 1, QStringLiteral("客户汇总"));
    TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("xs_outhz"), c);
    QVERIFY(Clerk::Show(w));
    QCOMPARE(w->Adofind->RecordCount(), 2);
    // Double-clicking the second row's customer opens the detail window for that row; both detail
    // lines belong to out2.
    QVERIFY(Clerk::DoubleClickCell(w->DBGridEh1, 1, QStringLiteral("Khname")));
    TBaseMdifindGofrm* detail = ReportWindow(QStringLiteral("xs_outmx"));
    QVERIFY(detail);
    QVERIFY(Clerk::Show(detail));
    QCOMPARE(detail->Adofind->RecordCount(), 2);
    for (int r = 0; r < 2; ++r)
        QCOMPARE(detail->Adofind->Value(r, QStringLiteral("Billnum")).toString(), m_bills["out2"]);
}

void TestTradeWindows::priceAnalysisWithoutGoodsWritesNothing()
{
    // The dialog must stay visible after the refused search, so its state is read before Btclose
    // is clicked.
    bool stillOpen = false;
    QString shown;
    Clerk::OnNextDialog([&](QDialog& d) {
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("GoFind")));
        shown = m_ui->lastInfo();
        stillOpen = d.isVisible();
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
    });
    // The condition dialog is closed without a search, so the call returns 0 and no price analysis
    // window is created.
    QCOMPARE(ShowReportCond(QStringLiteral("cg_jgfxlist"), QStringLiteral("MainFrm")), 0);
    QCOMPARE(shown, QStringLiteral("必须选择一个商品！"));
    QVERIFY(stillOpen);
    QVERIFY(!ReportWindow(QStringLiteral("cg_jgfxlist")));
}

void TestTradeWindows::everyWindowAtBothSizes_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("size");
    for (const char* key : kAllKeys) {
        // kSmallScreen and kLargeScreen are the sizes the row names give, so each window is opened
        // at both.
        QTest::addRow("%s 1024x768", key) << QString::fromLatin1(key) << kSmallScreen;
        QTest::addRow("%s 1600x1000", key) << QString::fromLatin1(key) << kLargeScreen;
    }
}

void TestTradeWindows::everyWindowAtBothSizes()
{
    QFETCH(QString, key);
    QFETCH(QSize, size);
    Reports::ConditionSet c = march();
    // The price analysis follows one goods.
    if (key == QLatin1String("cg_jgfxlist"))
        c.goods.code = QStringLiteral("GS00002");
    TBaseMdifindGofrm* w = OpenReportList(key, c);
    CheckReportWindowAt(w, size);
}

// The windows and charts need a full QApplication, hence QTEST_MAIN and not the GUI-less main.
QTEST_MAIN(TestTradeWindows)
#include "tst_tradewindows.moc"
