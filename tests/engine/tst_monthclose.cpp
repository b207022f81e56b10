/*
 * Runs the month-end close and its reversal directly through CloseMonth and ReverseMonth, on a
 * small shop world loaded by Fixture::Run, and checks summaries, next-month openings, closed flags
 * and log rows against figures worked by hand. init gives each test a fresh TestDb and ScriptedUi.
 * load() adds the test's actions to the shared world, and CloseQuestions callbacks stand in for
 * the dialog's confirmation, price prompts and progress. Concurrency cases use a second
 * connection, a second thread or a forked process to hold the close lock or leave the closing
 * mark, and check which postings of the marked month get through. closeRows() takes a snapshot of
 * what a close writes, so a reversed and repeated close can be compared with a single one.
 */
#include "Connection.h"
#include "Cost.h"
#include "Engine.h"
#include "EngineSql.h"
#include "Fixture.h"
#include "MonthClose.h"
#include "MonthSums.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <atomic>
#include <cmath>
#include <csignal>
#include <map>
#include <optional>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

using namespace Engine;
using Engine::Sql::One;

// The month-end close and its reversal through their work functions, on
// small worlds whose figures are worked by hand.
class TestMonthClose : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void mainRoad();
    void nextMonthsFirstDayStaysOut();
    void businessAmountsByMonth();
    void closeReverseCloseIsOneClose();
    void decemberIntoJanuary();
    void refusals_data();
    void refusals();
    void missingPrices();
    void negativeOpeningAdjusted();
    void openingRowsOfAllKeysAsKeyByKey();
    void postingsRefusedWhileClosing();
    void staleMarkCleared();
    void closeKilledAfterItsMarkBlocksNothing();
    void billSavedJustBeforeTheMarkRefusedBeforeRecosting();
    void stoppedBeforeTheFinalPhaseLeavesTheMonthOpen();
    void twoClosesAtOnceCloseOnce();
    void generatedMoneyBillCheckedAgainstThePeriod_data();
    void generatedMoneyBillCheckedAgainstThePeriod();
    void fixtureSteps();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    // Reads one value as a number, with optional bound parameters.
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    QString text(const QString& sql, const Binds& b = {})
    {
        // Trimmed, so fixed-width text columns compare equal to plain strings.
        return ScalarOn(db(), sql, b).toString().trimmed();
    }
    // Loads the shop world plus `actions`; returns the results.
    std::vector<QJsonObject> load(const QString& actions, const QString& options = {},
                                  const QString& openingStock = {});
    // February's opening quantity, amount and price of G1 in C1.
    QList<double> februaryOpening()
    {
        // Reads the carried-over row for G1 in C1 dated the first of February, which the close
        // writes.
        const Engine::Sql::Row o = One(db(),
                                       QStringLiteral("SELECT Lastquan, Lastsum, Lastprice FROM "
                                                      "V_MonOverGoods WHERE Mons = ? AND Goodsnum "
                                                      "= 'G1' AND Cknum = 'C1'"),
                                       {QDate(2024, 2, 1)});
        return {o.value(0).toDouble(), o.value(1).toDouble(), o.value(2).toDouble()};
    }
    // Every row of the tables the close writes, apart from the moments of
    // writing: what one close leaves.
    QStringList closeRows();
    // Confirms every question. The other questions are left as CloseQuestions sets them by
    // default; tests that need price or progress answers set their own.
    static CloseQuestions yes()
    {
        CloseQuestions q;
        q.confirm = [](const QString&) { return true; };
        return q;
    }
    // Released after ui in cleanup, so the scripted UI goes before its database.
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
};

namespace {
// Tolerance for amounts read as doubles, such as averaged prices.
bool near(double a, double b)
{
    return std::fabs(a - b) < 1e-6;
}

// A purchase paid at once (its payment is dated by the server's clock, far
// after January), a sale, and a purchase in February.
const char* kShopActions = R"([
  {"do": "save", "name": "in1", "code": "CGRK",
   "header": {"Billdate": "2024-01-05", "InBilltype": "采购入库", "InBilltypenum": 0,
              "GysNum": "S1", "PaySum": 70, "Banknum": "B1"},
   "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 10, "Price": 7}]},
  {"do": "approve", "bill": "in1"},
  {"do": "save", "name": "out1", "code": "XSCK",
   "header": {"Billdate": "2024-01-10", "OutBilltype": "销售出库", "OutBilltypenum": 0,
              "KhNum": "K1"},
   "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 5, "Price": 12}]},
  {"do": "approve", "bill": "out1"},
  {"do": "save", "name": "in2", "code": "CGRK",
   "header": {"Billdate": "2024-02-03", "InBilltype": "采购入库", "InBilltypenum": 0,
              "GysNum": "S1"},
   "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 2, "Price": 8}]},
  {"do": "approve", "bill": "in2"}
])";
} // namespace

// The SQL functions are installed before the database opens, and each test starts from an empty
// account set.
void TestMonthClose::init()
{
    InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
}

// ui is released before the database it may use.
void TestMonthClose::cleanup()
{
    ui.reset();
    t.reset();
}

// The world has two goods, two warehouses, a supplier, a customer and one account holding 1000.
// The default opening stock is G1 in C1, 10 at 5 = 50.
std::vector<QJsonObject> TestMonthClose::load(const QString& actions, const QString& options,
                                              const QString& openingStock)
{
    // %1 is put after IsFStock, so extra options must begin with a comma. A null openingStock
    // gives the default row, while an empty but non-null string gives no opening rows at all.
    const QString json =
        QStringLiteral(
            R"({"options": {"IsSysStat": 1, "StatDate": "2024-01-01", "NowDate": "2024-01-01",
                 "IsFStock": 0 %1},
       "goods": [{"Goodsnum": "G1", "Goodsname": "螺丝", "Units": "个", "Hstypenum": 0},
                 {"Goodsnum": "G2", "Goodsname": "扳手", "Units": "把", "Hstypenum": 0}],
       "warehouses": [{"cknum": "C1", "ckname": "一号库"}, {"cknum": "C2", "ckname": "二号库"}],
       "suppliers": [{"gysnum": "S1", "gysname": "甲"}],
       "customers": [{"khnum": "K1", "khname": "乙"}],
       "accounts": [{"Banknum": "B1", "Bankname": "基本户", "QcBankBal": 1000}],
       "openingStock": [%2],
       "actions": %3})")
            .arg(options,
                 openingStock.isNull()
                     ? QStringLiteral(
                           R"({"Goodsnum": "G1", "Cknum": "C1", "Quantity": 10, "Price": 5})")
                     : openingStock,
                 actions);
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &err);
    // Malformed JSON here is a mistake in the test itself, so the whole run stops.
    if (doc.isNull())
        qFatal("fixture: %s", qPrintable(err.errorString()));
    const std::vector<QJsonObject> out = Fixture::Run(db(), doc.object());
    // Refused steps are only logged; each caller decides whether they matter.
    for (const QJsonObject& r : out)
        if (!r.value(QStringLiteral("ok")).toBool())
            qWarning("%s", QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    return out;
}

