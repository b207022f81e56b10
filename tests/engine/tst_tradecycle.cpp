/*
 * Runs trade bills through the engine's SaveBill, ApproveBill and UnapproveBill, each test row on
 * a fresh seeded database, and checks what an approval posts and what an unapproval restores. Most
 * tests first receive stock of GS00001 with the post helper, then post a source bill, then the
 * bill under test with its line tied to that source by from(). Rows of postsAndTakesBack carry a
 * CycleCase of expected changes to stock, bank, partner balance, source counter and the generated
 * money bill. The other tests follow the cost a drawn line is saved with, and how lines entered in
 * boxes are counted in pieces. post collects its failures in m_error, which the QVERIFY2 checks
 * print.
 */
#include "BillLines.h"
#include "BillTypes.h"
#include "Engine.h"
#include "EngineShop.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QTest>

#include <cmath>

// The trade cycle's bills through the engine, each against its source: an
// order with its prepayment, a return refunded at once, goods on
// consignment, settled and given back. What the approval posts (stock,
// account, the partner's balance, the source's counter, the generated
// money bill) and that the unapproval takes all of it back.
using namespace Engine;
using namespace TestLines;

namespace {
// One row of postsAndTakesBack, built positionally in the data function, so a row must give the
// fields in this order. Only trailing fields that have defaults may be left off. The three deltas
// have no defaults, and every row gives them.
struct CycleCase
{
    QString source; // empty: the bill stands alone
    QVariantMap sourceHeader;
    bool sourceStock = true; // the source's lines name a warehouse
    QString code;
    QVariantMap header;
    bool stock = true; // the bill's lines name a warehouse
    double stockDelta; // of goods on hand, by the bill's approval
    // Change in BK00001's BankBal made by the approval: positive when money comes in, as with a
    // sales order's advance or a purchase return's refund.
    double bankDelta;
    double balanceDelta;     // the partner's balance (gysbal / khbal)
    const char* counter;     // the source line's counter that moves, or null
    QString moneyColumn;     // the header's generated money bill number, or empty
    double moneySum = 0;     // the generated bill's amount
    int moneyType = 0;       // its PayTypenum / GetTypenum
    bool sourceCost = false; // the line's cost is the source line's
};
} // namespace
// Lets QTest hold a CycleCase in a data column, so QFETCH can read it back by that type.
Q_DECLARE_METATYPE(CycleCase)

class TestTradeCycle : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void postsAndTakesBack_data();
    void postsAndTakesBack();
    void sourceCostFollowsQuantity_data();
    void sourceCostFollowsQuantity();
    void returnWithTypedAndDrawnLines();
    void drawsPiecesFromBoxes_data();
    void drawsPiecesFromBoxes();

private:
    // The engine's main connection, held by DmFrm; every query and engine call in these tests goes
    // through it.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    QString post(const QString& code, const QVariantMap& header, const Lines& lines);
    // Made in init and reset in cleanup, once for each test row.
    std::unique_ptr<TestDb> t;
    // The acting user for every engine call: named Admin, with a question callback that answers
    // yes to whatever it is asked.
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    // Collects each failure of post as a line of code and message, so a QVERIFY2 can print every
    // failed step; init clears it.
    QString m_error;
};

void TestTradeCycle::init()
{
    // QTest calls init before each test function and each data row, so every row works on a new
    // database with the SQL functions installed and the shop seeded.
    InstallSqlFunctions();
    m_error.clear();
    t = std::make_unique<TestDb>();
    SeedEngineShop(db(), 1000);
}

void TestTradeCycle::cleanup()
{
    // Drops the row's database, so the next init starts from nothing.
    t.reset();
}

