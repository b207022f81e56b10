/*
 * Drives the business analysis report windows over the seed loaded once in initTestCase. Each test
 * builds a fresh QMdiArea at one of two sizes, installs it with SetMdiArea, opens a report by key
 * through OpenReportList, then works its filter bar and grid through Clerk. rowOf finds a
 * statement row by its item and detail codes, and typeFebruary sets February 2024 on either kind
 * of bar. cleanup deletes every report window by key, then the area's remaining sub windows, and
 * uninstalls the area before freeing it, so each test starts with nothing open.
 */
#include "BaseMdiFindGo.h"
#include "BaseModfindCond.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "Engine.h"
#include "MemberList.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "ReportSeed.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "SysPubUi.h"
#include "TestDb.h"
#include "Watchdog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QJsonDocument>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

// The business analysis windows as a clerk uses them, over a shop's January
// and February money (seeds/funds.json): the statements with their filter
// bars, in a main window's area of either screen size, their drill-downs,
// colours and read errors, and the monthly sales statistics' dialog.
class TestAnalysisWindows : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();
    void statementsRunWhenOpened_data();
    void statementsRunWhenOpened();
    void reversedRangeRefused_data();
    void reversedRangeRefused();
    void assetRowsOpenTheirReports_data();
    void assetRowsOpenTheirReports();
    void rowColours_data();
    void rowColours();
    void readErrorShown_data();
    void readErrorShown();
    void monthlySalesByYearAndMonths();

private:
    // Returns the shown report window for a key in a fresh area of the given size, or null.
    TBaseMdifindGofrm* openIn(const QString& key, QSize size);
    // m_db and m_ui live for the whole case; m_area is rebuilt by openIn and freed by cleanup.
    std::unique_ptr<TestDb> m_db;
    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<QMdiArea> m_area;
};

namespace {

// A shop's two screens, less the main window's menu, tool bar and status
// bar.
const QSize kSmall(1024, 768 - 80);
const QSize kLarge(1600, 1000 - 80);

// Every report key a test may open; cleanup deletes the window of each.
const char* const kKeys[] = {"tj_jyzk",  "tj_zcfz",  "tj_monjyzk", "tj_monywje",   "zj_bankmx",
                             "zj_yskhz", "zj_yfkhz", "zj_bankhz",  "ck_goodsiohz", "tj_yearxstj"};

int rowOf(const DataSet* rows, const QString& code, const QString& detail = {})
{
    // Returns the first row whose trimmed item code and detail code both match, or -1; the empty
    // default detail picks a row with no detail.
    for (int r = 0; r < rows->RecordCount(); ++r)
        if (rows->Value(r, QStringLiteral("itemstype")).toString().trimmed() == code &&
            rows->Value(r, QStringLiteral("itemsmxtype")).toString().trimmed() == detail)
            return r;
    return -1;
}

QColor background(DbGrid* grid, int row)
{
    // Column 1's background role; an invalid QColor when the model gives none.
    return grid->model()->index(row, 1).data(Qt::BackgroundRole).value<QColor>();
}

double sumOf(const DataSet* rows, const QString& field)
{
    double s = 0;
    for (int r = 0; r < rows->RecordCount(); ++r)
        s += rows->Value(r, field).toDouble();
    return s;
}

// A date put into a date box (set-up, as the other report tests do).
void typeDate(QDateEdit* box, const QDate& d)
{
    box->setDate(d);
}

// February 2024 (or from February 2024 to `to`) typed into the bar, then
// 查询 clicked.
void typeFebruary(TBaseMdifindGofrm* w, const QDate& to = QDate(2024, 2, 29))
{
    // Year-based windows have a Years spin box and a lowercase btfind button; for them only the
    // year is set and `to` is ignored.
    if (auto* years = w->findChild<QSpinBox*>(QStringLiteral("Years"))) {
        Clerk::TypeInto(years, QStringLiteral("2024"));
        Clerk::Click(w->findChild<QPushButton*>(QStringLiteral("btfind")));
        return;
    }
    // Date-based windows take the range in sDate and eDate and run on BtFind.
    typeDate(w->findChild<QDateEdit*>(QStringLiteral("sDate")), QDate(2024, 2, 1));
    typeDate(w->findChild<QDateEdit*>(QStringLiteral("eDate")), to);
    Clerk::Click(w->findChild<QPushButton*>(QStringLiteral("BtFind")));
}

} // namespace

