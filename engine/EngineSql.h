#pragma once

#include "Dm.h"

#include <QAnyStringView>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// Reading helpers of the engine. Values are always bound.
namespace Engine::Sql {

// One row the engine read: its values by position, beside the names of its
// columns, which every row of the result shares. It answers as much of
// QSqlRecord as the engine asks of a row, without QSqlRecord's costs: a
// QSqlRecord holds a description of every column with its value, copies it
// per row, and copies one whole (value and all) for each value or name
// asked of it; the engine reads a bill's lines field by field.
class Row
{
public:
    // The names of one result's columns, numbered so that a name's position
    // can be remembered for the result (FieldIndex).
    struct Columns
    {
        QStringList names;
        quint64 serial = 0;
    };
    static std::shared_ptr<const Columns> MakeColumns(QStringList names);

    Row() = default; // no columns: what One gives for no row
    Row(std::shared_ptr<const Columns> columns, QVariantList values);

    int count() const { return int(m_values.size()); }
    bool isEmpty() const { return m_values.isEmpty(); }
    QString fieldName(int i) const;
    // The first column whose name matches, case aside; -1 when none does.
    int indexOf(QAnyStringView name) const;
    bool contains(QAnyStringView name) const { return indexOf(name) >= 0; }
    // The value as the driver gave it (a NULL keeps the column's type); an
    // invalid QVariant past the columns.
    const QVariant& at(int i) const;
    QVariant value(int i) const { return at(i); }
    QVariant value(QAnyStringView name) const { return at(indexOf(name)); }
    bool isNull(int i) const { return at(i).isNull(); }
    bool isNull(QAnyStringView name) const { return at(indexOf(name)).isNull(); }
    // Nothing happens past the columns, as with QSqlRecord.
    void setValue(int i, const QVariant& v);
    void setValue(QAnyStringView name, const QVariant& v) { setValue(indexOf(name), v); }
    // The result the row belongs to (0 for a row of no columns).
    quint64 Serial() const { return m_columns ? m_columns->serial : 0; }

private:
    std::shared_ptr<const Columns> m_columns;
    QVariantList m_values;
};

std::vector<Row> All(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
// The first row; an empty row when there is none.
Row One(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
// Numeric columns of the first row (0 for NULL); empty when there is no
// row. The embedded back end runs it on its own handle with a prepared
// statement kept per connection: stock and balance sums are on the
// posting path of every line.
std::vector<double> Nums(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
bool Exists(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
// Every row as its values (NULL as an invalid QVariant); on the embedded
// back end on its own handle with the kept statement, as Nums.
std::vector<QVariantList> Rows(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});

// The embedded back end's kept statement `st` of `sql` on the connection's
// handle `h`, run with the values bound: `row` gets the statement standing
// on each row (at most `maxRows` when it is not negative). The statement is
// left ready for its next use; a failed step throws DbError.
void StepRows(sqlite3* h, sqlite3_stmt* st, const QString& sql, const Binds& binds,
              const std::function<void(sqlite3_stmt*)>& row, int maxRows = -1);
// A text column of the row the statement stands on.
QString ColumnText(sqlite3_stmt* st, int i);

// Statements over many keys at once (a bill's stock keys, its goods) take
// the keys as rows of a VALUES list. The rows are padded to a power of two
// with rows of NULLs, which match nothing, so that a connection keeps a few
// statement texts, each prepared once; at most MaxKeyRows rows a statement.
inline constexpr int MaxKeyRows = 64;
int PaddedRows(int n);
// "(?, ?), (?, ?)" for `rows` rows of values of the given server types
// ("CITEXT", "NUMERIC", "DATE", "TIMESTAMP"). On the server each value is
// cast to its type: an untyped value in a VALUES list is text, which
// compares with a code column by case and past its index, and is not
// stored into a number or date column. The embedded back end takes the
// values as they are.
QString ValuesRows(const QSqlDatabase& db, const QStringList& types, int rows);
// "(a, b) IN (...)" for `rows` rows of key values of the columns: a list
// of row values on the server, whose planner then looks each key up in the
// columns' index (a VALUES list there is read by a hash join over the
// whole table); a query of a VALUES list on the embedded back end, which
// takes no list of row values. Column names come from fixed lists in code.
QString KeysIn(const QSqlDatabase& db, const QStringList& columns, int rows);
// Appends the padding rows' NULLs after `used` rows, up to `rows` rows.
void PadRows(Binds& binds, int used, int rows, int columns);

// The position of column `col` in `r` as Row::indexOf finds it (the first
// whose name matches, case aside); -1 when there is none. Remembered per
// result and name: the engine reads field by field for every line of a
// bill.
int FieldIndex(const Row& r, const char* col);
inline QVariant V(const Row& r, const char* col)
{
    return r.at(FieldIndex(r, col));
}
inline QString S(const Row& r, const char* col)
{
    return r.at(FieldIndex(r, col)).toString().trimmed();
}
inline double D(const Row& r, const char* col)
{
    return r.at(FieldIndex(r, col)).toDouble();
}
inline int I(const Row& r, const char* col)
{
    return r.at(FieldIndex(r, col)).toInt();
}
// A date column: NULL stays NULL (a missing make date is never a zero date).
QVariant DateOf(const QVariant& v);

// The column of an account-set table that `key` names, case aside, as the
// schema spells it; empty when there is none (or it is the identity).
// Only names found here are put into statements built from data.
QString ColumnOf(const QString& table, const QString& key);

// What one action reads of a goods record line after line, read once per
// action: costing method (Hstypenum) and whether it tracks shelf life.
struct GoodsFacts
{
    bool found = false;
    int method = 0;
    bool shelf = false;
};
GoodsFacts GoodsOf(const QSqlDatabase& db, const QString& goods);
// Reads the facts of all the goods the action's memory lacks in one
// statement; GoodsOf then finds them. Does nothing outside an action.
void PrefetchGoods(const QSqlDatabase& db, const QStringList& goods);
// Forgets the action's time (ServerTime): a transaction tried again after
// the operator answered a question takes the time anew.
void ForgetActionTime();
// The first day of the open month (Sys_Setup.NowDate), once per action;
// empty when the set has none.
QString OpenMonth(const QSqlDatabase& db);
// The open month as the caller read it (Sys_Setup.NowDate) inside the
// action, for OpenMonth to give without reading it again.
void RememberOpenMonth(const QDate& nowDate);
// The server's time as the caller read it inside the action's
// transaction, for ServerTime to give without reading it again.
void RememberServerTime(const QString& now);
// While one is alive, GoodsOf, OpenMonth and ServerTime remember what they read; each
// action's transaction holds one, so nothing is remembered across actions.
class ActionScope
{
public:
    ActionScope();
    ~ActionScope();
    ActionScope(const ActionScope&) = delete;
    ActionScope& operator=(const ActionScope&) = delete;

private:
    bool m_owner = false; // an inner scope leaves the outer one's memory
};

double R(double v, int n); // the system's rounding (half to even)
// A number as the operator's messages show it (no trailing zeros).
QString Num(double v);
bool IsPg(const QSqlDatabase& db);
// " FOR UPDATE" on PostgreSQL; SQLite's write transaction already holds
// the whole file.
QString ForUpdate(const QSqlDatabase& db);
// The server's time ("yyyy-MM-dd HH:mm:ss"); inside an action read once, so
// that every row the action stamps carries one time.
QString ServerTime(const QSqlDatabase& db);
// Appends one log row in the action's transaction; a failure of the log
// never fails the action.
void Log(const QSqlDatabase& db, const QString& user, int modtype, const QString& modname,
         const QString& edittype, const QString& rem);
// One log row, for an action that writes several at once.
struct LogRow
{
    QString user;
    int modtype = 0;
    QString modname, edittype, rem;
};
// Appends the rows in one statement, as Log does one.
void Log(const QSqlDatabase& db, const std::vector<LogRow>& rows);

} // namespace Engine::Sql