// Every row becomes "table|value|…", ordered by its first two columns, with numbers at four
// decimals and text trimmed. Timestamp columns are left out, so two closes of the same books give
// equal lists.
QStringList TestMonthClose::closeRows()
{
    QStringList out;
    const char* tables[][2] = {
        {"V_MonAllSum", "MonsQJ, QcStocksum, NowStockInsum, NowStockOutsum, QmStocksum, QcBanksum, "
                        "QmBanksum, bankNowin, bankNowout, QcNoGetsum, QmNoGetsum, QcNoPaysum, "
                        "QmNoPaysum"},
        {"V_MonWl", "MonsQJ, khnum, gysnum, FirGet, NowGet, YesGet, LastGet, FirPay, NowPay, "
                    "YesPay, LastPay"},
        {"V_MonGoods", "MonsQJ, Goodsnum, FirQuan, Firsum, InQuan, InSum, OutQuan, OutSum, "
                       "LastQuan, LastSum"},
        {"V_MonJyzk", "MonsQJ, Xssr, Xscb, XSLr, Qtrk, QTck, Allzc, Allsr"},
        {"V_MonYwSum", "MonsQJ, Insum, Outsum, paysum, getsum"},
        {"V_MonXsSum", "MonsQJ, Xsquan, Xssum, Xscbsum, sjsum, sjcbsum, lrsum"},
        {"V_MonOverGoods", "Mons, Goodsnum, Cknum, batchnum, Lastquan, Lastsum, Lastprice"},
        {"V_GoodsAllList", "Billnum, goodsnum, IsSetAcc, Outcbsum, incbsum"},
        {"V_BankAllList", "Billnum, IsSetAcc, GetSum"},
        {"B_GoodsIn", "Billnum, IsSetAcc"},
        {"V_Stock", "Goodsnum, Cknum, Quantity, Allsum"},
    };
    // The table and column names come from the fixed list above.
    for (const auto& tc : tables) {
        QSqlQuery q = RunQuery(db(), QStringLiteral("SELECT %1 FROM %2 ORDER BY 1, 2")
                                         .arg(QLatin1String(tc[1]), QLatin1String(tc[0])));
        while (q.next()) {
            QStringList row{QLatin1String(tc[0])};
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                bool isNum = false;
                // A value that parses as a number is formatted the same way whatever its column
                // type, so 90 and 90.0 compare equal; NULL stays empty.
                const double d = v.toString().toDouble(&isNum);
                row << (isNum && !v.isNull() ? QString::number(d, 'f', 4) : v.toString().trimmed());
            }
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

void TestMonthClose::mainRoad()
{
    load(QString::fromUtf8(kShopActions));
    // The January world: opening 10 at 5, a receipt of 10 at 7 paid at once, a sale of 5 at 12 on
    // credit, and a February receipt of 2 at 8.
    const CloseResult r = CloseMonth(db(), QStringLiteral("Admin"), 2, yes());
    QCOMPARE(int(r.kind), int(CloseResult::Done));
    QCOMPARE(r.message, QStringLiteral("结账完成！ 当前业务月度期间：2024-02"));
    // The open month moves on to February, and the closing mark is gone once the close is done.
    QCOMPARE(ReadAcctPeriod(db()).nowDate, QDate(2024, 2, 1));
    QVERIFY(!ReadAcctPeriod(db()).closingMonth.isValid());

    // Opening 10 at 5, in 10 at 7: 20 at 6; out 5 at 6 = 30; 15 and 90 left.
    QCOMPARE(num("SELECT Outcbsum FROM V_GoodsAllList WHERE billtypenum = 'XSCK'"), 30.0);
    // The sale's line carries the same cost as its ledger row.
    QCOMPARE(num("SELECT CbSum FROM B_GoodsOutList"), 30.0);
    QCOMPARE(februaryOpening(), (QList<double>{15, 90, 6}));

    // The six summaries.
    const Engine::Sql::Row a =
        One(db(), QStringLiteral("SELECT * FROM V_MonAllSum WHERE MonsQJ = '2024-01'"));
    // Stock 50 + 70 − 30 = 90. Receivable 60 is the credit sale; payable 70 is the receipt, since
    // its payment is dated later.
    const std::pair<const char*, double> all[] = {{"QcStocksum", 50},
                                                  {"NowStockInsum", 70},
                                                  {"NowStockOutsum", 30},
                                                  {"QmStocksum", 90},
                                                  // The purchase paid at once names the account but
                                                  // moves no money; its payment is dated later.
                                                  {"QcBanksum", 1000},
                                                  {"QmBanksum", 1000},
                                                  {"bankNowin", 0},
                                                  {"bankNowout", 0},
                                                  {"QcNoGetsum", 0},
                                                  {"QmNoGetsum", 60},
                                                  {"QcNoPaysum", 0},
                                                  {"QmNoPaysum", 70}};
    for (const auto& [col, v] : all)
        QVERIFY2(near(a.value(QLatin1String(col)).toDouble(), v), col);
    // One row each for K1 and S1.
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonWl WHERE MonsQJ = '2024-01'"), 2.0);
    QCOMPARE(num("SELECT NowGet FROM V_MonWl WHERE khnum = 'K1'"), 60.0);
    QCOMPARE(num("SELECT LastPay FROM V_MonWl WHERE gysnum = 'S1'"), 70.0);
    // The customer's row names no supplier.
    QCOMPARE(text("SELECT gysnum FROM V_MonWl WHERE khnum = 'K1'"), QString());
    const Engine::Sql::Row g =
        One(db(), QStringLiteral("SELECT * FROM V_MonGoods WHERE Goodsnum = 'G1'"));
    const std::pair<const char*, double> goods[] = {
        {"FirQuan", 10}, {"Firsum", 50}, {"InQuan", 10},   {"InSum", 70},
        {"OutQuan", 5},  {"OutSum", 30}, {"LastQuan", 15}, {"LastSum", 90}};
    for (const auto& [col, v] : goods)
        QVERIFY2(near(g.value(QLatin1String(col)).toDouble(), v), col);
    // G2 gets a row too, although it never moved.
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonGoods"), 2.0); // every goods
    // Sales of 5 at 12 = 60, at a cost of 30: profit 30.
    QCOMPARE(num("SELECT Xssr FROM V_MonJyzk"), 60.0);
    QCOMPARE(num("SELECT Xscb FROM V_MonJyzk"), 30.0);
    QCOMPARE(num("SELECT XSLr FROM V_MonJyzk"), 30.0);
    QCOMPARE(num("SELECT Allsr FROM V_MonJyzk"), 60.0);
    QCOMPARE(num("SELECT Allzc FROM V_MonJyzk"), 30.0);
    QCOMPARE(num("SELECT Insum FROM V_MonYwSum"), 70.0);
    QCOMPARE(num("SELECT Outsum FROM V_MonYwSum"), 60.0);
    QCOMPARE(num("SELECT lrsum FROM V_MonXsSum"), 30.0);
    QCOMPARE(num("SELECT Xsquan FROM V_MonXsSum"), 5.0);

    // January's rows are closed, February's are not.
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsIn WHERE IsSetAcc = 1"), 1.0);
    QCOMPARE(num("SELECT IsSetAcc FROM B_GoodsIn WHERE Billdate = '2024-02-03'"), 0.0);
    // January's receipt and sale are marked closed; February's receipt stays open.
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE IsSetAcc = 1"), 2.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE IsSetAcc = 0"), 1.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsOut WHERE IsSetAcc = 1"), 1.0);
    // The close writes a log entry naming the closed month.
    QCOMPARE(text("SELECT Rem FROM Sys_logs WHERE Modname = '月度结账' AND Edittype = '结账'"),
             QStringLiteral("结账期间：2024-01"));

    // A closed bill refuses its unapproval, a bill dated in it its save.
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    const QString out1 = text("SELECT Billnum FROM B_GoodsOut");
    // The sale lies in the closed month, so its unapproval is refused.
    QVERIFY(!UnapproveBill(db(), QStringLiteral("XSCK"), out1, who).ok);
    // A receipt dated in January is refused on save once January is closed.
    Bill late{QStringLiteral("CGRK"), {}, {}, {}, {}, {}};
    late.header = {{QStringLiteral("Billdate"), QDate(2024, 1, 20)},
                   {QStringLiteral("GysNum"), QStringLiteral("S1")},
                   {QStringLiteral("InBilltypenum"), 0}};
    late.lines = {{{QStringLiteral("Goodsnum"), QStringLiteral("G1")},
                   {QStringLiteral("Cknum"), QStringLiteral("C1")},
                   {QStringLiteral("Quantity"), 1},
                   {QStringLiteral("BasicQuan"), 1},
                   {QStringLiteral("Unitsum"), 1}}};
    const Outcome s = SaveBill(db(), late, who);
    QVERIFY(!s.ok);
    QVERIFY2(s.message.contains(QStringLiteral("早于当前业务期间，无法保存！")),
             qPrintable(s.message));
}

// A bill dated the first day of the next month belongs to that month: the
// close leaves it out of the month it closes, of the next month's opening
// and of the month's summaries.
void TestMonthClose::nextMonthsFirstDayStaysOut()
{
    // Moves February's receipt to the first day of February.
    const QString actions =
        QString::fromUtf8(kShopActions)
            .replace(QStringLiteral("2024-02-03"), QStringLiteral("2024-02-01"));
    // Every step must succeed here, or the figures below mean nothing.
    for (const QJsonObject& r : load(actions))
        QVERIFY2(r.value(QStringLiteral("ok")).toBool(),
                 QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    QCOMPARE(int(CloseMonth(db(), QStringLiteral("Admin"), 2, yes()).kind), int(CloseResult::Done));
    // Opening 10 at 5, in 10 at 7, out 5 at 6: 15 and 90 carried; the 2 at 8
    // of February 1 are not.
    QCOMPARE(februaryOpening(), (QList<double>{15, 90, 6}));
    const Engine::Sql::Row g =
        One(db(), QStringLiteral("SELECT InQuan, InSum, LastQuan, LastSum FROM V_MonGoods WHERE "
                                 "MonsQJ = '2024-01' AND Goodsnum = 'G1'"));
    // January's receipts are only in1's 10 for 70; the 2 received on the first of February are not
    // counted.
    QCOMPARE(g.value(0).toDouble(), 10.0);
    QCOMPARE(g.value(1).toDouble(), 70.0);
    QCOMPARE(g.value(2).toDouble(), 15.0);
    QCOMPARE(g.value(3).toDouble(), 90.0);
    QCOMPARE(num("SELECT QmStocksum FROM V_MonAllSum WHERE MonsQJ = '2024-01'"), 90.0);
    QCOMPARE(num("SELECT Insum FROM V_MonYwSum WHERE MonsQJ = '2024-01'"), 70.0);
    // The bill of the first of February is left unclosed.
    QCOMPARE(num("SELECT IsSetAcc FROM B_GoodsIn WHERE Billdate = ?", {QDate(2024, 2, 1)}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE IsSetAcc = 0"), 1.0);
}

void TestMonthClose::businessAmountsByMonth()
{
    // Besides the shop's bills: a production issue (1 at 6) and a
    // stock-taking loss (1 of the 20 at 6 on average) in January, a product
    // receipt (3 at 4) in February. Its lines, and the sale's, carry their
    // bill's number in lower case.
    QString actions = QString::fromUtf8(kShopActions);
    // Drops the closing ']' of the shop's actions, so more actions can be appended to the same
    // array.
    actions.chop(1);
    actions += QStringLiteral(R"(,
  {"do": "save", "name": "pd1", "code": "CKPD",
   "header": {"Billdate": "2024-01-06", "Cknum": "C1"},
   "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 20, "BasicQuan": 20, "Price": 6,
              "PdQuan": 19, "PdBasicQuan": 19, "MoreQuan": -1, "MoreBasicQuan": -1,
              "PdPrice": 6, "PdBasicPrice": 6, "MoreUnitsum": -6}]},
  {"do": "approve", "bill": "pd1"},
  {"do": "save", "name": "ll1", "code": "SCLL",
   "header": {"Billdate": "2024-01-07", "Othbilltypenum": 0, "Othbilltype": "生产领料"},
   "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 1, "Price": 6}]},
  {"do": "approve", "bill": "ll1"},
  {"do": "save", "name": "rk1", "code": "CPRK",
   "header": {"Billdate": "2024-02-04"},
   "lines": [{"Goodsnum": "G2", "Cknum": "C1", "Quantity": 3, "Price": 4}]},
  {"do": "approve", "bill": "rk1"}
])");
    for (const QJsonObject& r : load(actions))
        QVERIFY2(r.value(QStringLiteral("ok")).toBool(),
                 QJsonDocument(r).toJson(QJsonDocument::Compact).constData());
    // Lower-cases the bill numbers on these line tables only, so sums that join lines to their
    // bills must still match when the two differ in case.
    for (const char* lines : {"B_CkMakeIOList", "B_GoodsOutList"})
        MustExec(db(), QStringLiteral("UPDATE %1 SET Billnum = LOWER(Billnum)").arg(lines));

    // A month alone is read bill by bill, a longer range by the lines summed
    // per bill first: the months come out the same either way.
    struct Month
    {
        int month;
        // Names are matched without regard to case; any column not listed must be 0.
        std::map<QString, double> amounts; // the others are 0
    };
    // January: receipt 70, sale 60, stock-taking loss 1 at 6 = 6, production issue 1 at 6 = 6.
    const Month jan{1,
                    {{QStringLiteral("Insum"), 70.0},
                     {QStringLiteral("outsum"), 60.0},
                     {QStringLiteral("pksum"), 6.0},
                     {QStringLiteral("scllsum"), 6.0}}};
    // February: receipt 2 at 8 = 16, product receipt 3 at 4 = 12.
    const Month feb{2, {{QStringLiteral("Insum"), 16.0}, {QStringLiteral("cprksum"), 12.0}}};
    const struct
    {
        QDate from, to;
        std::vector<Month> months;
    } ranges[] = {{QDate(2024, 1, 1), QDate(2024, 1, 31), {jan}},
                  {QDate(2024, 2, 1), QDate(2024, 2, 29), {feb}},
                  {QDate(2024, 1, 1), QDate(2024, 3, 31), {jan, feb}},
                  {QDate(2023, 12, 15), QDate(2024, 2, 10), {jan, feb}}};
    for (const auto& r : ranges) {
        const QByteArray range = r.from.toString(Qt::ISODate).toLatin1() + " to " +
                                 r.to.toString(Qt::ISODate).toLatin1();
        // Entries are compared in order, so months must come back in ascending order.
        const std::vector<MonthBusiness> m = MonthBusinessAmounts(db(), r.from, r.to);
        QCOMPARE(m.size(), r.months.size());
        for (size_t i = 0; i < m.size(); ++i) {
            QCOMPARE(m[i].year, 2024);
            QCOMPARE(m[i].month, r.months[i].month);
            for (const QString& col : MonthBusinessColumnNames()) {
                double want = 0;
                for (const auto& [name, v] : r.months[i].amounts)
                    if (name.compare(col, Qt::CaseInsensitive) == 0)
                        want = v;
                // The failure text names the range and the column.
                QVERIFY2(near(m[i].amount(col), want), range + " " + col.toLatin1());
            }
        }
        // The sale's cost: 5 at 6 on average.
        QVERIFY2(near(OperatingCostsOf(db(), r.from, r.to).salesCost, r.from.month() == 2 ? 0 : 30),
                 range);
    }
    // The named columns agree with the column count constant.
    QCOMPARE(MonthBusinessColumnNames().size(), kMonthBusinessColumns);
    // A range whose end is before its start gives nothing.
    QVERIFY(MonthBusinessAmounts(db(), QDate(2024, 3, 1), QDate(2024, 1, 1)).empty());
    // A month with no business gives no entry.
    QVERIFY(MonthBusinessAmounts(db(), QDate(2024, 3, 1), QDate(2024, 3, 31)).empty());
}

void TestMonthClose::closeReverseCloseIsOneClose()
{
    load(QString::fromUtf8(kShopActions));
    QCOMPARE(int(CloseMonth(db(), QStringLiteral("Admin"), 2, yes()).kind), int(CloseResult::Done));
    // Snapshot of one uninterrupted close, used at the end of the test.
    const QStringList once = closeRows();
    // Confirms only the exact question naming the month it returns to; any other prompt is
    // declined, and the reversal would fail.
    const CloseResult r = ReverseMonth(db(), QStringLiteral("Admin"), [](const QString& q) {
        return q == QStringLiteral("确认反结账吗？  反结账后业务期间将返回：2024-01期");
    });
    QCOMPARE(int(r.kind), int(CloseResult::Done));
    QCOMPARE(r.message, QStringLiteral("反结账完成！ 当前业务月度期间：2024-01"));
    QCOMPARE(ReadAcctPeriod(db()).nowDate, QDate(2024, 1, 1));
    // The reversal removes February's openings, every summary row and every closed flag.
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonOverGoods WHERE Mons = ?", {QDate(2024, 2, 1)}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonAllSum"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonWl"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE IsSetAcc = 1"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsOut WHERE IsSetAcc = 1"), 0.0);
    QCOMPARE(text("SELECT Rem FROM Sys_logs WHERE Edittype = '反结帐'"),
             QStringLiteral("反结期间：2024-01"));
    // The start month cannot be reversed.
    QCOMPARE(
        ReverseMonth(db(), QStringLiteral("Admin"), [](const QString&) { return true; }).message,
        QStringLiteral("当前月度期间已是启用月度，无法反结账！"));
    // Closing again must leave exactly what the first close left.
    QCOMPARE(int(CloseMonth(db(), QStringLiteral("Admin"), 2, yes()).kind), int(CloseResult::Done));
    QCOMPARE(closeRows(), once);
}

void TestMonthClose::decemberIntoJanuary()
{
    // The open month is December. The sale of 4 at 9 = 36 on its last day leaves 10 − 4 = 6 of the
    // opening 10 at 5, worth 30.
    load(QStringLiteral(R"([{"do": "save", "name": "out1", "code": "XSCK",
       "header": {"Billdate": "2024-12-31", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                  "KhNum": "K1"},
       "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 4, "Price": 9}]},
      {"do": "approve", "bill": "out1"}])"),
         QStringLiteral(R"(, "StatDate": "2024-11-01", "NowDate": "2024-12-01")"));
    const CloseResult r = CloseMonth(db(), QStringLiteral("Admin"), 2, yes());
    QCOMPARE(int(r.kind), int(CloseResult::Done));
    // The new open month is in the next year.
    QCOMPARE(r.nowDate, QDate(2025, 1, 1));
    QCOMPARE(ReadAcctPeriod(db()).nowDate, QDate(2025, 1, 1));
    QCOMPARE(num("SELECT Lastquan FROM V_MonOverGoods WHERE Mons = ?", {QDate(2025, 1, 1)}), 6.0);
    QCOMPARE(num("SELECT Lastsum FROM V_MonOverGoods WHERE Mons = ?", {QDate(2025, 1, 1)}), 30.0);
    QCOMPARE(num("SELECT IsSetAcc FROM B_GoodsOut"), 1.0);
    QCOMPARE(num("SELECT Outsum FROM V_MonYwSum WHERE MonsQJ = '2024-12'"), 36.0);
    const CloseResult back =
        ReverseMonth(db(), QStringLiteral("Admin"), [](const QString&) { return true; });
    QCOMPARE(int(back.kind), int(CloseResult::Done));
    // The reversal goes back across the year boundary to December.
    QCOMPARE(ReadAcctPeriod(db()).nowDate, QDate(2024, 12, 1));
}

void TestMonthClose::refusals_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    // Both bills are saved but left unapproved.
    QTest::newRow("unapproved bill") << "unapproved"
                                     << "所选月度有未审核的单据，无法结账，点击确定查看！";
    // A declined confirmation stops the close without a message.
    QTest::newRow("confirmation declined") << "declined"
                                           << "";
    // Negative stock with the option that forbids closing on it.
    QTest::newRow("negative stock")
        << "negative"
        << "当前库存存在负库存数据，系统禁止负库存结账！\r\r请检查即时库存表。";
    // The same negative stock with closing allowed: the close goes through.
    QTest::newRow("negative stock allowed") << "negativeAllowed"
                                            << "结账完成！ 当前业务月度期间：2024-02";
    // Another connection holds the close lock first.
    QTest::newRow("lock held") << "locked"
                               << "其他用户正在进行月度结账或反结账，请稍后再试！";
    // The open month changes while the operator is asked to confirm.
    QTest::newRow("period moved") << "moved"
                                  << "当前业务期间已被其他用户改变，请重新结账！";
}

