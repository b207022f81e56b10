#include "BillLines.h"
#include "Engine.h"
#include "EngineShop.h"
#include "LockConflicts.h"
#include "MemberOps.h"
#include "Members.h"
#include "PointsOps.h"
#include "Race.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QScopeGuard>
#include <QTest>
#include <atomic>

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

// The tables that keep a card's number in its history: the sales bills, the
// goods and money ledgers, the member's own ledgers.
const char* const kHistory[] = {"B_GoodsOut",     "V_GoodsAllList", "B_Member",
                                "B_GoodsOutBack", "V_BankAllList",  "B_MemberJFDH"};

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
    void historyFollowsTheCardThroughThePause_data();
    void historyFollowsTheCardThroughThePause();
    void changedInThePauseIsRefused_data();
    void changedInThePauseIsRefused();
    void renamesBesideSavedAndApprovedSales_data();
    void renamesBesideSavedAndApprovedSales();
    void returnApprovedBesideChange();
    void cardBusyThroughEveryTry_data();
    void cardBusyThroughEveryTry();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {}) const
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    // What each of 2 × kOperators operators does at once on a connection of
    // its own: `act(c, op, failed)`, which reports each action k's outcome
    // to `failed(k, o)`.
    using Failed = std::function<void(int, const Outcome&)>;
    using Act = std::function<void(const QSqlDatabase&, int, const Failed&)>;
    // Runs them; every action goes through, and on the server none in a
    // deadlock.
    void raceWithoutFailures(const Act& act);
    // The rows of the history that name a card neither in use nor in
    // `takenBack` (numbers kept under a taken-back card's mark), as
    // "table: number × rows".
    QStringList goneCardsNamed(const QStringList& takenBack = {}) const;
    // How many rows of each history table name card M1 (`compare` "=") or
    // another (`compare` "<>"), as "table: rows".
    QStringList historyRows(const QString& compare) const
    {
        QStringList rows;
        for (const char* table : kHistory)
            rows << QStringLiteral("%1: %2").arg(
                QLatin1String(table),
                QString::number(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Cardnum %2 ?")
                                        .arg(QLatin1String(table), compare),
                                    {QStringLiteral("M1")})));
        return rows;
    }
    // The card's consumption and points as the card keeps them.
    QString totals(const QString& card) const
    {
        return QStringLiteral("%1 over %2, points %3")
            .arg(num("SELECT XFAllsum FROM Z_Member WHERE Cardnum = ?", {card}))
            .arg(num("SELECT Xfcssum FROM Z_Member WHERE Cardnum = ?", {card}))
            .arg(num("SELECT Jfsum FROM Z_Member WHERE Cardnum = ?", {card}));
    }
    Outcome renameCard(const QSqlDatabase& c, const QString& operation, const QString& card,
                       const QString& fresh = QStringLiteral("M1N")) const
    {
        return operation == QLatin1String("change card")
                   ? ::Members::ChangeCard(c, card, fresh, {}, m_user)
                   : ::Members::TakeBack(c, card, m_paid, {}, m_user);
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
    raceWithoutFailures([&](const QSqlDatabase& c, int op, const Failed& failed) {
        for (int k = 0; k < kEach; ++k) {
            if (op % 2 == 0) {
                failed(k, ::Members::TopUp(c, QStringLiteral("M1"), m_paid, {}, m_user));
            } else if (saveAndApprove) {
                Bill b{QStringLiteral("XSCK"), {}, header, lines};
                failed(k, SaveAndApproveBill(c, b, who));
            } else {
                failed(k, ApproveBill(c, QStringLiteral("XSCK"), saved[op / 2][k], who));
            }
        }
    });
    if (QTest::currentTestFailed())
        return;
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

void TestMemberLocks::raceWithoutFailures(const Act& act)
{
    const qint64 deadlocks = TestDb::UsingPg() ? ServerDeadlocks(db()) : 0;
    bool finished = false;
    const std::vector<Done> done = RaceOnConnections<Done>(
        t->params, t->dbname, 2 * kOperators,
        [&](const QSqlDatabase& c, int op) {
            Done d;
            if (TestDb::UsingPg())
                d.pid = BackendPid(c);
            act(c, op, [&](int k, const Outcome& o) {
                if (!o.ok)
                    d.failures << QStringLiteral("operator %1, action %2: %3")
                                      .arg(op)
                                      .arg(k)
                                      .arg(o.message.left(160));
            });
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
}

QStringList TestMemberLocks::goneCardsNamed(const QStringList& takenBack) const
{
    QStringList found;
    for (const char* table : kHistory) {
        QSqlQuery q = OpenSqlOn(db(), QStringLiteral("SELECT Cardnum, COUNT(*) FROM %1 WHERE "
                                                     "COALESCE(Cardnum, '') <> '' AND Cardnum "
                                                     "NOT IN (SELECT Cardnum FROM Z_Member) "
                                                     "GROUP BY Cardnum ORDER BY Cardnum")
                                          .arg(QLatin1String(table)));
        while (q.next()) {
            const QString card = q.value(0).toString();
            if (!takenBack.contains(card))
                found << QStringLiteral("%1: %2 × %3")
                             .arg(QLatin1String(table), card, q.value(1).toString());
        }
    }
    return found;
}

namespace {
// Server only: the points where work on a connection that asks for them
// (velmora.pause lists them) halts until `release`. For a card change or
// take-back: after the renaming of the card's bills and ledgers, before the
// card is locked (the money ledger's renaming is the last of them), and
// once the card is locked (the look at its expiry that follows). For an
// approval of a sales return: once it holds its own header (its first
// statement), before it takes its source delivery's. A trigger at each
// point waits for an advisory lock that this side holds.
enum Pause { BeforeCardLock = 7001, CardLocked = 7002, ReturnHeld = 7003 };
const char* const kPausedTables[] = {"V_BankAllList", "Z_Member", "B_GoodsOutBack"};
class Pauses
{
public:
    Pauses(const QSqlDatabase& db, const QList<Pause>& held) : m_db(db)
    {
        if (!ExecSqlOn(db, QStringLiteral(
                               "CREATE OR REPLACE FUNCTION test_pause() RETURNS trigger LANGUAGE "
                               "plpgsql AS $$ BEGIN IF TG_ARGV[0] = ANY(string_to_array("
                               "current_setting('velmora.pause', true), ',')) THEN PERFORM "
                               "pg_advisory_xact_lock_shared(CAST(TG_ARGV[0] AS bigint)); END "
                               "IF; RETURN NULL; END $$")))
            m_error = QStringLiteral("test_pause()");
        int point = BeforeCardLock;
        for (const char* table : kPausedTables) {
            const QString sql = QStringLiteral("CREATE TRIGGER test_pause AFTER UPDATE ON %1 FOR "
                                               "EACH STATEMENT EXECUTE FUNCTION test_pause('%2')")
                                    .arg(QLatin1String(table))
                                    .arg(point++);
            if (!ExecSqlOn(db, sql))
                m_error = sql;
        }
        for (Pause p : held)
            hold(p);
    }
    ~Pauses()
    {
        for (Pause p : QList<Pause>(m_held))
            release(p);
        for (const char* table : kPausedTables)
            ExecSqlOn(m_db,
                      QStringLiteral("DROP TRIGGER test_pause ON %1").arg(QLatin1String(table)));
    }
    // Takes the point again; waits for the transaction that halted there
    // last to end.
    void hold(Pause p)
    {
        if (ExecSqlOn(m_db, QStringLiteral("SELECT pg_advisory_lock(?)"), {int(p)}))
            m_held << p;
    }
    Pauses(const Pauses&) = delete;
    Pauses& operator=(const Pauses&) = delete;
    // Whether an operation came to the pause.
    bool reached(Pause p) const
    {
        return HasRow(m_db,
                      QStringLiteral("SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND "
                                     "objid = ? AND NOT granted AND database = (SELECT oid FROM "
                                     "pg_database WHERE datname = current_database())"),
                      {int(p)});
    }
    void release(Pause p)
    {
        if (m_held.removeAll(p) > 0)
            ExecSqlOn(m_db, QStringLiteral("SELECT pg_advisory_unlock(?)"), {int(p)});
    }
    QString m_error; // the statement that did not run

private:
    QSqlDatabase m_db;
    QList<Pause> m_held;
};

// Another operator's work on a connection of its own, which halts at the
// points `at`; its connection's server process in `pid`, and `ended` set
// once the work is done.
struct Working
{
    std::atomic<int> pid = 0;
    std::atomic<bool> ended = false;
    std::unique_ptr<Operator<Outcome>> op;
};
std::unique_ptr<Working> working(TestDb& t, const QString& name, const QList<Pause>& at,
                                 std::function<Outcome(const QSqlDatabase&)> work)
{
    auto w = std::make_unique<Working>();
    QStringList points;
    for (Pause p : at)
        points << QString::number(int(p));
    w->op = std::make_unique<Operator<Outcome>>(
        t.params, t.dbname, name, [w = w.get(), points, work](const QSqlDatabase& c) {
            w->pid = BackendPid(c);
            Outcome o{false, {}, QStringLiteral("no pause"), false};
            if (ExecSqlOn(c, QStringLiteral("SELECT set_config('velmora.pause', ?, false)"),
                          {points.join(QLatin1Char(','))}))
                o = work(c);
            w->ended = true;
            return o;
        });
    return w;
}

// A card change or take-back on a connection of its own that halts at the
// card's pauses.
std::unique_ptr<Working> pausedOperation(TestDb& t, std::function<Outcome(const QSqlDatabase&)> op)
{
    return working(t, QStringLiteral("paused"), {BeforeCardLock, CardLocked}, std::move(op));
}

// Whether some connection to the account set waits for a row another
// transaction holds.
bool someoneWaitsForARow(const QSqlDatabase& db)
{
    return HasRow(db, QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE datname = "
                                     "current_database() AND wait_event_type = 'Lock' AND "
                                     "wait_event <> 'advisory'"));
}
} // namespace

void TestMemberLocks::historyFollowsTheCardThroughThePause_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("stored");       // the sale paid from the card's stored value
    QTest::addColumn<QString>("meanwhile"); // what another operator does while the card is held
    QTest::addColumn<QString>("header");    // the sale's IsSh, IsHy and Cardnum
    QTest::addColumn<QString>("card");      // the card as the serial run leaves it
    struct Case
    {
        const char* name;
        const char* operation;
        bool stored;
        const char* meanwhile;
        const char* header;
        const char* card;
    };
    // As the sale, then the card operation one after the other leave them.
    const Case cases[] = {
        {"card change", "change card", false, "", "1 1 M1N", "20 over 1, points 102, stored 10"},
        {"take-back", "take back", false, "", "1 1 M1-T", ""},
        {"card change, the sale unapproved meanwhile", "change card", false, "unapprove", "0 1 M1N",
         "0 over 0, points 100, stored 10"},
        {"take-back, the sale unapproved meanwhile", "take back", false, "unapprove", "0 1 M1-T",
         ""},
        {"card change, a stored-value sale unapproved meanwhile", "change card", true, "unapprove",
         "0 1 M1N", "0 over 0, points 100, stored 500"},
        {"take-back, a stored-value sale unapproved meanwhile", "take back", true, "unapprove",
         "0 1 M1-T", ""},
        {"card change, the sale approved meanwhile", "change card", false, "approve", "1 1 M1N",
         "20 over 1, points 102, stored 10"},
        {"card change, a stored-value sale approved meanwhile", "change card", true, "approve",
         "1 1 M1N", "20 over 1, points 102, stored 480"},
        {"take-back, the sale approved meanwhile", "take back", false, "approve", "1 1 M1-T", ""},
        {"take-back, a stored-value sale approved meanwhile", "take back", true, "approve",
         "1 1 M1-T", ""},
    };
    for (const Case& c : cases)
        QTest::newRow(c.name) << QString::fromUtf8(c.operation) << c.stored
                              << QString::fromUtf8(c.meanwhile) << QString::fromUtf8(c.header)
                              << QString::fromUtf8(c.card);
}

// A card change or take-back has renamed the bills that name the card but
// not yet locked the card when another operator saves a sale to the card's
// customer, and approves it at once or not. While the operation holds the
// card, another operator approves that sale or unapproves it, and waits for
// the card. The operation gives way to that operator and starts again, so
// everything ends as the other's work and then the operation, one after
// the other, leave it: the other is told what it would be told then, the
// sale and its member rows name the card's new number, no history names a
// card that is gone, the server counts no deadlock, and the card's totals
// (and a new card given the old number) are what a recomputation from the
// bills gives.
void TestMemberLocks::historyFollowsTheCardThroughThePause()
{
    if (!TestDb::UsingPg())
        QSKIP("only the server lets another operator in between");
    QFETCH(QString, operation);
    QFETCH(bool, stored);
    QFETCH(QString, meanwhile);
    QFETCH(QString, header);
    QFETCH(QString, card);
    const bool change = operation == QLatin1String("change card");
    const QString number = change ? QStringLiteral("M1N") : QStringLiteral("M1-T");
    auto state = [&](const QString& c) {
        return totals(c) + QStringLiteral(", stored %1")
                               .arg(num("SELECT Czsum FROM Z_Member WHERE Cardnum = ?", {c}));
    };
    if (stored)
        QVERIFY(::Members::AdjustStoredValue(db(), QStringLiteral("M1"), 490, {}, m_user).ok);
    const qint64 deadlocks = ServerDeadlocks(db());
    // Before the pauses: a test that fails lets them go first, and the work
    // ends.
    std::unique_ptr<Working> op, other;
    Pauses pause(db(), {BeforeCardLock, CardLocked});
    QVERIFY2(pause.m_error.isEmpty(), qPrintable(pause.m_error));
    op = pausedOperation(*t, [this, operation](const QSqlDatabase& c) {
        return renameCard(c, operation, QStringLiteral("M1"));
    });
    QTRY_VERIFY_WITH_TIMEOUT(pause.reached(BeforeCardLock), 10000);
    QVariantMap paid{{"Billdate", "2024-01-06"}, {"KhNum", "KH00001"}};
    if (stored) {
        paid.insert(QStringLiteral("GetSum"), 20);
        paid.insert(QStringLiteral("IsCzGet"), 1);
    }
    Bill sale{QStringLiteral("XSCK"), {}, paid, {line("GS00001", 1, 20)}};
    const Outcome sold = meanwhile == QLatin1String("approve")
                             ? SaveBill(db(), sale, who)
                             : SaveAndApproveBill(db(), sale, who);
    QVERIFY2(sold.ok, qPrintable(sold.message));
    pause.release(BeforeCardLock);
    QTRY_VERIFY_WITH_TIMEOUT(pause.reached(CardLocked), 10000);
    if (!meanwhile.isEmpty()) {
        const QString billnum = sale.billnum;
        other = working(*t, QStringLiteral("other"), {}, [=, this](const QSqlDatabase& c) {
            return meanwhile == QLatin1String("approve")
                       ? ApproveBill(c, QStringLiteral("XSCK"), billnum, who)
                       : UnapproveBill(c, QStringLiteral("XSCK"), billnum, who);
        });
        // The other holds the sale and waits for the card.
        QTRY_VERIFY_WITH_TIMEOUT(someoneWaitsForARow(db()), 10000);
    }
    pause.release(CardLocked);
    QVERIFY2(op->op->Finish(30000), qPrintable(op->op->error()));
    QVERIFY2(op->op->result().ok, qPrintable(op->op->result().message));
    QList<int> ended{op->pid};
    if (other) {
        QVERIFY2(other->op->Finish(30000), qPrintable(other->op->error()));
        QCOMPARE(other->op->result().message, QString());
        QVERIFY(other->op->result().ok);
        ended << other->pid;
    }
    QCOMPARE(ServerDeadlocks(db(), ended), deadlocks);

    QCOMPARE(ScalarOn(db(),
                      QStringLiteral("SELECT IsSh || ' ' || IsHy || ' ' || Cardnum FROM "
                                     "B_GoodsOut WHERE Billnum = ?"),
                      {sale.billnum})
                 .toString(),
             header);
    QCOMPARE(goneCardsNamed({QStringLiteral("M1-T")}), QStringList());
    const bool approved = header.startsWith(QLatin1Char('1'));
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Billnum = ? AND Cardnum = ?",
                 {sale.billnum, number}),
             approved ? (stored ? 2.0 : 1.0) : 0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Billnum = ? AND Cardnum <> ?",
                 {sale.billnum, number}),
             0.0);
    if (change) {
        QCOMPARE(state(number), card);
        Engine::Members::RecomputeAllCards(db());
        QCOMPARE(state(number), card);
    } else {
        // The old number given to another customer's card starts afresh.
        QVERIFY(ExecSqlOn(db(), QStringLiteral("INSERT INTO Z_Kh (khnum, khname) VALUES "
                                               "('KH00002', '客户2')")));
        const Outcome o = ::Members::IssueCard(
            db(), {{"Cardnum", "M1"}, {"Membertypenum", m_type}, {"Linkkhnum", "KH00002"}}, {}, {},
            m_user);
        QVERIFY2(o.ok, qPrintable(o.message));
        const QString fresh = state(QStringLiteral("M1"));
        Engine::Members::RecomputeAllCards(db());
        QCOMPARE(state(QStringLiteral("M1")), fresh);
        QCOMPARE(state(QStringLiteral("M1")), QStringLiteral("0 over 0, points 0, stored 0"));
    }
}

