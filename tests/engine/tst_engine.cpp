/*
 * Qt Test suite that drives the bill engine against a new TestDb for each test and checks the
 * Outcome it returns and the rows it leaves behind. init installs the SQL functions, builds the
 * database and seeds the rows every test relies on. Those rows are one goods with a base unit and
 * a box of 12, two warehouses, a supplier with an opening payable of 50, a customer, and two bank
 * accounts holding 1000 and 0. Tests build Bill values (code, header map, line maps), pass them
 * with an Actor to SaveBill, ApproveBill, UnapproveBill, PostBill or SaveAndApproveBill, then read
 * stock, ledgers, balances and price memory through scalar queries. The remaining tests cover
 * unit-ladder texts, report unit columns, date reading, field reads by name and the number of
 * statements an action sends.
 */
#include "Engine.h"
#include "EngineSql.h"
#include "TestDb.h"
#include "UnitColumns.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <functional>

using namespace Engine;

// QTest runs each private slot between init and cleanup, and a slot ending in _data supplies the
// rows for the slot of the same name.
class TestEngine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void purchaseReceiptPostsAndUnposts();
    void shortStockCountsLinesOfOneGoods();
    void shortStockAskedWhenNegativeAllowed();
    void transferMovesStock();
    void fundsTransferMovesAccounts();
    void secondApprovalRefused();
    void failureMidwayLeavesNothing();
    void saveAndApproveIsOneAction();
    void tradeSaveChecks_data();
    void tradeSaveChecks();
    void unitLadderSameOnBothSides_data();
    void unitLadderSameOnBothSides();
    void unitColumnsOfAResult();
    void unitLadderChangeShowsAtOnce();
    void storedDatesRead_data();
    void storedDatesRead();
    void fieldsByNameAcrossResults();
    void statementsOfTwentyLines_data();
    void statementsOfTwentyLines();
    void lastPriceOfRepeatedGoods();

private:
    // Every helper and engine call goes through this main connection, except where a test opens a
    // second one from t.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    QString receipt(double quan1, double quan2, double paid);
    QString consignmentLine(const char* table, double quan, double back, double over);
    // Destroyed in cleanup and rebuilt in init, so no test sees another's rows.
    std::unique_ptr<TestDb> t;
    // Built with an empty callback, used wherever the test expects no question to be put to the
    // user.
    Actor who{QStringLiteral("Admin"), {}};
};

void TestEngine::init()
{
    InstallSqlFunctions();
    // saveAndApproveIsOneAction also calls cleanup then init itself to start each of its cases on
    // a new database.
    t = std::make_unique<TestDb>();
    // Marks the system as started, with start and current date 2024-01-01. GS00001 gets base unit
    // 个 with factor 1 and box 箱 with factor 12, the ladder the unit tests read. SP00001 opens with
    // a payable of 50, BK00001 with 1000 and BK00002 with 0, the starting figures the balance
    // checks count from.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01' "
        "WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00001', '螺丝', "
        "'个', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 0, "
        "'个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 1, "
        "'箱', 12)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00001', '一号库', 0)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00002', '二号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, Qcyf) VALUES ('SP00001', '甲供应商', 50)",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00001', '乙客户')",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00001', '基本户', "
        "1000, 1000)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00002', '备用现金', "
        "0, "
        "0)",
    };
    // fromUtf8 keeps the Chinese literals intact. QVERIFY2 leaves init at the first failing
    // statement and prints that statement as the message.
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
}

void TestEngine::cleanup()
{
    t.reset();
}

static QVariantMap goodsLine(double quan, double price, const char* ck = "CK00001")
{
    // Factor 1 makes every basic field equal to its unit field, and Unitsum is quan × price, e.g.
    // 3 × 10 = 30. The remark holds both quote kinds so the test can check that text is stored and
    // read back unchanged.
    return {{"Goodsnum", "GS00001"}, {"Cknum", ck},         {"Units", "个"},
            {"BasicUnits", "个"},    {"Fzsf", 1},           {"Quantity", quan},
            {"Price", price},        {"UnitPrice", price},  {"Unitsum", quan * price},
            {"BasicQuan", quan},     {"BasicPrice", price}, {"Rem", "O'Brien's \"box\""}};
}

QString TestEngine::receipt(double quan1, double quan2, double paid)
{
    // Saves without approving a purchase receipt from SP00001 with two lines at price 10, so its
    // total is (quan1 + quan2) × 10. BK00001 is named as the paying account only when paid is
    // nonzero. The summary carries an apostrophe. On a failed save the message is logged and
    // whatever billnum the Outcome holds is returned.
    Bill b{QStringLiteral("CGRK"),
           {},
           {{"Billdate", "2024-01-05"},
            {"InBilltype", "采购入库"},
            {"InBilltypenum", 0},
            {"GysNum", "SP00001"},
            {"PaySum", paid},
            {"Banknum", paid != 0 ? "BK00001" : ""},
            {"Zy", "it's"}},
           {goodsLine(quan1, 10), goodsLine(quan2, 10)}};
    const Outcome o = SaveBill(db(), b, who);
    if (!o.ok)
        qWarning() << o.message;
    return o.billnum;
}

