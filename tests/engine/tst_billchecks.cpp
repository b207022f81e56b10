/*
 * Drives the bill engine (SaveBill, ApproveBill, UnapproveBill, DeleteBill, StopOrder,
 * SaveQuestions) against a fresh account set per test row and checks its messages, stored columns
 * and ledger rows with SQL. init() builds a TestDb and inserts a fixed set of goods, warehouses,
 * partners and accounts; saveRefusals alone keeps one database for all its rows. post() saves and
 * usually approves a bill as the Admin actor who, whose callback answers yes to every question,
 * and gathers refusals in m_error for the failure texts. Data functions describe each case as a
 * struct or as columns, scenario() builds a bill together with the follow-up that keeps it
 * approved, and the concurrency tests add second connections and threads on the same database.
 */
#include "BillLines.h"
#include "BillTypes.h"
#include "Engine.h"
#include "Password.h"
#include "Race.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QSemaphore>
#include <QTest>
#include <QThread>

// The checks of each bill type beyond the purchase receipt and the sales
// delivery: save refusals, the warnings asked before a save, the follow-up
// bills that keep a bill approved, the counters of source lines, and the
// postings of write-offs, stock-taking and transfers.
using namespace Engine;

using namespace TestLines;

namespace {
// What one scenario leaves: a bill kept approved by a follow-up bill.
struct Blocked
{
    QString code, billnum;         // the bill whose unapproval is refused
    QString undoCode, undoBillnum; // the follow-up that keeps it approved
};
} // namespace

class TestBillChecks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void cleanupTestCase();
    void saveRefusals_data();
    void saveRefusals();
    void expenseLineWithoutItemDropped();
    void headerTotalsFromLines_data();
    void headerTotalsFromLines();
    void warningsBeforeSave_data();
    void warningsBeforeSave();
    void memberCard_data();
    void memberCard();
    void unapprovalBlocked_data();
    void unapprovalBlocked();
    void approvalStockTexts_data();
    void approvalStockTexts();
    void moneyBillLinkAfterUnapproval_data();
    void moneyBillLinkAfterUnapproval();
    void orderCounters_data();
    void orderCounters();
    void writeOffSettlesBothSides();
    void stockTaking_data();
    void stockTaking();
    void stopOrder();
    void secondApprovalPostsOnce_data();
    void secondApprovalPostsOnce();
    void ledgerSigns_data();
    void ledgerSigns();
    void masterDeletedDuringSave_data();
    void masterDeletedDuringSave();
    void approvalOfOrphanRefused();
    void sourceCheckedAtApproval_data();
    void sourceCheckedAtApproval();
    void racingConnections_data();
    void racingConnections();

private:
    // The fixture's main account-set connection; most queries and engine calls here go to it, the
    // rest to connections the concurrency tests open themselves.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    // Runs a scalar query with its binds on db() and reads the value as a double; a NULL value
    // converts to 0, which the COALESCE-free counts and sums rely on when nothing matches.
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    // Saves (and approves) a bill; empty with the reason in m_error when
    // it was refused.
    QString post(const QString& code, const QVariantMap& header, const Lines& lines,
                 bool approve = true);
    QString stockIn(double quan = 10, double price = 10, const char* goods = "GS00001");
    Blocked scenario(const QString& name);
    // Owns the test database; init, cleanup and cleanupTestCase release it so each account set is
    // destroyed before the next one is built.
    std::unique_ptr<TestDb> t;
    // Rows of the save refusals share one account set: they write nothing
    // but the bills they save, and count against what was there.
    bool sharedRows() const { return qstrcmp(QTest::currentTestFunction(), "saveRefusals") == 0; }
    // The test function the current TestDb was built for; init compares it with the running
    // function so that saveRefusals rows reuse one database while the next function gets a new
    // one.
    QByteArray m_builtFor;
    // The Admin actor whose question callback returns true, so saves and approvals go on past
    // every warning; tests that need a declined question build their own Actor.
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    // Cleared in init; post appends one "code: message" line per refused save or approval, so a
    // failed QVERIFY2 shows why a setup bill is missing.
    QString m_error;
};

void TestBillChecks::init()
{
    // Runs on every row, also on the saveRefusals rows that keep the existing database.
    InstallSqlFunctions();
    m_error.clear();
    // A saveRefusals row after the first finds t built for the same function and keeps it with its
    // master rows; any other row gets a new TestDb.
    if (t && sharedRows() && m_builtFor == QTest::currentTestFunction())
        return;
    // The old database is released before the new one is made, so two test databases never exist
    // side by side.
    t.reset();
    t = std::make_unique<TestDb>();
    m_builtFor = QTest::currentTestFunction();
    // The setup opens the books at 2024-01-01, before the bill dates used below. GS00001 has a
    // second unit, a box of 12 pieces; GS00003 has Hstypenum 1, which the refusals below treat as
    // batch valuation needing a batch number. BK00001 starts at 1000 and BK00002 at 0.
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
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00001', '乙客户')",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00001', '基本户', "
        "1000, 1000)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00002', '备用现金', "
        "0, "
        "0)",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
}

void TestBillChecks::cleanup()
{
    // saveRefusals keeps its database across rows; it is released by init of the next function or
    // by cleanupTestCase.
    if (!sharedRows())
        t.reset();
}

void TestBillChecks::cleanupTestCase()
{
    t.reset();
}

QString TestBillChecks::post(const QString& code, const QVariantMap& header, const Lines& lines,
                             bool approve)
{
    // Billdate 2024-01-05 is merged with the caller's header; the bill number stays empty until
    // SaveBill assigns it.
    Bill b{code, {}, with({{"Billdate", "2024-01-05"}}, header), lines};
    Outcome o = SaveBill(db(), b, who);
    // ApproveBill uses the number SaveBill wrote into b; a refused save skips the approval.
    if (o.ok && approve)
        o = ApproveBill(db(), code, b.billnum, who);
    if (!o.ok)
        m_error += code + QStringLiteral(": ") + o.message + QLatin1Char('\n');
    // An empty result is the only sign of failure, so callers check isEmpty() and print m_error.
    return o.ok ? b.billnum : QString();
}

// A purchase receipt (InBilltypenum 0) from SP00001 of one line; with the defaults it brings 10 of
// GS00001 at 10 into the warehouse line() gives by default, the stock most later tests build on.
QString TestBillChecks::stockIn(double quan, double price, const char* goods)
{
    return post(QStringLiteral("CGRK"), {{"GysNum", "SP00001"}, {"InBilltypenum", 0}},
                {line(goods, quan, price)});
}

// ---------------------------------------------------------------- save

struct SaveCase
{
    QString code;
    QVariantMap header;
    Lines lines;
    QString refusal;     // empty: saved
    Lines received = {}; // bought into stock first
};
Q_DECLARE_METATYPE(SaveCase)

