/*
 * Exercises the engine's cost recompute, RunCostRecalc, in its "edit" mode, which drains queued
 * stock keys, and its "all" mode, which recomputes every key. Ledger rows are written directly by
 * post(), or through SaveBill and ApproveBill. Each test then checks out-costs on V_GoodsAllList,
 * the costs and totals written back to bill lines and headers, and the V_Stock rows. init builds a
 * fresh database with three warehouses and goods G1, G2 (Hstypenum 0) and GB (Hstypenum 1, costed
 * per batch). cleanup clears the hooks and batch limits that tests install, so none reaches the
 * next test. The oracle namespace recomputes the same figures in memory for random books, and
 * oracleAgrees compares the two.
 */
#include "BillLines.h"
#include "Connection.h"
#include "Cost.h"
#include "Engine.h"
#include "EngineSql.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QDeadlineTimer>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <QTest>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

using namespace Engine;

namespace {

// One goods-ledger row as a bill's approval would have posted it; the
// bill's line (and header) is written beside it so the write-back has a
// line to follow.
struct L
{
    // Bill type code, which selects the line and header tables that post() writes for the row.
    const char* type;
    // Billnum shared by the ledger row, the bill line and the header; rows of one bill share one
    // header.
    const char* bill;
    // Rownum; with bill it names the line the write-back follows and that returns point at through
    // old/oldRow.
    int row;
    // ISO date text, parsed with Qt::ISODate; an unparsable text would post an invalid date.
    const char* date;
    // Warehouse of this row; the two rows of a transfer name the sending and the receiving
    // warehouse.
    const char* ck;
    // Quantities in base units with their prices: inq/inp for rows into stock, outq/outp for rows
    // out. A return is an out row with a negative outq. outp is also the cost the row and its line
    // are posted with.
    double inq = 0, inp = 0, outq = 0, outp = 0;
    // Written to Colum3. Transfers use "out"/"in", stock-taking "0"/"1", and assembly "1" for the
    // finished goods and "2" for parts. Null leaves the column null.
    const char* c3 = nullptr;
    // Othbilltypenum; for CKDB, 0 makes the in row follow the out row's cost and 1 keeps the in
    // row's own price.
    int oth = 0;
    // Source bill of a return; null writes null oldbillnum and oldRownum.
    const char* old = nullptr;
    int oldRow = 0;
    // Defaults to G1, so most fixtures name only one goods.
    const char* goods = "G1";
    // Empty for goods not costed per batch; V_Stock keys include it either way.
    const char* batch = "";
    double adj = 0;  // price adjustment amount
    double fzsf = 1; // the line's unit in base units (quantities above are base)
};
// One opening row of the January month table; the price written is s/q, or 0 when q is 0.
struct Open
{
    const char* goods;
    const char* ck;
    const char* batch;
    double q, s;
};
// Expected out-cost of a ledger row, found by bill, row and warehouse.
struct OutCost
{
    const char* bill;
    int row;
    const char* ck;
    double price, sum;
};
// Expected V_Stock quantity and amount for one goods, warehouse and batch.
struct StockRow
{
    const char* goods;
    const char* ck;
    const char* batch;
    double q, sum;
};
// One costing case: rows posted in list order (not date order), openings, expected out-costs and
// expected stock.
struct Fixture
{
    std::vector<L> rows;
    std::vector<Open> open;
    std::vector<OutCost> out;
    std::vector<StockRow> stock;
    // Only a non-zero value is written, as an Oth_GoodsMoncb row for G1 dated 2024-01-31.
    double moncb = 0; // month-end cost price of G1 for January, 0: none
};

// Absolute tolerance, so large and small amounts are held to the same 1e-6 unless a caller widens
// it.
bool near(double a, double b, double eps = 1e-6)
{
    return std::fabs(a - b) <= eps;
}

// Line table of the bill types whose lines post() writes and fixtures() checks. Others, such as
// CGRK and SPTJ, give nullptr and get no line row.
const char* lineTableOf(const QString& t)
{
    static const std::map<QString, const char*> m{
        {"XSCK", "B_GoodsOutList"}, {"XSTH", "B_GoodsOutBackList"}, {"WTDX", "B_GoodsOutWTList"},
        {"QTCK", "B_CkOthOutList"}, {"SCLL", "B_CkMakeIOList"},     {"CKPD", "B_CkPDList"},
        {"CKDB", "B_CKDBList"},     {"ZZCX", "B_CKZZCXList"}};
    const auto it = m.find(t);
    return it == m.end() ? nullptr : it->second;
}
// Header table only for the warehouse types; sales bills posted through post() get no header row.
const char* headerTableOf(const QString& t)
{
    static const std::map<QString, const char*> m{{"QTCK", "B_CkOthOut"},
                                                  {"SCLL", "B_CkMakeIO"},
                                                  {"CKPD", "B_CkPD"},
                                                  {"CKDB", "B_CKDB"},
                                                  {"ZZCX", "B_CkZZCX"}};
    const auto it = m.find(t);
    return it == m.end() ? nullptr : it->second;
}

} // namespace

// Lets Fixture travel through a QTest data column.
Q_DECLARE_METATYPE(Fixture)

class TestCosting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void fixtures_data();
    void fixtures();
    void assemblyCostsFinishedGoods();
    void editDrainsOnlyWhatItWalked();
    void approvalDuringDrainIsCosted();
    void interruptedDrainResumes();
    void approvalWaitsAtMostOneBatch();
    void materialReturnKeepsPositiveLine();
    void keyWithoutRowsTakesItsPrice_data();
    void keyWithoutRowsTakesItsPrice();
    void returnIntoAnotherWarehouseFollowsItsSale();
    void saleInBoxesCostsBaseQuantity();
    void headerTotalsFollowTheLines_data();
    void headerTotalsFollowTheLines();
    void approvalAndDrainOnTwoConnections();
    void monthBalances();
    void allPartnerBalances();
    void oracleAgrees_data();
    void oracleAgrees();

private:
    // Every helper runs on the main connection held by DmFrm; the tests that need a second
    // connection open it themselves.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    // A failing statement fails the current test with its SQL text, but only returns from exec, so
    // the caller goes on.
    void exec(const QString& sql, const Binds& b = {})
    {
        QVERIFY2(ExecSqlOn(db(), sql, b), qPrintable(sql));
    }
    void post(const L& l, int seq);
    // Saves and approves a bill through the engine; empty when refused.
    QString approved(Bill b);
    // Ensures the V_Stock row of a key exists, so the stock checks can read it.
    void stockRow(const QString& goods, const QString& ck, const QString& batch);
    // Goods G1..Gn (moving average) with a receipt and a sale in each of the
    // three warehouses, every key queued; returns the keys in queue order.
    std::vector<std::pair<QString, QString>> queuedKeys(int goods);
    // Every out-cost, bill-line cost and stock row: what a drain decides.
    QStringList costFigures();
    // A fresh database per test function, dropped in cleanup.
    std::unique_ptr<TestDb> t;
    // Records what the engine shows the operator; editDrainsOnlyWhatItWalked reads its calls.
    std::unique_ptr<ScriptedUi> ui;
};

void TestCosting::init()
{
    // Registered before the database is built, as in the other engine tests.
    InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    // The accounting period starts 2024-01-01, and most fixture dates fall in January. G1 and G2
    // are costed per warehouse with Hstypenum 0, and GB per batch with Hstypenum 1. Only G1 and G2
    // get a base unit row here.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01' "
        "WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('G1', 'a', '个', 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('G2', 'b', '个', 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GB', 'c', '个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('G1', 0, '个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('G2', 0, '个', 1)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('C1', '一号库', 0)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('C2', '二号库', 0)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('C3', '三号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP1', '甲')",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH1', '乙')",
    };
    for (const char* s : setup)
        exec(QString::fromUtf8(s));
}

void TestCosting::cleanup()
{
    // The hooks and limits are set through free functions, not on the database, so they are
    // cleared first. Otherwise a hook capturing a finished test's locals would still fire in the
    // next test.
    SetCostKeyHook({});
    SetCostWalkedHook({});
    SetCostBatchLimits({});
    ui.reset();
    t.reset();
}

void TestCosting::stockRow(const QString& goods, const QString& ck, const QString& batch)
{
    // ON CONFLICT DO NOTHING keeps an existing row and its figures, so calling this for every
    // ledger row and opening of a key leaves one zero row at most.
    exec("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Price, Allsum) VALUES "
         "(?, ?, ?, 0, 0, 0) ON CONFLICT DO NOTHING",
         {goods, ck, batch});
}