void TestEngine::purchaseReceiptPostsAndUnposts()
{
    // Total 5 × 10 = 50, of which 30 is paid from BK00001.
    const QString n = receipt(3, 2, 30);
    QVERIFY(!n.isEmpty());
    const Outcome a = ApproveBill(db(), QStringLiteral("CGRK"), n, who);
    QVERIFY2(a.ok, qPrintable(a.message));
    // One ledger row for each bill line.
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Billnum = ?", {n}), 2.0);
    // Both lines land in CK00001: 3 + 2 = 5 units, valued at 50.
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001' AND Cknum = 'CK00001'"),
             5.0);
    QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = 'GS00001'"), 50.0);
    // Payable: opening 50 + total 50 − paid 30; the account pays 30.
    QCOMPARE(num("SELECT YfSum FROM Z_Gys WHERE gysnum = 'SP00001'"), 70.0);
    // 1000 − 30.
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 970.0);
    // A paid receipt gets a linked payment bill whose number starts with CGFK and whose list row
    // carries the 30 paid.
    const QString pay =
        ScalarOn(db(), "SELECT BillPayNum FROM B_GoodsIn WHERE Billnum = ?", {n}).toString();
    QVERIFY(pay.startsWith("CGFK"));
    QCOMPARE(num("SELECT ThisPay FROM B_PayList WHERE Billnum = ?", {pay}), 30.0);
    // One cost-queue row, although the bill has two lines.
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit"), 1.0);
    // The purchase price is remembered per supplier.
    QCOMPARE(num("SELECT LastInPrice FROM Oth_IOPrice WHERE Gysnum = 'SP00001'"), 10.0);
    QCOMPARE(ScalarOn(db(), "SELECT rem FROM V_GoodsAllList WHERE Rownum = 1").toString(),
             QStringLiteral("O'Brien's \"box\""));
    // Makedate is given by no line and reads back as NULL.
    QVERIFY(ScalarOn(db(), "SELECT Makedate FROM V_GoodsAllList WHERE Rownum = 1").isNull());

    // Unapproving reverses every posting above: no ledger or bank rows, no stock, payable back to
    // 50, balance back to 1000, payment bill removed, and the approval flag cleared.
    const Outcome u = UnapproveBill(db(), QStringLiteral("CGRK"), n, who);
    QVERIFY2(u.ok, qPrintable(u.message));
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_BankAllList"), 0.0);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001'"), 0.0);
    QCOMPARE(num("SELECT YfSum FROM Z_Gys WHERE gysnum = 'SP00001'"), 50.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 1000.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Pay"), 0.0);
    QCOMPARE(num("SELECT IsSh FROM B_GoodsIn WHERE Billnum = ?", {n}), 0.0);
    // Unapproving does not forget the price.
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_IOPrice"), 1.0);
}

static Bill delivery(double q1, double q2)
{
    // Sales delivery to KH00001 dated after the receipt, with two lines from CK00001 at 15.
    // Callers save it themselves.
    return {QStringLiteral("XSCK"),
            {},
            {{"Billdate", "2024-01-06"},
             {"OutBilltype", "销售出库"},
             {"OutBilltypenum", 0},
             {"KhNum", "KH00001"}},
            {goodsLine(q1, 15), goodsLine(q2, 15)}};
}

void TestEngine::shortStockCountsLinesOfOneGoods()
{
    QVERIFY(ApproveBill(db(), "CGRK", receipt(3, 2, 0), who).ok); // stock 5
    Bill b = delivery(3, 3);                                      // each line alone fits
    QVERIFY(SaveBill(db(), b, who).ok);
    // Each line fits within the stock of 5, but 3 + 3 = 6 does not. The refusal shows that
    // shortage is checked on the total per goods, not line by line.
    const Outcome o = ApproveBill(db(), "XSCK", b.billnum, who);
    QVERIFY(!o.ok);
    QVERIFY2(o.message.contains(QStringLiteral("系统禁止负库存出库")), qPrintable(o.message));
    // The message quotes the stock on hand.
    QVERIFY(o.message.contains(QStringLiteral("库存数量：5")));
    // A refused approval changes neither the flag, the stock nor the ledger.
    QCOMPARE(num("SELECT IsSh FROM B_GoodsOut WHERE Billnum = ?", {b.billnum}), 0.0);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001'"), 5.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum = 'XSCK'"), 0.0);

    // 3 + 2 = 5 takes the stock exactly to zero, which is allowed.
    Bill ok = delivery(3, 2);
    QVERIFY(SaveBill(db(), ok, who).ok);
    QVERIFY(ApproveBill(db(), "XSCK", ok.billnum, who).ok);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001'"), 0.0);
    // Cost taken from the stock price at approval; receivable raised.
    QCOMPARE(num("SELECT SUM(Outcbsum) FROM V_GoodsAllList WHERE billtypenum = 'XSCK'"), 50.0);
    // 5 × 15 = 75. The customer had no opening receivable, and the cost of 50 is 5 × the stock
    // price of 10.
    QCOMPARE(num("SELECT YsSum FROM Z_Kh WHERE khnum = 'KH00001'"), 75.0);
}

void TestEngine::shortStockAskedWhenNegativeAllowed()
{
    // With negative stock allowed, a shortage turns into a question to the Actor instead of a
    // refusal.
    QVERIFY(ExecSqlOn(db(), "UPDATE Sys_Setup SET IsFStock = 1"));
    Bill b = delivery(1, 1);
    QVERIFY(SaveBill(db(), b, who).ok);
    QStringList asked;
    // The callback receives a caption and a text. Recording them and answering false cancels the
    // approval.
    Actor no{QStringLiteral("Admin"), [&](const QString& c, const QString& text) {
                 asked << c + "|" + text;
                 return false;
             }};
    Outcome o = ApproveBill(db(), "XSCK", b.billnum, no);
    // A cancel is reported as not ok with cancelled set, and nothing is posted.
    QVERIFY(!o.ok && o.cancelled);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].startsWith(QStringLiteral("库存检查|")));
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), 0.0);
    // Answering yes posts from an empty stock: 0 − 1 − 1 = −2.
    Actor yes{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    o = ApproveBill(db(), "XSCK", b.billnum, yes);
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001'"), -2.0);
}