void TestBillChecks::saveRefusals_data()
{
    QTest::addColumn<SaveCase>("c");
    const QVariantMap gys{{"GysNum", "SP00001"}}, kh{{"KhNum", "KH00001"}};
    // Assembly lines: Tabtype 1 is the main-goods grid and Tabtype 2 the components grid.
    const QVariantMap main = with(line("GS00001", 2, 0), {{"Tabtype", 1}});
    const QVariantMap part = with(line("GS00002", 4, 5), {{"Tabtype", 2}});
    // 6 at 10 is a goods total of 60, so a refund of 61 is refused and the message states both
    // amounts; the sales return below refunds exactly 60 and saves.
    QTest::newRow("purchase return refunds more than it returns") << SaveCase{
        "CGTH",
        with(gys, {{"PaySum", 61}, {"Banknum", "BK00001"}}),
        {line("GS00001", 6, 10)},
        QStringLiteral("退款金额不能大于退货商品总额！！\r\r退款金额：61,商品总额：60")};
    QTest::newRow("sales return refunds all it takes back") << SaveCase{
        "XSTH", with(kh, {{"GetSum", 60}, {"Banknum", "BK00001"}}), {line("GS00001", 6, 10)}, {}};
    QTest::newRow("delivery without customer")
        << SaveCase{"XSCK", {}, {line("GS00001", 1, 10)}, QStringLiteral("必须选择一个客户！")};
    // A nullptr warehouse leaves the line without one; a receipt refuses it, while the order in
    // the next row saves, since order lines carry no warehouse.
    QTest::newRow("line without warehouse")
        << SaveCase{"CGRK",
                    gys,
                    {line("GS00001", 1, 10, nullptr)},
                    QStringLiteral("第1行商品\"螺丝\"必须选择存货仓库！！")};
    QTest::newRow("order lines need no warehouse")
        << SaveCase{"CGDD", gys, {line("GS00001", 1, 10, nullptr)}, {}};
    QTest::newRow("line of unknown goods")
        << SaveCase{"QTRK",
                    {},
                    {line("GS09999", 1, 10)},
                    QStringLiteral("无法保存单据！\r\r第1行商品明细无编码或名称！！")};
    QTest::newRow("batch goods without batch")
        << SaveCase{"CGRK",
                    gys,
                    {line("GS00003", 1, 10)},
                    QStringLiteral("第1行商品\"钻头\"计价方式为\"分批计价法\"，必须录入批号！！")};
    // The batch B1 was never received, so issuing it is refused.
    QTest::newRow("issue of a batch that is not in stock")
        << SaveCase{"QTCK",
                    {},
                    {with(line("GS00003", 1, 10), {{"Batchnum", "B1"}})},
                    QStringLiteral("第1行商品\"钻头\"批号不存在，请重新录入！")};
    QTest::newRow("transfer into its own warehouse")
        << SaveCase{"CKDB",
                    {{"Cknum", "CK00001"}, {"Incknum", "CK00001"}},
                    {line("GS00001", 1, 10, nullptr)},
                    QStringLiteral("调出仓库和调入仓库不能为同一仓库！")};
    QTest::newRow("transfer without in-warehouse")
        << SaveCase{"CKDB",
                    {{"Cknum", "CK00001"}},
                    {line("GS00001", 1, 10, nullptr)},
                    QStringLiteral("必须选择调入仓库！")};
    // A surplus of 2 over a book of 0 is counted without a PdPrice, so the save is refused; the
    // message is matched character for character.
    QTest::newRow("stock-taking surplus without counted price")
        << SaveCase{"CKPD",
                    {{"Cknum", "CK00001"}},
                    {with(line("GS00001", 0, 0), {{"PdQuan", 2}, {"MoreQuan", 2}})},
                    QStringLiteral("第1行商品\"螺丝当前为：“盘盈入库”，必须录入盘点单价！！")};
    QTest::newRow("stock-taking line without warehouse")
        << SaveCase{"CKPD",
                    {{"Cknum", "CK00001"}},
                    {with(line("GS00001", 10, 10, nullptr),
                          {{"PdQuan", 12}, {"PdPrice", 10}, {"MoreQuan", 2}})},
                    QStringLiteral("第1行商品\"螺丝\"必须选择存货仓库！！")};
    // A component may not be the main goods itself.
    QTest::newRow("assembly of the goods itself")
        << SaveCase{"ZZCX",
                    {{"Othbilltypenum", 0}},
                    {main, with(line("GS00001", 1, 5), {{"Tabtype", 2}})},
                    QStringLiteral("第1行商品\"螺丝\"与主单商品重复，请重新录入！！")};
    QTest::newRow("assembly without components") << SaveCase{
        "ZZCX", {{"Othbilltypenum", 0}}, {main}, QStringLiteral("必须选择一个组装明细商品！")};
    QTest::newRow("disassembly without main goods") << SaveCase{
        "ZZCX", {{"Othbilltypenum", 1}}, {part}, QStringLiteral("必须选择一个分拆商品！")};
    QTest::newRow("borrowing from nobody")
        << SaveCase{"QTRK",
                    {{"Othbilltypenum", 2}},
                    {line("GS00001", 1, 10)},
                    QStringLiteral("其他入库-借入单，必须选择一个客户或供应商！")};
    // PaySum 90 plus YhSum 5 is 95, not the 100 the lines pay, so the save is refused and the
    // message gives all three amounts.
    QTest::newRow("payment not matching its lines")
        << SaveCase{"CGFK",
                    with(gys, {{"PayTypenum", 0}, {"PaySum", 90}, {"YhSum", 5}}),
                    {{{"Oldbillnum", "CGRK-1"}, {"ThisPay", 100}}},
                    QStringLiteral("无法保存！付款金额与优惠金额合计值与本次付款总值不一致，\r\r"
                                   "付款金额:90，优惠金额：5，本次付款合计：100")};
    QTest::newRow("payment of nothing") << SaveCase{"CGFK",
                                                    with(gys, {{"PayTypenum", 0}}),
                                                    {{{"Oldbillnum", "CGRK-1"}, {"ThisPay", 100}}},
                                                    QStringLiteral("付款金额不能为0！")};
    // An advance payment (PayTypenum 1) has no lines and still saves.
    QTest::newRow("advance payment has no lines")
        << SaveCase{"CGFK", with(gys, {{"PayTypenum", 1}, {"PaySum", 50}}), {}, {}};
    // An advance refund of 30 against lines of 20 must match like a payment.
    QTest::newRow("advance refund not matching its lines")
        << SaveCase{"XSSK",
                    with(kh, {{"GetTypenum", 2}, {"GetSum", 30}}),
                    {{{"Oldbillnum", "XSSK-1"}, {"ThisGet", 20}}},
                    QStringLiteral("无法保存单据！退款金额与本次退款总值不一致！\r\r退款金额:30，"
                                   "本次退款合计：20")};
    QTest::newRow("funds transfer into the same account")
        << SaveCase{"ZJDB",
                    {{"Banknum", "BK00001"}, {"inBanknum", "BK00001"}, {"DBSum", 5}},
                    {},
                    QStringLiteral("转入账户不能和转出账户相同，请重新选择！")};
    QTest::newRow("funds transfer of nothing")
        << SaveCase{"ZJDB",
                    {{"Banknum", "BK00001"}, {"inBanknum", "BK00002"}},
                    {},
                    QStringLiteral("必须录入调拨金额！")};
    // A negative amount is refused with the same text as a missing one, for fund transfers and for
    // both kinds of adjustment.
    QTest::newRow("funds transfer of a negative amount")
        << SaveCase{"ZJDB",
                    {{"Banknum", "BK00001"}, {"inBanknum", "BK00002"}, {"DBSum", -5}},
                    {},
                    QStringLiteral("必须录入调拨金额！")};
    QTest::newRow("account adjustment of a negative amount")
        << SaveCase{"ZJTZ",
                    {{"Banknum", "BK00001"}, {"TzSum", -0.01}},
                    {},
                    QStringLiteral("必须录入调整金额！")};
    QTest::newRow("receivables adjustment of a negative amount")
        << SaveCase{"YSTZ", with(kh, {{"TzSum", -3}}), {}, QStringLiteral("必须录入调整金额！")};
    QTest::newRow("negative advance payment")
        << SaveCase{"CGFK",
                    with(gys, {{"PayTypenum", 1}, {"PaySum", -50}}),
                    {},
                    QStringLiteral("预付款金额不能为空或零")};
    QTest::newRow("negative advance receipt")
        << SaveCase{"XSSK",
                    with(kh, {{"GetTypenum", 1}, {"GetSum", -50}}),
                    {},
                    QStringLiteral("预收款金额不能为空或零")};
    QTest::newRow("account adjustment without account")
        << SaveCase{"ZJTZ", {{"TzSum", 5}}, {}, QStringLiteral("必须选择结算账户！")};
    QTest::newRow("payables adjustment of nothing")
        << SaveCase{"YFTZ", gys, {}, QStringLiteral("必须录入调整金额！")};
    QTest::newRow("other receivable without customer")
        << SaveCase{"QTSK",
                    {{"Othbilltypenum", 1}},
                    {{{"Getitems", "租金"}, {"Unitsum", 5}}},
                    QStringLiteral("“其他应收款”单据必须选择客户！")};
    // The advance side (Tabtype 1) writes off 40 and the receivable side (Tabtype 2) 30; the two
    // sides must be equal.
    QTest::newRow("write-off of unequal sides")
        << SaveCase{"ZJHX",
                    with({{"Othbilltypenum", 0}}, {{"Khnum", "KH00001"}}),
                    {{{"Tabtype", 1}, {"Oldbillnum", "XSSK-1"}, {"ThisHx", 40}},
                     {{"Tabtype", 2}, {"Oldbillnum", "XSCK-1"}, {"ThisHx", 30}}},
                    QStringLiteral("本次预收核销金额与应收核销金额不一致！无法保存")};
    // A supplier write-off with only a payable line has no advance to set against it.
    QTest::newRow("write-off without advances")
        << SaveCase{"ZJHX",
                    {{"Othbilltypenum", 1}, {"Gysnum", "SP00001"}},
                    {{{"Tabtype", 2}, {"Oldbillnum", "CGRK-1"}, {"ThisHx", 30}}},
                    QStringLiteral("无预付单据明细，无法保存！")};
    // The lines the windows strip: the engine gives a second client or the
    // fixture tool the same answer.
    const QVariantMap ck{{"Cknum", "CK00001"}};
    // A price-adjustment line of 10 at an old price of 5 moved to newPrice: 6 gives NewUnitSum 60
    // and MoreSum 10, while 5 keeps 50 and 0, a line without a change.
    auto adjusted = [](const char* goods, double newPrice) {
        QVariantMap l = with(line(goods, 10, 5), {{"NewPrice", newPrice},
                                                  {"NewUnitSum", newPrice * 10},
                                                  {"MoreSum", (newPrice - 5) * 10}});
        l.remove(QStringLiteral("Cknum")); // the header's warehouse
        return l;
    };
    const QVariantMap raised = adjusted("GS00002", 6), unchanged = adjusted("GS00001", 5);
    // Both price-adjustment rows first receive 10 of GS00002 at 5, the stock the adjustment
    // reprices.
    const Lines inStock{line("GS00002", 10, 5)};
    QTest::newRow("price adjustment line without a change")
        << SaveCase{"SPTJ",
                    ck,
                    {raised, unchanged},
                    QStringLiteral("第2行商品：\"螺丝\" ,价格无变化!"),
                    inStock};
    QTest::newRow("price adjustment with a change") << SaveCase{"SPTJ", ck, {raised}, {}, inStock};
    const QVariantMap bank{{"Banknum", "BK00001"}};
    const QVariantMap rent{{"Fareitemsnum", "1"}, {"Fareitems", "房租"}, {"Unitsum", 300}};
    const QVariantMap zero{{"Fareitemsnum", "2"}, {"Fareitems", "运费"}, {"Unitsum", 0}};
    const QVariantMap noItem{{"Unitsum", 50}};
    QTest::newRow("expense line of 0, counted after a line without an item")
        << SaveCase{"FARE", bank, {noItem, rent, zero}, QStringLiteral("第2条明细金额为 0")};
    QTest::newRow("expense of lines without an item only")
        << SaveCase{"FARE", bank, {noItem}, QStringLiteral("无明细数据，无法保存单据！")};
}

// Counts the header rows of the bill's type before and after: a refusal must leave the count
// unchanged and a save must add exactly one. The count is relative because the rows share one
// database and earlier rows may have saved bills of the same type.
void TestBillChecks::saveRefusals()
{
    QFETCH(SaveCase, c);
    Bill b{c.code, {}, with({{"Billdate", "2024-01-05"}}, c.header), c.lines};
    // FindBillType maps the code to its type, whose header names the table that holds one row per
    // bill.
    const QString count =
        QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(FindBillType(c.code)->header));
    const double before = num(count);
    // Stock is bought before the save so that the bill under test reprices goods that exist; the
    // receipt's header table is not the one counted here.
    if (!c.received.empty())
        QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, c.received).isEmpty(),
                 qPrintable(m_error));
    const Outcome o = SaveBill(db(), b, who);
    // The message must equal the expected refusal, and a save counts as ok exactly when no refusal
    // was expected.
    QCOMPARE(o.message, c.refusal);
    QCOMPARE(o.ok, c.refusal.isEmpty());
    QCOMPARE(num(count), before + (c.refusal.isEmpty() ? 1 : 0));
}

// An expense line without an item is dropped, as the window drops it: the
// bill keeps its other lines, renumbered, and posts only them.
void TestBillChecks::expenseLineWithoutItemDropped()
{
    const QString fare =
        post("FARE", {{"Banknum", "BK00001"}},
             {{{"Unitsum", 50}}, {{"Fareitemsnum", "1"}, {"Fareitems", "房租"}, {"Unitsum", 300}}});
    QVERIFY2(!fare.isEmpty(), qPrintable(m_error));
    // One stored line, renumbered to Rownum 1, a header total of 300 and one account entry of 300,
    // so BK00001 falls from 1000 to 700.
    QCOMPARE(num("SELECT COUNT(*) FROM B_zjFareList WHERE Billnum = ?", {fare}), 1.0);
    QCOMPARE(num("SELECT Rownum FROM B_zjFareList WHERE Billnum = ?", {fare}), 1.0);
    QCOMPARE(num("SELECT TotSum FROM B_zjFare WHERE Billnum = ?", {fare}), 300.0);
    QCOMPARE(num("SELECT SUM(PaySum) FROM V_BankAllList WHERE Billnum = ?", {fare}), 300.0);
    QCOMPARE(num("SELECT Bankbal FROM Z_Bank WHERE Banknum = 'BK00001'"), 700.0);
}

// ---------------------------------------------------------------- header totals

namespace {
// A header column that totals a line column of the lines of one grid
// (Tabtype; 0: every line), and what it comes to.
struct Total
{
    QString column, line;
    int tabtype;
    double value;
};
// One bill whose lines give known totals, plus any stock the bill needs bought first.
struct TotalsCase
{
    QString code;
    QVariantMap header;
    Lines lines;
    std::vector<Total> totals;
    Lines received = {}; // bought into stock first
};
} // namespace
Q_DECLARE_METATYPE(TotalsCase)