// Writes one ledger row as an approval would, then the bill line and header the write-back
// follows. seq becomes indate seconds after 2024-01-01 00:00, so rows of one date keep their
// posting order; the oracle sorts by date, indate, row and id.
void TestCosting::post(const L& l, int seq)
{
    const QString type = QString::fromLatin1(l.type);
    // A price adjustment moves only an amount: incbsum takes adj while inquan stays 0. Every other
    // row's incbsum is inq × inp.
    const double incb = l.type == QLatin1String("SPTJ") ? l.adj : l.inq * l.inp;
    // Quantity is in the line's unit: |inq or outq| / fzsf. For example, 24 base units in boxes of
    // 12 write 2, while inquan and Outquan keep 24.
    exec("INSERT INTO V_GoodsAllList (Billdate, Billnum, billtypenum, Othbilltypenum, cknum, "
         "goodsnum, batchnum, Quantity, fzsf, inquan, inprice, insum, incbPrice, incbsum, Outquan, "
         "OutPrice, Outsum, OutcbPrice, Outcbsum, oldbillnum, oldRownum, Rownum, indate, Colum3, "
         "IsSetAcc) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
         "?, 0)",
         {QDate::fromString(l.date, Qt::ISODate),
          l.bill,
          type,
          l.oth,
          l.ck,
          l.goods,
          QString::fromLatin1(l.batch),
          std::fabs(l.inq != 0 ? l.inq : l.outq) / l.fzsf,
          l.fzsf,
          l.inq,
          l.inp,
          l.inq * l.inp,
          l.inp,
          incb,
          l.outq,
          l.outp,
          l.outq * l.outp,
          l.outp,
          l.outq * l.outp,
          l.old ? QVariant(QString::fromLatin1(l.old)) : QVariant(QMetaType(QMetaType::QString)),
          l.old ? QVariant(l.oldRow) : QVariant(QMetaType(QMetaType::Int)),
          l.row,
          QDateTime(QDate(2024, 1, 1), QTime(0, 0).addSecs(seq)),
          l.c3 ? QVariant(QString::fromLatin1(l.c3)) : QVariant(QMetaType(QMetaType::QString))});
    // Ensures the key's V_Stock row exists before any check reads it.
    stockRow(l.goods, l.ck, l.batch);
    // The in row of a transfer writes no line, because the transfer's line is written once with
    // its out row. A null c3 counts as not in.
    const bool isIn = l.c3 && QByteArray(l.c3) == "in";
    if (const char* lt = lineTableOf(type); lt && !isIn) {
        // q in base units, n in the line's unit of fzsf base units.
        const double q = std::fabs(l.inq != 0 ? l.inq : l.outq), n = q / l.fzsf;
        // Transfer lines carry quantities only. The recompute fills their in amounts, which
        // assemblyCostsFinishedGoods reads as InUnitsum.
        if (type == QLatin1String("CKDB"))
            exec(
                QStringLiteral("INSERT INTO B_CKDBList (Billnum, Rownum, Goodsnum, Batchnum, Fzsf, "
                               "Quantity, BasicQuan) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                {l.bill, l.row, l.goods, l.batch, l.fzsf, n, q});
        else if (type == QLatin1String("ZZCX"))
            exec(QStringLiteral("INSERT INTO B_CKZZCXList (Billnum, Rownum, Goodsnum, Cknum, "
                                "Batchnum, Fzsf, Quantity, BasicQuan, Unitsum, Tabtype) VALUES "
                                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 {l.bill, l.row, l.goods, l.ck, l.batch, l.fzsf, n, q, q * (l.inp + l.outp),
                  QByteArray(l.c3) == "1" ? 1 : 2});
        else if (type == QLatin1String("CKPD"))
            exec(QStringLiteral("INSERT INTO B_CkPDList (Billnum, Rownum, Goodsnum, Cknum, "
                                "Batchnum, Fzsf, Quantity, BasicQuan) VALUES (?, ?, ?, ?, ?, ?, "
                                "?, ?)"),
                 {l.bill, l.row, l.goods, l.ck, l.batch, l.fzsf, n, q});
        else // the line holds the cost it was approved with
            exec(QStringLiteral("INSERT INTO %1 (Billnum, Rownum, Goodsnum, Cknum, Batchnum, Fzsf, "
                                "Quantity, BasicQuan, BasicPrice, Unitsum, CbPrice, CbSum) VALUES "
                                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
                     .arg(QLatin1String(lt)),
                 {l.bill, l.row, l.goods, l.ck, l.batch, l.fzsf, n, q, l.outp, q * l.outp, l.outp,
                  q * l.outp});
    }
    // ON CONFLICT lets the several rows of one bill, such as Q1 rows 1 and 2 or both rows of a
    // transfer, share the one header.
    if (const char* ht = headerTableOf(type))
        exec(QStringLiteral("INSERT INTO %1 (Billnum, Billdate) VALUES (?, ?) ON CONFLICT DO "
                            "NOTHING")
                 .arg(QLatin1String(ht)),
             {l.bill, QDate::fromString(l.date, Qt::ISODate)});
}

void TestCosting::fixtures_data()
{
    QTest::addColumn<Fixture>("f");
    // clang-format off
    QTest::newRow("opening, receipt, issue at the average") << Fixture{
        {{"CGRK", "R1", 1, "2024-01-05", "C1", 10, 6}, {"XSCK", "S1", 1, "2024-01-06", "C1", 0, 0, 5, 0}},
        {{"G1", "C1", "", 10, 50}},
        {{"S1", 1, "C1", 5.5, 27.5}},
        {{"G1", "C1", "", 15, 82.5}}};
    // R2 is posted last but dated before S1, so S1 sees 20 for 130 at 6.5 and costs 32.5, leaving
    // 15 for 97.5.
    QTest::newRow("back-dated receipt changes a later issue") << Fixture{
        {{"CGRK", "R1", 1, "2024-01-05", "C1", 10, 5}, {"XSCK", "S1", 1, "2024-01-20", "C1", 0, 0, 5, 5},
         {"CGRK", "R2", 1, "2024-01-10", "C1", 10, 8}},
        {}, {{"S1", 1, "C1", 6.5, 32.5}}, {{"G1", "C1", "", 15, 97.5}}};
    // S1 takes 5 from an empty key and waits. R1's 10 at 6 covers it at 6, for 30, leaving 5 for
    // 30.
    QTest::newRow("issue waits while stock is negative") << Fixture{
        {{"XSCK", "S1", 1, "2024-01-05", "C1", 0, 0, 5, 1}, {"CGRK", "R1", 1, "2024-01-06", "C1", 10, 6}},
        {}, {{"S1", 1, "C1", 6, 30}}, {{"G1", "C1", "", 5, 30}}};
    // R1's 3 do not cover S1's 5, so S1 keeps waiting. After R2, 13 in for 18 + 73 = 91 costs S1
    // at 91 / 13 = 7, for 35, leaving 8 for 56. S2 then issues 1 at 7, leaving 7 for 49.
    QTest::newRow("partly covered issue waits for the next receipt") << Fixture{
        {{"XSCK", "S1", 1, "2024-01-05", "C1", 0, 0, 5, 1}, {"CGRK", "R1", 1, "2024-01-06", "C1", 3, 6},
         {"CGRK", "R2", 1, "2024-01-07", "C1", 10, 7.3}, {"XSCK", "S2", 1, "2024-01-08", "C1", 0, 0, 1, 1}},
        {}, {{"S1", 1, "C1", 7.0, 35.0}, {"S2", 1, "C1", 7.0, 7.0}}, {{"G1", "C1", "", 7, 49}}};
    // Nothing ever covers S1, so it takes G1's month-end cost price of 4, for 20, and stock goes
    // to -5 at -20.
    QTest::newRow("uncovered issue takes the month-end cost price") << Fixture{
        {{"XSCK", "S1", 1, "2024-01-05", "C1", 0, 0, 5, 3}}, {},
        {{"S1", 1, "C1", 4, 20}}, {{"G1", "C1", "", -5, -20}}, 4};
    // With no month-end price, the uncovered issue keeps the 3 it was posted with.
    QTest::newRow("uncovered issue keeps its cost") << Fixture{
        {{"XSCK", "S1", 1, "2024-01-05", "C1", 0, 0, 5, 3}}, {},
        {{"S1", 1, "C1", 3, 15}}, {{"G1", "C1", "", -5, -15}}};
    // S1 empties the key at 5, for 50. R2 then sets the price afresh at 7 rather than mixing it
    // with the old 5, so S2 costs 35.
    QTest::newRow("empty stock resets the price") << Fixture{
        {{"CGRK", "R1", 1, "2024-01-02", "C1", 10, 5}, {"XSCK", "S1", 1, "2024-01-03", "C1", 0, 0, 10, 0},
         {"CGRK", "R2", 1, "2024-01-04", "C1", 10, 7}, {"XSCK", "S2", 1, "2024-01-05", "C1", 0, 0, 5, 0}},
        {}, {{"S1", 1, "C1", 5, 50}, {"S2", 1, "C1", 7, 35}}, {{"G1", "C1", "", 5, 35}}};
    // R2 has raised the average to 105 / 15 = 7, yet T1 returns 2 at its sale's 5, for -10. Stock
    // ends at 17 for 115.
    QTest::newRow("return with source takes the sale's cost") << Fixture{
        {{"CGRK", "R1", 1, "2024-01-02", "C1", 10, 5}, {"XSCK", "S1", 1, "2024-01-03", "C1", 0, 0, 5, 0},
         {"CGRK", "R2", 1, "2024-01-04", "C1", 10, 8},
         {"XSTH", "T1", 1, "2024-01-05", "C1", 0, 0, -2, 0, nullptr, 0, "S1", 1}},
        {}, {{"S1", 1, "C1", 5, 25}, {"T1", 1, "C1", 5, -10}}, {{"G1", "C1", "", 17, 115}}};
    // A return with no source at zero stock waits. It is costed at the next receipt's 6, for -12,
    // leaving 12 for 72.
    QTest::newRow("return without source waits at zero stock") << Fixture{
        {{"XSTH", "T1", 1, "2024-01-05", "C1", 0, 0, -2, 0}, {"CGRK", "R1", 1, "2024-01-06", "C1", 10, 6}},
        {}, {{"T1", 1, "C1", 6, -12}}, {{"G1", "C1", "", 12, 72}}};
    // The adjustment of 10 raises 10 for 50 to 60 without changing the quantity, so Q1's 5 cost 6
    // each, for 30.
    QTest::newRow("price adjustment moves amount, not quantity") << Fixture{
        {{"CGRK", "R1", 1, "2024-01-02", "C1", 10, 5},
         {"SPTJ", "A1", 1, "2024-01-03", "C1", 0, 0, 0, 0, nullptr, 0, nullptr, 0, "G1", "", 10},
         {"QTCK", "Q1", 1, "2024-01-04", "C1", 0, 0, 5, 1}},
        {}, {{"Q1", 1, "C1", 6, 30}}, {{"G1", "C1", "", 5, 30}}};
    // Q1 and Q2 each have a header, and fixtures() checks each TotSum against the sum of its own
    // lines.
    QTest::newRow("two other issues of a key, their headers follow their lines") << Fixture{
        {{"CGRK", "R1", 1, "2024-01-02", "C1", 10, 5}, {"QTCK", "Q1", 1, "2024-01-03", "C1", 0, 0, 2, 1},
         {"QTCK", "Q2", 1, "2024-01-04", "C1", 0, 0, 3, 1}},
        {}, {{"Q1", 1, "C1", 5, 10}, {"Q2", 1, "C1", 5, 15}}, {{"G1", "C1", "", 5, 25}}};
    // B1 has 4 for 40 plus 6 at 12, which is 10 for 112, so Q1 row 1 costs 11.2 each, for 56. B2
    // has 10 at 3, so row 2 costs 15. The batches never mix.
    QTest::newRow("batch costs per batch") << Fixture{
        {{"CGRK", "R1", 1, "2024-01-02", "C1", 6, 12, 0, 0, nullptr, 0, nullptr, 0, "GB", "B1"},
         {"CGRK", "R2", 1, "2024-01-02", "C1", 10, 3, 0, 0, nullptr, 0, nullptr, 0, "GB", "B2"},
         {"QTCK", "Q1", 1, "2024-01-04", "C1", 0, 0, 5, 1, nullptr, 0, nullptr, 0, "GB", "B1"},
         {"QTCK", "Q1", 2, "2024-01-04", "C1", 0, 0, 5, 1, nullptr, 0, nullptr, 0, "GB", "B2"}},
        {{"GB", "C1", "B1", 4, 40}},
        {{"Q1", 1, "C1", 11.2, 56}, {"Q1", 2, "C1", 3, 15}},
        {{"GB", "C1", "B1", 5, 56}, {"GB", "C1", "B2", 5, 15}}};
    // Posted newest first. R1 puts 10 at 5 into C1; D1 moves them to C2 and D2 to C3, each at 5,
    // because oth 0 makes the in row follow the out row. Q1 then issues 4 at 5 in C3. The cost has
    // to travel through two transfers before Q1 can be right.
    QTest::newRow("same-price transfer chain") << Fixture{
        {{"QTCK", "Q1", 1, "2024-01-06", "C3", 0, 0, 4, 1},
         {"CKDB", "D2", 1, "2024-01-05", "C2", 0, 0, 10, 1, "out"},
         {"CKDB", "D2", 1, "2024-01-05", "C3", 10, 1, 0, 0, "in"},
         {"CKDB", "D1", 1, "2024-01-04", "C1", 0, 0, 10, 1, "out"},
         {"CKDB", "D1", 1, "2024-01-04", "C2", 10, 1, 0, 0, "in"},
         {"CGRK", "R1", 1, "2024-01-02", "C1", 10, 5}},
        {}, {{"D1", 1, "C1", 5, 50}, {"D2", 1, "C2", 5, 50}, {"Q1", 1, "C3", 5, 20}},
        {{"G1", "C3", "", 6, 30}, {"G1", "C2", "", 0, 0}, {"G1", "C1", "", 0, 0}}};
    // With oth 1 the in row keeps its posted 9, so C2 holds 10 for 90 while D1's out row still
    // costs 5.
    QTest::newRow("different-price transfer keeps the receiving price") << Fixture{
        {{"CGRK", "R1", 1, "2024-01-02", "C1", 10, 5},
         {"CKDB", "D1", 1, "2024-01-04", "C1", 0, 0, 10, 1, "out", 1},
         {"CKDB", "D1", 1, "2024-01-04", "C2", 10, 9, 0, 0, "in", 1}},
        {}, {{"D1", 1, "C1", 5, 50}}, {{"G1", "C2", "", 10, 90}}};
    // Lines in boxes of 12 (quantities of the rows are base units): the cost
    // follows the base quantity, the line's price the box.
    {
        // R1 brings 24 base units at 5 into stock, entered as 2 boxes of 12. Q1 issues one box, 12
        // base units, at 5 for 60, and its line price is per box: 5 × 12 = 60. S1 then issues 6
        // base units for 30.
        L r{"CGRK", "R1", 1, "2024-01-02", "C1", 24, 5};
        r.fzsf = 12;
        L q{"QTCK", "Q1", 1, "2024-01-04", "C1", 0, 0, 12, 1};
        q.fzsf = 12;
        L s{"XSCK", "S1", 1, "2024-01-05", "C1", 0, 0, 6, 9};
        QTest::newRow("lines in boxes") << Fixture{
            {r, q, s}, {}, {{"Q1", 1, "C1", 5, 60}, {"S1", 1, "C1", 5, 30}}, {{"G1", "C1", "", 6, 30}}};
    }
    // M2 returns 2 of M1's issue at M1's 5: the ledger row holds -10, while the line's Unitsum
    // stays +10. Stock ends at 10 − 4 + 2 = 8 for 40.
    QTest::newRow("material return keeps a positive line") << Fixture{
        {{"CGRK", "R1", 1, "2024-01-02", "C1", 10, 5}, {"SCLL", "M1", 1, "2024-01-03", "C1", 0, 0, 4, 1},
         {"SCLL", "M2", 1, "2024-01-04", "C1", 0, 0, -2, 1, nullptr, 1, "M1", 1}},
        {}, {{"M1", 1, "C1", 5, 20}, {"M2", 1, "C1", 5, -10}}, {{"G1", "C1", "", 8, 40}}};
    // clang-format on
}

void TestCosting::fixtures()
{
    // Fixtures are applied in order: openings, then rows, then the month-end price, then two full
    // recomputes.
    QFETCH(Fixture, f);
    int seq = 0;
    for (const Open& o : f.open) {
        // The opening price is s/q, or 0 when q is 0, so an empty opening divides by nothing.
        exec("INSERT INTO V_MonOverGoods (Mons, Goodsnum, Cknum, batchnum, Lastquan, Lastsum, "
             "Lastprice) VALUES ('2024-01-01', ?, ?, ?, ?, ?, ?)",
             {o.goods, o.ck, o.batch, o.q, o.s, o.q != 0 ? o.s / o.q : 0.0});
        stockRow(o.goods, o.ck, o.batch);
    }
    for (const L& l : f.rows)
        post(l, ++seq);
    // A month-end price is written only for cases that set moncb; 0 means no row.
    if (f.moncb != 0)
        exec("INSERT INTO Oth_GoodsMoncb (Goodsnum, cbprice, cbdate) VALUES ('G1', ?, "
             "'2024-01-31')",
             {f.moncb});
    RunCostRecalc(db(), QStringLiteral("all"));
    // A second run finds nothing to change.
    RunCostRecalc(db(), QStringLiteral("all"));

    // Outquan <> 0 picks the out side, so a transfer's in row, which shares bill and row, is never
    // the one checked.
    for (const OutCost& e : f.out) {
        const Sql::Row r = Sql::One(db(),
                                    "SELECT billtypenum, OutcbPrice, Outcbsum FROM V_GoodsAllList "
                                    "WHERE Billnum = ? AND Rownum = ? AND cknum = ? AND "
                                    "Outquan <> 0",
                                    {e.bill, e.row, e.ck});
        QVERIFY2(!r.isEmpty(), e.bill);
        QVERIFY2(
            near(Sql::D(r, "OutcbPrice"), e.price),
            qPrintable(QStringLiteral("%1 price %2").arg(e.bill).arg(Sql::D(r, "OutcbPrice"))));
        QVERIFY2(near(Sql::D(r, "Outcbsum"), e.sum),
                 qPrintable(QStringLiteral("%1 sum %2").arg(e.bill).arg(Sql::D(r, "Outcbsum"))));
        // The bill line follows with positive amounts.
        const QString type = Sql::S(r, "billtypenum");
        const QString lt = QString::fromLatin1(lineTableOf(type));
        // Sales lines hold CbPrice and a positive CbSum even for a return: T1's -10 on the ledger
        // is 10 on its line.
        if (type == QLatin1String("XSCK") || type == QLatin1String("XSTH")) {
            QVERIFY(near(num("SELECT CbPrice FROM " + lt + " WHERE Billnum = ? AND Rownum = ?",
                             {e.bill, e.row}),
                         e.price));
            QVERIFY(near(num("SELECT CbSum FROM " + lt + " WHERE Billnum = ? AND Rownum = ?",
                             {e.bill, e.row}),
                         std::fabs(e.sum)));
        } else if (type == QLatin1String("QTCK") || type == QLatin1String("SCLL")) {
            QVERIFY(near(num("SELECT Unitsum FROM " + lt + " WHERE Billnum = ? AND Rownum = ?",
                             {e.bill, e.row}),
                         std::fabs(e.sum)));
            // The line's price is for its own unit.
            QVERIFY(
                near(num("SELECT Price FROM " + lt + " WHERE Billnum = ? AND Rownum = ?",
                         {e.bill, e.row}),
                     e.price * num("SELECT Fzsf FROM " + lt + " WHERE Billnum = ? AND Rownum = ?",
                                   {e.bill, e.row})));
            const QString ht = QString::fromLatin1(headerTableOf(type));
            QVERIFY(near(num("SELECT TotSum FROM " + ht + " WHERE Billnum = ?", {e.bill}),
                         num("SELECT SUM(Unitsum) FROM " + lt + " WHERE Billnum = ?", {e.bill})));
        }
    }
    // Stock is checked after both runs, so a second run that changed anything would show here.
    for (const StockRow& s : f.stock) {
        const Binds k{s.goods, s.ck, s.batch};
        const QString w = " FROM V_Stock WHERE Goodsnum = ? AND Cknum = ? AND batchnum = ?";
        QVERIFY2(near(num("SELECT Quantity" + w, k), s.q), s.ck);
        QVERIFY2(near(num("SELECT Allsum" + w, k), s.sum),
                 qPrintable(QStringLiteral("%1 %2").arg(s.ck).arg(num("SELECT Allsum" + w, k))));
    }
    // Both full runs leave Oth_GoodsEdit2 without rows.
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit2"), 0.0);
}

// Rows are posted with the parts' receipts last, so the recompute can only get the finished goods
// right by costing the part keys first and carrying the result on.
void TestCosting::assemblyCostsFinishedGoods()
{
    // Two parts costing 30 and 20 make 10 finished goods, which are then
    // moved to another warehouse at the same price and partly issued there.
    int seq = 0;
    // G2 parts are received 3 at 10 (30) in C1 and 4 at 5 (20) in C2, and Z1 consumes all seven.
    // The 10 finished G1 therefore cost 50, or 5 each. D1 moves them to C3 at 5, Q1 issues 2
    // there, and C3 keeps 8 for 40.
    for (const L& l : std::vector<L>{
             {"ZZCX", "Z1", 1, "2024-01-05", "C1", 10, 1, 0, 0, "1", 0, nullptr, 0, "G1"},
             {"ZZCX", "Z1", 2, "2024-01-05", "C1", 0, 0, 3, 1, "2", 0, nullptr, 0, "G2"},
             {"ZZCX", "Z1", 3, "2024-01-05", "C2", 0, 0, 4, 1, "2", 0, nullptr, 0, "G2"},
             {"CKDB", "D1", 1, "2024-01-06", "C1", 0, 0, 10, 1, "out", 0, nullptr, 0, "G1"},
             {"CKDB", "D1", 1, "2024-01-06", "C3", 10, 1, 0, 0, "in", 0, nullptr, 0, "G1"},
             {"QTCK", "Q1", 1, "2024-01-07", "C3", 0, 0, 2, 1, nullptr, 0, nullptr, 0, "G1"},
             {"CGRK", "R1", 1, "2024-01-02", "C1", 3, 10, 0, 0, nullptr, 0, nullptr, 0, "G2"},
             {"CGRK", "R2", 1, "2024-01-02", "C2", 4, 5, 0, 0, nullptr, 0, nullptr, 0, "G2"},
         })
        post(l, ++seq);
    exec("INSERT INTO B_CKDB (Billnum, Billdate, Cknum, Incknum) VALUES ('D1', '2024-01-06', "
         "'C1', 'C3') ON CONFLICT DO NOTHING");
    const CostRunStats st = RunCostRecalc(db(), QStringLiteral("all"));
    // The finished goods and the transfer depend on costs decided under other keys, so at least
    // one further round has to run.
    QVERIFY(st.cascadeRounds >= 1);
    // The finished-goods line (Tabtype 1) gets the parts' 50 and a base price of 5. The header's
    // in and out totals both come to 50.
    QCOMPARE(num("SELECT Unitsum FROM B_CKZZCXList WHERE Billnum = 'Z1' AND Tabtype = 1"), 50.0);
    QCOMPARE(num("SELECT BasicPrice FROM B_CKZZCXList WHERE Billnum = 'Z1' AND Tabtype = 1"), 5.0);
    QCOMPARE(num("SELECT InTotSum FROM B_CkZZCX WHERE Billnum = 'Z1'"), 50.0);
    QCOMPARE(num("SELECT OutTotSum FROM B_CkZZCX WHERE Billnum = 'Z1'"), 50.0);
    QCOMPARE(num("SELECT incbPrice FROM V_GoodsAllList WHERE Billnum = 'Z1' AND Colum3 = '1'"),
             5.0);
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = 'D1' AND Colum3 = 'out'"),
             5.0);
    QCOMPARE(num("SELECT incbsum FROM V_GoodsAllList WHERE Billnum = 'D1' AND Colum3 = 'in'"),
             50.0);
    QCOMPARE(num("SELECT InUnitsum FROM B_CKDBList WHERE Billnum = 'D1'"), 50.0);
    QCOMPARE(num("SELECT InTotsum FROM B_CKDB WHERE Billnum = 'D1'"), 50.0);
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = 'Q1'"), 5.0);
    QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'G1' AND Cknum = 'C3'"), 40.0);
}

// Two keys are posted with their sales at cost 0, and only G1 in C1 is queued. The edit drain must
// walk that key alone and empty the queue.
void TestCosting::editDrainsOnlyWhatItWalked()
{
    post({"CGRK", "R1", 1, "2024-01-02", "C1", 10, 5}, 1);
    post({"XSCK", "S1", 1, "2024-01-03", "C1", 0, 0, 4, 0}, 2);
    post({"CGRK", "R2", 1, "2024-01-02", "C2", 10, 7}, 3);
    post({"XSCK", "S2", 1, "2024-01-03", "C2", 0, 0, 4, 0}, 4);
    QueueCostRecalc(db(), "G1", "C1", "", {});
    // Only the queued key is walked; the other keeps its posted cost.
    const CostRunStats st = RunCostRecalc(db(), QStringLiteral("edit"));
    QCOMPARE(st.keysWalked, 1);
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = 'S1'"), 5.0);
    // G1 in C2 was never queued, so S2 keeps the 0 it was posted with.
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = 'S2'"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit"), 0.0);
    // The wait window and the progress went to the operator interface.
    bool waited = false;
    for (const ScriptedUi::Call& c : ui->calls)
        waited |=
            c.kind == QLatin1String("wait") && c.text == QStringLiteral("正在核算商品成本....");
    QVERIFY(waited);
    // An empty queue walks nothing and shows no wait window.
    ui->calls.clear();
    // A drain with nothing queued must leave the interface untouched, not just walk nothing.
    QCOMPARE(RunCostRecalc(db(), QStringLiteral("edit")).keysWalked, 0);
    QVERIFY(ui->calls.isEmpty());
}

// The hook runs for each key before the drain walks it. Here it posts a back-dated receipt and
// queues the key again in its own transaction, standing in for an approval on another client.
void TestCosting::approvalDuringDrainIsCosted()
{
    post({"CGRK", "R1", 1, "2024-01-02", "C1", 10, 5}, 1);
    post({"XSCK", "S1", 1, "2024-01-09", "C1", 0, 0, 5, 0}, 2);
    QueueCostRecalc(db(), "G1", "C1", "", {});
    // Another approval of the key after the drain read its queue but before
    // it walked the key: the walk sees it.
    // The hook fires once; it is not cleared from inside itself, which would
    // destroy the running function and its captures.
    bool fired = false;
    // fired limits the injection to the first key reached, so the hook adds one receipt and does
    // not call itself again through later keys.
    SetCostKeyHook([&](const QString&, const QString&) {
        if (fired)
            return;
        fired = true;
        RunInTransaction(db(), [&] {
            post({"CGRK", "R2", 1, "2024-01-03", "C1", 10, 8}, 3);
            QueueCostRecalc(db(), "G1", "C1", "", {});
        });
    });
    RunCostRecalc(db(), QStringLiteral("edit"));
    SetCostKeyHook({});
    // S1 sees both receipts: 50 + 80 for 20 gives 6.5. The entry queued from inside the hook was
    // removed with the walk, so nothing is left queued.
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = 'S1'"), 6.5);
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit"), 0.0);
    // One after the walk stays queued and is costed by the next drain.
    post({"CGRK", "R3", 1, "2024-01-04", "C1", 10, 11}, 4);
    QueueCostRecalc(db(), "G1", "C1", "", {});
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit"), 1.0);
    RunCostRecalc(db(), QStringLiteral("edit"));
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = 'S1'"), 8.0);
}

// Makes goods K1..Kn with no unit rows. In each warehouse it posts a receipt of 10 at 5 + g and a
// sale of 4 posted at 1.0, then queues the key. Bill numbers read, for example, RK1C1 and SK1C1.
std::vector<std::pair<QString, QString>> TestCosting::queuedKeys(int goods)
{
    std::vector<std::pair<QString, QString>> keys;
    int seq = 0;
    for (int g = 1; g <= goods; ++g) {
        const QString code = QStringLiteral("K%1").arg(g);
        exec("INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES (?, ?, '个', 0)",
             {code, code});
        for (const char* ck : {"C1", "C2", "C3"}) {
            const QByteArray gb = code.toLatin1();
            // The L rows point into these byte arrays, which live only for this pass of the loop,
            // so each row is posted before they go out of scope.
            const QByteArray rb = "R" + gb + ck, sb = "S" + gb + ck;
            L in{"CGRK", rb.constData(), 1, "2024-01-02", ck, 10.0, 5.0 + g};
            in.goods = gb.constData();
            L out{"XSCK", sb.constData(), 1, "2024-01-03", ck, 0, 0, 4.0, 1.0};
            out.goods = gb.constData();
            post(in, ++seq);
            post(out, ++seq);
            QueueCostRecalc(db(), code, QLatin1String(ck), "", {});
            keys.emplace_back(code, QLatin1String(ck));
        }
    }
    return keys;
}

// Flattens the ledger out-costs, the sales lines' costs and all stock rows into sorted text. Two
// drains that decide the same thing then give equal lists.
QStringList TestCosting::costFigures()
{
    struct Part
    {
        const char* sql;
        int codes; // leading code columns; the rest are amounts
    };
    QStringList out;
    for (const Part& p :
         {Part{"SELECT Billnum, OutcbPrice, Outcbsum FROM V_GoodsAllList ORDER BY Billnum", 1},
          Part{"SELECT Billnum, CbPrice, CbSum FROM B_GoodsOutList ORDER BY Billnum", 1},
          Part{"SELECT Goodsnum, Cknum, Quantity, Price, Allsum FROM V_Stock ORDER BY Goodsnum, "
               "Cknum",
               2}}) {
        // Code columns are trimmed and amounts printed with six decimals, so the lists compare
        // exactly as text.
        QSqlQuery q = RunQuery(db(), QString::fromLatin1(p.sql));
        while (q.next()) {
            QStringList row;
            for (int i = 0; i < q.record().count(); ++i)
                row << (i < p.codes ? q.value(i).toString().trimmed()
                                    : QString::number(q.value(i).toDouble(), 'f', 6));
            out << row.join(QLatin1Char('|'));
        }
    }
    return out;
}

void TestCosting::interruptedDrainResumes()
{
    // Nine keys in batches of two make five batches; the fifth holds one key.
    const auto keys = queuedKeys(3); // nine keys: batches of two, the fifth one short
    SetCostBatchLimits({2, 1000000});
    // The third batch fails after its first key was walked.
    SetCostWalkedHook([](int batch, const QString&, const QString&) {
        if (batch == 3)
            throw DbError(QStringLiteral("injected"), QSqlError(QStringLiteral("disk full")));
    });
    bool failed = false;
    // The drain must pass the hook's database error on to its caller, with the server message in
    // what().
    try {
        RunCostRecalc(db(), QStringLiteral("edit"), [](qint64, qint64) {});
    } catch (const DbError& e) {
        failed = QString::fromUtf8(e.what()).contains(QLatin1String("disk full"));
    }
    QVERIFY(failed);
    SetCostWalkedHook({});
    // The first two batches are done and off the queue; the rest waits.
    for (size_t i = 0; i < keys.size(); ++i) {
        const auto& [g, ck] = keys[i];
        const double price =
            num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Goodsnum = ? AND Cknum = ? AND "
                "Outquan > 0",
                {g, ck});
        const bool queued = num("SELECT COUNT(*) FROM Oth_GoodsEdit WHERE Goodsnum = ? AND "
                                "Cknum = ?",
                                {g, ck}) > 0;
        const double expected = i < 4 ? 5.0 + g.mid(1).toInt() : 1.0; // 1.0: as posted
        QVERIFY2(near(price, expected) && queued == (i >= 4),
                 qPrintable(QStringLiteral("%1/%2: %3 %4").arg(g, ck).arg(price).arg(queued)));
    }
    // Five leftover keys in batches of two take three batches.
    const CostRunStats second = RunCostRecalc(db(), QStringLiteral("edit"), [](qint64, qint64) {});
    QCOMPARE(second.keysWalked, 5);
    QCOMPARE(second.batches, 3);
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit"), 0.0);
    const QStringList resumed = costFigures();

    // The same books costed by one drain that nothing interrupts.
    exec("UPDATE V_GoodsAllList SET OutcbPrice = OutPrice, Outcbsum = Outsum WHERE Outquan > 0");
    exec("UPDATE B_GoodsOutList SET CbPrice = BasicPrice, CbSum = Unitsum");
    exec("UPDATE V_Stock SET Quantity = 0, Price = 0, Allsum = 0");
    for (const auto& [g, ck] : keys)
        QueueCostRecalc(db(), g, ck, "", {});
    // One batch for all nine keys, however slow the machine is today.
    SetCostBatchLimits({500, 1000000});
    const CostRunStats whole = RunCostRecalc(db(), QStringLiteral("edit"), [](qint64, qint64) {});
    QCOMPARE(whole.keysWalked, 9);
    QCOMPARE(whole.batches, 1);
    // An interrupted drain that resumed must leave exactly the figures of one uninterrupted drain.
    QCOMPARE(costFigures(), resumed);
}

