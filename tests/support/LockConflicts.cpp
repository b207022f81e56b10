/*
 * Sets up the conflicts declared in LockConflicts.h. BusyDatabase takes one of two paths: on
 * PostgreSQL a trigger on the table raises 40P01, and on SQLite a second connection holds BEGIN
 * IMMEDIATE while `db` waits only 20 ms per try. The destructor undoes whichever path ran, telling
 * them apart by whether the holder connection is valid. MeetOther lets the other connection take
 * rows, starts the action in an Operator thread, waits until the server shows that action waiting
 * for a lock, then has the other take more rows and commit.
 */
#include "LockConflicts.h"

#include "Dm.h"
#include "SqlDialect.h"
#include "TestDb.h"

#include <QDeadlineTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <atomic>
#include <sqlite3.h>

namespace {
// Numbers the holder connections, so each BusyDatabase gets its own name: "busy-holder1",
// "busy-holder2" and so on.
int holders = 0;

// Another operator's transaction, rolled back unless committed: a check
// that fails leaves no action waiting for its rows.
class OtherTransaction
{
public:
    explicit OtherTransaction(const QSqlDatabase& db) : m_db(db)
    {
        // When BEGIN fails, m_open stays false and the destructor sends no ROLLBACK.
        m_open = ExecSqlOn(m_db, QStringLiteral("BEGIN"));
    }
    ~OtherTransaction()
    {
        if (m_open)
            ExecSqlOn(m_db, QStringLiteral("ROLLBACK"));
    }
    OtherTransaction(const OtherTransaction&) = delete;
    OtherTransaction& operator=(const OtherTransaction&) = delete;
    bool open() const { return m_open; }
    bool Commit()
    {
        // Cleared before COMMIT, so the destructor never rolls back afterwards, even when COMMIT
        // fails.
        m_open = false;
        return ExecSqlOn(m_db, QStringLiteral("COMMIT"));
    }

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

// Waits at most `ms` for `done`, looking again every few milliseconds.
bool waitFor(const std::function<bool()>& done, int ms)
{
    // `done` is checked before the deadline, so a condition that already holds returns at once;
    // with ms = 10000 the loop sleeps about 2000 times of 5 ms at most.
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(5);
    }
    return true;
}
} // namespace

BusyDatabase::BusyDatabase(TestDb& t, const QSqlDatabase& db, const QString& table)
    : m_db(db), m_table(table)
{
    QSqlError e;
    if (Dialect::Of(db) == Backend::PostgreSQL) {
        // The table comes from the test's own fixed names.
        if (!ExecSqlOn(db,
                       QStringLiteral("CREATE OR REPLACE FUNCTION vm_test_busy() RETURNS trigger "
                                      "LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION 'deadlock "
                                      "detected' USING ERRCODE = '40P01'; END $$"),
                       {}, nullptr, &e) ||
            !ExecSqlOn(db,
                       QStringLiteral("CREATE TRIGGER vm_test_busy BEFORE INSERT OR UPDATE OR "
                                      "DELETE ON %1 FOR EACH ROW EXECUTE FUNCTION vm_test_busy()")
                           .arg(Dialect::QuoteIdent(table.toLower())),
                       {}, nullptr, &e))
            error = e.text();
        // The server path keeps no holder, so m_holder stays invalid and the destructor drops the
        // trigger instead.
        return;
    }
    m_holder = t.SecondConnection(QStringLiteral("busy-holder%1").arg(++holders));
    if (!ExecSqlOn(m_holder, QStringLiteral("BEGIN IMMEDIATE"), {}, nullptr, &e)) {
        error = e.text();
        return;
    }
    const QVariant handle = db.driver()->handle();
    // The handle is read only when the driver reports the type name "sqlite3*"; otherwise h is
    // null and `error` is set.
    sqlite3* h = handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0
                     ? *static_cast<sqlite3* const*>(handle.constData())
                     : nullptr;
    // A 20 ms busy timeout makes each try against the holder's write lock fail quickly.
    if (!h || sqlite3_busy_timeout(h, 20) != SQLITE_OK)
        error = QStringLiteral("no SQLite handle to shorten the wait of");
}

