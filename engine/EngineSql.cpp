#include "EngineSql.h"

#include "Connection.h"
#include "KeptReads.h"
#include "Schema.h"
#include "SysPub.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <atomic>
#include <sqlite3.h>

namespace Engine::Sql {

namespace {
// Leaves the kept statement ready for its next use; DbError when its step
// failed.
void endStep(sqlite3* h, sqlite3_stmt* st, bool failed, const QString& sql)
{
    const QSqlError err = failed ? SqliteError(h) : QSqlError();
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    if (failed)
        throw DbError(sql, err);
}
} // namespace

std::shared_ptr<const Row::Columns> Row::MakeColumns(QStringList names)
{
    static std::atomic<quint64> serial{0};
    auto c = std::make_shared<Columns>();
    c->names = std::move(names);
    c->serial = ++serial;
    return c;
}

Row::Row(std::shared_ptr<const Columns> columns, QVariantList values)
    : m_columns(std::move(columns)), m_values(std::move(values))
{
    Q_ASSERT(m_columns && m_columns->names.size() == m_values.size());
}

QString Row::fieldName(int i) const
{
    return i >= 0 && i < count() ? m_columns->names.at(i) : QString();
}

int Row::indexOf(QAnyStringView name) const
{
    for (int i = 0; i < count(); ++i)
        if (QAnyStringView::compare(m_columns->names.at(i), name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const QVariant& Row::at(int i) const
{
    static const QVariant none;
    return i >= 0 && i < count() ? m_values.at(i) : none;
}

void Row::setValue(int i, const QVariant& v)
{
    if (i >= 0 && i < count())
        m_values[i] = v;
}

namespace {
// A value of the embedded back end as the driver would give it: whole
// numbers as 64-bit integers, a NULL as a null text, text as text.
QVariant sqliteValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_NULL:
        return QVariant(QMetaType::fromType<QString>());
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                   sqlite3_column_bytes(st, i)));
    default:
        return QVariant(ColumnText(st, i));
    }
}

// The column names of a kept statement, made once and given again while
// the statement's names stay the same: the rows of every run then share one
// set of names, whose positions FieldIndex remembers.
std::shared_ptr<const Row::Columns> sqliteColumns(sqlite3_stmt* st)
{
    struct Kept
    {
        std::vector<QByteArray> raw;
        std::shared_ptr<const Row::Columns> columns;
    };
    thread_local QHash<sqlite3_stmt*, Kept> kept;
    // Statements are finalised and made anew over a long session: the
    // memory of names starts again rather than grow without end.
    if (kept.size() > 1024 && !kept.contains(st))
        kept.clear();
    const int n = sqlite3_column_count(st);
    Kept& k = kept[st];
    bool same = k.columns && int(k.raw.size()) == n;
    for (int i = 0; same && i < n; ++i)
        same = k.raw[size_t(i)] == sqlite3_column_name(st, i);
    if (same)
        return k.columns;
    k.raw.clear();
    QStringList names;
    names.reserve(n);
    for (int i = 0; i < n; ++i) {
        k.raw.emplace_back(sqlite3_column_name(st, i));
        // The driver drops the quotes of a quoted name.
        names << QString::fromUtf8(k.raw.back()).remove(QLatin1Char('"'));
    }
    k.columns = Row::MakeColumns(std::move(names));
    return k.columns;
}

// The rows of a read, at most `maxRows` when it is not negative. The
// values are the driver's, as QSqlQuery gives them; the names of the
// columns are read once for the result. The embedded back end reads them
// from its kept statement directly.
std::vector<Row> readRows(const QSqlDatabase& db, const QString& sql, const Binds& binds,
                          int maxRows)
{
    std::vector<Row> rows;
    std::shared_ptr<const Row::Columns> columns;
    int n = 0;
    if (sqlite3* h = Conn::SqliteHandle(db)) {
        StepRows(
            h, SqliteStatement(db, sql), sql, binds,
            [&](sqlite3_stmt* st) {
                if (!columns) {
                    columns = sqliteColumns(st);
                    n = int(columns->names.size());
                }
                QVariantList values;
                values.reserve(n);
                for (int i = 0; i < n; ++i)
                    values << sqliteValue(st, i);
                rows.emplace_back(columns, std::move(values));
            },
            maxRows);
        return rows;
    }
    KeptEach(
        db, sql, binds,
        [&](const QSqlQuery& q) {
            if (!columns) {
                const QSqlRecord r = q.record();
                n = r.count();
                QStringList names;
                names.reserve(n);
                for (int i = 0; i < n; ++i)
                    names << r.fieldName(i);
                columns = Row::MakeColumns(std::move(names));
            }
            QVariantList values;
            values.reserve(n);
            for (int i = 0; i < n; ++i)
                values << q.value(i);
            rows.emplace_back(columns, std::move(values));
        },
        maxRows);
    return rows;
}
} // namespace

