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
// An expression giving the server's current date and time as
// "yyyy-MM-dd HH:mm:ss" text; on PostgreSQL the time the transaction began.
QString Now(Backend b);
// A SELECT of Now in its only column.
QString NowQuery(Backend b);
// Case-insensitive LIKE operator ("LIKE" on SQLite, "ILIKE" on PostgreSQL).
QString LikeCI(Backend b);
// Expression giving "yyyy-MM" of a date column (or bound date text).
QString YearMonth(Backend b, const QString& expr);
// Whole days from the date expression `from` to the date expression `to`.
QString DaysBetween(Backend b, const QString& from, const QString& to);
// An ORDER BY list (without the keywords) whose null keys sort as the
// embedded back end sorts them, first when ascending and last when
// descending: the server's default is the other way round. Terms that say
// where their nulls go are left as they are.
QString OrderBy(Backend b, const QString& terms);
// Whether a table (or view) exists in the database.
bool TableExists(const QSqlDatabase& db, const QString& table);
bool IsUniqueViolation(const QSqlError& e);
// Errors after which a whole transaction may simply be tried again.
bool IsRetryable(const QSqlError& e);
// Another operator's work holds what this transaction needs: on the server
// this transaction was chosen to give way (a deadlock or a serialization
// failure); on the embedded back end another connection kept the file's
// write lock past the busy wait.
bool IsLockConflict(const QSqlError& e);
// Quotes an identifier that comes from a fixed list or a checked name.
QString QuoteIdent(const QString& name);
} // namespace Dialect

// `text` as a LIKE pattern that matches it literally anywhere (the operator's
// % and _ match only themselves); use with " ESCAPE '\\'".
QString LikeAnywhere(const QString& text);
QString LikeStartsWith(const QString& text);