// Saves a bill with a fixed bill date and the given header and lines, and approves it only if the
// save went through. Returns the number SaveBill gave the bill. If either step fails, it returns
// an empty string and first adds that step's message to m_error. Callers test the result for
// emptiness and pass m_error as the failure text.
QString TestTradeCycle::post(const QString& code, const QVariantMap& header, const Lines& lines)
{
    // b.billnum is read after SaveBill, which sets it; ApproveBill needs that number to find the
    // bill.
    Bill b{code, {}, with({{"Billdate", "2024-01-05"}}, header), lines};
    Outcome o = SaveBill(db(), b, who);
    if (o.ok)
        o = ApproveBill(db(), code, b.billnum, who);
    if (!o.ok)
        m_error += code + QStringLiteral(": ") + o.message + QLatin1Char('\n');
    return o.ok ? b.billnum : QString();
}

void TestTradeCycle::postsAndTakesBack_data()
{
    // Every row uses one CycleCase column. The expected numbers below follow from the bill's
    // 3-piece line and the source's 10-piece line, both at the row's price.
    QTest::addColumn<CycleCase>("c");
    const QVariantMap gys{{"GysNum", "SP00001"}}, kh{{"KhNum", "KH00001"}};
    // The 20 paid through BK00001. On a purchase return of 3 at 10 the supplier refunds it: the
    // bank gains 20, and the supplier's balance moves by −30 + 20 = −10. The generated B_Pay bill
    // holds −20 under type 0.
    const QVariantMap paid{{"PaySum", 20}, {"Banknum", "BK00001"}};
    // The 20 taken through BK00001. On a sales return of 3 at 30 it is paid out: the bank loses
    // 20, and the customer's balance moves by −90 + 20 = −70. B_Get holds −20, and the return
    // line's cost must equal the delivery line's.
    const QVariantMap got{{"GetSum", 20}, {"Banknum", "BK00001"}};
    // Each bill's one line takes 3 at 10 (a sales line 3 at 30).
    QTest::newRow("purchase return refunded") << CycleCase{"CGRK",
                                                           with(gys, {{"InBilltypenum", 0}}),
                                                           true,
                                                           "CGTH",
                                                           with(gys, paid),
                                                           true,
                                                           -3,
                                                           20,
                                                           -30 + 20,
                                                           "BackQuan",
                                                           "BillPayNum",
                                                           -20};
    QTest::newRow("sales return refunded") << CycleCase{"XSCK",
                                                        with(kh, {{"OutBilltypenum", 0}}),
                                                        true,
                                                        "XSTH",
                                                        with(kh, got),
                                                        true,
                                                        3,
                                                        -20,
                                                        -90 + 20,
                                                        "BackQuan",
                                                        "BillGetNum",
                                                        -20,
                                                        0,
                                                        true};
    // Orders post no stock, since their lines name no warehouse. The prepayment takes 20 from the
    // bank and lowers the supplier's balance by 20. The money bill keeps a positive 20 under type
    // 1, where a refund's is −20 under type 0.
    QTest::newRow("purchase order prepaid") << CycleCase{
        {}, {}, true, "CGDD", with(gys, paid), false, 0, -20, -20, nullptr, "BillPaynum", 20, 1};
    // The sales order's advance: the bank gains 20, the customer's balance falls by 20, and B_Get
    // holds 20 under type 1.
    QTest::newRow("sales order with an advance") << CycleCase{
        {}, {}, true, "XSDD", with(kh, got), false, 0, 20, -20, nullptr, "BillGetnum", 20, 1};
    // The order's lines had no warehouse (sourceStock false), but the receipt's do. Stock
    // therefore rises by 3, the supplier's balance by 3 × 10 = 30, and the order line's OverQuan
    // reaches 3.
    QTest::newRow("purchase order received") << CycleCase{
        "CGDD", gys, false, "CGRK", with(gys, {{"InBilltypenum", 0}}), true, 3, 0, 30, "OverQuan"};
    // A delivery of 3 at 30 against a sales order: stock falls by 3, the customer's balance rises
    // by 90, and the order line's OverQuan reaches 3.
    QTest::newRow("sales order delivered") << CycleCase{
        "XSDD", kh, false, "XSCK", with(kh, {{"OutBilltypenum", 0}}), true, -3, 0, 90, "OverQuan"};
    // Goods taken in on consignment enter stock but touch neither bank nor balance, and no source
    // counter moves.
    QTest::newRow("goods taken in on consignment") << CycleCase{
        {}, {}, true, "STRK", with(gys, {{"STBilltypenum", 0}}), true, 3, 0, 0, nullptr};
    // A receipt of sub-type 1 settles the consignment. The goods are already on hand, so stock
    // stays. The supplier's balance takes the 30, and the consignment line's OverQuan becomes 3.
    QTest::newRow("consignment-in settled") << CycleCase{"STRK",
                                                         with(gys, {{"STBilltypenum", 0}}),
                                                         true,
                                                         "CGRK",
                                                         with(gys, {{"InBilltypenum", 1}}),
                                                         true,
                                                         0,
                                                         0,
                                                         30,
                                                         "OverQuan"};
    // A sub-type 1 STRK gives 3 back: they leave stock, BackQuan counts them, and no money moves.
    QTest::newRow("consignment-in given back") << CycleCase{"STRK",
                                                            with(gys, {{"STBilltypenum", 0}}),
                                                            true,
                                                            "STRK",
                                                            with(gys, {{"STBilltypenum", 1}}),
                                                            true,
                                                            -3,
                                                            0,
                                                            0,
                                                            "BackQuan"};
    // Placing 3 out on consignment at 30 lowers stock by 3 and changes no balance.
    QTest::newRow("goods placed out on consignment") << CycleCase{
        {}, {}, true, "WTDX", with(kh, {{"WTBilltypenum", 0}}), true, -3, 0, 0, nullptr};
    // A sales bill of sub-type 1 settles the consignment-out: no stock moves and the customer's
    // balance takes 90. Its line's cost must match the consignment line's. moneyColumn, moneySum
    // and moneyType are written out only so that sourceCost can be reached.
    QTest::newRow("consignment-out settled") << CycleCase{"WTDX",
                                                          with(kh, {{"WTBilltypenum", 0}}),
                                                          true,
                                                          "XSCK",
                                                          with(kh, {{"OutBilltypenum", 1}}),
                                                          true,
                                                          0,
                                                          0,
                                                          90,
                                                          "OverQuan",
                                                          {},
                                                          0,
                                                          0,
                                                          true};
    // Taking consignment goods back: 3 return to stock, BackQuan counts them, and the line keeps
    // the consignment line's cost.
    QTest::newRow("consignment-out taken back") << CycleCase{"WTDX",
                                                             with(kh, {{"WTBilltypenum", 0}}),
                                                             true,
                                                             "WTDX",
                                                             with(kh, {{"WTBilltypenum", 1}}),
                                                             true,
                                                             3,
                                                             0,
                                                             0,
                                                             "BackQuan",
                                                             {},
                                                             0,
                                                             0,
                                                             true};
}

