#pragma once

#include <QSqlDatabase>

namespace Reports {

// A report that reads its figures with several statements (a statement with
// goods lines, an itemised analysis) reads them inside one of these, so all
// come from one state of the books: a read-only REPEATABLE READ transaction
// on PostgreSQL, a deferred transaction on SQLite (its snapshot is taken at
// the first read and holds no writer back, unlike the data layer's
// BEGIN IMMEDIATE). Inside a caller's transaction it does nothing: that
// transaction already reads one state. Ends with a rollback; nothing may be
// written inside it.
class ReadSnapshot
{
public:
    explicit ReadSnapshot(const QSqlDatabase& db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot&) = delete;
    ReadSnapshot& operator=(const ReadSnapshot&) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
};

} // namespace Reports