void TestMemberLocks::changedInThePauseIsRefused_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("happening");
    QTest::addColumn<QString>("refusal");
    const QString wrongPassword =
        QStringLiteral("会员卡密码错误！无法执行操作！\r\r如确认会员为本人，可重置密码后再试！");
    QTest::newRow("card change, card reported lost")
        << "change card"
        << "lost" << QStringLiteral("当前卡状态为：\" 挂失 \"无法执行换卡操作！");
    QTest::newRow("take-back, card reported lost")
        << "take back"
        << "lost" << QStringLiteral("当前卡状态为：\" 挂失 \"无法执行退卡操作！");
    QTest::newRow("card change, password changed") << "change card"
                                                   << "password" << wrongPassword;
    QTest::newRow("take-back, password changed") << "take back"
                                                 << "password" << wrongPassword;
    QTest::newRow("card change, new number issued")
        << "change card"
        << "issued" << QStringLiteral("新卡卡号已被使用请重新录入！");
}

// What another operator changes of the card while an operation is between
// its first look at the card and its lock counts as if it had been so from
// the start: the operation is refused with the same text and leaves
// nothing behind.
void TestMemberLocks::changedInThePauseIsRefused()
{
    if (!TestDb::UsingPg())
        QSKIP("only the server lets another operator in between");
    QFETCH(QString, operation);
    QFETCH(QString, happening);
    QFETCH(QString, refusal);
    const QString m1 = QStringLiteral("M1");
    std::unique_ptr<Working> op; // ends after the pause is let go
    Pauses pause(db(), {BeforeCardLock});
    QVERIFY2(pause.m_error.isEmpty(), qPrintable(pause.m_error));
    op = pausedOperation(
        *t, [this, operation, m1](const QSqlDatabase& c) { return renameCard(c, operation, m1); });
    QTRY_VERIFY_WITH_TIMEOUT(pause.reached(BeforeCardLock), 10000);
    Outcome o;
    if (happening == QLatin1String("lost"))
        o = ::Members::ReportLost(db(), m1, {}, {}, m_user);
    else if (happening == QLatin1String("password"))
        o = ::Members::ChangePassword(db(), m1, {}, QStringLiteral("4321"), m_user);
    else
        o = ::Members::IssueCard(db(), {{"Cardnum", "M1N"}, {"Membertypenum", m_type}}, {}, {},
                                 m_user);
    QVERIFY2(o.ok, qPrintable(o.message));
    auto history = [&] {
        QStringList rows = historyRows(QStringLiteral("="));
        rows << QStringLiteral("cards: ") +
                    ScalarOn(db(), QStringLiteral("SELECT COUNT(*) || ' ' || MIN(Ztnum) FROM "
                                                  "Z_Member WHERE Cardnum LIKE 'M1%'"))
                        .toString();
        return rows;
    };
    const QStringList before = history();
    pause.release(BeforeCardLock);
    QVERIFY2(op->op->Finish(30000), qPrintable(op->op->error()));
    QCOMPARE(op->op->result().message, refusal);
    QVERIFY(!op->op->result().ok);
    QCOMPARE(history(), before);
}