void TestMonthClose::refusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, message);
    // Both negative-stock rows share the setup below.
    const bool negative = kind.startsWith(QLatin1String("negative"));
    // Receipt a, dated the 8th, is saved before receipt b, dated the 3rd. Both are approved except
    // in the unapproved row.
    QString actions = QStringLiteral(R"([
      {"do": "save", "name": "a", "code": "CGRK",
       "header": {"Billdate": "2024-01-08", "InBilltype": "采购入库", "InBilltypenum": 0, "GysNum": "S1"},
       "lines": [{"Goodsnum": "G2", "Cknum": "C1", "Quantity": 1, "Price": 3}]},
      {"do": "save", "name": "b", "code": "CGRK",
       "header": {"Billdate": "2024-01-03", "InBilltype": "采购入库", "InBilltypenum": 0, "GysNum": "S1"},
       "lines": [{"Goodsnum": "G2", "Cknum": "C1", "Quantity": 1, "Price": 3}]}
      %1])")
                          .arg(kind == QLatin1String("unapproved")
                                   ? QString()
                                   : QStringLiteral(R"(, {"do": "approve", "bill": "a"},
                                                       {"do": "approve", "bill": "b"})"));
    // Negative stock is allowed for postings here. IsFStockOver is 1 only in the row where the
    // close may proceed despite it.
    load(actions, negative ? QStringLiteral(R"(, "IsFStock": 1, "IsFStockOver": %1)")
                                 .arg(kind == QLatin1String("negativeAllowed") ? 1 : 0)
                           : QString());
    // Sells 2 of G2 from C2, which holds none, leaving its stock at −2.
    if (negative) {
        Bill out{QStringLiteral("XSCK"), {}, {}, {}, {}, {}};
        out.header = {{QStringLiteral("Billdate"), QDate(2024, 1, 9)},
                      {QStringLiteral("KhNum"), QStringLiteral("K1")},
                      {QStringLiteral("OutBilltypenum"), 0}};
        out.lines = {{{QStringLiteral("Goodsnum"), QStringLiteral("G2")},
                      {QStringLiteral("Cknum"), QStringLiteral("C2")},
                      {QStringLiteral("Units"), QStringLiteral("把")},
                      {QStringLiteral("Quantity"), 2},
                      {QStringLiteral("BasicQuan"), 2},
                      {QStringLiteral("Price"), 4},
                      {QStringLiteral("Unitsum"), 8}}};
        Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
        const Outcome o = SaveAndApproveBill(db(), out, who);
        QVERIFY2(o.ok, qPrintable(o.message));
    }
    std::unique_ptr<CloseLock> other;
    QSqlDatabase second;
    // The other connection takes the close lock before this close starts.
    if (kind == QLatin1String("locked")) {
        second = t->SecondConnection(QStringLiteral("other"));
        other = std::make_unique<CloseLock>(second);
        QVERIFY(other->held());
    }
    CloseQuestions ask = yes();
    // Any missing cost price is answered with 1, so a price prompt cannot be what stops the close.
    ask.missingPrices = [](std::vector<MissingPrice>& rows) {
        for (MissingPrice& m : rows)
            m.cbprice = 1;
        return true;
    };
    if (kind == QLatin1String("declined"))
        ask.confirm = [](const QString&) { return false; };
    // Moves the open month to March behind the close's back, between its read of the period and
    // its confirmation.
    if (kind == QLatin1String("moved"))
        ask.confirm = [&](const QString&) {
            ExecSqlOn(db(), QStringLiteral("UPDATE Sys_Setup SET NowDate = '2024-03-01'"));
            return true;
        };
    // Keys queued by approvals stay queued when the close stops before its
    // drain.
    const CloseResult r = CloseMonth(db(), QStringLiteral("Admin"), 2, ask);
    // The declined row expects an empty message.
    QCOMPARE(r.message, message);
    // Closing on negative stock is allowed, so this row ends with a completed close.
    if (kind == QLatin1String("negativeAllowed")) {
        QCOMPARE(int(r.kind), int(CloseResult::Done));
        return;
    }
    QVERIFY(r.kind != CloseResult::Done);
    if (kind == QLatin1String("unapproved")) {
        QCOMPARE(int(r.kind), int(CloseResult::Unapproved));
        // Both unapproved bills are listed in date order: b of the 3rd before a of the 8th.
        QCOMPARE(int(r.unapproved.size()), 2);
        QCOMPARE(r.unapproved[0].billdate, QDate(2024, 1, 3));
        QCOMPARE(r.unapproved[1].billdate, QDate(2024, 1, 8));
        QCOMPARE(r.unapproved[0].billtypenum, QStringLiteral("CGRK"));
    }
    // A refused close writes no summaries, no openings and no closed flags, and it clears its
    // mark.
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonAllSum"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonOverGoods WHERE Mons = ?", {QDate(2024, 2, 1)}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE IsSetAcc = 1"), 0.0);
    QVERIFY(ScalarOn(db(), QStringLiteral("SELECT ClosingMonth FROM Sys_Setup")).isNull());
    // In the moved row the test itself changed the open month, so only the other rows still have
    // January open.
    if (kind != QLatin1String("moved"))
        QCOMPARE(ReadAcctPeriod(db()).nowDate, QDate(2024, 1, 1));
    // A refused close writes no log entry.
    QCOMPARE(num("SELECT COUNT(*) FROM Sys_logs WHERE Modname = '月度结账'"), 0.0);
}

