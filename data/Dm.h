#pragma once

#include "OptionColumns.h"
#include "SqlDialect.h"

#include <QDate>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <stdexcept>

using Binds = QVariantList;

// A statement with the values of its placeholders.
struct SqlWithBinds
{
    QString sql;
    Binds binds;
};

struct sqlite3;
struct sqlite3_stmt;

// A statement that had to succeed did not. Carries the driver's error so a
// caller can tell a unique-key conflict from anything else.
class DbError : public std::runtime_error
{
public:
    DbError(const QString& sql, const QSqlError& e);
    QSqlError error;
    QString sql;
};

// One open option row (row Autoid=1 of Sys_Setup or Sys_SetupCF). Columns
// are found without regard to case (PostgreSQL folds unquoted names); a
// write sets columns and Post writes the changed ones back at once. Read and
// written through OptionRow below, whose enumerations come from the column
// lists, so only columns that exist can be named.
class SysOptions
{
public:
    void Close();
    bool IsOpen() const { return m_open; }
    // Writes the changed columns; false when the row could not be written
    // (the values stay set so the caller can report and retry).
    bool Post();
    void Cancel();

protected:
    bool load(const QSqlDatabase& db, const QString& table);
    QVariant value(const char* column) const;
    QString text(const char* column) const; // trimmed
    bool flag(const char* column) const;
    QDate date(const char* column) const;
    void set(const char* column, const QVariant& value);

private:
    int index(const char* column) const;
    QSqlDatabase m_db;
    QString m_table;
    QSqlRecord m_rec;
    QSet<int> m_dirty;
    bool m_open = false;
};

template <typename Col> class OptionRow : public SysOptions
{
public:
    bool Load(const QSqlDatabase& db) { return load(db, QLatin1String(OptionTable<Col>::Name)); }
    QVariant Value(Col c) const { return value(name(c)); }
    QString Text(Col c) const { return text(name(c)); }
    bool Bool(Col c) const { return flag(name(c)); }
    int Int(Col c) const { return value(name(c)).toInt(); }
    double Num(Col c) const { return value(name(c)).toDouble(); }
    QDate Date(Col c) const { return date(name(c)); }
    void Set(Col c, const QVariant& v) { set(name(c), v); }

private:
    static const char* name(Col c) { return OptionTable<Col>::Columns[size_t(c)].name; }
};

using AcctOptions = OptionRow<Opt>; // Sys_Setup
using WsOptions = OptionRow<WsOpt>; // Sys_SetupCF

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
    AcctOptions ADOSys; // Sys_Setup row 1
    WsOptions ADOSysCF; // Sys_SetupCF row 1

private:
    QString m_mainName, m_configName, m_lastError;
};

extern TDmFrm* DmFrm;
// Makes a data module the current one (the previous is not deleted).
void SetDmFrm(TDmFrm* dm);

// The account set's connection of this client.
inline QSqlDatabase MainDb()
{
    return DmFrm->ADOConnMain;
}

// Options as one record: the account-set row and the workstation row.
struct SysOptionsRef
{
    AcctOptions& Acct() const { return DmFrm->ADOSys; }
    WsOptions& Ws() const { return DmFrm->ADOSysCF; }
};

// The one binding path. Every value of every statement, whichever helper
// runs it, goes through StoredValue: the form in which the back end stores
// a C++ value (dates and date-times as "yyyy-MM-dd" and "yyyy-MM-dd HH:mm:ss"
// text, flags as 0/1, a typed null as NULL), so that a value bound anywhere
// compares the same.
QVariant StoredValue(Backend b, const QVariant& v);
// A date as either back end returns it (DATE, TIMESTAMP or ISO text); null
// for NULL.
QDate StoredDate(const QVariant& v);
// Binds the values to the '?' placeholders of a prepared query.
void BindAll(QSqlQuery& q, const Binds& binds);

// Queries. Values are always bound ('?' placeholders), never pasted. A
// failed query raises DbError; the action boundary (RunAction) shows its SQL
// text in "提示信息" and ends the action.
QSqlQuery RunQuery(const QSqlDatabase& db, const QString& sql, const Binds& binds = {},
                   bool forwardOnly = true);