void TestAnalysisWindows::initTestCase()
{
    // SQL functions and every report and grid design are registered before the database and the
    // windows are made.
    Engine::InstallSqlFunctions();
    RegisterAllReports();
    RegisterReportGridDesigns();
    RegisterMemberGridDesigns();
    m_db = std::make_unique<TestDb>();
    {
        // Pauses the watchdog while the seed loads, so a long load isn't taken for a frozen loop.
        Watchdog::Pause pause;
        LoadReportSeed(m_db->dm->ADOConnMain, "funds");
    }
    // A failed seed leaves the case failed here, before the UI is scripted.
    if (QTest::currentTestFailed())
        return;
    m_ui = std::make_unique<ScriptedUi>();
}

void TestAnalysisWindows::cleanup()
{
    // Report windows go first, by key; whatever remains in the area, such as the member list, goes
    // with its sub windows.
    for (const char* key : kKeys)
        delete ReportWindow(QLatin1String(key));
    if (m_area) {
        for (QMdiSubWindow* sub : m_area->subWindowList())
            delete sub;
        // The area is uninstalled before it is freed, so nothing opens into a deleted area.
        SetMdiArea(nullptr);
        m_area.reset();
    }
    Clerk::ResetDialogs();
}

TBaseMdifindGofrm* TestAnalysisWindows::openIn(const QString& key, QSize size)
{
    // Each call builds a new area at the given size, replacing any earlier one.
    m_area = std::make_unique<QMdiArea>();
    m_area->resize(size);
    m_area->show();
    // Waits until the area is exposed, so the window is laid out at its real size; returns null if
    // it never is.
    if (!QTest::qWaitForWindowExposed(m_area.get()))
        return nullptr;
    SetMdiArea(m_area.get());
    // An empty ConditionSet, as when the window is opened from the menu.
    TBaseMdifindGofrm* w = OpenReportList(key, Reports::ConditionSet());
    if (!w || !Clerk::Show(w))
        return nullptr;
    return w;
}

void TestAnalysisWindows::statementsRunWhenOpened_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("code");  // the row looked at (itemised), or a month
    QTest::addColumn<QString>("field"); // its field
    QTest::addColumn<double>("value");  // in February 2024
    QTest::addColumn<int>("rows");
    struct Row
    {
        const char* key;
        const char* code;
        const char* field;
        double value;
        int rows;
    };
    // Every item of the business condition analysis, whatever happened; the
    // expenses of February; the accounts' money at its end (826 + 230 + 0);
    // the expense month of the operating condition and business amounts.
    const Row rows[] = {{"tj_jyzk", "FARE", "Nowsum", 70, 22},
                        {"tj_zcfz", "ZHZZ", "Qmsum", 1040, 13},
                        {"tj_monjyzk", "2", "fareout", 70, 2},
                        {"tj_monywje", "2", "faresum", 70, 2}};
    // Each row is added once per screen size, named like "tj_jyzk 1024x768", giving eight rows.
    for (const Row& r : rows)
        for (const auto& [name, size] : {std::pair{"1024x768", kSmall}, {"1600x1000", kLarge}})
            QTest::addRow("%s %s", r.key, name)
                << QString::fromLatin1(r.key) << size << QString::fromLatin1(r.code)
                << QString::fromLatin1(r.field) << r.value << r.rows;
}