void TestTradeCycle::postsAndTakesBack()
{
    QFETCH(CycleCase, c);
    // 20 on hand at 8 each, so that the sales lines have goods and a cost.
    QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, {line("GS00001", 20, 8)})
                  .isEmpty(),
             qPrintable(m_error));
    // Sales bills and the consignment-out WTDX are priced at 30, the rest at 10. The prefix test
    // also puts XSTH and XSDD on the sales side.
    const bool sales = c.code.startsWith(QLatin1String("XS")) || c.code == QLatin1String("WTDX");
    const double price = sales ? 30 : 10;
    QString src;
    // When the row has a source, it is 10 pieces at the same price. Its line is in CK00001 only if
    // sourceStock is set; orders pass nullptr, so their lines name no warehouse.
    if (!c.source.isEmpty()) {
        src = post(c.source, c.sourceHeader,
                   {line("GS00001", 10, price, c.sourceStock ? "CK00001" : nullptr)});
        QVERIFY2(!src.isEmpty(), qPrintable(m_error));
    }
    // The partner is SP00001 when the header names GysNum, otherwise KH00001. This choice picks
    // the balance query and, further down, B_Pay or B_Get.
    const bool supplier = c.header.contains(QStringLiteral("GysNum"));
    const QString balance =
        supplier ? QStringLiteral("SELECT gysbal FROM Z_Gys WHERE gysnum = 'SP00001'")
                 : QStringLiteral("SELECT khbal FROM Z_Kh WHERE khnum = 'KH00001'");
    const QString stockSql =
        QStringLiteral("SELECT COALESCE(SUM(Quantity), 0) FROM V_Stock WHERE Goodsnum = 'GS00001'");
    const QString bankSql = QStringLiteral("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'");
    // Baselines are read after the receipt and the source are posted, so each delta measures the
    // bill under test alone.
    const double stock0 = num(stockSql), bank0 = num(bankSql), bal0 = num(balance);
    // The source's line table, left empty without a source. The counter lambda runs only on rows
    // with a counter, and all of those have a source.
    const QString srcLines =
        src.isEmpty() ? QString() : QLatin1String(FindBillType(c.source)->lines);
    // Reads the row's counter column, OverQuan or BackQuan, from the source's line; the source has
    // one line, so the single value is that line's.
    auto counter = [&] {
        return num(QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?")
                       .arg(QLatin1String(c.counter), srcLines),
                   {src});
    };

    // The bill's one line: 3 pieces at the row's price, with a warehouse only if the bill moves
    // stock, tied by from() to the source's number when there is one.
    QVariantMap l = line("GS00001", 3, price, c.stock ? "CK00001" : nullptr);
    if (!src.isEmpty())
        l = from(l, src);
    const QString n = post(c.code, c.header, {l});
    QVERIFY2(!n.isEmpty(), qPrintable(m_error));
    // The bill type gives the header table, where the number of the generated money bill is kept.
    const BillType& type = *FindBillType(c.code);
    const QString header = QLatin1String(type.header);

    // Each figure must move by exactly the row's delta; for example, a sales return adds 3 to
    // stock, takes 20 from the bank and moves the customer's balance by −70.
    QCOMPARE(num(stockSql), stock0 + c.stockDelta);
    QCOMPARE(num(bankSql), bank0 + c.bankDelta);
    QCOMPARE(num(balance), bal0 + c.balanceDelta);
    // The source line's counter holds the 3 pieces the bill took.
    if (c.counter)
        QCOMPARE(counter(), 3.0);
    QString money;
    // For a bill that generates a money bill, the header column named by the row holds that bill's
    // number, and the money bill must carry the row's amount and type.
    if (!c.moneyColumn.isEmpty()) {
        money =
            ScalarOn(
                db(),
                QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?").arg(c.moneyColumn, header),
                {n})
                .toString();
        QVERIFY(!money.isEmpty());
        QCOMPARE(num(supplier ? "SELECT PaySum FROM B_Pay WHERE Billnum = ?"
                              : "SELECT GetSum FROM B_Get WHERE Billnum = ?",
                     {money}),
                 c.moneySum);
        QCOMPARE(num(supplier ? "SELECT PayTypenum FROM B_Pay WHERE Billnum = ?"
                              : "SELECT GetTypenum FROM B_Get WHERE Billnum = ?",
                     {money}),
                 double(c.moneyType));
    }
    // Where the cost comes from the source line, both lines' CbPrice must match; each bill has one
    // line, so each query reads one value.
    if (c.sourceCost)
        QCOMPARE(
            num(QStringLiteral("SELECT CbPrice FROM %1 WHERE Billnum = ?")
                    .arg(QLatin1String(type.lines)),
                {n}),
            num(QStringLiteral("SELECT CbPrice FROM %1 WHERE Billnum = ?").arg(srcLines), {src}));
    // A bill that moves no stock writes no ledger row, so orders and settlements leave
    // V_GoodsAllList without a row of this bill.
    if (c.stockDelta == 0)
        QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Billnum = ?", {n}), 0.0);

    // Unapproved: all of it back; the money bill gone, its number empty text.
    const Outcome undo = UnapproveBill(db(), c.code, n, who);
    QVERIFY2(undo.ok, qPrintable(undo.message));
    QCOMPARE(num(stockSql), stock0);
    QCOMPARE(num(bankSql), bank0);
    QCOMPARE(num(balance), bal0);
    if (c.counter)
        QCOMPARE(counter(), 0.0);
    // NULL is checked first because toString would also turn a NULL into an empty string, and the
    // string compare alone could not tell the two apart.
    if (!money.isEmpty()) {
        const QVariant after = ScalarOn(
            db(), QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?").arg(c.moneyColumn, header),
            {n});
        QVERIFY(!after.isNull());
        QCOMPARE(after.toString(), QString());
        QCOMPARE(num(supplier ? "SELECT COUNT(*) FROM B_Pay WHERE Billnum = ?"
                              : "SELECT COUNT(*) FROM B_Get WHERE Billnum = ?",
                     {money}),
                 0.0);
    }
    // The source is free again.
    if (!src.isEmpty()) {
        // Unapproving the source afterwards shows that the bill's unapproval left no counter or
        // link holding it.
        const Outcome free = UnapproveBill(db(), c.source, src, who);
        QVERIFY2(free.ok, qPrintable(free.message));
    }
}

