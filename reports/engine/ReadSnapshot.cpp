/*
 * Begins a read-only transaction when built and rolls it back when destroyed, so a report's
 * statements all read one state of the data.
 */
#include "ReadSnapshot.h"

#include "Dm.h"
#include "SqlDialect.h"

#include <QSqlError>
#include <QSqlQuery>

namespace Reports {

ReadSnapshot::ReadSnapshot(const QSqlDatabase& db) : m_db(db)
{
    // Inside a caller's transaction the reads run in that one, and m_open stays false, so the
    // destructor rolls nothing back.
    if (InTransaction(m_db))
        return;
    const QString begin = Dialect::Of(m_db) == Backend::SQLite
                              ? QStringLiteral("BEGIN DEFERRED")
                              : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
    QSqlQuery q(m_db);
    if (!q.exec(begin))
        throw DbError(begin, q.lastError());
    m_open = true;
}

ReadSnapshot::~ReadSnapshot()
{
    if (!m_open)
        return;
    QSqlQuery q(m_db);
    q.exec(QStringLiteral("ROLLBACK"));
}

} // namespace Reports