void TestAnalysisWindows::statementsRunWhenOpened()
{
    QFETCH(QString, key);
    QFETCH(QSize, size);
    QFETCH(QString, code);
    QFETCH(QString, field);
    QFETCH(double, value);
    QFETCH(int, rows);
    TBaseMdifindGofrm* w = openIn(key, size);
    QVERIFY(w);
    // Opened from the menu it has run with its default range.
    QVERIFY(w->Adofind->IsOpen());
    // Today's date comes from the server as yyyy-MM-dd, and the default ranges follow it.
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    // Year windows open on this year, months 1 to 12; date windows open on the first of this month
    // to today, already with their full row count.
    if (auto* years = w->findChild<QSpinBox*>(QStringLiteral("Years"))) {
        QCOMPARE(years->value(), today.year());
        QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("sMon"))->currentText(),
                 QStringLiteral("1"));
        QCOMPARE(w->findChild<QComboBox*>(QStringLiteral("eMon"))->currentText(),
                 QStringLiteral("12"));
    } else {
        QCOMPARE(w->findChild<QDateEdit*>(QStringLiteral("sDate"))->date(),
                 QDate(today.year(), today.month(), 1));
        QCOMPARE(w->findChild<QDateEdit*>(QStringLiteral("eDate"))->date(), today);
        QCOMPARE(w->Adofind->RecordCount(), rows);
    }
    // The bar fits the window at either size.
    QWidget* bar = w->findChild<QWidget*>(QStringLiteral("FilterBar"));
    QVERIFY(bar);
    // The bar's right edge, mapped into the window, must not pass the window's width.
    QVERIFY(bar->mapTo(w, QPoint(bar->width(), 0)).x() <= w->width());
    QVERIFY(w->DBGridEh1->height() > 200);

    typeFebruary(w);
    // The row count is the same after the February query.
    QCOMPARE(w->Adofind->RecordCount(), rows);
    int r = -1;
    // Itemised statements are searched by item code; monthly ones by the Months field, keeping the
    // last match.
    if (w->Adofind->FieldIndex(QStringLiteral("itemstype")) >= 0)
        r = rowOf(w->Adofind, code);
    else
        for (int i = 0; i < w->Adofind->RecordCount(); ++i)
            if (w->Adofind->Value(i, QStringLiteral("Months")).toString() == code)
                r = i;
    QVERIFY(r >= 0);
    // The value in February 2024, e.g. 70 for FARE's Nowsum in tj_jyzk.
    QCOMPARE(w->Adofind->Value(r, field).toDouble(), value);

    // Opened again from the menu: back to the default range, run at once.
    OpenReportList(key, Reports::ConditionSet());
    QVERIFY(w->Adofind->IsOpen());
    if (auto* sDate = w->findChild<QDateEdit*>(QStringLiteral("sDate")))
        QCOMPARE(sDate->date(), QDate(today.year(), today.month(), 1));
}

void TestAnalysisWindows::reversedRangeRefused_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("business condition") << "tj_jyzk";
    QTest::newRow("assets and liabilities") << "tj_zcfz";
}

void TestAnalysisWindows::reversedRangeRefused()
{
    QFETCH(QString, key);
    TBaseMdifindGofrm* w = openIn(key, kSmall);
    QVERIFY(w);
    auto* sDate = w->findChild<QDateEdit*>(QStringLiteral("sDate"));
    auto* eDate = w->findChild<QDateEdit*>(QStringLiteral("eDate"));
    // Start after end: 29 February to 1 February.
    typeDate(sDate, QDate(2024, 2, 29));
    // Backspace does nothing in a date box.
    Clerk::Click(sDate);
    Clerk::Key(Qt::Key_Backspace);
    QCOMPARE(sDate->date(), QDate(2024, 2, 29));
    typeDate(eDate, QDate(2024, 2, 1));
    // Cleared so that the message read next comes from this click.
    m_ui->clear();
    Clerk::Click(w->findChild<QPushButton*>(QStringLiteral("BtFind")));
    QCOMPARE(m_ui->lastInfo(), QStringLiteral("查询起始日期不能大于结束日期！"));
    // Focus returns to the start date box.
    QCOMPARE(Clerk::Focused(), static_cast<QWidget*>(sDate));
}

void TestAnalysisWindows::assetRowsOpenTheirReports_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<bool>("doubleClick"); // else 明细数据
    QTest::addColumn<QString>("opens");    // empty: nothing
    QTest::addColumn<QString>("field");    // summed over the opened rows…
    QTest::addColumn<QString>("rowField"); // …equals this field of the row
    QTest::newRow("an account: its ledger closes at its end value")
        << "ZHMX"
        << "BK00001" << true << "zj_bankmx"
        << ""
        << "Qmsum";
    QTest::newRow("the accounts: the balance list") << "ZHZZ"
                                                    << "" << false << "zj_bankhz"
                                                    << "BankBal"
                                                    << "Qmsum";
    QTest::newRow("receivables: every customer's summary, stopped ones too")
        << "YSZK"
        << "" << true << "zj_yskhz"
        << "BalSum"
        << "Qmsum";
    QTest::newRow("receivables' start: the summary's openings") << "YSZK"
                                                                << "" << false << "zj_yskhz"
                                                                << "FirstSum"
                                                                << "Qcsum";
    QTest::newRow("payables") << "YFZK"
                              << "" << false << "zj_yfkhz"
                              << "BalSum"
                              << "Qmsum";
    QTest::newRow("a warehouse: its goods summary") << "CKMX"
                                                    << "CK00001" << true << "ck_goodsiohz"
                                                    << "oversum"
                                                    << "Qmsum";
    QTest::newRow("the asset total opens nothing") << "ZCZE"
                                                   << "" << false << ""
                                                   << ""
                                                   << "";
    QTest::newRow("stored value: the member list") << "HYCZ"
                                                   << "" << true << "TZ_Memberfrm"
                                                   << ""
                                                   << "";
}