void TestBillChecks::headerTotalsFromLines_data()
{
    QTest::addColumn<TotalsCase>("c");
    const QVariantMap ck{{"Cknum", "CK00001"}};
    // Removes the line's own warehouse so the header's Cknum applies.
    auto headerCk = [](QVariantMap l) {
        l.remove(QStringLiteral("Cknum"));
        return l;
    };
    // A stock-taking line: the difference is valued at the counted price for a surplus and at the
    // book price for a loss. GS00001, 10 at 10 counted 12 at 11, gives MoreQuan 2 and MoreUnitsum
    // 22; GS00002, 5 at 20 counted 4, gives -1 and -20.
    auto counted = [](const char* goods, double book, double price, double count, double pdPrice) {
        const double more = count - book;
        return with(line(goods, book, price),
                    {{"PdQuan", count},
                     {"PdBasicQuan", count},
                     {"PdPrice", pdPrice},
                     {"PdBasicPrice", pdPrice},
                     {"MoreQuan", more},
                     {"MoreBasicQuan", more},
                     {"MoreUnitsum", more * (more > 0 ? pdPrice : price)}});
    };
    // GS00002 10 at 5 moved to 6 gives NewUnitsum 60 and MoreSum 10; GS00001 4 at 2 moved to 1.5
    // gives 6 and -2; together 66 and 8 on an old total of 58.
    auto adjusted = [&](const char* goods, double quan, double price, double newPrice) {
        return with(headerCk(line(goods, quan, price)), {{"NewPrice", newPrice},
                                                         {"NewBasicPrice", newPrice},
                                                         {"NewUnitsum", newPrice * quan},
                                                         {"MoreSum", (newPrice - price) * quan}});
    };
    // Components for the assembly rows: 10 of GS00002 at 6 (60) and 8 of GS00004 at 5 (40), 18
    // pieces worth 100 in all; GS00004 is inserted by the test itself.
    const QVariantMap parts[] = {with(line("GS00002", 10, 6), {{"Tabtype", 2}}),
                                 with(line("GS00004", 8, 5), {{"Tabtype", 2}})};
    // For lines of 2 at 10 and 3 at 5: quantity 5, total 20 + 15 = 35.
    const std::vector<Total> quanAndTot{{"QuanSum", "Quantity", 0, 5},
                                        {"TotSum", "Unitsum", 0, 35}};
    // Worked totals: the transfer gives out 2×10 + 1×3 = 23 and in 22 + 4 = 26; the stock-taking
    // gives book 10×10 + 5×20 = 200, counted 16, net difference 2 − 1 = 1 worth 22 − 20 = 2;
    // assembly values the main goods at its components' 100, while disassembly keeps its own 4×20
    // = 80.
    const std::vector<TotalsCase> cases{
        {"CGRK",
         {{"GysNum", "SP00001"}, {"InBilltypenum", 0}},
         {line("GS00001", 2, 10), line("GS00002", 3, 5)},
         quanAndTot},
        {"XSDD",
         {{"KhNum", "KH00001"}},
         {line("GS00001", 2, 10, nullptr), line("GS00002", 3, 5, nullptr)},
         quanAndTot},
        {"CKDB",
         {{"Cknum", "CK00001"}, {"Incknum", "CK00002"}, {"Othbilltypenum", 1}},
         {with(headerCk(line("GS00001", 2, 10)),
               {{"InPrice", 11}, {"InBasicPrice", 11}, {"InUnitsum", 22}}),
          with(headerCk(line("GS00002", 1, 3)),
               {{"InPrice", 4}, {"InBasicPrice", 4}, {"InUnitsum", 4}})},
         {{"QuanSum", "Quantity", 0, 3},
          {"TotSum", "Unitsum", 0, 23},
          {"InTotsum", "InUnitsum", 0, 26}}},
        {"SPTJ",
         ck,
         {adjusted("GS00002", 10, 5, 6), adjusted("GS00001", 4, 2, 1.5)},
         {{"QuanSum", "Quantity", 0, 14},
          {"TotSum", "Unitsum", 0, 58},
          {"NewTotSum", "NewUnitsum", 0, 66},
          {"MoreTotsum", "MoreSum", 0, 8}},
         {line("GS00002", 10, 5), line("GS00001", 4, 2)}},
        // A surplus of 2 at 11 in one line, a loss of 1 at 20 in the other.
        {"CKPD",
         ck,
         {counted("GS00001", 10, 10, 12, 11), counted("GS00002", 5, 20, 4, 20)},
         {{"QuanSum", "Quantity", 0, 15},
          {"TotSum", "Unitsum", 0, 200},
          {"PdQuanSum", "PdQuan", 0, 16},
          {"MoreQuanSum", "MoreQuan", 0, 1},
          {"MoreTotSum", "MoreUnitsum", 0, 2}}},
        // The main goods is valued at its components when assembled.
        {"ZZCX",
         {{"Othbilltypenum", 0}, {"Othbilltype", "组装单"}},
         {with(line("GS00001", 4, 0), {{"Tabtype", 1}}), parts[0], parts[1]},
         {{"InQuanSum", "Quantity", 1, 4},
          {"InTotSum", "Unitsum", 1, 100},
          {"OutQuanSum", "Quantity", 2, 18},
          {"OutTotSum", "Unitsum", 2, 100}}},
        // Taken apart, the main goods is still the "in" grid.
        {"ZZCX",
         {{"Othbilltypenum", 1}, {"Othbilltype", "拆卸单"}},
         {with(line("GS00001", 4, 20), {{"Tabtype", 1}}), parts[0], parts[1]},
         {{"InQuanSum", "Quantity", 1, 4},
          {"InTotSum", "Unitsum", 1, 80},
          {"OutQuanSum", "Quantity", 2, 18},
          {"OutTotSum", "Unitsum", 2, 100}}},
        // The line without an item is dropped, and its amount with it.
        {"FARE",
         {{"Banknum", "BK00001"}},
         {{{"Unitsum", 50}}, {{"Fareitemsnum", "1"}, {"Fareitems", "房租"}, {"Unitsum", 300}}},
         {{"TotSum", "Unitsum", 0, 300}}},
        {"QTSK",
         {{"Othbilltypenum", 0}, {"KhNum", "KH00001"}, {"Banknum", "BK00001"}},
         {{{"Getitems", "租金"}, {"Unitsum", 30}}, {{"Getitems", "押金"}, {"Unitsum", 15}}},
         {{"GetSum", "Unitsum", 0, 45}}},
        {"QTFK",
         {{"Othbilltypenum", 0}, {"GysNum", "SP00001"}, {"Banknum", "BK00001"}},
         {{{"Payitems", "房租"}, {"Unitsum", 40}}, {{"Payitems", "水电"}, {"Unitsum", 2.5}}},
         {{"PaySum", "Unitsum", 0, 42.5}}},
    };
    // Each case gives two rows, one with no totals in the header and one with every total given 50
    // too high; the row name carries the bill type in Othbilltype so the two ZZCX cases stay
    // apart.
    for (const TotalsCase& c : cases) {
        const QString kind = c.header.value(QStringLiteral("Othbilltype")).toString();
        QTest::addRow("%s%s, totals left out", qPrintable(c.code), qPrintable(kind)) << c;
        // Wrong totals, spelled as the caller likes.
        TotalsCase wrong = c;
        // The wrong value is stored under the lower-cased column name; whatever the engine does
        // with it, the stored total must still be the lines' sum.
        for (const Total& t : c.totals)
            wrong.header.insert(t.column.toLower(), t.value + 50);
        QTest::addRow("%s%s, wrong totals given", qPrintable(c.code), qPrintable(kind)) << wrong;
    }
}

// Every total a header keeps of its lines is stored as the lines' own,
// whoever saves the bill and whatever totals it gives.
void TestBillChecks::headerTotalsFromLines()
{
    QFETCH(TotalsCase, c);
    // GS00004 is not among init's goods; it is added in every row for the assembly components.
    QVERIFY(ExecSqlOn(db(), QStringLiteral("INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, "
                                           "Hstypenum) VALUES ('GS00004', '垫片', '个', 0)")));
    const BillType* type = FindBillType(c.code);
    if (!c.received.empty())
        QVERIFY2(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, c.received).isEmpty(),
                 qPrintable(m_error));
    Bill b{c.code, {}, with({{"Billdate", "2024-01-05"}}, c.header), c.lines};
    const Outcome o = SaveBill(db(), b, who);
    // A refused save stops the row here with the engine's message.
    QVERIFY2(o.ok, qPrintable(o.message));
    // Each total as stored, and the sum of the stored lines it totals.
    QStringList stored, ofLines, expected;
    for (const Total& t : c.totals) {
        const QString is = t.column + QLatin1Char('=');
        // stored reads the header column, ofLines sums the line column, restricted to one Tabtype
        // grid when the total names one; both lists must equal the expected texts, so a mismatch
        // names its column.
        stored << is + QString::number(num(QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?")
                                               .arg(t.column, QLatin1String(type->header)),
                                           {b.billnum}));
        ofLines << is + QString::number(num(
                            QStringLiteral("SELECT SUM(%1) FROM %2 WHERE Billnum = ?%3")
                                .arg(t.line, QLatin1String(type->lines),
                                     t.tabtype ? QStringLiteral(" AND Tabtype = %1").arg(t.tabtype)
                                               : QString()),
                            {b.billnum}));
        expected << is + QString::number(t.value);
    }
    QCOMPARE(stored, expected);
    QCOMPARE(ofLines, expected);
}

// ---------------------------------------------------------------- warnings

struct WarningCase
{
    const char* setup; // SQL run before the save; nullptr for none; "hint": the
                       // workstation's below-cost warning on
    QString code;
    QVariantMap header;
    Lines lines;
    QStringList asked; // caption|text
};
Q_DECLARE_METATYPE(WarningCase)

void TestBillChecks::warningsBeforeSave_data()
{
    QTest::addColumn<WarningCase>("c");
    const QVariantMap gys{{"GysNum", "SP00001"}, {"InBilltypenum", 0}};
    const QVariantMap kh{{"KhNum", "KH00001"}, {"OutBilltypenum", 0}};
    // Credit limit 100 with 50 already owed: a receipt of 60 less the 5 paid adds 55, making 105,
    // over the limit; 5 at 10 adds exactly 50, reaching 100, and nothing is asked.
    const char* limit = "UPDATE Z_Gys SET xysum = 100, YfSum = 50";
    QTest::newRow("payable beyond the supplier's limit")
        << WarningCase{limit,
                       "CGRK",
                       with(gys, {{"PaySum", 5}}),
                       {line("GS00001", 6, 10)},
                       {QStringLiteral("信誉额度提示|供应商应付款：50,本次应付款:55,"
                                       "超过供应商信誉额度金额：100 是否继续保存？")}};
    QTest::newRow("payable reaching the limit exactly")
        << WarningCase{limit, "CGRK", gys, {line("GS00001", 5, 10)}, {}};
    // With no limit set, even a receipt of 500 asks nothing.
    QTest::newRow("no limit set") << WarningCase{
        nullptr, "CGRK", gys, {line("GS00001", 50, 10)}, {}};
    // Limit 10 and nothing owed: a delivery of 12 is over it.
    QTest::newRow("receivable beyond the customer's limit")
        << WarningCase{"UPDATE Z_Kh SET xysum = 10",
                       "XSCK",
                       kh,
                       {line("GS00001", 1, 12)},
                       {QStringLiteral("信誉额度提示|客户应收款：0加本次应收款:12"
                                       "超过客户信誉额度金额：10是否继续保存？")}};
    // Stock costs 10 a piece: lines 1 and 3 (a box at 96) are below it.
    const char* hint = "hint";
    QTest::newRow("sales below cost")
        << WarningCase{hint,
                       "XSCK",
                       kh,
                       {line("GS00001", 1, 8), line("GS00001", 1, 12),
                        line("GS00001", 1, 96, "CK00001", "箱", 12), line("GS00002", 1, 1)},
                       {QStringLiteral("价格提示|第1行商品：\"螺丝\"销售价格低于成本价格，"
                                       "是否继续保存？"),
                        QStringLiteral("价格提示|第3行商品：\"螺丝\"销售价格低于成本价格，"
                                       "是否继续保存？")}};
    // A consignment-out line at 9 is below the cost of 10 and gets its own text.
    QTest::newRow("consignment below cost")
        << WarningCase{hint,
                       "WTDX",
                       {{"KhNum", "KH00001"}, {"WTBilltypenum", 0}},
                       {line("GS00001", 1, 9)},
                       {QStringLiteral("价格提示|第1行商品：\"螺丝\"委托代销价格低于库存成本价格，"
                                       "是否继续保存？")}};
    QTest::newRow("below cost without the hint option")
        << WarningCase{nullptr, "XSCK", kh, {line("GS00001", 1, 8)}, {}};
}

// Lists the questions SaveQuestions would ask, then saves twice: once with an actor that has no
// callback, which must end cancelled whenever a question exists, and once with an accepting actor,
// which always saves.
void TestBillChecks::warningsBeforeSave()
{
    QFETCH(WarningCase, c);
    // The receipt gives the cost of 10 a piece that the below-cost texts compare against.
    QVERIFY2(!stockIn().isEmpty(), qPrintable(m_error)); // 10 of 螺丝 at 10
    // "hint" is a marker, not SQL: it turns on the below-cost option instead of running a
    // statement.
    const bool hint = c.setup && qstrcmp(c.setup, "hint") == 0;
    if (c.setup && !hint)
        QVERIFY(ExecSqlOn(db(), QString::fromUtf8(c.setup)));
    const Bill b{c.code, {}, with({{"Billdate", "2024-01-05"}}, c.header), c.lines};
    QStringList asked;
    for (const Question& q : SaveQuestions(db(), b, hint))
        asked << q.caption + QLatin1Char('|') + q.text;
    QCOMPARE(asked, c.asked);
    // Declining the first warning saves nothing; accepting all saves.
    const QString table = QLatin1String(FindBillType(c.code)->header);
    const double before = num(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table));
    Bill declined = b;
    // The empty callback declines the first question, so a case with any question ends cancelled
    // and saves nothing.
    const Outcome no = SaveBill(db(), declined, Actor{QStringLiteral("Admin"), {}, hint});
    QCOMPARE(no.ok, c.asked.isEmpty());
    QCOMPARE(no.cancelled, !c.asked.isEmpty());
    Bill accepted = b;
    Actor yes = who;
    yes.belowCostHint = hint;
    QVERIFY(SaveBill(db(), accepted, yes).ok);
    // The count grows by 2 when no question was asked (both saves went through) and by 1
    // otherwise.
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)),
             before + (c.asked.isEmpty() ? 2 : 1));
}

// ---------------------------------------------------------------- members

