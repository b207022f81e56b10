#pragma once

#include <QSqlDatabase>

// One read-only state of the books for work that reads with several
// statements (a statement with goods lines, an itemised analysis): a
// read-only REPEATABLE READ transaction on PostgreSQL, a deferred one on
// SQLite (its snapshot is taken at the first read and holds no writer
// back, unlike BEGIN IMMEDIATE). Inside a caller's transaction it does
// nothing: that one already reads one state. It ends with a rollback;
// nothing may be written inside it.
class ReadGuard
{
public:
    explicit ReadGuard(const QSqlDatabase& db);
    ~ReadGuard();
    ReadGuard(const ReadGuard&) = delete;
    ReadGuard& operator=(const ReadGuard&) = delete;

private:
    QSqlDatabase m_db;
    bool m_open = false;
};