// Each row names a source, the bill drawing 4 of its 10 pieces, and the line's CbPrice. It also
// gives the window's stale CbSum for the whole source line (10 × 8 = 80) and the sums expected
// after the save and in the ledger. For example, 4 × 3.333 = 13.332 is expected whole, where cent
// rounding would give 13.33.
void TestTradeCycle::sourceCostFollowsQuantity_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QVariantMap>("sourceHeader");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("header");
    QTest::addColumn<double>("cbPrice");   // the line's as the window sends it
    QTest::addColumn<double>("staleSum");  // the window's sum, for the source's whole line
    QTest::addColumn<double>("savedSum");  // the line's CbSum after the save
    QTest::addColumn<double>("ledgerSum"); // the ledger row's OutCbSum, 0: no ledger row
    const QVariantMap kh{{"KhNum", "KH00001"}};
    const QVariantMap wt = with(kh, {{"WTBilltypenum", 0}});
    // The source line takes 10 at a cost of 8 (the receipt's); the bill
    // takes 4 of them.
    QTest::newRow("settlement") << "WTDX" << wt << "XSCK" << with(kh, {{"OutBilltypenum", 1}})
                                << 8.0 << 80.0 << 32.0 << 0.0;
    // Goods come back from consignment: the ledger row's outgoing cost is −32, so the stock's
    // value rises by 32.
    QTest::newRow("consignment return")
        << "WTDX" << wt << "WTDX" << with(kh, {{"WTBilltypenum", 1}}) << 8.0 << 80.0 << 32.0
        << -32.0;
    // A sales return drawn from a delivery: 4 × 8 = 32 on the line, booked as −32 going out.
    QTest::newRow("sales return") << "XSCK" << with(kh, {{"OutBilltypenum", 0}}) << "XSTH" << kh
                                  << 8.0 << 80.0 << 32.0 << -32.0;
    // The product is kept as it comes, not rounded to the cent.
    QTest::newRow("sales return, unrounded") << "XSCK" << with(kh, {{"OutBilltypenum", 0}})
                                             << "XSTH" << kh << 3.333 << 33.33 << 13.332 << -13.332;
    // A line saved without a cost keeps none until its approval fills in
    // the source's.
    QTest::newRow("settlement without a cost")
        << "WTDX" << wt << "XSCK" << with(kh, {{"OutBilltypenum", 1}}) << 0.0 << 80.0 << 0.0 << 0.0;
    // Saved without a cost like the settlement, but its approval writes a ledger row of −32 from
    // the source's cost.
    QTest::newRow("sales return without a cost") << "XSCK" << with(kh, {{"OutBilltypenum", 0}})
                                                 << "XSTH" << kh << 0.0 << 80.0 << 0.0 << -32.0;
}