struct MemberCase
{
    int state;       // the customer's card: 0 none, else its Ztnum
    int password;    // 0 none, 1 hashed "123", 2 scrambled "123" (the old rule)
    QString code;    // XSCK or XSTH
    bool stored;     // money paid from (refunded to) stored value
    double amount;   // of a bill worth 180; the card holds 100
    QString typed;   // the password the customer types
    QString refusal; // empty: saved
    int isHy;        // the saved bill belongs to the card
};
Q_DECLARE_METATYPE(MemberCase)

void TestBillChecks::memberCard_data()
{
    QTest::addColumn<MemberCase>("c");
    // The bill is 6 at 30, 180 in all; the card holds 100, so paying exactly 100 from stored value
    // saves.
    QTest::newRow("paid from stored value") << MemberCase{1, 1, "XSCK", true, 100, "123", {}, 1};
    QTest::newRow("old scrambled password") << MemberCase{1, 2, "XSCK", true, 50, "123", {}, 1};
    QTest::newRow("wrong password") << MemberCase{
        1, 1, "XSCK", true, 50, "321", QStringLiteral("会员卡密码错误！无法保存单据！"), 0};
    // 100.01 is just over the 100 held, so the save is refused.
    QTest::newRow("more than the stored value")
        << MemberCase{1,
                      0,
                      "XSCK",
                      true,
                      100.01,
                      {},
                      QStringLiteral("储值余额小于收款金额，无法审核！请重新录入！"),
                      0};
    QTest::newRow("lost card pays") << MemberCase{
        2, 0, "XSCK", true, 10, {}, QStringLiteral("该客户会员卡状态非正常，无法使用储值结算！"),
        0};
    QTest::newRow("lost card, cash") << MemberCase{2, 0, "XSCK", false, 10, {}, {}, 0};
    QTest::newRow("no card pays") << MemberCase{
        0, 0, "XSCK", true, 10, {}, QStringLiteral("该客户会员卡信息已变更，请重新设置收款方式！"),
        0};
    QTest::newRow("refund to a lost card")
        << MemberCase{2,
                      0,
                      "XSTH",
                      true,
                      10,
                      {},
                      QStringLiteral("该客户会员卡状态非正常，无法退款到会员卡储值余额！"),
                      0};
    // A refund of 150 is more than the 100 held and still saves: the balance limit applies to
    // payments only.
    QTest::newRow("refund beyond the stored value")
        << MemberCase{1, 1, "XSTH", true, 150, {}, {}, 1};
}

void TestBillChecks::memberCard()
{
    QFETCH(MemberCase, c);
    // State 0 inserts no card at all, so the customer has none.
    if (c.state != 0) {
        // Password 1 stores a hash of 123 and 2 its scrambled form; the second row shows the
        // scrambled form still accepts 123. Password 0 stores an empty text, and no password is
        // typed in those rows.
        const QString psw = c.password == 1   ? HashPassword(QStringLiteral("123"))
                            : c.password == 2 ? ScrambleText(QStringLiteral("123"))
                                              : QStringLiteral("");
        MustExec(db(),
                 QStringLiteral("INSERT INTO Z_Member (Cardnum, Linkkhnum, Ztnum, Czsum, CardPsw) "
                                "VALUES ('M1', 'KH00001', ?, 100, ?)"),
                 {c.state, psw});
    }
    Bill b{c.code,
           {},
           {{"Billdate", "2024-01-05"},
            {"KhNum", "KH00001"},
            {"GetSum", c.amount},
            {"IsCzGet", c.stored ? 1 : 0},
            {"Banknum", "BK00001"}},
           {line("GS00001", 6, 30)}};
    // The typed password travels with the bill rather than in its header.
    b.cardPassword = c.typed;
    const Outcome o = SaveBill(db(), b, who);
    QCOMPARE(o.message, c.refusal);
    // Refused saves end the row after the message check; saved bills are read back to see how the
    // card was recorded.
    if (!c.refusal.isEmpty())
        return;
    const QString hdr = QLatin1String(FindBillType(c.code)->header);
    QSqlQuery q = RunQuery(db(),
                           QStringLiteral("SELECT IsHy, Cardnum, IsCzGet, Czgetsum, Banknum FROM "
                                          "%1 WHERE Billnum = ?")
                               .arg(hdr),
                           {b.billnum});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), c.isHy);
    // Cardnum is M1 only when the bill belongs to the card; a cash bill of a lost card keeps IsHy
    // 0 and no card number.
    QCOMPARE(q.value(1).toString(), c.isHy ? QStringLiteral("M1") : QString());
    QCOMPARE(q.value(2).toInt(), c.stored ? 1 : 0);
    // Czgetsum holds the amount taken from or refunded to stored value, 0 for a cash bill.
    QCOMPARE(q.value(3).toDouble(), c.stored ? c.amount : 0.0);
    // Stored value moves no account.
    QCOMPARE(q.value(4).toString(), c.stored ? QString() : QStringLiteral("BK00001"));
}

// ---------------------------------------------------------------- unapproval

Blocked TestBillChecks::scenario(const QString& name)
{
    // Builds the named chain and returns the blocked bill with its follow-up; an unknown name or a
    // refused post leaves empty numbers, which unapprovalBlocked reports with m_error. Most
    // branches first post the stock they need.
    const QVariantMap gys{{"GysNum", "SP00001"}}, kh{{"KhNum", "KH00001"}};
    const QVariantMap in0 = with(gys, {{"InBilltypenum", 0}});
    const QVariantMap out0 = with(kh, {{"OutBilltypenum", 0}});
    if (name == QLatin1String("order received")) {
        const QString o = post("CGDD", gys, {line("GS00001", 10, 5, nullptr)});
        // from() ties the receipt line to the order, and the receipt takes 4 of the 10 ordered.
        return {"CGDD", o, "CGRK", post("CGRK", in0, {from(line("GS00001", 4, 5), o)})};
    }
    if (name == QLatin1String("sales order delivered")) {
        stockIn();
        const QString o = post("XSDD", kh, {line("GS00001", 10, 5, nullptr)});
        return {"XSDD", o, "XSCK", post("XSCK", out0, {from(line("GS00001", 4, 5), o)})};
    }
    if (name == QLatin1String("prepayment refunded")) {
        const QString o = post("CGDD", with(gys, {{"PaySum", 100}, {"Banknum", "BK00001"}}),
                               {line("GS00001", 10, 50, nullptr)});
        // The order paid 100 in advance; the number of that payment is read from the order's
        // BillPaynum and named by the refund line.
        const QString advance =
            ScalarOn(db(), "SELECT BillPaynum FROM B_GoodsInDD WHERE Billnum = ?", {o}).toString();
        return {"CGDD", o, "CGFK",
                post("CGFK",
                     with(gys, {{"PayTypenum", 2}, {"PaySum", 100}, {"Banknum", "BK00001"}}),
                     {{{"Oldbillnum", advance}, {"Oldbilltypenum", "CGFK"}, {"ThisPay", 100}}})};
    }
    if (name == QLatin1String("receipt returned")) {
        const QString r = stockIn();
        return {"CGRK", r, "CGTH", post("CGTH", gys, {from(line("GS00001", 3, 10), r)})};
    }
    if (name == QLatin1String("receipt sold")) {
        const QString r = stockIn();
        // The sale of 8 leaves 2 of the 10 received, so unapproving the receipt would take the
        // stock below zero.
        return {"CGRK", r, "XSCK", post("XSCK", out0, {line("GS00001", 8, 20)})};
    }
    if (name == QLatin1String("consignment settled")) {
        const QString s =
            post("STRK", with(gys, {{"STBilltypenum", 0}}), {line("GS00001", 10, 10)});
        // InBilltypenum 1 settles 4 of the 10 taken on consignment.
        return {"STRK", s, "CGRK",
                post("CGRK", with(gys, {{"InBilltypenum", 1}}), {from(line("GS00001", 4, 10), s)})};
    }
    if (name == QLatin1String("consignment-out returned")) {
        stockIn();
        const QString w = post("WTDX", with(kh, {{"WTBilltypenum", 0}}), {line("GS00001", 5, 20)});
        // WTBilltypenum 1 returns 2 of the 5 sent out on consignment.
        return {"WTDX", w, "WTDX",
                post("WTDX", with(kh, {{"WTBilltypenum", 1}}), {from(line("GS00001", 2, 20), w)})};
    }
    if (name == QLatin1String("purchase return written off") ||
        name == QLatin1String("sales return written off")) {
        // A write-off line naming the return, as one made elsewhere would.
        const bool in = name.startsWith(QLatin1String("purchase"));
        // No write-off bill is saved: a lone B_ZjHxList line names the return, and the empty undo
        // code tells unapprovalBlocked to delete that line instead of unapproving a bill.
        stockIn();
        const QString r = in ? post("CGTH", gys, {line("GS00001", 2, 10)})
                             : post("XSTH", kh, {line("GS00001", 2, 10)});
        const QString w = QStringLiteral("ZJHX-T");
        ExecSqlOn(db(),
                  QStringLiteral("INSERT INTO B_ZjHxList (Billnum, Rownum, Tabtype, "
                                 "Oldbillnum, ThisHx) VALUES (?, 1, 2, ?, 20)"),
                  {w, r});
        return {in ? "CGTH" : "XSTH", r, QString(), w};
    }
    if (name == QLatin1String("advance written off")) {
        stockIn();
        const QString s = post("XSCK", out0, {line("GS00001", 6, 10)});
        const QString a =
            post("XSSK", with(kh, {{"GetTypenum", 1}, {"GetSum", 40}, {"Banknum", "BK00001"}}), {});
        // The write-off sets 40 of the advance against 40 of the 60 delivered.
        return {"XSSK", a, "ZJHX",
                post("ZJHX", {{"Othbilltypenum", 0}, {"Khnum", "KH00001"}},
                     {{{"Tabtype", 1}, {"Oldbillnum", a}, {"ThisHx", 40}},
                      {{"Tabtype", 2}, {"Oldbillnum", s}, {"ThisHx", 40}}})};
    }
    if (name == QLatin1String("other receivable collected")) {
        const QString q = post("QTSK", with(kh, {{"Othbilltypenum", 1}}),
                               {{{"Getitems", "租金"}, {"Unitsum", 30}}});
        return {"QTSK", q, "XSSK",
                post("XSSK", with(kh, {{"GetTypenum", 0}, {"GetSum", 30}, {"Banknum", "BK00001"}}),
                     {{{"Oldbillnum", q}, {"Oldbilltypenum", "QTSK"}, {"ThisGet", 30}}})};
    }
    if (name == QLatin1String("lent goods given back")) {
        stockIn();
        const QString l = post("QTCK", with(kh, {{"Othbilltypenum", 2}}), {line("GS00001", 3, 10)});
        // Othbilltypenum 3 gives back the 3 lent by Othbilltypenum 2.
        return {"QTCK", l, "QTRK",
                post("QTRK", with(kh, {{"Othbilltypenum", 3}}), {from(line("GS00001", 3, 10), l)})};
    }
    if (name == QLatin1String("transferred goods issued")) {
        stockIn();
        // 6 move to CK00002 and 5 of them leave it by an other stock-out, so undoing the transfer
        // would leave CK00002 at -5.
        const QString d = post(
            "CKDB", {{"Cknum", "CK00001"}, {"Incknum", "CK00002"}},
            {with(line("GS00001", 6, 10, nullptr), {{"InBasicPrice", 10}, {"InUnitsum", 60}})});
        return {"CKDB", d, "QTCK", post("QTCK", {}, {line("GS00001", 5, 10, "CK00002")})};
    }
    if (name == QLatin1String("received money spent")) {
        stockIn();
        // The delivery's 60 goes into BK00002, which starts at 0, and is moved on to BK00001;
        // unapproving the delivery would leave BK00002 at -60.
        const QString s = post("XSCK", with(out0, {{"GetSum", 60}, {"Banknum", "BK00002"}}),
                               {line("GS00001", 6, 10)});
        return {
            "XSCK", s, "ZJDB",
            post("ZJDB", {{"Banknum", "BK00002"}, {"inBanknum", "BK00001"}, {"DBSum", 60}}, {})};
    }
    if (name == QLatin1String("transferred money spent")) {
        // 300 of BK00001's 1000 move to BK00002 and are spent on an expense, so undoing the
        // transfer would take BK00002 to -300.
        const QString d =
            post("ZJDB", {{"Banknum", "BK00001"}, {"inBanknum", "BK00002"}, {"DBSum", 300}}, {});
        return {
            "ZJDB", d, "FARE",
            post("FARE", {{"Banknum", "BK00002"}}, {{{"Fareitems", "运费"}, {"Unitsum", 300}}})};
    }
    if (name == QLatin1String("counted surplus issued")) {
        stockIn();
        // A surplus of 2 brings the stock to 12, all of it sold, so undoing the count would leave
        // -2.
        const QString p = post("CKPD", {{"Cknum", "CK00001"}},
                               {with(line("GS00001", 10, 10), {{"PdQuan", 12},
                                                               {"PdBasicQuan", 12},
                                                               {"PdPrice", 10},
                                                               {"PdBasicPrice", 10},
                                                               {"MoreQuan", 2},
                                                               {"MoreBasicQuan", 2},
                                                               {"MoreUnitsum", 20}})});
        return {"CKPD", p, "XSCK", post("XSCK", out0, {line("GS00001", 12, 20)})};
    }
    // An unknown name gives empty numbers.
    return {};
}