void TestEngine::transferMovesStock()
{
    // Stock of 5 in CK00001 to transfer from.
    QVERIFY(ApproveBill(db(), "CGRK", receipt(3, 2, 0), who).ok);
    // The line has no warehouse of its own, so the header's Cknum and Incknum give the source and
    // destination. The In* fields price the receiving side: 4 × 10 = 40.
    QVariantMap line = goodsLine(4, 10);
    line.remove("Cknum");
    line.insert("InPrice", 10);
    line.insert("InBasicPrice", 10);
    line.insert("InUnitsum", 40);
    Bill b{QStringLiteral("CKDB"),
           {},
           {{"Billdate", "2024-01-07"},
            {"Othbilltype", "同价调拨"},
            {"Othbilltypenum", 0},
            {"Cknum", "CK00001"},
            {"Incknum", "CK00002"}},
           {line}};
    QVERIFY(SaveBill(db(), b, who).ok);
    const Outcome o = ApproveBill(db(), "CKDB", b.billnum, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    // 5 − 4 stays behind and 4 arrives.
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Cknum = 'CK00001'"), 1.0);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Cknum = 'CK00002'"), 4.0);
    // Ordered by Autoid, the transfer's first ledger row is the outgoing one.
    QCOMPARE(ScalarOn(db(), "SELECT Colum3 FROM V_GoodsAllList WHERE billtypenum = 'CKDB' "
                            "ORDER BY Autoid")
                 .toString(),
             QStringLiteral("out"));
    // Unapproving puts all 5 back in CK00001.
    QVERIFY(UnapproveBill(db(), "CKDB", b.billnum, who).ok);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Cknum = 'CK00001'"), 5.0);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Cknum = 'CK00002'"), 0.0);
}

void TestEngine::fundsTransferMovesAccounts()
{
    // A funds transfer with no lines: 300 moves from BK00001 to BK00002.
    Bill b{QStringLiteral("ZJDB"),
           {},
           {{"Billdate", "2024-01-08"},
            {"DBSum", 300},
            {"Banknum", "BK00001"},
            {"inBanknum", "BK00002"}},
           {}};
    QVERIFY(SaveBill(db(), b, who).ok);
    QVERIFY(ApproveBill(db(), "ZJDB", b.billnum, who).ok);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 700.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00002'"), 300.0);
    QVERIFY(UnapproveBill(db(), "ZJDB", b.billnum, who).ok);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 1000.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00002'"), 0.0);
    // Money that is not there does not leave.
    Bill big = b;
    // SaveBill fills billnum into the Bill it is given, so the copy has its number cleared before
    // it is saved as a bill of its own.
    big.billnum.clear();
    // One cent more than the 1000 now in BK00001.
    big.header["DBSum"] = 1000.01;
    QVERIFY(SaveBill(db(), big, who).ok);
    const Outcome o = ApproveBill(db(), "ZJDB", big.billnum, who);
    QVERIFY(!o.ok);
    QVERIFY2(o.message.contains(QStringLiteral("系统禁止账户余额小于0")), qPrintable(o.message));
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 1000.0);
}

void TestEngine::secondApprovalRefused()
{
    const QString n = receipt(1, 1, 0);
    // A second connection to the same database, from which the already-approved bill is approved
    // again.
    QSqlDatabase other = t->SecondConnection(QStringLiteral("other"));
    QVERIFY(ApproveBill(db(), "CGRK", n, who).ok);
    const Outcome o = ApproveBill(other, "CGRK", n, who);
    QVERIFY(!o.ok);
    QCOMPARE(o.message, QStringLiteral("该单据已被其他用户审核,无法再次审核！"));
    // The first approval's postings stay single: 2 ledger rows and a stock of 1 + 1 = 2.
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), 2.0);
    QCOMPARE(num("SELECT Quantity FROM V_Stock"), 2.0);
}

void TestEngine::failureMidwayLeavesNothing()
{
    // A paid receipt, so the approval would also write a payment bill and a bank row.
    const QString n = receipt(1, 1, 20);
    // The cost queue is written after the ledgers and balances.
    QVERIFY(ExecSqlOn(db(), "ALTER TABLE Oth_GoodsEdit RENAME TO Oth_GoodsEdit_gone"));
    // With the table renamed, the approval fails at its late step. Every earlier write (flag,
    // ledger and bank rows, payment bill, balance and stock) must be gone, showing that the whole
    // approval is one transaction.
    const Outcome o = ApproveBill(db(), "CGRK", n, who);
    QVERIFY(!o.ok);
    QCOMPARE(num("SELECT IsSh FROM B_GoodsIn WHERE Billnum = ?", {n}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_BankAllList"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Pay"), 0.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 1000.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_Stock"), 0.0);
}

struct FzCase
{
    // A base quantity and the ladder text expected for it.
    double quan;
    QString text;
};
// Registers FzCase so a QTest data column can carry it.
Q_DECLARE_METATYPE(FzCase)

QString TestEngine::consignmentLine(const char* table, double quan, double back, double over)
{
    // Writes row 1 of source bill ST-1 into the given consignment table and returns that number
    // for a line's OldbillNum. The number is fixed, so at most one call per test is possible. The
    // data rows fit quan − back − over as the amount left to settle: 10 − 3 − 2 = 5 < 6 is
    // refused, while 10 − 2 − 2 = 6 is accepted.
    const QString n = QStringLiteral("ST-1");
    MustExec(db(),
             QStringLiteral("INSERT INTO %1 (Billnum, Rownum, Goodsnum, Quantity, BackQuan, "
                            "OverQuan, Fzsf) VALUES (?, 1, 'GS00001', ?, ?, ?, 1)")
                 .arg(QLatin1String(table)),
             {n, quan, back, over});
    return n;
}

// With the option "save and approve" on, a save approves the bill in the
// same transaction: a refused approval leaves no saved bill behind. With it
// off, the save only saves.
void TestEngine::saveAndApproveIsOneAction()
{
    // option is the IsSaveAndSH value written before the case runs. The three counts are bill
    // headers, approved headers and ledger rows, summed over receipts and deliveries.
    struct Case
    {
        int option;
        double quan; // sold against an empty stock when 5
        bool ok;
        double headers, approved, ledgerRows;
    };
    // A quan of 0 makes the case sell 3 of the 4 received. The short case's receipt still counts
    // once in every column because it was approved before the delivery.
    const Case cases[] = {
        {1, 0, true, 2, 2, 2},  // the receipt and the delivery, both approved
        {1, 5, false, 1, 1, 1}, // the delivery is short: not even saved
        {0, 0, true, 2, 0, 0},  // only saved
    };
    for (const Case& c : cases) {
        // QTest runs init and cleanup only around the whole function, so every case after the
        // first rebuilds the database here.
        if (&c != cases) {
            cleanup();
            init();
        }
        MustExec(db(), QStringLiteral("UPDATE Sys_Setup SET IsSaveAndSH = ? WHERE Autoid = 1"),
                 {c.option});
        Bill in{QStringLiteral("CGRK"),
                {},
                {{"Billdate", "2024-01-05"}, {"InBilltypenum", 0}, {"GysNum", "SP00001"}},
                {goodsLine(4, 10)}};
        // PostBill follows the option: it always saves, and approves in the same call when the
        // option is 1.
        QVERIFY(PostBill(db(), in, who).ok);
        Bill out{QStringLiteral("XSCK"),
                 {},
                 {{"Billdate", "2024-01-05"}, {"OutBilltypenum", 0}, {"KhNum", "KH00001"}},
                 {goodsLine(c.quan == 0 ? 3 : c.quan, 20)}};
        const Outcome o = PostBill(db(), out, who);
        QCOMPARE(o.ok, c.ok);
        QCOMPARE(num("SELECT (SELECT COUNT(*) FROM B_GoodsIn) + (SELECT COUNT(*) FROM "
                     "B_GoodsOut)"),
                 c.headers);
        QCOMPARE(num("SELECT (SELECT COUNT(*) FROM B_GoodsIn WHERE IsSh = 1) + (SELECT COUNT(*) "
                     "FROM B_GoodsOut WHERE IsSh = 1)"),
                 c.approved);
        QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), c.ledgerRows);
    }
}

