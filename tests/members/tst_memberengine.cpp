/*
 * Exercises member cards end to end against a fresh test database: card-type rules, issuing and
 * other card operations, and how approving and unapproving sales deliveries (XSCK) and sales
 * returns (XSTH) move a card's stored value, points and consumption totals. Each test starts from
 * the same seeded state built by init(): a stat date, two goods, a warehouse, a supplier, two
 * customers, one bank account, and an approved purchase that puts both goods in stock. The private
 * helpers wrap the engine's calls. type() creates a card type, issue() issues a card, and sale()
 * saves and optionally approves a bill, keeping its refusal in m_error. Results are checked by
 * reading Z_Member's card totals, the B_Member ledger, the V_BankAllList account rows and the
 * returned Outcome messages. Two tests run calls on two connections at once, and one holds locks
 * from another connection, to check how concurrent and blocked operations end.
 */
#include "BillLines.h"
#include "Engine.h"
#include "LockConflicts.h"
#include "MemberOps.h"
#include "Members.h"
#include "Password.h"
#include "Race.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QTest>

// Member cards in the sales bills and the member operations, through the
// engine's and the member library's functions: the card totals, points and
// prices, stored-value payment and refund at approval and unapproval, and
// each card operation with its guards.
using namespace Engine;
using namespace TestLines;
namespace EM = Engine::Members;

// QTest runs init() before and cleanup() after every slot below, and each data-driven slot once
// per row of its matching `_data` slot, so every row also starts from a freshly built database.
class TestMemberEngine : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void totalsFromStoredRows();
    void everyCardAsEachCard();
    void pointsRules_data();
    void pointsRules();
    void upgradeAtThreshold_data();
    void upgradeAtThreshold();
    void memberPrice_data();
    void memberPrice();
    void expiry();
    void storedValueDelivery();
    void cardChangedBeforeApproval_data();
    void cardChangedBeforeApproval();
    void unapprovalNeedsTheCard_data();
    void unapprovalNeedsTheCard();
    void returnRefundedToCard();
    void twoBillsOnOneCard();
    void failedMemberStepLeavesNothing();
    void issueCard_data();
    void issueCard();
    void issueAtAGivenMoment_data();
    void issueAtAGivenMoment();
    void storedValueAndPoints();
    void cardOperations();
    void passwordHashingFailureRefuses();
    void changeCardRenamesEverything();
    void takeBack();
    void cardTypeRefusals_data();
    void cardTypeRefusals();
    void oneCardNumberTwoOperators();
    void busyCard_data();
    void busyCard();

private:
    // Every helper and every check goes through this connection; the race and busy tests open
    // their own second connections from t's parameters.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    // Reads the first column of the first row as a number, so a missing row or NULL reads as 0.0
    // and an absent card looks like one with zero totals.
    double num(const QString& sql, const Binds& b = {}) const
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    QString str(const QString& sql, const Binds& b = {}) const
    {
        return ScalarOn(db(), sql, b).toString();
    }
    // A card type from its columns; its Autoid.
    int type(const QVariantMap& cols, const std::vector<::Members::BonusTier>& tiers = {});
    // Issues card `card` of the type to customer KH00001 with the money.
    void issue(const QString& card, int typeId, double received = 0, double credited = 0,
               const QString& password = {}, const char* kh = "KH00001");
    // Saves (and approves) a sales bill; its number, or empty with the
    // reason in m_error.
    QString sale(const QString& code, const QVariantMap& header, const Lines& lines,
                 bool approve = true, const QString& password = {});
    // Owned per test: built in init() and destroyed in cleanup(), so no table contents carry over
    // between slots or data rows.
    std::unique_ptr<TestDb> t;
    // The operator passed to SaveBill, ApproveBill and UnapproveBill; its callback accepts every
    // pair it is asked about, so permission checks never refuse in these tests.
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    // Holds the last refusal from sale(); init() clears it, so a message seen in one test never
    // leaks into the next.
    QString m_error;
};

// Builds the shared starting state in a fixed order: SQL functions, then the database, then the
// seed rows, then a purchase bill that must be saved before it can be approved.
void TestMemberEngine::init()
{
    InstallSqlFunctions();
    m_error.clear();
    t = std::make_unique<TestDb>();
    // GS00001 sits in category 0101 under 01 and its unit row carries the rates the tests rely on:
    // JfSum 1 point per unit, VipPrice 8 and xsPrice 10. GS00002 sits directly in 01 and has no
    // price columns set. The bank starts at 0, so any later BankBal equals the money the tested
    // operation received or paid.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01' "
        "WHERE Autoid = 1",
        "INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj) VALUES ('GS', '01', '五金', "
        "'00', 1)",
        "INSERT INTO Z_Sort (Modname, Sortnum, Sortname, Fnum, Cj) VALUES ('GS', '0101', '螺丝类', "
        "'01', 2)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum, GoodsSortnum) VALUES "
        "('GS00001', '螺丝', '个', 0, '0101')",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum, GoodsSortnum) VALUES "
        "('GS00002', '扳手', '个', 0, '01')",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, JfSum, VipPrice, "
        "xsPrice) VALUES ('GS00001', 0, '个', 1, 1, 8, 10)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00002', 0, "
        "'个', 1)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00001', '一号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP00001', '甲供应商')",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00001', '乙客户')",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00002', '丙客户')",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00001', '基本户', "
        "0, 0)",
    };
    // The failing statement's own text becomes the failure message, so a broken seed row is named
    // directly.
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
    // Buys 500 of each good at 5 on 2024-01-02, before the sales date of 2024-01-05 used by
    // sale(), so the later deliveries have stock to draw on.
    Bill in{QStringLiteral("CGRK"),
            {},
            {{"Billdate", "2024-01-02"}, {"GysNum", "SP00001"}, {"InBilltypenum", 0}},
            {line("GS00001", 500, 5), line("GS00002", 500, 5)}};
    // SaveBill fills in.billnum, which the approval on the next call needs; approving an unsaved
    // bill has no number to work on.
    Outcome o = SaveBill(db(), in, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    o = ApproveBill(db(), QStringLiteral("CGRK"), in.billnum, who);
    QVERIFY2(o.ok, qPrintable(o.message));
}

// Dropping the TestDb ends the test's database.
void TestMemberEngine::cleanup()
{
    t.reset();
}

// Returns the new type's Autoid, which SaveCardType reports in the Outcome's billnum field. It
// returns 0 on refusal, after logging the reason, so callers can write QVERIFY(id) or pass the 0
// on when a refusal is the point of the test.
int TestMemberEngine::type(const QVariantMap& cols, const std::vector<::Members::BonusTier>& tiers)
{
    const Outcome o = ::Members::SaveCardType(db(), cols, tiers, {}, QStringLiteral("Admin"));
    if (!o.ok)
        qWarning() << o.message;
    // An Autoid is never 0, so 0 safely marks failure.
    return o.ok ? o.billnum.toInt() : 0;
}

// received is the money taken into BK00001 and credited the stored value put on the card; they
// differ when a bonus tier adds value, for example 300 received and 310 credited.
void TestMemberEngine::issue(const QString& card, int typeId, double received, double credited,
                             const QString& password, const char* kh)
{
    ::Members::Money m;
    m.received = received;
    m.credited = credited;
    m.banknum = QStringLiteral("BK00001");
    m.bankname = QStringLiteral("基本户");
    // The card is always named 张三 and linked to customer kh. Because a customer can hold only one
    // linked card, tests that issue a second live card pass KH00002.
    const Outcome o = ::Members::IssueCard(db(),
                                           {{"Cardnum", card},
                                            {"Membertypenum", typeId},
                                            {"Hyname", QStringLiteral("张三")},
                                            {"Linkkhnum", QString::fromLatin1(kh)}},
                                           m, password, QStringLiteral("Admin"));
    QVERIFY2(o.ok, qPrintable(o.message));
}

// The defaults are a bill dated 2024-01-05 for KH00001; `header` overrides or extends them. With
// approve false the bill is only saved, so a test can change the card between saving and
// approving.
QString TestMemberEngine::sale(const QString& code, const QVariantMap& header, const Lines& lines,
                               bool approve, const QString& password)
{
    // The bill number is empty here and is filled by SaveBill. The card password is carried
    // separately from the header so that stored-value bills can be checked against it when they
    // are saved.
    Bill b{code, {}, with({{"Billdate", "2024-01-05"}, {"KhNum", "KH00001"}}, header), lines};
    b.cardPassword = password;
    Outcome o = SaveBill(db(), b, who);
    // Approval runs only after a successful save, so a save refusal is the message kept in
    // m_error.
    if (o.ok && approve)
        o = ApproveBill(db(), code, b.billnum, who);
    if (!o.ok)
        m_error = o.message;
    // An empty return means refused; a saved-but-unapproved bill still returns its number when
    // approve is false.
    return o.ok ? b.billnum : QString();
}