void TestCosting::approvalWaitsAtMostOneBatch()
{
    // 40 goods in three warehouses give 120 keys; in batches of 4 that makes 30 batches.
    const auto keys = queuedKeys(40);
    const int batchKeys = 4;
    SetCostBatchLimits({batchKeys, 1000000});
    const qint64 batchesInAll = (qint64(keys.size()) + batchKeys - 1) / batchKeys;
    // The drain runs on a connection of its own in another thread, as
    // another client's would.
    std::atomic<qint64> committed{0};
    std::atomic<bool> drainEnded{false};
    QString drainError;
    // The thread opens its own named connection, so the drain's transactions are separate from the
    // approval made on the main connection.
    QThread* drain = QThread::create([&] {
        const QString name = QStringLiteral("drain-thread");
        {
            QString err;
            if (!Conn::OpenAccountSet(t->params, t->dbname, name, &err)) {
                drainError = err;
                // drainEnded is set on failure too, so the wait loop below stops instead of
                // running to its deadline.
                drainEnded = true;
                return;
            }
            try {
                // committed holds the progress callback's first figure. The test divides it by the
                // batch size to count batches done.
                RunCostRecalc(QSqlDatabase::database(name, false), QStringLiteral("edit"),
                              [&](qint64 done, qint64) { committed = done; });
            } catch (const std::exception& e) {
                drainError = QString::fromUtf8(e.what());
            }
        }
        drainEnded = true;
        Conn::Close(name);
    });
    drain->start();
    // Waits up to 30 s for the first committed progress, polling every 200 µs.
    QDeadlineTimer started(30000);
    while (committed.load() == 0 && !drainEnded && !started.hasExpired())
        QThread::usleep(200);
    QVERIFY2(committed.load() > 0, qPrintable(drainError));
    // A receipt of the first key (walked already) approved while the drain
    // works on the others: it neither waits for the whole drain nor is lost.
    const qint64 batchesBefore = committed.load() / batchKeys;
    RunInTransaction(db(), [&] {
        L in{"CGRK", "RLATE", 1, "2024-01-02", "C1", 10, 20};
        in.goods = "K1";
        post(in, 10000);
        QueueCostRecalc(db(), QStringLiteral("K1"), QStringLiteral("C1"), "", {});
    });
    // The drain must still be running when the approval's transaction returns, and at most two
    // batch boundaries may have passed meanwhile.
    const bool endedFirst = drainEnded.load();
    const qint64 batchesAfter = committed.load() / batchKeys;
    drain->wait();
    delete drain;
    QVERIFY2(drainError.isEmpty(), qPrintable(drainError));
    QVERIFY2(!endedFirst, "the approval waited for the whole drain");
    QVERIFY2(batchesAfter - batchesBefore <= 2,
             qPrintable(QStringLiteral("the approval waited %1 of %2 batches")
                            .arg(batchesAfter - batchesBefore)
                            .arg(batchesInAll)));
    // Its key was queued again and the next drain costs it.
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit WHERE Goodsnum = 'K1' AND Cknum = 'C1'"), 1.0);
    // Restores the default batch limits, so the final drain is not split into batches of four.
    SetCostBatchLimits({});
    RunCostRecalc(db(), QStringLiteral("edit"), [](qint64, qint64) {});
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = 'SK1C1'"), 13.0);
}

