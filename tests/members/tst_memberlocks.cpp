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
// Server only: the points where every card change and take-back on a
// connection that asks for it (velmora.pause on) halts until `release`:
// after the renaming of the card's bills and ledgers, before the card is
// locked (the money ledger's renaming is the last of them), and once the
// card is locked (the look at its expiry that follows). A trigger at each
// point waits for an advisory lock that this side holds.
enum Pause { BeforeCardLock = 7001, CardLocked = 7002 };
class Pauses
{
public:
    Pauses(const QSqlDatabase& db, const QList<Pause>& held) : m_db(db)
    {
        const char* setup[] = {
            "CREATE OR REPLACE FUNCTION test_pause() RETURNS trigger LANGUAGE plpgsql AS $$ "
            "BEGIN IF current_setting('velmora.pause', true) = 'on' THEN PERFORM "
            "pg_advisory_xact_lock_shared(CAST(TG_ARGV[0] AS bigint)); END IF; RETURN NULL; "
            "END $$",
            "CREATE TRIGGER test_pause AFTER UPDATE ON V_BankAllList FOR EACH STATEMENT EXECUTE "
            "FUNCTION test_pause('7001')",
            "CREATE TRIGGER test_pause AFTER UPDATE ON Z_Member FOR EACH STATEMENT EXECUTE "
            "FUNCTION test_pause('7002')",
        };
        for (const char* sql : setup)
            if (!ExecSqlOn(db, QString::fromLatin1(sql)))
                m_error = QString::fromLatin1(sql);
        for (Pause p : held)
            if (ExecSqlOn(db, QStringLiteral("SELECT pg_advisory_lock(?)"), {int(p)}))
                m_held << p;
    }
    ~Pauses()
    {
        for (Pause p : QList<Pause>(m_held))
            release(p);
        ExecSqlOn(m_db, QStringLiteral("DROP TRIGGER test_pause ON V_BankAllList"));
        ExecSqlOn(m_db, QStringLiteral("DROP TRIGGER test_pause ON Z_Member"));
    }
    Pauses(const Pauses&) = delete;
    Pauses& operator=(const Pauses&) = delete;
    // Whether an operation came to the pause.
    bool reached(Pause p) const
    {
        return HasRow(m_db,
                      QStringLiteral("SELECT 1 FROM pg_locks WHERE locktype = 'advisory' AND "
                                     "objid = ? AND NOT granted"),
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

// `operation` on a connection of its own that halts at the pause.
std::unique_ptr<Operator<Outcome>> pausedOperation(TestDb& t,
                                                   std::function<Outcome(const QSqlDatabase&)> op)
{
    return std::make_unique<Operator<Outcome>>(
        t.params, t.dbname, QStringLiteral("paused"), [op](const QSqlDatabase& c) {
            if (!ExecSqlOn(c, QStringLiteral("SET velmora.pause = 'on'")))
                return Outcome{false, {}, QStringLiteral("no pause"), false};
            return op(c);
        });
}
} // namespace

void TestMemberLocks::historyFollowsTheCardThroughThePause_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("card"); // the number the card's history goes on under
    QTest::addColumn<bool>("unapproved");
    QTest::addColumn<QString>("totals"); // of a changed card
    QTest::newRow("card change") << "change card"
                                 << "M1N" << false << "20 over 1, points 102";
    QTest::newRow("take-back") << "take back"
                               << "M1-T" << false << QString();
    QTest::newRow("card change, the sale unapproved meanwhile")
        << "change card"
        << "M1N" << true << "0 over 0, points 100";
    QTest::newRow("take-back, the sale unapproved meanwhile") << "take back"
                                                              << "M1-T" << true << QString();
}

// A card change or take-back has renamed the bills that name the card but
// not yet locked the card when another operator saves and approves a sale
// to the card's customer: the sale is the card's as the others are, under
// the card's new number, as when it had come just before the operation.
// When another operator unapproves that sale while the operation holds the
// card, the operation leaves the bill to the unapproval, which takes the
// card's new number into it, and the card's totals leave the sale out.
// Either way the totals are what a recomputation from the bills gives.
void TestMemberLocks::historyFollowsTheCardThroughThePause()
{
    if (!TestDb::UsingPg())
        QSKIP("only the server lets another operator in between");
    QFETCH(QString, operation);
    QFETCH(QString, card);
    QFETCH(bool, unapproved);
    QFETCH(QString, totals);
    Pauses pause(db(), {BeforeCardLock, CardLocked});
    QVERIFY2(pause.m_error.isEmpty(), qPrintable(pause.m_error));
    auto op = pausedOperation(
        *t, [&](const QSqlDatabase& c) { return renameCard(c, operation, QStringLiteral("M1")); });
    QTRY_VERIFY_WITH_TIMEOUT(pause.reached(BeforeCardLock), 10000);
    Bill sale{QStringLiteral("XSCK"),
              {},
              {{"Billdate", "2024-01-06"}, {"KhNum", "KH00001"}},
              {line("GS00001", 1, 20)}};
    const Outcome sold = SaveAndApproveBill(db(), sale, who);
    QVERIFY2(sold.ok, qPrintable(sold.message));
    pause.release(BeforeCardLock);
    QTRY_VERIFY_WITH_TIMEOUT(pause.reached(CardLocked), 10000);
    std::unique_ptr<Operator<Outcome>> undo;
    if (unapproved) {
        undo = std::make_unique<Operator<Outcome>>(
            t->params, t->dbname, QStringLiteral("unapproving"), [&](const QSqlDatabase& c) {
                return UnapproveBill(c, QStringLiteral("XSCK"), sale.billnum, who);
            });
        // The unapproval holds the sale and waits for the card.
        QTRY_VERIFY_WITH_TIMEOUT(
            HasRow(db(), QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE datname = "
                                        "current_database() AND wait_event_type = 'Lock' AND "
                                        "wait_event <> 'advisory'")),
            10000);
    }
    pause.release(CardLocked);
    QVERIFY2(op->Finish(30000), qPrintable(op->error()));
    QVERIFY2(op->result().ok, qPrintable(op->result().message));
    if (undo) {
        QVERIFY2(undo->Finish(30000), qPrintable(undo->error()));
        QVERIFY2(undo->result().ok, qPrintable(undo->result().message));
    }