// As RunQuery, with a scrollable result.
QSqlQuery OpenSqlOn(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
QSqlQuery OpenSql(const QString& sql, const Binds& binds = {});
QSqlQuery OpenSqlCF(const QString& sql, const Binds& binds = {});
// First column of the first row, or an invalid QVariant when there is none.
QVariant ScalarOn(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
// As RunQuery for checks that take a failed query as an answer ("not
// there", "cannot tell"): no result, with the driver's error in `error`,
// instead of DbError.
std::optional<QSqlQuery> TryQuery(const QSqlDatabase& db, const QString& sql,
                                  const Binds& binds = {}, QSqlError* error = nullptr);
// Whether the query gives at least one row; false also when it fails.
bool HasRow(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});

// Statements. Failure only makes the result false (no message; the
// driver's error in `error` for a caller that reports it). Prepared
// statements are kept per connection, so a statement run many times is
// prepared once. A statement without values runs unprepared, so texts that
// the server cannot prepare (CREATE DATABASE, VACUUM, SET) run here too.
bool ExecSqlOn(const QSqlDatabase& db, const QString& sql, const Binds& binds = {},
               int* rowsAffected = nullptr, QSqlError* error = nullptr);
bool ExecSql(const QString& sql, const Binds& binds = {}, int* rowsAffected = nullptr);
bool ExecSqlCF(const QString& sql, const Binds& binds = {}, int* rowsAffected = nullptr);
// For statements inside an operation that must not fail silently: throws
// DbError; returns the number of rows affected.
int MustExec(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
// The embedded back end's fast path for code that reads on the driver's own
// handle: the statement prepared once and kept with its connection (so it is
// finalised before the connection closes), nullptr on another back end;
// DbError when it cannot be prepared. The caller binds with BindSqliteValue,
// steps, and resets the statement.
sqlite3_stmt* SqliteStatement(const QSqlDatabase& db, const QString& sql);
void BindSqliteValue(sqlite3_stmt* st, int index, const QVariant& value);
QSqlError SqliteError(sqlite3* handle);
// How many statements this process has sent to the server on the connection
// (PostgreSQL; 0 on the embedded back end): each PREPARE, EXECUTE and
// DEALLOCATE of a bound statement, each plain statement and each
// transaction control counts one, as the server's statement log counts
// them. Every statement of the program goes through the helpers here, so
// the difference across an action is what the action cost in round trips.
qint64 StatementsSent(const QSqlDatabase& db);
// Forgets the prepared statements of a connection; runs before it closes.
void ReleaseStatements(const QSqlDatabase& db);

// One user action that writes: commits whole or rolls back whole. On SQLite
// the transaction starts with BEGIN IMMEDIATE, so two writers queue instead
// of failing half-way. Guards nest: an inner guard is a savepoint, so what
// it did is undone when it ends without Commit even though the outer
// transaction goes on; only the outermost one commits.
class TxGuard
{
public:
    explicit TxGuard(const QSqlDatabase& db);
    TxGuard(); // on DmFrm->ADOConnMain
    ~TxGuard();
    TxGuard(const TxGuard&) = delete;
    TxGuard& operator=(const TxGuard&) = delete;
    void Commit(); // throws DbError when the commit fails
    bool IsOutermost() const { return m_level == 0; }

private:
    void begin();
    QSqlDatabase m_db;
    int m_level = 0;
    bool m_done = false;
};

// Runs fn in one transaction; when it fails on a unique-key conflict or a
// serialisation failure (two operators at the same moment) the whole
// transaction is tried again, up to `attempts` times. Inside a caller's
// transaction it runs once, in a savepoint.
void RunInTransaction(const QSqlDatabase& db, const std::function<void()>& fn, int attempts = 5);
bool InTransaction(const QSqlDatabase& db);
// Runs the steps in one transaction for callers that report errors as text:
// false (with the database's message in `error`) when a step fails or
// returns false; nothing of the steps stays then, also when it was called
// inside another transaction.
bool TryTransaction(const QSqlDatabase& db, const std::function<bool()>& steps,
                    QString* error = nullptr);