void TestBillChecks::unapprovalBlocked_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // a part of the message
    // Stock and account refusals come from the balance checks rather than from a link to the
    // follow-up, so several scenarios share them.
    const QString stock = QStringLiteral("库存数量不足！系统禁止负库存出库！");
    const QString bank = QStringLiteral("系统禁止账户余额小于0");
    QTest::newRow("order received")
        << "order received" << QStringLiteral("该订单已被采购入库调用执行，无法反审核！");
    QTest::newRow("sales order delivered")
        << "sales order delivered" << QStringLiteral("该订单已被销售出库单调用执行，无法反审核！");
    QTest::newRow("prepayment refunded")
        << "prepayment refunded" << QStringLiteral("该订单预付款已执行预付退款操作，无法反审核！");
    QTest::newRow("receipt returned")
        << "receipt returned" << QStringLiteral("该采购单已执行退货操作，无法反审核！");
    QTest::newRow("receipt sold") << "receipt sold" << stock;
    QTest::newRow("consignment settled")
        << "consignment settled"
        << QStringLiteral("该受托单已执行受托结算操作，无法反审核！必须删除调用单后才能处理！");
    QTest::newRow("consignment-out returned")
        << "consignment-out returned"
        << QStringLiteral("该委托代销单已执行委托退货操作，无法反审核！必须删除调用单后才能处理！");
    QTest::newRow("purchase return written off")
        << "purchase return written off" << QStringLiteral("该单已执行核销操作，无法反审核！");
    QTest::newRow("sales return written off")
        << "sales return written off" << QStringLiteral("该单已执行核销操作，无法反审核！");
    QTest::newRow("advance written off")
        << "advance written off" << QStringLiteral("该预收款已执行核销操作，无法反审核！");
    QTest::newRow("other receivable collected")
        << "other receivable collected" << QStringLiteral("该单已执行收款单收款操作，无法反审核！");
    QTest::newRow("lent goods given back")
        << "lent goods given back"
        << QStringLiteral("该“其他出库-借出单”已被其他入库单执行“借出还入”调用操作，无法反审核！");
    QTest::newRow("transferred goods issued") << "transferred goods issued" << stock;
    QTest::newRow("received money spent") << "received money spent" << bank;
    QTest::newRow("transferred money spent") << "transferred money spent" << bank;
    QTest::newRow("counted surplus issued") << "counted surplus issued" << stock;
}

// The bill stays approved with all its postings while a follow-up bill
// needs it; once the follow-up is unapproved, so can it be.
void TestBillChecks::unapprovalBlocked()
{
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    const Blocked b = scenario(name);
    QVERIFY2(!b.billnum.isEmpty() && !b.undoBillnum.isEmpty(), qPrintable(m_error));
    const QString table = QLatin1String(FindBillType(b.code)->header);
    // Ledger row counts before the refused unapproval; they must not change, so nothing was
    // removed and nothing reposted.
    const double goodsRows = num("SELECT COUNT(*) FROM V_GoodsAllList");
    const double bankRows = num("SELECT COUNT(*) FROM V_BankAllList");
    const Outcome o = UnapproveBill(db(), b.code, b.billnum, who);
    QVERIFY(!o.ok);
    QVERIFY2(o.message.contains(refusal), qPrintable(o.message));
    // IsSh 1: the bill is still approved.
    QCOMPARE(num(QStringLiteral("SELECT IsSh FROM %1 WHERE Billnum = ?").arg(table), {b.billnum}),
             1.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), goodsRows);
    QCOMPARE(num("SELECT COUNT(*) FROM V_BankAllList"), bankRows);

    // An empty undo code marks the lone write-off line of the written-off returns.
    if (b.undoCode.isEmpty()) {
        // A bare write-off line: gone, the bill is free.
        QVERIFY(ExecSqlOn(db(), QStringLiteral("DELETE FROM B_ZjHxList WHERE Billnum = ?"),
                          {b.undoBillnum}));
    } else {
        const Outcome undo = UnapproveBill(db(), b.undoCode, b.undoBillnum, who);
        QVERIFY2(undo.ok, qPrintable(undo.message));
    }
    // A payment, receipt or write-off names the bill while it exists at all.
    if (!b.undoCode.isEmpty() && FindBillType(b.undoCode)->family == Family::Funds &&
        !refusal.contains(QStringLiteral("余额"))) {
        // For a funds follow-up whose refusal is about the link rather than a balance, unapproving
        // the follow-up is not enough: the bill stays refused until the follow-up is deleted.
        const Outcome still = UnapproveBill(db(), b.code, b.billnum, who);
        QVERIFY2(still.message.contains(refusal), qPrintable(still.message));
        QVERIFY(DeleteBill(db(), b.undoCode, b.undoBillnum, who).ok);
    }
    // Once free, the bill unapproves and leaves no row for itself in either ledger.
    const Outcome again = UnapproveBill(db(), b.code, b.billnum, who);
    QVERIFY2(again.ok, qPrintable(again.message));
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Billnum = ?", {b.billnum}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_BankAllList WHERE Billnum = ?", {b.billnum}), 0.0);
}

// ---------------------------------------------------------------- money bill link

void TestBillChecks::moneyBillLinkAfterUnapproval_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("header");
    QTest::addColumn<QString>("column"); // the header's link to its payment or receipt
    QTest::addColumn<bool>("null");      // NULL afterwards, else the empty text
    const QVariantMap gys{{"GysNum", "SP00001"}}, kh{{"KhNum", "KH00001"}};
    const QVariantMap paid{{"PaySum", 20}, {"Banknum", "BK00001"}};
    const QVariantMap got{{"GetSum", 20}, {"Banknum", "BK00001"}};
    // Only purchase receipts, paid or not, leave the link NULL after unapproval; the other types
    // leave empty text.
    QTest::newRow("purchase order") << "CGDD" << with(gys, paid) << "BillPaynum" << false;
    QTest::newRow("purchase receipt")
        << "CGRK" << with(with(gys, paid), {{"InBilltypenum", 0}}) << "BillPayNum" << true;
    QTest::newRow("purchase receipt, nothing paid")
        << "CGRK" << with(gys, {{"InBilltypenum", 0}}) << "BillPayNum" << true;
    QTest::newRow("purchase return") << "CGTH" << with(gys, paid) << "BillPayNum" << false;
    QTest::newRow("sales order") << "XSDD" << with(kh, got) << "BillGetnum" << false;
    QTest::newRow("sales delivery")
        << "XSCK" << with(with(kh, got), {{"OutBilltypenum", 0}}) << "BillGetNum" << false;
    QTest::newRow("sales return") << "XSTH" << with(kh, got) << "BillGetNum" << false;
}

// Unapproving a bill with money paid or received at once removes that
// payment or receipt, and the bill's link to it reads as each bill's own
// unapproval leaves it.
void TestBillChecks::moneyBillLinkAfterUnapproval()
{
    QFETCH(QString, code);
    QFETCH(QVariantMap, header);
    QFETCH(QString, column);
    QFETCH(bool, null);
    // Ten in stock, so the deliveries and returns of 2 below can save.
    QVERIFY2(!stockIn(10, 5).isEmpty(), qPrintable(m_error));
    QVariantMap l = line("GS00001", 2, 10);
    // Order lines carry no warehouse.
    if (FindBillType(code)->order)
        l.remove(QStringLiteral("Cknum"));
    const QString bill = post(code, header, {l});
    QVERIFY2(!bill.isEmpty(), qPrintable(m_error));
    // Whether money moved with the bill decides what the link must hold and whether a money bill
    // must be checked afterwards.
    const bool money =
        header.contains(QStringLiteral("PaySum")) || header.contains(QStringLiteral("GetSum"));
    const BillType& t = *FindBillType(code);
    const QString read =
        QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?").arg(column, QLatin1String(t.header));
    const QVariant linked = ScalarOn(db(), read, {bill});
    // The link is filled exactly when money was paid or received with the bill.
    QCOMPARE(linked.toString().trimmed().isEmpty(), !money);
    const Outcome o = UnapproveBill(db(), code, bill, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    const QVariant after = ScalarOn(db(), read, {bill});
    // After unapproval the link reads NULL or empty text, as the row's null column says.
    QCOMPARE(after.isNull(), null);
    if (!null)
        QCOMPARE(after.toString(), QString());
    if (money) {
        // The payment or receipt named by the link is gone; MoneyBillType gives its type, and so
        // its header table, from the bill's type.
        const BillType& m = MoneyBillType(t);
        QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Billnum = ?")
                         .arg(QLatin1String(m.header)),
                     {linked.toString().trimmed()}),
                 0.0);
    }
}

// ---------------------------------------------------------------- stock texts

struct StockTextCase
{
    const char* goods;
    const char* batch;  // nullptr: none
    double stockBefore; // < 0: no stock row at all
    bool negativeStock; // IsFStock
    QString text;       // the refusal, or the question asked
};
Q_DECLARE_METATYPE(StockTextCase)

void TestBillChecks::approvalStockTexts_data()
{
    QTest::addColumn<StockTextCase>("c");
    // avgTail refuses, ask is the question when negative stock is allowed, and batchTail refuses
    // batch goods even then.
    const QString avgTail = QStringLiteral("\r\r库存数量不足！系统禁止负库存出库！");
    const QString ask = QStringLiteral("\r\r库存数量不足！是否继续出库，继续出库会造成负库存？！");
    const QString batchTail = QStringLiteral("\r\r库存数量不足！分批计价方式商品禁止负库存！");
    QTest::newRow("average, no row, refused") << StockTextCase{
        "GS00001", nullptr, -1, false,
        QStringLiteral("商品：GS00001/螺丝，仓库：一号库; 库存数量：0, 出库数量:1") + avgTail};
    QTest::newRow("average, empty row, refused") << StockTextCase{
        "GS00001", nullptr, 0, false,
        QStringLiteral("商品:GS00001/螺丝，仓库：一号库; 库存数量：0, 出库数量:1") + avgTail};
    QTest::newRow("average, no row, asked") << StockTextCase{
        "GS00001", nullptr, -1, true,
        QStringLiteral("商品:GS00001/螺丝，仓库：一号库; 库存数量：0, 出库数量:1") + ask};
    // With no stock row the batch text shows an empty quantity where the empty-row text shows 0.
    QTest::newRow("batch, no row")
        << StockTextCase{"GS00003", "P1", -1, true,
                         QStringLiteral("商品:GS00003/钻头,批号:P1,仓库：一号库; 库存数量：,"
                                        "出库数量:1") +
                             batchTail};
    QTest::newRow("batch, empty row")
        << StockTextCase{"GS00003", "P1", 0, false,
                         QStringLiteral("商品:GS00003/钻头,批号:P1,仓库：一号库; 库存数量：0,"
                                        "出库数量:1") +
                             batchTail};
}