namespace {
// The first column of every row of a query.
QVariantList values(const QSqlDatabase& db, const char* sql)
{
    // Gathers one value per row, so callers can both count the rows and check each one.
    QVariantList out;
    QSqlQuery q = RunQuery(db, QString::fromUtf8(sql));
    while (q.next())
        out << q.value(0);
    return out;
}

// A stored-value card type. Tests merge further columns into it with with(), for example points
// per purchase.
const QVariantMap kStoredType{{"Membertype", "储值卡"}, {"IsCZ", 1}, {"IsCZZS", 1}};
// Every points type needs IsJf plus one rule; the rule's keys are merged over the name and flag.
QVariantMap pointsType(const char* name, const QVariantMap& rule)
{
    return with({{"Membertype", name}, {"IsJf", 1}}, rule);
}
} // namespace

// ---------------------------------------------------------------- totals

void TestMemberEngine::totalsFromStoredRows()
{
    // E1's totals start at 99 with no ledger rows, so the recompute must overwrite them with zeros
    // rather than leave them alone.
    MustExec(db(), QStringLiteral("INSERT INTO Z_Member (Cardnum, Ztnum, Czsum, Jfsum, XFAllsum, "
                                  "SkAllSum) VALUES ('E1', 1, 99, 99, 99, 99)"));
    MustExec(db(), QStringLiteral("INSERT INTO Z_Member (Cardnum, Ztnum) VALUES ('M1', 1)"));
    // Card number and Cztypenum differ in case ('m1', 'CZDEL', 'SK'/'sk'), so these rows pass only
    // if both are matched without regard to case. Traced for M1: stored value is 100 − 30 = 70
    // with 100 added and 30 used, points are 12 − 2 = 10, and receipts are 50 + 25 = 75.
    const char* rows[] = {
        "('M1', 'czadd', 100, 0, 0)", "('m1', 'CZDEL', -30, 0, 0)", "('M1', 'jfadd', 0, 12, 0)",
        "('M1', 'jfdel', 0, -2, 0)",  "('M1', 'SK', 0, 0, 50)",     "('M1', 'sk', 0, 0, 25)",
    };
    for (const char* r : rows)
        MustExec(db(), QStringLiteral("INSERT INTO B_Member (Cardnum, Cztypenum, CzSum, JfSum, "
                                      "GetSum) VALUES ") +
                           QString::fromLatin1(r));
    // A card without rows gets zeros; "all" over every card is set-based.
    EM::RecomputeAllCards(db());
    // The sum of the four totals is 0 only if every one was reset. The last consumption date must
    // become NULL as well, not stay as it was.
    QCOMPARE(num("SELECT Czsum + Jfsum + XFAllsum + SkAllSum FROM Z_Member WHERE Cardnum = 'E1'"),
             0.0);
    QVERIFY(ScalarOn(db(), QStringLiteral("SELECT Lastxfdate FROM Z_Member WHERE Cardnum = 'E1'"))
                .isNull());
    QSqlQuery q = RunQuery(db(), QStringLiteral("SELECT * FROM Z_Member WHERE Cardnum = 'M1'"));
    QVERIFY(q.next());
    const QSqlRecord m = q.record();
    QCOMPARE(m.value("Czsum").toDouble(), 70.0);
    QCOMPARE(m.value("CzAllsum").toDouble(), 100.0);
    QCOMPARE(m.value("Czusesum").toDouble(), 30.0);
    QCOMPARE(m.value("Jfsum").toDouble(), 10.0);
    QCOMPARE(m.value("JfAllsum").toDouble(), 12.0);
    QCOMPARE(m.value("Jfusesum").toDouble(), 2.0);
    QCOMPARE(m.value("SkAllSum").toDouble(), 75.0);
    // One part of one card leaves the other parts alone.
    MustExec(db(), QStringLiteral("UPDATE Z_Member SET Jfsum = 5, Czsum = 5 WHERE Cardnum = 'M1'"));
    // The card number is padded with spaces and only the CZ part is recomputed. Czsum returns to
    // 70 from the ledger while the Jfsum of 5, set by hand just above, is kept, which shows that
    // the part argument limits what is rewritten.
    EM::C_UpdateaMember(db(), QStringLiteral(" M1 "), QStringLiteral("CZ"));
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), 70.0);
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M1'"), 5.0);
}

// Every card at once gives what each card recomputed alone gives, for the
// ledger's and the bills' totals alike.
void TestMemberEngine::everyCardAsEachCard()
{
    // E1 has no ledger rows or bills, and X9 has ledger rows but no card, so both edge cases meet
    // the all-card recompute.
    for (const char* c : {"M1", "M2", "E1"})
        MustExec(db(), QStringLiteral("INSERT INTO Z_Member (Cardnum, Ztnum) VALUES (?, 1)"),
                 {QString::fromLatin1(c)});
    // M1: 100 − 40 = 60 stored value, 9 points, 60 received. M2: 7 stored value and points of 4
    // added with 3 used. The X9 row must not create or touch any card.
    const char* ledger[] = {
        "('M1', 'czadd', 100, 0, 0)", "('M1', 'czdel', -40, 0, 0)", "('M1', 'jfadd', 0, 9, 0)",
        "('M1', 'Sk', 0, 0, 60)",     "('M2', 'jfdel', 0, -3, 0)",  "('M2', 'czadd', 7, 0, 0)",
        "('M2', 'jfadd', 0, 4, 0)",   "('X9', 'czadd', 5, 0, 0)",
    };
    for (const char* r : ledger)
        MustExec(db(), QStringLiteral("INSERT INTO B_Member (Cardnum, Cztypenum, CzSum, JfSum, "
                                      "GetSum) VALUES ") +
                           QString::fromLatin1(r));
    // Approved member deliveries count; an unapproved one or one without
    // the member mark does not; an approved member return is taken off.
    const char* out[] = {
        "('XSCK1', 'M1', 80, 1, 1, '2024-01-05 10:00:00')",
        "('XSCK2', 'M1', 20, 1, 1, '2024-01-07 09:00:00')",
        "('XSCK3', 'M1', 500, 0, 1, NULL)",
        "('XSCK4', 'M1', 300, 1, 0, '2024-01-09 09:00:00')",
        "('XSCK5', 'M2', 15, 1, 1, '2024-01-06 08:00:00')",
    };
    // r + 1 drops each row's leading parenthesis because the statement text already opens the
    // values list. Only XSCK1 (80) and XSCK2 (20) count for M1. XSCK3 is unapproved and XSCK4
    // lacks the member mark, so their 500 and 300 must stay out.
    for (const char* r : out)
        MustExec(db(), QStringLiteral("INSERT INTO B_GoodsOut (Billdate, KhNum, Billnum, Cardnum, "
                                      "TotSum, IsSh, IsHy, ShDate) VALUES ('2024-01-05', "
                                      "'KH00001', ") +
                           QString::fromLatin1(r + 1));
    // XSTH1 is approved and takes 30 off M1, giving 80 + 20 − 30 = 70. XSTH2 is unapproved, so M2
    // keeps its 15.
    MustExec(db(), QStringLiteral("INSERT INTO B_GoodsOutBack (Billdate, KhNum, Billnum, Cardnum, "
                                  "TotSum, IsSh, IsHy) VALUES ('2024-01-06', 'KH00001', 'XSTH1', "
                                  "'M1', 30, 1, 1), ('2024-01-06', 'KH00001', 'XSTH2', 'M2', 9, "
                                  "0, 1)"));
    const QString totals = QStringLiteral(
        "SELECT Cardnum, Czsum, CzAllsum, Czusesum, Jfsum, JfAllsum, Jfusesum, XFAllsum, "
        "Xfcssum, SkAllSum, Lastxfdate FROM Z_Member ORDER BY Cardnum");
    auto snapshot = [&] {
        QStringList rows;
        QSqlQuery q = RunQuery(db(), totals);
        while (q.next()) {
            QStringList r;
            for (int i = 0; i < q.record().count(); ++i)
                r << (q.value(i).isNull() ? QStringLiteral("NULL")
                      : i == 0 || i == 10 ? q.value(i).toString()
                                          : QString::number(q.value(i).toDouble()));
            rows << r.join(QLatin1Char('|'));
        }
        return rows;
    };
    // Overwrites every total with 1 and the date with 2000-01-01 before each recompute, so neither
    // path can pass by leaving an earlier correct value in place.
    const QString garbage = QStringLiteral(
        "UPDATE Z_Member SET Czsum = 1, CzAllsum = 1, Czusesum = 1, Jfsum = 1, JfAllsum = 1, "
        "Jfusesum = 1, XFAllsum = 1, Xfcssum = 1, SkAllSum = 1, Lastxfdate = '2000-01-01'");
    MustExec(db(), garbage);
    // Each card is recomputed alone inside its own transaction, the way a single-card update runs
    // inside an operation, to produce the reference snapshot.
    for (const char* c : {"M1", "M2", "E1"})
        RunInTransaction(db(), [&] {
            EM::C_UpdateaMember(db(), QString::fromLatin1(c), QStringLiteral("all"));
        });
    const QStringList each = snapshot();
    MustExec(db(), garbage);
    EM::RecomputeAllCards(db());
    // The set-based recompute of all cards must match the per-card results row for row, including
    // E1's NULL date.
    QCOMPARE(snapshot(), each);
    // XFAllsum is 80 + 20 − 30 = 70, and Xfcssum counts the two counted deliveries; the return
    // lowers the amount but not the count.
    QCOMPARE(num("SELECT XFAllsum FROM Z_Member WHERE Cardnum = 'M1'"), 70.0);
    QCOMPARE(num("SELECT Xfcssum FROM Z_Member WHERE Cardnum = 'M1'"), 2.0);
    QCOMPARE(num("SELECT SkAllSum FROM Z_Member WHERE Cardnum = 'M1'"), 60.0);
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M2'"), 7.0);
    QCOMPARE(num("SELECT Jfusesum FROM Z_Member WHERE Cardnum = 'M2'"), 3.0);
    QCOMPARE(num("SELECT XFAllsum FROM Z_Member WHERE Cardnum = 'M2'"), 15.0);
    QVERIFY(ScalarOn(db(), QStringLiteral("SELECT Lastxfdate FROM Z_Member WHERE Cardnum = 'E1'"))
                .isNull());
    // The latest counted delivery is XSCK2 at 2024-01-07. XSCK4's 2024-01-09 is later but lacks
    // the member mark, so it must not set the date.
    QVERIFY(ScalarOn(db(), QStringLiteral("SELECT Lastxfdate FROM Z_Member WHERE Cardnum = 'M1'"))
                .toString()
                .startsWith(QStringLiteral("2024-01-07")));
}