// Done through SaveBill and ApproveBill rather than post(), so approval and unapproval write the
// rows themselves.
void TestCosting::materialReturnKeepsPositiveLine()
{
    // Through the engine: a material issue and its return, costed, then the
    // return unapproved and approved again.
    const Actor who{QStringLiteral("Admin"), {}};
    auto line = [](double q, double price) {
        return QVariantMap{{"Goodsnum", "G1"},   {"Cknum", "C1"},      {"Units", "个"},
                           {"BasicUnits", "个"}, {"Fzsf", 1},          {"Quantity", q},
                           {"Price", price},     {"UnitPrice", price}, {"Unitsum", q * price},
                           {"BasicQuan", q},     {"BasicPrice", price}};
    };
    // Returns the bill number only when both the save and the approval succeeded, and an empty
    // string otherwise, which the checks below catch.
    auto approve = [&](Bill b) {
        const Outcome o = SaveBill(db(), b, who);
        if (!o.ok)
            return QString();
        const Outcome a = ApproveBill(db(), b.code, o.billnum, who);
        return a.ok ? o.billnum : QString();
    };
    const QString r = approve({"CGRK",
                               {},
                               {{"Billdate", "2024-01-02"},
                                {"InBilltype", "采购入库"},
                                {"InBilltypenum", 0},
                                {"GysNum", "SP1"}},
                               {line(10, 5)}});
    QVERIFY(!r.isEmpty());
    const QString issue = approve({"SCLL",
                                   {},
                                   {{"Billdate", "2024-01-03"},
                                    {"Billtype", "OUT"},
                                    {"Othbilltype", "生产领料"},
                                    {"Othbilltypenum", 0}},
                                   {line(4, 1)}});
    QVERIFY(!issue.isEmpty());
    QVariantMap back = line(2, 1);
    back.insert("OldbillNum", issue);
    back.insert("OldbillRow", 1);
    const QString ret = approve({"SCLL",
                                 {},
                                 {{"Billdate", "2024-01-04"},
                                  {"Billtype", "OUT"},
                                  {"Othbilltype", "生产退料"},
                                  {"Othbilltypenum", 1}},
                                 {back}});
    QVERIFY(!ret.isEmpty());
    RunCostRecalc(db(), QStringLiteral("edit"));
    // After the drain, the return's line holds positive amounts (Unitsum and CbSum 10) while its
    // ledger row holds -10.
    QCOMPARE(num("SELECT Unitsum FROM B_CkMakeIOList WHERE Billnum = ?", {ret}), 10.0);
    QCOMPARE(num("SELECT CbSum FROM B_CkMakeIOList WHERE Billnum = ?", {ret}), 10.0);
    QCOMPARE(num("SELECT Outcbsum FROM V_GoodsAllList WHERE Billnum = ?", {ret}), -10.0);

    QVERIFY(UnapproveBill(db(), "SCLL", ret, who).ok);
    QVERIFY(ApproveBill(db(), "SCLL", ret, who).ok);
    // Approving again posts the return as a negative out quantity, already costed at -10 before
    // any drain runs.
    QCOMPARE(num("SELECT Outquan FROM V_GoodsAllList WHERE Billnum = ?", {ret}), -2.0);
    QCOMPARE(num("SELECT Outcbsum FROM V_GoodsAllList WHERE Billnum = ?", {ret}), -10.0);
    RunCostRecalc(db(), QStringLiteral("edit"));
    QCOMPARE(num("SELECT Unitsum FROM B_CkMakeIOList WHERE Billnum = ?", {ret}), 10.0);
    // Stock ends at 10 − 4 + 2 = 8 for 40, whatever happened to the return in between.
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'G1' AND Cknum = 'C1'"), 8.0);
    QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'G1' AND Cknum = 'C1'"), 40.0);
}

