/*
 * Tests the engine's warehouse bills, each row on a fresh database that init fills with three
 * goods, a box unit for GS00001, two warehouses, two suppliers and two customers. Most tests stock
 * CK00001 through stock(), then post, approve or unapprove bills with the post helper, and read
 * stock, ledger rows and source counters back with num(). scenario() turns a row name into a chain
 * of bills and returns the refusal of its final step; stockRefusals compares that refusal with the
 * expected text, with negative stock allowed or not. sourceAndReturn builds an approved source and
 * an unapproved return for the unapproval and race tests. The race and lock tests open further
 * connections from the test database's parameters.
 */
#include "BillLines.h"
#include "Cost.h"
#include "Engine.h"
#include "Race.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

// The engine's side of the warehouse bills and of the goods bills' shared
// rules: line numbers per grid, the partner of copied lines, the stock
// refusals of each warehouse bill, and the source links of returns.
using namespace Engine;

using namespace TestLines;

class TestWarehouseBills : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void linesNumberedPerGrid();
    void copiedLinesBelongToThePartner_data();
    void copiedLinesBelongToThePartner();
    void stockRefusals_data();
    void stockRefusals();
    void materialReturnCountsInTheIssueUnit();
    void transferAtTwoPrices();
    void priceAdjustmentWithoutStock_data();
    void priceAdjustmentWithoutStock();
    void priceAdjustmentWhileItsStockGoesOut();
    void lendingAndBorrowing_data();
    void lendingAndBorrowing();
    void linksLiveOnlyOnReturns();
    void productionSharesOneSequence();
    void sourceUnapprovedUnderAReturn_data();
    void sourceUnapprovedUnderAReturn();
    void racingSourceAndReturn_data();
    void racingSourceAndReturn();

private:
    // The main connection held by DmFrm; the tests that race or hold a transaction open another
    // connection of their own.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    // With approve false the bill is only saved, for tests that approve it later, on another
    // connection, or not at all.
    QString post(const QString& code, const QVariantMap& header, const Lines& lines,
                 bool approve = true);
    // Stock in 一号库: 螺丝 and 扳手 10 each at 2 and 3, 钻头 batch B1 10 at 5.
    void stock();
    QString scenario(const QString& name);
    // An approved source (an issue, a lending or a borrowing) and a saved,
    // unapproved return of 1 piece drawn from it.
    struct Returned
    {
        // code and returnCode are the bill types of the source and the return, source and ret
        // their numbers, and counter the query for the OverQuan of the source's line.
        QString code, source, returnCode, ret, counter;
    };
    Returned sourceAndReturn(const QString& kind);
    // Made in init and reset in cleanup; it also supplies the connection parameters and database
    // name that the race and lock tests use for extra connections.
    std::unique_ptr<TestDb> t;
    // Named Admin; its question callback answers yes until stockRefusals replaces it with one that
    // answers no.
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    // Failure messages of post, one line each, cleared in init.
    QString m_error;
};

void TestWarehouseBills::init()
{
    // Each row starts on a new database with the SQL functions installed and the fixed setup below
    // written into it.
    InstallSqlFunctions();
    m_error.clear();
    t = std::make_unique<TestDb>();
    // The setup writes the Sys_Setup flags on row 1 and three goods; only GS00003 has Hstypenum 1,
    // and only it is posted with batch numbers. It also gives GS00001 a base unit and a second
    // unit of 12, then adds two warehouses, two suppliers and two customers.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01' "
        "WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00001', '螺丝', "
        "'个', 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00002', '扳手', "
        "'个', 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00003', '钻头', "
        "'个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 0, "
        "'个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 1, "
        "'箱', 12)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00001', '一号库', 0)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00002', '二号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP00001', '甲供应商')",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP00002', '丙供应商')",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00001', '乙客户')",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00002', '丁客户')",
    };
    // A failed statement stops the row and reports the SQL it ran.
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
}

void TestWarehouseBills::cleanup()
{
    // Drops the row's database.
    t.reset();
}

// Saves, then approves when asked, and returns the new bill number. If a step fails, it returns an
// empty string after adding that step's code and message to m_error.
QString TestWarehouseBills::post(const QString& code, const QVariantMap& header, const Lines& lines,
                                 bool approve)
{
    Bill b{code, {}, with({{"Billdate", "2024-01-05"}}, header), lines};
    Outcome o = SaveBill(db(), b, who);
    if (o.ok && approve)
        o = ApproveBill(db(), code, b.billnum, who);
    if (!o.ok)
        m_error += code + QStringLiteral(": ") + o.message + QLatin1Char('\n');
    return o.ok ? b.billnum : QString();
}

// An assembly's main line and its components are each numbered from 1, and
// the approval costs the main line from its components by those numbers.
void TestWarehouseBills::linesNumberedPerGrid()
{
    // Components on hand: 10 of GS00001 at 2 and 10 of GS00002 at 3.
    QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}},
                   {line("GS00001", 10, 2), line("GS00002", 10, 3)})
                  .isEmpty(),
             qPrintable(m_error));
    // An assembly with two component lines (Tabtype 2) and one main line of batch goods (Tabtype
    // 1), whose price is left at 0 for the approval to work out.
    const QString z = post("ZZCX", {{"Othbilltypenum", 0}, {"Othbilltype", "组装"}},
                           {with(line("GS00001", 2, 2), {{"Tabtype", 2}}),
                            with(line("GS00002", 1, 3), {{"Tabtype", 2}}),
                            with(line("GS00003", 1, 0), {{"Tabtype", 1}, {"Batchnum", "B1"}})});
    QVERIFY2(!z.isEmpty(), qPrintable(m_error));
    // Goods and Rownum of one grid of the assembly, as goods:row, in row order.
    auto rows = [&](int tab) {
        QStringList out;
        QSqlQuery q = RunQuery(db(),
                               QStringLiteral("SELECT Goodsnum, Rownum FROM B_CKZZCXList WHERE "
                                              "Billnum = ? AND Tabtype = ? ORDER BY Rownum"),
                               {z, tab});
        while (q.next())
            out << q.value(0).toString() + QLatin1Char(':') + q.value(1).toString();
        return out;
    };
    // Components are 1 and 2, and the main line is 1 again, so numbering restarts in each grid.
    QCOMPARE(rows(2), (QStringList{"GS00001:1", "GS00002:2"}));
    QCOMPARE(rows(1), (QStringList{"GS00003:1"}));
    // The main line is costed from its components, 2 × 2 + 1 × 3 = 7. The query needs no Billnum
    // since this is the only assembly.
    QCOMPARE(num("SELECT Unitsum FROM B_CKZZCXList WHERE Tabtype = 1"), 7.0);
}

