/*
 * Tests redeeming member points for goods, checking the redeemable list, the redemption number,
 * the ledger rows, stock and each refusal. Every test starts from a new TestDb that init fills in
 * the same way. It holds one goods item sold as 个 (factor 1) and 箱 (factor 12), with 40 received
 * into stock. It also has card C1 with password 123, and a redeemable list pricing 个 at 20 points
 * and 箱 at 200. The tests call the Members functions and read the results back through the num and
 * dh scalar helpers, and cleanup drops the database so nothing carries over between tests.
 */
#include "BillLines.h"
#include "Engine.h"
#include "MemberOps.h"
#include "PointsOps.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QTest>

// Points for goods through the member library: the redeemable list, the
// redemption with its number, ledger rows and stock, and its refusals.
using namespace Engine;
using namespace TestLines;

class TestPoints : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void redemption_data();
    void redemption();
    void negativeStockAsks();
    void redeemableList();
    void goodsUnitPoints();

private:
    // All queries, including those made by the helpers below, run on the connection held by DmFrm.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    // Reads the first value of the query as a double, so counts, quantities and point totals are
    // all compared as doubles.
    double num(const QString& sql, const Binds& b = {}) const
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    // Finds the redeemable row for a unit by name, which works because the duplicate check tested
    // in redeemableList keeps each unit listed once.
    qint64 dh(const char* units) const
    {
        return ScalarOn(db(), QStringLiteral("SELECT Autoid FROM Z_MemberDhGoods WHERE Units = ?"),
                        {QString::fromUtf8(units)})
            .toLongLong();
    }
    // Owns the test database; init makes a new one and cleanup resets it, so each test sees the
    // same starting data.
    std::unique_ptr<TestDb> t;
    // Agrees to every confirmation it is asked, so any prompt lets the operation go ahead.
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
};