void TestMonthClose::missingPrices()
{
    // No stock of G2: a sale in each warehouse waits for its cost.
    load(QStringLiteral(R"([
      {"do": "save", "name": "o1", "code": "XSCK",
       "header": {"Billdate": "2024-01-09", "OutBilltype": "销售出库", "OutBilltypenum": 0, "KhNum": "K1"},
       "lines": [{"Goodsnum": "G2", "Cknum": "C1", "Quantity": 2, "Price": 9},
                 {"Goodsnum": "G2", "Cknum": "C2", "Quantity": 3, "Price": 9}]},
      {"do": "approve", "bill": "o1", "answers": [true, true]},
      {"do": "save", "name": "i1", "code": "CGRK",
       "header": {"Billdate": "2024-01-20", "InBilltype": "采购入库", "InBilltypenum": 0, "GysNum": "S1"},
       "lines": [{"Goodsnum": "G2", "Cknum": "C1", "Quantity": 2, "Price": 1}]},
      {"do": "approve", "bill": "i1"}])"),
         QStringLiteral(R"(, "IsFStock": 1, "IsFStockOver": 1)"));
    // The first prompt gets 0 and the second −1; both are refused with a notice. The third finds
    // no answer left and cancels, which is why asked reaches 3.
    std::vector<std::vector<double>> answers = {{0}, {-1}};
    QStringList notices;
    int asked = 0;
    CloseQuestions ask = yes();
    ask.notice = [&](const QString& s) { notices << s; };
    ask.missingPrices = [&](std::vector<MissingPrice>& rows) {
        ++asked;
        // Cancels if the prompt lists anything other than G2 in C2 alone; C1's sale is costed by
        // the later receipt and must not be asked about.
        if (rows.size() != 1 || rows[0].goodsnum != QLatin1String("G2") ||
            rows[0].warehouses != QStringList{QStringLiteral("C2")})
            return false;
        if (answers.empty())
            return false;
        rows[0].cbprice = answers.front()[0];
        answers.erase(answers.begin());
        return true;
    };
    // C1's sale is costed by the later receipt; C2's waits. Prices of 0 and
    // less are refused, and a cancel stops the close.
    CloseResult r = CloseMonth(db(), QStringLiteral("Admin"), 2, ask);
    QCOMPARE(int(r.kind), int(CloseResult::Cancelled));
    QCOMPARE(r.message, QStringLiteral("有商品缺少成本价格，无法完成成本核算！终止结账！"));
    QCOMPARE(asked, 3);
    QCOMPARE(notices, (QStringList{QStringLiteral("第1行商品成本价格不能小于等于0！"),
                                   QStringLiteral("第1行商品成本价格不能小于等于0！")}));
    // A cancelled close stores no cost price.
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsMoncb"), 0.0);
    QCOMPARE(ReadAcctPeriod(db()).nowDate, QDate(2024, 1, 1));

    // A price of 4 makes C2's sale of 3 cost 12.
    answers = {{4}};
    r = CloseMonth(db(), QStringLiteral("Admin"), 2, ask);
    QCOMPARE(int(r.kind), int(CloseResult::Done));
    QCOMPARE(num("SELECT cbprice FROM Oth_GoodsMoncb WHERE Goodsnum = 'G2'"), 4.0);
    QCOMPARE(num("SELECT Outcbsum FROM V_GoodsAllList WHERE billtypenum = 'XSCK' AND cknum = 'C2'"),
             12.0);
    // A second entry of the month updates the stored price.
    QCOMPARE(
        int(ReverseMonth(db(), QStringLiteral("Admin"), [](const QString&) { return true; }).kind),
        int(CloseResult::Done));
    // After the reversal, C2's cost is zeroed and the stored price is replaced by 1. A new price
    // of 5 must then replace that row rather than add a second, and must reprice the sale at 3 × 5
    // = 15.
    ExecSqlOn(db(), QStringLiteral("UPDATE V_GoodsAllList SET Outcbsum = 0 WHERE cknum = 'C2'"));
    ExecSqlOn(db(), QStringLiteral("DELETE FROM Oth_GoodsMoncb"));
    ExecSqlOn(db(), QStringLiteral("INSERT INTO Oth_GoodsMoncb (Goodsnum, cbprice, cbdate) VALUES "
                                   "('G2', 1, '2024-01-01')"));
    // Goods G2 in warehouse C2 at price 5, with the other fields left empty.
    ApplyMissingPrices(db(), QDate(2024, 1, 1),
                       {{QStringLiteral("G2"), {}, {}, {QStringLiteral("C2")}, 5}});
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsMoncb"), 1.0);
    QCOMPARE(num("SELECT cbprice FROM Oth_GoodsMoncb"), 5.0);
    QCOMPARE(num("SELECT Outcbsum FROM V_GoodsAllList WHERE billtypenum = 'XSCK' AND cknum = 'C2'"),
             15.0);
}