// A source line of another partner's bill is refused at save.
void TestWarehouseBills::copiedLinesBelongToThePartner_data()
{
    // Columns: the source bill and its header, the bill drawing on it with its header, and whether
    // that bill's save must be refused.
    QTest::addColumn<QString>("srcCode");
    QTest::addColumn<QVariantMap>("srcHeader");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("header");
    QTest::addColumn<bool>("refused");
    // A plain purchase receipt from SP00001, the source of both purchase-return rows.
    const QVariantMap in0{{"GysNum", "SP00001"}, {"InBilltypenum", 0}};
    QTest::newRow("purchase return, same supplier")
        << "CGRK" << in0 << "CGTH" << QVariantMap{{"GysNum", "SP00001"}} << false;
    QTest::newRow("purchase return, another supplier")
        << "CGRK" << in0 << "CGTH" << QVariantMap{{"GysNum", "SP00002"}} << true;
    // A lending out (sub-type 2) to KH00001; the returning QTRK rows give back to it with sub-type
    // 3, under three choices of partner.
    const QVariantMap lentKh{{"Khnum", "KH00001"}, {"Othbilltypenum", 2}, {"Othbilltype", "借出"}};
    QTest::newRow("借出还入, same customer")
        << "QTCK" << lentKh << "QTRK"
        << QVariantMap{{"Khnum", "KH00001"}, {"Othbilltypenum", 3}, {"Othbilltype", "借出还入"}}
        << false;
    QTest::newRow("借出还入, another customer")
        << "QTCK" << lentKh << "QTRK"
        << QVariantMap{{"Khnum", "KH00002"}, {"Othbilltypenum", 3}, {"Othbilltype", "借出还入"}}
        << true;
    // The partner is given as a supplier while the lending was to a customer, and this is refused
    // too.
    QTest::newRow("借出还入, a supplier for the customer")
        << "QTCK" << lentKh << "QTRK"
        << QVariantMap{{"Gysnum", "SP00001"}, {"Othbilltypenum", 3}, {"Othbilltype", "借出还入"}}
        << true;
}

void TestWarehouseBills::copiedLinesBelongToThePartner()
{
    QFETCH(QString, srcCode);
    QFETCH(QVariantMap, srcHeader);
    QFETCH(QString, code);
    QFETCH(QVariantMap, header);
    QFETCH(bool, refused);
    // A lending takes stock out, so it needs a receipt first; the purchase-receipt source brings
    // its own goods.
    if (srcCode != QLatin1String("CGRK"))
        QVERIFY2(
            !post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, {line("GS00001", 10, 2)})
                 .isEmpty(),
            qPrintable(m_error));
    // The source: 5 pieces at 2 with the row's partner.
    const QString src = post(srcCode, srcHeader, {line("GS00001", 5, 2)});
    QVERIFY2(!src.isEmpty(), qPrintable(m_error));
    // A typed line comes first and a drawn line second, so a refusal must point at the second
    // line, the one drawn from another partner's bill.
    Bill b{code,
           {},
           with({{"Billdate", "2024-01-05"}}, header),
           {line("GS00002", 1, 1), from(line("GS00001", 2, 2), src)}};
    const Outcome o = SaveBill(db(), b, who);
    // Only the message is compared: empty when the save passes, otherwise the refusal naming the
    // second line's goods.
    QCOMPARE(o.message,
             refused ? QStringLiteral("无法保存单据,第2行商品\"螺丝\"的原单不属于该供应商或客户！")
                     : QString());
}

void TestWarehouseBills::stock()
{
    // One receipt from SP00001 with three lines; the drill bits carry batch B1.
    QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}},
                   {line("GS00001", 10, 2), line("GS00002", 10, 3),
                    with(line("GS00003", 10, 5), {{"Batchnum", "B1"}})})
                  .isEmpty(),
             qPrintable(m_error));
}

// A transfer at two prices posts its receiving row at the line's in price
// and amount, not the sending ones, and the receiving warehouse holds the
// goods at that value; the sending side keeps its own price.
void TestWarehouseBills::transferAtTwoPrices()
{
    // CK00001 now holds 10 of GS00001 at 2, worth 20.
    stock();
    // A two-price transfer of 4 from CK00001 to CK00002. The line has no warehouse of its own; it
    // leaves at the stock's 2 and arrives at 5, 20 in all.
    const QString d = post("CKDB",
                           {{"Othbilltypenum", 1},
                            {"Othbilltype", "异价调拨"},
                            {"Cknum", "CK00001"},
                            {"Incknum", "CK00002"}},
                           {with(line("GS00001", 4, 2, nullptr),
                                 {{"InPrice", 5}, {"InBasicPrice", 5}, {"InUnitsum", 20}})});
    QVERIFY2(!d.isEmpty(), qPrintable(m_error));
    // Costs are recomputed before the ledger and stock views are read.
    RunCostRecalc(db(), QStringLiteral("edit"));
    // A value from the transfer's ledger row on one side, chosen by Colum3, in or out.
    const QString row = QStringLiteral("SELECT %1 FROM V_GoodsAllList WHERE billtypenum = 'CKDB' "
                                       "AND Billnum = ? AND Colum3 = ?");
    QCOMPARE(num(row.arg("inprice"), {d, "in"}), 5.0);
    QCOMPARE(num(row.arg("insum"), {d, "in"}), 20.0);
    // Selecting a condition instead of a column gives 1 when the receiving row is in CK00002.
    QCOMPARE(num(row.arg("Cknum = 'CK00002'"), {d, "in"}), 1.0);
    // The sending row keeps the stock's price: 4 × 2 = 8.
    QCOMPARE(num(row.arg("Outprice"), {d, "out"}), 2.0);
    QCOMPARE(num(row.arg("Outsum"), {d, "out"}), 8.0);
    const QString stockOf =
        QStringLiteral("SELECT %1 FROM V_Stock WHERE Goodsnum = 'GS00001' AND Cknum = ?");
    // CK00002 holds the 4 at the in amount of 20; CK00001 keeps the other 6 at 2, worth 12.
    QCOMPARE(num(stockOf.arg("Quantity"), {"CK00002"}), 4.0);
    QCOMPARE(num(stockOf.arg("Allsum"), {"CK00002"}), 20.0);
    QCOMPARE(num(stockOf.arg("Allsum"), {"CK00001"}), 12.0);
}