void TestMemberLocks::renamesBesideSavedAndApprovedSales_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("take-backs") << "take back";
    QTest::newRow("card changes") << "change card";
}

// Operators take cards back (one card each, of as many customers) or one
// operator changes a card's number again and again, while others save and
// approve sales to the cards' customers at once: every action goes through,
// none in a deadlock on the server, no bill or ledger names a card that is
// gone, each sale's points stand under the number its bill names, and the
// cards' totals are what a recomputation from the bills gives.
void TestMemberLocks::renamesBesideSavedAndApprovedSales()
{
    QFETCH(QString, operation);
    const bool changes = operation == QLatin1String("change card");
    constexpr int kCards = kOperators;
    for (int i = 2; i <= kCards; ++i) {
        const QString kh = QStringLiteral("KH%1").arg(i, 5, 10, QLatin1Char('0'));
        QVERIFY(ExecSqlOn(db(), QStringLiteral("INSERT INTO Z_Kh (khnum, khname) VALUES (?, ?)"),
                          {kh, QStringLiteral("客户%1").arg(i)}));
        const Outcome o = ::Members::IssueCard(db(),
                                               {{"Cardnum", QStringLiteral("M%1").arg(i)},
                                                {"Membertypenum", m_type},
                                                {"Linkkhnum", kh}},
                                               {}, {}, m_user);
        QVERIFY2(o.ok, qPrintable(o.message));
    }
    const QStringList chain{"M1", "M1a", "M1b", "M1c", "M1d"};
    raceWithoutFailures([&](const QSqlDatabase& c, int op, const Failed& failed) {
        auto sell = [&](int k, int customer) {
            Bill b{QStringLiteral("XSCK"),
                   {},
                   {{"Billdate", "2024-01-06"},
                    {"KhNum", QStringLiteral("KH%1").arg(customer, 5, 10, QLatin1Char('0'))},
                    {"GetSum", kSale},
                    {"Banknum", "BK00001"}},
                   {line("GS00001", 1, kSale)}};
            failed(k, SaveAndApproveBill(c, b, who));
        };
        if (op % 2 == 1) {
            // Each card's customer buys from another operator while the card
            // goes.
            for (int k = 0; k < kEach; ++k)
                sell(k, changes ? 1 : op / 2 + 1);
        } else if (!changes) {
            // A card is taken back once the sales are under way.
            sell(0, op / 2 + 1);
            failed(1, renameCard(c, operation, QStringLiteral("M%1").arg(op / 2 + 1)));
        } else if (op == 0) {
            for (int k = 0; k + 1 < chain.size(); ++k)
                failed(k, renameCard(c, operation, chain[k], chain[k + 1]));
        }
    });
    if (QTest::currentTestFailed())
        return;
    QStringList takenBack;
    for (int i = 1; i <= kCards && !changes; ++i)
        takenBack << QStringLiteral("M%1-T").arg(i);
    QCOMPARE(goneCardsNamed(takenBack), QStringList());
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsOut h JOIN B_Member m ON m.Billnum = h.Billnum "
                 "WHERE m.Cardnum <> h.Cardnum OR h.IsHy = 0"),
             0.0);
    QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsOut h WHERE IsSh = 1 AND IsHy = 1 AND NOT EXISTS "
                 "(SELECT 1 FROM B_Member m WHERE m.Billnum = h.Billnum)"),
             0.0);
    if (changes) {
        const QString card = chain.last();
        const QString expected = QStringLiteral("%1 over %2, points %3")
                                     .arg(kOperators * kEach * kSale)
                                     .arg(kOperators * kEach)
                                     .arg(100 + 2 * kOperators * kEach);
        QCOMPARE(totals(card), expected);
        Engine::Members::RecomputeAllCards(db());
        QCOMPARE(totals(card), expected);
    }
}