// The engine's reads run through the statements the connection keeps
// prepared: a posting makes the same few reads for every line.
std::vector<Row> All(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    return readRows(db, sql, binds, -1);
}

Row One(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    std::vector<Row> rows = readRows(db, sql, binds, 1);
    return rows.empty() ? Row() : std::move(rows.front());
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
        for (const QVariant& v : KeptFirst(db, sql, binds))
            out.push_back(v.toDouble());
        return out;
    }
    // Prepared once and kept with the connection by the data layer, which
    // finalises it before the connection closes.
    StepRows(
        h, SqliteStatement(db, sql), sql, binds,
        [&](sqlite3_stmt* st) {
            const int n = sqlite3_column_count(st);
            for (int i = 0; i < n; ++i)
                out.push_back(sqlite3_column_double(st, i));
        },
        1);
    return out;
}

std::vector<QVariantList> Rows(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    std::vector<QVariantList> out;
    sqlite3* h = Conn::SqliteHandle(db);
    if (!h) {
        int n = -1;
        KeptEach(db, sql, binds, [&](const QSqlQuery& q) {
            if (n < 0)
                n = q.record().count();
            QVariantList row;
            row.reserve(n);
            for (int i = 0; i < n; ++i)
                row.push_back(q.value(i));
            out.push_back(std::move(row));
        });
        return out;
    }
    StepRows(h, SqliteStatement(db, sql), sql, binds, [&](sqlite3_stmt* st) {
        const int n = sqlite3_column_count(st);
        QVariantList row;
        row.reserve(n);
        // A NULL as no value at all, as Nums reads it.
        for (int i = 0; i < n; ++i)
            row.push_back(sqlite3_column_type(st, i) == SQLITE_NULL ? QVariant()
                                                                    : sqliteValue(st, i));
        out.push_back(std::move(row));
    });
    return out;
}

void StepRows(sqlite3* h, sqlite3_stmt* st, const QString& sql, const Binds& binds,
              const std::function<void(sqlite3_stmt*)>& row, int maxRows)
{
    for (int i = 0; i < binds.size(); ++i)
        BindSqliteValue(st, i + 1, binds.at(i));
    int rc = SQLITE_DONE;
    for (int n = 0; (maxRows < 0 || n < maxRows) && (rc = sqlite3_step(st)) == SQLITE_ROW; ++n)
        row(st);
    endStep(h, st, rc != SQLITE_ROW && rc != SQLITE_DONE, sql);
}

QString ColumnText(sqlite3_stmt* st, int i)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                             sqlite3_column_bytes(st, i));
}

int PaddedRows(int n)
{
    int rows = 1;
    while (rows < n)
        rows *= 2;
    return rows;
}

QString ValuesRows(const QSqlDatabase& db, const QStringList& types, int rows)
{
    QStringList values;
    for (const QString& type : types)
        values << (IsPg(db) ? QStringLiteral("CAST(? AS %1)").arg(type) : QStringLiteral("?"));
    const QString row = QLatin1Char('(') + values.join(QStringLiteral(", ")) + QLatin1Char(')');
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << row;
    return all.join(QStringLiteral(", "));
}

