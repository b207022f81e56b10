#pragma once

#include "Connection.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>

class TestDb;

// Other operators' work holding what an action needs, made to order.

// Keeps the account set busy for connection `db` through all of an
// action's tries, on either back end:
// - on the server every change of a row of `table` gives way as a deadlock
//   victim does (a trigger raises SQLSTATE 40P01);
// - on the embedded back end a second connection holds the file's write
//   lock, and `db` waits for it only a moment per try instead of the
//   program's long wait (it keeps the short wait for the rest of its life).
// It lets go when destroyed.
class BusyDatabase
{
public:
    BusyDatabase(TestDb& t, const QSqlDatabase& db, const QString& table);
    ~BusyDatabase();
    BusyDatabase(const BusyDatabase&) = delete;
    BusyDatabase& operator=(const BusyDatabase&) = delete;
    // Empty when the account set was made busy, else why not.
    QString error;

private:
    QSqlDatabase m_db, m_holder;
    QString m_table;
};

// Server only: the backend process of a connection.
int BackendPid(const QSqlDatabase& db);
// Server only: whether backend `pid` came to wait for a lock another
// transaction holds within `ms` milliseconds.
bool WaitsForLockWithin(const QSqlDatabase& db, int pid, int ms);
// Server only: the deadlocks the server counted in the database of `db`,
// read once each backend of `ended` has gone (a backend hands its counts to
// the statistics on its way out); -1 when one stayed past ten seconds.
qint64 ServerDeadlocks(const QSqlDatabase& db, const QList<int>& ended = {});

// Server only: an action that meets another operator's transaction. The
// other, on a second connection of `t`, opens a transaction, runs `held`
// and keeps what it took; `action` then runs on a connection of its own,
// which gives way at once when it finds itself in a deadlock while the
// other never does: the action is the one the server fails. Once the
// action waits for a lock (as `watch` sees it), the other runs `then` and
// commits. `held` and `then` return the server's error, empty when their
// statements ran. Empty when all went so, else what did not; the server
// process of the action's connection in `pid`.
QString MeetOther(TestDb& t, const QSqlDatabase& watch,
                  const std::function<QString(const QSqlDatabase&)>& held,
                  const std::function<QString(const QSqlDatabase&)>& then,
                  const std::function<void(const QSqlDatabase&)>& action, int* pid);

// One operator working on a connection of its own in a thread of its own
// while the test goes on: `action` runs once the connection is open; its
// result is read with Finish, which waits at most `ms` milliseconds.
template <class Result> class Operator
{
public:
    Operator(const ConnParams& params, const QString& dbname, const QString& connName,
             std::function<Result(const QSqlDatabase&)> action)
    {
        m_thread.reset(QThread::create([=, this] {
            QString error;
            if (!Conn::OpenAccountSet(params, dbname, connName, &error)) {
                m_error = error;
                return;
            }
            {
                const QSqlDatabase c = QSqlDatabase::database(connName, false);
                m_result = action(c);
            }
            Conn::Close(connName);
        }));
        m_thread->start();
    }
    ~Operator()
    {
        if (!m_thread->wait(120000))
            (void)m_thread.release(); // leaked rather than destroyed while it runs
    }
    Operator(const Operator&) = delete;
    Operator& operator=(const Operator&) = delete;

    // False when the thread did not end in time or the connection did not
    // open (`error` says why).
    bool Finish(int ms)
    {
        if (!m_thread->wait(ms)) {
            m_error = QStringLiteral("the operator did not finish within %1 ms").arg(ms);
            return false;
        }
        return m_error.isEmpty();
    }
    const Result& result() const { return m_result; }
    const QString& error() const { return m_error; }

private:
    std::unique_ptr<QThread> m_thread;
    Result m_result{};
    QString m_error;
};