// The texts of a delivery short of stock: a key that never held stock
// reads differently from one that holds none now.
void TestBillChecks::approvalStockTexts()
{
    QFETCH(StockTextCase, c);
    // IsFStock 1 allows negative stock, so an average-cost shortfall becomes a question rather
    // than a refusal.
    if (c.negativeStock)
        QVERIFY(ExecSqlOn(db(), "UPDATE Sys_Setup SET IsFStock = 1"));
    auto ln = [&](double q) {
        QVariantMap l = line(c.goods, q, 10);
        if (c.batch)
            l.insert(QStringLiteral("Batchnum"), c.batch);
        return l;
    };
    // A stock row holding 0 comes from receiving 2 and delivering the same 2.
    if (c.stockBefore >= 0) {
        QVERIFY(!post("CGRK", {{"GysNum", "SP00001"}, {"InBilltypenum", 0}}, {ln(2)}).isEmpty());
        QVERIFY2(!post("XSCK", {{"KhNum", "KH00001"}}, {ln(2)}).isEmpty(), qPrintable(m_error));
    }
    // A delivery of a batch is saved only while the batch has its stock row:
    // the row goes after the save (cleared meanwhile).
    const bool dropRow = c.batch && c.stockBefore < 0;
    if (dropRow)
        QVERIFY(ExecSqlOn(db(),
                          "INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Allsum) "
                          "VALUES (?, 'CK00001', ?, 0, 0)",
                          {c.goods, c.batch}));
    Bill b{QStringLiteral("XSCK"), {}, {{"Billdate", "2024-01-05"}, {"KhNum", "KH00001"}}, {ln(1)}};
    const Outcome saved = SaveBill(db(), b, who);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    // The row is deleted after the save so the approval meets no stock row at all.
    if (dropRow)
        QVERIFY(ExecSqlOn(db(), "DELETE FROM V_Stock WHERE Goodsnum = ?", {c.goods}));
    QStringList asked;
    // This actor records each question and declines it, so the approval ends either refused or
    // cancelled after one question.
    const Actor no{QStringLiteral("Admin"), [&](const QString&, const QString& text) {
                       asked << text;
                       return false;
                   }};
    const Outcome o = ApproveBill(db(), "XSCK", b.billnum, no);
    QVERIFY(!o.ok);
    const QString& want = c.text;
    // Cancelled means a question was asked and declined; otherwise the text is the refusal
    // message.
    if (o.cancelled) {
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0], want);
    } else {
        QCOMPARE(o.message, want);
    }
    // Either way nothing reaches the goods ledger.
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Billnum = ?", {b.billnum}), 0.0);
}

// ---------------------------------------------------------------- counters

struct CounterCase
{
    QString order, follow; // codes
    const char* orderUnits;
    double orderFzsf, orderQuan;
    const char* units;
    double fzsf, quan;
    double overQuan; // the order line's counter after approval
};
Q_DECLARE_METATYPE(CounterCase)

void TestBillChecks::orderCounters_data()
{
    QTest::addColumn<CounterCase>("c");
    // The counter is kept in the order's unit: a box of 12 on a 20-piece order adds 12, 6 pieces
    // on a 2-box order add 6 / 12 = 0.5, one piece of a box adds 1 / 12, which the delivery row
    // stores to four places as 0.0833.
    QTest::newRow("pieces ordered, a box received")
        << CounterCase{"CGDD", "CGRK", "个", 1, 20, "箱", 12, 1, 12};
    QTest::newRow("boxes ordered, pieces received")
        << CounterCase{"CGDD", "CGRK", "箱", 12, 2, "个", 1, 6, 0.5};
    QTest::newRow("a piece of a box received")
        << CounterCase{"CGDD", "CGRK", "箱", 12, 1, "个", 1, 1, 1.0 / 12};
    QTest::newRow("a piece of a box delivered (four decimals)")
        << CounterCase{"XSDD", "XSCK", "箱", 12, 1, "个", 1, 1, 0.0833};
    QTest::newRow("boxes delivered of boxes ordered")
        << CounterCase{"XSDD", "XSCK", "箱", 12, 3, "箱", 12, 2, 2};
}

void TestBillChecks::orderCounters()
{
    QFETCH(CounterCase, c);
    // 100 in stock lets every delivery row go through.
    QVERIFY2(!stockIn(100).isEmpty(), qPrintable(m_error));
    const bool purchase = c.order == QLatin1String("CGDD");
    const QVariantMap partner =
        purchase ? QVariantMap{{"GysNum", "SP00001"}} : QVariantMap{{"KhNum", "KH00001"}};
    // The order line has no warehouse; its unit and factor come from the case.
    const QString o = post(c.order, partner,
                           {line("GS00001", c.orderQuan, 12, nullptr, c.orderUnits, c.orderFzsf)});
    QVERIFY2(!o.isEmpty(), qPrintable(m_error));
    // from() ties the follow-up line to the order, in its own unit and factor.
    const QString f =
        post(c.follow, with(partner, {{purchase ? "InBilltypenum" : "OutBilltypenum", 0}}),
             {from(line("GS00001", c.quan, 12, "CK00001", c.units, c.fzsf), o)});
    QVERIFY2(!f.isEmpty(), qPrintable(m_error));
    const QString lines =
        purchase ? QStringLiteral("B_GoodsInDDList") : QStringLiteral("B_GoodsOutDDList");
    const QString sql = QStringLiteral("SELECT OverQuan FROM %1 WHERE Billnum = ?").arg(lines);
    // Within half a unit of the counter's last stored place.
    QVERIFY2(qAbs(num(sql, {o}) - c.overQuan) < 0.00005,
             qPrintable(QString::number(num(sql, {o}))));
    // OverSum is the follow-up quantity times the price 12 in its own unit: one box gives 12, 6
    // pieces 72.
    QCOMPARE(num(QStringLiteral("SELECT OverSum FROM %1 WHERE Billnum = ?").arg(lines), {o}),
             c.quan * 12);
    // Unapproving the follow-up brings the counter back to 0, and the order itself can then be
    // unapproved.
    QVERIFY(UnapproveBill(db(), c.follow, f, who).ok);
    QVERIFY(qAbs(num(sql, {o})) < 0.00005);
    QVERIFY(UnapproveBill(db(), c.order, o, who).ok);
}

// ---------------------------------------------------------------- write-off

void TestBillChecks::writeOffSettlesBothSides()
{
    // The delivery of 6 at 10 is owed 60; the advance receipt puts 40 into BK00001.
    QVERIFY2(!stockIn().isEmpty(), qPrintable(m_error));
    const QVariantMap kh{{"KhNum", "KH00001"}};
    const QString s = post("XSCK", with(kh, {{"OutBilltypenum", 0}}), {line("GS00001", 6, 10)});
    const QString a =
        post("XSSK", with(kh, {{"GetTypenum", 1}, {"GetSum", 40}, {"Banknum", "BK00001"}}), {});
    QVERIFY2(!s.isEmpty() && !a.isEmpty(), qPrintable(m_error));
    auto balances = [&] {
        return QVariantList{num("SELECT YsSum FROM Z_Kh"), num("SELECT YusSum FROM Z_Kh"),
                            num("SELECT KhBal FROM Z_Kh"),
                            num("SELECT BankBal FROM Z_Bank WHERE "
                                "Banknum = 'BK00001'")};
    };
    // Receivable 60, advance 40, net customer balance 20, bank 1040.
    QCOMPARE(balances(), (QVariantList{60.0, 40.0, 20.0, 1040.0}));
    // The amount written off is the lines', whatever the caller gave.
    const QString h = post("ZJHX", {{"Othbilltypenum", 0}, {"Khnum", "KH00001"}, {"HxSum", 75}},
                           {{{"Tabtype", 1}, {"Oldbillnum", a}, {"ThisHx", 40}},
                            {{"Tabtype", 2}, {"Oldbillnum", s}, {"ThisHx", 40}}});
    QVERIFY2(!h.isEmpty(), qPrintable(m_error));
    // The header keeps the 40 of the lines, not the 75 given.
    QCOMPARE(num("SELECT HxSum FROM B_ZjHx"), 40.0);
    // Both sides fall by the amount written off; no money moves.
    QCOMPARE(balances(), (QVariantList{20.0, 0.0, 20.0, 1040.0}));
    // The write-off still writes one account-ledger row, with IsYu 2.
    QCOMPARE(num("SELECT IsYu FROM V_BankAllList WHERE billtypenum = 'ZJHX'"), 2.0);
    // The delivery it settles stays approved with it.
    const Outcome blocked = UnapproveBill(db(), "XSCK", s, who);
    // The delivery is held by the write-off line that names it.
    QCOMPARE(blocked.message, QStringLiteral("该单已执行核销操作，无法反审核！"));
    QVERIFY(UnapproveBill(db(), "ZJHX", h, who).ok);
    // Unapproving the write-off restores both sides.
    QCOMPARE(balances(), (QVariantList{60.0, 40.0, 20.0, 1040.0}));
}

// ---------------------------------------------------------------- stock-taking

struct CountCase
{
    double counted1, counted2; // of 螺丝 (book 10 at 10) and 扳手 (book 5 at 20)
    QString refusal;           // a part; empty: approved
};
Q_DECLARE_METATYPE(CountCase)

void TestBillChecks::stockTaking_data()
{
    QTest::addColumn<CountCase>("c");
    QTest::newRow("a surplus and a loss") << CountCase{12, 2, {}};
    QTest::newRow("all gone") << CountCase{0, 0, {}};
    // A count of -1 for GS00002 is a loss of 6 from a book of 5, beyond the stock, so approval is
    // refused.
    QTest::newRow("loss beyond the stock")
        << CountCase{10, -1, QStringLiteral("库存数量不足！系统禁止负库存出库！")};
}

// A count brings the stock to the counted quantity: a surplus at the
// counted price, a loss at the book price; unapproval restores the book.
void TestBillChecks::stockTaking()
{
    QFETCH(CountCase, c);
    QVERIFY2(!stockIn(10, 10).isEmpty(), qPrintable(m_error));
    QVERIFY2(!stockIn(5, 20, "GS00002").isEmpty(), qPrintable(m_error));
    // Surplus lines are counted at one above the book price and losses at the book price: GS00001
    // counted at 12 gives MoreQuan 2 at 11, MoreUnitsum 22.
    auto count = [](const char* goods, double book, double price, double counted) {
        const double more = counted - book;
        const double countedPrice = more > 0 ? price + 1 : price;
        return with(line(goods, book, price), {{"PdQuan", counted},
                                               {"PdBasicQuan", counted},
                                               {"PdPrice", countedPrice},
                                               {"PdBasicPrice", countedPrice},
                                               {"MoreQuan", more},
                                               {"MoreBasicQuan", more},
                                               {"MoreUnitsum", more * countedPrice}});
    };
    Bill b{"CKPD",
           {},
           {{"Billdate", "2024-01-06"}, {"Cknum", "CK00001"}},
           {count("GS00001", 10, 10, c.counted1), count("GS00002", 5, 20, c.counted2)}};
    QVERIFY(SaveBill(db(), b, who).ok);
    QCOMPARE(num("SELECT Pdtype FROM B_CkPDList WHERE Rownum = 1"), c.counted1 > 10 ? 1.0 : 0.0);
    const Outcome o = ApproveBill(db(), "CKPD", b.billnum, who);
    auto stock = [&](const char* goods) {
        return num("SELECT Quantity FROM V_Stock WHERE Goodsnum = ?", {QString::fromLatin1(goods)});
    };
    // On refusal GS00002 keeps its 5 and no CKPD row reaches the goods ledger.
    if (!c.refusal.isEmpty()) {
        QVERIFY2(o.message.contains(c.refusal), qPrintable(o.message));
        QCOMPARE(stock("GS00002"), 5.0);
        QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum = 'CKPD'"), 0.0);
        return;
    }
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(stock("GS00001"), c.counted1);
    QCOMPARE(stock("GS00002"), c.counted2);
    // A loss is an issue of positive quantity at the book price.
    QCOMPARE(num("SELECT Outquan FROM V_GoodsAllList WHERE billtypenum = 'CKPD' AND goodsnum = "
                 "'GS00002'"),
             5 - c.counted2);
    // For a count of 2 the loss is 3 at the book price of 20, an issue cost of 60; for 0 it is 5
    // and 100.
    QCOMPARE(num("SELECT Outcbsum FROM V_GoodsAllList WHERE billtypenum = 'CKPD' AND goodsnum = "
                 "'GS00002'"),
             (5 - c.counted2) * 20);
    // Unapproval restores the book quantities of both goods.
    QVERIFY(UnapproveBill(db(), "CKPD", b.billnum, who).ok);
    QCOMPARE(stock("GS00001"), 10.0);
    QCOMPARE(stock("GS00002"), 5.0);
}

