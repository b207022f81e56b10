#pragma once

#include "Dm.h"

#include <QSqlRecord>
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