namespace {
// A price adjustment line of the goods in 一号库 (the bill's warehouse):
// the stock the operator saw (quantity at the old price) and the new
// amount.
QVariantMap adjusted(const char* goods, double quan, double price, double newAmount,
                     const char* batch = "")
{
    // The new price is the new amount per piece, e.g. 70 over 10 is 7. With a quantity of 0 the
    // amount itself stands as the price, so nothing is divided by zero. MoreSum is the change in
    // value: 70 − 10 × 2 = 50.
    const double newPrice = quan != 0 ? newAmount / quan : newAmount;
    // The line names no warehouse; the adjustment's header gives CK00001.
    return with(line(goods, quan, price, nullptr), {{"Batchnum", batch},
                                                    {"NewPrice", newPrice},
                                                    {"NewBasicPrice", newPrice},
                                                    {"NewUnitsum", newAmount},
                                                    {"MoreSum", newAmount - quan * price}});
}

// One row of priceAdjustmentWithoutStock, built positionally in the data function.
struct NoStockCase
{
    Lines received;       // bought into stock before the adjustment is saved
    QVariantMap adjusted; // the adjustment's line
    Lines takenOut;       // issued (other-out) between its save and its approval
    QString refusal;      // empty: approved
    // The stock of the line's goods (and batch) in 一号库 after buying 10 more
    // at 5 and recomputing the costs.
    double quantity, value;
};
} // namespace
// Lets QTest carry a NoStockCase in a data column.
Q_DECLARE_METATYPE(NoStockCase)

void TestWarehouseBills::priceAdjustmentWithoutStock_data()
{
    QTest::addColumn<NoStockCase>("c");
    // The exact refusals for a line of GS00001 and, next, of GS00003.
    const QString none = QStringLiteral("第1行商品：\"螺丝\" ,库存数量为零不能执行调价！");
    const QString noBatch = QStringLiteral("第1行商品：\"钻头\" ,库存数量为零不能执行调价！");
    // With no stock, the final purchase of 10 at 5 is all that remains: 10 pieces worth 50.
    QTest::newRow("no stock, a line of no quantity")
        << NoStockCase{{}, adjusted("GS00001", 0, 0, 7), {}, none, 10, 50};
    // The line says what the operator saw; the stock is what counts.
    QTest::newRow("no stock, a line that says 10")
        << NoStockCase{{}, adjusted("GS00001", 10, 2, 70), {}, none, 10, 50};
    // Stock in CK00002 does not count for an adjustment in CK00001.
    QTest::newRow("stock in another warehouse only") << NoStockCase{
        {line("GS00001", 10, 2, "CK00002")}, adjusted("GS00001", 10, 2, 70), {}, none, 10, 50};
    // Batch B1 is in stock but the line names B2, so it is refused, and B2 later holds only the 10
    // at 5.
    QTest::newRow("stock of another batch only")
        << NoStockCase{{with(line("GS00003", 10, 2), {{"Batchnum", "B1"}})},
                       adjusted("GS00003", 10, 2, 70, "B2"),
                       {},
                       noBatch,
                       10,
                       50};
    // The stock is there at save and issued before approval, so the save passes and the approval
    // is refused. After the issue and the purchase, 10 at 5 again.
    QTest::newRow("stock issued between save and approval")
        << NoStockCase{{line("GS00001", 10, 2)},
                       adjusted("GS00001", 10, 2, 40),
                       {line("GS00001", 10, 2)},
                       none,
                       10,
                       50};
    // In stock: 10 at 2 (worth 20) raised to 70 by the adjustment, then 10 at 5 added, giving 20
    // pieces worth 120, 6 each.
    QTest::newRow("in stock") << NoStockCase{
        {line("GS00001", 10, 2)}, adjusted("GS00001", 10, 2, 70), {}, {}, 20, 120};
    QTest::newRow("batch in stock")
        << NoStockCase{{with(line("GS00003", 10, 2), {{"Batchnum", "B1"}})},
                       adjusted("GS00003", 10, 2, 70, "B1"),
                       {},
                       {},
                       20,
                       120};
}

// Value put on goods the warehouse does not hold would wait in the stock
// for the next goods to come in and raise their cost: a price adjustment
// line whose goods have no stock in the bill's warehouse (of its batch, for
// batch goods), as the stock stands, is refused by the save and by the
// approval, whatever quantity the line says; nothing is stored or posted.
void TestWarehouseBills::priceAdjustmentWithoutStock()
{
    QFETCH(NoStockCase, c);
    // Rows with stock receive it first, in the warehouse or batch the row names.
    if (!c.received.empty())
        QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, c.received).isEmpty(),
                 qPrintable(m_error));
    // Rows whose stock is issued between save and approval expect the save to pass and the
    // approval to refuse.
    const bool goneAtApproval = !c.takenOut.empty();
    const QVariantMap header{{"Billdate", "2024-01-05"}, {"Cknum", "CK00001"}};
    Bill b{"SPTJ", {}, header, {c.adjusted}};
    const Outcome saved = SaveBill(db(), b, who);
    // A refusal due at save. The save and the combined save-and-approve must both refuse with the
    // same text and leave no B_CKTJ header row.
    if (!c.refusal.isEmpty() && !goneAtApproval) {
        QCOMPARE(saved.message, c.refusal);
        QVERIFY(!saved.ok);
        // Saved and approved at once: the same refusal.
        Bill again{"SPTJ", {}, header, {c.adjusted}};
        const Outcome o = SaveAndApproveBill(db(), again, who);
        QCOMPARE(o.message, c.refusal);
        QVERIFY(!o.ok);
        QCOMPARE(num("SELECT COUNT(*) FROM B_CKTJ"), 0.0);
    } else {
        // Otherwise the save passes; the stock is issued now if the row says so, and the approval
        // gives the row's refusal or none.
        QVERIFY2(saved.ok, qPrintable(saved.message));
        if (goneAtApproval)
            QVERIFY2(!post("QTCK", {{"Othbilltypenum", 0}, {"Othbilltype", "其他出库"}}, c.takenOut)
                          .isEmpty(),
                     qPrintable(m_error));
        const Outcome o = ApproveBill(db(), QStringLiteral("SPTJ"), b.billnum, who);
        QCOMPARE(o.message, c.refusal);
        QCOMPARE(o.ok, c.refusal.isEmpty());
        // IsSh records the approval and is 1 only when the approval went through.
        QCOMPARE(num("SELECT IsSh FROM B_CKTJ WHERE Billnum = ?", {b.billnum}),
                 c.refusal.isEmpty() ? 1.0 : 0.0);
    }
    // One ledger row of SPTJ when approved, none when refused.
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum = 'SPTJ'"),
             c.refusal.isEmpty() ? 1.0 : 0.0);
    // Then 10 more of the same goods and batch at 5; plain goods carry the empty batch that
    // adjusted() defaults to.
    const QString goods = c.adjusted.value(QStringLiteral("Goodsnum")).toString();
    const QString batch = c.adjusted.value(QStringLiteral("Batchnum")).toString();
    QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}},
                   {with(line(qPrintable(goods), 10, 5), {{"Batchnum", batch}})})
                  .isEmpty(),
             qPrintable(m_error));
    // The recomputed stock shows whether value was left behind: after a refusal, 10 at 5 worth 50
    // and no more.
    RunCostRecalc(db(), QStringLiteral("edit"));
    // Goods and batch bind, in that order, to the two placeholders.
    const Binds key{goods, batch};
    const QString stock =
        QStringLiteral("SELECT SUM(%1) FROM V_Stock WHERE Goodsnum = ? AND Cknum = 'CK00001' AND "
                       "batchnum = ?");
    QCOMPARE(num(stock.arg("Quantity"), key), c.quantity);
    QCOMPARE(num(stock.arg("Allsum"), key), c.value);
    // The average price, e.g. 120 / 20 = 6 or 50 / 10 = 5.
    QCOMPARE(num(stock.arg("Price"), key), c.value / c.quantity);
}

