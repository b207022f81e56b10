/*
 * Builds the SQL fragments that differ between PostgreSQL and SQLite, and sorts driver errors into
 * unique violations and lock conflicts. Of picks the back end from the driver, and any driver
 * other than QPSQL counts as SQLite. The builders splice caller-given SQL expressions into text,
 * so their arguments must be SQL, not raw values. LikeAnywhere and LikeStartsWith escape with a
 * backslash, which PostgreSQL's LIKE honours by default and SQLite's LIKE only with ESCAPE '\'.
 */
#include "SqlDialect.h"

#include "Dm.h"

#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlQuery>

namespace Dialect {

Backend Of(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL") ? Backend::PostgreSQL : Backend::SQLite;
}

Backend Of(const QSqlDriver* driver)
{
    // A null driver counts as SQLite.
    return driver && driver->dbmsType() == QSqlDriver::PostgreSQL ? Backend::PostgreSQL
                                                                  : Backend::SQLite;
}

QString Now(Backend b)
{
    if (b == Backend::PostgreSQL)
        return QStringLiteral("to_char(LOCALTIMESTAMP(0), 'YYYY-MM-DD HH24:MI:SS')");
    return QStringLiteral("datetime('now','localtime')");
}

QString NowQuery(Backend b)
{
    return QStringLiteral("SELECT ") + Now(b);
}

QString LikeCI(Backend b)
{
    return b == Backend::PostgreSQL ? QStringLiteral("ILIKE") : QStringLiteral("LIKE");
}

QString YearMonth(Backend b, const QString& expr)
{
    if (b == Backend::PostgreSQL)
        return QStringLiteral("to_char(CAST(%1 AS DATE), 'YYYY-MM')").arg(expr);
    // Takes the first seven characters, which is the year and month only for text stored as
    // year-month-day.
    return QStringLiteral("substr(%1, 1, 7)").arg(expr);
}

QString DaysBetween(Backend b, const QString& from, const QString& to)
{
    if (b == Backend::PostgreSQL)
        return QStringLiteral("(CAST(%2 AS DATE) - CAST(%1 AS DATE))").arg(from, to);
    // The julianday difference is cut to an integer, so values one and a half days apart give 1,
    // the same as subtracting the dates on PostgreSQL.
    return QStringLiteral("CAST(julianday(%2) - julianday(%1) AS INTEGER)").arg(from, to);
}

// PostgreSQL sorts NULLs last when ascending and first when descending, while SQLite treats NULL
// as the smallest value. Adding NULLS FIRST to ascending terms and NULLS LAST to descending ones
// makes PostgreSQL order as SQLite does.
QString OrderBy(Backend b, const QString& terms)
{
    if (b != Backend::PostgreSQL)
        return terms;
    // The terms split at the commas outside parentheses and quoted texts.
    QStringList parts;
    int depth = 0;
    bool quoted = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < terms.size(); ++i) {
        const QChar c = terms.at(i);
        // A doubled quote inside a text toggles twice, so the quoted state stays right across it.
        if (c == QLatin1Char('\''))
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            parts << terms.mid(from, i - from);
            from = i + 1;
        }
    }
    parts << terms.mid(from);
    static const QRegularExpression placed(QStringLiteral("\\sNULLS\\s+(FIRST|LAST)\\s*$"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression desc(QStringLiteral("\\sDESC\\s*$"),
                                         QRegularExpression::CaseInsensitiveOption);
    for (QString& t : parts) {
        t = t.trimmed();
        // A term that already names its NULL placement, or an empty term, is left as it is.
        if (t.isEmpty() || placed.match(t).hasMatch())
            continue;
        t += desc.match(t).hasMatch() ? QStringLiteral(" NULLS LAST")
                                      : QStringLiteral(" NULLS FIRST");
    }
    // For example, "a, f(x, y) DESC" becomes "a NULLS FIRST, f(x, y) DESC NULLS LAST".
    return parts.join(QStringLiteral(", "));
}

bool TableExists(const QSqlDatabase& db, const QString& table)
{
    // On PostgreSQL the match ignores case and looks only in the current schema; on SQLite it
    // ignores case and also counts views.
    const QString sql =
        Of(db) == Backend::PostgreSQL
            ? QStringLiteral("SELECT 1 FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n "
                             "ON n.oid = c.relnamespace WHERE lower(c.relname) = lower(?) "
                             "AND n.nspname = current_schema()")
            : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') "
                             "AND name = ? COLLATE NOCASE");
    return HasRow(db, sql, {table});
}

bool IsUniqueViolation(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    // PostgreSQL SQLSTATE 23505; SQLite SQLITE_CONSTRAINT_UNIQUE (2067),
    // SQLITE_CONSTRAINT_PRIMARYKEY (1555) or the plain constraint code 19.
    if (code == QLatin1String("23505") || code == QLatin1String("2067") ||
        code == QLatin1String("1555"))
        return true;
    // Code 19 covers every constraint, so only a message naming UNIQUE counts, not NOT NULL or
    // CHECK failures.
    return code == QLatin1String("19") && e.databaseText().contains(QLatin1String("UNIQUE"));
}

bool IsLockConflict(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    // PostgreSQL: a serialization failure, a deadlock, or a row lock that
    // was not to be waited for (NOWAIT) or not granted within the lock
    // timeout. SQLite: the file stayed locked by another connection's write
    // through the whole busy wait (SQLITE_BUSY), or a read began before
    // another's write that this transaction now wants to follow
    // (SQLITE_BUSY_SNAPSHOT).
    return code == QLatin1String("40001") || code == QLatin1String("40P01") ||
           code == QLatin1String("55P03") || code == QLatin1String("5") ||
           code == QLatin1String("517");
}

// Either kind of error comes from concurrent work, so the caller may repeat the statement or
// transaction.
bool IsRetryable(const QSqlError& e)
{
    return IsUniqueViolation(e) || IsLockConflict(e);
}

QString QuoteIdent(const QString& name)
{
    QString s = name;
    // Doubles each embedded double quote, so a"b becomes "a""b".
    s.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

} // namespace Dialect

namespace {
QString escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        // Escapes the escape character itself as well as both wildcards, so "50%_a\" becomes
        // "50\%\_a\\".
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}
} // namespace

QString LikeAnywhere(const QString& text)
{
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

QString LikeStartsWith(const QString& text)
{
    return escapeLike(text) + QLatin1Char('%');
}