QString KeysIn(const QSqlDatabase& db, const QStringList& columns, int rows)
{
    const bool one = columns.size() == 1;
    const QString row = one ? QStringLiteral("?")
                            : QLatin1Char('(') +
                                  QStringLiteral("?, ").repeated(columns.size() - 1) +
                                  QStringLiteral("?)");
    QStringList all;
    for (int i = 0; i < rows; ++i)
        all << row;
    if (one)
        return columns.front() + QStringLiteral(" IN (") + all.join(QStringLiteral(", ")) +
               QLatin1Char(')');
    // The embedded back end looks the keys up in the columns' index only
    // when the list is a query of its own: over a bare VALUES list it reads
    // the whole table.
    if (IsPg(db))
        return QLatin1Char('(') + columns.join(QStringLiteral(", ")) + QStringLiteral(") IN (") +
               all.join(QStringLiteral(", ")) + QLatin1Char(')');
    return QLatin1Char('(') + columns.join(QStringLiteral(", ")) +
           QStringLiteral(") IN (SELECT * FROM (VALUES ") + all.join(QStringLiteral(", ")) +
           QStringLiteral("))");
}

void PadRows(Binds& binds, int used, int rows, int columns)
{
    for (int i = used * columns; i < rows * columns; ++i)
        binds << QVariant();
}

QVariant DateOf(const QVariant& v)
{
    if (v.isNull())
        return QVariant();
    if (v.typeId() == QMetaType::QDate)
        return v;
    if (v.typeId() == QMetaType::QDateTime)
        return QVariant(v.toDateTime().date());
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return QVariant();
    // Stored dates are "yyyy-MM-dd" (a date-time adds its time after them):
    // read the digits directly, the general parser is a visible share of a
    // posting's time.
    if (t.size() >= 10 && t.at(4) == QLatin1Char('-') && t.at(7) == QLatin1Char('-')) {
        int part[3] = {0, 0, 0};
        const int from[3] = {0, 5, 8}, len[3] = {4, 2, 2};
        bool digits = true;
        for (int k = 0; k < 3 && digits; ++k)
            for (int i = from[k]; i < from[k] + len[k]; ++i) {
                const char16_t c = t.at(i).unicode();
                if (c < u'0' || c > u'9') {
                    digits = false;
                    break;
                }
                part[k] = part[k] * 10 + (c - u'0');
            }
        if (digits) {
            const QDate d(part[0], part[1], part[2]);
            return d.isValid() ? QVariant(d) : QVariant();
        }
    }
    const QDate d = QDate::fromString(t.left(10), QStringLiteral("yyyy-MM-dd"));
    return d.isValid() ? QVariant(d) : QVariant();
}