void TestEngine::tradeSaveChecks_data()
{
    // code picks the bill kind. refusal is compared exactly with the Outcome message, and lines
    // copies of one line of basicQuan are saved.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("header");
    QTest::addColumn<QVariantMap>("source"); // consignment line: table, quan, back, over
    QTest::addColumn<double>("basicQuan");
    QTest::addColumn<QString>("refusal"); // empty: saved
    QTest::addColumn<int>("lines");       // lines of the bill, each of basicQuan
    const QVariantMap none;
    // Goods total 6 × 10 = 60. 40 + 20.5 = 60.5 is over it, and the message quotes all three
    // figures.
    QTest::newRow("receipt paid plus discount over total")
        << "CGRK" << QVariantMap{{"GysNum", "SP00001"}, {"PaySum", 40}, {"YhSum", 20.5}} << none
        << 6.0
        << QStringLiteral("付款金额与优惠金额总值，不能大于购入商品总额！！\r\r付款金额：40,"
                          "优惠金额：20.5,商品总额：60")
        << 1;
    // 40 + 20 = 60 equals the total and is accepted, so the limit is inclusive.
    QTest::newRow("receipt paid plus discount equal to total")
        << "CGRK" << QVariantMap{{"GysNum", "SP00001"}, {"PaySum", 40}, {"YhSum", 20}} << none
        << 6.0 << QString() << 1;
    // 61 received with no discount is over 60. The message shows the discount as 0.
    QTest::newRow("delivery received plus discount over total")
        << "XSCK" << QVariantMap{{"KhNum", "KH00001"}, {"GetSum", 61}} << none << 6.0
        << QStringLiteral("收款金额与优惠金额总值，不能大于销售商品总额！！\r\r收款金额：61,"
                          "优惠金额：0,商品总额：60")
        << 1;
    // A quan of 0 writes no source row, and the line points at bill NONE instead.
    QTest::newRow("receipt settles a missing consignment line")
        << "CGRK" << QVariantMap{{"GysNum", "SP00001"}, {"InBilltypenum", 1}}
        << QVariantMap{{"table", "B_GoodsInSTList"}, {"quan", 0}} << 6.0
        << QStringLiteral("第1行商品:\"螺丝\"未找到原始单据") << 1;
    QTest::newRow("receipt settles more than the consignment holds")
        << "CGRK" << QVariantMap{{"GysNum", "SP00001"}, {"InBilltypenum", 1}}
        << QVariantMap{{"table", "B_GoodsInSTList"}, {"quan", 10}, {"back", 3}, {"over", 2}} << 6.0
        << QStringLiteral("无法保存单据,第1行商品\"螺丝\"确认数量大于委托代销原单可确认数量！")
        << 1;
    QTest::newRow("receipt settles what the consignment holds")
        << "CGRK" << QVariantMap{{"GysNum", "SP00001"}, {"InBilltypenum", 1}}
        << QVariantMap{{"table", "B_GoodsInSTList"}, {"quan", 10}, {"back", 2}, {"over", 2}} << 6.0
        << QString() << 1;
    // The same rule on the sales side: 5 on the source row against 6 settled.
    QTest::newRow("delivery settles more than the consignment-out holds")
        << "XSCK" << QVariantMap{{"KhNum", "KH00001"}, {"OutBilltypenum", 1}}
        << QVariantMap{{"table", "B_GoodsOutWTList"}, {"quan", 5}} << 6.0
        << QStringLiteral("无法保存单据,第1行商品\"螺丝\"确认数量大于委托代销原单可确认数量！")
        << 1;
    // Each line within what the source line holds, both together over it.
    QTest::newRow("two lines settle more than the consignment holds together")
        << "CGRK" << QVariantMap{{"GysNum", "SP00001"}, {"InBilltypenum", 1}}
        << QVariantMap{{"table", "B_GoodsInSTList"}, {"quan", 6}} << 4.0
        << QStringLiteral("无法保存单据,第2行商品\"螺丝\"确认数量大于委托代销原单可确认数量！")
        << 2;
    // 4 + 4 = 8 on a source of 8 is accepted.
    QTest::newRow("two lines settle what the consignment holds together")
        << "CGRK" << QVariantMap{{"GysNum", "SP00001"}, {"InBilltypenum", 1}}
        << QVariantMap{{"table", "B_GoodsInSTList"}, {"quan", 8}} << 4.0 << QString() << 2;
}