// ---------------------------------------------------------------- points

void TestMemberEngine::pointsRules_data()
{
    QTest::addColumn<QVariantMap>("rule");
    QTest::addColumn<QVariantList>("quantities"); // of GS00001 at 10 a piece; GS00002 at 5 last
    QTest::addColumn<double>("points");
    // One point per 10 spent. 2.5 pieces × 10 = 25, or 2.5 points, rounds half to even to 2, while
    // 35 gives 3.5, which rounds to 4.
    QTest::newRow("by amount, 25 rounds to even 2")
        << QVariantMap{{"IsJfje", 1}, {"Jfjesum", 10}, {"JfjeFen", 1}} << QVariantList{2.5} << 2.0;
    QTest::newRow("by amount, 35 rounds to 4")
        << QVariantMap{{"IsJfje", 1}, {"Jfjesum", 10}, {"JfjeFen", 1}} << QVariantList{3.5} << 4.0;
    // A fixed 7 points per bill whatever the amount; a quantity of 0.1 is enough to qualify.
    QTest::newRow("per purchase") << QVariantMap{{"IsJfcs", 1}, {"JFCSFen", 7}} << QVariantList{0.1}
                                  << 7.0;
    // GS00001's unit row gives 1 point per unit. Rounding each line half to even gives 2 + 2 + 3 =
    // 7, whereas rounding the total of 8 units would give 8.
    QTest::newRow("per goods unit, lines rounded one by one")
        << QVariantMap{{"IsJfGoods", 1}} << QVariantList{2.5, 2.5, 3} << 7.0;
    // Only GS00002's category "01" is the parent of a category ("0101" of
    // GS00001): the rate set for "01" counts for GS00001's lines.
    QTest::newRow("per category, by the parent category")
        << QVariantMap{{"IsJfGoodssort", 1}} << QVariantList{3, 4} << 6.0;
}

void TestMemberEngine::pointsRules()
{
    QFETCH(QVariantMap, rule);
    QFETCH(QVariantList, quantities);
    QFETCH(double, points);
    // One type per data row. The sort rates below are saved for every row but only matter to the
    // category rule.
    const int id = type(pointsType("积分卡", rule));
    QVERIFY(id);
    // Category 01 is rated 2 and its child 0101 is rated 100, so using the wrong category's rate
    // for GS00001 would give a very different total.
    QVERIFY(::Members::SaveSortRates(
                db(), id, {{QStringLiteral("01"), 2, {}}, {QStringLiteral("0101"), 100, {}}})
                .ok);
    issue(QStringLiteral("M1"), id);
    Lines lines;
    for (int i = 0; i < quantities.size(); ++i)
        lines.push_back(rule.contains(QStringLiteral("IsJfGoodssort")) && i == 1
                            ? line("GS00002", quantities[i].toDouble(), 5)
                            : line("GS00001", quantities[i].toDouble(), 10));
    const QString out = sale(QStringLiteral("XSCK"), {}, lines);
    QVERIFY2(!out.isEmpty(), qPrintable(m_error));
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M1'"), points);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Billnum = ?", {out}), 1.0);
    // The return of the same goods takes the same points off.
    const QString back = sale(QStringLiteral("XSTH"), {}, lines);
    QVERIFY2(!back.isEmpty(), qPrintable(m_error));
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M1'"), 0.0);
    QCOMPARE(str("SELECT Rem FROM B_Member WHERE Billnum = ?", {back}),
             QStringLiteral("销售退货，会员积分减少"));
}

void TestMemberEngine::upgradeAtThreshold_data()
{
    QTest::addColumn<int>("uptype");    // 0 accumulated, 1 current
    QTest::addColumn<double>("adjust"); // points adjusted by hand first
    QTest::addColumn<bool>("upgraded");
    QTest::newRow("accumulated reaches the threshold") << 0 << 99.0 << true;
    QTest::newRow("accumulated below it") << 0 << 98.0 << false;
    QTest::newRow("current points reach it") << 1 << 99.0 << true;
    QTest::newRow("adjustment alone never upgrades") << 0 << 100.0 << false;
}

void TestMemberEngine::upgradeAtThreshold()
{
    QFETCH(int, uptype);
    QFETCH(double, adjust);
    QFETCH(bool, upgraded);
    // The target type must exist first, because the base type refers to it by both name and
    // Autoid.
    const int gold = type(pointsType("金卡", {{"IsJfcs", 1}, {"JFCSFen", 1}}));
    const int base = type(pointsType("普通卡", {{"IsJfcs", 1},
                                                {"JFCSFen", 1},
                                                {"IsJFAutoup", 1},
                                                {"JfUptype", uptype},
                                                {"JfupFen", 100},
                                                {"JfUpMembertype", "金卡"},
                                                {"JfUpMembertypeId", gold}}));
    QVERIFY(gold && base);
    issue(QStringLiteral("M1"), base);
    // The hand adjustment sets the starting points. With 1 point per purchase, one delivery from
    // 99 reaches the threshold of 100, while from 98 it reaches only 99.
    QVERIFY(::Members::AdjustPoints(db(), QStringLiteral("M1"), adjust, {}, QStringLiteral("Admin"))
                .ok);
    QCOMPARE(num("SELECT Membertypenum FROM Z_Member WHERE Cardnum = 'M1'"), double(base));
    // With 100 points already held, which is at the threshold, a return removes 1 point. This
    // shows that neither the adjustment nor the return triggers the upgrade.
    if (adjust < 100) {
        QVERIFY(!sale(QStringLiteral("XSCK"), {}, {line("GS00001", 1, 10)}).isEmpty());
    } else {
        // A return takes points off and never upgrades.
        QVERIFY(!sale(QStringLiteral("XSTH"), {}, {line("GS00001", 1, 10)}).isEmpty());
    }
    QCOMPARE(num("SELECT Membertypenum FROM Z_Member WHERE Cardnum = 'M1'"),
             double(upgraded ? gold : base));
    // The automatic upgrade writes one cardjfup ledger row with an empty operator, which tells it
    // apart from upgrades an operator performs.
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Cztypenum = 'cardjfup' AND Czy = ''"),
             upgraded ? 1.0 : 0.0);
    if (upgraded)
        QCOMPARE(str("SELECT Membertype FROM Z_Member WHERE Cardnum = 'M1'"),
                 QStringLiteral("金卡"));
}

// ---------------------------------------------------------------- prices

void TestMemberEngine::memberPrice_data()
{
    QTest::addColumn<QVariantMap>("rule");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("units");
    QTest::addColumn<int>("kind");
    QTest::addColumn<double>("value");
    const QVariantMap rate{{"IsZKlu", 1}, {"ZKluSum", 87.5}};
    const QVariantMap price{{"IsZkGoodsPrice", 1}, {"ZKGoodsPricenum", 0}};
    // Kind 0 with a value is a discount rate, here 87.5.
    QTest::newRow("fixed rate") << rate << 1 << "个" << 0 << 87.5;
    // Kind 1 is a price: ZKGoodsPricenum 0 picks the unit row's VipPrice, 8, for GS00001 in 个.
    QTest::newRow("reference price") << price << 1 << "个" << 1 << 8.0;
    // GS00001 has no unit row for 箱, so there is no reference price and the result falls back to
    // kind 0 with value 0, meaning no member price.
    QTest::newRow("reference price, unit without a row") << price << 1 << "箱" << 0 << 0.0;
    // States 2 (lost) and 5 (expired) get no discount even with a valid rate, so only state 1
    // earns a member price.
    QTest::newRow("lost card") << rate << 2 << "个" << 0 << 0.0;
    QTest::newRow("expired card") << rate << 5 << "个" << 0 << 0.0;
}

void TestMemberEngine::memberPrice()
{
    QFETCH(QVariantMap, rule);
    QFETCH(int, state);
    QFETCH(QString, units);
    QFETCH(int, kind);
    QFETCH(double, value);
    const int id = type(with({{"Membertype", "折扣卡"}, {"IsZK", 1}}, rule));
    QVERIFY(id);
    issue(QStringLiteral("M1"), id);
    // Sets the state of the one card present, the card just issued to KH00001.
    MustExec(db(), QStringLiteral("UPDATE Z_Member SET Ztnum = ?"), {state});
    const EM::MemberPrice p =
        EM::GetMemberPrice(db(), QStringLiteral("KH00001"), QStringLiteral("GS00001"), units);
    QCOMPARE(p.kind, kind);
    QCOMPARE(p.value, value);
}

