#pragma once

#include "Connection.h"

#include <QSemaphore>
#include <QSqlDatabase>
#include <QThread>
#include <array>

// Two operators at once: each of two threads opens its own connection to the
// account set, both wait until the other is ready, then run `action(db, i)`
// (i is 0 or 1) at the same moment. A connection that cannot be opened gives
// a result whose `message` says why. `finished` is false when a thread did
// not end within two minutes.
template <class Result, class Action>
std::array<Result, 2> RaceOnTwoConnections(const ConnParams& params, const QString& dbname,
                                           Action action, bool* finished)
{
    QSemaphore ready, go;
    std::array<Result, 2> results;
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
    QThread* one = QThread::create(work, 0);
    QThread* two = QThread::create(work, 1);
    one->start();
    two->start();
    ready.acquire(2);
    go.release(2);
    const bool ok = one->wait(120000) && two->wait(120000);
    if (ok) {
        delete one;
        delete two;
    }
    *finished = ok;
    return results;
}
