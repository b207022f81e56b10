#pragma once

#include "Connection.h"
#include "Schema.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class SessionLock;

// Administration of account sets: the catalog rows and the databases (or
// files) behind them. One implementation per back end; the manager's windows
// and the client's own backup, restore and rebuild windows only call this.
namespace acctadmin {

enum class Template { Empty, Sample };

enum class Status {
    Ok,
    InvalidName,     // not letters and digits, or starts with a digit
    NameInCatalog,   // the catalog already has a row of that database name
    NameOnServer,    // a database (or file) of that name already exists
    TemplateMissing, // the template is missing and could not be built
    BadFolder,       // embedded: the folder does not exist
    CopyFailed,      // embedded: the new file could not be written
    InUse,           // other users are connected (`users` says how many)
    BadBackup,       // not a complete backup of an account set of this system
    NotFound,        // no such catalog row or database
    Damaged,         // embedded: the account-set file is not a sound database
    Declined,        // the operator kept the account set as it was
    Newer,           // the account set's schema is newer than this program's
    UpgradeFailed,   // the schema upgrade was refused or failed; nothing changed
    Unrecorded,      // backup: the file is complete, but the catalog's date of
                     // the last backup could not be written (`detail`: why)
    Failed,          // anything else; `detail` says why
};

struct OpResult
{
    Status status = Status::Ok;
    int users = 0;
    QString detail;
    bool ok() const { return status == Status::Ok; }
    static OpResult Fail(Status s, const QString& detail = {}, int users = 0)
    {
        return OpResult{s, users, detail};
    }
};

struct Company
{
    QString Groupname;
    QString GroupTel;
    QString GroupAdd;
};

// A catalog row with the date of its last backup.
struct AcctInfo : Schema::AcctRow
{
    QString LastBackup; // yyyy-MM-dd, empty when never backed up
};

struct NewAccountSet
{
    QString Dbname;
    QString AcctName;
    QString Folder; // embedded: folder of the new file; empty = the data folder
    QDate CreateDate;
    Template kind = Template::Empty;
    Company company;
};

// Rebuild levels.
enum RebuildLevel {
    KeepMasterAndOpening = 1, // business data only
    KeepMaster = 2,           // business data and opening balances
    ClearAll = 3,             // everything but Admin, built-in categories, account 0001
};

// A carry-over: the new account set's code and name, the carry-over day
// (its month becomes the new set's start month), and a callback told each
// step done (1 to CarryOverSteps). An exception thrown from the callback
// ends the carry-over as a failure, with nothing of the new set left.
struct CarryOverRequest
{
    QString Dbname;
    QString AcctName;
    QDate day;
    std::function<void(int step)> step;
};
inline constexpr int CarryOverSteps = 5;

class AcctAdmin
{
public:
    // The implementation for the back end of the connection details.
    static std::unique_ptr<AcctAdmin> Make(const ConnParams& p);
    virtual ~AcctAdmin();
    AcctAdmin(const AcctAdmin&) = delete;
    AcctAdmin& operator=(const AcctAdmin&) = delete;

    // Opens the catalog and creates the account-set table when missing.
    // `serverReached`: the server (or data folder) answered, only the
    // account-set table could not be made.
    bool Connect(QString* error = nullptr, bool* serverReached = nullptr);
    void Disconnect();
    bool IsConnected() const;
    const ConnParams& Params() const { return m_params; }
    Backend backend() const { return m_params.backend(); }
    QSqlDatabase Catalog() const;

    // ---- Catalog ----
    // Every row, by Autoid. `ok` false when the list could not be read.
    std::vector<AcctInfo> List(bool* ok = nullptr) const;
    bool FindRow(int autoid, AcctInfo* row) const;
    // The highest Indexnum in use plus one (1 for an empty table).
    int NextIndexnum() const;
    bool InCatalog(const QString& dbname) const;
    OpResult SetStopped(int autoid, bool stopped);
    // Name and company data, in the catalog row and in the account set.
    OpResult SaveProperties(int autoid, const QString& acctName, const Company& c);