void TestMemberEngine::expiry()
{
    // Dates are taken from the server's clock, not the test machine's, because CheckCardExpiry
    // compares against the server. A is due today, B was due yesterday, C has no validity period
    // and D is already lost.
    const QDate today = QDate::fromString(GetServerTimeOn(db()).left(10), Qt::ISODate);
    MustExec(db(),
             QStringLiteral("INSERT INTO Z_Member (Cardnum, Ztnum, ztname, IsYxq, YxEdate) "
                            "VALUES ('A', 1, '正常', 1, ?), ('B', 1, '正常', 1, ?), ('C', 1, "
                            "'正常', 0, ?), ('D', 2, '挂失', 1, ?)"),
             {today, today.addDays(-1), today.addDays(-9), today.addDays(-9)});
    // The end date counts as still valid, so A is not expired.
    QVERIFY(!EM::CheckCardExpiry(db(), QStringLiteral("A"))); // valid through its end date
    QVERIFY(EM::CheckCardExpiry(db(), QStringLiteral("B")));
    QVERIFY(!EM::CheckCardExpiry(db(), QStringLiteral("B"))); // once
    QCOMPARE(str("SELECT ztname FROM Z_Member WHERE Cardnum = 'B'"), QStringLiteral("过期"));
    // Putting B back to normal makes it the only card ExpireDueCards should pick up. A is still
    // within its date, C has no validity, and D is lost and not normal, so the count is 1.
    MustExec(db(), QStringLiteral("UPDATE Z_Member SET Ztnum = 1 WHERE Cardnum = 'B'"));
    // Returns the number of cards it moved to state 5.
    QCOMPARE(EM::ExpireDueCards(db()), 1);
    QCOMPARE(num("SELECT COUNT(*) FROM Z_Member WHERE Ztnum = 5"), 1.0);
}

// ---------------------------------------------------------------- stored value

void TestMemberEngine::storedValueDelivery()
{
    // Stored value with 3 points per purchase. The card gets 100 received and 100 credited under
    // password 6688, so BankBal is 100 after the issue.
    const int id = type(with(kStoredType, {{"IsJf", 1}, {"IsJfcs", 1}, {"JFCSFen", 3}}));
    issue(QStringLiteral("M1"), id, 100, 100, QStringLiteral("6688"));
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 100.0);
    const QVariantMap paid{{"GetSum", 60}, {"IsCzGet", 1}};
    // Save: no password, wrong password, then right.
    QVERIFY(sale(QStringLiteral("XSCK"), paid, {line("GS00001", 8, 10)}, false).isEmpty());
    QCOMPARE(m_error, QStringLiteral("会员卡密码错误！无法保存单据！"));
    QVERIFY(sale(QStringLiteral("XSCK"), paid, {line("GS00001", 8, 10)}, false, "1234").isEmpty());
    const QString out = sale(QStringLiteral("XSCK"), paid, {line("GS00001", 8, 10)}, true, "6688");
    QVERIFY2(!out.isEmpty(), qPrintable(m_error));
    // Approval: stored value taken, the HYJS row, points, no receipt bill.
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), 40.0);
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M1'"), 3.0);
    QCOMPARE(num("SELECT XFAllsum FROM Z_Member WHERE Cardnum = 'M1'"), 80.0);
    QCOMPARE(num("SELECT Xfcssum FROM Z_Member WHERE Cardnum = 'M1'"), 1.0);
    QVERIFY(!ScalarOn(db(), QStringLiteral("SELECT Lastxfdate FROM Z_Member")).isNull());
    QCOMPARE(num("SELECT COUNT(*) FROM B_Get"), 0.0);
    QCOMPARE(str("SELECT BillGetNum FROM B_GoodsOut WHERE Billnum = ?", {out}), QString());
    QCOMPARE(num("SELECT GetSum FROM V_BankAllList WHERE billtypenum = 'HYJS' AND oldbillnum = ?",
                 {out}),
             60.0);
    QCOMPARE(num("SELECT CzSum FROM B_Member WHERE Billnum = ? AND Cztypenum = 'czdel'", {out}),
             -60.0);
    // The customer still owes 80 − 60 = 20. BankBal stays 100 because paying from stored value
    // moves no money into the account.
    QCOMPARE(num("SELECT khbal FROM Z_Kh WHERE khnum = 'KH00001'"), 20.0);
    // Unapproval must reverse every effect: stored value back to 100, points and consumption
    // totals to 0, the last date cleared, the bill's ledger and HYJS rows gone, and the customer
    // balance back to 0.
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 100.0);
    // Unapproval takes it all back.
    const Outcome o = UnapproveBill(db(), QStringLiteral("XSCK"), out, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), 100.0);
    QCOMPARE(num("SELECT Jfsum + XFAllsum + Xfcssum FROM Z_Member WHERE Cardnum = 'M1'"), 0.0);
    QVERIFY(ScalarOn(db(), QStringLiteral("SELECT Lastxfdate FROM Z_Member")).isNull());
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Billnum = ?", {out}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_BankAllList WHERE billtypenum = 'HYJS'"), 0.0);
    QCOMPARE(num("SELECT khbal FROM Z_Kh WHERE khnum = 'KH00001'"), 0.0);
}

void TestMemberEngine::cardChangedBeforeApproval_data()
{
    QTest::addColumn<QString>("change"); // what happens between save and approval
    QTest::addColumn<bool>("stored");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("cardAfter"); // the approved bill's Cardnum
    const QString changed = QStringLiteral("该客户会员卡信息已变更，无法审核，请修改结算方式！");
    // Each row changes the card between saving and approval. The stored and cash columns show that
    // card changes refuse stored-value payment, while a cash bill simply follows the card.
    QTest::newRow("replaced, stored value") << "replace" << true << changed << "";
    QTest::newRow("replaced, cash") << "replace" << false << ""
                                    << "M2";
    QTest::newRow("lost, stored value")
        << "lost" << true
        << QStringLiteral("该客户会员卡状态非正常，无法使用储值结算！请重新修改单据！") << "";
    QTest::newRow("lost, cash") << "lost" << false << ""
                                << "";
    QTest::newRow("returned, stored value") << "return" << true << changed << "";
    QTest::newRow("short of stored value")
        << "drain" << true << QStringLiteral("储值余额小于收款金额，无法审核！请重新录入！") << "";
}

void TestMemberEngine::cardChangedBeforeApproval()
{
    QFETCH(QString, change);
    QFETCH(bool, stored);
    QFETCH(QString, refusal);
    QFETCH(QString, cardAfter);
    const int id = type(with(kStoredType, {{"IsJf", 1}, {"IsJfcs", 1}, {"JFCSFen", 3}}));
    issue(QStringLiteral("M1"), id, 100, 100);
    const QVariantMap money =
        stored ? QVariantMap{{"GetSum", 50}, {"IsCzGet", 1}} : QVariantMap{{"GetSum", 0}};
    const QString out = sale(QStringLiteral("XSCK"), money, {line("GS00001", 8, 10)}, false);
    QVERIFY2(!out.isEmpty(), qPrintable(m_error));
    const QString user = QStringLiteral("Admin");
    // replace takes M1 back and issues M2 to the same customer; lost and return act on M1 only;
    // drain takes 60 off, leaving 40, which is short of the 50 due.
    if (change == QLatin1String("replace")) {
        QVERIFY(::Members::TakeBack(db(), QStringLiteral("M1"), {}, {}, user).ok);
        issue(QStringLiteral("M2"), id);
    } else if (change == QLatin1String("lost")) {
        QVERIFY(::Members::ReportLost(db(), QStringLiteral("M1"), {}, {}, user).ok);
    } else if (change == QLatin1String("return")) {
        QVERIFY(::Members::TakeBack(db(), QStringLiteral("M1"), {}, {}, user).ok);
    } else {
        QVERIFY(::Members::AdjustStoredValue(db(), QStringLiteral("M1"), -60, {}, user).ok);
    }
    // An empty message means the approval succeeded.
    const Outcome o = ApproveBill(db(), QStringLiteral("XSCK"), out, who);
    QCOMPARE(o.message, refusal);
    // A refused approval must leave the bill unapproved and write no ledger rows for it.
    if (!refusal.isEmpty()) {
        QCOMPARE(num("SELECT IsSh FROM B_GoodsOut WHERE Billnum = ?", {out}), 0.0);
        QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Billnum = ?", {out}), 0.0);
        return;
    }
    // On success the card is read again at approval time. A replaced card moves the bill to M2,
    // which gets the points row; a lost card clears the card and the member mark, and no member
    // row is written.
    QCOMPARE(str("SELECT Cardnum FROM B_GoodsOut WHERE Billnum = ?", {out}), cardAfter);
    QCOMPARE(num("SELECT IsHy FROM B_GoodsOut WHERE Billnum = ?", {out}),
             cardAfter.isEmpty() ? 0.0 : 1.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Billnum = ?", {out}),
             cardAfter.isEmpty() ? 0.0 : 1.0);
}

