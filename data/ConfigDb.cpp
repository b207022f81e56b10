#include "ConfigDb.h"

#include "Dm.h"
#include "Paths.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

namespace ConfigDb {

namespace {

// The tables every version of the file has had; a file without them is not a
// configuration database, whatever else it holds.
const char* const CoreTables[] = {"Sys_SetupCF", "Sys_DevpTabCol"};

bool hasObject(const QSqlDatabase& db, const QString& type, const QString& name, bool* ok)
{
    std::optional<QSqlQuery> q =
        TryQuery(db,
                 QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = ? AND name = ? "
                                "COLLATE NOCASE"),
                 {type, name});
    if (!q || !q->next()) {
        if (ok)
            *ok = false;
        return false;
    }
    return q->value(0).toInt() > 0;
}

enum class FileState { Good, Damaged, Unreadable };

// Looks at the file read-only, so that a damaged file is not turned into an
// empty database by the act of checking it.
FileState inspect(const QString& path, QString* error)
{
    static QAtomicInt counter;
    const QString name = QStringLiteral("config-check-%1").arg(counter.fetchAndAddRelaxed(1));
    FileState state = FileState::Good;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=15000"));
        if (!db.open()) {
            state = FileState::Unreadable;
            if (error)
                *error = db.lastError().text();
        } else {
            bool ok = true;
            for (const char* t : CoreTables)
                if (!hasObject(db, QStringLiteral("table"), QLatin1String(t), &ok) && ok)
                    state = FileState::Damaged;
            if (!ok) {
                QSqlError probe;
                TryQuery(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), {}, &probe);
                const QString code = probe.nativeErrorCode();
                // SQLITE_NOTADB and SQLITE_CORRUPT: the file itself is bad. Any
                // other failure (a lock, a read error) may pass; refuse then.
                if (code == QLatin1String("26") || code == QLatin1String("11")) {
                    state = FileState::Damaged;
                } else {
                    state = FileState::Unreadable;
                    if (error)
                        *error = probe.text();
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return state;
}

bool seed(const QString& path, const QString& factory, QString* error)
{
    Paths::EnsureDir(QFileInfo(path).absolutePath());
    if (!QFileInfo::exists(factory) || !QFile::copy(factory, path)) {
        if (error)
            *error = QStringLiteral("配置文件丢失：%1").arg(path);
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

} // namespace

bool HasTables(const QSqlDatabase& db)
{
    bool ok = true;
    for (const char* t : CoreTables)
        if (!hasObject(db, QStringLiteral("table"), QLatin1String(t), &ok))
            return false;
    return ok;
}

bool Prepare(const QString& path, const QString& factory, QString* error)
{
    if (!QFileInfo::exists(path))
        return seed(path, factory, error); // a PC without its own copy yet
    switch (inspect(path, error)) {
    case FileState::Good:
        return true;
    case FileState::Unreadable:
        return false;
    case FileState::Damaged:
        break;
    }
    // The damaged file is kept for whoever wants to look at it.
    const QString aside = path + QStringLiteral(".damaged-") +
                          QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (!QFileInfo::exists(path + suffix))
            continue;
        if (!QFile::rename(path + suffix, aside + suffix)) {
            if (error)
                *error = QStringLiteral("无法移开损坏的配置文件：%1").arg(path);
            return false;
        }
    }
    QFile::setPermissions(aside, QFile::ReadOwner | QFile::WriteOwner);
    qWarning().noquote() << "damaged configuration database moved to" << aside;
    return seed(path, factory, error);
}

bool Upgrade(const QSqlDatabase& db, QString* error)
{
    const QString index = QLatin1String(LayoutColumnIndex);
    if (hasObject(db, QStringLiteral("index"), index, nullptr))
        return true;
    return TryTransaction(
        db,
        [&] {
            // Another client may have done it while this one waited for the lock.
            if (hasObject(db, QStringLiteral("index"), index, nullptr))
                return true;
            MustExec(db, QStringLiteral("DELETE FROM Sys_DevpTabCol WHERE Autoid NOT IN ("
                                        "SELECT MIN(Autoid) FROM Sys_DevpTabCol GROUP BY "
                                        "Modtype COLLATE NOCASE, Billtype COLLATE NOCASE, Tabtype, "
                                        "Colkey COLLATE NOCASE)"));
            MustExec(db, QStringLiteral("CREATE UNIQUE INDEX %1 ON Sys_DevpTabCol ("
                                        "Modtype COLLATE NOCASE, Billtype COLLATE NOCASE, "
                                        "Tabtype, Colkey COLLATE NOCASE)")
                             .arg(index));
            return true;
        },
        error);
}

} // namespace ConfigDb