// ---------------------------------------------------------------- orders

void TestBillChecks::stopOrder()
{
    // Saved but not approved, so stopping it is refused with the text for an unapproved bill.
    const QString o =
        post("XSDD", {{"KhNum", "KH00001"}}, {line("GS00001", 3, 10, nullptr)}, false);
    QVERIFY2(!o.isEmpty(), qPrintable(m_error));
    QCOMPARE(StopOrder(db(), "XSDD", o, who).message,
             QStringLiteral("该单据已被其他用户反审核，无法终止执行！"));
    QVERIFY(ApproveBill(db(), "XSDD", o, who).ok);
    // An actor with no callback declines the confirmation, so the stop is cancelled and Isstop
    // stays 0.
    QVERIFY(StopOrder(db(), "XSDD", o, Actor{QStringLiteral("Admin"), {}}).cancelled);
    QCOMPARE(num("SELECT Isstop FROM B_GoodsOutDD"), 0.0);
    QVERIFY(StopOrder(db(), "XSDD", o, who).ok);
    QCOMPARE(num("SELECT Isstop FROM B_GoodsOutDD"), 1.0);
    // A successful stop writes one log row; stopping again, or naming a code that is not an order,
    // is refused.
    QCOMPARE(num("SELECT COUNT(*) FROM Sys_logs WHERE Edittype = '终止订单'"), 1.0);
    QCOMPARE(StopOrder(db(), "XSDD", o, who).message, QStringLiteral("该单据已终止执行！"));
    QCOMPARE(StopOrder(db(), "XSCK", o, who).message, QStringLiteral("单据类型错误：XSCK"));
    // Stopped, it can still be unapproved while nothing was delivered.
    QVERIFY(UnapproveBill(db(), "XSDD", o, who).ok);
}

// ---------------------------------------------------------------- concurrency

void TestBillChecks::secondApprovalPostsOnce_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("header");
    QTest::addColumn<QVariantList>("lines");
    QTest::newRow("transfer") << "CKDB" << QVariantMap{{"Cknum", "CK00001"}, {"Incknum", "CK00002"}}
                              << QVariantList{with(line("GS00001", 2, 10, nullptr),
                                                   {{"InBasicPrice", 10}, {"InUnitsum", 20}})};
    QTest::newRow("other stock-out")
        << "QTCK" << QVariantMap{} << QVariantList{line("GS00001", 2, 10)};
    QTest::newRow("funds transfer")
        << "ZJDB" << QVariantMap{{"Banknum", "BK00001"}, {"inBanknum", "BK00002"}, {"DBSum", 10}}
        << QVariantList{};
    QTest::newRow("advance receipt") << "XSSK"
                                     << QVariantMap{{"KhNum", "KH00001"},
                                                    {"GetTypenum", 1},
                                                    {"GetSum", 10},
                                                    {"Banknum", "BK00001"}}
                                     << QVariantList{};
}

void TestBillChecks::secondApprovalPostsOnce()
{
    QFETCH(QString, code);
    QFETCH(QVariantMap, header);
    QFETCH(QVariantList, lines);
    // Stock so that the stock-out and the transfer can be approved.
    QVERIFY2(!stockIn().isEmpty(), qPrintable(m_error));
    Lines ls;
    for (const QVariant& l : lines)
        ls.push_back(l.toMap());
    const QString n = post(code, header, ls, false);
    QVERIFY2(!n.isEmpty(), qPrintable(m_error));
    // A second connection to the same database, as another workstation would hold.
    QSqlDatabase other = t->SecondConnection(QStringLiteral("other"));
    QVERIFY(ApproveBill(db(), code, n, who).ok);
    const Outcome o = ApproveBill(other, code, n, who);
    // The second approval sees the bill already approved and refuses.
    QCOMPARE(o.message, QStringLiteral("该单据已被其他用户审核,无法再次审核！"));
    const double rows = num("SELECT (SELECT COUNT(*) FROM V_GoodsAllList WHERE Billnum = ?) + "
                            "(SELECT COUNT(*) FROM V_BankAllList WHERE Billnum = ?)",
                            {n, n});
    // Rows of one approval only: a transfer posts two rows, goods for CKDB and accounts for ZJDB,
    // while the stock-out and the advance receipt post one.
    QCOMPARE(rows, code == QLatin1String("QTCK") || code == QLatin1String("XSSK") ? 1.0 : 2.0);
}

// ---------------------------------------------------------------- ledger signs

struct SignCase
{
    QString code;
    QVariantMap header;
    Lines lines;
    // The bill's rows once approved: goods ledger "G <in quan><in cost>/<out
    // quan><out cost>", accounts ledger "B <get><pay>" (signs +, -, 0).
    QStringList rows;
    double stock; // change of GS00001 in 一号库
};
Q_DECLARE_METATYPE(SignCase)

void TestBillChecks::ledgerSigns_data()
{
    QTest::addColumn<SignCase>("c");
    const QVariantMap gys{{"GysNum", "SP00001"}}, kh{{"KhNum", "KH00001"}};
    const Lines two{line("GS00001", 2, 10)};
    auto row = [](const char* name, const SignCase& c) { QTest::newRow(name) << c; };
    // Returns post negative quantity and cost in the column of the first direction: a purchase
    // return in the in-columns, a sales return in the out-columns.
    row("purchase receipt",
        {"CGRK", with(gys, {{"InBilltypenum", 0}}), two, {"G ++/00", "B +0"}, 2});
    row("purchase return", {"CGTH", gys, two, {"G --/00", "B 0+"}, -2});
    row("consignment in", {"STRK", with(gys, {{"STBilltypenum", 0}}), two, {"G ++/00"}, 2});
    row("sales delivery",
        {"XSCK", with(kh, {{"OutBilltypenum", 0}}), two, {"G 00/++", "B 0+"}, -2});
    row("sales return", {"XSTH", kh, two, {"G 00/--", "B +0"}, 2});
    row("consignment out", {"WTDX", with(kh, {{"WTBilltypenum", 0}}), two, {"G 00/++"}, -2});
    row("other stock-in", {"QTRK", {{"Othbilltypenum", 0}}, two, {"G ++/00"}, 2});
    row("other stock-out", {"QTCK", {{"Othbilltypenum", 0}}, two, {"G 00/++"}, -2});
    row("material issue", {"SCLL", {{"Othbilltypenum", 0}}, two, {"G 00/++"}, -2});
    row("product receipt", {"CPRK", {}, two, {"G ++/00"}, 2});
}

// Every bill type's rows in both ledgers and its stock change, after
// approval, and none of it after unapproval.
void TestBillChecks::ledgerSigns()
{
    QFETCH(SignCase, c);
    QVERIFY2(!stockIn().isEmpty(), qPrintable(m_error));
    // COALESCE reads a missing stock row as 0.
    const QString stockSql =
        "SELECT COALESCE(SUM(Quantity), 0) FROM V_Stock WHERE Goodsnum = 'GS00001' AND "
        "Cknum = 'CK00001'";
    const double before = num(stockSql);
    const QString n = post(c.code, c.header, c.lines);
    QVERIFY2(!n.isEmpty(), qPrintable(m_error));
    // Values within 1e-9 of zero read as 0, so rounding noise never turns into a sign.
    auto sign = [](double v) { return v > 1e-9 ? '+' : v < -1e-9 ? '-' : '0'; };
    auto rows = [&] {
        QStringList out;
        // Ordering by Rownum and Autoid keeps the row list stable for the comparison.
        QSqlQuery g = RunQuery(db(),
                               "SELECT inquan, incbsum, Outquan, Outcbsum FROM V_GoodsAllList "
                               "WHERE billtypenum = ? AND Billnum = ? ORDER BY Rownum, Autoid",
                               {c.code, n});
        while (g.next())
            out << QStringLiteral("G %1%2/%3%4")
                       .arg(sign(g.value(0).toDouble()))
                       .arg(sign(g.value(1).toDouble()))
                       .arg(sign(g.value(2).toDouble()))
                       .arg(sign(g.value(3).toDouble()));
        QSqlQuery b = RunQuery(db(),
                               "SELECT GetSum, PaySum FROM V_BankAllList WHERE billtypenum = ? "
                               "AND Billnum = ? ORDER BY Autoid",
                               {c.code, n});
        while (b.next())
            out << QStringLiteral("B %1%2")
                       .arg(sign(b.value(0).toDouble()))
                       .arg(sign(b.value(1).toDouble()));
        return out;
    };
    QCOMPARE(rows(), c.rows);
    QCOMPARE(num(stockSql) - before, c.stock);
    const Outcome u = UnapproveBill(db(), c.code, n, who);
    QVERIFY2(u.ok, qPrintable(u.message));
    // After unapproval neither ledger holds a row for the bill and the stock is back where it
    // started.
    QCOMPARE(rows(), QStringList());
    QCOMPARE(num(stockSql), before);
}

// ---------------------------------------------------------------- masters

void TestBillChecks::masterDeletedDuringSave_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("header");
    QTest::addColumn<QString>("deleted"); // the statement of the other operator
    QTest::addColumn<QString>("refusal");
    const QVariantMap kh{{"KhNum", "KH00001"}};
    QTest::newRow("goods") << "XSDD" << kh << "DELETE FROM Z_Goods WHERE Goodsnum = 'GS00002'"
                           << QStringLiteral("无法保存单据！\r\r第1行商品明细无编码或名称！！");
    QTest::newRow("customer") << "XSDD" << kh << "DELETE FROM Z_Kh WHERE khnum = 'KH00001'"
                              << QStringLiteral("必须选择一个客户！");
    QTest::newRow("supplier") << "CGDD" << QVariantMap{{"GysNum", "SP00001"}}
                              << "DELETE FROM Z_Gys WHERE gysnum = 'SP00001'"
                              << QStringLiteral("必须选择一个供应商！");
    // The QTRK line names CK00001 as its warehouse, which the other operator deletes.
    QTest::newRow("warehouse") << "QTRK" << QVariantMap{{"Othbilltypenum", 0}}
                               << "DELETE FROM Z_Ck WHERE cknum = 'CK00001'"
                               << QStringLiteral("仓库“CK00001”已被其他用户删除，无法保存单据！");
    QTest::newRow("employee") << "XSDD" << with(kh, {{"Ygnum", "YG00001"}})
                              << "DELETE FROM Z_Yg WHERE ygnum = 'YG00001'"
                              << QStringLiteral("经手人“YG00001”已被其他用户删除，无法保存单据！");
    QTest::newRow("department") << "XSDD" << with(kh, {{"Bmnum", "BM00001"}})
                                << "DELETE FROM Z_Bm WHERE bmnum = 'BM00001'"
                                << QStringLiteral("部门“BM00001”已被其他用户删除，无法保存单据！");
    QTest::newRow("account") << "XSDD" << with(kh, {{"Banknum", "BK00002"}})
                             << "DELETE FROM Z_Bank WHERE Banknum = 'BK00002'"
                             << QStringLiteral("结算账户“BK00002”已被其他用户删除，无法保存单据！");
}

