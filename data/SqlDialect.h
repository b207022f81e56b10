#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

class QSqlDriver;

enum class Backend { SQLite, PostgreSQL };

// The few places where the two back ends differ. SQL everywhere else is
// written once, in the subset both share.
namespace Dialect {
Backend Of(const QSqlDatabase& db);
Backend Of(const QSqlDriver* driver);
// A SELECT that returns the server's current date and time as
// "yyyy-MM-dd HH:mm:ss" text in its only column.
QString NowQuery(Backend b);
// Case-insensitive LIKE operator ("LIKE" on SQLite, "ILIKE" on PostgreSQL).
QString LikeCI(Backend b);
// Expression giving "yyyy-MM" of a date column (or bound date text).
QString YearMonth(Backend b, const QString& expr);
// Whole days from the date expression `from` to the date expression `to`.
QString DaysBetween(Backend b, const QString& from, const QString& to);
// " FOR UPDATE" on PostgreSQL, nothing on SQLite (its writer already holds
// the whole file): a row read to be deleted or changed.
QString ForUpdate(Backend b);
// Whether a table (or view) exists in the database.
bool TableExists(const QSqlDatabase& db, const QString& table);
bool IsUniqueViolation(const QSqlError& e);
// Errors after which a whole transaction may simply be tried again.
bool IsRetryable(const QSqlError& e);
// Quotes an identifier that comes from a fixed list or a checked name.
QString QuoteIdent(const QString& name);
} // namespace Dialect