void TestAnalysisWindows::assetRowsOpenTheirReports()
{
    QFETCH(QString, code);
    QFETCH(QString, detail);
    QFETCH(bool, doubleClick);
    QFETCH(QString, opens);
    QFETCH(QString, field);
    QFETCH(QString, rowField);
    TBaseMdifindGofrm* w = openIn(QStringLiteral("tj_zcfz"), kLarge);
    QVERIFY(w);
    // Up to today, so that the balance list's kept balances are the values
    // at the end.
    typeFebruary(w, QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd")));
    const int r = rowOf(w->Adofind, code, detail);
    QVERIFY(r >= 0);
    // A single click first makes the row current, and BMxSee acts on that row.
    QVERIFY(Clerk::ClickCell(w->DBGridEh1, r, QStringLiteral("itemsname")));
    // The sub windows are counted first, so a drill-down that opens nothing leaves the count
    // unchanged.
    const int before = int(m_area->subWindowList().size());
    if (doubleClick)
        QVERIFY(Clerk::DoubleClickCell(w->DBGridEh1, r, QStringLiteral("itemsname")));
    else
        Clerk::Click(w->BMxSee);
    if (opens.isEmpty()) {
        // Nothing opened: the same number of sub windows.
        QCOMPARE(int(m_area->subWindowList().size()), before);
        return;
    }
    // Names starting with TZ_ are windows that are not reports, found as the area's active sub
    // window by object name.
    if (opens.startsWith(QLatin1String("TZ_"))) {
        // A window that is not a report: the member list.
        QCOMPARE(int(m_area->subWindowList().size()), before + 1);
        QMdiSubWindow* sub = m_area->activeSubWindow();
        QVERIFY(sub && sub->widget());
        QCOMPARE(sub->widget()->objectName(), opens);
        return;
    }
    // A report drill-down is found by key and must have rows.
    TBaseMdifindGofrm* t = ReportWindow(opens);
    QVERIFY(t);
    QVERIFY(Clerk::Show(t));
    QVERIFY(t->Adofind->RecordCount() > 0);
    // The clicked row's value, e.g. Qmsum of ZHZZ, which the opened report must reproduce.
    const double expected = w->Adofind->Value(r, rowField).toDouble();
    if (field.isEmpty()) {
        // A ledger: its closing row.
        const int last = t->Adofind->RecordCount() - 1;
        QCOMPARE(t->Adofind->Value(last, QStringLiteral("BalSum")).toDouble(), expected);
    } else {
        // Otherwise the field is summed over all the opened rows: for ZHZZ, BankBal over the
        // balance list.
        QCOMPARE(sumOf(t->Adofind, field), expected);
    }
}

void TestAnalysisWindows::rowColours_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QColor>("colour"); // invalid: the grid's own
    QTest::newRow("income heading") << "tj_jyzk"
                                    << "SR"
                                    << "" << QColor(254, 244, 180);
    QTest::newRow("expense heading") << "tj_jyzk"
                                     << "ZC"
                                     << "" << QColor(254, 244, 180);
    QTest::newRow("income total") << "tj_jyzk"
                                  << "SRZE"
                                  << "" << QColor(225, 254, 171);
    QTest::newRow("profit") << "tj_jyzk"
                            << "XSLR"
                            << "" << QColor(225, 254, 171);
    QTest::newRow("an item") << "tj_jyzk"
                             << "FARE"
                             << "" << QColor();
    QTest::newRow("stock item") << "tj_zcfz"
                                << "CKZZ"
                                << "" << QColor(252, 247, 194);
    QTest::newRow("a warehouse") << "tj_zcfz"
                                 << "CKMX"
                                 << "CK00001" << QColor();
    QTest::newRow("liability total") << "tj_zcfz"
                                     << "FZZE"
                                     << "" << QColor(217, 255, 206);
}

void TestAnalysisWindows::rowColours()
{
    QFETCH(QString, key);
    QFETCH(QString, code);
    QFETCH(QString, detail);
    QFETCH(QColor, colour);
    TBaseMdifindGofrm* w = openIn(key, kSmall);
    QVERIFY(w);
    // The row is found in the default range the window opened with; no query is typed.
    const int r = rowOf(w->Adofind, code, detail);
    QVERIFY(r >= 0);
    const QColor shown = background(w->DBGridEh1, r);
    // An invalid expected colour accepts no colour, or any colour except the two heading colours.
    if (colour.isValid())
        QCOMPARE(shown, colour);
    else
        QVERIFY(!shown.isValid() ||
                (shown != QColor(254, 244, 180) && shown != QColor(252, 247, 194)));
}