// A line drawn from a source line and then lowered is saved with the cost
// of what it takes, not of the whole source line the window priced.
void TestTradeCycle::sourceCostFollowsQuantity()
{
    QFETCH(QString, source);
    QFETCH(QVariantMap, sourceHeader);
    QFETCH(QString, code);
    QFETCH(QVariantMap, header);
    QFETCH(double, cbPrice);
    QFETCH(double, staleSum);
    QFETCH(double, savedSum);
    QFETCH(double, ledgerSum);
    // 20 pieces at 8 in stock, so the source line's cost is 8 each.
    QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, {line("GS00001", 20, 8)})
                  .isEmpty(),
             qPrintable(m_error));
    // The source line: 10 pieces at 30, costing 10 × 8 = 80, as the next check confirms.
    const QString src = post(source, sourceHeader, {line("GS00001", 10, 30)});
    QVERIFY2(!src.isEmpty(), qPrintable(m_error));
    const QString srcLines = QLatin1String(FindBillType(source)->lines);
    QCOMPARE(num("SELECT CbSum FROM " + srcLines + " WHERE Billnum = ?", {src}), 80.0);
    // Value of all GS00001 stock before the bill, to measure the approval's ledger effect.
    const QString stockValue =
        QStringLiteral("SELECT SUM(Allsum) FROM V_Stock WHERE Goodsnum = 'GS00001'");
    const double value0 = num(stockValue);

    // One line of 4 drawn from the source, carrying the row's CbPrice and the stale CbSum the
    // window computed for all 10.
    Bill b{code,
           {},
           with({{"Billdate", "2024-01-05"}}, header),
           {with(from(line("GS00001", 4, 30), src), {{"CbPrice", cbPrice}, {"CbSum", staleSum}})}};
    const Outcome saved = SaveBill(db(), b, who);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    const QString lines = QLatin1String(FindBillType(code)->lines);
    const QString lineSum = "SELECT CbSum FROM " + lines + " WHERE Billnum = ?";
    // The save recomputes CbSum from what the line takes. That gives 4 × 8 = 32 instead of the
    // stale 80, or 0 when the line sent no cost.
    QCOMPARE(num(lineSum, {b.billnum}), savedSum);

    const Outcome approved = ApproveBill(db(), code, b.billnum, who);
    QVERIFY2(approved.ok, qPrintable(approved.message));
    // The approval fills a missing cost from the source (4 × 8 = 32); a cost the line already had
    // stays as saved.
    QCOMPARE(num(lineSum, {b.billnum}), savedSum != 0 ? savedSum : 32.0);
    // COALESCE turns an absence of ledger rows into 0, which is what the settlement rows expect.
    QCOMPARE(
        num("SELECT COALESCE(SUM(OutCbSum), 0) FROM V_GoodsAllList WHERE Billnum = ?", {b.billnum}),
        ledgerSum);
    // The stock's value moves by the ledger's outgoing cost, so −32 raises it by 32. A tolerance
    // stands in for QCOMPARE because 13.332 has no exact binary form; the failure text prints
    // eight decimals.
    if (ledgerSum != 0)
        QVERIFY2(std::abs(num(stockValue) - (value0 - ledgerSum)) < 1e-6,
                 qPrintable(QString::number(num(stockValue), 'f', 8)));
}

