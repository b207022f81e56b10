#include "BillLines.h"
#include "Engine.h"
#include "EngineShop.h"
#include "LockConflicts.h"
#include "MemberOps.h"
#include "PointsOps.h"
#include "Race.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QTest>

// The member operations beside the bills of other operators: each takes the
// rows of the accounts and goods it moves before the card, in the engine's
// one lock order, so that a top-up and a sale to the card's customer paid
// into the same account queue on the rows instead of deadlocking.
using namespace Engine;
using namespace TestLines;

namespace {
// One statement of another operator's transaction on one row: the text
// with one bound code.
struct Step
{
    const char* sql = nullptr;
    const char* code = nullptr;
};

// The server's error of the step in `db`'s open transaction, empty when it
// ran.
QString run(const QSqlDatabase& db, const Step& s)
{
    QSqlError e;
    if (!ExecSqlOn(db, QString::fromUtf8(s.sql), {QString::fromLatin1(s.code)}, nullptr, &e))
        return e.text();
    return {};
}

// The rows as a posting holds them: a balance row against other balance
// changes, a stock row as the approval's settling does, a card whole.
const Step kAccount{"SELECT 1 FROM Z_Bank WHERE Banknum = ? FOR NO KEY UPDATE", "BK00001"};
const Step kStock{"SELECT 1 FROM V_Stock WHERE Goodsnum = ? FOR NO KEY UPDATE", "GS00001"};
const Step kCard{"SELECT 1 FROM Z_Member WHERE Cardnum = ? FOR UPDATE", "M1"};
// A sale to the card's customer being approved: the approval holds its
// own header first of all.
const Step kSaleHeader{"SELECT 1 FROM B_GoodsOut WHERE Cardnum = ? FOR NO KEY UPDATE", "M1"};
// Another operator issuing card M2 into the same account.
const Step kNewCard{"INSERT INTO Z_Member (Cardnum, Ztnum, ztname) VALUES (?, 1, '正常')", "M2"};

constexpr int kOperators = 8; // of each kind
constexpr int kEach = 2;      // actions of each operator
constexpr double kTopUp = 10, kSale = 15;

// What one operator's actions left: the refusals, as the operator saw them.
struct Done
{
    QString message; // the connection could not be opened
    QStringList failures;
    int pid = 0; // the connection's server process
};
} // namespace

Q_DECLARE_METATYPE(Step)

class TestMemberLocks : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void rowsInTheEngineOrder_data();
    void rowsInTheEngineOrder();
    void topUpsBesideCardSales_data();
    void topUpsBesideCardSales();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {}) const
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    std::unique_ptr<TestDb> t;
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    const QString m_user = QStringLiteral("Admin");
    const ::Members::Money m_paid{kTopUp, kTopUp, QStringLiteral("BK00001"),
                                  QStringLiteral("基本户")};
    int m_type = 0;
    qint64 m_redeemable = 0;
};

