// Account sets of the embedded back end: one SQLite file per account set in
// the data folder (or the folder its catalog row names), the catalog in
// master.db, templates in the folder SempleDB of the data folder.
#include "AcctAdminImpl.h"
#include "AcctTemplates.h"
#include "Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <unistd.h>

namespace acctadmin {

namespace {

// A bare SQLite handle for work the Qt driver does not offer (online
// backup, read-only checks).
class TRawDb
{
public:
    ~TRawDb() { close(); }
    // Any handle already open is closed first. On failure the handle is closed again, so h() is
    // null after a false return.
    bool open(const QString& path, int flags, QString* error)
    {
        close();
        // Files this program makes are the owner's only (SQLite would make
        // them as the umask allows).
        if ((flags & SQLITE_OPEN_CREATE) && !QFileInfo::exists(path))
            Paths::CreatePrivateFile(path);
        const QByteArray p = QFile::encodeName(path);
        if (sqlite3_open_v2(p.constData(), &m_h, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
            SQLITE_OK) {
            if (error)
                *error = m_h ? QString::fromUtf8(sqlite3_errmsg(m_h))
                             : QStringLiteral("cannot open %1").arg(path);
            close();
            return false;
        }
        // Waits up to 15 seconds on a locked database before returning SQLITE_BUSY.
        sqlite3_busy_timeout(m_h, 15000);
        return true;
    }
    void close()
    {
        if (m_h)
            sqlite3_close_v2(m_h);
        m_h = nullptr;
    }
    sqlite3* h() const { return m_h; }
    QString error() const { return m_h ? QString::fromUtf8(sqlite3_errmsg(m_h)) : QString(); }

    // Runs a statement with text values bound; the rows' first columns.
    bool rows(const char* sql, const QStringList& binds, QStringList* out, QString* error)
    {
        // Runs a statement with text values bound and collects the first column of each row into
        // out.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_h, sql, -1, &st, nullptr) != SQLITE_OK) {
            if (error)
                *error = this->error();
            return false;
        }
        for (int i = 0; i < binds.size(); ++i) {
            const QByteArray v = binds.at(i).toUtf8();
            // Parameters are numbered from 1. SQLITE_TRANSIENT makes SQLite copy the text, since v
            // goes out of scope each pass.
            sqlite3_bind_text(st, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (out) {
                // A NULL column is appended as a null QString, so out keeps one entry per row.
                const unsigned char* t = sqlite3_column_text(st, 0);
                *out << (t ? QString::fromUtf8(reinterpret_cast<const char*>(t)) : QString());
            }
        }
        sqlite3_finalize(st);
        // A step error ends the loop early; rows already appended stay in out, but false is
        // returned.
        if (rc != SQLITE_DONE) {
            if (error)
                *error = this->error();
            return false;
        }
        return true;
    }

private:
    sqlite3* m_h = nullptr;
};

QString uniqueTag()
{
    return WorkTag();
}

void removeWithSidecars(const QString& path)
{
    // Removes the database together with the journal and WAL files SQLite may leave beside it.
    // Names that do not exist are simply skipped.
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        QFile::remove(path + QLatin1String(suffix));
}

// Copies a whole database through the online backup API: a consistent copy
// even while clients write to the source.
bool copyDatabase(const QString& from, const QString& to, bool plainJournal, QString* error)
{
    TRawDb src, dst;
    // The destination is created owner-only through TRawDb::open if it does not exist yet.
    if (!src.open(from, SQLITE_OPEN_READWRITE, error))
        return false;
    if (!dst.open(to, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, error))
        return false;
    sqlite3_backup* b = sqlite3_backup_init(dst.h(), "main", src.h(), "main");
    if (!b) {
        if (error)
            *error = dst.error();
        return false;
    }
    int rc;
    int waits = 0;
    // A page count of -1 copies everything in one step. BUSY or LOCKED is retried after 50 ms up
    // to 299 times, about 15 seconds in all, and any other result ends the loop.
    while ((rc = sqlite3_backup_step(b, -1)) != SQLITE_DONE) {
        if ((rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++waits < 300) {
            QThread::msleep(50);
            continue;
        }
        break;
    }
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        if (error)
            *error = QString::fromUtf8(sqlite3_errstr(rc));
        return false;
    }
    // A backup file stands alone: no write-ahead log beside it.
    if (plainJournal && !dst.rows("PRAGMA journal_mode=DELETE", {}, nullptr, error))
        return false;
    return true;
}

// Whether a file is a sound account set of this system.
bool checkFile(const QString& path, int flags, QString* error)
{
    TRawDb db;
    if (!db.open(path, flags, error))
        return false;
    QStringList out;
    if (!db.rows("PRAGMA integrity_check", {}, &out, error))
        return false;
    if (out != QStringList{QStringLiteral("ok")}) {
        // On damage integrity_check returns one row per problem, and they are joined one per line.
        if (error)
            *error = out.join(QLatin1Char('\n'));
        return false;
    }
    out.clear();
    if (!db.rows("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE",
                 {QStringLiteral("Sys_Version")}, &out, error))
        return false;
    if (out.isEmpty()) {
        if (error)
            *error = QStringLiteral("Sys_Version");
        return false;
    }
    out.clear();
    if (!db.rows("SELECT 1 FROM Sys_Version WHERE trim(sysname) = ?",
                 {QString::fromLatin1(Schema::SysName)}, &out, error))
        return false;
    if (out.isEmpty()) {
        if (error)
            *error = QStringLiteral("sysname");
        return false;
    }
    return true;
}

} // namespace

SqliteAcctAdmin::SqliteAcctAdmin(const ConnParams& p) : AcctAdmin(p) {}

SqliteAcctAdmin::~SqliteAcctAdmin() = default;

QString SqliteAcctAdmin::dataFolder() const
{
    // An empty or blank Server field means the default data folder.
    const QString s = m_params.Server.trimmed();
    return s.isEmpty() ? Paths::DataDir() : s;
}

QString SqliteAcctAdmin::fileOf(const Schema::AcctRow& row) const
{
    return Conn::AccountSetFile(m_params, row.Dbname, row.DBPath);
}

QString SqliteAcctAdmin::TemplateFolder() const
{
    return QDir(dataFolder()).filePath(QStringLiteral("SempleDB"));
}

QString SqliteAcctAdmin::TemplateFile(Template k) const
{
    return QDir(TemplateFolder()).filePath(AcctTemplates::Name(k, Backend::SQLite) + ".db");
}

bool SqliteAcctAdmin::DatabaseExists(const QString& dbname, const QString& folder) const
{
    // A blank name never exists, and no file path is built for it.
    if (dbname.trimmed().isEmpty())
        return false;
    return QFileInfo::exists(Conn::AccountSetFile(m_params, dbname.trimmed(), folder));
}

bool SqliteAcctAdmin::IsDamaged(const QString& dbname, const QString& folder) const
{
    const QString file = Conn::AccountSetFile(m_params, dbname.trimmed(), folder);
    // A missing file, or one that is not a regular file, counts as not damaged. Any failure to
    // open it or to run quick_check counts as damaged.
    if (!QFileInfo(file).isFile())
        return false;
    TRawDb db;
    QStringList out;
    return !db.open(file, SQLITE_OPEN_READONLY, nullptr) ||
           !db.rows("PRAGMA quick_check", {}, &out, nullptr) || out != QStringList{"ok"};
}

bool SqliteAcctAdmin::TemplateReady(Template k) const
{
    return QFileInfo(TemplateFile(k)).isFile();
}

OpResult SqliteAcctAdmin::EnsureTemplate(Template k)
{
    // A template already on disk is returned as is. Only a missing one is built.
    if (TemplateReady(k))
        return {};
    const QString folder = TemplateFolder();
    if (!Paths::EnsureDir(folder))
        return OpResult::Fail(Status::TemplateMissing, folder);
    const QString final = TemplateFile(k);
    // The template is built under a hidden temporary name in the same folder. The rename then
    // swaps in a finished file, and no half-built template is ever visible under the final name.
    const QString tmp = QDir(folder).filePath(QStringLiteral(".build-%1.db").arg(uniqueTag()));
    const QString conn = NewConnName();
    QString err;
    bool ok = Conn::OpenSqliteFile(tmp, conn, &err, true);
    if (ok) {
        ok = AcctTemplates::Fill(QSqlDatabase::database(conn, false), k, &err);
        Conn::Close(conn);
    }
    // Another manager may have finished the same template meanwhile; the
    // rename replaces it with an equal one.
    if (ok && std::rename(QFile::encodeName(tmp).constData(),
                          QFile::encodeName(final).constData()) != 0) {
        ok = false;
        err = QString::fromLocal8Bit(strerror(errno));
    }
    if (!ok) {
        removeWithSidecars(tmp);
        return OpResult::Fail(Status::TemplateMissing, err);
    }
    // After a successful rename only the temporary file's sidecars can remain.
    removeWithSidecars(tmp);
    // Templates of an older schema are of no use any more.
    const QString stem = AcctTemplates::Name(k, Backend::SQLite).section(QLatin1Char('_'), 0, 0);
    for (const QFileInfo& fi : QDir(folder).entryInfoList({QStringLiteral("*.db")}, QDir::Files)) {
        const QString base = fi.completeBaseName();
        if (AcctTemplates::IsTemplateName(base) && base.section(QLatin1Char('_'), 0, 0) == stem &&
            fi.absoluteFilePath() != final)
            removeWithSidecars(fi.absoluteFilePath());
    }
    return {};
}

OpResult SqliteAcctAdmin::CopyTemplate(Template k, const QString& dbname, const QString& folder)
{
    const QString target = Conn::AccountSetFile(m_params, dbname, folder);
    const QFileInfo ti(target);
    // The hidden temporary copy sits in the target's own folder, so link() works on the same
    // filesystem.
    const QString tmp = ti.absoluteDir().filePath(
        QStringLiteral(".%1.creating-%2").arg(ti.fileName(), uniqueTag()));
    QString err;
    if (!copyDatabase(TemplateFile(k), tmp, false, &err)) {
        removeWithSidecars(tmp);
        return OpResult::Fail(Status::CopyFailed, err);
    }
    // link() refuses an existing name, so a file that appeared meanwhile is
    // never overwritten.
    const int rc =
        ::link(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData());
    // errno is saved now because the removals below may overwrite it.
    const int linkErr = errno;
    // After a successful link the target is a second name for the same file, so removing the
    // temporary name leaves the target in place.
    removeWithSidecars(tmp);
    if (rc != 0) {
        return linkErr == EEXIST
                   ? OpResult::Fail(Status::NameOnServer)
                   : OpResult::Fail(Status::CopyFailed, QString::fromLocal8Bit(strerror(linkErr)));
    }
    return {};
}

QStringList SqliteAcctAdmin::RegisterCandidates()
{
    QStringList out;
    const QDir dir(dataFolder());
    for (const QFileInfo& fi :
         dir.entryInfoList({QStringLiteral("*.db")}, QDir::Files, QDir::Name)) {
        const QString name = fi.completeBaseName();
        if (name.compare(QLatin1String(Conn::CatalogName), Qt::CaseInsensitive) == 0 ||
            !Conn::IsValidDbName(name) || InCatalog(name))
            continue;
        if (checkFile(fi.absoluteFilePath(), SQLITE_OPEN_READWRITE, nullptr))
            out << name;
    }
    return out;
}

int SqliteAcctAdmin::ConnectedUsers(const Schema::AcctRow& row)
{
    return SessionFiles::CountSessions(fileOf(row));
}

OpResult SqliteAcctAdmin::BeginExclusive(const Schema::AcctRow& row, bool)
{
    // Embedded sessions cannot be ended from here: any connected client
    // refuses the delete or restore, forced or not.
    const QString file = fileOf(row);
    if (!m_exclusive.Take(file)) {
        const int n = SessionFiles::CountSessions(file);
        // The gate may be refused while the count finds no session, for example when another
        // manager holds it. Reporting at least 1 keeps InUse from showing zero users.
        return OpResult::Fail(Status::InUse, {}, n > 0 ? n : 1);
    }
    return {};
}

void SqliteAcctAdmin::EndExclusive()
{
    m_exclusive.Release();
}

bool SqliteAcctAdmin::DropDatabase(const Schema::AcctRow& row, bool, QString* error)
{
    const QString file = fileOf(row);
    if (!Conn::DropDatabase(m_params, row.Dbname, error, row.DBPath))
        return false;
    // Only the journal file is removed here; Conn::DropDatabase handles the file itself.
    QFile::remove(file + QStringLiteral("-journal"));
    // The session folder goes with the file; the gate is held by the delete.
    QDir(SessionFiles::Folder(file)).removeRecursively();
    return true;
}

OpResult SqliteAcctAdmin::CheckBackup(const QString& file)
{
    QString err;
    if (!checkFile(file, SQLITE_OPEN_READONLY, &err))
        return OpResult::Fail(Status::BadBackup, err);
    return {};
}

OpResult SqliteAcctAdmin::DoBackup(const Schema::AcctRow& row, const QString& tmpFile)
{
    const QString src = fileOf(row);
    if (!QFileInfo(src).isFile())
        return OpResult::Fail(Status::NotFound, src);
    QString err;
    if (!copyDatabase(src, tmpFile, true, &err)) {
        removeWithSidecars(tmpFile);
        return OpResult::Fail(Status::Failed, err);
    }
    // The file says whose backup it is; a restore reads it and drops it.
    TRawDb db;
    if (!db.open(tmpFile, SQLITE_OPEN_READWRITE, &err) ||
        !db.rows("CREATE TABLE Sys_BackupOrigin (Dbname TEXT)", {}, nullptr, &err) ||
        !db.rows("INSERT INTO Sys_BackupOrigin (Dbname) VALUES (?)", {row.Dbname}, nullptr, &err)) {
        db.close();
        removeWithSidecars(tmpFile);
        return OpResult::Fail(Status::Failed, err);
    }
    return {};
}

void SqliteAcctAdmin::RemoveLeftovers()
{
    RemoveDeadWorkFiles(dataFolder());
    RemoveDeadWorkFiles(TemplateFolder());
    RemoveDeadBackupParts();
}

OpResult SqliteAcctAdmin::DoRestore(const Schema::AcctRow& row, const QString& file)
{
    const QString target = fileOf(row);
    const QFileInfo ti(target);
    // Leftover work files from earlier runs are cleared out of the target's folder before a new
    // temporary copy is made there.
    RemoveDeadWorkFiles(ti.absolutePath());
    const QString tmp =
        ti.absoluteDir().filePath(QStringLiteral(".%1.restore-%2").arg(ti.fileName(), uniqueTag()));
    QString err;
    // The backup is copied into a hidden file beside the target in DELETE journal mode, then
    // checked. The original backup file is never changed.
    if (!copyDatabase(file, tmp, true, &err) || !checkFile(tmp, SQLITE_OPEN_READWRITE, &err)) {
        removeWithSidecars(tmp);
        return OpResult::Fail(Status::BadBackup, err);
    }
    {
        TRawDb copy;
        QStringList company, origin;
        // Company is read from the first Sys_Setup row by Autoid. The origin row may be missing,
        // and then an empty string goes to acceptOrigin.
        const bool read = copy.open(tmp, SQLITE_OPEN_READWRITE, &err) &&
                          copy.rows("SELECT Groupname FROM Sys_Setup ORDER BY Autoid LIMIT 1", {},
                                    &company, &err);
        if (read)
            copy.rows("SELECT Dbname FROM Sys_BackupOrigin", {}, &origin, nullptr);
        const bool accepted = read && acceptOrigin(row, company.value(0), origin.value(0));
        if (accepted)
            copy.rows("DROP TABLE IF EXISTS Sys_BackupOrigin", {}, nullptr, nullptr);
        copy.close();
        if (!accepted) {
            removeWithSidecars(tmp);
            // A refusal by acceptOrigin is reported as Declined. A copy that could not be read is
            // reported as BadBackup.
            return read ? OpResult::Fail(Status::Declined) : OpResult::Fail(Status::BadBackup, err);
        }
    }
    if (ti.exists()) {
        // Everything of the old file into the file itself, so that no log
        // of the old content is left to be replayed onto the new one.
        TRawDb old;
        QStringList res;
        // wal_checkpoint returns one row whose first column is 1 when the checkpoint was blocked.
        // Anything but "0" aborts the restore rather than leaving log content that could be
        // replayed onto the new file.
        if (!old.open(target, SQLITE_OPEN_READWRITE, &err) ||
            !old.rows("PRAGMA wal_checkpoint(TRUNCATE)", {}, &res, &err) ||
            (!res.isEmpty() && res.first() != QLatin1String("0"))) {
            removeWithSidecars(tmp);
            return OpResult::Fail(Status::Failed, err.isEmpty() ? QStringLiteral("busy") : err);
        }
        old.close();
    }
    // The temporary file is made owner-only before it takes the target's name.
    Paths::MakePrivate(tmp);
    // rename replaces the target in one step, so clients never see a partial file.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(target).constData()) !=
        0) {
        err = QString::fromLocal8Bit(strerror(errno));
        removeWithSidecars(tmp);
        return OpResult::Fail(Status::Failed, err);
    }
    // Old WAL and shared-memory files belong to the replaced content and must not be applied to
    // the new file.
    QFile::remove(target + QStringLiteral("-wal"));
    QFile::remove(target + QStringLiteral("-shm"));
    return {};
}

OpResult SqliteAcctAdmin::DoShrink(const Schema::AcctRow& row)
{
    AcctConn conn;
    QString err;
    if (!conn.Open(*this, row.Dbname, row.DBPath, &err))
        return OpResult::Fail(Status::Failed, err);
    QSqlError e;
    // VACUUM runs through a normal account-set connection. The checkpoint that follows is best
    // effort, and its result is ignored.
    if (!ExecSqlOn(conn.db(), QStringLiteral("VACUUM"), {}, nullptr, &e))
        return OpResult::Fail(Status::Failed, e.text());
    // The write-ahead log is this back end's transaction log: empty it.
    ExecSqlOn(conn.db(), QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return {};
}

} // namespace acctadmin