void TestAnalysisWindows::readErrorShown_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("plain"); // "数据读取错误，请重新登陆！", else the SQL text
    QTest::newRow("monthly business amounts") << "tj_monywje" << true;
    QTest::newRow("monthly operating condition") << "tj_monjyzk" << true;
    QTest::newRow("assets and liabilities") << "tj_zcfz" << true;
    QTest::newRow("business condition") << "tj_jyzk" << false;
}

void TestAnalysisWindows::readErrorShown()
{
    QFETCH(QString, key);
    QFETCH(bool, plain);
    TBaseMdifindGofrm* w = openIn(key, kSmall);
    QVERIFY(w);
    // The accounts ledger is gone for a moment: every statement reads it.
    ExecSqlOn(m_db->dm->ADOConnMain,
              QStringLiteral("ALTER TABLE V_BankAllList RENAME TO V_BankAllList_gone"));
    m_ui->clear();
    typeFebruary(w);
    ExecSqlOn(m_db->dm->ADOConnMain,
              QStringLiteral("ALTER TABLE V_BankAllList_gone RENAME TO V_BankAllList"));
    // Three windows show a fixed message; tj_jyzk shows the SQL error, which names the table.
    if (plain)
        QCOMPARE(m_ui->lastInfo(), QStringLiteral("数据读取错误，请重新登陆！"));
    else
        QVERIFY2(m_ui->lastInfo().contains(QStringLiteral("V_BankAllList")),
                 qPrintable(m_ui->lastInfo()));
    // No half-built rows.
    if (plain)
        QVERIFY(!w->Adofind->IsOpen() || w->Adofind->RecordCount() == 0);
}

void TestAnalysisWindows::monthlySalesByYearAndMonths()
{
    // 1 to 2 of 2024 by keys in the dialog's year and months.
    Clerk::OnNextDialog([](QDialog& d) {
        // The dialog's year and months are spin boxes, and its sdate date box is hidden.
        auto* years = d.findChild<QSpinBox*>(QStringLiteral("Years"));
        auto* from = d.findChild<QSpinBox*>(QStringLiteral("sYue"));
        auto* to = d.findChild<QSpinBox*>(QStringLiteral("eYue"));
        QVERIFY(years && from && to);
        QVERIFY(!d.findChild<QDateEdit*>(QStringLiteral("sdate"))->isVisible());
        // The start month defaults to 1, so only the year and the end month are typed.
        QCOMPARE(from->value(), 1);
        Clerk::TypeInto(years, QStringLiteral("2024"));
        Clerk::TypeInto(to, QStringLiteral("2"));
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("GoFind")));
    });
    // The dialog handler is armed before ShowReportCond opens the dialog.
    QCOMPARE(ShowReportCond(QStringLiteral("tj_yearxstj"), QStringLiteral("MainFrm")), 1);
    TBaseMdifindGofrm* w = ReportWindow(QStringLiteral("tj_yearxstj"));
    QVERIFY(w);
    QVERIFY(Clerk::Show(w));
    // Two rows: January and February.
    QCOMPARE(w->Adofind->RecordCount(), 2);
    // Row 1 is February: Yues 2, with sales of 8 in the seed.
    QCOMPARE(w->Adofind->Value(1, QStringLiteral("Yues")).toInt(), 2);
    QCOMPARE(w->Adofind->Value(1, QStringLiteral("xssum")).toDouble(), 8.0);
    // A start month after the end month is not refused: no rows.
    Clerk::OnNextDialog([](QDialog& d) {
        Clerk::TypeInto(d.findChild<QSpinBox*>(QStringLiteral("Years")), QStringLiteral("2024"));
        Clerk::TypeInto(d.findChild<QSpinBox*>(QStringLiteral("sYue")), QStringLiteral("3"));
        Clerk::TypeInto(d.findChild<QSpinBox*>(QStringLiteral("eYue")), QStringLiteral("2"));
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("GoFind")));
    });
    m_ui->clear();
    // Still 1 and no message, though the start month is after the end month.
    QCOMPARE(ShowReportCond(QStringLiteral("tj_yearxstj"), QStringLiteral("MainFrm")), 1);
    QVERIFY(m_ui->lastInfo().isEmpty());
    // After refreshing, the window holds no rows for months 3 to 2.
    Clerk::Click(w->Bref);
    QCOMPARE(w->Adofind->RecordCount(), 0);
}

QTEST_MAIN(TestAnalysisWindows)
#include "tst_analysiswindows.moc"