// Another operator's issue of all the stock commits while a price
// adjustment is being approved: the approval looks at the stock on the rows
// it holds, after the issue, and is refused; the issue keeps its goods and
// value, the adjustment posts nothing.
void TestWarehouseBills::priceAdjustmentWhileItsStockGoesOut()
{
    // 10 of GS00001 at 2 in stock.
    QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, {line("GS00001", 10, 2)})
                  .isEmpty(),
             qPrintable(m_error));
    // Saved but unapproved: an adjustment of the 10 pieces to 40.
    const QString adjustment =
        post("SPTJ", {{"Cknum", "CK00001"}}, {adjusted("GS00001", 10, 2, 40)}, false);
    // Saved but unapproved: an issue of all 10.
    const QString issue = post("QTCK", {{"Othbilltypenum", 0}, {"Othbilltype", "其他出库"}},
                               {line("GS00001", 10, 2)}, false);
    QVERIFY2(!adjustment.isEmpty() && !issue.isEmpty(), qPrintable(m_error));
    // Written by the other thread and read only after that thread has been waited for.
    Outcome approval;
    {
        // The issue is approved and not yet committed when the adjustment's
        // approval starts on another connection.
        TxGuard tx(db());
        QVERIFY(ApproveBill(db(), QStringLiteral("QTCK"), issue, who).ok);
        // The connection parameters and database name are copied into the lambda, so the thread
        // opens its own connection; Qt's QSqlDatabase may only be used in the thread that created
        // it.
        const ConnParams params = t->params;
        const QString dbname = t->dbname;
        std::unique_ptr<QThread> other(QThread::create([&, params, dbname] {
            const QString name = QStringLiteral("other-operator");
            QString error;
            // If the connection cannot be opened, the error goes into approval.message, so the
            // comparison below fails with that text.
            if (Conn::OpenAccountSet(params, dbname, name, &error))
                approval = ApproveBill(QSqlDatabase::database(name, false), QStringLiteral("SPTJ"),
                                       adjustment, who);
            else
                approval.message = error;
            // The named connection is closed in the thread that opened it.
            Conn::Close(name);
        }));
        other->start();
        // Half a second for the other thread to open its connection and start the approval before
        // the issue commits.
        QTest::qWait(500);
        tx.Commit();
        // Up to 60 seconds for the approval to end after the commit; a hang fails the test.
        QVERIFY(other->wait(60000));
    }
    QCOMPARE(approval.message, QStringLiteral("第1行商品：\"螺丝\" ,库存数量为零不能执行调价！"));
    QVERIFY(!approval.ok);
    // The adjustment stays unapproved and posts no ledger row.
    QCOMPARE(num("SELECT IsSh FROM B_CKTJ WHERE Billnum = ?", {adjustment}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum = 'SPTJ'"), 0.0);
    // After recomputing, GS00001 is gone at zero value: the issue kept its 10 at 2, and no
    // adjustment value stayed in stock.
    RunCostRecalc(db(), QStringLiteral("edit"));
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001'"), 0.0);
    QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'GS00001'"), 0.0);
}

// ---------------------------------------------------------------- stock refusals

namespace {
// A same-price transfer header from CK00001 into CK00002, sub-type 0.
const QVariantMap kDb{{"Othbilltypenum", 0},
                      {"Othbilltype", "同价调拨"},
                      {"Cknum", "CK00001"},
                      {"Incknum", "CK00002"}};
// A plain other-out header, sub-type 0.
const QVariantMap kIssue{{"Othbilltypenum", 0}, {"Othbilltype", "其他出库"}};

// Drops the line's warehouse, so only the transfer header's two warehouses apply.
QVariantMap noCk(QVariantMap l)
{
    l.remove(QStringLiteral("Cknum"));
    return l;
}
// A stock-take line with the book quantity, the counted quantity and their difference, both as
// quantity and as value at price. For example, 10 booked and 0 counted at 2 gives MoreQuan −10 and
// MoreUnitsum −20.
QVariantMap counted(const char* goods, double book, double count, double price)
{
    const double more = count - book;
    return with(line(goods, book, price), {{"PdQuan", count},
                                           {"PdBasicQuan", count},
                                           {"MoreQuan", more},
                                           {"MoreBasicQuan", more},
                                           {"PdPrice", price},
                                           {"PdBasicPrice", price},
                                           {"MoreUnitsum", more * price}});
}
// Puts a line in grid t of an assembly bill (1 main, 2 components, as linesNumberedPerGrid reads
// them), with a batch when one is given.
QVariantMap tab(QVariantMap l, int t, const char* batch = nullptr)
{
    l.insert(QStringLiteral("Tabtype"), t);
    if (batch)
        l.insert(QStringLiteral("Batchnum"), batch);
    return l;
}
} // namespace

// Builds the named scenario and runs its last step; returns the refusal
// of that step (empty when it went through).
QString TestWarehouseBills::scenario(const QString& name)
{
    // Every scenario starts from CK00001 holding 10 each of GS00001, GS00002 and GS00003 batch B1.
    stock();
    // The refusal of an outcome, or empty when it went through.
    auto last = [&](const Outcome& o) { return o.ok ? QString() : o.message; };
    // Saves and approves like post, but returns the refusal of whichever step stopped instead of
    // the bill number.
    auto lastPost = [&](const QString& code, const QVariantMap& h, const Lines& l) {
        Bill b{code, {}, with({{"Billdate", "2024-01-05"}}, h), l};
        Outcome o = SaveBill(db(), b, who);
        if (o.ok)
            o = ApproveBill(db(), code, b.billnum, who);
        return last(o);
    };
    // An other-out issue at price 0, from CK00001 unless another warehouse is given; the scenarios
    // ignore its number.
    auto issue = [&](const char* goods, double q, const char* ck = "CK00001") {
        return post("QTCK", kIssue, {line(goods, q, 0, ck)});
    };
    // Transfer out: 1 GS00002 passes, then 12 GS00001 from the 10 on hand is refused on the second
    // line unless negative stock is allowed.
    if (name == QLatin1String("CKDB out, average"))
        return lastPost("CKDB", kDb, {noCk(line("GS00002", 1, 3)), noCk(line("GS00001", 12, 2))});
    // Batch goods: 12 of B1 from 10, refused even with negative stock allowed.
    if (name == QLatin1String("CKDB out, batch"))
        return lastPost("CKDB", kDb, {noCk(with(line("GS00003", 12, 5), {{"Batchnum", "B1"}}))});
    // Transfer in: 5 move to CK00002 and are issued from there, so unapproving the transfer would
    // take 5 out of CK00002's 0.
    if (name == QLatin1String("CKDB in, average")) {
        const QString d =
            post("CKDB", kDb, {noCk(line("GS00002", 1, 3)), noCk(line("GS00001", 5, 2))});
        issue("GS00001", 5, "CK00002");
        return last(UnapproveBill(db(), "CKDB", d, who));
    }
    // The same with batch B1.
    if (name == QLatin1String("CKDB in, batch")) {
        const QString d =
            post("CKDB", kDb, {noCk(with(line("GS00003", 5, 5), {{"Batchnum", "B1"}}))});
        post("QTCK", kIssue, {with(line("GS00003", 5, 0, "CK00002"), {{"Batchnum", "B1"}})});
        return last(UnapproveBill(db(), "CKDB", d, who));
    }
    // Stock-take loss: the count of 0 against 10 is saved, 5 are then issued, and the approval
    // would take 10 out of the 5 left. The save's outcome is not checked; the approval's refusal
    // is the one compared.
    if (name == QLatin1String("CKPD loss, average")) {
        Bill b{"CKPD",
               {},
               {{"Billdate", "2024-01-05"}, {"Cknum", "CK00001"}},
               {counted("GS00001", 10, 0, 2)}};
        SaveBill(db(), b, who);
        issue("GS00001", 5);
        return last(ApproveBill(db(), "CKPD", b.billnum, who));
    }
    if (name == QLatin1String("CKPD loss, batch")) {
        Bill b{"CKPD",
               {},
               {{"Billdate", "2024-01-05"}, {"Cknum", "CK00001"}},
               {with(counted("GS00003", 10, 0, 5), {{"Batchnum", "B1"}})}};
        SaveBill(db(), b, who);
        post("QTCK", kIssue, {with(line("GS00003", 5, 0), {{"Batchnum", "B1"}})});
        return last(ApproveBill(db(), "CKPD", b.billnum, who));
    }
    // The save's refusal is prefixed with save, so a refusal at save cannot pass for the expected
    // approval refusal.
    if (name == QLatin1String("CKPD loss, batch never in stock")) {
        // The batch was never in the warehouse: no stock row at all.
        Bill b{"CKPD",
               {},
               {{"Billdate", "2024-01-05"}, {"Cknum", "CK00001"}},
               {with(counted("GS00003", 10, 0, 5), {{"Batchnum", "B9"}})}};
        const Outcome saved = SaveBill(db(), b, who);
        if (!saved.ok)
            return QStringLiteral("save: ") + saved.message;
        return last(ApproveBill(db(), "CKPD", b.billnum, who));
    }
    // Stock-take surplus: counting 15 against 10 adds 5, issuing 15 leaves 0, and unapproving
    // would take the 5 back out.
    if (name == QLatin1String("CKPD surplus, average")) {
        const QString c = post("CKPD", {{"Cknum", "CK00001"}}, {counted("GS00001", 10, 15, 2)});
        issue("GS00001", 15);
        return last(UnapproveBill(db(), "CKPD", c, who));
    }
    // Assembly: the components need 2 of GS00001 and 12 of GS00002 from 10, so the second
    // component line is refused.
    if (name == QLatin1String("ZZCX assembly, components")) {
        return lastPost("ZZCX", {{"Othbilltypenum", 0}, {"Othbilltype", "组装单"}},
                        {tab(line("GS00003", 1, 0), 1, "B2"), tab(line("GS00001", 2, 2), 2),
                         tab(line("GS00002", 12, 3), 2)});
    }
    // Disassembly: the main line takes 12 of batch B1 from 10.
    if (name == QLatin1String("ZZCX disassembly, main batch")) {
        return lastPost("ZZCX", {{"Othbilltypenum", 1}, {"Othbilltype", "拆卸单"}},
                        {tab(line("GS00003", 12, 5), 1, "B1"), tab(line("GS00001", 2, 2), 2)});
    }
    // Assembling 4 GS00002 from 2 GS00001 raises GS00002 to 14. Issuing 12 leaves 2, and
    // unapproving would take the 4 back out of those 2.
    if (name == QLatin1String("ZZCX assembly undone, main")) {
        const QString z = post("ZZCX", {{"Othbilltypenum", 0}, {"Othbilltype", "组装单"}},
                               {tab(line("GS00002", 4, 0), 1), tab(line("GS00001", 2, 2), 2)});
        issue("GS00002", 12);
        return last(UnapproveBill(db(), "ZZCX", z, who));
    }
    // Disassembling 1 GS00002 into 4 GS00001 raises GS00001 to 14. Issuing 14 leaves 0, and
    // unapproving would take the 4 out again.
    if (name == QLatin1String("ZZCX disassembly undone, components")) {
        const QString z = post("ZZCX", {{"Othbilltypenum", 1}, {"Othbilltype", "拆卸单"}},
                               {tab(line("GS00002", 1, 3), 1), tab(line("GS00001", 4, 0), 2)});
        issue("GS00001", 14);
        return last(UnapproveBill(db(), "ZZCX", z, who));
    }
    // Direct issues of 12 from 10, as an other-out and as a material issue.
    if (name == QLatin1String("QTCK issue"))
        return lastPost("QTCK", kIssue, {line("GS00001", 12, 0)});
    if (name == QLatin1String("SCLL issue"))
        return lastPost("SCLL", {{"Othbilltypenum", 0}, {"Othbilltype", "生产领料"}},
                        {line("GS00001", 12, 0)});
    // A product receipt of 5 GS00002 makes 15; issuing 12 leaves 3, and unapproving would take 5.
    if (name == QLatin1String("CPRK undone")) {
        const QString r = post("CPRK", {}, {line("GS00002", 5, 3)});
        issue("GS00002", 12);
        return last(UnapproveBill(db(), "CPRK", r, who));
    }
    // An other receipt of 5 of batch B1 makes 15; issuing 12 leaves 3, and unapproving would take
    // 5.
    if (name == QLatin1String("QTRK undone")) {
        const QString r = post("QTRK", {{"Othbilltypenum", 0}, {"Othbilltype", "其他入库"}},
                               {with(line("GS00003", 5, 5), {{"Batchnum", "B1"}})});
        post("QTCK", kIssue, {with(line("GS00003", 12, 0), {{"Batchnum", "B1"}})});
        return last(UnapproveBill(db(), "QTRK", r, who));
    }
    // Borrowing 5 GS00001 makes 15, giving 2 back makes 13, and issuing 12 leaves 1, so
    // unapproving the borrowing would take 5 out of that 1.
    if (name == QLatin1String("QTRK borrowed, partly given back, undone")) {
        const QVariantMap kh{{"Khnum", "KH00001"}};
        const QString borrowed =
            post("QTRK", with(kh, {{"Othbilltypenum", 2}}), {line("GS00001", 5, 2)});
        post("QTCK", with(kh, {{"Othbilltypenum", 3}}), {from(line("GS00001", 2, 2), borrowed)});
        issue("GS00001", 12);
        return last(UnapproveBill(db(), "QTRK", borrowed, who));
    }
    // A row name with no scenario returns text that no row expects, so that row fails its compare.
    return QStringLiteral("unknown scenario");
}

void TestWarehouseBills::stockRefusals_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("negativeStock");
    QTest::addColumn<QString>("refusal");
    // Adds a row named after the scenario, with a suffix when negative stock is allowed, and
    // writes the name and flag; the caller then streams the expected refusal.
    auto row = [](const char* name, bool negative) -> QTestData& {
        return QTest::newRow(qPrintable(QString::fromUtf8(name) +
                                        (negative ? QStringLiteral(", 允许负库存") : QString())))
               << QString::fromUtf8(name) << negative;
    };
    // The two tails the refusals end with: one for goods costed on average, one for batch goods.
    const QString avg = QStringLiteral("库存数量不足！系统禁止负库存出库！");
    const QString bat = QStringLiteral("库存数量不足！分批计价方式商品禁止负库存！");
    // GS00001's code and name as the refusals print them.
    const QString screw = QStringLiteral("GS00001/螺丝");
    // With negative stock allowed, goods costed on average may go below zero, so the same scenario
    // passes with an empty refusal; batch goods are refused either way.
    row("CKDB out, average", false)
        << "第2行商品：" + screw + "，仓库：一号库; 库存数量：10, 盘亏数量:12\r\r" + avg;
    row("CKDB out, average", true) << QString();
    // Batch refusals have a layout of their own and name the batch.
    const QString batchOut = "第1行商品:GS00003/钻头,批号:B1,仓库：一号库; 库存数量：10,"
                             "盘亏数量:12\r\r" +
                             bat;
    row("CKDB out, batch", false) << batchOut;
    row("CKDB out, batch", true) << batchOut;
    row("CKDB in, average", false)
        << "第2行商品：" + screw + "，仓库：二号库; 库存数量：0, 盘盈数量:5\r\r" + avg;
    row("CKDB in, average", true) << QString();
    row("CKDB in, batch", true)
        << "第1行商品:GS00003/钻头,批号:B1,仓库：二号库; 库存数量：0,盘盈数量:5\r\r" + bat;
    row("CKPD loss, average", false)
        << "第1行商品：" + screw + "，仓库：一号库; 库存数量：5, 盘亏数量:-10\r\r" + avg;
    row("CKPD loss, average", true) << QString();
    row("CKPD loss, batch", true)
        << "第1行商品:GS00003/钻头,批号:B1,仓库：一号库; 库存数量：5,盘亏数量:-10\r\r" + bat;
    // No stock row: the quantity is left empty.
    row("CKPD loss, batch never in stock", false)
        << "第1行商品:GS00003/钻头,批号:B9,仓库：一号库; 库存数量：,盘亏数量:-10\r\r" + bat;
    row("CKPD surplus, average", false)
        << "第1行商品：" + screw + "，仓库：一号库; 库存数量：0, 盘盈数量:5\r\r" + avg;
    row("ZZCX assembly, components", false)
        << "组装明细商品第2行：GS00002/扳手，仓库：一号库; 库存数量：10, 出库数量:12\r\r" + avg;
    row("ZZCX assembly, components", true) << QString();
    row("ZZCX disassembly, main batch", true)
        << "拆卸商品:GS00003/钻头,批号:B1,仓库：一号库; 库存数量：10,出库数量:12\r\r" + bat;
    // The refusals of an assembly bill's unapproval carry one more tail after the average-cost
    // text.
    row("ZZCX assembly undone, main", false)
        << "组装商品：GS00002/扳手，仓库：一号库; 库存数量：2, 出库数量:4\r\r" + avg +
               "无法反审核！";
    row("ZZCX disassembly undone, components", false)
        << "拆卸商品第1行：" + screw + "，仓库：一号库; 库存数量：0, 出库数量:4\r\r" + avg +
               "无法反审核！";
    // The common texts, with no tail on an unapproval.
    row("QTCK issue", false) << "商品:" + screw + "，仓库：一号库; 库存数量：10, 出库数量:12\r\r" +
                                    avg;
    row("SCLL issue", false) << "商品:" + screw + "，仓库：一号库; 库存数量：10, 出库数量:12\r\r" +
                                    avg;
    row("CPRK undone", false) << "商品:GS00002/扳手，仓库：一号库; 库存数量：3, 出库数量:5\r\r" +
                                     avg;
    // The stock is told of before the borrowing's own blocker.
    row("QTRK borrowed, partly given back, undone", false)
        << "商品:" + screw + "，仓库：一号库; 库存数量：1, 出库数量:5\r\r" + avg;
    // Even with negative stock allowed, undoing the batch goods' receipt is refused.
    row("QTRK undone", true)
        << "商品:GS00003/钻头,批号:B1,仓库：一号库; 库存数量：3,出库数量:5\r\r" + bat;
}