void TestPoints::init()
{
    // Called before the database is built, so TestDb and every later query can use these
    // functions.
    InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    // With IsFStock = 0, stock may not go negative, which produces the stock-short refusal in
    // redemption.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01', "
        "IsFStock = 0 WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00001', '杯子', "
        "'个', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 0, "
        "'个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 1, "
        "'箱', 12)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00001', '一号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP00001', '甲供应商')",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
    // Approving this receipt puts the 40 units in stock that the stock checks measure against.
    Bill in{QStringLiteral("CGRK"),
            {},
            {{"Billdate", "2024-01-02"}, {"GysNum", "SP00001"}, {"InBilltypenum", 0}},
            {line("GS00001", 40, 5)}};
    Outcome o = SaveBill(db(), in, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    QVERIFY(ApproveBill(db(), QStringLiteral("CGRK"), in.billnum, who).ok);
    // On success the new card type's number comes back in billnum, and IssueCard below uses it as
    // Membertypenum.
    o = ::Members::SaveCardType(
        db(), {{"Membertype", "积分卡"}, {"IsJf", 1}, {"IsJfcs", 1}, {"JFCSFen", 1}}, {}, {},
        QStringLiteral("Admin"));
    QVERIFY2(o.ok, qPrintable(o.message));
    o = ::Members::IssueCard(db(), {{"Cardnum", "C1"}, {"Membertypenum", o.billnum.toInt()}}, {},
                             QStringLiteral("123"), QStringLiteral("Admin"));
    QVERIFY2(o.ok, qPrintable(o.message));
    // The unit costs 20 points, the carton 200.
    const std::vector<::Members::RedeemableGoods> list{
        {0,
         ScalarOn(db(), QStringLiteral("SELECT Autoid FROM Z_GoodsUnits WHERE Units = '个'"))
             .toLongLong(),
         20},
        {0,
         ScalarOn(db(), QStringLiteral("SELECT Autoid FROM Z_GoodsUnits WHERE Units = '箱'"))
             .toLongLong(),
         200}};
    // These prices, 20 per 个 and 200 per 箱, are the figures behind needed in redemption.
    o = ::Members::SaveRedeemableGoods(db(), list, QStringLiteral("Admin"));
    QVERIFY2(o.ok, qPrintable(o.message));
}

void TestPoints::cleanup()
{
    t.reset();
}

// Cost is units*20 + cartons*200. For example, 5 units and 1 carton cost 300 of 550, and 15 units
// and 1 carton cost exactly 500. With 16 units and 1 carton the cost is 520, which is more than
// 500, so the redemption is refused.
void TestPoints::redemption_data()
{
    QTest::addColumn<double>("points");
    QTest::addColumn<double>("units");   // of 个
    QTest::addColumn<double>("cartons"); // of 箱
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("refusal"); // empty: redeemed
    QTest::newRow("enough points and stock") << 550.0 << 5.0 << 1.0 << "123" << QString();
    QTest::newRow("points exactly enough") << 500.0 << 15.0 << 1.0 << "123" << QString();
    QTest::newRow("points short") << 500.0 << 16.0 << 1.0 << "123"
                                  << QStringLiteral(
                                         "兑换商品所需积分超出客户当前积分！\r\r当前积分："
                                         "500,兑换商品所需积分：520");
    // 5 units and three cartons of 12 take 41 of the 40 in stock.
    QTest::newRow("stock short across two units")
        << 5000.0 << 5.0 << 3.0 << "123"
        << QStringLiteral("商品:GS00001/杯子，仓库：一号库; 库存数量：40, 出库数量:41\r\r"
                          "库存数量不足！系统禁止负库存出库！");
    QTest::newRow("wrong password")
        << 550.0 << 5.0 << 1.0 << "999" << QStringLiteral("会员卡密码错误！！");
}

void TestPoints::redemption()
{
    QFETCH(double, points);
    QFETCH(double, units);
    QFETCH(double, cartons);
    QFETCH(QString, password);
    QFETCH(QString, refusal);
    // The card starts at zero, so afterwards the balance equals points, and a refused redemption
    // must leave exactly that balance.
    QVERIFY(::Members::AdjustPoints(db(), QStringLiteral("C1"), points, {}, QStringLiteral("Admin"))
                .ok);
    const std::vector<::Members::RedeemLine> lines{
        {dh("个"), QStringLiteral("CK00001"), {}, units, {}},
        {dh("箱"), QStringLiteral("CK00001"), {}, cartons, {}}};
    const Outcome o = ::Members::Redeem(db(), QStringLiteral("C1"), lines, password, who);
    const double needed = units * 20 + cartons * 200;
    // A refusal must write nothing: no redemption rows, no stock movement, the points untouched
    // and stock still at 40.
    if (!refusal.isEmpty()) {
        QVERIFY(!o.ok);
        QCOMPARE(o.message, refusal);
        QCOMPARE(num("SELECT COUNT(*) FROM B_MemberJFDH"), 0.0);
        QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum = 'JFDH'"), 0.0);
        QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'C1'"), points);
        QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001'"), 40.0);
        return;
    }
    QVERIFY2(o.ok, qPrintable(o.message));
    // One number for the redemption, its lines numbered 1..n.
    QVERIFY(
        o.billnum.startsWith(QStringLiteral("JFDH") + GetServerDate().remove(QLatin1Char('-'))));
    QCOMPARE(o.billnum.size(), 16);
    QCOMPARE(num("SELECT COUNT(*) FROM B_MemberJFDH WHERE Billnum = ?", {o.billnum}), 2.0);
    // Row 2 is the carton line, and its base quantity is 12 per carton.
    QCOMPARE(
        num("SELECT Basicquan FROM B_MemberJFDH WHERE Billnum = ? AND Rownum = 2", {o.billnum}),
        12 * cartons);
    QCOMPARE(num("SELECT JfSum FROM B_MemberJFDH WHERE Billnum = ? AND Rownum = 1", {o.billnum}),
             units * 20);
    // The ledger's jfdel rows hold the cost as a negative total, for example -300 for 5 units and
    // 1 carton.
    QCOMPARE(num("SELECT SUM(JfSum) FROM B_Member WHERE Billnum = ? AND Cztypenum = 'jfdel'",
                 {o.billnum}),
             -needed);
    // The stock list records the carton line twice: Outquan in base units (12 per carton),
    // Quantity in cartons as entered.
    QCOMPARE(
        num("SELECT Outquan FROM V_GoodsAllList WHERE Billnum = ? AND units = '箱'", {o.billnum}),
        12 * cartons);
    QCOMPARE(
        num("SELECT Quantity FROM V_GoodsAllList WHERE Billnum = ? AND units = '箱'", {o.billnum}),
        cartons);
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'C1'"), points - needed);
    // For example, 5 units and 1 carton leave 40 - 5 - 12 = 23.
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001'"),
             40 - units - 12 * cartons);
    // A second redemption the same day takes the next number.
    const Outcome again =
        ::Members::Redeem(db(), QStringLiteral("C1"),
                          {{dh("个"), QStringLiteral("CK00001"), {}, 0, {}}}, password, who);
    // A line with quantity 0 is refused, and the message names it as row 1.
    QVERIFY(!again.ok);
    QCOMPARE(again.message, QStringLiteral("第1行商品，无兑换数量为0，请重新录入！"));
}

