/*
 * Keeps the catalog of account-set databases and carries out the work done on whole sets:
 * connecting to the catalog, listing and editing its rows, creating sets from a template,
 * registering existing ones, and deleting, backing up, restoring, upgrading and clearing
 * ("rebuilding") sets. Make picks a SQLite or PostgreSQL admin from the connection parameters, and
 * the catalog connection named in m_catalogConn is shared by every catalog method. Work on a set's
 * own data runs between BeginExclusive and EndExclusive. A catalog row is written or removed only
 * after the set itself has been stamped or dropped. Work files carry a tag of the process id and
 * random hex, so RemoveDeadWorkFiles can delete those left behind by processes that no longer run.
 */
#include "AcctAdmin.h"

#include "AcctAdminImpl.h"
#include "IniFile.h"
#include "Paths.h"
#include "SysPub.h"

#include <QAtomicInt>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlError>
#include <QUuid>

#include <algorithm>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

namespace acctadmin {

namespace {

// Today's local date in the yyyy-MM-dd form written into every date column here.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The order is fixed: rowFrom reads these columns by index 0 to 15, so any column added or moved
// here must be matched there.
QString catalogColumns()
{
    return QStringLiteral("Autoid, Indexnum, Dbname, AcctName, CreateDate, lastBackup, Version, "
                          "Groupname, GroupTel, GroupAdd, IsStyle, Isstop, Statenum, Statename, "
                          "DBPath, InDate");
}

// Expects a row selected with catalogColumns. A NULL Indexnum or Statenum becomes 0, text is
// trimmed, dates go through DateText, and any nonzero IsStyle or Isstop counts as true.
AcctInfo rowFrom(const QSqlQuery& q)
{
    AcctInfo r;
    r.Autoid = q.value(0).toInt();
    r.Indexnum = q.value(1).isNull() ? 0 : q.value(1).toInt();
    r.Dbname = q.value(2).toString().trimmed();
    r.AcctName = q.value(3).toString().trimmed();
    r.CreateDate = DateText(q.value(4));
    r.LastBackup = DateText(q.value(5));
    r.Version = q.value(6).toString().trimmed();
    r.Groupname = q.value(7).toString().trimmed();
    r.GroupTel = q.value(8).toString().trimmed();
    r.GroupAdd = q.value(9).toString().trimmed();
    r.IsStyle = q.value(10).toInt() != 0;
    r.Isstop = q.value(11).toInt() != 0;
    r.Statenum = q.value(12).isNull() ? 0 : q.value(12).toInt();
    r.Statename = q.value(13).toString().trimmed();
    r.DBPath = q.value(14).toString().trimmed();
    r.InDate = DateText(q.value(15));
    return r;
}

// Table names listed in an account set's own catalogue are data; only the
// tables of our schema are ever named in SQL.
const Schema::Table* knownTable(const QString& name)
{
    // Looks only among the AccountSet tables of the schema and returns null for any other name,
    // which callers then skip.
    return Schema::FindTable(Schema::Db::AccountSet, name.trimmed());
}

// Returns the first identity column, or null when the table has none; reseed then does nothing.
const Schema::Column* identityColumn(const Schema::Table& t)
{
    for (const Schema::Column& c : t.columns)
        if (c.type == Schema::ColType::Identity)
            return &c;
    return nullptr;
}

// Sets the identity of an emptied table back so that the next row gets 1.
void reseed(const QSqlDatabase& db, const Schema::Table& t)
{
    const Schema::Column* idc = identityColumn(t);
    if (!idc)
        return;
    // SQLite keeps autoincrement counters in sqlite_sequence, which exists only once some table
    // uses AUTOINCREMENT, and removing the table's row there restarts its numbering. On
    // PostgreSQL, setval with is_called false makes the next value handed out 1.
    if (Dialect::Of(db) == Backend::SQLite) {
        if (Dialect::TableExists(db, QStringLiteral("sqlite_sequence")))
            MustExec(db,
                     QStringLiteral("DELETE FROM sqlite_sequence WHERE name = ? COLLATE NOCASE"),
                     {t.name});
        return;
    }
    // Unquoted names fold to lower case on the server.
    RunQuery(db, QStringLiteral("SELECT setval(pg_get_serial_sequence(?, ?), 1, false)"),
             {t.name.toLower(), idc->name.toLower()});
}

// One fixed clean-up statement: the table it touches, the columns it relies on, its SQL, and the
// values bound to its placeholders.
struct LevelStatement
{
    const char* table;
    const char* columns; // the columns it needs, separated by blanks
    const char* sql;
    // Bound in order to the ? placeholders of sql; left empty when the statement has none.
    Binds binds;
};

// The clean-up of each level after the listed tables are emptied.
const std::vector<LevelStatement>& levelStatements(int level)
{
    // Function-local statics are built once on the first call and live to the end of the program,
    // so the references returned stay valid.
    static const QString admin = QStringLiteral("Admin");
    static const QString firstBank = QStringLiteral("0001");
    // Returned for any level other than KeepMaster and ClearAll: only the listed tables are
    // emptied then.
    static const std::vector<LevelStatement> none;
    // KeepMaster empties the two Oth_FirStock tables outright and sets the named balance columns
    // of Z_Bank, Z_Gys and Z_Kh to zero, keeping those rows.
    static const std::vector<LevelStatement> opening = {
        {.table = "Oth_FirStock", .columns = "", .sql = "DELETE FROM Oth_FirStock"},
        {.table = "Oth_FirStockFZ", .columns = "", .sql = "DELETE FROM Oth_FirStockFZ"},
        {.table = "Z_Bank",
         .columns = "QcBankBal Bankbal",
         .sql = "UPDATE Z_Bank SET QcBankBal = 0, Bankbal = 0"},
        {.table = "Z_Gys",
         .columns = "QcYf Qcyuf QcGysbal Yfsum Yufsum gysbal",
         .sql = "UPDATE Z_Gys SET QcYf = 0, Qcyuf = 0, QcGysbal = 0, Yfsum = 0, Yufsum = 0, gysbal "
                "= 0"},
        {.table = "Z_Kh",
         .columns = "QcYs Qcyus Qckhbal Yssum Yussum khbal",
         .sql =
             "UPDATE Z_Kh SET QcYs = 0, Qcyus = 0, Qckhbal = 0, Yssum = 0, Yussum = 0, khbal = 0"},
    };
    // ClearAll keeps only the Admin user in both user tables, deletes Z_Sort rows whose ismr is 0
    // and zeroes Maxchild in the rest, and keeps only bank 0001 in Z_Bank with both its balances
    // zeroed. Statements run in the order listed.
    static const std::vector<LevelStatement> all = {
        {.table = "Sys_UserMod",
         .columns = "Username",
         .sql = "DELETE FROM Sys_UserMod WHERE Username <> ?",
         .binds = {admin}},
        {.table = "Sys_Users",
         .columns = "Username",
         .sql = "DELETE FROM Sys_Users WHERE Username <> ?",
         .binds = {admin}},
        {.table = "Z_Sort",
         .columns = "ismr",
         .sql = "DELETE FROM Z_Sort WHERE ismr = ?",
         .binds = {0}},
        // No record carries a category code any more: the kept roots number
        // their children from the start again.
        {"Z_Sort", "Maxchild", "UPDATE Z_Sort SET Maxchild = ?", {0}},
        {.table = "Z_Bank",
         .columns = "Banknum",
         .sql = "DELETE FROM Z_Bank WHERE Banknum <> ?",
         .binds = {firstBank}},
        {.table = "Z_Bank",
         .columns = "QcBankBal Bankbal Banknum",
         .sql = "UPDATE Z_Bank SET QcBankBal = 0, Bankbal = 0 WHERE Banknum = ?",
         .binds = {firstBank}},
    };
    switch (level) {
    case KeepMaster:
        return opening;
    case ClearAll:
        return all;
    default:
        return none;
    }
}

// A statement runs once its table has every column it names; while the
// schema still lacks one, the statement has nothing to clear yet.
bool schemaHas(const LevelStatement& s)
{
    // False when the table is not declared or any named column is absent, compared without case.
    // An empty columns string needs only the table; "QcBankBal Bankbal" splits into two names, and
    // both must be present.
    const Schema::Table* t = knownTable(QString::fromLatin1(s.table));
    if (!t)
        return false;
    const QStringList needed =
        QString::fromLatin1(s.columns).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& c : needed) {
        const bool found = std::any_of(t->columns.begin(), t->columns.end(), [&](const auto& col) {
            return col.name.compare(c, Qt::CaseInsensitive) == 0;
        });
        if (!found)
            return false;
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- helpers

double EmptyListedTables(const QSqlDatabase& db, int level)
{
    // The names come from the set's own Sys_Table: for ClearAll the rows with Cj2 = 1, otherwise
    // the rows with Modtype 'T' and Cj1 = 1, in Autoid order. A set without Sys_Table empties
    // nothing.
    QStringList listed;
    if (Dialect::TableExists(db, QStringLiteral("Sys_Table"))) {
        QSqlQuery q =
            level == ClearAll
                ? RunQuery(db, QStringLiteral("SELECT Tabname FROM Sys_Table WHERE Cj2 = 1 "
                                              "ORDER BY Autoid"))
                : RunQuery(db,
                           QStringLiteral("SELECT Tabname FROM Sys_Table WHERE Modtype = ? "
                                          "AND Cj1 = 1 ORDER BY Autoid"),
                           {QStringLiteral("T")});
        while (q.next())
            listed << q.value(0).toString();
    }
    // The timer starts after the list is read, so only the emptying is measured. Milliseconds are
    // divided by 1000, so 2500 ms is returned as 2.5.
    QElapsedTimer timer;
    timer.start();
    // The result of EmptyTable is ignored: a listed name that is undeclared, or absent from this
    // database, is passed over.
    for (const QString& name : listed)
        EmptyTable(db, name);
    return timer.elapsed() / 1000.0;
}

// The DELETE uses the schema's spelling of the name, never the listed text, so only declared
// tables reach SQL. Returns false, having done nothing, when the table is undeclared or absent
// from the database.
bool EmptyTable(const QSqlDatabase& db, const QString& name)
{
    const Schema::Table* t = knownTable(name);
    if (!t || !Dialect::TableExists(db, t->name))
        return false;
    MustExec(db, QStringLiteral("DELETE FROM %1").arg(t->name));
    // Runs after the DELETE so that the next row inserted gets identity 1.
    reseed(db, *t);
    return true;
}

// Reads the Groupname of the Sys_Setup row with the lowest Autoid. Returns unknown when the query
// fails or finds no row.
QString CompanyOf(const QSqlDatabase& db, const QString& unknown)
{
    std::optional<QSqlQuery> q =
        TryQuery(db, QStringLiteral("SELECT Groupname FROM Sys_Setup ORDER BY Autoid"));
    return q && q->next() ? q->value(0).toString() : unknown;
}

// Gives "<pid>-<8 hex digits>", for example "4321-1a2b3c4d". The pid lets RemoveDeadWorkFiles tell
// whether the maker still runs, and the first eight lowercase digits of the UUID keep one
// process's files apart.
QString WorkTag()
{
    return QStringLiteral("%1-%2")
        .arg(qint64(::getpid()))
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
}

void RemoveDeadWorkFiles(const QString& folder)
{
    // ".<file>.<tag>.part" (backup), ".<file>.restore-<tag>",
    // ".<file>.creating-<tag>" (restore, create), ".build-<tag>.db"
    // (template), each perhaps with a sidecar of SQLite.
    static const QRegularExpression re(QStringLiteral(
        "^\\.(?:.+\\.(?:restore-|creating-)?|build-)(\\d+)-[0-9a-f]{8}(?:\\.part|\\.db)?"
        "(?:-wal|-shm|-journal)?$"));
    // An empty path would make QDir scan the current directory, so nothing is done.
    if (folder.trimmed().isEmpty())
        return;
    const QDir dir(folder);
    // Hidden is needed because every work file name begins with a dot.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = re.match(name);
        if (!m.hasMatch())
            continue;
        // Capture 1 is the pid of the tag. For example, ".acct.db.4321-1a2b3c4d.part" matches with
        // pid 4321. A pid of 0 or less, or this process's own pid, keeps the file, since the file
        // may still be in use.
        const qint64 pid = m.captured(1).toLongLong();
        if (pid <= 0 || pid == ::getpid())
            continue;
        // kill(pid, 0) fails with ESRCH only when no such process exists.
        if (::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
            continue;
        // Reached only when kill failed with ESRCH. A process that exists but belongs to another
        // user (EPERM) keeps its files.
        QFile::remove(dir.filePath(name));
    }
}

// The manager's pid is taken here, in the manager itself. When the returned function runs in a
// child, it asks the kernel to SIGKILL the child once its parent dies. It then compares getppid
// with the stored pid and exits at once with status 127 if the parent has already changed.
std::function<void()> ChildDiesWithManager()
{
    const pid_t manager = ::getpid();
    return [manager] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The manager may have ended before the request was made.
        if (::getppid() != manager)
            ::_exit(127);
    };
}

// Null or invalid values give an empty string. A QDate or QDateTime is formatted as yyyy-MM-dd,
// dropping any time. Any other value keeps the first ten characters of its trimmed text, so
// "yyyy-MM-dd hh:mm:ss" keeps the date part.
QString DateText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().trimmed().left(10);
}

// The connection is closed with the object, so it never outlives it.
AcctConn::~AcctConn()
{
    Close();
}

// Any earlier connection is closed first. On failure m_name stays empty and the error comes from
// OpenAcct.
bool AcctConn::Open(AcctAdmin& admin, const QString& dbname, const QString& folder, QString* error)
{
    Close();
    QString name;
    if (!admin.OpenAcct(dbname, folder, &name, error))
        return false;
    m_name = name;
    return true;
}

// Uses the given parameters rather than an admin's, but the connection is still closed through
// AcctAdmin::CloseAcct.
bool AcctConn::OpenOwn(const ConnParams& p, const QString& dbname, QString* error)
{
    Close();
    const QString name = AcctAdmin::NewConnName();
    if (!Conn::OpenAccountSet(p, dbname, name, error))
        return false;
    m_name = name;
    return true;
}

// Passing false means a registered connection is handed back as it is and is never reopened here.
QSqlDatabase AcctConn::db() const
{
    return QSqlDatabase::database(m_name, false);
}

// Clears the name even when it was empty, so Close can be called any number of times.
void AcctConn::Close()
{
    if (!m_name.isEmpty())
        AcctAdmin::CloseAcct(m_name);
    m_name.clear();
}

// Scans Sys_Version in Autoid order for the first row whose sysname equals Schema::SysName, and
// fills version from that row's SysVernum. A missing table, a failed query or no match gives false
// and leaves version untouched.
bool HasSystemMark(const QSqlDatabase& db, QString* version)
{
    if (!Dialect::TableExists(db, QStringLiteral("Sys_Version")))
        return false;
    std::optional<QSqlQuery> q =
        TryQuery(db, QStringLiteral("SELECT SysVernum, sysname FROM Sys_Version ORDER BY Autoid"));
    if (!q)
        return false;
    while (q->next()) {
        if (q->value(1).toString().trimmed() == QLatin1String(Schema::SysName)) {
            if (version)
                *version = q->value(0).toString().trimmed();
            return true;
        }
    }
    return false;
}

namespace {
// Appended by BackupFileName and reserved for by ProposedBackupName.
const QString kBackupExt = QStringLiteral(".bak");
} // namespace

// Builds "<acctName>-yyyyMMdd", with a suffix added when the backup precedes a rebuild. The length
// limit is NameMax less the four characters of ".bak", so the full file name still fits.
QString ProposedBackupName(const QString& acctName, const QDate& day, bool beforeRebuild)
{
    QString tail = QLatin1Char('-') + day.toString(QStringLiteral("yyyyMMdd"));
    if (beforeRebuild)
        tail += QStringLiteral("重建前");
    // A long name of the set loses its end; the date and the extension that
    // BackupFileName adds stay.
    return Paths::FitFileName(acctName.trimmed(), tail, Paths::NameMax - kBackupExt.size());
}

// Both parts are trimmed and ".bak" is added, giving "<folder>/<name>.bak".
QString BackupFileName(const QString& folder, const QString& backupName)
{
    return QDir(folder.trimmed()).filePath(backupName.trimmed() + kBackupExt);
}

// Cleans the default backup folder, and the last folder used too when it differs, so no folder is
// scanned twice.
void RemoveDeadBackupParts()
{
    RemoveDeadWorkFiles(Paths::BackupDir());
    const QString last = LastBackupFolder();
    if (!last.isEmpty() && QDir(last) != QDir(Paths::BackupDir()))
        RemoveDeadWorkFiles(last);
}

// Message for a backup whose file was written while the catalog's last-backup date could not be
// set. It shows the path in native separators and the reason.
QString UnrecordedBackupText(const QString& file, const QString& reason)
{
    return QStringLiteral("数据库备份成功，备份文件已写入：%1\r\r但帐套登记表中的最近备份日期"
                          "无法更新，原因：%2")
        .arg(QDir::toNativeSeparators(file), reason);
}

// The saved folder is used only while it is still a directory. Otherwise the default backup folder
// is returned, after it has been made if it was absent.
QString LastBackupFolder()
{
    const QString saved =
        LogStp().ReadString(QStringLiteral("Backuppath"), QStringLiteral("Path")).trimmed();
    if (!saved.isEmpty() && QFileInfo(saved).isDir())
        return saved;
    Paths::EnsureDir(Paths::BackupDir());
    return Paths::BackupDir();
}

void RememberBackupFolder(const QString& folder)
{
    LogStp().WriteString(QStringLiteral("Backuppath"), QStringLiteral("Path"), folder.trimmed());
}

// Only a SQLite set gets a lock, taken on its database file. Other backends get
// SessionLock::None().
std::unique_ptr<SessionLock> TakeClientSession(const ConnParams& p, const QString& dbname,
                                               const QString& folder, QString* error)
{
    if (p.backend() != Backend::SQLite)
        return SessionLock::None();
    return SessionLock::Take(Conn::AccountSetFile(p, dbname, folder), error);
}

// ---------------------------------------------------------------- the admin

std::unique_ptr<AcctAdmin> AcctAdmin::Make(const ConnParams& p)
{
    // Every backend other than SQLite is served by the PostgreSQL admin.
    if (p.backend() == Backend::SQLite)
        return std::make_unique<SqliteAcctAdmin>(p);
    return std::make_unique<PgAcctAdmin>(p);
}

AcctAdmin::AcctAdmin(const ConnParams& p) : m_params(p) {}

AcctAdmin::~AcctAdmin()
{
    Disconnect();
}

// The atomic counter gives every call in the process a distinct name ("acctadmin-0",
// "acctadmin-1", …), even across threads, as Qt's connection registry needs one name per
// connection.
QString AcctAdmin::NewConnName()
{
    static QAtomicInt counter;
    return QStringLiteral("acctadmin-%1").arg(counter.fetchAndAddRelaxed(1));
}

// serverReached is set to true only when the catalog opened but EnsureCatalog then failed. On
// PostgreSQL, a failed open is followed by a check that the server answers on "postgres" and lacks
// the catalog database; if both hold, the database is created and opened again. RemoveLeftovers
// runs only after a full success.
bool AcctAdmin::Connect(QString* error, bool* serverReached)
{
    if (serverReached)
        *serverReached = false;
    // Any earlier catalog connection is dropped, so a reconnect never leaves two open.
    Disconnect();
    // The default data folder of a fresh installation is made here; a folder
    // the administrator named must exist already.
    if (backend() == Backend::SQLite &&
        (m_params.Server.trimmed().isEmpty() || m_params.Server.trimmed() == Paths::DataDir()))
        Paths::EnsureDir(Paths::DataDir());
    const QString name = NewConnName();
    QString err;
    bool ok = Conn::OpenCatalog(m_params, name, &err);
    if (!ok && backend() == Backend::PostgreSQL &&
        Conn::TestConnection(m_params, QStringLiteral("postgres"), nullptr) &&
        !Conn::DatabaseExists(m_params, QLatin1String(Conn::CatalogName))) {
        // A server the manager has never set up: the catalog database comes
        // first, then its table.
        ok = Conn::CreateDatabase(m_params, QLatin1String(Conn::CatalogName), &err) &&
             Conn::OpenCatalog(m_params, name, &err);
    }
    if (ok) {
        // Must be set before EnsureCatalog, because Catalog() looks the connection up by this
        // name.
        m_catalogConn = name;
        ok = Schema::EnsureCatalog(Catalog(), &err);
        if (ok)
            RemoveLeftovers();
        else
            Disconnect();
        if (!ok && serverReached)
            *serverReached = true;
    }
    if (!ok && error)
        *error = err;
    return ok;
}

void AcctAdmin::Disconnect()
{
    if (!m_catalogConn.isEmpty())
        Conn::Close(m_catalogConn);
    m_catalogConn.clear();
}

// A name alone is not enough: the connection must also still be open.
bool AcctAdmin::IsConnected() const
{
    return !m_catalogConn.isEmpty() && Catalog().isOpen();
}

QSqlDatabase AcctAdmin::Catalog() const
{
    return QSqlDatabase::database(m_catalogConn, false);
}

// The name is checked before any connection is made. connName is written only on success, and the
// caller closes the connection with CloseAcct.
bool AcctAdmin::OpenAcct(const QString& dbname, const QString& folder, QString* connName,
                         QString* error)
{
    if (!Conn::IsValidDbName(dbname)) {
        if (error)
            *error = QStringLiteral("数据库名称无效：%1").arg(dbname);
        return false;
    }
    const QString name = NewConnName();
    if (!Conn::OpenAccountSet(m_params, dbname, name, error, 0, folder))
        return false;
    *connName = name;
    return true;
}

void AcctAdmin::CloseAcct(const QString& connName)
{
    Conn::Close(connName);
}

// ---------------------------------------------------------------- catalog

std::vector<AcctInfo> AcctAdmin::List(bool* ok) const
{
    // When not connected, or when the query fails, the result is empty and *ok is false. An empty
    // catalog also gives an empty result, but with *ok true.
    std::vector<AcctInfo> rows;
    std::optional<QSqlQuery> q;
    if (IsConnected())
        q = TryQuery(
            Catalog(),
            QStringLiteral("SELECT %1 FROM %2 ORDER BY Autoid").arg(catalogColumns(), kCatalog));
    const bool done = q.has_value();
    if (done) {
        while (q->next())
            rows.push_back(rowFrom(*q));
    }
    if (ok)
        *ok = done;
    return rows;
}

// Leaves row untouched and returns false when no row has this Autoid or the query fails.
bool AcctAdmin::FindRow(int autoid, AcctInfo* row) const
{
    std::optional<QSqlQuery> q = TryQuery(
        Catalog(),
        QStringLiteral("SELECT %1 FROM %2 WHERE Autoid = ?").arg(catalogColumns(), kCatalog),
        {autoid});
    if (!q || !q->next())
        return false;
    if (row)
        *row = rowFrom(*q);
    return true;
}

// MAX(Indexnum) + 1, so a highest number of 7 gives 8. An empty table or a failed query gives 1.
// InsertCatalogRow takes the number again under the numbering lock.
int AcctAdmin::NextIndexnum() const
{
    std::optional<QSqlQuery> q =
        TryQuery(Catalog(), QStringLiteral("SELECT MAX(Indexnum) FROM %1").arg(kCatalog));
    if (!q || !q->next())
        return 1;
    return q->value(0).isNull() ? 1 : q->value(0).toInt() + 1;
}

bool AcctAdmin::InCatalog(const QString& dbname) const
{
    return HasRow(Catalog(), QStringLiteral("SELECT 1 FROM %1 WHERE Dbname = ?").arg(kCatalog),
                  {dbname.trimmed()});
}

// Stopping writes Isstop 1, Statenum 3 and "停用"; resuming writes 0, 1 and "正常". Success needs
// exactly one changed row, and no row gives NotFound.
OpResult AcctAdmin::SetStopped(int autoid, bool stopped)
{
    int rows = 0;
    if (!ExecSqlOn(Catalog(),
                   QStringLiteral("UPDATE %1 SET Isstop = ?, Statenum = ?, Statename = ? "
                                  "WHERE Autoid = ?")
                       .arg(kCatalog),
                   {stopped ? 1 : 0, stopped ? 3 : 1,
                    stopped ? QStringLiteral("停用") : QStringLiteral("正常"), autoid},
                   &rows))
        return OpResult::Fail(Status::Failed, Catalog().lastError().text());
    return rows == 1 ? OpResult{} : OpResult::Fail(Status::NotFound);
}

// Writes the company into the Sys_Setup row with the lowest Autoid, inside one transaction, and
// fills version from HasSystemMark. When the set cannot be opened or lacks the mark, IsDamaged
// decides whether Damaged is reported instead of NotFound or Failed.
OpResult AcctAdmin::Stamp(const QString& dbname, const QString& folder, const Company& c,
                          bool setCreateDate, QString* version)
{
    AcctConn conn;
    QString err;
    const bool opened = conn.Open(*this, dbname, folder, &err);
    if (!opened || !HasSystemMark(conn.db(), version)) {
        // Closed first, so IsDamaged runs with no connection of ours to the set.
        conn.Close();
        if (IsDamaged(dbname, folder))
            return OpResult::Fail(Status::Damaged, dbname);
        return opened ? OpResult::Fail(Status::NotFound, QStringLiteral("Sys_Version"))
                      : OpResult::Fail(Status::Failed, err);
    }
    const QSqlDatabase db = conn.db();
    try {
        TxGuard tx(db);
        const QString where = QStringLiteral(" WHERE Autoid = (SELECT MIN(Autoid) FROM Sys_Setup)");
        // CreateDate is set to today only when asked, as by Create and Register. SaveProperties
        // leaves it as it is.
        if (setCreateDate) {
            MustExec(db,
                     QStringLiteral("UPDATE Sys_Setup SET Groupname = ?, Tel = ?, Groupadd = ?, "
                                    "CreateDate = ?") +
                         where,
                     {c.Groupname.trimmed(), c.GroupTel.trimmed(), c.GroupAdd.trimmed(), today()});
        } else {
            MustExec(db,
                     QStringLiteral("UPDATE Sys_Setup SET Groupname = ?, Tel = ?, Groupadd = ?") +
                         where,
                     {c.Groupname.trimmed(), c.GroupTel.trimmed(), c.GroupAdd.trimmed()});
        }
        tx.Commit();
    } catch (const DbError& e) {
        return OpResult::Fail(Status::Failed, QString::fromStdString(e.what()));
    }
    return {};
}

OpResult AcctAdmin::SaveProperties(int autoid, const QString& acctName, const Company& c)
{
    AcctInfo row;
    if (!FindRow(autoid, &row))
        return OpResult::Fail(Status::NotFound);
    // The account set first: when it cannot be reached nothing is changed.
    OpResult r = Stamp(row.Dbname, row.DBPath, c, false, nullptr);
    if (!r.ok())
        return r;
    // Runs only after the set was stamped. If this update fails, the set already carries the new
    // company while the catalog keeps the old one.
    if (!ExecSqlOn(Catalog(),
                   QStringLiteral("UPDATE %1 SET AcctName = ?, Groupname = ?, GroupTel = ?, "
                                  "GroupAdd = ? WHERE Autoid = ?")
                       .arg(kCatalog),
                   {acctName.trimmed(), c.Groupname.trimmed(), c.GroupTel.trimmed(),
                    c.GroupAdd.trimmed(), autoid}))
        return OpResult::Fail(Status::Failed, Catalog().lastError().text());
    return {};
}

// Enters a row in one transaction: the name is checked again and Indexnum
// taken under the numbering lock, so two managers never share either.
OpResult InsertCatalogRow(const QSqlDatabase& catalog, Schema::AcctRow row, bool numbered,
                          int* autoid)
{
    // Returning NameInCatalog leaves before Commit, so nothing is committed. With numbered false,
    // row.Indexnum is kept as the caller gave it. A unique violation raised by the insert is also
    // reported as NameInCatalog.
    try {
        TxGuard tx(catalog);
        LockNumbering(catalog, kCatalog);
        if (RunQuery(catalog, QStringLiteral("SELECT 1 FROM %1 WHERE Dbname = ?").arg(kCatalog),
                     {row.Dbname})
                .next())
            return OpResult::Fail(Status::NameInCatalog);
        if (numbered) {
            const QString maxSql = QStringLiteral("SELECT MAX(Indexnum) FROM %1").arg(kCatalog);
            QSqlQuery m = RunQuery(catalog, maxSql);
            // A MAX query always yields one row, so having none is treated as a failure and thrown
            // to the catch below.
            if (!m.next())
                throw DbError(maxSql, m.lastError());
            row.Indexnum = m.value(0).isNull() ? 1 : m.value(0).toInt() + 1;
        }
        QString err;
        const int id = Schema::RegisterAccountSet(catalog, row, &err);
        if (id <= 0)
            return OpResult::Fail(Status::Failed, err);
        tx.Commit();
        if (autoid)
            *autoid = id;
        return {};
    } catch (const DbError& e) {
        return OpResult::Fail(Dialect::IsUniqueViolation(e.error) ? Status::NameInCatalog
                                                                  : Status::Failed,
                              QString::fromStdString(e.what()));
    }
}

// ---------------------------------------------------------------- create, register

OpResult CheckNewName(const AcctAdmin& admin, const QString& dbname, const QString& folder)
{
    // Checked in this order: a valid name, then absent from the catalog, then absent on the server
    // or in the folder. The first check that fails decides the status.
    if (!Conn::IsValidDbName(dbname))
        return OpResult::Fail(Status::InvalidName);
    if (admin.InCatalog(dbname))
        return OpResult::Fail(Status::NameInCatalog);
    if (admin.DatabaseExists(dbname, folder))
        return OpResult::Fail(Status::NameOnServer);
    return {};
}

// The folder matters only for SQLite. The template is made ready before the folder is checked, and
// BadFolder is reported only for a folder that is named but is not a directory. Stamp writes today
// as the set's own CreateDate, while the catalog row carries req.CreateDate.
OpResult AcctAdmin::Create(const NewAccountSet& req, int* autoid)
{
    const QString dbname = req.Dbname.trimmed();
    const QString folder = backend() == Backend::SQLite ? req.Folder.trimmed() : QString();
    OpResult r = CheckNewName(*this, dbname, folder);
    if (!r.ok())
        return r;
    r = EnsureTemplate(req.kind);
    if (!r.ok())
        return r;
    if (backend() == Backend::SQLite && !folder.isEmpty() && !QFileInfo(folder).isDir())
        return OpResult::Fail(Status::BadFolder);

    r = CopyTemplate(req.kind, dbname, folder);
    if (!r.ok())
        return r;
    Schema::AcctRow row;
    row.Dbname = dbname;
    row.AcctName = req.AcctName.trimmed();
    row.CreateDate = req.CreateDate.toString(QStringLiteral("yyyy-MM-dd"));
    row.Groupname = req.company.Groupname.trimmed();
    row.GroupTel = req.company.GroupTel.trimmed();
    row.GroupAdd = req.company.GroupAdd.trimmed();
    // A set made from the Sample template is marked with IsStyle.
    row.IsStyle = req.kind == Template::Sample;
    row.DBPath = folder;
    row.InDate = today();
    r = Stamp(dbname, folder, req.company, true, &row.Version);
    if (r.ok())
        r = InsertCatalogRow(Catalog(), row, true, autoid);
    if (!r.ok()) {
        // Nothing half-made stays behind: the new database goes again.
        QString ignored;
        DropDatabase(row, true, &ignored);
    }
    return r;
}

// Registers a database already present on the server, with no folder, so DBPath stays empty.
// Upgrade runs before Stamp, and the row is inserted without numbering, keeping the Indexnum that
// AcctRow starts with.
OpResult AcctAdmin::Register(const QString& dbname, const QString& acctName, const Company& c,
                             int* autoid)
{
    const QString name = dbname.trimmed();
    if (!Conn::IsValidDbName(name))
        return OpResult::Fail(Status::InvalidName);
    if (InCatalog(name))
        return OpResult::Fail(Status::NameInCatalog);
    if (!DatabaseExists(name))
        return OpResult::Fail(Status::NotFound);
    Schema::AcctRow row;
    row.Dbname = name;
    row.AcctName = acctName.trimmed();
    row.CreateDate = today();
    row.Groupname = c.Groupname.trimmed();
    row.GroupTel = c.GroupTel.trimmed();
    row.GroupAdd = c.GroupAdd.trimmed();
    // A database made by an earlier build is brought up to date first.
    OpResult r = Upgrade(row);
    if (r.ok())
        r = Stamp(name, QString(), c, true, &row.Version);
    if (!r.ok())
        return r;
    return InsertCatalogRow(Catalog(), row, false, autoid);
}

// ---------------------------------------------------------------- delete

OpResult AcctAdmin::Delete(const Schema::AcctRow& row, bool force)
{
    // Exclusive use is held only while the database is dropped. EndExclusive runs whether or not
    // the drop succeeded.
    OpResult r = BeginExclusive(row, force);
    if (!r.ok())
        return r;
    QString err;
    const bool dropped = DropDatabase(row, force, &err);
    EndExclusive();
    if (!dropped)
        return OpResult::Fail(Status::Failed, err);
    // Only now that the database is gone does its row go.
    int rows = 0;
    // The number of rows deleted is not checked, so a row already gone still gives success.
    if (!ExecSqlOn(Catalog(), QStringLiteral("DELETE FROM %1 WHERE Autoid = ?").arg(kCatalog),
                   {row.Autoid}, &rows))
        return OpResult::Fail(Status::Failed, Catalog().lastError().text());
    return {};
}

// ---------------------------------------------------------------- backup, restore, shrink

OpResult AcctAdmin::Backup(const Schema::AcctRow& row, const QString& file)
{
    // Only the parent folder is checked here. Any existing file at the target is replaced only by
    // the final rename.
    const QFileInfo target(file);
    if (!target.absoluteDir().exists())
        return OpResult::Fail(Status::BadFolder, qt_error_string(ENOENT));
    // Written beside the target under another name and renamed only when
    // complete, so a failed backup never leaves a partial file or spoils an
    // older one of the same name. The name is cut to leave room for the
    // files SQLite puts beside it ("-journal").
    RemoveDeadWorkFiles(target.absolutePath());
    const QString tmp = target.absoluteDir().filePath(Paths::FitFileName(
        QLatin1Char('.') + target.fileName(), QStringLiteral(".%1.part").arg(WorkTag()),
        Paths::NameMax - qsizetype(sizeof("-journal") - 1)));
    // Made owner-only first: the tools write into the file as it is.
    QString made;
    OpResult r = Paths::CreatePrivateFile(tmp, &made) ? DoBackup(row, tmp)
                                                      : OpResult::Fail(Status::Failed, made);
    // CheckBackup examines the finished temporary file before it may take the target's name.
    if (r.ok())
        r = CheckBackup(tmp);
    // rename within one folder replaces an existing target in one step, so the target holds either
    // the old backup or the complete new one.
    if (r.ok() && std::rename(QFile::encodeName(tmp).constData(),
                              QFile::encodeName(target.absoluteFilePath()).constData()) != 0)
        r = OpResult::Fail(Status::Failed, qt_error_string(errno));
    if (!r.ok()) {
        QFile::remove(tmp);
        // On failure the temporary file is removed. A BadBackup from CheckBackup is reported as
        // Failed.
        if (r.status == Status::BadBackup)
            r.status = Status::Failed;
        return r;
    }
    QSqlError why;
    // An Autoid of 0 or less skips the catalog, which Upgrade relies on. Failing to record the
    // date gives Unrecorded, preferring the database's own message text.
    if (row.Autoid > 0 &&
        !ExecSqlOn(Catalog(),
                   QStringLiteral("UPDATE %1 SET lastBackup = ? WHERE Autoid = ?").arg(kCatalog),
                   {today(), row.Autoid}, nullptr, &why))
        return OpResult::Fail(Status::Unrecorded,
                              why.databaseText().isEmpty() ? why.text() : why.databaseText());
    return {};
}

// True when the backup belongs to this row. Otherwise the answer comes from m_confirmForeign, and
// is false when no callback is set. Without a database name, the company is compared: the set's
// current Sys_Setup Groupname when the set opens, else the catalog's Groupname.
bool AcctAdmin::acceptOrigin(const Schema::AcctRow& row, const QString& groupname,
                             const QString& dbname)
{
    // The database name, where the file tells it, says whose backup it is:
    // it never changes, while the company may have been renamed since.
    if (!dbname.trimmed().isEmpty()) {
        if (dbname.trimmed().compare(row.Dbname, Qt::CaseInsensitive) == 0)
            return true;
        return m_confirmForeign && m_confirmForeign();
    }
    QString own = row.Groupname;
    {
        AcctConn conn;
        // The block closes this connection before the comparison and before any callback runs.
        if (conn.Open(*this, row.Dbname, row.DBPath)) {
            own = CompanyOf(conn.db(), own);
        }
    }
    if (own.trimmed() == groupname.trimmed())
        return true;
    return m_confirmForeign && m_confirmForeign();
}

OpResult AcctAdmin::Restore(const Schema::AcctRow& row, const QString& file,
                            const ConfirmForeign& confirmForeign)
{
    // The callback is kept only for this call: the scope guard clears it on every return path.
    m_confirmForeign = confirmForeign;
    const auto forget = qScopeGuard([this] { m_confirmForeign = {}; });
    if (!QFileInfo(file).isFile())
        return OpResult::Fail(Status::BadBackup, file);
    // The file is checked before exclusive use is taken, so a bad file never locks anyone out.
    OpResult r = CheckBackup(file);
    if (!r.ok())
        return r;
    r = BeginExclusive(row, false);
    if (!r.ok())
        return r;
    r = DoRestore(row, file);
    EndExclusive();
    return r;
}

OpResult AcctAdmin::Shrink(const Schema::AcctRow& row)
{
    return DoShrink(row);
}

// ---------------------------------------------------------------- upgrade

int AcctAdmin::RevisionOf(const Schema::AcctRow& row)
{
    AcctConn conn;
    if (!conn.Open(*this, row.Dbname, row.DBPath))
        return -1;
    return Schema::StoredRevision(conn.db());
}

OpResult AcctAdmin::Upgrade(const Schema::AcctRow& row, int* from)
{
    // A revision below 0 gives Damaged or NotFound. Above SchemaRevision it gives Newer. Equal
    // needs nothing, and no exclusive use is taken then.
    const int rev = RevisionOf(row);
    if (from)
        *from = rev;
    if (rev < 0)
        return OpResult::Fail(
            IsDamaged(row.Dbname, row.DBPath) ? Status::Damaged : Status::NotFound, row.Dbname);
    if (rev > Schema::SchemaRevision)
        return OpResult::Fail(Status::Newer);
    if (rev == Schema::SchemaRevision)
        return {};
    OpResult r = BeginExclusive(row, false);
    if (!r.ok())
        return r;
    // Declared before conn, so on return the connection is closed first and EndExclusive runs
    // after it.
    const auto release = qScopeGuard([this] { EndExclusive(); });
    QString backup;
    if (backend() == Backend::SQLite) {
        const QFileInfo file(Conn::AccountSetFile(m_params, row.Dbname, row.DBPath));
        // Written beside the set's file as "<Dbname>-rev<rev>.bak", for example "acct-rev3.bak"
        // for revision 3.
        backup = file.absoluteDir().filePath(
            QStringLiteral("%1-rev%2.bak").arg(row.Dbname.trimmed()).arg(rev));
        // Not the operator's backup: the catalog's date of the last backup
        // stays.
        Schema::AcctRow unlisted = row;
        unlisted.Autoid = 0;
        r = Backup(unlisted, backup);
        if (!r.ok())
            return OpResult::Fail(Status::UpgradeFailed,
                                  QStringLiteral("升级前的备份失败：") + r.detail);
    }
    AcctConn conn;
    QString err;
    if (!conn.Open(*this, row.Dbname, row.DBPath, &err))
        return OpResult::Fail(Status::UpgradeFailed, err);
    const Schema::UpgradeOutcome u = Schema::UpgradeAccountSet(conn.db());
    if (u.kind == Schema::UpgradeOutcome::Newer)
        return OpResult::Fail(Status::Newer);
    if (!u.ok()) {
        QString detail = u.message;
        // The backup path is added only when a backup was made, which happens only for SQLite.
        if (!backup.isEmpty())
            detail += QStringLiteral("\n帐套未作任何改动，升级前的备份保存在：") +
                      QDir::toNativeSeparators(backup);
        return OpResult::Fail(Status::UpgradeFailed, detail);
    }
    return {};
}

QString UpgradeText(const OpResult& r)
{
    // InUse fills in the number of connected users. Any status other than these three gives an
    // empty string.
    switch (r.status) {
    case Status::Newer:
        return QStringLiteral("当前程序版本较低，请升级本客户端程序！");
    case Status::InUse:
        return QStringLiteral("所选帐套的数据库需要升级，但当前有%1个用户正在连接使用。\n\n"
                              "请全部用户退出后，由管理员登录（或在帐套管理中）升级帐套数据库！")
            .arg(r.users);
    case Status::UpgradeFailed:
        return QStringLiteral("帐套数据库升级失败！\n\n") + r.detail;
    default:
        return {};
    }
}

// ---------------------------------------------------------------- rebuild

OpResult AcctAdmin::Rebuild(const Schema::AcctRow& row, int level, double* seconds)
{
    // Levels outside KeepMasterAndOpening…ClearAll fail with "level" as the detail.
    if (level < KeepMasterAndOpening || level > ClearAll)
        return OpResult::Fail(Status::Failed, QStringLiteral("level"));
    // The tables cleared are the declared ones: an older set gets them first.
    OpResult r = Upgrade(row);
    if (!r.ok())
        return r;
    // Clients must not work in the books while they are cleared under them:
    // kept out as for a delete or restore, counted before our own connection.
    r = BeginExclusive(row, false);
    if (!r.ok())
        return r;
    r = clearLevel(row, level, seconds);
    EndExclusive();
    return r;
}

// Everything happens in one transaction: listed tables are emptied, the level's statements run,
// and the Sys_Setup row with Autoid 1 gets IsSysStat 0 and empty StatDate and NowDate. seconds is
// set only after the commit and covers only the emptying.
OpResult AcctAdmin::clearLevel(const Schema::AcctRow& row, int level, double* seconds)
{
    AcctConn conn;
    QString err;
    if (!conn.Open(*this, row.Dbname, row.DBPath, &err))
        return OpResult::Fail(Status::Failed, err);
    const QSqlDatabase db = conn.db();
    try {
        TxGuard tx(db);
        const double spent = EmptyListedTables(db, level);
        for (const LevelStatement& s : levelStatements(level)) {
            // A statement runs only when the schema declares its table and columns and the table
            // exists in this database.
            if (schemaHas(s) && Dialect::TableExists(db, QString::fromLatin1(s.table)))
                MustExec(db, QString::fromLatin1(s.sql), s.binds);
        }
        MustExec(db,
                 QStringLiteral("UPDATE Sys_Setup SET IsSysStat = 0, StatDate = NULL, "
                                "NowDate = NULL WHERE Autoid = ?"),
                 {1});
        tx.Commit();
        if (seconds)
            *seconds = spent;
    } catch (const DbError& e) {
        return OpResult::Fail(Status::Failed, QString::fromStdString(e.what()));
    }
    return {};
}

} // namespace acctadmin