void TestWarehouseBills::stockRefusals()
{
    QFETCH(QString, name);
    QFETCH(bool, negativeStock);
    QFETCH(QString, refusal);
    // Rows that allow negative stock set Sys_Setup.IsFStock before the scenario runs.
    if (negativeStock)
        QVERIFY(ExecSqlOn(db(), QStringLiteral("UPDATE Sys_Setup SET IsFStock = 1")));
    // Questions are answered no: a numbered bill never asks.
    who.ask = [](const QString&, const QString&) { return false; };
    // The scenario's last refusal must match the row's text exactly, separators included.
    QCOMPARE(scenario(name), refusal);
}

// ---------------------------------------------------------------- source links

// 24 screws issued as 2 cartons; 20 returned raise the issue line's
// returned cartons by 20/12; unapproving the return takes exactly that
// back, after which the issue can be unapproved.
void TestWarehouseBills::materialReturnCountsInTheIssueUnit()
{
    // Stock from stock() plus, below, 20 more GS00001 at 2: 30 pieces on hand.
    stock();
    QVERIFY(ExecSqlOn(db(), QStringLiteral("UPDATE Sys_Setup SET IsFStock = 1")));
    post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, {line("GS00001", 20, 2)});
    // The issue: 2 boxes of 12 at 24 a box, 24 pieces.
    const QString issue = post("SCLL", {{"Othbilltypenum", 0}, {"Othbilltype", "生产领料"}},
                               {line("GS00001", 2, 24, "CK00001", "箱", 12)});
    QVERIFY2(!issue.isEmpty(), qPrintable(m_error));
    // A material return (sub-type 1) of 20 pieces drawn from the issue.
    const QString back = post("SCLL", {{"Othbilltypenum", 1}, {"Othbilltype", "生产退料"}},
                              {from(line("GS00001", 20, 2), issue)});
    QVERIFY2(!back.isEmpty(), qPrintable(m_error));
    const QString over = QStringLiteral("SELECT OverQuan FROM B_CkMakeIOList WHERE Billnum = ?");
    // The issue line's OverQuan in boxes is 20 / 12 ≈ 1.6667, equal within 0.00005, half the last
    // kept decimal.
    QVERIFY(qAbs(num(over, {issue}) - 20.0 / 12) < 0.00005);
    // The issue cannot be unapproved while a return counts against it.
    QCOMPARE(UnapproveBill(db(), "SCLL", issue, who).message,
             QStringLiteral("该已被生产退料调用操作，无法反审核！"));
    // A return may exceed what is still out.
    const QString more = post("SCLL", {{"Othbilltypenum", 1}, {"Othbilltype", "生产退料"}},
                              {from(line("GS00001", 10, 2), issue)});
    QVERIFY2(!more.isEmpty(), qPrintable(m_error));
    QVERIFY(num(over, {issue}) > 2);
    // Undoing both returns, the later one first, brings the counter back to 0 within the same
    // tolerance and frees the issue.
    QVERIFY(UnapproveBill(db(), "SCLL", more, who).ok);
    QVERIFY(UnapproveBill(db(), "SCLL", back, who).ok);
    QVERIFY(qAbs(num(over, {issue})) < 0.00005);
    const Outcome undone = UnapproveBill(db(), "SCLL", issue, who);
    QVERIFY2(undone.ok, qPrintable(undone.message));
}