void TestEngine::tradeSaveChecks()
{
    QFETCH(QString, code);
    QFETCH(QVariantMap, header);
    QFETCH(QVariantMap, source);
    QFETCH(double, basicQuan);
    QFETCH(QString, refusal);
    QFETCH(int, lines);
    // Every case shares this date, so the headers differ only where the data says.
    header.insert(QStringLiteral("Billdate"), QStringLiteral("2024-01-05"));
    QVariantMap line = goodsLine(basicQuan, 10);
    // A line settling a consignment names source bill and row 1. When quan is 0 it names NONE, a
    // number with no row behind it.
    if (!source.isEmpty()) {
        const QString table = source.value(QStringLiteral("table")).toString();
        line.insert(QStringLiteral("OldbillNum"),
                    source.value(QStringLiteral("quan")).toDouble() == 0
                        ? QStringLiteral("NONE")
                        : consignmentLine(qPrintable(table),
                                          source.value(QStringLiteral("quan")).toDouble(),
                                          source.value(QStringLiteral("back")).toDouble(),
                                          source.value(QStringLiteral("over")).toDouble()));
        line.insert(QStringLiteral("OldbillRow"), 1);
    }
    Bill b{code, {}, header, std::vector<QVariantMap>(size_t(lines), line)};
    const Outcome o = SaveBill(db(), b, who);
    // An empty message is expected on success.
    QCOMPARE(o.message, refusal);
    QCOMPARE(o.ok, refusal.isEmpty());
    // A refused save must leave no header in the bill kind's table.
    QCOMPARE(num(code == QLatin1String("CGRK") ? "SELECT COUNT(*) FROM B_GoodsIn"
                                               : "SELECT COUNT(*) FROM B_GoodsOut"),
             refusal.isEmpty() ? 1.0 : 0.0);
}

void TestEngine::unitLadderSameOnBothSides_data()
{
    QTest::addColumn<FzCase>("c");
    // 30 = 2 × 12 + 6.
    QTest::newRow("boxes and pieces") << FzCase{30, QStringLiteral("2箱6个")};
    // An exact multiple shows no piece part.
    QTest::newRow("whole boxes") << FzCase{24, QStringLiteral("2箱")};
    // Below 12, only the base unit is shown.
    QTest::newRow("pieces only") << FzCase{5, QStringLiteral("5个")};
    // Zero is written in the base unit.
    QTest::newRow("zero") << FzCase{0, QStringLiteral("0个")};
    // −13 = −(12 + 1): the sign goes on the leading part only.
    QTest::newRow("negative") << FzCase{-13, QStringLiteral("-1箱1个")};
    // Fractions stay in the base-unit part: 12.5 = 12 + 0.5.
    QTest::newRow("fraction") << FzCase{12.5, QStringLiteral("1箱0.5个")};
}

void TestEngine::unitLadderSameOnBothSides()
{
    QFETCH(FzCase, c);
    QCOMPARE(ScalarOn(db(), "SELECT Fn_GetFzQuan('GS00001', ?)", {c.quan}).toString(), c.text);
    // The lowercase code still finds GS00001's ladder.
    QCOMPARE(ScalarOn(db(), "SELECT Fn_GetFzUnits('gs00001')").toString(),
             QStringLiteral("1箱=12个"));
    // Reports write the same texts in the program, for a code in any case.
    QCOMPARE(Engine::UnitLadders(db()).QuanText(QStringLiteral("gs00001 "), c.quan), c.text);
}

// A report's unit texts are added to its rows as they are read: NULL where
// the row's kind has no quantity, "" for a NULL quantity, and the ladders
// read again when the report is refreshed.
void TestEngine::unitColumnsOfAResult()
{
    DataSet ds;
    // The spec lists are set before Open so each row gets its texts as it is read. Fz takes its
    // quantity from q. FzNone has the NULL column n after q and comes out NULL. FzNull takes its
    // quantity from the NULL n and comes out as an empty, non-null string.
    ds.SetRowColumns(Engine::UnitColumns(
        db(), {{QStringLiteral("Fz"), QStringLiteral("q")},
               {QStringLiteral("FzNone"), QStringLiteral("q"), QStringLiteral("n")},
               {QStringLiteral("FzNull"), QStringLiteral("n")}}));
    ds.Open(db(), QStringLiteral("SELECT Goodsnum, 30 AS q, NULL AS n FROM Z_Goods"
                                 " WHERE Goodsnum = 'GS00001'"));
    QCOMPARE(ds.RecordCount(), 1);
    QCOMPARE(ds.Value(0, QStringLiteral("Fz")).toString(), QStringLiteral("2箱6个"));
    QVERIFY(ds.Value(0, QStringLiteral("FzNone")).isNull());
    QCOMPARE(ds.Value(0, QStringLiteral("FzNull")).toString(), QString());
    QVERIFY(!ds.Value(0, QStringLiteral("FzNull")).isNull());
    // With the box set to 10, 30 becomes 3 boxes after Requery, so the ladder is read again on
    // refresh. The factor is then set back to 12.
    MustExec(db(), QStringLiteral("UPDATE Z_GoodsUnits SET Fzsf = 10 WHERE Goodsnum = 'GS00001'"
                                  " AND Unitstypenum = 1"));
    ds.Requery();
    QCOMPARE(ds.Value(0, QStringLiteral("Fz")).toString(), QStringLiteral("3箱"));
    MustExec(db(), QStringLiteral("UPDATE Z_GoodsUnits SET Fzsf = 12 WHERE Goodsnum = 'GS00001'"
                                  " AND Unitstypenum = 1"));
}