// The opening holds 10 units at a negative value, and the close offers an adjustment.
void TestMonthClose::negativeOpeningAdjusted()
{
    // 10 units worth -50 open the month; nothing moves.
    load(QStringLiteral("[]"), {},
         QStringLiteral(
             R"({"Goodsnum": "G1", "Cknum": "C1", "Quantity": 10, "Price": -5, "Amount": -50})"));
    std::vector<AdjustPrice> seen;
    CloseQuestions ask = yes();
    // Records the rows offered and answers a price of 3 for each, giving a new value of 10 × 3 =
    // 30.
    ask.adjustPrices = [&](std::vector<AdjustPrice>& rows) {
        seen = rows;
        for (AdjustPrice& a : rows)
            a.cbprice = 3;
        return true;
    };
    const CloseResult r = CloseMonth(db(), QStringLiteral("Admin"), 2, ask);
    QCOMPARE(int(r.kind), int(CloseResult::Done));
    QCOMPARE(int(seen.size()), 1);
    QCOMPARE(seen[0].quan, 10.0);
    QCOMPARE(seen[0].oldsum, -50.0);
    QCOMPARE(seen[0].ckname, QStringLiteral("一号库"));
    // The adjustment row moves the value from −50 to 30, which is +80, and is dated on the last
    // day of January.
    QCOMPARE(num("SELECT incbsum FROM V_GoodsAllList WHERE Colum3 = 'monsautotj'"), 80.0);
    QCOMPARE(text("SELECT Billdate FROM V_GoodsAllList WHERE Colum3 = 'monsautotj'").left(10),
             QStringLiteral("2024-01-31"));
    // February opens with 10 units worth the adjusted 30.
    QCOMPARE(num("SELECT Lastsum FROM V_MonOverGoods WHERE Mons = ?", {QDate(2024, 2, 1)}), 30.0);
    QCOMPARE(num("SELECT Lastquan FROM V_MonOverGoods WHERE Mons = ?", {QDate(2024, 2, 1)}), 10.0);
    QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'G1'"), 30.0);
    QCOMPARE(num("SELECT LastSum FROM V_MonGoods WHERE Goodsnum = 'G1'"), 30.0);

    // The reversal removes the row, queues its key and puts the stock back.
    QCOMPARE(
        int(ReverseMonth(db(), QStringLiteral("Admin"), [](const QString&) { return true; }).kind),
        int(CloseResult::Done));
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Colum3 = 'monsautotj'"), 0.0);
    QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'G1'"), -50.0);
    // The removed adjustment leaves G1's key queued for recosting.
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit WHERE goodsnum = 'G1'"), 1.0);

    // Cancelling the adjustment does not stop the close.
    ask.adjustPrices = [](std::vector<AdjustPrice>&) { return false; };
    // A cancelled adjustment lets the close finish, and the negative value is carried as it
    // stands.
    QCOMPARE(int(CloseMonth(db(), QStringLiteral("Admin"), 2, ask).kind), int(CloseResult::Done));
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Colum3 = 'monsautotj'"), 0.0);
    QCOMPARE(num("SELECT Lastsum FROM V_MonOverGoods WHERE Mons = ?", {QDate(2024, 2, 1)}), -50.0);
}

