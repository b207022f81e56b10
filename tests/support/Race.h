#pragma once

#include "Connection.h"

#include <QSemaphore>
#include <QSqlDatabase>
#include <QThread>
#include <array>
#include <vector>

// Several operators at once: each of `n` threads opens its own connection
// to the account set, all wait until every one is ready, then run
// `action(db, i)` (i from 0 to n - 1) at the same moment. A connection that
// cannot be opened gives a result whose `message` says why. `finished` is
// false when a thread did not end within two minutes.
template <class Result, class Action>
std::vector<Result> RaceOnConnections(const ConnParams& params, const QString& dbname, int n,
                                      Action action, bool* finished)
{
    QSemaphore ready, go;
    std::vector<Result> results(n);
    auto work = [&](int i) {
        const QString conn = QStringLiteral("racer%1").arg(i);
        QString error;
        if (!Conn::OpenAccountSet(params, dbname, conn, &error)) {
            results[i].message = error;
            ready.release();
            return;
        }
        {
            const QSqlDatabase c = QSqlDatabase::database(conn, false);
            ready.release();
            go.acquire();
            results[i] = action(c, i);
        }
        Conn::Close(conn);
    };
    std::vector<QThread*> threads;
    for (int i = 0; i < n; ++i) {
        threads.push_back(QThread::create(work, i));
        threads.back()->start();
    }
    ready.acquire(n);
    go.release(n);
    bool ok = true;
    for (QThread* t : threads)
        ok = t->wait(120000) && ok;
    if (ok) {
        for (QThread* t : threads)
            delete t;
    }
    *finished = ok;
    return results;
}

// The same for two operators.
template <class Result, class Action>
std::array<Result, 2> RaceOnTwoConnections(const ConnParams& params, const QString& dbname,
                                           Action action, bool* finished)
{
    const std::vector<Result> r = RaceOnConnections<Result>(params, dbname, 2, action, finished);
    return {r[0], r[1]};
}