// Another operator deletes a record the bill names while the bill is being
// saved (after the save's own checks, before its transaction): the save
// waits for the delete and refuses; no line names a record that is gone.
void TestBillChecks::masterDeletedDuringSave()
{
    QFETCH(QString, code);
    QFETCH(QVariantMap, header);
    QFETCH(QString, deleted);
    QFETCH(QString, refusal);
    // The employee and department are added here for the rows whose headers name them.
    QVERIFY(ExecSqlOn(db(), "INSERT INTO Z_Yg (ygnum, ygname) VALUES ('YG00001', '张三')"));
    QVERIFY(ExecSqlOn(db(), "INSERT INTO Z_Bm (bmnum, bmname) VALUES ('BM00001', '销售部')"));
    QSqlDatabase other = t->SecondConnection(QStringLiteral("other"));
    // The other connection opens a write transaction and deletes the row without committing; BEGIN
    // IMMEDIATE takes SQLite's write lock at once, so the saver must wait behind it.
    QVERIFY(ExecSqlOn(other, TestDb::UsingPg() ? "BEGIN" : "BEGIN IMMEDIATE"));
    QVERIFY(ExecSqlOn(other, deleted));

    Outcome o;
    const ConnParams params = t->params;
    const QString dbname = t->dbname;
    // The save runs on a thread with a connection of its own, since a Qt database connection is
    // used in the thread that opened it; its result comes back through o, read only after wait().
    QThread* saver = QThread::create([&] {
        QString error;
        if (!Conn::OpenAccountSet(params, dbname, QStringLiteral("saver"), &error)) {
            o.message = error;
            return;
        }
        {
            // The inner block ends sdb's life before Conn::Close removes the connection by name.
            QSqlDatabase sdb = QSqlDatabase::database(QStringLiteral("saver"), false);
            Bill b{code,
                   {},
                   with({{"Billdate", "2024-01-05"}}, header),
                   {code == QLatin1String("XSDD") || code == QLatin1String("CGDD")
                        ? line("GS00002", 1, 10, nullptr)
                        : line("GS00001", 1, 10)}};
            o = SaveBill(sdb, b, who);
        }
        Conn::Close(QStringLiteral("saver"));
    });
    saver->start();
    // The saver has passed its checks and waits on the deleted row.
    QTest::qWait(400);
    // Committing releases the saver, which must then refuse and store no line.
    QVERIFY(ExecSqlOn(other, "COMMIT"));
    // wait gives up after 60 seconds and fails the test instead of hanging.
    QVERIFY(saver->wait(60000));
    delete saver;
    QVERIFY(!o.ok);
    QCOMPARE(o.message, refusal);
    const QString lines = QLatin1String(FindBillType(code)->lines);
    QCOMPARE(num("SELECT COUNT(*) FROM " + lines), 0.0);
}

// A bill saved before the checks held its records (or changed by hand) is
// not approved once a record it names is gone: no stock or ledger row for
// goods that no longer exist.
void TestBillChecks::approvalOfOrphanRefused()
{
    // Saved unapproved while GS00002 exists; deleting the goods afterwards leaves a bill naming
    // goods that are gone.
    const QString n = post("QTRK", {{"Othbilltypenum", 0}}, {line("GS00002", 1, 10)}, false);
    QVERIFY2(!n.isEmpty(), qPrintable(m_error));
    QVERIFY(ExecSqlOn(db(), "DELETE FROM Z_Goods WHERE Goodsnum = 'GS00002'"));
    const Outcome o = ApproveBill(db(), "QTRK", n, who);
    QVERIFY(!o.ok);
    QCOMPARE(o.message, QStringLiteral("无法审核！\r\r第1行商品明细无编码或名称！！"));
    // Neither the goods ledger nor the stock holds a row for the missing goods.
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_Stock WHERE Goodsnum = 'GS00002'"), 0.0);
}

// ---------------------------------------------------------------- sources at approval

struct SourceCase
{
    QString source;
    QVariantMap sourceHeader;
    QString copy;
    QVariantMap copyHeader;
    double first, second; // quantities of the two copies (second 0: one copy)
    QString then;         // what happens to the source once the copies are saved
    QString refusal;      // of the approval of the last copy
};
Q_DECLARE_METATYPE(SourceCase)

void TestBillChecks::sourceCheckedAtApproval_data()
{
    QTest::addColumn<SourceCase>("c");
    const QVariantMap gys{{"GysNum", "SP00001"}}, kh{{"KhNum", "KH00001"}};
    // Settling or returning 6 of a source of 10 fits once; the second copy would take 12 and is
    // refused at approval.
    const QString confirm =
        QStringLiteral("无法审核单据,第1行商品\"螺丝\"确认数量大于委托代销原单可确认数量！");
    const QString back = QStringLiteral("无法审核单据,第1行商品\"螺丝\"退货数量大于原单可退数量！");
    const QString gone = QStringLiteral("第1行商品:\"螺丝\"未找到原始单据");
    QTest::newRow("consignment-in settled twice")
        << SourceCase{"STRK", with(gys, {{"STBilltypenum", 0}}),
                      "CGRK", with(gys, {{"InBilltypenum", 1}}),
                      6,      6,
                      "",     confirm};
    QTest::newRow("consignment-in returned twice")
        << SourceCase{"STRK", with(gys, {{"STBilltypenum", 0}}),
                      "STRK", with(gys, {{"STBilltypenum", 1}}),
                      6,      6,
                      "",     back};
    QTest::newRow("consignment-out settled twice")
        << SourceCase{"WTDX", with(kh, {{"WTBilltypenum", 0}}),
                      "XSCK", with(kh, {{"OutBilltypenum", 1}}),
                      6,      6,
                      "",     confirm};
    QTest::newRow("consignment-out returned twice")
        << SourceCase{"WTDX", with(kh, {{"WTBilltypenum", 0}}),
                      "WTDX", with(kh, {{"WTBilltypenum", 1}}),
                      6,      6,
                      "",     back};
    // Orders and returns compare no quantities: both copies pass.
    QTest::newRow("order over-received")
        << SourceCase{"CGDD", gys, "CGRK", with(gys, {{"InBilltypenum", 0}}), 6, 6, "", ""};
    QTest::newRow("delivery over-returned")
        << SourceCase{"XSCK", with(kh, {{"OutBilltypenum", 0}}), "XSTH", kh, 6, 6, "", ""};
    // then chooses what happens to the source after the copy is saved: unapprove, or unapprove
    // then delete; either way the copy finds no source at approval.
    QTest::newRow("order unapproved under a receipt") << SourceCase{
        "CGDD", gys, "CGRK", with(gys, {{"InBilltypenum", 0}}), 4, 0, "unapprove", gone};
    QTest::newRow("sales order deleted under a delivery")
        << SourceCase{"XSDD", kh, "XSCK", with(kh, {{"OutBilltypenum", 0}}), 4, 0, "delete", gone};
    QTest::newRow("receipt unapproved under a return") << SourceCase{
        "CGRK", with(gys, {{"InBilltypenum", 0}}), "CGTH", gys, 4, 0, "unapprove", gone};
    QTest::newRow("consignment-in deleted under a settlement")
        << SourceCase{"STRK",   with(gys, {{"STBilltypenum", 0}}),
                      "CGRK",   with(gys, {{"InBilltypenum", 1}}),
                      4,        0,
                      "delete", gone};
    QTest::newRow("consignment-out unapproved under a return")
        << SourceCase{"WTDX",      with(kh, {{"WTBilltypenum", 0}}),
                      "WTDX",      with(kh, {{"WTBilltypenum", 1}}),
                      4,           0,
                      "unapprove", gone};
    QTest::newRow("lending unapproved under its giving back")
        << SourceCase{"QTCK",      with(kh, {{"Othbilltypenum", 2}}),
                      "QTRK",      with(kh, {{"Othbilltypenum", 3}}),
                      3,           0,
                      "unapprove", gone};
}

// Copies saved while their source allowed them are checked again when they
// are approved: against what other approved copies took meanwhile, and
// against a source that was unapproved or deleted after the copy was saved.
void TestBillChecks::sourceCheckedAtApproval()
{
    QFETCH(SourceCase, c);
    QVERIFY2(!stockIn(100).isEmpty(), qPrintable(m_error));
    // Order codes end in DD, and their lines carry no warehouse.
    const bool order = c.source.endsWith(QLatin1String("DD"));
    const QString src =
        post(c.source, c.sourceHeader, {line("GS00001", 10, 10, order ? nullptr : "CK00001")});
    QVERIFY2(!src.isEmpty(), qPrintable(m_error));
    QStringList copies;
    // Copies are saved unapproved, each tied to src by from(); a quantity of 0 means no second
    // copy.
    for (double q : {c.first, c.second})
        if (q > 0)
            copies << post(c.copy, c.copyHeader, {from(line("GS00001", q, 10), src)}, false);
    QVERIFY2(!copies.contains(QString()), qPrintable(m_error));
    // A source must be unapproved before it can be deleted, so delete does both.
    if (c.then == QLatin1String("unapprove") || c.then == QLatin1String("delete"))
        QVERIFY(UnapproveBill(db(), c.source, src, who).ok);
    if (c.then == QLatin1String("delete"))
        QVERIFY(DeleteBill(db(), c.source, src, who).ok);
    // All copies but the last are approved first, so the last one meets what they already took.
    for (int i = 0; i + 1 < copies.size(); ++i)
        QVERIFY(ApproveBill(db(), c.copy, copies[i], who).ok);
    const QString srcLines = QLatin1String(FindBillType(c.source)->lines);
    // Returns, and copies of the same type as the source (the consignment returns), count in
    // BackQuan; settlements and receipts count in OverQuan.
    const bool back =
        c.copy == c.source || c.copy == QLatin1String("CGTH") || c.copy == QLatin1String("XSTH");
    const QString counters =
        QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM %2")
            .arg(back ? QStringLiteral("BackQuan") : QStringLiteral("OverQuan"), srcLines);
    const double before = num(counters);
    const Outcome last = ApproveBill(db(), c.copy, copies.last(), who);
    if (c.refusal.isEmpty()) {
        QVERIFY2(last.ok, qPrintable(last.message));
        // Both copies counted: 6 + 6 = 12 for the orders and deliveries, which compare no
        // quantities.
        QCOMPARE(num(counters), c.first + c.second);
        return;
    }
    QCOMPARE(last.message, c.refusal);
    // A refused last copy stays unapproved, moves no counter and posts nothing.
    QCOMPARE(num(QStringLiteral("SELECT IsSh FROM %1 WHERE Billnum = ?")
                     .arg(QLatin1String(FindBillType(c.copy)->header)),
                 {copies.last()}),
             0.0);
    QCOMPARE(num(counters), before);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Billnum = ?", {copies.last()}), 0.0);
}

void TestBillChecks::racingConnections_data()
{
    QTest::addColumn<bool>("unapproveSource");
    QTest::newRow("two returns of one receipt line") << false;
    QTest::newRow("a return against the receipt's unapproval") << true;
}

// Two operators at the same moment, each on a connection of its own: two
// returns of one receipt line both count; a return and its source's
// unapproval never both succeed.
void TestBillChecks::racingConnections()
{
    QFETCH(bool, unapproveSource);
    // 20 received; two unapproved returns of 3 and 4 are both tied to that receipt line.
    const QString r = stockIn(20);
    QVERIFY2(!r.isEmpty(), qPrintable(m_error));
    const QVariantMap gys{{"GysNum", "SP00001"}};
    const QString a = post("CGTH", gys, {from(line("GS00001", 3, 10), r)}, false);
    const QString b = post("CGTH", gys, {from(line("GS00001", 4, 10), r)}, false);
    QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(m_error));
    bool finished = false;
    // The lambda runs with i 0 and i 1, each on a connection of its own, and results holds their
    // outcomes by i; finished tells whether both came back.
    const auto results = RaceOnTwoConnections<Outcome>(
        t->params, t->dbname,
        [&](const QSqlDatabase& c, int i) {
            return i == 0            ? ApproveBill(c, "CGTH", a, who)
                   : unapproveSource ? UnapproveBill(c, "CGRK", r, who)
                                     : ApproveBill(c, "CGTH", b, who);
        },
        &finished);
    QVERIFY(finished);
    const double back = num("SELECT BackQuan FROM B_GoodsInList WHERE Billnum = ?", {r});
    if (!unapproveSource) {
        QVERIFY2(results[0].ok && results[1].ok,
                 qPrintable(results[0].message + QLatin1Char('\n') + results[1].message));
        // Both returns count: 3 + 4 = 7.
        QCOMPARE(back, 7.0);
        return;
    }
    // Exactly one of the return and the unapproval succeeds.
    QVERIFY2(results[0].ok != results[1].ok,
             qPrintable(results[0].message + QLatin1Char('\n') + results[1].message));
    const double receiptApproved = num("SELECT IsSh FROM B_GoodsIn WHERE Billnum = ?", {r});
    // If the return won, the receipt stays approved with 3 returned; if the unapproval won, the
    // return finds no source and nothing is counted.
    if (results[0].ok) {
        QCOMPARE(results[1].message, QStringLiteral("该采购单已执行退货操作，无法反审核！"));
        QCOMPARE(receiptApproved, 1.0);
        QCOMPARE(back, 3.0);
    } else {
        QCOMPARE(results[0].message, QStringLiteral("第1行商品:\"螺丝\"未找到原始单据"));
        QCOMPARE(receiptApproved, 0.0);
        QCOMPARE(back, 0.0);
    }
}

QTEST_MAIN(TestBillChecks)
#include "tst_billchecks.moc"