QString TestCosting::approved(Bill b)
{
    // Saves and approves as Admin, logging the engine's message when either step refuses.
    const Actor who{QStringLiteral("Admin"), {}};
    const Outcome o = SaveBill(db(), b, who);
    if (!o.ok) {
        qWarning() << o.message;
        return QString();
    }
    const Outcome a = ApproveBill(db(), b.code, o.billnum, who);
    if (!a.ok)
        qWarning() << a.message;
    return a.ok ? o.billnum : QString();
}

namespace {
// A G1 line of q units of fzsf base units each; any fzsf but 1 is entered in boxes. For example, 2
// boxes of 12 at 30 give BasicQuan 24, BasicPrice 2.5 and Unitsum 60.
QVariantMap goodsLine(const char* ck, double q, double price, double fzsf = 1)
{
    return QVariantMap{{"Goodsnum", "G1"},
                       {"Cknum", ck},
                       {"Units", fzsf == 1 ? "个" : "箱"},
                       {"BasicUnits", "个"},
                       {"Fzsf", fzsf},
                       {"Quantity", q},
                       {"Price", price},
                       {"UnitPrice", price},
                       {"Unitsum", q * price},
                       {"BasicQuan", q * fzsf},
                       {"BasicPrice", price / fzsf}};
}
// A purchase receipt from SP1 with one G1 line in base units.
Bill receiptOf(const char* date, const char* ck, double q, double price)
{
    return {"CGRK",
            {},
            {{"Billdate", date}, {"InBilltypenum", 0}, {"GysNum", "SP1"}},
            {goodsLine(ck, q, price)}};
}
} // namespace

void TestCosting::keyWithoutRowsTakesItsPrice_data()
{
    QTest::addColumn<bool>("opening");
    QTest::addColumn<double>("price");
    QTest::newRow("opening row of the month") << true << 5.0;
    QTest::newRow("nothing left") << false << 0.0;
}

// A key whose last open ledger rows were unapproved keeps no stale price.
void TestCosting::keyWithoutRowsTakesItsPrice()
{
    QFETCH(bool, opening);
    QFETCH(double, price);
    // The opening row and its matching stock row give the key 10 for 50 at 5, independent of any
    // bill.
    if (opening) {
        exec("INSERT INTO V_MonOverGoods (Mons, Goodsnum, Cknum, batchnum, Lastquan, Lastsum, "
             "Lastprice) VALUES ('2024-01-01', 'G1', 'C1', '', 10, 50, 5)");
        exec("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Price, Allsum) VALUES "
             "('G1', 'C1', '', 10, 5, 50)");
    }
    const QString r = approved(receiptOf("2024-01-05", "C1", 10, 7));
    QVERIFY(!r.isEmpty());
    RunCostRecalc(db(), QStringLiteral("edit"));
    const QString w = " FROM V_Stock WHERE Goodsnum = 'G1' AND Cknum = 'C1'";
    // With the opening, 50 + 70 for 20 gives 6; without it, the receipt's own 7.
    QCOMPARE(num("SELECT Price" + w), opening ? 6.0 : 7.0);
    // Unapproving removes the key's only ledger row, so the next drain walks a key with no rows
    // left.
    QVERIFY(UnapproveBill(db(), "CGRK", r, {QStringLiteral("Admin"), {}}).ok);
    RunCostRecalc(db(), QStringLiteral("edit"));
    QCOMPARE(num("SELECT Quantity" + w), opening ? 10.0 : 0.0);
    QCOMPARE(num("SELECT Allsum" + w), opening ? 50.0 : 0.0);
    // With no ledger rows left, the key's price must come from its opening (5), or be 0 with
    // nothing at all, rather than keep the unapproved receipt's price.
    QCOMPARE(num("SELECT Price" + w), price);
    // A full recompute must reach the same price for a key with no rows.
    RunCostRecalc(db(), QStringLiteral("all"));
    QCOMPARE(num("SELECT Price" + w), price);
}