// A report calls the unit functions for every row; whatever they keep
// between calls must not outlive a change of the ladder, made on the same
// connection or committed on another.
void TestEngine::unitLadderChangeShowsAtOnce()
{
    const QString fz = QStringLiteral("SELECT Fn_GetFzQuan('GS00001', 30)");
    QCOMPARE(ScalarOn(db(), fz).toString(), QStringLiteral("2箱6个"));
    // A change made on the same connection shows in the very next call.
    MustExec(db(), QStringLiteral("UPDATE Z_GoodsUnits SET Fzsf = 10 WHERE Goodsnum = 'GS00001'"
                                  " AND Unitstypenum = 1"));
    QCOMPARE(ScalarOn(db(), fz).toString(), QStringLiteral("3箱"));
    // Opened after the change, this connection already sees the 10.
    QSqlDatabase other = t->SecondConnection(QStringLiteral("ladder"));
    QCOMPARE(ScalarOn(other, fz).toString(), QStringLiteral("3箱"));
    // A change made on the main connection must reach the other one without any step on it.
    MustExec(db(), QStringLiteral("UPDATE Z_GoodsUnits SET Fzsf = 12 WHERE Goodsnum = 'GS00001'"
                                  " AND Unitstypenum = 1"));
    QCOMPARE(ScalarOn(other, fz).toString(), QStringLiteral("2箱6个"));
    QCOMPARE(ScalarOn(other, QStringLiteral("SELECT Fn_GetFzUnits('GS00001')")).toString(),
             QStringLiteral("1箱=12个"));
    // Called for the rows of a table, as reports do.
    const QString rows = QStringLiteral("SELECT Fn_GetFzQuan(Goodsnum, 30) FROM Z_GoodsUnits"
                                        " WHERE Goodsnum = 'GS00001' AND Unitstypenum = 1");
    QCOMPARE(ScalarOn(other, rows).toString(), QStringLiteral("2箱6个"));
    // The ladder change must also reach calls made per row, on both connections.
    MustExec(db(), QStringLiteral("UPDATE Z_GoodsUnits SET Fzsf = 10 WHERE Goodsnum = 'GS00001'"
                                  " AND Unitstypenum = 1"));
    QCOMPARE(ScalarOn(other, rows).toString(), QStringLiteral("3箱"));
    QCOMPARE(ScalarOn(db(), rows).toString(), QStringLiteral("3箱"));
}

// Dates as the back ends return them: the direct reading of "yyyy-MM-dd"
// agrees with the general parser, and what is not a date stays null.
void TestEngine::storedDatesRead_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QDate>("date");
    // Trailing time text is ignored, and so is padding.
    QTest::newRow("ISO date") << QVariant(QStringLiteral("2024-01-05")) << QDate(2024, 1, 5);
    QTest::newRow("with a time") << QVariant(QStringLiteral("2024-12-31 23:59:59"))
                                 << QDate(2024, 12, 31);
    QTest::newRow("padded") << QVariant(QStringLiteral(" 2024-02-29 ")) << QDate(2024, 2, 29);
    // 2023 is not a leap year, so 29 February does not exist. In the padded row, 2024 is a leap
    // year and the same day is valid.
    QTest::newRow("no such day") << QVariant(QStringLiteral("2023-02-29")) << QDate();
    QTest::newRow("month 13") << QVariant(QStringLiteral("2024-13-01")) << QDate();
    QTest::newRow("letters") << QVariant(QStringLiteral("20x4-01-05")) << QDate();
    QTest::newRow("empty") << QVariant(QString()) << QDate();
    QTest::newRow("NULL") << QVariant() << QDate();
    // Values that are already a date or a date-time give their date part.
    QTest::newRow("a date") << QVariant(QDate(2024, 3, 7)) << QDate(2024, 3, 7);
    QTest::newRow("a date-time") << QVariant(QDateTime(QDate(2024, 3, 7), QTime(8, 30)))
                                 << QDate(2024, 3, 7);
}

void TestEngine::storedDatesRead()
{
    QFETCH(QVariant, stored);
    QFETCH(QDate, date);
    // Anything that is not a date must come back as a null QVariant, not as an invalid QDate
    // inside a valid one.
    const QVariant d = Sql::DateOf(stored);
    QCOMPARE(d.isNull(), date.isNull());
    if (!date.isNull())
        QCOMPARE(d.toDate(), date);
    // The same through the database: a date written and read back.
    if (!date.isNull()) {
        // The date is written as a QDate and read back through whatever form the back end returns
        // it in.
        MustExec(db(), QStringLiteral("UPDATE Sys_Setup SET NowDate = ? WHERE Autoid = 1"), {date});
        QCOMPARE(Sql::DateOf(ScalarOn(db(), QStringLiteral("SELECT NowDate FROM Sys_Setup WHERE "
                                                           "Autoid = 1")))
                     .toDate(),
                 date);
    }
}