void TestMemberEngine::unapprovalNeedsTheCard_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("lost") << "lost"
                          << QStringLiteral(
                                 "该单据收款结算的会员卡状态为：“挂失” 不能执行反审核操作！");
    QTest::newRow("returned")
        << "return"
        << QStringLiteral("该单据收款结算的会员卡不存在，可能退卡，不能执行反审核操作！");
}

void TestMemberEngine::unapprovalNeedsTheCard()
{
    QFETCH(QString, change);
    QFETCH(QString, refusal);
    // A plain stored-value type without points, so the only member effect of the sale is the
    // stored-value payment.
    const int id = type(kStoredType);
    issue(QStringLiteral("M1"), id, 100, 100);
    const QString out =
        sale(QStringLiteral("XSCK"), {{"GetSum", 50}, {"IsCzGet", 1}}, {line("GS00001", 8, 10)});
    QVERIFY2(!out.isEmpty(), qPrintable(m_error));
    // After approval the card is either lost or taken back. Either way the 50 could no longer be
    // returned to it, so unapproval must refuse and leave IsSh at 1.
    if (change == QLatin1String("lost"))
        QVERIFY(::Members::ReportLost(db(), QStringLiteral("M1"), {}, {}, QStringLiteral("A")).ok);
    else
        QVERIFY(::Members::TakeBack(db(), QStringLiteral("M1"), {}, {}, QStringLiteral("A")).ok);
    const Outcome o = UnapproveBill(db(), QStringLiteral("XSCK"), out, who);
    QCOMPARE(o.message, refusal);
    QCOMPARE(num("SELECT IsSh FROM B_GoodsOut WHERE Billnum = ?", {out}), 1.0);
}

void TestMemberEngine::returnRefundedToCard()
{
    const int id = type(with(kStoredType, {{"IsJf", 1}, {"IsJfcs", 1}, {"JFCSFen", 3}}));
    // The card holds 10. Returning 3 × 10 = 30 with the refund made to the card raises Czsum to 40
    // and brings XFAllsum to −30. The refund is a czadd row marked as a sales return, and the HYJS
    // account row is −30.
    issue(QStringLiteral("M1"), id, 10, 10);
    const QString back =
        sale(QStringLiteral("XSTH"), {{"GetSum", 30}, {"IsCzGet", 1}}, {line("GS00001", 3, 10)});
    QVERIFY2(!back.isEmpty(), qPrintable(m_error));
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), 40.0);
    QCOMPARE(num("SELECT XFAllsum FROM Z_Member WHERE Cardnum = 'M1'"), -30.0);
    QCOMPARE(num("SELECT Isxsth FROM B_Member WHERE Billnum = ? AND Cztypenum = 'czadd'", {back}),
             1.0);
    QCOMPARE(num("SELECT GetSum FROM V_BankAllList WHERE billtypenum = 'HYJS' AND oldbillnum = ?",
                 {back}),
             -30.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Get"), 0.0);
    // Taking the refund back tests no balance, and consumption counts again.
    QVERIFY(
        ::Members::AdjustStoredValue(db(), QStringLiteral("M1"), -40, {}, QStringLiteral("A")).ok);
    // The card was emptied by the adjustment above. Unapproving the return still takes the 30 back
    // without checking the balance, leaving Czsum at −30, while the consumption and points totals
    // return to 0.
    const Outcome o = UnapproveBill(db(), QStringLiteral("XSTH"), back, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), -30.0);
    QCOMPARE(num("SELECT XFAllsum + Jfsum FROM Z_Member WHERE Cardnum = 'M1'"), 0.0);
}

void TestMemberEngine::twoBillsOnOneCard()
{
    const int id = type(kStoredType);
    issue(QStringLiteral("M1"), id, 100, 100);
    const QVariantMap paid{{"GetSum", 60}, {"IsCzGet", 1}};
    const QString a = sale(QStringLiteral("XSCK"), paid, {line("GS00001", 6, 10)}, false);
    const QString b = sale(QStringLiteral("XSCK"), paid, {line("GS00001", 6, 10)}, false);
    QVERIFY2(!a.isEmpty() && !b.isEmpty(), qPrintable(m_error));
    bool finished = false;
    // Both bills are saved first and then approved at the same time on two separate connections.
    // Each asks for 60 against a balance of 100, so at most one can succeed. finished reports
    // whether both calls returned.
    const auto results = RaceOnTwoConnections<Outcome>(
        t->params, t->dbname,
        [&](const QSqlDatabase& c, int i) {
            return ApproveBill(c, QStringLiteral("XSCK"), i == 0 ? a : b, who);
        },
        &finished);
    QVERIFY(finished);
    // Exactly one approval must succeed. The loser is refused for insufficient stored value rather
    // than failing any other way, and only one 60 comes off, leaving 40 with one HYJS row.
    QVERIFY2(results[0].ok != results[1].ok,
             qPrintable(results[0].message + QLatin1Char('\n') + results[1].message));
    QCOMPARE((results[0].ok ? results[1] : results[0]).message,
             QStringLiteral("储值余额小于收款金额，无法审核！请重新录入！"));
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), 40.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_BankAllList WHERE billtypenum = 'HYJS'"), 1.0);
}

// A member step that fails (here the accounts ledger refuses the
// stored-value row) rolls the whole approval back.
void TestMemberEngine::failedMemberStepLeavesNothing()
{
    const int id = type(with(kStoredType, {{"IsJf", 1}, {"IsJfcs", 1}, {"JFCSFen", 3}}));
    issue(QStringLiteral("M1"), id, 100, 100);
    const QString out = sale(QStringLiteral("XSCK"), {{"GetSum", 60}, {"IsCzGet", 1}},
                             {line("GS00001", 8, 10)}, false);
    QVERIFY2(!out.isEmpty(), qPrintable(m_error));
    const double ledgerRows = num("SELECT COUNT(*) FROM V_GoodsAllList");
    // Renaming the account rows' Cardnum column makes the stored-value account row fail to insert
    // during approval. This forces a failure after the earlier steps of the approval have already
    // run.
    MustExec(db(), QStringLiteral("ALTER TABLE V_BankAllList RENAME COLUMN Cardnum TO Card2"));
    // Everything the approval did before the failing step must be rolled back: the approved flag,
    // the goods ledger rows, the member rows, the stored value and the points.
    const Outcome o = ApproveBill(db(), QStringLiteral("XSCK"), out, who);
    QVERIFY(!o.ok);
    QCOMPARE(num("SELECT IsSh FROM B_GoodsOut WHERE Billnum = ?", {out}), 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), ledgerRows);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Billnum = ?", {out}), 0.0);
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), 100.0);
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M1'"), 0.0);
}

// ---------------------------------------------------------------- operations

void TestMemberEngine::issueCard_data()
{
    QTest::addColumn<QVariantMap>("cols");
    QTest::addColumn<double>("received");
    QTest::addColumn<double>("stored");     // as the dialog proposes it
    QTest::addColumn<double>("czsum");      // the card's stored value
    QTest::addColumn<double>("jfsum");      // points of the receipt
    QTest::addColumn<QStringList>("codes"); // ledger rows, in order
    const QVariantMap cz = with(kStoredType, {{"IsJf", 1},
                                              {"IsJfcs", 1},
                                              {"JFCSFen", 1},
                                              {"IsCzjf", 1},
                                              {"Czjfsum", 100},
                                              {"CzjfFen", 5}});
    // Tiers give 100 → +10 and 500 → +80. For 300 the highest tier reached is 100, so 310 is
    // credited; 500 reaches its own tier, so 580. Recharge points are 5 per 100 received, giving
    // 15 and 25.
    QTest::newRow("tier 100") << cz << 300.0 << 310.0 << 310.0 << 15.0
                              << QStringList{"kk", "czadd", "sk", "jfadd"};
    QTest::newRow("tier 500") << cz << 500.0 << 580.0 << 580.0 << 25.0
                              << QStringList{"kk", "czadd", "sk", "jfadd"};
    // 99 reaches no tier, so 99 is credited. Its points, 99 × 5 / 100 = 4.95, round to 5.
    QTest::newRow("below every tier")
        << cz << 99.0 << 99.0 << 99.0 << 5.0 << QStringList{"kk", "czadd", "sk", "jfadd"};
    // A type sold for 20 with only a discount: StoredValueFor proposes the 20 received, but the
    // card gets no stored value and no points. The ledger gets only the issue (kk) and receipt
    // (sk) rows.
    QTest::newRow("sold, no stored value") << QVariantMap{{"Membertype", "售卡"},
                                                          {"XSsum", 20},
                                                          {"IsZK", 1},
                                                          {"IsZKlu", 1},
                                                          {"ZKluSum", 95}}
                                           << 20.0 << 20.0 << 0.0 << 0.0 << QStringList{"kk", "sk"};
}

