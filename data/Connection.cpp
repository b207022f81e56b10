#include "Connection.h"

#include "Dm.h"
#include "Paths.h"
#include "PubState.h"

#include <QAtomicInt>
#include <QBasicMutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <array>
#include <sqlite3.h>
#include <vector>

namespace {

std::vector<std::function<void(const QSqlDatabase&)>>& hooks()
{
    static std::vector<std::function<void(const QSqlDatabase&)>> h;
    return h;
}

void runHooks(const QSqlDatabase& db)
{
    for (const auto& hook : hooks())
        hook(db);
}

QString tempConnName(const char* stem)
{
    static QAtomicInt counter;
    return QStringLiteral("%1-%2").arg(QLatin1String(stem)).arg(counter.fetchAndAddRelaxed(1));
}

// A connection that finds the file locked by another's write tries again
// every millisecond, for up to 15 seconds. The default retries grow to a
// tenth of a second apart and would rarely hit the short pause between two
// batches of a long cost walk: the writer would wait for the whole walk.
int retrySoon(void*, int count)
{
    if (count >= 15000)
        return 0;
    QThread::usleep(1000);
    return 1;
}

// A statement that changes rows other statements of the action changed
// before keeps an undo record of the pages it touches, so that it alone can
// be taken back. SQLite keeps that record in memory up to 64 KiB and past it
// in a temporary file: a posting's multi-row statements outgrow it, and every
// action made, wrote and removed a file. The threshold is raised to 1 MiB.
// It is also the size of the chunks the record is held in, one per statement
// that keeps one, so it stays well below a cost walk's big updates, which
// still go to a file.
//
// When a record moves to its file, SQLite writes each chunk in one call, and
// the Unix file layer writes at most 128 KiB less a byte per call: a longer
// write comes back short and is reported as a full disk. SQLite's own writes
// are a page at most, so the default layer is wrapped with one that hands
// the Unix layer long writes in pieces, and is otherwise the same.
constexpr int kStatementUndoInMemory = 1 << 20;
constexpr int kLongestWrite = 64 * 1024;

sqlite3_vfs* baseFiles = nullptr;
sqlite3_vfs splitFiles;

// One Unix file kind's methods with the write replaced. The Unix layer
// picks its methods per file (the locking style), so there is one per kind
// met; `ours` comes first, so a file's methods lead back to their entry.
struct SplitMethods
{
    sqlite3_io_methods ours;
    const sqlite3_io_methods* base;
};
std::array<SplitMethods, 8> splitMethods;
int splitMethodCount = 0;
QBasicMutex splitMethodsLock;

int writeInPieces(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    const sqlite3_io_methods* base = reinterpret_cast<const SplitMethods*>(f->pMethods)->base;
    const char* p = static_cast<const char*>(data);
    while (amount > 0) {
        const int n = std::min(amount, kLongestWrite);
        if (const int rc = base->xWrite(f, p, n, offset); rc != SQLITE_OK)
            return rc;
        p += n;
        offset += n;
        amount -= n;
    }
    return SQLITE_OK;
}

const sqlite3_io_methods* splitting(const sqlite3_io_methods* base)
{
    const QMutexLocker lock(&splitMethodsLock);
    for (int i = 0; i < splitMethodCount; ++i)
        if (splitMethods[i].base == base)
            return &splitMethods[i].ours;
    if (splitMethodCount == int(splitMethods.size()))
        return nullptr;
    SplitMethods& m = splitMethods[splitMethodCount++];
    m.ours = *base;
    m.ours.xWrite = writeInPieces;
    m.base = base;
    return &m.ours;
}

int openSplitting(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags)
{
    const int rc = baseFiles->xOpen(baseFiles, name, f, flags, outFlags);
    // Unix files come in a handful of kinds; a file of a ninth kind would
    // keep the Unix layer's own methods (an undo file is of the first).
    if (f->pMethods)
        if (const sqlite3_io_methods* m = splitting(f->pMethods))
            f->pMethods = m;
    return rc;
}

// Process-wide, and taken only before SQLite's first use: set while the
// program loads.
[[maybe_unused]] const bool sqliteSetUp = [] {
    if (sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kStatementUndoInMemory) != SQLITE_OK)
        return false;
    baseFiles = sqlite3_vfs_find(nullptr);
    if (!baseFiles)
        return false;
    splitFiles = *baseFiles;
    splitFiles.zName = "velmora-unix";
    splitFiles.xOpen = openSplitting;
    return sqlite3_vfs_register(&splitFiles, 1) == SQLITE_OK;
}();

