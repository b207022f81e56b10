#pragma once

#include "SqlDialect.h"

#include <QDate>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

using Binds = QVariantList;

// A statement that had to succeed did not. Carries the driver's error so a
// caller can tell a unique-key conflict from anything else.
class DbError : public std::runtime_error
{
public:
    DbError(const QString& sql, const QSqlError& e);
    QSqlError error;
    QString sql;
};

// One open option row (row Autoid=1 of Sys_Setup or Sys_SetupCF). Readers
// take a column by name, without regard to case; writers set columns and
// post, which writes the changed columns back at once.
class SysOptions
{
public:
    bool Load(const QSqlDatabase& db, const QString& table);
    void Close();
    bool IsOpen() const { return m_open; }
    bool Has(const QString& column) const;
    QVariant Value(const QString& column) const;
    QString Text(const QString& column) const; // trimmed
    bool Bool(const QString& column) const;
    int Int(const QString& column) const;
    double Num(const QString& column) const;
    QDate Date(const QString& column) const;
    void Set(const QString& column, const QVariant& value);
    // Writes the changed columns; false when the row could not be written
    // (the values stay set so the caller can report and retry).
    bool Post();
    void Cancel();

private:
    int index(const QString& column) const;
    QSqlDatabase m_db;
    QString m_table;
    QSqlRecord m_rec;
    QSet<int> m_dirty;
    bool m_open = false;
};

// The single data module: the account-set connection, the PC's configuration
// database and the two open option rows.
class TDmFrm
{
public:
    TDmFrm();
    ~TDmFrm();
    TDmFrm(const TDmFrm&) = delete;
    TDmFrm& operator=(const TDmFrm&) = delete;

    // Runs ConnectMain, then ConnectConfig. A failed connection leaves
    // PubState.MainConnOk or ConfigConnOk false; the caller tests them.
    void DataModuleCreate();
    bool ConnectMain();
    bool ConnectConfig();
    // Opens ADOSys and ADOSysCF (the main window does this when it shows).
    bool OpenOptions();
    void Close();
    Backend backend() const { return Dialect::Of(ADOConnMain); }
    QString LastError() const { return m_lastError; }

    QSqlDatabase ADOConnMain;
    QSqlDatabase ADOConnConfig;
    SysOptions ADOSys;   // Sys_Setup row 1
    SysOptions ADOSysCF; // Sys_SetupCF row 1

private:
    QString m_mainName, m_configName, m_lastError;
};

extern TDmFrm* DmFrm;
// Makes a data module the current one (the previous is not deleted).
void SetDmFrm(TDmFrm* dm);

// Options as one record: the account-set row and the workstation row.
struct SysOptionsRef
{
    SysOptions& Acct() const { return DmFrm->ADOSys; }
    SysOptions& Ws() const { return DmFrm->ADOSysCF; }
};

// Queries. Values are always bound ('?' placeholders), never pasted. A failed
// query shows its SQL text in "提示信息" and ends the action (SilentAbort).
QSqlQuery OpenSqlOn(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
QSqlQuery OpenSql(const QString& sql, const Binds& binds = {});
QSqlQuery OpenSqlCF(const QString& sql, const Binds& binds = {});
// First column of the first row, or an invalid QVariant when there is none.
QVariant ScalarOn(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});

// Statements. Failure only makes the result false (no message). Prepared
// statements are kept per connection, so a statement run many times is
// prepared once.
bool ExecSqlOn(const QSqlDatabase& db, const QString& sql, const Binds& binds = {},
               int* rowsAffected = nullptr);
bool ExecSql(const QString& sql, const Binds& binds = {}, int* rowsAffected = nullptr);
bool ExecSqlCF(const QString& sql, const Binds& binds = {}, int* rowsAffected = nullptr);
// For statements inside an operation that must not fail silently: throws
// DbError; returns the number of rows affected.
int MustExec(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
// Forgets the prepared statements of a connection (before it closes).
void ReleaseStatements(const QString& connName);

// One user action that writes: commits whole or rolls back whole. On SQLite
// the transaction starts with BEGIN IMMEDIATE, so two writers queue instead
// of failing half-way. Guards nest: only the outermost one commits.
class TxGuard
{
public:
    explicit TxGuard(const QSqlDatabase& db);
    TxGuard(); // on DmFrm->ADOConnMain
    ~TxGuard();
    TxGuard(const TxGuard&) = delete;
    TxGuard& operator=(const TxGuard&) = delete;
    void Commit(); // throws DbError when the commit fails
    bool IsOutermost() const { return m_outermost; }

private:
    void begin();
    QSqlDatabase m_db;
    bool m_outermost = false;
    bool m_done = false;
};

// Runs fn in one transaction; when it fails on a unique-key conflict or a
// serialisation failure (two operators at the same moment) the whole
// transaction is tried again, up to `attempts` times.
void RunInTransaction(const QSqlDatabase& db, const std::function<void()>& fn, int attempts = 5);
bool InTransaction(const QSqlDatabase& db);
// Runs the steps in one transaction for callers that report errors as text:
// false (with the database's message in `error`) when a step fails or
// returns false; nothing of the steps stays then.
bool TryTransaction(const QSqlDatabase& db, const std::function<bool()>& steps,
                    QString* error = nullptr);