void TestMemberLocks::init()
{
    InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    SeedEngineShop(db(), 0);
    Bill in{QStringLiteral("CGRK"),
            {},
            {{"Billdate", "2024-01-02"}, {"GysNum", "SP00001"}, {"InBilltypenum", 0}},
            {line("GS00001", 500, 5)}};
    Outcome o = SaveBill(db(), in, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    o = ApproveBill(db(), QStringLiteral("CGRK"), in.billnum, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    // Stored value, points for each sale, a term to renew.
    o = ::Members::SaveCardType(db(),
                                {{"Membertype", "储值卡"},
                                 {"IsCZ", 1},
                                 {"IsJf", 1},
                                 {"IsJfcs", 1},
                                 {"JFCSFen", 2},
                                 {"IsYxq", 1},
                                 {"CardYxq", 365}},
                                {}, {}, m_user);
    QVERIFY2(o.ok, qPrintable(o.message));
    m_type = o.billnum.toInt();
    o = ::Members::IssueCard(
        db(), {{"Cardnum", "M1"}, {"Membertypenum", m_type}, {"Linkkhnum", "KH00001"}}, m_paid, {},
        m_user);
    QVERIFY2(o.ok, qPrintable(o.message));
    o = ::Members::AdjustPoints(db(), QStringLiteral("M1"), 100, {}, m_user);
    QVERIFY2(o.ok, qPrintable(o.message));
    o = ::Members::SaveRedeemableGoods(
        db(), {{0, qint64(num("SELECT Autoid FROM Z_GoodsUnits WHERE Goodsnum = 'GS00001'")), 5}},
        m_user);
    QVERIFY2(o.ok, qPrintable(o.message));
    m_redeemable = qint64(num("SELECT Autoid FROM Z_MemberDhGoods"));
    // A sale to the card's customer, saved and waiting for its approval.
    Bill sale{QStringLiteral("XSCK"),
              {},
              {{"Billdate", "2024-01-05"}, {"KhNum", "KH00001"}},
              {line("GS00001", 1, 10)}};
    o = SaveBill(db(), sale, who);
    QVERIFY2(o.ok, qPrintable(o.message));
}

void TestMemberLocks::cleanup()
{
    t.reset();
}

void TestMemberLocks::rowsInTheEngineOrder_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<Step>("held");
    QTest::addColumn<Step>("then");
    QTest::addColumn<QString>("refusal"); // empty: the operation goes through
    QTest::newRow("top-up paid into an account") << "top-up" << kAccount << kCard << QString();
    QTest::newRow("renewal with a fee") << "renew" << kAccount << kCard << QString();
    QTest::newRow("take-back with a refund") << "take back" << kAccount << kCard << QString();
    QTest::newRow("points redemption") << "redeem" << kStock << kCard << QString();
    // The bills that name the card are renamed before the card is locked.
    QTest::newRow("take-back beside an approval of a sale on the card")
        << "take back" << kSaleHeader << kCard << QString();
    QTest::newRow("card change beside an approval of a sale on the card")
        << "change card" << kSaleHeader << kCard << QString();
    // The other issues the same number first: the issue then finds it.
    QTest::newRow("issue with a deposit")
        << "issue" << kAccount << kNewCard << QStringLiteral("会员卡号已存在，请重新录入！");
}

// Another operator's posting holds the account (or the stock) a member
// operation moves, so the operation waits; the other then takes the card,
// as a sale to the card's customer does after its account. An operation
// that took the card before the account would hold it now: the two would
// deadlock, and the server would count it, even though the operation goes
// through on a retry.
void TestMemberLocks::rowsInTheEngineOrder()
{
    if (!TestDb::UsingPg())
        QSKIP("row locks are the server's");
    QFETCH(QString, operation);
    QFETCH(Step, held);
    QFETCH(Step, then);
    QFETCH(QString, refusal);
    const QString m1 = QStringLiteral("M1");
    const qint64 deadlocks = ServerDeadlocks(db());
    Outcome o;
    int pid = 0;
    const QString e = MeetOther(
        *t, db(), [&](const QSqlDatabase& other) { return run(other, held); },
        [&](const QSqlDatabase& other) { return run(other, then); },
        [&](const QSqlDatabase& c) {
            if (operation == QLatin1String("top-up"))
                o = ::Members::TopUp(c, m1, m_paid, {}, m_user);
            else if (operation == QLatin1String("renew"))
                o = ::Members::Renew(c, m1, 30, 0, m_paid, m_user);
            else if (operation == QLatin1String("take back"))
                o = ::Members::TakeBack(c, m1, m_paid, {}, m_user);
            else if (operation == QLatin1String("change card"))
                o = ::Members::ChangeCard(c, m1, QStringLiteral("M3"), {}, m_user);
            else if (operation == QLatin1String("redeem"))
                o = ::Members::Redeem(c, m1, {{m_redeemable, QStringLiteral("CK00001"), {}, 2, {}}},
                                      {}, who);
            else
                o = ::Members::IssueCard(c, {{"Cardnum", "M2"}, {"Membertypenum", m_type}}, m_paid,
                                         {}, m_user);
        },
        &pid);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    QCOMPARE(o.message, refusal);
    QCOMPARE(o.ok, refusal.isEmpty());
    QCOMPARE(ServerDeadlocks(db(), {pid}), deadlocks);
}

void TestMemberLocks::topUpsBesideCardSales_data()
{
    QTest::addColumn<bool>("saveAndApprove");
    QTest::newRow("approve") << false;
    QTest::newRow("save and approve") << true;
}

// Operators top up the card with money received into the account while
// as many others approve sales to the card's customer paid into the same
// account: every action goes through, none in a deadlock on the server,
// and the card and the account come out as the actions one after another
// give them.
void TestMemberLocks::topUpsBesideCardSales()
{
    QFETCH(bool, saveAndApprove);
    const QVariantMap header{{"Billdate", "2024-01-05"},
                             {"KhNum", "KH00001"},
                             {"GetSum", kSale},
                             {"Banknum", "BK00001"}};
    const Lines lines{line("GS00001", 1, kSale)};
    std::vector<std::array<QString, kEach>> saved(kOperators);
    if (!saveAndApprove)
        for (auto& bills : saved)
            for (QString& billnum : bills) {
                Bill b{QStringLiteral("XSCK"), {}, header, lines};
                const Outcome o = SaveBill(db(), b, who);
                QVERIFY2(o.ok, qPrintable(o.message));
                billnum = b.billnum;
            }
    const double czsum = num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'");
    const double jfsum = num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M1'");
    const double bank = num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'");
    const qint64 deadlocks = TestDb::UsingPg() ? ServerDeadlocks(db()) : 0;
    bool finished = false;
    const std::vector<Done> done = RaceOnConnections<Done>(
        t->params, t->dbname, 2 * kOperators,
        [&](const QSqlDatabase& c, int op) {
            Done d;
            if (TestDb::UsingPg())
                d.pid = BackendPid(c);
            for (int k = 0; k < kEach; ++k) {
                Outcome o;
                if (op % 2 == 0) {
                    o = ::Members::TopUp(c, QStringLiteral("M1"), m_paid, {}, m_user);
                } else if (saveAndApprove) {
                    Bill b{QStringLiteral("XSCK"), {}, header, lines};
                    o = SaveAndApproveBill(c, b, who);
                } else {
                    o = ApproveBill(c, QStringLiteral("XSCK"), saved[op / 2][k], who);
                }
                if (!o.ok)
                    d.failures << QStringLiteral("operator %1, action %2: %3")
                                      .arg(op)
                                      .arg(k)
                                      .arg(o.message.left(160));
            }
            return d;
        },
        &finished);
    QVERIFY(finished);
    QStringList failures;
    QList<int> pids;
    for (const Done& d : done) {
        failures << d.message << d.failures;
        pids << d.pid;
    }
    failures.removeAll(QString());
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
    if (TestDb::UsingPg())
        QCOMPARE(ServerDeadlocks(db(), pids), deadlocks);
    const int each = kOperators * kEach;
    QCOMPARE(num("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M1'"), czsum + each * kTopUp);
    QCOMPARE(num("SELECT XFAllsum FROM Z_Member WHERE Cardnum = 'M1'"), each * kSale);
    QCOMPARE(num("SELECT Xfcssum FROM Z_Member WHERE Cardnum = 'M1'"), double(each));
    QCOMPARE(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M1'"), jfsum + each * 2);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"),
             bank + each * (kTopUp + kSale));
    QCOMPARE(num("SELECT COALESCE(SUM(GetSum - PaySum), 0) FROM V_BankAllList WHERE banknum = "
                 "'BK00001' AND Isgoods = 0"),
             bank + each * (kTopUp + kSale));
}

QTEST_GUILESS_MAIN(TestMemberLocks)
#include "tst_memberlocks.moc"