void TestMemberEngine::issueCard()
{
    QFETCH(QVariantMap, cols);
    QFETCH(double, received);
    QFETCH(double, stored);
    QFETCH(double, czsum);
    QFETCH(double, jfsum);
    QFETCH(QStringList, codes);
    // The tiers are passed for every row; they only act on the stored-value type.
    const int id = type(cols, {{100, 10, {}}, {500, 80, {}}});
    QVERIFY(id);
    // The value proposed for the received amount must equal what the card is then credited with in
    // every row, because the test passes it straight back in.
    QCOMPARE(::Members::StoredValueFor(db(), id, received), stored);
    issue(QStringLiteral("M1"), id, received, stored, QStringLiteral("1"));
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), czsum);
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M1'"), jfsum);
    QCOMPARE(num("SELECT SkAllSum FROM Z_Member WHERE Cardnum = 'M1'"), received);
    QStringList got;
    // Autoid order is insertion order, so the list checks the sequence of ledger rows, not only
    // which ones exist.
    QSqlQuery q = RunQuery(db(), QStringLiteral("SELECT Cztypenum FROM B_Member ORDER BY Autoid"));
    while (q.next())
        got << q.value(0).toString();
    QCOMPARE(got, codes);
    QCOMPARE(num("SELECT GetSum FROM V_BankAllList WHERE billtypenum = 'HYSK'"), received);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), received);
    // The password is stored as an Argon2id hash string and still verifies against the clear text
    // 1.
    QVERIFY(str("SELECT CardPsw FROM Z_Member").startsWith(QStringLiteral("$argon2id$")));
    QVERIFY(::Members::CheckCardPassword(db(), QStringLiteral("M1"), QStringLiteral("1")));
    // The card number and the customer are taken.
    ::Members::Money none;
    // The card number M1 is already in use, so the issue is refused before the customer or the
    // money is looked at.
    QCOMPARE(::Members::IssueCard(db(), {{"Cardnum", "M1"}, {"Membertypenum", id}}, none, {}, "A")
                 .message,
             QStringLiteral("会员卡号已存在，请重新录入！"));
    // A new number for a customer who already holds M1 is refused, and the message names the card
    // that holds the customer.
    QCOMPARE(::Members::IssueCard(
                 db(), {{"Cardnum", "M2"}, {"Membertypenum", id}, {"Linkkhnum", "KH00001"}}, none,
                 {}, "A")
                 .message,
             QStringLiteral("所选客户已关联其他会员卡,请选择其他客户！！\r\r关联卡号：M1"));
}

// A card type and a card issued at a given moment, as the sample issues
// its cards in its month, carry that moment in every row they stamp; given
// none, as the windows give none, the server's time.
void TestMemberEngine::issueAtAGivenMoment_data()
{
    QTest::addColumn<QDateTime>("at");
    QTest::newRow("a moment given") << QDateTime(QDate(2024, 1, 3), QTime(9, 30, 15));
    QTest::newRow("the server's time") << QDateTime();
}

void TestMemberEngine::issueAtAGivenMoment()
{
    QFETCH(QDateTime, at);
    // The server's time is read before and after the calls, so stamps made without a given moment
    // can be checked to fall between the two readings.
    const QString before = GetServerTimeOn(db());
    const Outcome t = ::Members::SaveCardType(db(),
                                              with(kStoredType, {{"IsJf", 1},
                                                                 {"IsJfcs", 1},
                                                                 {"JFCSFen", 1},
                                                                 {"IsCzjf", 1},
                                                                 {"Czjfsum", 100},
                                                                 {"CzjfFen", 5},
                                                                 {"IsYxq", 1},
                                                                 {"CardYxq", 30}}),
                                              {}, {}, QStringLiteral("Admin"), at);
    QVERIFY2(t.ok, qPrintable(t.message));
    // Money received 100 and credited 100 into BK00001. This produces the receipt rows and,
    // through the recharge points rule, the points row that the count at the end expects.
    const ::Members::Money paid{100, 100, QStringLiteral("BK00001"), QStringLiteral("基本户")};
    const Outcome o = ::Members::IssueCard(
        db(), {{"Cardnum", "M1"}, {"Membertypenum", t.billnum.toInt()}, {"Hyname", "张三"}}, paid,
        {}, QStringLiteral("Admin"), at);
    QVERIFY2(o.ok, qPrintable(o.message));
    const QString after = GetServerTimeOn(db());
    // The days stamped (the issue date is a day, whatever its column's
    // type) and the times.
    const char* const days[] = {
        "SELECT crdate FROM Z_Member",
        "SELECT YxSdate FROM Z_Member",
        "SELECT Billdate FROM V_BankAllList WHERE billtypenum = 'HYSK'",
    };
    const char* const times[] = {
        "SELECT Creatdate FROM Z_Membertype",
        "SELECT Indate FROM B_Member",
        "SELECT indate FROM V_BankAllList WHERE billtypenum = 'HYSK'",
        "SELECT shdate FROM V_BankAllList WHERE billtypenum = 'HYSK'",
        "SELECT Indate FROM Sys_logs WHERE Modname = '会员资料'",
    };
    // Fixed-width timestamps in this format sort as text in time order, which is what makes the >=
    // and <= comparisons with the server readings valid.
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    int seen = 0;
    // Days are compared as ISO dates. Without a given moment each must fall within the server's
    // days read before and after the calls. For example, if before is 2024-01-05 23:59:59 and
    // after is 2024-01-06 00:00:01, either day passes.
    for (const char* sql : days)
        for (const QVariant& v : values(db(), sql)) {
            ++seen;
            const QString got = StoredDate(v).toString(Qt::ISODate);
            if (at.isValid())
                QVERIFY2(got == at.date().toString(Qt::ISODate), sql);
            else
                QVERIFY2(got >= before.left(10) && got <= after.left(10), sql);
        }
    for (const char* sql : times)
        for (const QVariant& v : values(db(), sql)) {
            ++seen;
            // A timestamp column on PostgreSQL, text on SQLite.
            const QString got =
                v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(format) : v.toString();
            if (at.isValid())
                QVERIFY2(got == at.toString(format), sql);
            else
                QVERIFY2(got >= before && got <= after, sql);
        }
    // The type, the card's issue and the start of its validity, four
    // ledger rows (issue, stored value, money, the money's points), the
    // receipt's date and times, and the log row.
    QCOMPARE(seen, 11);
    // Validity of 30 days runs from the issue day: a moment of 2024-01-03 gives 2024-02-02.
    const QDate from = at.isValid() ? at.date() : QDate::fromString(before.left(10), Qt::ISODate);
    QCOMPARE(StoredDate(ScalarOn(db(), QStringLiteral("SELECT YxEdate FROM Z_Member"))),
             from.addDays(30));
}

void TestMemberEngine::storedValueAndPoints()
{
    const int id = type(with(kStoredType, {{"IsJf", 1}, {"IsJfcs", 1}, {"JFCSFen", 1}}));
    issue(QStringLiteral("M1"), id);
    const QString u = QStringLiteral("A");
    ::Members::Money m{50, 55, QStringLiteral("BK00001"), QStringLiteral("基本户")};
    // 50 received and 55 credited, so a top-up can credit more than it takes in. SkAllSum records
    // the 50 received and Czsum the 55 credited.
    QVERIFY(::Members::TopUp(db(), QStringLiteral("M1"), m, {}, u).ok);
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), 55.0);
    QCOMPARE(num("SELECT SkAllSum FROM Z_Member WHERE Cardnum = 'M1'"), 50.0);
    // −55.01 would leave −0.01, so it is refused; −55 brings the card exactly to 0, which is
    // allowed.
    QCOMPARE(::Members::AdjustStoredValue(db(), QStringLiteral("M1"), -55.01, {}, u).message,
             QStringLiteral("调整后金额不能小于0！"));
    QVERIFY(::Members::AdjustStoredValue(db(), QStringLiteral("M1"), -55, {}, u).ok);
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), 0.0);
    QCOMPARE(::Members::AdjustPoints(db(), QStringLiteral("M1"), -1, {}, u).message,
             QStringLiteral("调整后积分不能小于0！"));
    QCOMPARE(::Members::AdjustPoints(db(), QStringLiteral("M1"), 0, {}, u).message,
             QStringLiteral("调整积分不能为0！"));
    QVERIFY(::Members::AdjustPoints(db(), QStringLiteral("M1"), 7, {}, u).ok);
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M1'"), 7.0);
    QCOMPARE(::Members::TopUp(db(), QStringLiteral("X9"), m, {}, u).message,
             QStringLiteral("无此卡号会员！请重新录入！"));
    // A points-only type holds no stored value.
    const int pts = type(pointsType("积分卡", {{"IsJfcs", 1}, {"JFCSFen", 1}}));
    // The second card goes to KH00002 because KH00001 already holds M1.
    issue(QStringLiteral("M2"), pts, 0, 0, {}, "KH00002");
    QCOMPARE(::Members::TopUp(db(), QStringLiteral("M2"), m, {}, u).message,
             QStringLiteral("当前会员卡类型为：\" 积分卡 \" 无储值功能！ 无法完成操作！"));
}