void TestMonthClose::openingRowsOfAllKeysAsKeyByKey()
{
    // Keys the close carries over together: a moving-average goods held in
    // two batch rows of one warehouse (one opening row for both), a batch
    // goods in two batches, ledger rows spelled in lower case, a key with
    // an opening row and no movement, and one whose next-month row exists.
    load(QStringLiteral("[]"), {}, QStringLiteral(""));
    auto exec = [&](const QString& sql, const Binds& b) { MustExec(db(), sql, b); };
    // G3 is added as a goods of another costing type.
    exec(QStringLiteral("INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES "
                        "('G3', '批号件', '个', 1)"),
         {});
    struct L
    {
        const char *date, *goods, *ck, *batch;
        double in, insum, out, outsum;
        int closed;
    };
    // Only January rows not yet marked closed count. The lower-case g2/c2 row must still match the
    // G2/C2 key.
    const L ledger[] = {
        {"2024-01-03", "G1", "C1", "", 4, 20, 0, 0, 0},
        {"2024-01-04", "G1", "C1", "B1", 2, 6, 0, 0, 0},
        {"2024-01-09", "G1", "C1", "", 0, 0, 1, 5, 0},
        {"2024-01-10", "G1", "C1", "", 7, 70, 0, 0, 1}, // marked closed: left out
        {"2024-02-02", "G1", "C1", "", 9, 90, 0, 0, 0}, // next month: left out
        {"2024-01-05", "G3", "C1", "L1", 3, 9, 0, 0, 0},
        {"2024-01-06", "G3", "C1", "L2", 5, 20, 1, 4, 0},
        {"2024-01-07", "g2", "c2", "", 1, 3, 0, 0, 0},
    };
    int n = 0;
    for (const L& l : ledger)
        exec(QStringLiteral("INSERT INTO V_GoodsAllList (Billdate, Billnum, billtypenum, goodsnum, "
                            "cknum, batchnum, inquan, incbsum, Outquan, Outcbsum, IsSetAcc) "
                            "VALUES (?, ?, 'QTRK', ?, ?, ?, ?, ?, ?, ?, ?)"),
             {QDate::fromString(QLatin1String(l.date), Qt::ISODate),
              QStringLiteral("QTRK-%1").arg(++n), QLatin1String(l.goods), QLatin1String(l.ck),
              QLatin1String(l.batch), l.in, l.insum, l.out, l.outsum, l.closed});
    // The keys in stock. G3/L1 carries a production date, which its opening keeps. G1/C2 has an
    // opening row but no movement.
    const std::tuple<const char*, const char*, const char*, QVariant> stock[] = {
        {"G1", "C1", "", QVariant()},          {"G1", "C1", "B1", QVariant()},
        {"G3", "C1", "L1", QDate(2024, 1, 2)}, {"G3", "C1", "L2", QVariant()},
        {"G2", "C2", "", QVariant()},          {"G1", "C2", "", QVariant()}};
    for (const auto& [g, c, b, make] : stock)
        exec(QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, MakeDate, Quantity, "
                            "Price, Allsum) VALUES (?, ?, ?, ?, 0, 0, 0)"),
             {QLatin1String(g), QLatin1String(c), QLatin1String(b), make});
    // Writes an opening row with an empty batch.
    auto opening = [&](const QDate& mons, const char* g, const char* c, double q, double sum) {
        exec(QStringLiteral("INSERT INTO V_MonOverGoods (Mons, Goodsnum, Cknum, batchnum, "
                            "Lastquan, Lastsum, Lastprice) VALUES (?, ?, ?, '', ?, ?, 0)"),
             {mons, QLatin1String(g), QLatin1String(c), q, sum});
    };
    const QDate jan(2024, 1, 1), feb(2024, 2, 1);
    // Openings for January, plus a February row for G2/C2 that the close must replace rather than
    // keep.
    auto reset = [&] {
        exec(QStringLiteral("DELETE FROM V_MonOverGoods"), {});
        opening(jan, "G1", "C1", 10, 50);
        opening(jan, "G1", "C2", 4, 12);
        opening(feb, "G2", "C2", 99, 99);
    };
    // February's openings as text, with amounts at six decimals, so both runs compare exactly.
    auto rows = [&] {
        QStringList out;
        QSqlQuery q = RunQuery(db(),
                               QStringLiteral("SELECT Goodsnum, Cknum, batchnum, Makedate, "
                                              "Lastquan, Lastsum, Lastprice FROM "
                                              "V_MonOverGoods WHERE Mons = ? ORDER BY "
                                              "Goodsnum, Cknum, batchnum"),
                               {feb});
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < 7; ++i)
                r << (i < 3    ? q.value(i).toString().trimmed()
                      : i == 3 ? Engine::Sql::DateOf(q.value(i)).toDate().toString(Qt::ISODate)
                               : QString::number(q.value(i).toDouble(), 'f', 6));
            out << r.join(QLatin1Char('|'));
        }
        return out;
    };

    reset();
    // The key-by-key run: every key in one transaction under one action scope.
    RunInTransaction(db(), [&] {
        const Engine::Sql::ActionScope once;
        for (const auto& [g, c, b, make] : stock)
            MakeMonOverGoods(db(), QLatin1String(g), QLatin1String(c), QLatin1String(b),
                             Engine::Sql::DateOf(make), 2024, 1);
    });
    const QStringList keyByKey = rows();
    reset();
    // The all-keys run must give exactly the same rows.
    WriteNextMonthOpening(db(), jan);
    QCOMPARE(rows(), keyByKey);
    // G1/C1 merges its blank and B1 rows: 10 + 4 + 2 − 1 = 15 units, 50 + 20 + 6 − 5 = 71, price
    // 71/15. G3/L2: 5 − 1 = 4 for 20 − 4 = 16. G2/C2: 1 for 3, replacing the 99.
    QCOMPARE(keyByKey,
             (QStringList{// 10 at 50, in 4 for 20 and 2 for 6 (its batch row), out 1 for 5.
                          QStringLiteral("G1|C1|||15.000000|71.000000|4.733333"),
                          QStringLiteral("G1|C2|||4.000000|12.000000|3.000000"),
                          QStringLiteral("G2|C2|||1.000000|3.000000|3.000000"),
                          QStringLiteral("G3|C1|L1|2024-01-02|3.000000|9.000000|3.000000"),
                          QStringLiteral("G3|C1|L2||4.000000|16.000000|4.000000")}));
}

void TestMonthClose::postingsRefusedWhileClosing()
{
    // Two receipts saved but not approved, one dated in January and one in February.
    load(QStringLiteral(R"([
      {"do": "save", "name": "jan", "code": "CGRK",
       "header": {"Billdate": "2024-01-08", "InBilltype": "采购入库", "InBilltypenum": 0, "GysNum": "S1"},
       "lines": [{"Goodsnum": "G2", "Cknum": "C1", "Quantity": 1, "Price": 3}]},
      {"do": "save", "name": "feb", "code": "CGRK",
       "header": {"Billdate": "2024-02-08", "InBilltype": "采购入库", "InBilltypenum": 0, "GysNum": "S1"},
       "lines": [{"Goodsnum": "G2", "Cknum": "C1", "Quantity": 1, "Price": 3}]}])"));
    const QString jan = text("SELECT Billnum FROM B_GoodsIn WHERE Billdate = '2024-01-08'");
    const QString feb = text("SELECT Billnum FROM B_GoodsIn WHERE Billdate = '2024-02-08'");
    // Another client's close holds the close lock and has set its mark.
    QSqlDatabase other = t->SecondConnection(QStringLiteral("closer"));
    // The other connection holds the close lock and marks January as closing, as a running close
    // does.
    auto closing = std::make_unique<CloseLock>(other);
    QVERIFY(closing->held());
    QVERIFY(SetClosingMark(other, QDate(2024, 1, 1)));
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    const QString closingText = QStringLiteral("正在进行月度结账，该期间的单据暂时无法处理！");
    // The January approval is refused: the bill stays unapproved and no ledger row is written.
    Outcome o = ApproveBill(db(), QStringLiteral("CGRK"), jan, who);
    QCOMPARE(o.message, closingText);
    QCOMPARE(num("SELECT IsSh FROM B_GoodsIn WHERE Billnum = ?", {jan}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), 0.0);
    // A delete of the month's bill is refused too, and the bill stays.
    o = DeleteBill(db(), QStringLiteral("CGRK"), jan, who);
    QCOMPARE(o.message, closingText);
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsIn WHERE Billnum = ?", {jan}), 1.0);
    // Next month's bill goes through.
    QVERIFY(ApproveBill(db(), QStringLiteral("CGRK"), feb, who).ok);
    // While the close holds its lock the mark stays, however often it is
    // read.
    QCOMPARE(ApproveBill(db(), QStringLiteral("CGRK"), jan, who).message, closingText);
    // The repeated refusals have not removed the mark.
    QVERIFY(ReadAcctPeriod(db()).closingMonth.isValid());
    // The mark is cleared before the lock is released, as a finished close does; after that the
    // approval goes through.
    ClearClosingMark(other);
    closing.reset();
    QVERIFY(ApproveBill(db(), QStringLiteral("CGRK"), jan, who).ok);
}

void TestMonthClose::staleMarkCleared()
{
    load(QString::fromUtf8(kShopActions));
    // A mark can be set only on the open month; February is not open.
    QVERIFY(SetClosingMark(db(), QDate(2024, 1, 1)));
    QVERIFY(!SetClosingMark(db(), QDate(2024, 2, 1))); // not the open month
    {
        // While another client's close holds the lock, the mark stays.
        QSqlDatabase other = t->SecondConnection(QStringLiteral("closer"));
        const CloseLock lock(other);
        QVERIFY(lock.held());
        // The mark counts as alive while someone holds the close lock, so it is not cleared.
        QVERIFY(!ClearStaleClosingMark(db()));
        QVERIFY(ReadAcctPeriod(db()).closingMonth.isValid());
    }
    // With the lock released at the end of the block, the mark counts as stale and is cleared.
    QVERIFY(ClearStaleClosingMark(db()));
    QVERIFY(!ReadAcctPeriod(db()).closingMonth.isValid());
    // A new close after a dead one gives the rows of one close.
    QVERIFY(SetClosingMark(db(), QDate(2024, 1, 1)));
    QCOMPARE(int(CloseMonth(db(), QStringLiteral("Admin"), 2, yes()).kind), int(CloseResult::Done));
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonAllSum"), 1.0);
}