// A return with a line drawn from the delivery and a line typed: each is
// saved and approved with its own cost.
void TestTradeCycle::returnWithTypedAndDrawnLines()
{
    // 20 pieces at 8 in stock, the cost that every line of the return ends up with.
    QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, {line("GS00001", 20, 8)})
                  .isEmpty(),
             qPrintable(m_error));
    // The delivery that the second line is drawn from: 10 at 30.
    const QString src =
        post("XSCK", {{"KhNum", "KH00001"}, {"OutBilltypenum", 0}}, {line("GS00001", 10, 30)});
    QVERIFY2(!src.isEmpty(), qPrintable(m_error));
    // Typed lines arrive with an explicit zero cost.
    const QVariantMap cost{{"CbPrice", 0}, {"CbSum", 0}};
    // Three lines in this order: typed 2, drawn 4 carrying the stale 8 and 80, typed 1.
    Bill b{"XSTH",
           {},
           {{"Billdate", "2024-01-05"}, {"KhNum", "KH00001"}},
           {with(line("GS00001", 2, 30), cost),
            with(from(line("GS00001", 4, 30), src), {{"CbPrice", 8}, {"CbSum", 80}}),
            with(line("GS00001", 1, 30), cost)}};
    const Outcome saved = SaveBill(db(), b, who);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    // Rows are read in Rownum order, which the expected lists below take to follow the bill's line
    // order.
    const QString sums =
        QStringLiteral("SELECT CbSum FROM B_GoodsOutBackList WHERE Billnum = ? ORDER BY Rownum");
    auto lineSums = [&] {
        QList<double> l;
        QSqlQuery q = RunQuery(db(), sums, {b.billnum});
        while (q.next())
            l << q.value(0).toDouble();
        return l;
    };
    // After the save only the drawn line has a cost, 4 × 8 = 32; the typed lines keep their zero
    // until approval.
    QCOMPARE(lineSums(), (QList<double>{0, 32, 0}));
    const Outcome approved = ApproveBill(db(), QStringLiteral("XSTH"), b.billnum, who);
    QVERIFY2(approved.ok, qPrintable(approved.message));
    // The typed lines at the stock's cost, 8 as well.
    QCOMPARE(lineSums(), (QList<double>{16, 32, 8}));
}