BusyDatabase::~BusyDatabase()
{
    // A valid holder marks the SQLite path; rolling back its transaction releases the file's write
    // lock.
    if (m_holder.isValid()) {
        ExecSqlOn(m_holder, QStringLiteral("ROLLBACK"));
        return;
    }
    // Only the trigger is dropped; the function vm_test_busy stays, and the next CREATE OR REPLACE
    // reuses it.
    ExecSqlOn(m_db, QStringLiteral("DROP TRIGGER IF EXISTS vm_test_busy ON %1")
                        .arg(Dialect::QuoteIdent(m_table.toLower())));
}

int BackendPid(const QSqlDatabase& db)
{
    return ScalarOn(db, QStringLiteral("SELECT pg_backend_pid()")).toInt();
}

bool WaitsForLockWithin(const QSqlDatabase& db, int pid, int ms)
{
    return waitFor(
        [&] {
            return ScalarOn(db,
                            QStringLiteral("SELECT wait_event_type FROM pg_stat_activity WHERE "
                                           "pid = ?"),
                            {pid})
                       .toString() == QLatin1String("Lock");
        },
        ms);
}

qint64 ServerDeadlocks(const QSqlDatabase& db, const QList<int>& ended)
{
    // Each ended backend gets up to ten seconds to leave pg_stat_activity; if one is still listed
    // after that, the result is -1.
    for (int pid : ended)
        if (!waitFor(
                [&] {
                    return !HasRow(
                        db, QStringLiteral("SELECT 1 FROM pg_stat_activity WHERE pid = ?"), {pid});
                },
                10000))
            return -1;
    // Drops this session's cached statistics snapshot, so the deadlocks count is read fresh.
    ExecSqlOn(db, QStringLiteral("SELECT pg_stat_clear_snapshot()"));
    return ScalarOn(db, QStringLiteral("SELECT deadlocks FROM pg_stat_database WHERE datname = "
                                       "current_database()"))
        .toLongLong();
}

QString MeetOther(TestDb& t, const QSqlDatabase& watch,
                  const std::function<QString(const QSqlDatabase&)>& held,
                  const std::function<QString(const QSqlDatabase&)>& then,
                  const std::function<void(const QSqlDatabase&)>& action, int* pid)
{
    QSqlDatabase other = t.SecondConnection(QStringLiteral("other"));
    // This side never gives way: the action is the one the server fails.
    if (!ExecSqlOn(other, QStringLiteral("SET deadlock_timeout = '10s'")) ||
        !ExecSqlOn(other, QStringLiteral("SET lock_timeout = '10s'")))
        return QStringLiteral("the other connection kept its timeouts");
    std::atomic<int> actor = 0;
    // Declared first, so that it is waited for after the other ended.
    std::unique_ptr<Operator<bool>> acting;
    // On any early return, this rolls back first and frees the rows the action may be waiting for;
    // only after that does the Operator's destructor wait for the thread.
    OtherTransaction holding(other);
    if (!holding.open())
        return QStringLiteral("the other transaction did not open");
    if (const QString e = held(other); !e.isEmpty())
        return QStringLiteral("the other did not take its rows: ") + e;
    acting = std::make_unique<Operator<bool>>(
        t.params, t.dbname, QStringLiteral("actor"), [&](const QSqlDatabase& c) {
            // The actor's deadlock check fires after 100 ms, long before the other's 10 s, so the
            // server picks the actor as the victim.
            ExecSqlOn(c, QStringLiteral("SET deadlock_timeout = '100ms'"));
            ExecSqlOn(c, QStringLiteral("SET lock_timeout = '20s'"));
            // actor stays 0 until the connection opens. If the connection never opens, the wait
            // below times out and acting->error() gives the reason.
            actor = BackendPid(c);
            action(c);
            return true;
        });
    if (!waitFor([&] { return actor != 0; }, 10000))
        return QStringLiteral("the action never started: ") + acting->error();
    *pid = actor;
    if (!WaitsForLockWithin(watch, *pid, 10000))
        return QStringLiteral("the action never waited for a row");
    // The other asks for its next rows while the action waits, which closes the cycle that the
    // server then breaks.
    if (const QString e = then(other); !e.isEmpty())
        return QStringLiteral("the other did not take its next rows: ") + e;
    if (!holding.Commit())
        return QStringLiteral("the other did not commit");
    // The action's own result is not looked at; only the thread ending with its connection opened
    // counts.
    if (!acting->Finish(30000))
        return acting->error();
    return {};
}
