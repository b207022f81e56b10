#include "EngineSql.h"

#include "Connection.h"
#include "Schema.h"
#include "SysPub.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSqlError>
#include <sqlite3.h>

namespace Engine::Sql {

std::vector<QSqlRecord> All(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    QSqlQuery q = OpenSqlOn(db, sql, binds);
    std::vector<QSqlRecord> rows;
    while (q.next())
        rows.push_back(q.record());
    return rows;
}

QSqlRecord One(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    QSqlQuery q = OpenSqlOn(db, sql, binds);
    return q.next() ? q.record() : QSqlRecord();
}

bool Exists(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    return !Nums(db, sql, binds).empty();
}

std::vector<double> Nums(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    std::vector<double> out;
    sqlite3* h = Conn::SqliteHandle(db);
    if (!h) {
        QSqlQuery q = OpenSqlOn(db, sql, binds);
        if (q.next()) {
            const int n = q.record().count();
            for (int i = 0; i < n; ++i)
                out.push_back(q.value(i).toDouble());
        }
        return out;
    }
    // Prepared once and kept with the connection by the data layer, which
    // finalises it before the connection closes.
    sqlite3_stmt* st = SqliteStatement(db, sql);
    for (int i = 0; i < binds.size(); ++i)
        BindSqliteValue(st, i + 1, binds.at(i));
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW) {
        const int n = sqlite3_column_count(st);
        for (int i = 0; i < n; ++i)
            out.push_back(sqlite3_column_double(st, i));
    }
    const bool failed = rc != SQLITE_ROW && rc != SQLITE_DONE;
    const QSqlError err = failed ? SqliteError(h) : QSqlError();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (failed)
        throw DbError(sql, err);
    return out;
}

QVariant DateOf(const QVariant& v)
{
    if (v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::QDate)
        return v;
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return QVariant();
    // Stored dates are "yyyy-MM-dd" (with a time after them on SQLite): read
    // the digits directly rather than through the general format parser.
    auto digits = [&](qsizetype from, qsizetype n) {
        int x = 0;
        for (qsizetype i = from; i < from + n; ++i) {
            const char16_t c = t[i].unicode();
            if (c < u'0' || c > u'9')
                return -1;
            x = x * 10 + (c - u'0');
        }
        return x;
    };
    if (t.size() >= 10 && t[4] == QLatin1Char('-') && t[7] == QLatin1Char('-')) {
        const int y = digits(0, 4), m = digits(5, 2), day = digits(8, 2);
        const QDate d = y > 0 && m > 0 && day > 0 ? QDate(y, m, day) : QDate();
        return d.isValid() ? QVariant(d) : QVariant();
    }
    return QVariant();
}

namespace {
struct ActionMemory
{
    QHash<QString, GoodsFacts> goods;
    QString month;
    bool monthRead = false;
};
thread_local ActionMemory* g_action = nullptr;
} // namespace

ActionScope::ActionScope()
{
    if (!g_action) {
        g_action = new ActionMemory;
        m_owner = true;
    }
}

ActionScope::~ActionScope()
{
    if (m_owner) {
        delete g_action;
        g_action = nullptr;
    }
}

GoodsFacts GoodsOf(const QSqlDatabase& db, const QString& goods)
{
    if (g_action) {
        const auto it = g_action->goods.constFind(goods);
        if (it != g_action->goods.constEnd())
            return *it;
    }
    const std::vector<double> r = Nums(
        db, QStringLiteral("SELECT Hstypenum, IsBzqRun FROM Z_Goods WHERE Goodsnum = ?"), {goods});
    GoodsFacts f;
    if (!r.empty())
        f = {true, int(r[0]), r[1] != 0};
    if (g_action)
        g_action->goods.insert(goods, f);
    return f;
}

QString OpenMonth(const QSqlDatabase& db)
{
    if (g_action && g_action->monthRead)
        return g_action->month;
    const QSqlRecord r = One(db, QStringLiteral("SELECT NowDate FROM Sys_Setup WHERE Autoid = 1"));
    const QVariant d = DateOf(V(r, "NowDate"));
    const QString month =
        d.isNull() ? QString() : d.toDate().toString(QStringLiteral("yyyy-MM-01"));
    if (g_action) {
        g_action->month = month;
        g_action->monthRead = true;
    }
    return month;
}

double R(double v, int n)
{
    return RoundDian(v, n);
}

QString Num(double v)
{
    return QString::number(v, 'g', 15);
}

bool IsPg(const QSqlDatabase& db)
{
    return Dialect::Of(db) == Backend::PostgreSQL;
}

QString ForUpdate(const QSqlDatabase& db)
{
    return Dialect::ForUpdate(Dialect::Of(db));
}

QString ForShare(const QSqlDatabase& db)
{
    return IsPg(db) ? QStringLiteral(" FOR SHARE") : QString();
}

QString ServerTime(const QSqlDatabase& db)
{
    return GetServerTimeOn(db);
}

void Log(const QSqlDatabase& db, const QString& user, int modtype, const QString& modname,
         const QString& edittype, const QString& rem)
{
    ExecSqlOn(db, QStringLiteral("SAVEPOINT log_row"));
    if (!ExecSqlOn(db,
                   QStringLiteral("INSERT INTO Sys_logs(Username,Edittype,Modtype,Modname,Rem,"
                                  "Indate,Pcip,Pcname) VALUES(?,?,?,?,?,?,?,?)"),
                   {user, edittype, modtype, modname, rem, ServerTime(db), GetPcName(), QString()}))
        ExecSqlOn(db, QStringLiteral("ROLLBACK TO SAVEPOINT log_row"));
    ExecSqlOn(db, QStringLiteral("RELEASE SAVEPOINT log_row"));
}

QString ColumnOf(const QString& table, const QString& key)
{
    const Schema::Table* t = Schema::FindTable(Schema::Db::AccountSet, table);
    if (!t)
        return {};
    for (const Schema::Column& c : t->columns)
        if (c.name.compare(key, Qt::CaseInsensitive) == 0 && c.type != Schema::ColType::Identity)
            return c.name;
    return {};
}

} // namespace Engine::Sql