bool configureSqlite(QSqlDatabase& db, QString* error)
{
    const QVariant handle = db.driver()->handle();
    if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
        if (sqlite3* h = *static_cast<sqlite3* const*>(handle.constData()))
            sqlite3_busy_handler(h, retrySoon, nullptr);
    // Reads map the file instead of copying each page out of the system's
    // cache with a call of its own: a report over a year reads hundreds of
    // thousands of pages. Writes still go through the file layer, and pages
    // newer than the file are still read from the log.
    for (const char* pragma : {"PRAGMA journal_mode=WAL", "PRAGMA synchronous=FULL",
                               "PRAGMA foreign_keys=ON", "PRAGMA mmap_size=2147483648"}) {
        QSqlError e;
        if (!ExecSqlOn(db, QLatin1String(pragma), {}, nullptr, &e)) {
            if (error)
                *error = e.text();
            return false;
        }
    }
    runHooks(db);
    return true;
}

bool openPg(const ConnParams& p, const QString& dbname, const QString& connName, QString* error,
            int timeoutSec)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connName);
    db.setHostName(p.host());
    if (p.port() > 0)
        db.setPort(p.port());
    db.setDatabaseName(dbname);
    if (p.DLtype == QLatin1String("s")) {
        db.setUserName(p.User);
        db.setPassword(p.Password);
    }
    QStringList opts;
    opts << QStringLiteral("connect_timeout=%1").arg(timeoutSec > 0 ? timeoutSec : 10);
    opts << QStringLiteral("application_name=Velmora");
    db.setConnectOptions(opts.join(QLatin1Char(';')));
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connName);
        return false;
    }
    ExecSqlOn(db, QStringLiteral("SET client_min_messages TO WARNING"));
    runHooks(db);
    return true;
}

// Runs one statement on the server's maintenance database.
bool onMaintenance(const ConnParams& p, const std::function<bool(QSqlDatabase&, QString*)>& fn,
                   QString* error)
{
    const QString name = tempConnName("maint");
    bool ok = false;
    {
        if (!openPg(p, QStringLiteral("postgres"), name, error, 10))
            return false;
        QSqlDatabase db = QSqlDatabase::database(name, false);
        ok = fn(db, error);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

} // namespace

QString ConnParams::host() const
{
    const QString s = Server.trimmed();
    const int colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        s.mid(colon + 1).toInt(&ok);
        if (ok)
            return s.left(colon);
    }
    return s;
}

int ConnParams::port() const
{
    const QString s = Server.trimmed();
    const int colon = s.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        bool ok = false;
        const int p = s.mid(colon + 1).toInt(&ok);
        if (ok)
            return p;
    }
    return 0;
}

ConnParams ConnParams::FromPubState()
{
    ConnParams p;
    p.DLtype = PubState.DLtype;
    p.Server = PubState.ServerName;
    p.User = PubState.DbUser;
    p.Password = PubState.DbPass;
    return p;
}

namespace Conn {

QString AccountSetFile(const ConnParams& p, const QString& dbname, const QString& folder)
{
    QString dir = folder.trimmed();
    if (dir.isEmpty())
        dir = p.Server.trimmed().isEmpty() ? Paths::DataDir() : p.Server.trimmed();
    return QDir(dir).filePath(dbname + QStringLiteral(".db"));
}

bool OpenSqliteFile(const QString& path, const QString& connName, QString* error, bool create)
{
    if (!create && !QFileInfo::exists(path)) {
        if (error)
            *error = QStringLiteral("数据文件不存在：%1").arg(path);
        return false;
    }
    // A new file is the owner's only before SQLite writes a page into it;
    // its -wal, -shm and -journal files take the same mode.
    if (create && !QFileInfo::exists(path)) {
        Paths::EnsureDir(QFileInfo(path).absolutePath());
        Paths::CreatePrivateFile(path);
    }
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connName);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=15000"));
        if (!db.open()) {
            if (error)
                *error = db.lastError().text();
        } else {
            ok = configureSqlite(db, error);
            if (!ok)
                db.close();
        }
    }
    if (!ok)
        QSqlDatabase::removeDatabase(connName);
    return ok;
}

bool OpenAccountSet(const ConnParams& p, const QString& dbname, const QString& connName,
                    QString* error, int timeoutSec, const QString& folder)
{
    if (p.backend() == Backend::SQLite)
        return OpenSqliteFile(AccountSetFile(p, dbname, folder), connName, error, false);
    return openPg(p, dbname, connName, error, timeoutSec);
}

bool OpenCatalog(const ConnParams& p, const QString& connName, QString* error, int timeoutSec)
{
    if (p.backend() == Backend::SQLite) {
        const QString dir = p.Server.trimmed().isEmpty() ? Paths::DataDir() : p.Server.trimmed();
        if (!QFileInfo(dir).isDir()) {
            if (error)
                *error = QStringLiteral("数据文件夹不存在：%1").arg(dir);
            return false;
        }
        return OpenSqliteFile(QDir(dir).filePath(QStringLiteral("master.db")), connName, error,
                              true);
    }
    return openPg(p, QLatin1String(CatalogName), connName, error, timeoutSec);
}