// A close killed (SIGKILL, in a process of its own) right after it set its
// mark: the mark stays, but its close no longer holds the close lock, so
// the next save, approval or unapproval of the month clears it and goes
// through; a later close and reversal run as usual.
void TestMonthClose::closeKilledAfterItsMarkBlocksNothing()
{
    load(QString::fromUtf8(kShopActions));
    const ConnParams params = t->params;
    const QString dbname = t->dbname;
    // The child writes one byte to the pipe once its close has set the mark; the parent waits for
    // that byte.
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    const pid_t closer = ::fork();
    QVERIFY(closer >= 0);
    // The child opens its own connection, because connections cannot be shared with the parent
    // across the fork.
    if (closer == 0) {
        ::close(fds[0]);
        const QString name = QStringLiteral("killed-closer");
        QString err;
        if (!Conn::OpenAccountSet(params, dbname, name, &err))
            ::_exit(2);
        CloseQuestions q;
        q.confirm = [](const QString&) { return true; };
        // The first progress report comes after the mark is set; the child signals and then waits
        // to be killed.
        q.progress = [&](const QString&, int) {
            // The mark is set: tell the test, and wait to be killed.
            const char marked = 'm';
            (void)!::write(fds[1], &marked, 1);
            for (;;)
                ::pause();
        };
        // Exit codes 2 and 3 are reached only if the child fails to open its connection or its
        // close returns; the parent then reads end of file and fails on the byte count.
        CloseMonth(QSqlDatabase::database(name, false), QStringLiteral("Admin"), 2, q);
        ::_exit(3);
    }
    ::close(fds[1]);
    char marked = 0;
    const ssize_t got = ::read(fds[0], &marked, 1);
    ::close(fds[0]);
    ::kill(closer, SIGKILL);
    ::waitpid(closer, nullptr, 0);
    // The child did signal before it was killed.
    QCOMPARE(got, ssize_t(1));
    QCOMPARE(ReadAcctPeriod(db()).closingMonth, QDate(2024, 1, 1));
    // The server lets go of the dead client's lock once it sees the
    // connection gone.
    QTRY_VERIFY_WITH_TIMEOUT(CloseLock(db()).held(), 20000);
    QCOMPARE(ReadAcctPeriod(db()).closingMonth, QDate(2024, 1, 1));

    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    const QString out1 = text("SELECT Billnum FROM B_GoodsOut WHERE Billdate = '2024-01-10'");
    // The unapproval finds the mark with no lock holder, clears it, and goes through.
    Outcome o = UnapproveBill(db(), QStringLiteral("XSCK"), out1, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    QVERIFY(!ReadAcctPeriod(db()).closingMonth.isValid());
    // Marks the month again, so that the save below is tested against a dead mark as well.
    QVERIFY(SetClosingMark(db(), QDate(2024, 1, 1))); // dead again
    Bill b{QStringLiteral("CGRK"),
           {},
           {{"Billdate", "2024-01-20"},
            {"InBilltype", "采购入库"},
            {"InBilltypenum", 0},
            {"GysNum", "S1"}},
           {{{"Goodsnum", "G2"}, {"Cknum", "C1"}, {"Units", "把"}, {"Quantity", 1}, {"Price", 3}}}};
    o = SaveBill(db(), b, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    QVERIFY(SetClosingMark(db(), QDate(2024, 1, 1)));
    // Both approvals go through despite the dead mark, and the first of them clears it.
    for (const auto& [code, bill] :
         {std::pair{QStringLiteral("CGRK"), b.billnum}, std::pair{QStringLiteral("XSCK"), out1}}) {
        o = ApproveBill(db(), code, bill, who);
        QVERIFY2(o.ok, qPrintable(o.message));
    }
    QVERIFY(!ReadAcctPeriod(db()).closingMonth.isValid());
    // On the server a posting refused for a reason of its own clears the
    // dead mark it found all the same. (The embedded back end clears it in
    // the posting's own transaction, which the refusal rolls back.)
    QVERIFY(SetClosingMark(db(), QDate(2024, 1, 1)));
    // The sale is already approved, so this approval is refused.
    QCOMPARE(ApproveBill(db(), QStringLiteral("XSCK"), out1, who).message,
             QStringLiteral("该单据已被其他用户审核,无法再次审核！"));
    if (TestDb::UsingPg())
        QVERIFY(!ReadAcctPeriod(db()).closingMonth.isValid());
    else
        ClearClosingMark(db());
    // A reversal is not blocked by a dead mark either.
    QCOMPARE(int(CloseMonth(db(), QStringLiteral("Admin"), 2, yes()).kind), int(CloseResult::Done));
    // Leaves a dead mark on the now open February before the reversal, which must still run and
    // clear it.
    MustExec(db(), QStringLiteral("UPDATE Sys_Setup SET ClosingMonth = ?"), {QDate(2024, 2, 1)});
    const CloseResult back =
        ReverseMonth(db(), QStringLiteral("Admin"), [](const QString&) { return true; });
    QCOMPARE(back.message, QStringLiteral("反结账完成！ 当前业务月度期间：2024-01"));
    QVERIFY(!ReadAcctPeriod(db()).closingMonth.isValid());
}

// Another client saves a bill of the month while the operator is asked to
// confirm: the close refuses it right after setting its mark, before any
// recosting (no phase is reported), and leaves the month open and unmarked.
void TestMonthClose::billSavedJustBeforeTheMarkRefusedBeforeRecosting()
{
    // The callback saves an unapproved January bill on another connection while the close waits
    // for confirmation.
    load(QString::fromUtf8(kShopActions));
    QSqlDatabase other = t->SecondConnection(QStringLiteral("clerk"));
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    Bill late{
        QStringLiteral("CGRK"),
        {},
        {{"Billdate", "2024-01-31"},
         {"InBilltype", "采购入库"},
         {"InBilltypenum", 0},
         {"GysNum", "S1"}},
        {{{"Goodsnum", "G2"}, {"Cknum", "C1"}, {"Units", "把"}, {"Quantity", 1}, {"Price", 3}}}};
    CloseQuestions q;
    q.confirm = [&](const QString&) {
        const Outcome o = SaveBill(other, late, who);
        if (!o.ok)
            qWarning("%s", qPrintable(o.message));
        return true;
    };
    QStringList phases;
    q.progress = [&](const QString& text, int) { phases << text; };
    const CloseResult r = CloseMonth(db(), QStringLiteral("Admin"), 2, q);
    // The close finds that bill after setting its mark and lists it as the only unapproved one.
    QCOMPARE(int(r.kind), int(CloseResult::Unapproved));
    QCOMPARE(r.message, QStringLiteral("所选月度有未审核的单据，无法结账，点击确定查看！"));
    QCOMPARE(int(r.unapproved.size()), 1);
    QVERIFY(!late.billnum.isEmpty());
    QCOMPARE(r.unapproved.front().billnum, late.billnum);
    // No progress was reported, so no recosting phase started.
    QCOMPARE(phases, QStringList());
    const AcctPeriod p = ReadAcctPeriod(db());
    QCOMPARE(p.nowDate, QDate(2024, 1, 1));
    QVERIFY(!p.closingMonth.isValid());
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonOverGoods WHERE Mons = ?", {QDate(2024, 2, 1)}), 0.0);
}

// A close that stops after its preparation (here a failure at the last
// progress step before the final transaction; a killed client leaves the
// mark as well) leaves the month open, and the next close gives the rows
// of one uninterrupted close.
void TestMonthClose::stoppedBeforeTheFinalPhaseLeavesTheMonthOpen()
{
    // A first close, its snapshot and a reversal, so that the stopped close below starts from the
    // same books.
    load(QString::fromUtf8(kShopActions));
    QCOMPARE(int(CloseMonth(db(), QStringLiteral("Admin"), 2, yes()).kind), int(CloseResult::Done));
    const QStringList once = closeRows();
    QCOMPARE(
        int(ReverseMonth(db(), QStringLiteral("Admin"), [](const QString&) { return true; }).kind),
        int(CloseResult::Done));

    CloseQuestions failing = yes();
    // Throws at the 80 percent report, after the preparation and before the final step.
    failing.progress = [](const QString&, int percent) {
        if (percent == 80)
            throw std::runtime_error("stopped");
    };
    // The exception reaches the caller, and nothing of the close's final step remains.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error,
                             CloseMonth(db(), QStringLiteral("Admin"), 2, failing));
    const AcctPeriod p = ReadAcctPeriod(db());
    QCOMPARE(p.nowDate, QDate(2024, 1, 1));
    // The mark is cleared although the close ended with an exception.
    QVERIFY(!p.closingMonth.isValid());
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonAllSum"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE IsSetAcc = 1"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsIn WHERE IsSetAcc = 1"), 0.0);
    // A bill of the month can be posted again.
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    const QString out1 = text("SELECT Billnum FROM B_GoodsOut WHERE Billdate = '2024-01-10'");
    // Bills of the month can be unapproved and approved again.
    QVERIFY(UnapproveBill(db(), QStringLiteral("XSCK"), out1, who).ok);
    QVERIFY(ApproveBill(db(), QStringLiteral("XSCK"), out1, who).ok);

    // A client that died there left its mark: the dialog's next opening
    // clears it, and the close gives the rows of one close.
    QVERIFY(SetClosingMark(db(), QDate(2024, 1, 1)));
    // With no lock holder the mark is stale, and clearing it succeeds.
    QVERIFY(ClearStaleClosingMark(db()));
    QCOMPARE(int(CloseMonth(db(), QStringLiteral("Admin"), 2, yes()).kind), int(CloseResult::Done));
    QCOMPARE(closeRows(), once);
}

// Two clients press "处理(&A)" at the same moment, each on its own
// connection and thread: the month closes once.
void TestMonthClose::twoClosesAtOnceCloseOnce()
{
    load(QString::fromUtf8(kShopActions));
    const ConnParams params = t->params;
    const QString dbname = t->dbname;
    // Each thread counts itself in and spins until both are ready, so the two closes start
    // together.
    std::atomic<int> ready{0};
    CloseResult results[2];
    // Each thread opens its own named connection. The handle lives in an inner scope so it is
    // released before Conn::Close removes the connection.
    auto close = [&](int i) {
        const QString name = QStringLiteral("closer-%1").arg(i);
        {
            QString err;
            if (!Conn::OpenAccountSet(params, dbname, name, &err))
                qFatal("open: %s", qPrintable(err));
            const QSqlDatabase own = QSqlDatabase::database(name, false);
            ++ready;
            while (ready.load() < 2)
                QThread::yieldCurrentThread();
            CloseQuestions q;
            q.confirm = [](const QString&) { return true; };
            q.progress = [](const QString&, int) {};
            // An exception counts as a refusal carrying the exception's text.
            try {
                results[i] = CloseMonth(own, QStringLiteral("Admin"), 2, q);
            } catch (const std::exception& e) {
                results[i].kind = CloseResult::Refused;
                results[i].message = QString::fromUtf8(e.what());
            }
        }
        Conn::Close(name);
    };
    std::unique_ptr<QThread> a(QThread::create(close, 0));
    std::unique_ptr<QThread> b(QThread::create(close, 1));
    a->start();
    b->start();
    QVERIFY(a->wait(120000));
    QVERIFY(b->wait(120000));
    // Exactly one close finishes.
    const int done =
        (results[0].kind == CloseResult::Done) + (results[1].kind == CloseResult::Done);
    QCOMPARE(done, 1);
    const CloseResult& other = results[0].kind == CloseResult::Done ? results[1] : results[0];
    QCOMPARE(int(other.kind), int(CloseResult::Refused));
    // The loser either met the held lock or got it after the winner had moved the period.
    QVERIFY2(other.message == CloseBusyText() ||
                 other.message == QStringLiteral("当前业务期间已被其他用户改变，请重新结账！"),
             qPrintable(other.message));
    // The month was closed once: one open-month change, one summary row, one log entry.
    QCOMPARE(ReadAcctPeriod(db()).nowDate, QDate(2024, 2, 1));
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonAllSum"), 1.0);
    QCOMPARE(num("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = ?", {QStringLiteral("结账")}),
             1.0);
}

// The payment an approval makes for money paid at once is dated today: it
// is checked against the period like the bill itself.
void TestMonthClose::generatedMoneyBillCheckedAgainstThePeriod_data()
{
    // 0 keeps today's month open; 1 makes next month open, so today's month counts as closed.
    QTest::addColumn<int>("openMonth"); // months from today's month
    QTest::addColumn<bool>("marked");   // a close runs on today's month
    QTest::addColumn<QString>("refusal");
    // Approval succeeds and its payment is dated today.
    QTest::newRow("today's month open") << 0 << false << QString();
    QTest::newRow("today's month being closed")
        << 0 << true << QStringLiteral("正在进行月度结账，该期间的单据暂时无法处理！");
    QTest::newRow("today's month closed")
        << 1 << false << QStringLiteral("早于当前业务期间，无法审核！");
}

void TestMonthClose::generatedMoneyBillCheckedAgainstThePeriod()
{
    QFETCH(int, openMonth);
    QFETCH(bool, marked);
    QFETCH(QString, refusal);
    load(QStringLiteral("[]"));
    const QDate today = QDate::currentDate();
    const QDate thisMonth(today.year(), today.month(), 1);
    // The start month is today's month; the open month and the mark follow the row's data.
    MustExec(
        db(),
        QStringLiteral("UPDATE Sys_Setup SET StatDate = ?, NowDate = ?, ClosingMonth = ? "
                       "WHERE Autoid = 1"),
        {thisMonth, thisMonth.addMonths(openMonth), marked ? QVariant(thisMonth) : QVariant()});
    // The mark's close runs on another connection and holds the lock.
    std::optional<CloseLock> closing;
    if (marked) {
        // The lock is held on another connection, so the mark counts as alive rather than stale.
        closing.emplace(t->SecondConnection(QStringLiteral("closer")));
        QVERIFY(closing->held());
    }
    // The bill itself is dated in the next month, which stays open.
    const QString billDate =
        thisMonth.addMonths(1).addDays(4).toString(QStringLiteral("yyyy-MM-dd"));
    const QString actions = QStringLiteral(R"({"actions": [
      {"do": "save", "name": "paid", "code": "CGRK",
       "header": {"Billdate": "%1", "InBilltype": "采购入库", "InBilltypenum": 0,
                  "GysNum": "S1", "PaySum": 30, "Banknum": "B1"},
       "lines": [{"Goodsnum": "G2", "Cknum": "C1", "Quantity": 3, "Price": 10}]},
      {"do": "approve", "bill": "paid"}]})")
                                .arg(billDate);
    // Save then approve; the approval makes the payment for the 30 paid at once.
    const std::vector<QJsonObject> out =
        Fixture::Run(db(), QJsonDocument::fromJson(actions.toUtf8()).object());
    QCOMPARE(int(out.size()), 2);
    QVERIFY(out[0].value(QStringLiteral("ok")).toBool());
    const bool ok = out[1].value(QStringLiteral("ok")).toBool();
    QCOMPARE(ok, refusal.isEmpty());
    if (!ok) {
        QVERIFY2(out[1].value(QStringLiteral("message")).toString().contains(refusal),
                 qPrintable(out[1].value(QStringLiteral("message")).toString()));
        // A refused approval leaves no payment, no bank or goods ledger rows and no change to the
        // balance.
        QCOMPARE(num("SELECT IsSh FROM B_GoodsIn"), 0.0);
        QCOMPARE(num("SELECT COUNT(*) FROM B_Pay"), 0.0);
        QCOMPARE(num("SELECT COUNT(*) FROM V_BankAllList"), 0.0);
        QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Billdate > ?", {thisMonth}), 0.0);
        QCOMPARE(num("SELECT Bankbal FROM Z_Bank WHERE Banknum = 'B1'"), 1000.0);
    } else {
        QCOMPARE(num("SELECT COUNT(*) FROM B_Pay"), 1.0);
        // The generated payment is dated today, not on the bill's date.
        QCOMPARE(ScalarOn(db(), QStringLiteral("SELECT Billdate FROM B_Pay")).toString().left(10),
                 today.toString(QStringLiteral("yyyy-MM-dd")));
    }
}