void TestMemberEngine::cardOperations()
{
    // Cards of this type are valid for 365 days, so a card can be expired later by moving its end
    // date, and renewal has a period to extend.
    const int id = type(with(kStoredType, {{"IsYxq", 1}, {"CardYxq", 365}}));
    issue(QStringLiteral("M1"), id, 0, 0, QStringLiteral("9"));
    const QString u = QStringLiteral("A");
    const QString m1 = QStringLiteral("M1");
    // Operations that take a password check it first, so the wrong password 8 refuses reporting
    // the card lost.
    QCOMPARE(
        ::Members::ReportLost(db(), m1, {}, QStringLiteral("8"), u).message,
        QStringLiteral("会员卡密码错误！无法执行操作！\r\r如确认会员为本人，可重置密码后再试！"));
    QVERIFY(::Members::ReportLost(db(), m1, QStringLiteral("丢了"), QStringLiteral("9"), u).ok);
    // A lost card can only be recovered.
    const QString lost = QStringLiteral("当前卡状态为：\" 挂失 \"无法执行");
    QCOMPARE(::Members::ReportLost(db(), m1, {}, QStringLiteral("9"), u).message,
             lost + QStringLiteral("挂失处理！"));
    QCOMPARE(::Members::ChangeCard(db(), m1, QStringLiteral("M2"), QStringLiteral("9"), u).message,
             lost + QStringLiteral("换卡操作！"));
    QCOMPARE(::Members::Renew(db(), m1, 30, 0, {}, u).message, lost + QStringLiteral("续卡操作！"));
    QCOMPARE(::Members::TakeBack(db(), m1, {}, QStringLiteral("9"), u).message,
             lost + QStringLiteral("退卡操作！"));
    // Recovering is the one operation a lost card allows. Recovering again is refused because the
    // card is normal by then.
    QVERIFY(::Members::Recover(db(), m1, {}, u).ok);
    QCOMPARE(::Members::Recover(db(), m1, {}, u).message,
             QStringLiteral("当前卡状态为：\" 正常 \"无法执行解挂处理！"));
    // An expired card is renewed from its end date, even into the past.
    MustExec(db(), QStringLiteral("UPDATE Z_Member SET YxEdate = '2024-01-10'"));
    // Setting the end date to 2024-01-10 puts it before the server's date, so the check expires
    // the card.
    QVERIFY(EM::CheckCardExpiry(db(), m1));
    ::Members::Money paid{30, 0, QStringLiteral("BK00001"), QStringLiteral("基本户")};
    // Renewal extends from the old end date, not from today: 2024-01-10 + 30 days = 2024-02-09. It
    // sets the card back to state 1 and records the 30 received in SkAllSum.
    QVERIFY(::Members::Renew(db(), m1, 30, 5, paid, u).ok);
    QCOMPARE(str("SELECT YxEdate FROM Z_Member").left(10), QStringLiteral("2024-02-09"));
    QCOMPARE(num("SELECT Ztnum FROM Z_Member"), 1.0);
    QCOMPARE(num("SELECT SkAllSum FROM Z_Member"), 30.0);
    // Passwords: the old one is verified, a reset needs none.
    QCOMPARE(
        ::Members::ChangePassword(db(), m1, QStringLiteral("x"), QStringLiteral("y"), u).message,
        QStringLiteral("原密码错误！请重新录入！"));
    QVERIFY(::Members::ChangePassword(db(), m1, QStringLiteral("9"), QStringLiteral("7"), u).ok);
    QVERIFY(::Members::CheckCardPassword(db(), m1, QStringLiteral("7")));
    QVERIFY(::Members::ResetPassword(db(), m1, {}, u).ok);
    QCOMPARE(str("SELECT CardPsw FROM Z_Member"), QString());
    // Operations on the card write rows to the log under 会员操作; five are expected by this point.
    QCOMPARE(num("SELECT COUNT(*) FROM Sys_logs WHERE Modname = '会员操作'"), 5.0);
}

// A password that cannot be hashed refuses the issue, change or reset with
// a message; the card keeps its password (an empty one would open it to
// anyone). An old clear-text password that opens the card stays as it is.
void TestMemberEngine::passwordHashingFailureRefuses()
{
    // M1 gets a real hash for password 9, and M2 then gets a value produced by ScrambleText, so
    // both stored password forms are present before hashing is made to fail.
    const int id = type(kStoredType);
    issue(QStringLiteral("M1"), id, 0, 0, QStringLiteral("9"));
    const QString hash = str("SELECT CardPsw FROM Z_Member WHERE Cardnum = 'M1'");
    issue(QStringLiteral("M2"), id, 0, 0, {}, "KH00002");
    const QString scrambled = ScrambleText(QStringLiteral("old")); // the old rule
    MustExec(db(), QStringLiteral("UPDATE Z_Member SET CardPsw = ? WHERE Cardnum = 'M2'"),
             {scrambled});
    // Turns hash failure on for the rest of this test and back off in the destructor. The switch
    // is reset even when a failed check returns from the slot early, so later tests hash normally.
    struct Failing
    {
        Failing() { FailPasswordHashingForTests(true); }
        ~Failing() { FailPasswordHashingForTests(false); }
    } failing;
    const QString u = QStringLiteral("Admin");
    // The issue is refused with the hashing message, and no M3 row may be left behind.
    const Outcome issued =
        ::Members::IssueCard(db(), {{"Cardnum", "M3"}, {"Membertypenum", id}, {"Hyname", "李四"}},
                             {}, QStringLiteral("1"), u);
    QCOMPARE(issued.message, PasswordHashFailedText());
    QCOMPARE(num("SELECT COUNT(*) FROM Z_Member WHERE Cardnum = 'M3'"), 0.0);
    const Outcome changed = ::Members::ChangePassword(db(), QStringLiteral("M1"),
                                                      QStringLiteral("9"), QStringLiteral("7"), u);
    QCOMPARE(changed.message, PasswordHashFailedText());
    const Outcome reset =
        ::Members::ResetPassword(db(), QStringLiteral("M1"), QStringLiteral("7"), u);
    QCOMPARE(reset.message, PasswordHashFailedText());
    QCOMPARE(str("SELECT CardPsw FROM Z_Member WHERE Cardnum = 'M1'"), hash);
    // The scrambled password still opens M2, and the stored value is left exactly as it was, since
    // hashing is failing.
    QVERIFY(::Members::CheckCardPassword(db(), QStringLiteral("M2"), QStringLiteral("old")));
    QCOMPARE(str("SELECT CardPsw FROM Z_Member WHERE Cardnum = 'M2'"), scrambled);
}

void TestMemberEngine::changeCardRenamesEverything()
{
    // A holds 100 and B exists only to make its number already taken. The approved sale paid 10
    // from A, so A has bill and account rows for the rename to carry over.
    const int id = type(kStoredType);
    issue(QStringLiteral("A"), id, 100, 100);
    issue(QStringLiteral("B"), id, 0, 0, {}, "KH00002");
    const QString out =
        sale(QStringLiteral("XSCK"), {{"GetSum", 10}, {"IsCzGet", 1}}, {line("GS00001", 1, 10)});
    QVERIFY2(!out.isEmpty(), qPrintable(m_error));
    const QString u = QStringLiteral("U");
    QCOMPARE(::Members::ChangeCard(db(), QStringLiteral("A"), QStringLiteral("B"), {}, u).message,
             QStringLiteral("新卡卡号已被使用请重新录入！"));
    // Numbers are compared without regard to case, so a is the same as A and is refused.
    QCOMPARE(::Members::ChangeCard(db(), QStringLiteral("A"), QStringLiteral("a"), {}, u).message,
             QStringLiteral("新卡卡号不能与原卡卡号相同！"));
    // After the change no row in the ledger, the bill, the account rows or the card table may
    // still say A.
    QVERIFY(::Members::ChangeCard(db(), QStringLiteral("A"), QStringLiteral("C"), {}, u).ok);
    for (const char* table : {"B_Member", "B_GoodsOut", "V_BankAllList", "Z_Member"})
        QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Cardnum = 'A'")
                         .arg(QLatin1String(table))),
                 0.0);
    // All of the card's ledger rows, from the issue and from the sale, now carry C.
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Cardnum = 'C'"), 5.0);
    // The bill follows the card: it can be unapproved under the new number.
    const Outcome o = UnapproveBill(db(), QStringLiteral("XSCK"), out, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'C'"), 100.0);
}

void TestMemberEngine::takeBack()
{
    const int id = type(kStoredType);
    issue(QStringLiteral("A"), id, 100, 100);
    ::Members::Money refund{40, 0, QStringLiteral("BK00001"), {}};
    // Taking back A pays 40 out of BK00001, so the balance goes from 100 to 60 through an HYTK
    // row, and the card row is deleted.
    QVERIFY(::Members::TakeBack(db(), QStringLiteral("A"), refund, {}, QStringLiteral("U")).ok);
    QCOMPARE(num("SELECT COUNT(*) FROM Z_Member"), 0.0);
    // The card's history is kept under the number A-T. Three of its four ledger rows are marked
    // Istk 1, and one more row is the take-back itself, so the number A is free for reuse.
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Cardnum = 'A-T' AND Istk = 1"), 3.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Cardnum = 'A-T'"), 4.0);
    QCOMPARE(num("SELECT PaySum FROM V_BankAllList WHERE billtypenum = 'HYTK' AND Cardnum = 'A-T'"),
             40.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 60.0);
    // The number is free again and starts a fresh history.
    issue(QStringLiteral("A"), id);
    // Reissuing A without money writes just the issue row and starts a fresh card with no stored
    // value; the old history stays under A-T.
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Cardnum = 'A'"), 1.0);
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'A'"), 0.0);
}

