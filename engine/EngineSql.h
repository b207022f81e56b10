#pragma once

#include "Dm.h"

#include <QSqlRecord>
#include <vector>

// Reading helpers of the engine. Values are always bound.
namespace Engine::Sql {

std::vector<QSqlRecord> All(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
// The first row; an empty record when there is none.
QSqlRecord One(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
// Numeric columns of the first row (0 for NULL); empty when there is no
// row. The embedded back end runs it on its own handle with a prepared
// statement kept per connection: stock and balance sums are on the
// posting path of every line.
std::vector<double> Nums(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});
bool Exists(const QSqlDatabase& db, const QString& sql, const Binds& binds = {});

inline QVariant V(const QSqlRecord& r, const char* col)
{
    return r.value(QLatin1String(col));
}
inline QString S(const QSqlRecord& r, const char* col)
{
    return r.value(QLatin1String(col)).toString().trimmed();
}
inline double D(const QSqlRecord& r, const char* col)
{
    return r.value(QLatin1String(col)).toDouble();
}
inline int I(const QSqlRecord& r, const char* col)
{
    return r.value(QLatin1String(col)).toInt();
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
// The first day of the open month (Sys_Setup.NowDate), once per action;
// empty when the set has none.
QString OpenMonth(const QSqlDatabase& db);
// While one is alive, GoodsOf and OpenMonth remember what they read; each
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
// " FOR SHARE" on PostgreSQL: the row may not be deleted or changed until
// the transaction ends, while other readers may hold it too.
QString ForShare(const QSqlDatabase& db);
QString ServerTime(const QSqlDatabase& db);
// Appends one log row in the action's transaction; a failure of the log
// never fails the action.
void Log(const QSqlDatabase& db, const QString& user, int modtype, const QString& modname,
         const QString& edittype, const QString& rem);

} // namespace Engine::Sql