// Generates main for this test class; the member definitions that follow still belong to the class
// declared above.
QTEST_MAIN(TestTradeCycle)
// A consignment line entered in boxes holds its pieces: of two boxes of 12,
// a settlement or a return of 20 pieces is taken and one of 25 or 24.03
// refused, for every kind that draws from a consignment line; after 20, the
// last 4 are taken too (a settled counter keeps four decimals of a box).
void TestTradeCycle::drawsPiecesFromBoxes_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QVariantMap>("sourceHeader");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("header");
    QTest::addColumn<double>("pieces");
    QTest::addColumn<QString>("refusal"); // empty: taken
    const QVariantMap gys{{"GysNum", "SP00001"}}, kh{{"KhNum", "KH00001"}};
    // The exact refusal text for the settling kinds, compared whole with the save's message; it
    // names the first line and its goods.
    const QString settle =
        QStringLiteral("无法保存单据,第1行商品\"螺丝\"确认数量大于委托代销原单可确认数量！");
    // The refusal for the kinds that give goods back, compared the same way.
    const QString back = QStringLiteral("无法保存单据,第1行商品\"螺丝\"退货数量大于原单可退数量！");
    // One consignment source, a bill that draws on it, and the refusal that bill's save gives when
    // it asks for too much.
    struct Link
    {
        const char* name;
        const char* source;
        QVariantMap sourceHeader;
        const char* code;
        QVariantMap header;
        QString refusal;
    };
    // The four bill kinds that draw on a consignment line: consignment-in settled and given back,
    // consignment-out settled and taken back.
    const Link links[] = {
        {.name = "consignment-in settled",
         .source = "STRK",
         .sourceHeader = with(gys, {{"STBilltypenum", 0}}),
         .code = "CGRK",
         .header = with(gys, {{"InBilltypenum", 1}}),
         .refusal = settle},
        {.name = "consignment-in given back",
         .source = "STRK",
         .sourceHeader = with(gys, {{"STBilltypenum", 0}}),
         .code = "STRK",
         .header = with(gys, {{"STBilltypenum", 1}}),
         .refusal = back},
        {.name = "consignment-out settled",
         .source = "WTDX",
         .sourceHeader = with(kh, {{"WTBilltypenum", 0}}),
         .code = "XSCK",
         .header = with(kh, {{"OutBilltypenum", 1}}),
         .refusal = settle},
        {.name = "consignment-out taken back",
         .source = "WTDX",
         .sourceHeader = with(kh, {{"WTBilltypenum", 0}}),
         .code = "WTDX",
         .header = with(kh, {{"WTBilltypenum", 1}}),
         .refusal = back},
    };
    // Three rows per kind. 20 of the 24 pieces (2 boxes × 12) pass, and 25 is one piece over.
    // 24.03 is 0.03 pieces over, 0.0025 of a box, far beyond the 0.00005 of a box that four kept
    // decimals could lose.
    for (const Link& l : links) {
        QTest::addRow("%s, 20 of 24 pieces", l.name)
            << l.source << l.sourceHeader << l.code << l.header << 20.0 << QString();
        QTest::addRow("%s, 25 of 24 pieces", l.name)
            << l.source << l.sourceHeader << l.code << l.header << 25.0 << l.refusal;
        // Over by more than the counter's half of its last decimal.
        QTest::addRow("%s, 24.03 of 24 pieces", l.name)
            << l.source << l.sourceHeader << l.code << l.header << 24.03 << l.refusal;
    }
}