void TestWarehouseBills::lendingAndBorrowing_data()
{
    QTest::addColumn<QString>("code");       // the lending or borrowing bill
    QTest::addColumn<QString>("returnCode"); // the bill that gives back
    QTest::addColumn<QString>("blocked");
    QTest::newRow("借出 → 借出还入")
        << "QTCK"
        << "QTRK"
        << "该“其他出库-借出单”已被其他入库单执行“借出还入”调用操作，无法反审核！";
    QTest::newRow("借入 → 借入还出")
        << "QTRK"
        << "QTCK"
        << "该“其他入库-借入单”已被其他出库单执行“借入还出”调用操作，无法反审核！";
}

void TestWarehouseBills::lendingAndBorrowing()
{
    QFETCH(QString, code);
    QFETCH(QString, returnCode);
    QFETCH(QString, blocked);
    stock();
    // 20 more GS00001, so 30 are on hand for the lending.
    post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, {line("GS00001", 20, 2)});
    const QVariantMap kh{{"Khnum", "KH00001"}};
    // The lending or borrowing with KH00001, sub-type 2: 2 boxes of 12 at 24.
    const QString src = post(code, with(kh, {{"Othbilltypenum", 2}}),
                             {line("GS00001", 2, 24, "CK00001", "箱", 12)});
    QVERIFY2(!src.isEmpty(), qPrintable(m_error));
    // 18 pieces given back with sub-type 3, drawn on the source: 18 / 12 = 1.5 boxes on its
    // counter.
    const QString back =
        post(returnCode, with(kh, {{"Othbilltypenum", 3}}), {from(line("GS00001", 18, 2), src)});
    QVERIFY2(!back.isEmpty(), qPrintable(m_error));
    // The source's line table: other-out lines for a lending, other-in lines for a borrowing.
    const QString table = code == QLatin1String("QTCK") ? QStringLiteral("B_CkOthOutList")
                                                        : QStringLiteral("B_CkOthInList");
    const QString over = QStringLiteral("SELECT OverQuan FROM %1 WHERE Billnum = ?").arg(table);
    QCOMPARE(num(over, {src}), 1.5);
    // The source is blocked while the return stands; undoing the return clears the counter and
    // frees it.
    QCOMPARE(UnapproveBill(db(), code, src, who).message, blocked);
    QVERIFY(UnapproveBill(db(), returnCode, back, who).ok);
    QCOMPARE(num(over, {src}), 0.0);
    QVERIFY(UnapproveBill(db(), code, src, who).ok);
}

