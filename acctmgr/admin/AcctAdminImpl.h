#pragma once

// Shared pieces of the two implementations; not part of the library's
// interface.

#include "AcctAdmin.h"
#include "Dm.h"
#include "SessionLock.h"

#include <QSqlQuery>
#include <memory>

namespace acctadmin {

// The company named in an account set's options (Sys_Setup.Groupname), or
// `unknown` when it cannot be read.
QString CompanyOf(const QSqlDatabase& db, const QString& unknown = {});

// Empties the tables the account set's catalogue lists for a rebuild
// level (Cj1, or Cj2 for ClearAll), each only when it is a table of our own
// schema, with its identity set back; inside the caller's transaction.
// Returns the seconds spent.
double EmptyListedTables(const QSqlDatabase& db, int level);
// Empties one table of our own schema (named as the schema or a catalogue
// spells it) and sets its identity back; false when there is no such table.
bool EmptyTable(const QSqlDatabase& db, const QString& name);

// Whether `dbname` can name a new account set: a valid name, in no catalog
// row and on no database (or file in `folder`).
OpResult CheckNewName(const AcctAdmin& admin, const QString& dbname, const QString& folder);

// The catalog table of the account sets.
inline const QString kCatalog = QString::fromLatin1(Schema::CatalogTable);

// Enters a catalog row in one transaction, the name checked again and
// Indexnum taken (`numbered`) under the numbering lock.
OpResult InsertCatalogRow(const QSqlDatabase& catalog, Schema::AcctRow row, bool numbered,
                          int* autoid);

// Tag of a temporary file: "<process id>-<8 hex>", so that a file whose
// process is gone can be told from one that is being written.
QString WorkTag();
// Removes from `folder` the temporary files of this system whose process
// has ended (with their -wal, -shm and -journal files).
void RemoveDeadWorkFiles(const QString& folder);

// Date text "yyyy-MM-dd" of a date, timestamp or ISO text value; empty for NULL.
QString DateText(const QVariant& v);

// A short-lived connection to an account set, closed when it goes.
class AcctConn
{
public:
    AcctConn() = default;
    ~AcctConn();
    AcctConn(const AcctConn&) = delete;
    AcctConn& operator=(const AcctConn&) = delete;
    bool Open(AcctAdmin& admin, const QString& dbname, const QString& folder,
              QString* error = nullptr);
    // A database of the manager's own making (restore, template) whose name
    // is not an account-set name.
    bool OpenOwn(const ConnParams& p, const QString& dbname, QString* error = nullptr);
    QSqlDatabase db() const;
    void Close();

private:
    QString m_name;
};

class SqliteAcctAdmin final : public AcctAdmin
{
public:
    explicit SqliteAcctAdmin(const ConnParams& p);
    ~SqliteAcctAdmin() override;

    bool DatabaseExists(const QString& dbname, const QString& folder = {}) const override;
    bool IsDamaged(const QString& dbname, const QString& folder) const override;
    bool TemplateReady(Template k) const override;
    OpResult EnsureTemplate(Template k) override;
    QStringList RegisterCandidates() override;
    int ConnectedUsers(const Schema::AcctRow& row) override;
    bool CanForceDisconnect() const override { return false; }
    OpResult CheckBackup(const QString& file) override;

    // The folder that holds the templates.
    QString TemplateFolder() const;
    QString TemplateFile(Template k) const;
    void RemoveLeftovers() override;

protected:
    OpResult CopyTemplate(Template k, const QString& dbname, const QString& folder) override;
    bool DropDatabase(const Schema::AcctRow& row, bool force, QString* error) override;
    OpResult BeginExclusive(const Schema::AcctRow& row, bool force) override;
    void EndExclusive() override;
    OpResult DoBackup(const Schema::AcctRow& row, const QString& tmpFile) override;
    OpResult DoRestore(const Schema::AcctRow& row, const QString& file) override;
    OpResult DoShrink(const Schema::AcctRow& row) override;

private:
    QString fileOf(const Schema::AcctRow& row) const;
    QString dataFolder() const;
    SessionFiles::Exclusive m_exclusive;
};

class PgAcctAdmin final : public AcctAdmin
{
public:
    explicit PgAcctAdmin(const ConnParams& p);

    bool DatabaseExists(const QString& dbname, const QString& folder = {}) const override;
    bool IsDamaged(const QString&, const QString&) const override { return false; }
    bool TemplateReady(Template k) const override;
    OpResult EnsureTemplate(Template k) override;
    QStringList RegisterCandidates() override;
    int ConnectedUsers(const Schema::AcctRow& row) override;
    bool CanForceDisconnect() const override { return true; }
    OpResult CheckBackup(const QString& file) override;

    QString TemplateDbName(Template k) const;
    // A name of the databases a restore ('r', 'o') or a template build ('b')
    // works with.
    static QString WorkName(char kind, const QString& dbname);
    // Drops such databases that no live manager works on.
    void RemoveLeftovers() override;

protected:
    OpResult CopyTemplate(Template k, const QString& dbname, const QString& folder) override;
    bool DropDatabase(const Schema::AcctRow& row, bool force, QString* error) override;
    OpResult BeginExclusive(const Schema::AcctRow& row, bool force) override;
    void EndExclusive() override {}
    OpResult DoBackup(const Schema::AcctRow& row, const QString& tmpFile) override;
    OpResult DoRestore(const Schema::AcctRow& row, const QString& file) override;
    OpResult DoShrink(const Schema::AcctRow& row) override;

private:
    // Held while working on the databases of one name's hash.
    class WorkLock
    {
    public:
        WorkLock(PgAcctAdmin& admin, const QString& hash16);
        ~WorkLock();
        WorkLock(const WorkLock&) = delete;
        WorkLock& operator=(const WorkLock&) = delete;

    private:
        PgAcctAdmin& m_admin;
        qint64 m_key;
    };
    int usersOf(const QString& dbname);
    // usersOf, once sessions that are just closing have left.
    int settledUsersOf(const QString& dbname);
    bool exec(const QString& sql, QString* error = nullptr);
    bool dropNamed(const QString& dbname, bool force, QString* error = nullptr);
    // Runs a PostgreSQL client program with the connection details (the
    // password through the environment); false with its error text.
    bool runTool(const QString& program, const QStringList& args, QString* output, QString* error);
};

} // namespace acctadmin