    QCOMPARE(ScalarOn(db(),
                      QStringLiteral("SELECT IsSh || ' ' || IsHy || ' ' || Cardnum FROM "
                                     "B_GoodsOut WHERE Billnum = ?"),
                      {sale.billnum})
                 .toString(),
             (unapproved ? QStringLiteral("0 1 ") : QStringLiteral("1 1 ")) + card);
    QCOMPARE(goneCardsNamed({QStringLiteral("M1-T")}), QStringList());
    QCOMPARE(num("SELECT COUNT(*) FROM B_Member WHERE Billnum = ? AND Cardnum = ?",
                 {sale.billnum, card}),
             unapproved ? 0.0 : 1.0);
    if (!totals.isEmpty()) {
        QCOMPARE(this->totals(card), totals);
        Engine::Members::RecomputeAllCards(db());
        QCOMPARE(this->totals(card), totals);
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
    Pauses pause(db(), {BeforeCardLock});
    QVERIFY2(pause.m_error.isEmpty(), qPrintable(pause.m_error));
    auto op =
        pausedOperation(*t, [&](const QSqlDatabase& c) { return renameCard(c, operation, m1); });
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
        QStringList rows;
        for (const char* table : kHistory)
            rows << QStringLiteral("%1: %2")
                        .arg(QLatin1String(table))
                        .arg(num(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE Cardnum = 'M1'")
                                     .arg(QLatin1String(table))));
        rows << QStringLiteral("cards: ") +
                    ScalarOn(db(), QStringLiteral("SELECT COUNT(*) || ' ' || MIN(Ztnum) FROM "
                                                  "Z_Member WHERE Cardnum LIKE 'M1%'"))
                        .toString();
        return rows;
    };
    const QStringList before = history();
    pause.release(BeforeCardLock);
    QVERIFY2(op->Finish(30000), qPrintable(op->error()));
    QCOMPARE(op->result().message, refusal);
    QVERIFY(!op->result().ok);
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

QTEST_GUILESS_MAIN(TestMemberLocks)
#include "tst_memberlocks.moc"