// A return drawn from a delivery but put into another warehouse follows the
// delivery's cost when a back-dated receipt changes it, and the drain and
// the full recompute agree.
void TestCosting::returnIntoAnotherWarehouseFollowsItsSale()
{
    // Receipt of 10 at 5 into C1; the sale of 4 from C1 costs 5, and its return into C2 takes the
    // same 5.
    QVERIFY(!approved(receiptOf("2024-01-05", "C1", 10, 5)).isEmpty());
    const QString sale = approved(
        {"XSCK", {}, {{"Billdate", "2024-01-10"}, {"KhNum", "KH1"}}, {goodsLine("C1", 4, 9)}});
    QVERIFY(!sale.isEmpty());
    QVariantMap back = goodsLine("C2", 2, 9);
    back.insert("OldbillNum", sale);
    back.insert("OldbillRow", 1);
    const QString ret =
        approved({"XSTH", {}, {{"Billdate", "2024-01-12"}, {"KhNum", "KH1"}}, {back}});
    QVERIFY(!ret.isEmpty());
    RunCostRecalc(db(), QStringLiteral("edit"));
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = ?", {ret}), 5.0);
    // A receipt dated before the sale raises C1's average to (50 + 80) / 20 = 6.5. The sale, and
    // with it the return in the other warehouse, must follow.
    QVERIFY(!approved(receiptOf("2024-01-06", "C1", 10, 8)).isEmpty());
    RunCostRecalc(db(), QStringLiteral("edit"));

    // Captures every ledger cost, every stock row and the return line's CbSum, so the drain can be
    // compared with a full recompute figure by figure.
    auto snapshot = [&] {
        QStringList out;
        QSqlQuery q = RunQuery(db(), "SELECT Billnum, cknum, OutcbPrice, Outcbsum FROM "
                                     "V_GoodsAllList ORDER BY Billnum, cknum");
        while (q.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(q.value(0).toString(), q.value(1).toString())
                       .arg(q.value(2).toDouble())
                       .arg(q.value(3).toDouble());
        QSqlQuery s = RunQuery(db(), "SELECT Cknum, Quantity, Allsum, Price FROM V_Stock "
                                     "ORDER BY Cknum");
        while (s.next())
            out << QStringLiteral("%1 %2 %3 %4")
                       .arg(s.value(0).toString())
                       .arg(s.value(1).toDouble())
                       .arg(s.value(2).toDouble())
                       .arg(s.value(3).toDouble());
        out << QStringLiteral("line %1").arg(
            num("SELECT CbSum FROM B_GoodsOutBackList WHERE Billnum = ?", {ret}));
        return out;
    };
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = ?", {sale}), 6.5);
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = ?", {ret}), 6.5);
    // C2 holds only the returned 2, at the sale's 6.5.
    QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'G1' AND Cknum = 'C2'"), 13.0);
    const QStringList drained = snapshot();
    RunCostRecalc(db(), QStringLiteral("all"));
    QCOMPARE(snapshot(), drained);
}

// A sale entered in boxes is costed by its base quantity, at approval and
// by the walk, on the ledger row and on the bill's line.
void TestCosting::saleInBoxesCostsBaseQuantity()
{
    // Adds a box unit of 12 base units for G1, which the sale's line uses.
    exec("INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('G1', 1, '箱', "
         "12)");
    QVERIFY(!approved(receiptOf("2024-01-05", "C1", 48, 2)).isEmpty());
    const QString sale = approved(
        {"XSCK", {}, {{"Billdate", "2024-01-10"}, {"KhNum", "KH1"}}, {goodsLine("C1", 2, 30, 12)}});
    QVERIFY(!sale.isEmpty());
    const QString ledger = "SELECT %1 FROM V_GoodsAllList WHERE Billnum = ?";
    const QString line = "SELECT %1 FROM B_GoodsOutList WHERE Billnum = ?";
    // Two boxes of 12 go out as 24 base units and cost 24 × 2 = 48 on both the ledger row and the
    // line.
    QCOMPARE(num(ledger.arg("Outquan"), {sale}), 24.0);
    QCOMPARE(num(ledger.arg("Outcbsum"), {sale}), 48.0);
    QCOMPARE(num(line.arg("CbSum"), {sale}), 48.0);
    // A back-dated receipt raises the average to 3 a piece.
    QVERIFY(!approved(receiptOf("2024-01-06", "C1", 48, 4)).isEmpty());
    RunCostRecalc(db(), QStringLiteral("edit"));
    QCOMPARE(num(ledger.arg("OutcbPrice"), {sale}), 3.0);
    QCOMPARE(num(ledger.arg("Outcbsum"), {sale}), 72.0);
    QCOMPARE(num(line.arg("CbPrice"), {sale}), 3.0);
    QCOMPARE(num(line.arg("CbSum"), {sale}), 72.0);
    QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'G1' AND Cknum = 'C1'"), 216.0);
}

namespace {
// A header column that totals a line column of the lines of one grid
// (Tabtype; 0: every line), and what it comes to.
struct Total
{
    // Header column and the line column it totals.
    QString column, line;
    // 0 sums every line; another value sums only lines with that Tabtype.
    int tabtype;
    double value;
};
struct RecostCase
{
    QString code;
    QVariantMap header;
    TestLines::Lines lines;
    std::vector<Total> totals;
    // Bills approved with the same lines, to show a drain rewriting several bills of one key keeps
    // each header right.
    int copies = 1; // bills of the same lines, walked in one drain
};
} // namespace
Q_DECLARE_METATYPE(RecostCase)

void TestCosting::headerTotalsFollowTheLines_data()
{
    using TestLines::line;
    using TestLines::with;
    // The case bills are dated 2024-01-10, after a receipt back-dated to 2024-01-08. G1 then
    // averages (50 + 80) / 20 = 6.5 and G2 (60 + 90) / 20 = 7.5, and every cost-based expected
    // total below uses those prices.
    QTest::addColumn<RecostCase>("c");
    // Costed at approval at 5 (G1) and 6 (G2); after the back-dated
    // receipt, at 6.5 and 7.5.
    const TestLines::Lines issued{line("G1", 2, 5, "C1"), line("G2", 2, 6, "C1")};
    // A transfer line of G1 with no warehouse, which the header supplies. The in prices are given
    // per case.
    auto moved = [](double inPrice) {
        return with(line("G1", 2, 5, nullptr),
                    {{"InPrice", inPrice}, {"InBasicPrice", inPrice}, {"InUnitsum", 2 * inPrice}});
    };
    // clang-format off
    QTest::newRow("other issue, two bills") << RecostCase{
        "QTCK", {{"Othbilltypenum", 0}, {"Othbilltype", "其他出库"}}, issued,
        {{"QuanSum", "Quantity", 0, 4}, {"TotSum", "Unitsum", 0, 28}}, 2};
    // 2 × 6.5 + 2 × 7.5 = 28 for 4 units, as for other issues.
    QTest::newRow("material issue") << RecostCase{
        "SCLL", {{"Othbilltypenum", 0}, {"Othbilltype", "生产领料"}}, issued,
        {{"QuanSum", "Quantity", 0, 4}, {"TotSum", "Unitsum", 0, 28}}};
    // 10 on the books, 8 counted: a loss of 2.
    QTest::newRow("stock-taking loss") << RecostCase{
        "CKPD", {{"Cknum", "C1"}},
        {with(line("G1", 10, 5, "C1"), {{"PdQuan", 8}, {"PdBasicQuan", 8}, {"PdPrice", 5},
                                        {"PdBasicPrice", 5}, {"MoreQuan", -2},
                                        {"MoreBasicQuan", -2}, {"MoreUnitsum", -10}})},
        {{"QuanSum", "Quantity", 0, 10}, {"TotSum", "Unitsum", 0, 65},
         {"PdQuanSum", "PdQuan", 0, 8}, {"MoreQuanSum", "MoreQuan", 0, -2},
         {"MoreTotSum", "MoreUnitsum", 0, -13}}};
    // At the same price the in amount follows the out cost: 2 × 6.5 = 13.
    QTest::newRow("same-price transfer") << RecostCase{
        "CKDB", {{"Othbilltypenum", 0}, {"Othbilltype", "同价调拨"}, {"Cknum", "C1"},
                 {"Incknum", "C2"}},
        {moved(5)},
        {{"QuanSum", "Quantity", 0, 2}, {"TotSum", "Unitsum", 0, 13},
         {"InTotsum", "InUnitsum", 0, 13}}};
    // At two prices the in side keeps its own 2 × 9 = 18 while the out side moves to 13.
    QTest::newRow("transfer at two prices") << RecostCase{
        "CKDB", {{"Othbilltypenum", 1}, {"Othbilltype", "异价调拨"}, {"Cknum", "C1"},
                 {"Incknum", "C2"}},
        {moved(9)},
        {{"QuanSum", "Quantity", 0, 2}, {"TotSum", "Unitsum", 0, 13},
         {"InTotsum", "InUnitsum", 0, 18}}};
    // The assembled goods are worth their parts: 13 + 7.5.
    QTest::newRow("assembly") << RecostCase{
        "ZZCX", {{"Othbilltypenum", 0}, {"Othbilltype", "组装单"}},
        {with(line("G3", 2, 0, "C1"), {{"Tabtype", 1}}),
         with(line("G1", 2, 5, "C1"), {{"Tabtype", 2}}),
         with(line("G2", 1, 6, "C1"), {{"Tabtype", 2}})},
        {{"QuanSum", "Quantity", 0, 5}, {"TotSum", "Unitsum", 0, 41},
         {"InQuanSum", "Quantity", 1, 2}, {"InTotSum", "Unitsum", 1, 20.5},
         {"OutQuanSum", "Quantity", 2, 3}, {"OutTotSum", "Unitsum", 2, 20.5}}};
    // The goods taken apart follow their stock; the parts keep their own.
    QTest::newRow("disassembly") << RecostCase{
        "ZZCX", {{"Othbilltypenum", 1}, {"Othbilltype", "拆卸单"}},
        {with(line("G1", 2, 5, "C1"), {{"Tabtype", 1}}),
         with(line("G2", 1, 4, "C2"), {{"Tabtype", 2}}),
         with(line("G3", 1, 6, "C2"), {{"Tabtype", 2}})},
        {{"QuanSum", "Quantity", 0, 4}, {"TotSum", "Unitsum", 0, 23},
         {"InQuanSum", "Quantity", 1, 2}, {"InTotSum", "Unitsum", 1, 13},
         {"OutQuanSum", "Quantity", 2, 2}, {"OutTotSum", "Unitsum", 2, 10}}};
    // Sales lines take a new cost; their totals are of the sale.
    QTest::newRow("delivery") << RecostCase{
        "XSCK", {{"KhNum", "KH1"}, {"OutBilltypenum", 0}}, {line("G1", 2, 20, "C1")},
        {{"QuanSum", "Quantity", 0, 2}, {"TotSum", "Unitsum", 0, 40}}};
    // Consignment lines, like deliveries, keep their sale amounts (2 × 20 = 40); the new cost goes
    // elsewhere, not into these totals.
    QTest::newRow("consignment") << RecostCase{
        "WTDX", {{"KhNum", "KH1"}, {"WTBilltypenum", 0}, {"WTbilltype", "委托代销"}},
        {line("G1", 2, 20, "C1")},
        {{"QuanSum", "Quantity", 0, 2}, {"TotSum", "Unitsum", 0, 40}}};
    // A return's total stays its sale amount of 20.
    QTest::newRow("sales return") << RecostCase{
        "XSTH", {{"KhNum", "KH1"}}, {line("G1", 1, 20, "C1")},
        {{"QuanSum", "Quantity", 0, 1}, {"TotSum", "Unitsum", 0, 20}}};
    // clang-format on
}

// A recompute that gives lines a new cost leaves every total their bill's
// header keeps of them equal to the lines again, as the save stored them.
void TestCosting::headerTotalsFollowTheLines()
{
    using TestLines::line;
    // G3 is added here because the assembly cases need a third goods with a unit row.
    QFETCH(RecostCase, c);
    exec("INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('G3', 'd', '个', 0)");
    exec(
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('G3', 0, '个', 1)");
    const QVariantMap bought{{"InBilltypenum", 0}, {"GysNum", "SP1"}};
    // The first receipt costs the case bills at approval (5 and 6); the later, back-dated one
    // makes the drain cost them again.
    QVERIFY(!approved({"CGRK",
                       {},
                       TestLines::with({{"Billdate", "2024-01-05"}}, bought),
                       {line("G1", 10, 5, "C1"), line("G2", 10, 6, "C1")}})
                 .isEmpty());
    QStringList bills;
    for (int i = 0; i < c.copies; ++i) {
        bills << approved(
            {c.code, {}, TestLines::with({{"Billdate", "2024-01-10"}}, c.header), c.lines});
        QVERIFY(!bills.last().isEmpty());
    }
    QVERIFY(!approved({"CGRK",
                       {},
                       TestLines::with({{"Billdate", "2024-01-08"}}, bought),
                       {line("G1", 10, 8, "C1"), line("G2", 10, 9, "C1")}})
                 .isEmpty());
    RunCostRecalc(db(), QStringLiteral("edit"));
    // The header and line table names come from the engine's bill-type table, not from
    // lineTableOf.
    const BillType* type = FindBillType(c.code);
    for (const QString& b : bills) {
        // Each total as stored, and the sum of the stored lines it totals.
        QStringList stored, ofLines, expected;
        for (const Total& t : c.totals) {
            const QString is = t.column + QLatin1Char('=');
            stored << is + QString::number(num(QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?")
                                                   .arg(t.column, QLatin1String(type->header)),
                                               {b}));
            ofLines << is + QString::number(num(
                                QStringLiteral("SELECT SUM(%1) FROM %2 WHERE Billnum = ?%3")
                                    .arg(t.line, QLatin1String(type->lines),
                                         t.tabtype
                                             ? QStringLiteral(" AND Tabtype = %1").arg(t.tabtype)
                                             : QString()),
                                {b}));
            expected << is + QString::number(t.value);
        }
        // The lines are compared first, so a wrong line cost is reported before a header that
        // merely followed it.
        QCOMPARE(ofLines, expected);
        QCOMPARE(stored, expected);
    }
}

// Runs `work` on its own connection in another thread while the caller goes
// on; join() waits for it.
class OnOtherConnection
{
public:
    // Copies the connection parameters and database name into the thread, so the thread reads
    // nothing from the TestDb while it runs. A failed connection aborts the whole test program
    // through qFatal.
    OnOtherConnection(const TestDb& t, std::function<void(const QSqlDatabase&)> work)
    {
        const ConnParams params = t.params;
        const QString dbname = t.dbname;
        m_thread.reset(QThread::create([params, dbname, work = std::move(work)] {
            const QString name = QStringLiteral("costing-other");
            QString error;
            if (!Conn::OpenAccountSet(params, dbname, name, &error))
                qFatal("second connection: %s", qPrintable(error));
            work(QSqlDatabase::database(name, false));
            Conn::Close(name);
        }));
        m_thread->start();
    }
    // Waits at most 60 s; false means the thread has not finished.
    bool join() { return m_thread->wait(60000); }

private:
    std::unique_ptr<QThread> m_thread;
};

// The approval's upsert of the cost queue and a drain's delete of the same
// entry, on two connections of the server (the embedded back end has one
// writer at a time, so the two never meet there). Whichever holds the entry
// first, the approval's rows are costed by this drain or stay queued.
void TestCosting::approvalAndDrainOnTwoConnections()
{
    // Needs two writers at once, which only the server back end allows.
    if (!TestDb::UsingPg())
        QSKIP("only the server runs two writers at once");
    const Actor who{QStringLiteral("Admin"), {}};
    QVERIFY(!approved(receiptOf("2024-01-02", "C1", 10, 5)).isEmpty());
    const QString sale = approved(
        {"XSCK", {}, {{"Billdate", "2024-01-09"}, {"KhNum", "KH1"}}, {goodsLine("C1", 5, 9)}});
    QVERIFY(!sale.isEmpty());
    RunCostRecalc(db(), QStringLiteral("edit"));
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = ?", {sale}), 5.0);
    // Saves without approving, so the approval can run later inside the test's own transaction.
    auto saved = [&](Bill b) {
        const Outcome o = SaveBill(db(), b, who);
        return o.ok ? o.billnum : QString();
    };
    auto drain = [](const QSqlDatabase& d) {
        RunCostRecalc(d, QStringLiteral("edit"), [](qint64, qint64) {});
    };

    // 1. The approval holds the entry; the drain's delete waits for it and
    //    then walks the key with the approval's rows in it.
    QueueCostRecalc(db(), "G1", "C1", "", {});
    const QString r2 = saved(receiptOf("2024-01-03", "C1", 10, 8));
    QVERIFY(!r2.isEmpty());
    {
        // The approval runs inside an open transaction, so its queue entry stays locked until
        // Commit. The drain started meanwhile has to wait on it.
        TxGuard tx(db());
        QVERIFY(ApproveBill(db(), "CGRK", r2, who).ok);
        OnOtherConnection d(*t, drain);
        // Gives the other thread time to reach its blocking statement before the commit lets it go
        // on.
        QTest::qWait(500);
        tx.Commit();
        QVERIFY(d.join());
    }
    // The drain walked the key after the approval committed: (50 + 80) / 20 = 6.5. It left nothing
    // queued.
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = ?", {sale}), 6.5);
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit"), 0.0);

    // 2. The drain's delete holds the entry; the approval's upsert waits and
    //    queues the key again, for the next drain.
    QueueCostRecalc(db(), "G1", "C1", "", {});
    const QString r3 = saved(receiptOf("2024-01-04", "C1", 10, 11));
    QVERIFY(!r3.isEmpty());
    bool ok = false;
    {
        TxGuard tx(db());
        // Deleting the queue inside an open transaction holds the entry as a drain's delete would,
        // so the approval on the other connection waits for the commit.
        QVERIFY(ExecSqlOn(db(), "DELETE FROM Oth_GoodsEdit"));
        OnOtherConnection a(
            *t, [&](const QSqlDatabase& d) { ok = ApproveBill(d, "CGRK", r3, who).ok; });
        QTest::qWait(500);
        tx.Commit();
        QVERIFY(a.join());
    }
    QVERIFY(ok);
    // The approval's upsert, run after the delete committed, left the key queued once. The next
    // drain costs the sale at (50 + 80 + 110) / 30 = 8.
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit"), 1.0);
    RunCostRecalc(db(), QStringLiteral("edit"));
    QCOMPARE(num("SELECT OutcbPrice FROM V_GoodsAllList WHERE Billnum = ?", {sale}), 8.0);
}

void TestCosting::monthBalances()
{
    // January opens with 10 for 50.
    exec("INSERT INTO V_MonOverGoods (Mons, Goodsnum, Cknum, batchnum, Lastquan, Lastsum, "
         "Lastprice) VALUES ('2024-01-01', 'G1', 'C1', '', 10, 50, 5)");
    post({"CGRK", "R1", 1, "2024-01-05", "C1", 10, 6}, 1);
    post({"XSCK", "S1", 1, "2024-01-06", "C1", 0, 0, 5, 5.5}, 2);
    post({"CGRK", "R2", 1, "2024-02-05", "C1", 10, 6}, 3); // next month: not counted
    // A GB batch key, to show the batch number is carried into the next month's row.
    post({"CGRK", "RB", 1, "2024-01-05", "C1", 2, 3, 0, 0, nullptr, 0, nullptr, 0, "GB", "B7"}, 4);
    // Builds February's opening rows from January's. The second pass must update the same rows, so
    // there are still two.
    for (int i = 0; i < 2; ++i) { // twice: the second run updates the row
        MakeMonOverGoods(db(), "G1", "C1", "", {}, 2024, 1);
        MakeMonOverGoods(db(), "GB", "C1", "B7", QDate(2023, 12, 1), 2024, 1);
    }
    QCOMPARE(num("SELECT COUNT(*) FROM V_MonOverGoods WHERE Mons = '2024-02-01'"), 2.0);
    const QString w = " FROM V_MonOverGoods WHERE Mons = '2024-02-01' AND Goodsnum = ?";
    // 10 + 10 − 5 = 15 units; 50 + 60 − 27.5 = 82.5; 82.5 / 15 = 5.5. The February receipt is not
    // counted.
    QCOMPARE(num("SELECT Lastquan" + w, {"G1"}), 15.0);
    QCOMPARE(num("SELECT Lastsum" + w, {"G1"}), 82.5);
    QCOMPARE(num("SELECT Lastprice" + w, {"G1"}), 5.5);
    // The date passed for G1 is null, so Makedate stays null; GB's row keeps the 2023-12-01 passed
    // for it.
    QVERIFY(ScalarOn(db(), "SELECT Makedate" + w, {"G1"}).isNull());
    QCOMPARE(ScalarOn(db(), "SELECT batchnum" + w, {"GB"}).toString(), QStringLiteral("B7"));
    QCOMPARE(Sql::DateOf(ScalarOn(db(), "SELECT Makedate" + w, {"GB"})).toDate(),
             QDate(2023, 12, 1));
}

// The close's recompute of every partner's balance: due, advance and
// balance from the openings and the accounts ledger, whichever way a code
// is spelled in the ledger, and for partners past the first few hundred
// (the server reads and writes them in runs).
void TestCosting::allPartnerBalances()
{
    {
        TxGuard tx(db());
        // The balance columns start at 1, so every expected figure below must come from the
        // recompute, not from what was stored.
        exec("INSERT INTO Z_Kh (khnum, khname, Qcys, Qcyus, YsSum, YusSum, khbal) VALUES "
             "('CA', 'A', 100, 10, 1, 1, 1), ('CB', 'B', 0, 0, 1, 1, 1), "
             "('CC', 'C', 4, 0, 1, 1, 1)");
        exec("INSERT INTO Z_Gys (gysnum, gysname, Qcyf, Qcyuf, YfSum, YufSum, gysbal) VALUES "
             "('SA', 'S', 20, 0, 1, 1, 1)");
        // 450 customers with openings of i + 0.5 and no ledger rows, more than one run of the
        // server's reads and writes.
        for (int i = 0; i < 450; ++i)
            exec("INSERT INTO Z_Kh (khnum, khname, Qcys, YsSum, khbal) VALUES (?, ?, ?, 0, 0)",
                 {QStringLiteral("CN%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("N"),
                  i + 0.5});
        const QString row = "INSERT INTO V_BankAllList (Billnum, billtypenum, Khnum, Gysnum, "
                            "PaySum, GetSum, YhSum, IsYu, IsNoAccount) VALUES (?, 'QTSK', ?, ?, "
                            "?, ?, ?, ?, ?)";
        exec(row, {"B1", "CA", QVariant(), 50, 20, 5, 0, 0});
        exec(row, {"B2", "CA", QVariant(), 3, 7, 0, 2, 0});
        exec(row, {"B3", "CA", QVariant(), 0, 30, 0, 1, 0});
        // Marked as not on account, so its 999 must not appear in any balance.
        exec(row, {"B4", "CA", QVariant(), 999, 0, 0, 0, 1});  // not on account
        // The ledger spells the customer code in lower case, and it must still count toward CB:
        // 12.5.
        exec(row, {"B5", "cb", QVariant(), 12.5, 0, 0, 0, 0}); // the code as typed
        exec(row, {"B6", QVariant(), "SA", 15, 40, 1, 0, 0});
        tx.Commit();
    }
    RecomputeAllBalances(db());
    const QString kh = "SELECT YsSum, YusSum, khbal FROM Z_Kh WHERE khnum = ?";
    const auto three = [&](const QString& sql, const QString& code) {
        QSqlQuery q = RunQuery(db(), sql, {code});
        return q.next() ? QList<double>{q.value(0).toDouble(), q.value(1).toDouble(),
                                        q.value(2).toDouble()}
                        : QList<double>{};
    };
    // In every expected row, balance is due minus advance: 118 − 37 = 81.
    QCOMPARE(three(kh, "CA"), (QList<double>{118, 37, 81}));
    QCOMPARE(three(kh, "CB"), (QList<double>{12.5, 0, 12.5}));
    QCOMPARE(three(kh, "CC"), (QList<double>{4, 0, 4}));
    QCOMPARE(three(kh, "CN449"), (QList<double>{449.5, 0, 449.5}));
    // Every generated customer ends with its balance equal to its opening, not only the first and
    // the last.
    QCOMPARE(num("SELECT COUNT(*) FROM Z_Kh WHERE khnum LIKE 'CN%' AND khbal = Qcys"), 450.0);
    // Supplier SA: opening 20, plus 40, minus 15, minus 1, gives 44.
    QCOMPARE(three("SELECT YfSum, YufSum, gysbal FROM Z_Gys WHERE gysnum = ?", "SA"),
             (QList<double>{44, 0, 44}));
}

// ---------------------------------------------------------------- the oracle
//
// A second, deliberately plain reading of the costing rules: every ledger row
// in memory, every stock key walked again and again until nothing changes
// (no queues, no database), and the results compared with what the drain
// wrote.

namespace oracle {

// A ledger row as the oracle needs it: incb and outcb are amounts, incbp and outcbp prices.
struct Row
{
    qint64 id;
    QString bill, type, c3, old, goods, ck, batch;
    int oth, row, oldRow;
    QDate date;
    QDateTime indate;
    double inq, incbp, incb, outq, outcbp, outcb;
};

// Purchase returns count as in rows with a negative quantity; stock-taking gains (Colum3 "1") and
// transfer in rows also count.
bool isIn(const Row& r)
{
    if (r.type == "CGRK" || r.type == "CGTH" || r.type == "QTRK" || r.type == "STRK" ||
        r.type == "CPRK")
        return true;
    if (r.type == "CKPD")
        return r.c3 == "1";
    if (r.type == "CKDB")
        return r.c3 == "in";
    return false;
}
// Stock-taking losses (Colum3 "0") and transfer out rows are out rows. Returns and price
// adjustments are neither, and walk handles them on their own.
bool isOut(const Row& r)
{
    if (r.type == "XSCK" || r.type == "QTCK" || r.type == "JFDH" || r.type == "WTDX" ||
        r.type == "SCLL")
        return true;
    if (r.type == "CKPD")
        return r.c3 == "0";
    if (r.type == "CKDB")
        return r.c3 == "out";
    return false;
}
// Rounds as the engine does, so the oracle's figures carry the same rounding.
double rd(double v, int n)
{
    return RoundDian(v, n);
}
// Quantities are rounded to eight places, and anything smaller than 5e-9 becomes exactly 0. This
// keeps the q == 0 tests below true for a key emptied by floating-point sums.
double q8(double v)
{
    v = rd(v, 8);
    return std::fabs(v) < 5e-9 ? 0 : v;
}

struct Result
{
    // Final out-cost price and sum of each ledger row, by Autoid.
    std::map<qint64, std::pair<double, double>> out; // row id: cost price, cost sum
    // Quantity and amount for each key, as goods|warehouse|batch; the batch part is empty for
    // goods not costed per batch.
    std::map<QString, std::pair<double, double>> stock;
};

// Walks one key; returns true when a row changed.
bool walk(std::vector<Row*>& rows, std::map<qint64, Row*>& byId, std::vector<Row>& all, double oq,
          double os, double op, bool batch)
{
    // Rows are walked in date order, then indate, row and id. post() spaces indate one second per
    // row, so rows of one day keep their posting order.
    std::sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) {
        return std::tie(a->date, a->indate, a->row, a->id) <
               std::tie(b->date, b->indate, b->row, b->id);
    });
    bool changed = false;
    // Only changes above 5e-7 count, so rounding noise cannot keep run's rounds going. A
    // same-price transfer's out row also rewrites its in rows, which the receiving key's next walk
    // then sees.
    auto setOut = [&](Row& r, double price, double sum) {
        if (std::fabs(r.outcbp - price) > 5e-7 || std::fabs(r.outcb - sum) > 5e-7) {
            r.outcbp = price;
            r.outcb = sum;
            changed = true;
            if (r.type == "CKDB" && r.oth == 0)
                for (Row& o : all)
                    if (o.bill == r.bill && o.goods == r.goods && o.row == r.row && o.c3 == "in") {
                        o.incbp = rd(price, 6);
                        o.incb = rd(price * r.outq, 6);
                    }
        }
    };
    // q, a and p are the running quantity, amount and price from the opening. TI and TA total
    // everything in, opening included; CO and CA total what has been costed out. Waiting rows are
    // paired with a flag set once they are costed.
    double q = oq, a = os, p = op, TI = oq, TA = os, CO = 0, CA = 0;
    std::vector<std::pair<Row*, bool>> wait;
    for (Row* rp : rows) {
        Row& r = *rp;
        if (isIn(r)) {
            TI += r.inq;
            TA += r.incb;
            q = q8(q + r.inq);
            // With nothing waiting, and always for batch goods, a receipt joins the average.
            if (batch || wait.empty() ||
                std::all_of(wait.begin(), wait.end(), [](auto& w) { return w.second; })) {
                a += r.incb;
                p = q != 0 ? rd(a / q, 8) : 0;
            } else {
                // Otherwise waiting rows are costed in order while what is left covers them. In
                // the "partly covered" fixture, the 3 from R1 leave S1's 5 waiting; after R2, 13
                // for 91 costs it at 7.
                for (auto& w : wait) {
                    if (w.second)
                        continue;
                    const double left = q8(TI - CO);
                    if (w.first->outq > left + 5e-9)
                        break;
                    // When the receipt exactly empties what is left, the receipt's own price is
                    // used.
                    p = left != 0 ? (TA - CA) / left : rd(r.incbp, 8);
                    setOut(*w.first, rd(p, 6), rd(w.first->outq * p, 6));
                    w.second = true;
                    CO += w.first->outq;
                    CA += w.first->outq * p;
                    a = TA - CA;
                }
            }
        } else if (isOut(r)) {
            const bool waiting =
                std::any_of(wait.begin(), wait.end(), [](auto& w) { return !w.second; });
            q = q8(q - r.outq);
            // An out row is costed at the running price only if stock stays at or above zero and
            // nothing is waiting ahead of it; otherwise it joins the queue. Emptying the key
            // resets the price to 0.
            if (batch || (q >= 0 && !waiting)) {
                CO += r.outq;
                CA += r.outq * p;
                setOut(r, rd(p, 6), rd(r.outq * p, 6));
                a -= r.outq * p;
                if (q == 0)
                    p = 0;
            } else {
                wait.push_back({&r, false});
            }
        } else if (r.type == "XSTH") {
            // A return with no source is costed at the running price while stock is positive,
            // batch goods always. Otherwise it waits, like an issue.
            if (r.old.isEmpty()) {
                if (batch || q > 0) {
                    q = q8(q - r.outq);
                    if (batch)
                        a = rd(a - rd(p, 8) * r.outq, 6);
                    else
                        a -= r.outq * p;
                    CO += r.outq;
                    CA += r.outq * p;
                    setOut(r, rd(p, 6), rd(r.outq * p, 6));
                } else {
                    q = q8(q - r.outq);
                    wait.push_back({&r, false});
                }
            } else if (std::any_of(wait.begin(), wait.end(),
                                   [&](auto& w) { return w.first->bill == r.old; })) {
                // Its sale is still waiting: the return waits too.
                q = q8(q - r.outq);
                wait.push_back({&r, false});
            } else {
                // A return whose sale was costed takes that sale row's price, using the lowest-id
                // row with its bill and row. The rest of the stock is then averaged again.
                q = q8(q - r.outq);
                const Row* src = nullptr;
                for (const Row& o : all)
                    if (o.bill == r.old && o.row == r.oldRow && (!src || o.id < src->id))
                        src = &o;
                if (src) {
                    const double sp = src->outcbp;
                    setOut(r, sp, rd(sp * r.outq, 6));
                    CO += r.outq;
                    CA += r.outq * sp;
                    a -= rd(sp * r.outq, 6);
                    p = q != 0 ? rd(a / q, 8) : 0;
                }
            }
        } else if (r.type == "SPTJ") {
            a += r.incb;
            TA += r.incb;
            p = q != 0 ? rd(a / q, 8) : 0;
        }
    }
    Q_UNUSED(byId);
    return changed;
}

// Reads every ledger row, each goods' costing method and the January openings. It walks all keys
// again and again until a round changes nothing, at most 100 rounds. Costs then spread through
// transfers whatever order the keys are visited in.
Result run(const QSqlDatabase& db)
{
    std::vector<Row> all;
    QSqlQuery q = RunQuery(
        db, "SELECT Autoid, Billnum, billtypenum, Colum3, oldbillnum, goodsnum, cknum, batchnum,"
            " Othbilltypenum, Rownum, oldRownum, Billdate, indate, inquan, incbPrice, incbsum,"
            " Outquan, OutcbPrice, Outcbsum FROM V_GoodsAllList");
    // The figures are read as the drain left them. A row the oracle's rules never cost keeps the
    // drain's own figure, and so cannot disagree.
    while (q.next())
        all.push_back({q.value(0).toLongLong(), q.value(1).toString(), q.value(2).toString(),
                       q.value(3).toString(), q.value(4).toString(), q.value(5).toString(),
                       q.value(6).toString(), q.value(7).toString(), q.value(8).toInt(),
                       q.value(9).toInt(), q.value(10).toInt(), Sql::DateOf(q.value(11)).toDate(),
                       q.value(12).toDateTime(), q.value(13).toDouble(), q.value(14).toDouble(),
                       q.value(15).toDouble(), q.value(16).toDouble(), q.value(17).toDouble(),
                       q.value(18).toDouble()});
    std::map<QString, int> method;
    QSqlQuery g = RunQuery(db, "SELECT Goodsnum, Hstypenum FROM Z_Goods");
    while (g.next())
        method[g.value(0).toString()] = g.value(1).toInt();
    std::map<QString, std::tuple<double, double, double>> open;
    QSqlQuery m = RunQuery(db, "SELECT Goodsnum, Cknum, batchnum, Lastquan, Lastsum, Lastprice "
                               "FROM V_MonOverGoods WHERE Mons = '2024-01-01'");
    // The batch belongs to the key only for goods with Hstypenum 1, matching keyOf below.
    while (m.next())
        open[m.value(0).toString() + "|" + m.value(1).toString() + "|" +
             (method[m.value(0).toString()] == 1 ? m.value(2).toString() : QString())] = {
            m.value(3).toDouble(), m.value(4).toDouble(), m.value(5).toDouble()};
    std::map<qint64, Row*> byId;
    for (Row& r : all)
        byId[r.id] = &r;
    auto keyOf = [&](const Row& r) {
        return r.goods + "|" + r.ck + "|" + (method[r.goods] == 1 ? r.batch : QString());
    };
    std::map<QString, std::vector<Row*>> keys;
    for (Row& r : all)
        keys[keyOf(r)].push_back(&r);
    for (int round = 0; round < 100; ++round) {
        bool changed = false;
        for (auto& [k, rows] : keys) {
            const auto o = open.count(k) ? open[k] : std::tuple<double, double, double>{};
            changed |= walk(rows, byId, all, std::get<0>(o), std::get<1>(o), std::get<2>(o),
                            method[rows.front()->goods] == 1);
        }
        if (!changed)
            break;
    }
    Result res;
    for (const Row& r : all)
        res.out[r.id] = {r.outcbp, r.outcb};
    // Stock is the opening plus everything in, minus everything out, at the final figures.
    for (auto& [k, rows] : keys) {
        const auto o = open.count(k) ? open[k] : std::tuple<double, double, double>{};
        double sq = std::get<0>(o), sa = std::get<1>(o);
        for (const Row* r : rows) {
            sq += r->inq - r->outq;
            sa += r->incb - r->outcb;
        }
        res.stock[k] = {sq, sa};
    }
    return res;
}

} // namespace oracle

void TestCosting::oracleAgrees_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<int>("bills");
    // Six fixed seeds of 120 bills each, so a failure can be run again exactly.
    for (quint32 s : {11u, 12u, 13u, 14u, 15u, 16u})
        QTest::newRow(qPrintable(QStringLiteral("seed %1").arg(s))) << s << 120;
}

