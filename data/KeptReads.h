#pragma once

#include "Dm.h"

#include <QHash>
#include <QSqlRecord>
#include <functional>
#include <vector>

// Reads through the statement the connection keeps prepared for the text
// (the store ExecSqlOn uses, finalised by Conn::Close), so that a read made
// line after line is prepared once per connection: on PostgreSQL a fresh
// statement costs a PREPARE, an EXECUTE and a DEALLOCATE, three round trips
// instead of one. The rows are read whole before the call returns, which
// leaves the statement free for the next call, also for one made while the
// caller walks the rows. A long list the caller walks as a cursor is read
// with RunQuery instead. A failed read raises DbError.

// Every row (at most `maxRows` when it is not negative).
std::vector<QSqlRecord> KeptRows(const QSqlDatabase& db, const QString& sql,
                                 const Binds& binds = {}, int maxRows = -1);
// Hands every row (at most `maxRows` when it is not negative) to `each` as
// the statement stands on it, without a record per row: for long reads on
// the hot path. `each` must not run the same text again (it would reset
// the statement under the walk); other reads and writes are free.
void KeptEach(const QSqlDatabase& db, const QString& sql, const Binds& binds,
              const std::function<void(const QSqlQuery& row)>& each, int maxRows = -1);
// The values of the first row; empty when there is none.
QVariantList KeptFirst(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});

// Rows for one table gathered and written as multi-row INSERTs when Flush
// runs: a bill's lines go to the server in a few statements instead of one
// each. Rows keep their order; rows with the same columns share statements
// (of 16, 4 or 1 rows, so that the connection keeps few statement texts).
// Nothing is written without Flush: a batch dropped by an error writes
// nothing, and its transaction is rolled back anyway.
class InsertBatch
{
public:
    // `table` and the column names come from fixed lists in code.
    InsertBatch(const QSqlDatabase& db, const QString& table);
    void Add(const QStringList& columns, const Binds& values);
    // Writes the rows gathered so far; DbError when the database refuses.
    void Flush();

private:
    QSqlDatabase m_db;
    QString m_table;
    std::vector<std::pair<QStringList, Binds>> m_rows;
};

// The server's array literal of the texts, to bind to "CAST(? AS citext[])"
// or the like (one value however many texts: "= ANY(...)" in one statement).
QString ServerArray(const QStringList& texts);

// Rows written one after another that the server takes in one statement:
// the common part of RowUpdates and RowInserts. On the server the rows
// wait and Flush writes them with one array per column (one text whatever
// the number of rows, one round trip); on the embedded back end each row
// is written at once through its kept statement, which is faster there
// than any batch. Nothing waiting is written without Flush.
class RowBatch
{
public:
    // Writes what waits; DbError when the database refuses.
    void Flush();
    bool IsEmpty() const { return m_rows.empty(); }

protected:
    explicit RowBatch(const QSqlDatabase& db);
    ~RowBatch() = default;
    // The row written now (embedded) or kept for Flush; the index it is
    // kept at, or -1.
    qsizetype add(const Binds& values);

    QSqlDatabase m_db;
    QString m_sql;
    int m_colCount = 0;
    bool m_batch = false;
    std::vector<Binds> m_rows;
};

// Updates of many rows of one table by key, for a walk that rewrites row
// after row (UPDATE ... FROM unnest on the server). A key added twice keeps
// the later values, as two updates in a row would. The caller flushes
// before anything reads what the rows hold.
class RowUpdates : public RowBatch
{
public:
    // `set` then `keys`: column names from fixed lists in code; `types`:
    // the server's type of each of them, in the same order ("numeric",
    // "citext", "integer", ...).
    RowUpdates(const QSqlDatabase& db, const QString& table, const QStringList& set,
               const QStringList& keys, const QStringList& types);
    // The values of the set columns, then of the keys.
    void Add(const Binds& values);
    void Flush();

private:
    int m_setCount = 0;
    QHash<QString, size_t> m_at; // key values -> row
};

// New rows of one table, for an import that adds row after row (INSERT ...
// SELECT from unnest on the server, in the order they were added). The
// caller flushes before anything reads the table.
class RowInserts : public RowBatch
{
public:
    // Column names from fixed lists in code; `types`: the server's type of
    // each, in the same order.
    RowInserts(const QSqlDatabase& db, const QString& table, const QStringList& columns,
               const QStringList& types);
    void Add(const Binds& values) { add(values); }
};