void TestMonthClose::fixtureSteps()
{
    // The sale of 3 of G2 from C2, which holds none, is left unapproved at first so that the first
    // close refuses it.
    const std::vector<QJsonObject> out =
        load(QStringLiteral(R"([
      {"do": "save", "name": "o1", "code": "XSCK",
       "header": {"Billdate": "2024-01-09", "OutBilltype": "销售出库", "OutBilltypenum": 0, "KhNum": "K1"},
       "lines": [{"Goodsnum": "G2", "Cknum": "C2", "Quantity": 3, "Price": 9}]},
      {"do": "close month"},
      {"do": "approve", "bill": "o1", "answers": [true]},
      {"do": "close month", "prices": "cancel"},
      {"do": "close month", "prices": {"G2": 0}},
      {"do": "close month", "confirm": false},
      {"do": "close month", "prices": {"G2": 2.5}},
      {"do": "reverse month", "confirm": false},
      {"do": "reverse month"},
      {"do": "reverse month"}])"),
             QStringLiteral(R"(, "IsFStock": 1, "IsFStockOver": 1)"));
    // The results follow the actions: index 1 is the first close, 3 to 6 the price runs, 7 to 9
    // the reversals.
    QCOMPARE(int(out.size()), 10);
    // Reads a step's result kind by its index.
    auto result = [&](int i) { return out[size_t(i)].value(QStringLiteral("result")).toString(); };
    QCOMPARE(result(1), QStringLiteral("unapproved"));
    QCOMPARE(out[1].value(QStringLiteral("unapproved")).toArray().size(), 1);
    QCOMPARE(result(3), QStringLiteral("cancelled"));
    QCOMPARE(result(4), QStringLiteral("cancelled"));
    // The price of 0 is refused with a notice, which the step records among the questions asked.
    QVERIFY(out[4]
                .value(QStringLiteral("asked"))
                .toArray()
                .contains(QStringLiteral("第1行商品成本价格不能小于等于0！")));
    QCOMPARE(result(5), QStringLiteral("cancelled"));
    QCOMPARE(result(6), QStringLiteral("done"));
    QCOMPARE(out[6].value(QStringLiteral("nowDate")).toString(), QStringLiteral("2024-02-01"));
    // The price of 2.5 costs the 3 sold at 7.5.
    QCOMPARE(num("SELECT Outcbsum FROM V_GoodsAllList WHERE billtypenum = 'XSCK'"), 7.5);
    QCOMPARE(result(7), QStringLiteral("cancelled"));
    QCOMPARE(result(8), QStringLiteral("done"));
    // The second reversal reaches the start month and is refused.
    QCOMPARE(result(9), QStringLiteral("refused"));
    QCOMPARE(out[9].value(QStringLiteral("message")).toString(),
             QStringLiteral("当前月度期间已是启用月度，无法反结账！"));
}

// Runs without a GUI application object.
QTEST_GUILESS_MAIN(TestMonthClose)
#include "tst_monthclose.moc"