    // ---- Databases ----
    virtual bool DatabaseExists(const QString& dbname, const QString& folder = {}) const = 0;
    // Embedded: whether the file of an account set is there but is not a
    // sound database.
    virtual bool IsDamaged(const QString& dbname, const QString& folder) const = 0;
    // Whether the template of the current schema is there already.
    virtual bool TemplateReady(Template k) const = 0;
    // Builds the template when it is missing or out of date.
    virtual OpResult EnsureTemplate(Template k) = 0;
    // A new account set from a template, stamped and entered in the catalog.
    // Either all of it happens or nothing is left behind.
    OpResult Create(const NewAccountSet& req, int* autoid = nullptr);
    // Databases of this system that exist but have no catalog row.
    virtual QStringList RegisterCandidates() = 0;
    OpResult Register(const QString& dbname, const QString& acctName, const Company& c,
                      int* autoid = nullptr);
    // Other users connected to the account set; -1 when it cannot be told.
    virtual int ConnectedUsers(const Schema::AcctRow& row) = 0;
    // Whether Delete(row, true) can end other users' sessions.
    virtual bool CanForceDisconnect() const = 0;
    // Drops the database (or removes the file), then the catalog row.
    // Refused with InUse while others are connected, unless forced where the
    // back end can end their sessions.
    OpResult Delete(const Schema::AcctRow& row, bool force);
    // A complete backup in `file`; the row's lastBackup is today afterwards.
    OpResult Backup(const Schema::AcctRow& row, const QString& file);
    // Whether `file` is a complete backup of an account set of this system.
    virtual OpResult CheckBackup(const QString& file) = 0;
    // Asked when the backup comes from another account set (another company
    // or database name) before it replaces this one; false keeps it.
    using ConfirmForeign = std::function<bool()>;
    // Replaces the account set with the backup; a bad file changes nothing.
    OpResult Restore(const Schema::AcctRow& row, const QString& file,
                     const ConfirmForeign& confirmForeign = {});
    OpResult Shrink(const Schema::AcctRow& row);
    // Clears data at one level in one transaction; refused with InUse while
    // others are connected. `seconds`: the time spent clearing the listed
    // tables.
    OpResult Rebuild(const Schema::AcctRow& row, int level, double* seconds = nullptr);
    // Starts a new account set from `row`'s closing stock and balances and
    // marks `row` carried over ("已结转"). Refused with InUse while others
    // are connected (kept out meanwhile). The new set is a copy of the old
    // one whose business data, ledgers and log are emptied, whose opening
    // stock is the old stock on hand and whose openings of suppliers,
    // customers and accounts are their running balances, started for the
    // month of `req.day`. Any failure removes the new set and its catalog
    // row and leaves the old set as it was. Statuses: InvalidName,
    // NameInCatalog, NameOnServer, InUse, NotFound (the old set's data is
    // gone), CopyFailed (the new set could not be made), Failed.
    OpResult CarryOver(const Schema::AcctRow& row, const CarryOverRequest& req,
                       int* newAutoid = nullptr);
    // Brings an account set made by an earlier build to this program's
    // schema (Schema::UpgradeAccountSet): refused with InUse while others
    // are connected; on the embedded back end a backup
    // "<name>-rev<revision>.bak" is made beside the file first and stays
    // there. A failure leaves the set as it was; `detail` says why (and
    // names the backup). `from`: the revision the set had.
    OpResult Upgrade(const Schema::AcctRow& row, int* from = nullptr);
    // The revision of an account set's schema, -1 when it cannot be read.
    int RevisionOf(const Schema::AcctRow& row);

    // Removes what killed operations left behind (partial copies and work
    // databases) where no live manager works on it any more.
    virtual void RemoveLeftovers() = 0;

    // A short-lived connection to an account set; closed by CloseAcct.
    bool OpenAcct(const QString& dbname, const QString& folder, QString* connName,
                  QString* error = nullptr);
    static void CloseAcct(const QString& connName);
    static QString NewConnName();

protected:
    explicit AcctAdmin(const ConnParams& p);

    // Back-end steps of the shared operations.
    virtual OpResult CopyTemplate(Template k, const QString& dbname, const QString& folder) = 0;
    virtual bool DropDatabase(const Schema::AcctRow& row, bool force, QString* error) = 0;
    // Takes what keeps new users out during a delete or restore; InUse when
    // others are connected. Released by EndExclusive.
    virtual OpResult BeginExclusive(const Schema::AcctRow& row, bool force) = 0;
    virtual void EndExclusive() = 0;
    virtual OpResult DoBackup(const Schema::AcctRow& row, const QString& tmpFile) = 0;
    virtual OpResult DoRestore(const Schema::AcctRow& row, const QString& file) = 0;
    virtual OpResult DoShrink(const Schema::AcctRow& row) = 0;

    // Sys_Version and Sys_Setup of an account set: reads the version and
    // writes the company data (and the creation date, today).
    // The rebuild's work, done while others are kept out.
    OpResult clearLevel(const Schema::AcctRow& row, int level, double* seconds);
    OpResult Stamp(const QString& dbname, const QString& folder, const Company& c,
                   bool setCreateDate, QString* version);
    // Whether a backup of database `dbname` (empty when the file does not
    // tell) and company `groupname` may replace the account set: yes when it
    // is its own, otherwise the operator decides.
    bool acceptOrigin(const Schema::AcctRow& row, const QString& groupname, const QString& dbname);
    ConnParams m_params;
    QString m_catalogConn;
    ConfirmForeign m_confirmForeign;
};

// What `file` holds when it is an account set of this system: true when
// Sys_Version is there with the system's mark.
bool HasSystemMark(const QSqlDatabase& db, QString* version = nullptr);

// The session a client holds while it is logged in to an account set: on the
// embedded back end a lock on a session file beside the account set, counted
// by the manager; on PostgreSQL nothing (the server knows its sessions).
// Null with `error` set when the account set is being restored or deleted.
std::unique_ptr<SessionLock> TakeClientSession(const ConnParams& p, const QString& dbname,
                                               const QString& folder = {},
                                               QString* error = nullptr);

// Run in a child process of the manager (a PostgreSQL tool) before it
// starts: the child is killed when the manager ends, so that no tool goes
// on writing files or databases nobody will finish.
std::function<void()> ChildDiesWithManager();

// What the operator is told when Upgrade did not succeed (Newer, InUse,
// UpgradeFailed); empty for other results.
QString UpgradeText(const OpResult& r);

// Backup file name "<name>-yyyymmdd[重建前].bak" in `folder`.
QString BackupFileName(const QString& folder, const QString& backupName);
// "<name>-yyyymmdd[重建前]": a name of the set too long for a file name loses
// its end, so that the file name with ".bak" fits the file system.
QString ProposedBackupName(const QString& acctName, const QDate& day, bool beforeRebuild);
// The folder of the last backup (section Backuppath of the settings file,
// shared by the manager and the client) when it still exists, otherwise the
// backup folder beside the data, made when missing.
QString LastBackupFolder();
void RememberBackupFolder(const QString& folder);
// Removes the hidden partial files of backups whose program was killed
// from the default backup folder and the last one used; both programs do
// so when they start.
void RemoveDeadBackupParts();
// What the operator is told of a backup whose file is complete while the
// catalog kept the old date of the last backup.
QString UnrecordedBackupText(const QString& file, const QString& reason);

} // namespace acctadmin