void TestTradeCycle::drawsPiecesFromBoxes()
{
    QFETCH(QString, source);
    QFETCH(QVariantMap, sourceHeader);
    QFETCH(QString, code);
    QFETCH(QVariantMap, header);
    QFETCH(double, pieces);
    QFETCH(QString, refusal);
    // Gives GS00001 a second unit, of type 1 and holding 12 pieces, so the source can be entered
    // in boxes.
    QVERIFY(ExecSqlOn(db(), QString::fromUtf8("INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, "
                                              "Units, Fzsf) VALUES ('GS00001', 1, '箱', 12)")));
    // 30 pieces on hand at 8, enough for a consignment-out of 24.
    QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, {line("GS00001", 30, 8)})
                  .isEmpty(),
             qPrintable(m_error));
    // The source line: 2 boxes at 120 a box with factor 12, which is 24 pieces. Its counters count
    // in boxes, which is why the final check multiplies by Fzsf.
    const QString src = post(source, sourceHeader, {line("GS00001", 2, 120, "CK00001", "箱", 12)});
    QVERIFY2(!src.isEmpty(), qPrintable(m_error));

    // The drawing line is in pieces: the row's count at 10 each, tied to the source.
    Bill b{code,
           {},
           with({{"Billdate", "2024-01-05"}}, header),
           {from(line("GS00001", pieces, 10), src)}};
    const Outcome o = SaveBill(db(), b, who);
    // The message must equal the row's refusal exactly, empty on success, and ok must agree with
    // it.
    QCOMPARE(o.message, refusal);
    QCOMPARE(o.ok, refusal.isEmpty());
    // A refused row ends here; only the 20-piece rows go on.
    if (!o.ok)
        return;
    const Outcome approved = ApproveBill(db(), code, b.billnum, who);
    QVERIFY2(approved.ok, qPrintable(approved.message));

    // The remaining 24 − 20 = 4 pieces, which must still be accepted after the first 20 moved the
    // counter.
    Bill rest{code,
              {},
              with({{"Billdate", "2024-01-05"}}, header),
              {from(line("GS00001", 24 - pieces, 10), src)}};
    const Outcome saved = SaveBill(db(), rest, who);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    const Outcome last = ApproveBill(db(), code, rest.billnum, who);
    QVERIFY2(last.ok, qPrintable(last.message));
    // What is left of the source line, in pieces: open boxes times 12. After 20 and 4 pieces the
    // counter holds 20/12 ≈ 1.6667 plus 4/12 ≈ 0.3333, so 2 boxes, and 2 − 2 = 0.
    const double left = num(QStringLiteral("SELECT (Quantity - BackQuan - OverQuan) * Fzsf FROM "
                                           "%1 WHERE Billnum = ?")
                                .arg(QLatin1String(FindBillType(source)->lines)),
                            {src});
    // Allows 0.001 pieces for the counter's four kept decimals; 1.6667 is 0.0004 pieces off 20/12.
    QVERIFY2(std::abs(left) < 0.001, qPrintable(QString::number(left)));
}

#include "tst_tradecycle.moc"