// Another operator approves a return of a sale on the card: the approval
// holds the return's header, then takes its source delivery's, and the card
// last. A card change that comes meanwhile waits for the return before it
// takes a delivery, so the two never hold what the other waits for: no
// deadlock, and the return goes on under the card's new number.
void TestMemberLocks::returnApprovedBesideChange()
{
    if (!TestDb::UsingPg())
        QSKIP("row locks are the server's");
    Bill sale{QStringLiteral("XSCK"),
              {},
              {{"Billdate", "2024-01-06"}, {"KhNum", "KH00001"}},
              {line("GS00001", 2, 20)}};
    Outcome o = SaveAndApproveBill(db(), sale, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    Bill back{QStringLiteral("XSTH"),
              {},
              {{"Billdate", "2024-01-07"}, {"KhNum", "KH00001"}},
              {from(line("GS00001", 1, 20), sale.billnum)}};
    o = SaveBill(db(), back, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    const qint64 deadlocks = ServerDeadlocks(db());
    std::unique_ptr<Working> approval, change; // end after the pause is let go
    Pauses pause(db(), {ReturnHeld});
    QVERIFY2(pause.m_error.isEmpty(), qPrintable(pause.m_error));
    approval = working(*t, QStringLiteral("approving"), {ReturnHeld},
                       [this, billnum = back.billnum](const QSqlDatabase& c) {
                           return ApproveBill(c, QStringLiteral("XSTH"), billnum, who);
                       });
    QTRY_VERIFY_WITH_TIMEOUT(pause.reached(ReturnHeld), 10000);
    change = working(*t, QStringLiteral("changing"), {}, [this](const QSqlDatabase& c) {
        return ::Members::ChangeCard(c, QStringLiteral("M1"), QStringLiteral("M1N"), {}, m_user);
    });
    QTRY_VERIFY_WITH_TIMEOUT(change->pid != 0, 10000);
    QVERIFY(WaitsForLockWithin(db(), change->pid, 10000));
    pause.release(ReturnHeld);
    QVERIFY2(approval->op->Finish(30000), qPrintable(approval->op->error()));
    QVERIFY2(change->op->Finish(30000), qPrintable(change->op->error()));
    QCOMPARE(approval->op->result().message, QString());
    QCOMPARE(change->op->result().message, QString());
    QCOMPARE(ServerDeadlocks(db(), {approval->pid, change->pid}), deadlocks);
    QCOMPARE(goneCardsNamed(), QStringList());
    QCOMPARE(ScalarOn(db(),
                      QStringLiteral("SELECT IsSh || ' ' || IsHy || ' ' || Cardnum FROM "
                                     "B_GoodsOutBack WHERE Billnum = ?"),
                      {back.billnum})
                 .toString(),
             QStringLiteral("1 1 M1N"));
    QCOMPARE(
        num("SELECT COUNT(*) FROM B_Member WHERE Billnum = ? AND Cardnum = 'M1N'", {back.billnum}),
        1.0);
    const QString card = totals(QStringLiteral("M1N"));
    QCOMPARE(card, QStringLiteral("20 over 1, points 100"));
    Engine::Members::RecomputeAllCards(db());
    QCOMPARE(totals(QStringLiteral("M1N")), card);
}

void TestMemberLocks::cardBusyThroughEveryTry_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("card change") << "change card";
    QTest::newRow("take-back") << "take back";
}

// Each time a card change or take-back has renamed the card's bills,
// another operator saves a sale to the card's customer and holds it, as an
// approval does on its way to the card. The operation gives way each time;
// once its tries are used up the operator is told the card is busy, and
// nothing of the operation is stored.
void TestMemberLocks::cardBusyThroughEveryTry()
{
    if (!TestDb::UsingPg())
        QSKIP("only the server lets another operator in between");
    QFETCH(QString, operation);
    const QString verb =
        operation == QLatin1String("change card") ? QStringLiteral("换卡") : QStringLiteral("退卡");
    const QString m1 = QStringLiteral("M1");
    auto stored = [&] {
        QStringList rows = historyRows(QStringLiteral("<>"));
        rows << ScalarOn(db(), QStringLiteral("SELECT Cardnum || ' ' || Ztnum || ' ' || Czsum "
                                              "FROM Z_Member WHERE Linkkhnum = 'KH00001'"))
                    .toString()
             << QStringLiteral("bank %1").arg(
                    num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"));
        return rows;
    };
    const QStringList before = stored();
    std::unique_ptr<Working> op; // ends after the sale and the pause are let go
    QSqlDatabase holder = t->SecondConnection(QStringLiteral("holder"));
    Pauses pause(db(), {BeforeCardLock});
    QVERIFY2(pause.m_error.isEmpty(), qPrintable(pause.m_error));
    const auto letGo = qScopeGuard([&] { ExecSqlOn(holder, QStringLiteral("ROLLBACK")); });
    op = pausedOperation(
        *t, [this, operation, m1](const QSqlDatabase& c) { return renameCard(c, operation, m1); });
    int tries = 0;
    for (;;) {
        QTRY_VERIFY_WITH_TIMEOUT(op->ended || pause.reached(BeforeCardLock), 10000);
        if (op->ended)
            break;
        QVERIFY2(++tries < 20, "the operation never gave up");
        Bill sale{QStringLiteral("XSCK"),
                  {},
                  {{"Billdate", "2024-01-06"}, {"KhNum", "KH00001"}},
                  {line("GS00001", 1, 20)}};
        const Outcome o = SaveBill(db(), sale, who);
        QVERIFY2(o.ok, qPrintable(o.message));
        QVERIFY(ExecSqlOn(holder, QStringLiteral("BEGIN")));
        QVERIFY(ExecSqlOn(holder,
                          QStringLiteral("SELECT 1 FROM B_GoodsOut WHERE Billnum = ? FOR NO KEY "
                                         "UPDATE"),
                          {sale.billnum}));
        pause.release(BeforeCardLock);
        // Taken again once the operation's try has ended; the next waits
        // for the sale held.
        pause.hold(BeforeCardLock);
        QTRY_VERIFY_WITH_TIMEOUT(op->ended || WaitsForLockWithin(db(), op->pid, 50), 10000);
        QVERIFY(ExecSqlOn(holder, QStringLiteral("COMMIT")));
    }
    QVERIFY2(op->op->Finish(30000), qPrintable(op->op->error()));
    QCOMPARE(op->op->result().message, BusyText(verb, BusyWork::MemberCard));
    QVERIFY(!op->op->result().ok);
    QVERIFY(tries > 1);
    QCOMPARE(stored(), before);
}

QTEST_GUILESS_MAIN(TestMemberLocks)
#include "tst_memberlocks.moc"