// A field is read by name from rows of results of different shapes, one
// after another, through the same name: each gives its own column, the
// first of two that share a name, case aside.
void TestEngine::fieldsByNameAcrossResults()
{
    // One static name serves every read below.
    static const char* const a = "a";
    const QString union3 = QStringLiteral(" UNION ALL SELECT ");
    const std::vector<Sql::Row> first =
        Sql::All(db(), QStringLiteral("SELECT 1 AS a, 2 AS b") + union3 + QStringLiteral("11, 12"));
    const std::vector<Sql::Row> second =
        Sql::All(db(), QStringLiteral("SELECT 3 AS b, 4 AS A") + union3 + QStringLiteral("13, 14"));
    const std::vector<Sql::Row> twice =
        Sql::All(db(), QStringLiteral("SELECT 6 AS a, 7 AS a, 5 AS b"));
    // A hand-made row with the same name in capitals at index 1 and a NULL in front of it.
    const Sql::Row byHand(Sql::Row::MakeColumns({QStringLiteral("x"), QStringLiteral("A")}),
                          {QVariant(), 8});
    QCOMPARE(first.size(), 2u);
    QCOMPARE(second.size(), 2u);
    // Reads alternate between results that place a at index 0, at index 1 or twice, and come back
    // to earlier rows. Each read must therefore resolve the name against its own row. second's A
    // matches a whatever its case, twice gives the first a (6), and byHand gives 8.
    const std::vector<std::pair<const Sql::Row*, int>> reads{
        {&first[0], 1},   {&second[0], 4}, {&twice[0], 6}, {&first[1], 11},
        {&second[1], 14}, {&byHand, 8},    {&twice[0], 6}, {&first[0], 1}};
    for (const auto& [record, expected] : reads)
        QCOMPARE(Sql::I(*record, a), expected);
    // An unknown name gives an invalid QVariant. A name in capitals still finds its column.
    QVERIFY(!Sql::V(first[0], "c").isValid());
    QCOMPARE(Sql::I(first[0], "B"), 2);
    QCOMPARE(twice[0].indexOf(QStringLiteral("A")), 0);
    // One on an empty result gives a row without the column.
    QVERIFY(!Sql::One(db(), QStringLiteral("SELECT 1 WHERE 0 = 1")).contains(a));

    // Every value and name as the driver gives them: its type, a NULL stays
    // a NULL of its column's type, a quoted name loses its quotes.
    QStringList shapes{QStringLiteral("SELECT * FROM Z_Goods WHERE Goodsnum = 'GS00001'")};
    // SQLite's every kind of value, which the engine reads on its own handle.
    if (!TestDb::UsingPg())
        shapes << QStringLiteral("SELECT 1.5 AS r, 7 AS i, 'é' AS t, NULL AS n, CAST('ab' AS "
                                 "BLOB) AS b, 2 AS \"q\"\"x\"");
    int nulls = 0;
    // Each row from Sql::One is compared with a plain QSqlQuery over the same SQL: field count,
    // names, metatypes, nullness and values. With SQLite, the second shape adds real, integer,
    // text, NULL and blob values and a doubled-quote name, which must read back as q"x.
    for (const QString& sql : shapes) {
        const Sql::Row g = Sql::One(db(), sql);
        QSqlQuery q = OpenSqlOn(db(), sql);
        QVERIFY(q.next());
        QCOMPARE(g.count(), q.record().count());
        for (int i = 0; i < g.count(); ++i) {
            const QString name = q.record().fieldName(i);
            QCOMPARE(g.fieldName(i), name);
            QCOMPARE(g.value(name).metaType(), q.value(i).metaType());
            QCOMPARE(g.isNull(i), q.value(i).isNull());
            QCOMPARE(g.value(i), q.value(i));
            nulls += g.isNull(i) ? 1 : 0;
        }
    }
    // At least one NULL was met, so the NULL comparisons were actually exercised.
    QVERIFY(nulls > 0);
}

namespace {
// A bill of 20 lines, each a goods of its own, in two warehouses.
Bill twentyLines(const char* code, double price, double quan = 2)
{
    // Codes run GT00000 to GT00019 (arg pads with zeros to 5 digits, e.g. 7 gives GT00007), with
    // even lines in CK00001 and odd ones in CK00002. CGRK gets a purchase header from SP00001, and
    // any other code gets a sale to KH00001. Each line is quan at price, 2 by default.
    const bool in = qstrcmp(code, "CGRK") == 0;
    Bill b{QLatin1String(code),
           {},
           in ? QVariantMap{{"Billdate", "2024-01-05"},
                            {"InBilltype", "采购入库"},
                            {"InBilltypenum", 0},
                            {"GysNum", "SP00001"}}
              : QVariantMap{{"Billdate", "2024-01-06"},
                            {"OutBilltype", "销售出库"},
                            {"OutBilltypenum", 0},
                            {"KhNum", "KH00001"}},
           {}};
    for (int i = 0; i < 20; ++i)
        b.lines.push_back({{"Goodsnum", QStringLiteral("GT%1").arg(i, 5, 10, QLatin1Char('0'))},
                           {"Cknum", i % 2 ? "CK00002" : "CK00001"},
                           {"Units", "个"},
                           {"BasicUnits", "个"},
                           {"Fzsf", 1},
                           {"Quantity", quan},
                           {"Price", price},
                           {"UnitPrice", price},
                           {"Unitsum", quan * price},
                           {"BasicQuan", quan},
                           {"BasicPrice", price}});
    return b;
}
} // namespace

void TestEngine::statementsOfTwentyLines_data()
{
    QTest::addColumn<QString>("action");
    // most is the inclusive ceiling of statements for the measured call.
    QTest::addColumn<int>("most");
    QTest::newRow("purchase saved and approved") << QStringLiteral("CGRK save and approve") << 33;
    QTest::newRow("sale saved and approved") << QStringLiteral("XSCK save and approve") << 36;
    QTest::newRow("saved sale approved") << QStringLiteral("XSCK approve") << 28;
    QTest::newRow("sale unapproved") << QStringLiteral("XSCK unapprove") << 27;
}