// Under any sub-type but 3 a line keeps no source link, so no ledger row
// names a source that no counter reflects.
void TestWarehouseBills::linksLiveOnlyOnReturns()
{
    stock();
    // A lending of 2 to KH00001, sub-type 2.
    const QString src =
        post("QTCK", {{"Khnum", "KH00001"}, {"Othbilltypenum", 2}}, {line("GS00001", 2, 2)});
    // An other-in of sub-type 0 drawn on it with from(), whose link is dropped.
    const QString plain = post("QTRK", {{"Khnum", "KH00001"}, {"Othbilltypenum", 0}},
                               {from(line("GS00001", 2, 2), src)});
    QVERIFY2(!plain.isEmpty(), qPrintable(m_error));
    // COALESCE makes a NULL link and an empty one both read as an empty string.
    QCOMPARE(ScalarOn(db(),
                      QStringLiteral("SELECT COALESCE(OldbillNum, '') FROM B_CkOthInList "
                                     "WHERE Billnum = ?"),
                      {plain})
                 .toString(),
             QString());
    QCOMPARE(
        num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Billnum = ? AND oldbillnum <> ''", {plain}),
        0.0);
    // The lending's counter did not move.
    QCOMPARE(num("SELECT OverQuan FROM B_CkOthOutList WHERE Billnum = ?", {src}), 0.0);
}