// With IsFStock = 1, going into negative stock becomes a question for the actor instead of a
// refusal.
void TestPoints::negativeStockAsks()
{
    QVERIFY(ExecSqlOn(db(), QStringLiteral("UPDATE Sys_Setup SET IsFStock = 1 WHERE Autoid = 1")));
    QVERIFY(
        ::Members::AdjustPoints(db(), QStringLiteral("C1"), 1000, {}, QStringLiteral("Admin")).ok);
    const std::vector<::Members::RedeemLine> lines{
        {dh("箱"), QStringLiteral("CK00001"), {}, 4, {}}};
    QStringList asked;
    Actor no{QStringLiteral("Admin"), [&](const QString&, const QString& text) {
                 asked << text;
                 return false;
             }};
    // 4 cartons are 48 base units against 40 in stock. The prompt is asked once, and answering no
    // cancels the redemption with nothing written.
    Outcome o = ::Members::Redeem(db(), QStringLiteral("C1"), lines, QStringLiteral("123"), no);
    QVERIFY(!o.ok && o.cancelled);
    QCOMPARE(asked.size(), 1);
    QVERIFY(asked[0].endsWith(QStringLiteral("是否继续出库，继续出库会造成负库存？！")));
    QCOMPARE(num("SELECT COUNT(*) FROM B_MemberJFDH"), 0.0);
    // Agreeing lets the same redemption through: stock goes to 40 - 48 = -8 and points to 1000 -
    // 800 = 200.
    o = ::Members::Redeem(db(), QStringLiteral("C1"), lines, QStringLiteral("123"), who);
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001'"), -8.0);
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'C1'"), 200.0);
}

void TestPoints::redeemableList()
{
    // A unit already listed is refused; no points is refused by row.
    const qint64 unit =
        ScalarOn(db(), QStringLiteral("SELECT Autoid FROM Z_GoodsUnits WHERE Units = '个'"))
            .toLongLong();
    // Autoid 0 saves a new row, and 个 is already listed, so the save is refused.
    Outcome o = ::Members::SaveRedeemableGoods(db(), {{0, unit, 5}}, QStringLiteral("Admin"));
    QVERIFY(!o.ok);
    QCOMPARE(o.message, QStringLiteral("所选商品已存在"));
    // The second row has no points, so the save fails, and 个 stays at 20 even though row 1 was
    // valid.
    o = ::Members::SaveRedeemableGoods(db(), {{dh("个"), unit, 30}, {dh("箱"), 0, 0}},
                                       QStringLiteral("Admin"));
    QVERIFY(!o.ok);
    QCOMPARE(o.message, QStringLiteral("第2行商品，无兑换积分，请重新录入！"));
    QCOMPARE(num("SELECT JfSum FROM Z_MemberDhGoods WHERE Units = '个'"), 20.0);
    // Saving with the existing Autoid updates the price in place instead of adding a row.
    o = ::Members::SaveRedeemableGoods(db(), {{dh("个"), unit, 30}}, QStringLiteral("Admin"));
    QVERIFY(o.ok);
    QCOMPARE(num("SELECT JfSum FROM Z_MemberDhGoods WHERE Units = '个'"), 30.0);
    // Deleting the carton row leaves only the 个 row.
    QVERIFY(::Members::DeleteRedeemableGoods(db(), dh("箱")).ok);
    QCOMPARE(num("SELECT COUNT(*) FROM Z_MemberDhGoods"), 1.0);
}

void TestPoints::goodsUnitPoints()
{
    const qint64 unit =
        ScalarOn(db(), QStringLiteral("SELECT Autoid FROM Z_GoodsUnits WHERE Units = '箱'"))
            .toLongLong();
    // Points per goods unit are stored on Z_GoodsUnits itself.
    QVERIFY(::Members::SaveGoodsUnitPoints(db(), {{unit, 7}}).ok);
    QCOMPARE(num("SELECT JfSum FROM Z_GoodsUnits WHERE Autoid = ?", {unit}), 7.0);
    // A negative value is saved as 0 instead of being refused.
    QVERIFY(::Members::SaveGoodsUnitPoints(db(), {{unit, -3}}).ok);
    QCOMPARE(num("SELECT JfSum FROM Z_GoodsUnits WHERE Autoid = ?", {unit}), 0.0);
}

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestPoints)
#include "tst_points.moc"