// What one bill of 20 lines costs on the server, in statements (each a
// round trip, which on a shop's network is most of an approval's time): a
// handful per table, not one or more per line, and in an open month not
// one more than the action needs (no look at the closing mark before the
// transaction, no second read of the header it approved). The second bill
// of its kind is counted, as the statements the first one prepared are
// kept.
void TestEngine::statementsOfTwentyLines()
{
    // The test runs only when TestDb::UsingPg() is true.
    if (!TestDb::UsingPg())
        QSKIP("counts the statements sent to the server");
    QFETCH(QString, action);
    QFETCH(int, most);
    // The twentyLines goods are created with a base unit before any bill names them.
    for (int i = 0; i < 20; ++i) {
        const QString g = QStringLiteral("GT%1").arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(ExecSqlOn(db(),
                          "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES "
                          "(?, ?, '个', 0)",
                          {g, g}));
        QVERIFY(ExecSqlOn(db(),
                          "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES "
                          "(?, 0, '个', 1)",
                          {g}));
    }
    // The action names the bill kind in its first 4 characters and the step after the space, e.g.
    // "XSCK approve" gives XSCK and approve.
    const QString code = action.left(4);
    const QString step = action.mid(5);
    // Stock to sell from.
    if (code == QLatin1String("XSCK")) {
        // 100 of each goods, enough for the two sales of 2 that follow.
        Bill stock = twentyLines("CGRK", 10, 100);
        QVERIFY(SaveAndApproveBill(db(), stock, who).ok);
    }
    std::vector<QString> saved;
    std::function<bool(int)> act;
    if (step == QLatin1String("save and approve")) {
        // A new bill is built and saved and approved on each call, so both calls do the same work.
        act = [&](int) {
            Bill b = twentyLines(qPrintable(code), 15);
            const Outcome o = SaveAndApproveBill(db(), b, who);
            return o.ok;
        };
    } else {
        // Two bills are prepared ahead, one for each call: saved only when the step is approve,
        // saved and approved when it is unapprove.
        for (int i = 0; i < 2; ++i) {
            Bill b = twentyLines(qPrintable(code), 15);
            const Outcome o = step == QLatin1String("unapprove") ? SaveAndApproveBill(db(), b, who)
                                                                 : SaveBill(db(), b, who);
            QVERIFY2(o.ok, qPrintable(o.message));
            saved.push_back(o.billnum);
        }
        act = [&](int i) {
            return (step == QLatin1String("unapprove") ? UnapproveBill(db(), code, saved[i], who)
                                                       : ApproveBill(db(), code, saved[i], who))
                .ok;
        };
    }
    // The first call is not counted.
    QVERIFY(act(0));
    const qint64 before = StatementsSent(db());
    QVERIFY(act(1));
    const qint64 sent = StatementsSent(db()) - before;
    qInfo("%s: %lld statements", qPrintable(action), sent);
    // A count equal to most passes.
    QVERIFY2(sent <= most,
             qPrintable(QStringLiteral("%1 statements for one bill of 20 lines; at most %2")
                            .arg(sent)
                            .arg(most)));
}

// Lines that repeat a goods and unit (its code written in either case)
// leave the last line's price in the price memory and the unit's last
// price, and one stock row with all their quantities.
void TestEngine::lastPriceOfRepeatedGoods()
{
    auto line = [](const char* goods, const char* units, double fzsf, double quan, double price) {
        // BasicQuan = quan × fzsf and BasicPrice = price / fzsf, so one box at 100 is 12 pieces at
        // 100/12.
        return QVariantMap{{"Goodsnum", goods},
                           {"Cknum", "CK00001"},
                           {"Units", units},
                           {"BasicUnits", "个"},
                           {"Fzsf", fzsf},
                           {"Quantity", quan},
                           {"Price", price},
                           {"UnitPrice", price},
                           {"Unitsum", quan * price},
                           {"BasicQuan", quan * fzsf},
                           {"BasicPrice", price / fzsf}};
    };
    // Three lines in 个, one of them with the code in lowercase, and one line in 箱. The 个 prices
    // run 10, 12, 13 in line order.
    Bill b{QStringLiteral("CGRK"),
           {},
           {{"Billdate", "2024-01-05"},
            {"InBilltype", "采购入库"},
            {"InBilltypenum", 0},
            {"GysNum", "SP00001"}},
           {line("GS00001", "个", 1, 1, 10), line("GS00001", "箱", 12, 1, 100),
            line("GS00001", "个", 1, 2, 12), line("gs00001", "个", 1, 3, 13)}};
    const Outcome o = SaveAndApproveBill(db(), b, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    // One price row per unit. 个 keeps 13, the price of the last line, although that line's code is
    // lowercase.
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_IOPrice"), 2.0);
    QCOMPARE(num("SELECT LastInPrice FROM Oth_IOPrice WHERE Units = '个'"), 13.0);
    QCOMPARE(num("SELECT LastInPrice FROM Oth_IOPrice WHERE Units = '箱'"), 100.0);
    QCOMPARE(num("SELECT LastInPrice FROM Z_GoodsUnits WHERE Units = '个'"), 13.0);
    QCOMPARE(num("SELECT LastInPrice FROM Z_GoodsUnits WHERE Units = '箱'"), 100.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_Stock"), 1.0);
    // 1 + 12 + 2 + 3 = 18 pieces, all in one stock row.
    QCOMPARE(num("SELECT Quantity FROM V_Stock"), 18.0);
    // 10 + 100 + 2 × 12 + 3 × 13 = 173.
    QCOMPARE(num("SELECT Allsum FROM V_Stock"), 10.0 + 100 + 24 + 39);
    // Still one cost-queue row for the four lines.
    QCOMPARE(num("SELECT COUNT(*) FROM Oth_GoodsEdit"), 1.0);
}

// QTEST_MAIN supplies main. The moc include is needed because the Q_OBJECT class is declared in
// this .cpp.
QTEST_MAIN(TestEngine)
#include "tst_engine.moc"