// A product receipt and a material issue draw on one number sequence, from
// two connections.
void TestWarehouseBills::productionSharesOneSequence()
{
    stock();
    // A second connection on the same database, opened through TestDb.
    const QSqlDatabase other = t->SecondConnection(QStringLiteral("second"));
    Bill in{"CPRK", {}, {{"Billdate", "2024-01-05"}}, {line("GS00002", 1, 3)}};
    Bill out{
        "SCLL", {}, {{"Billdate", "2024-01-05"}, {"Othbilltypenum", 0}}, {line("GS00001", 1, 2)}};
    // The saves run one after the other, the receipt first, each on its own connection.
    QVERIFY(SaveBill(db(), in, who).ok);
    QVERIFY(SaveBill(other, out, who).ok);
    // After the first four characters, the number is the server date without dashes followed by a
    // four-digit sequence. The receipt takes 0001 and the material issue on the other connection
    // 0002, from the same sequence.
    QCOMPARE(in.billnum.mid(4),
             GetServerDateOn(db()).remove(QLatin1Char('-')) + QStringLiteral("0001"));
    QCOMPARE(out.billnum.mid(4),
             GetServerDateOn(db()).remove(QLatin1Char('-')) + QStringLiteral("0002"));
}

// Posts stock, an approved source of 2 pieces and a saved, unapproved return of 1 drawn on it.
// Returns their types and numbers and the query for the source's counter.
TestWarehouseBills::Returned TestWarehouseBills::sourceAndReturn(const QString& kind)
{
    stock();
    Returned r;
    const QVariantMap kh{{"Khnum", "KH00001"}};
    if (kind == QLatin1String("SCLL")) {
        // A material issue is returned by a material return: both are SCLL, told apart by sub-type
        // 0 and 1.
        r = {"SCLL", {}, "SCLL", {}, "SELECT OverQuan FROM B_CkMakeIOList WHERE Billnum = ?"};
        r.source = post("SCLL", {{"Othbilltypenum", 0}}, {line("GS00001", 2, 2)});
        r.ret =
            post("SCLL", {{"Othbilltypenum", 1}}, {from(line("GS00001", 1, 2), r.source)}, false);
    } else {
        // A lending (QTCK) is given back by QTRK and a borrowing (QTRK) by QTCK, the source with
        // sub-type 2 and its return with sub-type 3. The counter sits on the source's own line
        // table.
        const bool lent = kind == QLatin1String("QTCK");
        r = {kind,
             {},
             lent ? "QTRK" : "QTCK",
             {},
             lent ? "SELECT OverQuan FROM B_CkOthOutList WHERE Billnum = ?"
                  : "SELECT OverQuan FROM B_CkOthInList WHERE Billnum = ?"};
        r.source = post(kind, with(kh, {{"Othbilltypenum", 2}}), {line("GS00001", 2, 2)});
        r.ret = post(r.returnCode, with(kh, {{"Othbilltypenum", 3}}),
                     {from(line("GS00001", 1, 2), r.source)}, false);
    }
    return r;
}

void TestWarehouseBills::sourceUnapprovedUnderAReturn_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("material issue") << "SCLL";
    QTest::newRow("lending") << "QTCK";
    QTest::newRow("borrowing") << "QTRK";
}

// A source unapproved after its return was saved: the return's approval
// is refused and counts nothing.
void TestWarehouseBills::sourceUnapprovedUnderAReturn()
{
    QFETCH(QString, kind);
    const Returned r = sourceAndReturn(kind);
    QVERIFY2(!r.source.isEmpty() && !r.ret.isEmpty(), qPrintable(m_error));
    // The source can be unapproved, since the return is only saved, not approved.
    QVERIFY(UnapproveBill(db(), r.code, r.source, who).ok);
    // The return's approval then finds no source and is refused with this text.
    QCOMPARE(ApproveBill(db(), r.returnCode, r.ret, who).message,
             QStringLiteral("第1行商品:\"螺丝\"未找到原始单据"));
    // The refused approval left the source's counter at 0.
    QCOMPARE(num(r.counter, {r.source}), 0.0);
}

void TestWarehouseBills::racingSourceAndReturn_data()
{
    // The same three kinds as the unapproval test.
    sourceUnapprovedUnderAReturn_data();
}

// On two connections at once, a source's unapproval and its return's
// approval: exactly one wins, and the counter says which.
void TestWarehouseBills::racingSourceAndReturn()
{
    QFETCH(QString, kind);
    const Returned r = sourceAndReturn(kind);
    QVERIFY2(!r.source.isEmpty() && !r.ret.isEmpty(), qPrintable(m_error));
    bool finished = false;
    // Runs the two calls at once, each on its own connection opened from the test database's
    // parameters and given its index; finished reports that both came back.
    const auto results = RaceOnTwoConnections<Outcome>(
        t->params, t->dbname,
        [&](const QSqlDatabase& c, int i) {
            // Index 0 approves the return, index 1 unapproves the source.
            return i == 0 ? ApproveBill(c, r.returnCode, r.ret, who)
                          : UnapproveBill(c, r.code, r.source, who);
        },
        &finished);
    QVERIFY(finished);
    // Exactly one of them succeeds; otherwise both messages are printed.
    QVERIFY2(results[0].ok != results[1].ok,
             qPrintable(results[0].message + QLatin1Char('\n') + results[1].message));
    const QString header = QLatin1String(FindBillType(r.code)->header);
    // When the return won, the source stays approved and its counter holds the 1 returned piece.
    // When the unapproval won, the source is unapproved and the counter is 0.
    const double sourceApproved =
        num(QStringLiteral("SELECT IsSh FROM %1 WHERE Billnum = ?").arg(header), {r.source});
    QCOMPARE(sourceApproved, results[0].ok ? 1.0 : 0.0);
    QCOMPARE(num(r.counter, {r.source}), results[0].ok ? 1.0 : 0.0);
}

// Main for this test with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestWarehouseBills)
#include "tst_warehousebills.moc"