namespace {
struct ActionMemory
{
    QHash<QString, GoodsFacts> goods;
    QString month;
    bool monthRead = false;
    QString now;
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

void PrefetchGoods(const QSqlDatabase& db, const QStringList& goods)
{
    if (!g_action)
        return;
    QStringList wanted;
    QSet<QString> seen;
    for (const QString& g : goods)
        if (!g_action->goods.contains(g) && !seen.contains(g)) {
            seen.insert(g);
            wanted << g;
        }
    for (qsizetype from = 0; from < wanted.size(); from += MaxKeyRows) {
        const int n = int(std::min<qsizetype>(MaxKeyRows, wanted.size() - from));
        const int rows = PaddedRows(n);
        Binds binds;
        for (int i = 0; i < n; ++i)
            binds << wanted.at(from + i);
        PadRows(binds, n, rows, 1);
        QHash<QString, GoodsFacts> found; // by the code folded: codes compare without case
        for (const QVariantList& r :
             Rows(db,
                  QStringLiteral("SELECT Goodsnum, Hstypenum, IsBzqRun FROM Z_Goods WHERE ") +
                      KeysIn(db, {QStringLiteral("Goodsnum")}, rows),
                  binds))
            found.insert(r.value(0).toString().toCaseFolded(),
                         {true, r.value(1).toInt(), r.value(2).toDouble() != 0});
        for (int i = 0; i < n; ++i) {
            const QString& g = wanted.at(from + i);
            g_action->goods.insert(g, found.value(g.toCaseFolded()));
        }
    }
}

void ForgetActionTime()
{
    if (g_action)
        g_action->now.clear();
}

void RememberOpenMonth(const QDate& nowDate)
{
    if (!g_action)
        return;
    g_action->month =
        nowDate.isValid() ? nowDate.toString(QStringLiteral("yyyy-MM-01")) : QString();
    g_action->monthRead = true;
}

void RememberServerTime(const QString& now)
{
    if (g_action && g_action->now.isEmpty())
        g_action->now = now;
}

QString OpenMonth(const QSqlDatabase& db)
{
    if (g_action && g_action->monthRead)
        return g_action->month;
    const Row r = One(db, QStringLiteral("SELECT NowDate FROM Sys_Setup WHERE Autoid = 1"));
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
    return IsPg(db) ? QStringLiteral(" FOR UPDATE") : QString();
}

QString ServerTime(const QSqlDatabase& db)
{
    if (g_action && !g_action->now.isEmpty())
        return g_action->now;
    const QString now = GetServerTimeOn(db);
    if (g_action)
        g_action->now = now;
    return now;
}

void Log(const QSqlDatabase& db, const QString& user, int modtype, const QString& modname,
         const QString& edittype, const QString& rem)
{
    Log(db, {{user, modtype, modname, edittype, rem}});
}

void Log(const QSqlDatabase& db, const std::vector<LogRow>& rows)
{
    if (rows.empty())
        return;
    const QString now = ServerTime(db), pc = GetPcName();
    QStringList values;
    Binds binds;
    for (const LogRow& r : rows) {
        values << QStringLiteral("(?,?,?,?,?,?,?,?)");
        binds << r.user << r.edittype << r.modtype << r.modname << r.rem << now << pc << QString();
    }
    ExecSqlOn(db, QStringLiteral("SAVEPOINT log_row"));
    if (!ExecSqlOn(db,
                   QStringLiteral("INSERT INTO Sys_logs(Username,Edittype,Modtype,Modname,Rem,"
                                  "Indate,Pcip,Pcname) VALUES") +
                       values.join(QLatin1Char(',')),
                   binds))
        ExecSqlOn(db, QStringLiteral("ROLLBACK TO SAVEPOINT log_row"));
    ExecSqlOn(db, QStringLiteral("RELEASE SAVEPOINT log_row"));
}

int FieldIndex(const Row& r, const char* col)
{
    // A name's position holds for every row of the result it was found in.
    struct Found
    {
        quint64 serial = 0;
        int index = -1;
    };
    thread_local QHash<const char*, Found> found;
    const quint64 serial = r.Serial();
    Found& f = found[col];
    if (f.serial != serial || serial == 0)
        f = {serial, r.indexOf(QLatin1String(col))};
    return f.index;
}

QString ColumnOf(const QString& table, const QString& key)
{
    // Asked for every field of every line a bill saves: the declarations are
    // fixed for the program's life, so they are indexed once, under the
    // names as declared and case folded; a name spelled as declared is
    // found without folding it.
    static const QHash<QString, QHash<QString, QString>> columns = [] {
        QHash<QString, QHash<QString, QString>> out;
        for (const Schema::Table& t : Schema::Tables(Schema::Db::AccountSet)) {
            if (out.contains(t.name.toLower()))
                continue; // the first declaration of a name, as a lookup finds it
            QHash<QString, QString> cols;
            for (const Schema::Column& c : t.columns) {
                if (c.type == Schema::ColType::Identity || cols.contains(c.name.toLower()))
                    continue;
                cols.insert(c.name.toLower(), c.name);
                cols.insert(c.name, c.name);
            }
            out.insert(t.name.toLower(), cols);
            out.insert(t.name, cols);
        }
        return out;
    }();
    auto t = columns.constFind(table);
    if (t == columns.constEnd())
        t = columns.constFind(table.toLower());
    if (t == columns.constEnd())
        return {};
    const auto c = t->constFind(key);
    return c != t->constEnd() ? *c : t->value(key.toLower());
}

} // namespace Engine::Sql