void TestCosting::oracleAgrees()
{
    QFETCH(quint32, seed);
    QFETCH(int, bills);
    QRandomGenerator rnd(seed);
    const char* cks[] = {"C1", "C2", "C3"};
    const char* goods[] = {"G1", "G2", "GB"};
    const char* batches[] = {"B1", "B2"};
    // Owns the texts the L rows point at until the rows are posted.
    std::vector<QByteArray> keep; // storage for the texts the rows point to
    keep.reserve(size_t(bills) * 4);
    auto txt = [&](const QString& s) {
        keep.push_back(s.toUtf8());
        return keep.back().constData();
    };
    std::vector<std::pair<QString, int>> sales; // bill, row of deliveries
    // All random books are written in one transaction before any costing runs.
    RunInTransaction(db(), [&] {
        for (const char* g : goods)
            for (const char* c : cks)
                if (rnd.bounded(2))
                    exec("INSERT INTO V_MonOverGoods (Mons, Goodsnum, Cknum, batchnum, Lastquan, "
                         "Lastsum, Lastprice) VALUES ('2024-01-01', ?, ?, ?, 5, 40, 8)",
                         {g, c, QByteArray(g) == "GB" ? "B1" : ""});
        for (int i = 0; i < bills; ++i) {
            const char* g = goods[rnd.bounded(3)];
            const int ci = rnd.bounded(3);
            const char* c = cks[ci];
            const char* b = QByteArray(g) == "GB" ? batches[rnd.bounded(2)] : "";
            QDate d = QDate(2024, 1, 1).addDays(rnd.bounded(28));
            const char* date = txt(d.toString(Qt::ISODate));
            const char* bill = txt(QStringLiteral("B%1").arg(i, 5, 10, QLatin1Char('0')));
            const double q = 1 + rnd.bounded(20);
            const double price = 1 + rnd.bounded(1000) / 100.0;
            L l{"CGRK", bill, 1, date, c, q, price};
            l.goods = g;
            l.batch = b;
            // Of twelve kinds: three receipts, a purchase return of 1 to 3, two sales, an other
            // issue, a material issue, a return, a stock-taking loss, a price adjustment and a
            // transfer.
            const int kind = rnd.bounded(12);
            switch (kind) {
            case 0:
            case 1:
            case 2:
                break; // receipt
            case 3:
                l.type = "CGTH";
                l.inq = -double(rnd.bounded(3)) - 1;
                break;
            case 4:
            case 5:
                l = {"XSCK", bill, 1, date, c, 0, 0, q, price};
                break;
            case 6:
                l = {"QTCK", bill, 1, date, c, 0, 0, q, price};
                break;
            case 7:
                l = {"SCLL", bill, 1, date, c, 0, 0, q, price};
                break;
            case 8:
                // A return with a source is dated no earlier than its sale and returns 1. Without
                // a source it returns 2.
                if (!sales.empty() && rnd.bounded(2)) {
                    // A return comes after its sale.
                    const auto& s = sales[rnd.bounded(int(sales.size()))];
                    const QDate sold = Sql::DateOf(ScalarOn(db(),
                                                            "SELECT Billdate FROM "
                                                            "V_GoodsAllList WHERE Billnum = ?",
                                                            {s.first}))
                                           .toDate();
                    l = {"XSTH",  bill,    1, txt(qMax(d, sold).toString(Qt::ISODate)),
                         c,       0,       0, -1,
                         price,   nullptr, 0, txt(s.first),
                         s.second};
                } else {
                    l = {"XSTH", bill, 1, date, c, 0, 0, -2, price};
                }
                break;
            case 9:
                l = {"CKPD", bill, 1, date, c, 0, 0, q, price, "0"};
                break;
            case 10:
                l = {"SPTJ", bill, 1, date, c, 0, 0, 0, 0};
                // An adjustment between −10 and +10 in steps of 0.1.
                l.adj = rnd.bounded(200) / 10.0 - 10;
                break;
            case 11:
                // Transfers go only from C1 to C2 or C3, or from C2 to C3, so the transfers can
                // never form a loop. From C3 the bill stays a receipt.
                if (ci < 2) { // transfers run one way only, so chains end
                    const char* to = cks[ci + 1 + rnd.bounded(2 - ci)];
                    L out{"CKDB", bill, 1, date, c, 0, 0, q, price, "out", 0};
                    L in{"CKDB", bill, 1, date, to, q, price, 0, 0, "in", 0};
                    out.goods = in.goods = g;
                    out.batch = in.batch = b;
                    post(out, 2 * i);
                    post(in, 2 * i + 1);
                    // Transfers skip the box setting below, so they are always in base units.
                    continue;
                }
                break;
            }
            l.goods = g;
            l.batch = b;
            // The row's quantities stay in base units; only the line's unit and Quantity change.
            l.fzsf = rnd.bounded(3) == 0 ? 12 : 1; // a third of the lines in boxes
            // A return with a source is moved to its sale's goods, warehouse and batch, whatever
            // was drawn for it.
            if (QByteArray(l.type) == "XSTH" && l.old) {
                // A return goes back to the sale's goods and warehouse.
                const Sql::Row s = Sql::One(db(),
                                            "SELECT goodsnum, cknum, batchnum FROM "
                                            "V_GoodsAllList WHERE Billnum = ?",
                                            {l.old});
                l.goods = txt(Sql::S(s, "goodsnum"));
                l.ck = txt(Sql::S(s, "cknum"));
                l.batch = txt(Sql::V(s, "batchnum").toString());
            }
            post(l, 2 * i);
            // Only deliveries become sources for later returns.
            if (QByteArray(l.type) == "XSCK")
                sales.push_back({QString::fromLatin1(bill), 1});
        }
    });
    // A failed insert inside the transaction has already failed the test; costing half-written
    // books would only add noise.
    if (QTest::currentTestFailed())
        return;
    RunCostRecalc(db(), QStringLiteral("all"));
    const oracle::Result want = oracle::run(db());

    QSqlQuery q =
        RunQuery(db(), "SELECT Autoid, Billnum, OutcbPrice, Outcbsum FROM V_GoodsAllList");
    int rows = 0;
    while (q.next()) {
        ++rows;
        const auto& w = want.out.at(q.value(0).toLongLong());
        QVERIFY2(near(q.value(2).toDouble(), w.first) && near(q.value(3).toDouble(), w.second),
                 qPrintable(QStringLiteral("%1: %2/%3, oracle %4/%5")
                                .arg(q.value(1).toString())
                                .arg(q.value(2).toDouble())
                                .arg(q.value(3).toDouble())
                                .arg(w.first)
                                .arg(w.second)));
    }
    // Transfers write two rows each, so there are at least as many rows as bills.
    QVERIFY(rows >= bills);
    for (const auto& [k, s] : want.stock) {
        const QStringList p = k.split('|');
        const Binds b{p[0], p[1], p[2]};
        const QString w = " FROM V_Stock WHERE Goodsnum = ? AND Cknum = ? AND batchnum = ?";
        // Quantities are compared at four decimal places, and amounts within 1e-5.
        QVERIFY2(near(num("SELECT Quantity" + w, b), Sql::R(s.first, 4), 1e-4), qPrintable(k));
        QVERIFY2(near(num("SELECT Allsum" + w, b), s.second, 1e-5),
                 qPrintable(QStringLiteral("%1: %2, oracle %3")
                                .arg(k)
                                .arg(num("SELECT Allsum" + w, b))
                                .arg(s.second)));
    }
}

QTEST_GUILESS_MAIN(TestCosting)
#include "tst_costing.moc"