bool TestConnection(const ConnParams& p, const QString& dbname, QString* error)
{
    const QString name = tempConnName("test");
    bool ok;
    if (p.backend() == Backend::SQLite) {
        const QString dir = p.Server.trimmed();
        ok = !dir.isEmpty() && QFileInfo(dir).isDir();
        if (!ok && error)
            *error = QStringLiteral("数据文件夹不存在：%1").arg(dir);
        if (ok && !dbname.isEmpty() && dbname != QLatin1String(CatalogName))
            ok = OpenAccountSet(p, dbname, name, error);
        else if (ok)
            return true;
    } else {
        ok = openPg(p, dbname.isEmpty() ? QLatin1String(CatalogName) : dbname, name, error, 5);
    }
    if (ok) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    return ok;
}

ServerTest TestServer(const ConnParams& p, const QString& catalog, QString* error)
{
    if (p.backend() == Backend::SQLite)
        return TestConnection(p, catalog, error) ? ServerTest::Ok : ServerTest::Failed;
    const QString name = tempConnName("test");
    QString maintError;
    if (!openPg(p, QStringLiteral("postgres"), name, &maintError, 5)) {
        // A role that may not open the maintenance database may still
        // reach its catalog.
        if (TestConnection(p, catalog, error))
            return ServerTest::Ok;
        if (error)
            *error = maintError;
        return ServerTest::Failed;
    }
    bool found = false;
    {
        QSqlDatabase db = QSqlDatabase::database(name, false);
        found =
            HasRow(db, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {catalog});
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return found ? ServerTest::Ok : ServerTest::NoCatalog;
}

void Close(const QString& connName)
{
    if (!QSqlDatabase::contains(connName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connName, false);
        ReleaseStatements(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(connName);
}

bool IsValidDbName(const QString& dbname)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z][A-Za-z0-9]*$"));
    return dbname.size() <= 63 && re.match(dbname).hasMatch();
}

bool CreateDatabase(const ConnParams& p, const QString& dbname, QString* error,
                    const QString& folder)
{
    if (!IsValidDbName(dbname) && dbname != QLatin1String(CatalogName)) {
        if (error)
            *error = QStringLiteral("数据库名称无效：%1").arg(dbname);
        return false;
    }
    if (p.backend() == Backend::SQLite) {
        const QString path = AccountSetFile(p, dbname, folder);
        if (QFileInfo::exists(path)) {
            if (error)
                *error = QStringLiteral("数据文件已存在：%1").arg(path);
            return false;
        }
        const QString name = tempConnName("create");
        if (!OpenSqliteFile(path, name, error, true))
            return false;
        Close(name);
        return true;
    }
    return onMaintenance(
        p,
        [&](QSqlDatabase& db, QString* err) {
            QSqlError e;
            if (!ExecSqlOn(db,
                           QStringLiteral("CREATE DATABASE %1").arg(Dialect::QuoteIdent(dbname)),
                           {}, nullptr, &e)) {
                if (err)
                    *err = e.text();
                return false;
            }
            return true;
        },
        error);
}

bool DropDatabase(const ConnParams& p, const QString& dbname, QString* error, const QString& folder)
{
    if (p.backend() == Backend::SQLite) {
        const QString path = AccountSetFile(p, dbname, folder);
        bool ok = true;
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            if (QFileInfo::exists(path + suffix) && !QFile::remove(path + suffix)) {
                ok = false;
                if (error)
                    *error = QStringLiteral("无法删除文件：%1").arg(path + suffix);
            }
        }
        return ok;
    }
    return onMaintenance(
        p,
        [&](QSqlDatabase& db, QString* err) {
            QSqlError e;
            if (!ExecSqlOn(db,
                           QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                               .arg(Dialect::QuoteIdent(dbname)),
                           {}, nullptr, &e)) {
                if (err)
                    *err = e.text();
                return false;
            }
            return true;
        },
        error);
}

bool DatabaseExists(const ConnParams& p, const QString& dbname, const QString& folder)
{
    if (p.backend() == Backend::SQLite)
        return QFileInfo::exists(AccountSetFile(p, dbname, folder));
    bool found = false;
    onMaintenance(
        p,
        [&](QSqlDatabase& db, QString*) {
            found =
                HasRow(db, QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"), {dbname});
            return true;
        },
        nullptr);
    return found;
}

void AddConnectionHook(std::function<void(const QSqlDatabase&)> hook)
{
    hooks().push_back(std::move(hook));
}

void AddSqliteHook(std::function<void(sqlite3*)> hook)
{
    AddConnectionHook([h = std::move(hook)](const QSqlDatabase& db) {
        if (sqlite3* handle = SqliteHandle(db))
            h(handle);
    });
}

sqlite3* SqliteHandle(const QSqlDatabase& db)
{
    if (!db.driver())
        return nullptr;
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.constData());
    return nullptr;
}

} // namespace Conn