void TestMemberEngine::cardTypeRefusals_data()
{
    QTest::addColumn<QVariantMap>("cols");
    QTest::addColumn<QString>("refusal");
    // Each row tries a second type after the stored-value type created in cardTypeRefusals(). This
    // is why a second 储值卡 counts as a duplicate name.
    QTest::newRow("no name") << QVariantMap{{"IsCZ", 1}}
                             << QStringLiteral("必须录入会员卡类型名称！");
    QTest::newRow("taken name") << QVariantMap{{"Membertype", "储值卡"}, {"IsCZ", 1}}
                                << QStringLiteral("会员卡类型名称重复，请重新录入！");
    QTest::newRow("no feature") << QVariantMap{{"Membertype", "空卡"}}
                                << QStringLiteral("选择至少一种会员卡功能类型！");
    QTest::newRow("points by amount without amount")
        << QVariantMap{{"Membertype", "x"}, {"IsJf", 1}, {"IsJfje", 1}, {"JfjeFen", 1}}
        << QStringLiteral("按消费金额积分时必须录入消费金额值");
    QTest::newRow("rate above 100")
        << QVariantMap{{"Membertype", "x"}, {"IsZK", 1}, {"IsZKlu", 1}, {"ZKluSum", 100.01}}
        << QStringLiteral("折扣率不能大于100,不能等于0");
    // Only the editor's key filter kept "-" out: the operation refuses it.
    QTest::newRow("negative rate")
        << QVariantMap{{"Membertype", "x"}, {"IsZK", 1}, {"IsZKlu", 1}, {"ZKluSum", -5}}
        << QStringLiteral("折扣率不能大于100,不能等于0");
    // 0.004 is above zero but is kept as 0 once stored, so it is refused like 0. 0.01 is the
    // smallest rate accepted, 100 is accepted, and 100.01 is refused.
    QTest::newRow("rate of 0 once stored")
        << QVariantMap{{"Membertype", "x"}, {"IsZK", 1}, {"IsZKlu", 1}, {"ZKluSum", 0.004}}
        << QStringLiteral("折扣率不能大于100,不能等于0");
    QTest::newRow("smallest rate")
        << QVariantMap{{"Membertype", "x"}, {"IsZK", 1}, {"IsZKlu", 1}, {"ZKluSum", 0.01}}
        << QString();
    QTest::newRow("rate of 100") << QVariantMap{{"Membertype", "x"},
                                                {"IsZK", 1},
                                                {"IsZKlu", 1},
                                                {"ZKluSum", 100}}
                                 << QString();
    QTest::newRow("upgrade without threshold")
        << QVariantMap{{"Membertype", "x"}, {"IsJf", 1},       {"IsJfcs", 1},
                       {"JFCSFen", 1},      {"IsJFAutoup", 1}, {"JfUpMembertypeId", 1}}
        << QStringLiteral("按积分自动升级卡时必须录入升级分值");
    QTest::newRow("validity without days")
        << QVariantMap{{"Membertype", "x"}, {"IsCZ", 1}, {"IsYxq", 1}}
        << QStringLiteral("使用有效期时必须录入有效天数");
}

void TestMemberEngine::cardTypeRefusals()
{
    QFETCH(QVariantMap, cols);
    QFETCH(QString, refusal);
    // Creates the first type, so a refusal leaves the count at 1 and an accepted row makes it 2.
    QVERIFY(type(kStoredType));
    const Outcome o = ::Members::SaveCardType(db(), cols, {}, {}, QStringLiteral("A"));
    QCOMPARE(o.message, refusal);
    QCOMPARE(num("SELECT COUNT(*) FROM Z_Membertype"), refusal.isEmpty() ? 2.0 : 1.0);
    // A type with cards is not deleted, nor renamed.
    const int id = int(num("SELECT MIN(Autoid) FROM Z_Membertype"));
    issue(QStringLiteral("M1"), id);
    // The lowest Autoid is the type created first, which now has a card, so deleting it is
    // refused.
    QCOMPARE(::Members::DeleteCardType(db(), id, QStringLiteral("A")).message,
             QStringLiteral("该会员卡类别包含会员信息，不能删除！"));
}

void TestMemberEngine::oneCardNumberTwoOperators()
{
    const int id = type(kStoredType);
    bool finished = false;
    // Two connections issue the same number M1 at the same time to different customers, so the
    // customer check cannot be what stops the second one.
    const auto results = RaceOnTwoConnections<Outcome>(
        t->params, t->dbname,
        [&](const QSqlDatabase& c, int i) {
            return ::Members::IssueCard(c,
                                        {{"Cardnum", "M1"},
                                         {"Membertypenum", id},
                                         {"Linkkhnum", i == 0 ? "KH00001" : "KH00002"}},
                                        {}, {}, QStringLiteral("A"));
        },
        &finished);
    QVERIFY(finished);
    QVERIFY2(results[0].ok != results[1].ok,
             qPrintable(results[0].message + QLatin1Char('\n') + results[1].message));
    // The loser must see the duplicate-number message, and the winner's single issue row is the
    // only ledger row; no money was received, so there is only the kk row.
    QCOMPARE((results[0].ok ? results[1] : results[0]).message,
             QStringLiteral("会员卡号已存在，请重新录入！"));
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member"), 1.0);
}

void TestMemberEngine::busyCard_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("table"); // on the server, the one whose changes give way
    QTest::addColumn<QString>("verb");
    QTest::newRow("top-up") << "top-up"
                            << "Z_Member"
                            << "储值";
    QTest::newRow("top-up paid into an account") << "top-up paid"
                                                 << "Z_Bank"
                                                 << "储值";
    QTest::newRow("stored-value adjustment") << "adjustment"
                                             << "Z_Member"
                                             << "调整储值";
    QTest::newRow("report lost") << "report lost"
                                 << "Z_Member"
                                 << "挂失";
    QTest::newRow("take back with a refund") << "take back"
                                             << "Z_Bank"
                                             << "退卡";
    QTest::newRow("issue") << "issue"
                           << "Z_Member"
                           << "开卡";
}

// Other operators keep the card or the account through all the tries of a
// member operation: the operator reads that they are busy, with the
// operation's own verb, and nothing of the operation stays.
void TestMemberEngine::busyCard()
{
    QFETCH(QString, operation);
    QFETCH(QString, table);
    QFETCH(QString, verb);
    const int id = type(kStoredType);
    issue(QStringLiteral("M1"), id, 20, 20);
    // Summarises everything an operation could change: each card's number, state and whole stored
    // value, the ledger and account row counts, and the bank balance. Numbers are cast to integer
    // text so both backends produce the same string.
    auto books = [&] {
        QStringList out;
        QSqlQuery q = RunQuery(db(), QStringLiteral("SELECT Cardnum || ':' || CAST(Ztnum AS TEXT) "
                                                    "|| ':' || CAST(CAST(Czsum AS INTEGER) AS "
                                                    "TEXT) FROM Z_Member ORDER BY Cardnum"));
        while (q.next())
            out << q.value(0).toString();
        out << str("SELECT CAST(COUNT(*) AS TEXT) FROM B_Member")
            << str("SELECT CAST(COUNT(*) AS TEXT) FROM V_BankAllList")
            << str("SELECT CAST(CAST(BankBal AS INTEGER) AS TEXT) FROM Z_Bank");
        return out.join(QLatin1Char(' '));
    };
    const QString before = books();
    const QString u = QStringLiteral("A"), m1 = QStringLiteral("M1");
    const ::Members::Money paid{10, 10, QStringLiteral("BK00001"), QStringLiteral("基本户")};
    Outcome o;
    {
        // While busy exists, another connection holds the named table, so the operation below runs
        // against that lock through all its tries. Its scope ends before the checks, which
        // releases the lock so books() can read.
        const BusyDatabase busy(*t, db(), table);
        QVERIFY2(busy.error.isEmpty(), qPrintable(busy.error));
        // Operations that move no money need only the card row, which is why they lock Z_Member.
        // The paid top-up and the take-back with a refund touch the bank account, so Z_Bank is the
        // table held for them.
        if (operation == QLatin1String("top-up"))
            o = ::Members::TopUp(db(), m1, {0, 10, {}, {}}, {}, u);
        else if (operation == QLatin1String("top-up paid"))
            o = ::Members::TopUp(db(), m1, paid, {}, u);
        else if (operation == QLatin1String("adjustment"))
            o = ::Members::AdjustStoredValue(db(), m1, -5, {}, u);
        else if (operation == QLatin1String("report lost"))
            o = ::Members::ReportLost(db(), m1, {}, {}, u);
        else if (operation == QLatin1String("take back"))
            o = ::Members::TakeBack(db(), m1, paid, {}, u);
        else
            o = ::Members::IssueCard(db(), {{"Cardnum", "M2"}, {"Membertypenum", id}}, {}, {}, u);
    }
    // Each operation must give up, name its own verb in the busy message, and leave every part of
    // books() as it was before the call.
    QVERIFY(!o.ok);
    QCOMPARE(o.message, QStringLiteral("会员卡或其所用的账户、商品正被其他用户处理，未能") + verb +
                            QStringLiteral("，请稍后再试！"));
    QCOMPARE(books(), before);
}

// Runs the tests without a GUI application object; the .moc include supplies the meta-object code
// that Q_OBJECT needs for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMemberEngine)
#include "tst_memberengine.moc"
