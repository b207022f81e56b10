#include "Dm.h"
#include "KeptReads.h"
#include "ReadGuard.h"

#include "ConfigDb.h"
#include "Connection.h"
#include "Dialogs.h"
#include "Paths.h"
#include "PubState.h"

#include <QAtomicInt>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRandomGenerator>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QStringEncoder>
#include <QThread>
#include <memory>
#include <sqlite3.h>

TDmFrm* DmFrm = nullptr;

void SetDmFrm(TDmFrm* dm)
{
    DmFrm = dm;
}

DbError::DbError(const QString& s, const QSqlError& e)
    : std::runtime_error((e.text().isEmpty() ? s : e.text()).toStdString()), error(e), sql(s)
{
}

// ---------------------------------------------------------------- options

int SysOptions::index(const char* column) const
{
    return m_rec.indexOf(QLatin1String(column));
}

bool SysOptions::load(const QSqlDatabase& db, const QString& table)
{
    m_open = false;
    m_dirty.clear();
    m_db = db;
    m_table = table;
    try {
        // The table name comes from the option enumeration, never from input.
        QSqlQuery q = RunQuery(db, QStringLiteral("SELECT * FROM %1 WHERE Autoid=1").arg(table));
        if (!q.next())
            return false;
        m_rec = q.record();
    } catch (const DbError&) {
        return false;
    }
    m_open = true;
    return true;
}

void SysOptions::Close()
{
    m_open = false;
    m_rec = QSqlRecord();
    m_dirty.clear();
    m_db = QSqlDatabase();
}

QVariant SysOptions::value(const char* column) const
{
    const int i = index(column);
    // Every name comes from the column lists; a row without the column is
    // an account set older than the program, and reads as empty.
    return i >= 0 ? m_rec.value(i) : QVariant();
}

QString SysOptions::text(const char* column) const
{
    return value(column).toString().trimmed();
}

bool SysOptions::flag(const char* column) const
{
    const QVariant v = value(column);
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toInt() != 0 ||
               v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return v.toInt() != 0;
}

QDate StoredDate(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

QDate SysOptions::date(const char* column) const
{
    return StoredDate(value(column));
}

void SysOptions::set(const char* column, const QVariant& value)
{
    const int i = index(column);
    if (i < 0) {
        qWarning() << "option column missing in this account set:" << column;
        return;
    }
    QVariant v = value;
    if (v.typeId() == QMetaType::Bool)
        v = v.toBool() ? 1 : 0;
    m_rec.setValue(i, v);
    m_dirty.insert(i);
}

bool SysOptions::Post()
{
    if (!m_open)
        return false;
    if (m_dirty.isEmpty())
        return true;
    QStringList sets;
    Binds binds;
    for (int i : m_dirty) {
        // Column names come from the row itself, never from input.
        sets << m_rec.fieldName(i) + QStringLiteral("=?");
        binds << m_rec.value(i);
    }
    const QString sql =
        QStringLiteral("UPDATE %1 SET %2 WHERE Autoid=1").arg(m_table, sets.join(','));
    if (!ExecSqlOn(m_db, sql, binds))
        return false;
    m_dirty.clear();
    return true;
}

void SysOptions::Cancel()
{
    if (m_open)
        load(m_db, m_table);
}

// ---------------------------------------------------------------- data module

namespace {
QString nextConnName(const char* stem)
{
    static QAtomicInt counter;
    return QStringLiteral("%1-%2").arg(QLatin1String(stem)).arg(counter.fetchAndAddRelaxed(1));
}
} // namespace

TDmFrm::TDmFrm()
    : m_mainName(nextConnName("ADOConnMain")), m_configName(nextConnName("ADOConnConfig"))
{
}

TDmFrm::~TDmFrm()
{
    Close();
    if (DmFrm == this)
        DmFrm = nullptr;
}

void TDmFrm::DataModuleCreate()
{
    if (!ConnectMain())
        return;
    ConnectConfig();
}

bool TDmFrm::ConnectMain()
{
    ADOSys.Close();
    ADOConnMain = QSqlDatabase();
    Conn::Close(m_mainName);
    PubState.MainConnOk = false;
    if (!Conn::OpenAccountSet(ConnParams::FromPubState(), PubState.ZtDbname, m_mainName,
                              &m_lastError, 0, PubState.ZtFolder))
        return false;
    ADOConnMain = QSqlDatabase::database(m_mainName, false);
    PubState.MainConnOk = true;
    return true;
}

bool TDmFrm::ConnectConfig()
{
    ADOSysCF.Close();
    ADOConnConfig = QSqlDatabase();
    Conn::Close(m_configName);
    PubState.ConfigConnOk = false;
    // A missing, empty or damaged file is seeded from the factory copy.
    const QString path = Paths::ConfigDbPath();
    if (!ConfigDb::Prepare(path, Paths::FactoryConfigDbPath(), &m_lastError))
        return false;
    if (!Conn::OpenSqliteFile(path, m_configName, &m_lastError, false))
        return false;
    ADOConnConfig = QSqlDatabase::database(m_configName, false);
    if (!ConfigDb::HasTables(ADOConnConfig)) {
        // Even the factory copy is unusable: the program is damaged.
        m_lastError = QStringLiteral("配置文件损坏：%1").arg(path);
        ADOConnConfig = QSqlDatabase();
        Conn::Close(m_configName);
        return false;
    }
    QString upgradeError;
    if (!ConfigDb::Upgrade(ADOConnConfig, &upgradeError))
        qWarning().noquote() << "configuration database not upgraded:" << upgradeError;
    PubState.ConfigConnOk = true;
    return true;
}

bool TDmFrm::OpenOptions()
{
    const bool a = ADOSys.Load(ADOConnMain);
    const bool b = ADOSysCF.Load(ADOConnConfig);
    return a && b;
}

void TDmFrm::Close()
{
    ADOSys.Close();
    ADOSysCF.Close();
    ADOConnMain = QSqlDatabase();
    ADOConnConfig = QSqlDatabase();
    Conn::Close(m_mainName);
    Conn::Close(m_configName);
}

// ---------------------------------------------------------------- SQL helpers

QVariant StoredValue(Backend, const QVariant& v)
{
    // Both back ends get dates and times as ISO text with a blank between
    // date and time: SQLite stores exactly that, and PostgreSQL reads an
    // untyped literal into the column's own type. A typed null stays NULL
    // (a null date must not become an empty text).
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        return v;
    }
}

void BindAll(QSqlQuery& q, const Binds& binds)
{
    const Backend b = Dialect::Of(q.driver());
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, StoredValue(b, binds.at(i)));
}

namespace {

QSqlDatabase mainConn()
{
    return DmFrm ? DmFrm->ADOConnMain : QSqlDatabase();
}

QSqlDatabase configConn()
{
    return DmFrm ? DmFrm->ADOConnConfig : QSqlDatabase();
}

QSqlError noConnection()
{
    return QSqlError(QStringLiteral("no connection"), QString(), QSqlError::ConnectionError);
}

// What a connection keeps for itself: its prepared statements and how deep
// its transactions are nested. It lives as a child of the connection's
// driver, so it goes when the connection goes and never outlives it (a
// process-wide table would be torn down at exit before a static connection
// that still refers to it).
class ConnState : public QObject
{
public:
    explicit ConnState(QObject* driver) : QObject(driver) {}
    ~ConnState() override { Release(); }

    // Finalises everything prepared on the connection; must run before the
    // driver closes its handle.
    void Release()
    {
        DropQueries();
        for (sqlite3_stmt* st : std::as_const(sqlite))
            sqlite3_finalize(st);
        sqlite.clear();
    }

    // Forgets the kept server statements; each one's DEALLOCATE is a
    // statement of its own.
    void DropQueries()
    {
        Sent(queries.size());
        queries.clear();
    }
    void Sent(qsizetype n = 1)
    {
        if (server)
            sent += n;
    }

    QHash<QString, std::shared_ptr<QSqlQuery>> queries;
    QHash<QString, sqlite3_stmt*> sqlite;
    sqlite3* handle = nullptr;
    int depth = 0;
    // Statements sent to the server (PostgreSQL only): every PREPARE,
    // EXECUTE, DEALLOCATE, plain statement and transaction control.
    qint64 sent = 0;
    bool server = false;
};

ConnState* state(const QSqlDatabase& db, bool create = true)
{
    QSqlDriver* driver = db.driver();
    if (!driver)
        return nullptr;
    auto* st = driver->findChild<ConnState*>(QString(), Qt::FindDirectChildrenOnly);
    if (!st && create) {
        st = new ConnState(driver);
        st->server = Dialect::Of(driver) == Backend::PostgreSQL;
    }
    return st;
}

// Enough for every text of a posting and a drain together: past it the
// store starts again from empty.
constexpr int MaxCachedStatements = 512;

// Text goes to the library as UTF-8 converted into a buffer kept for the
// thread: no allocation per value once it is large enough (the library
// copies what it is given, as it does for the C API's own callers).
void bindSqliteText(sqlite3_stmt* st, int i, QStringView text)
{
    static thread_local QByteArray buffer;
    const qsizetype need = text.size() * 3;
    if (buffer.size() < need)
        buffer.resize(std::max<qsizetype>(need, 256));
    char* out = buffer.data();
    const char16_t* in = text.utf16();
    const qsizetype n = text.size();
    qsizetype k = 0;
    // Codes and numbers are ASCII: copied as they are; anything else goes
    // through the library's converter.
    while (k < n && in[k] < 0x80) {
        out[k] = char(in[k]);
        ++k;
    }
    qsizetype len = k;
    if (k < n) {
        QStringEncoder utf8(QStringEncoder::Utf8);
        len = utf8.appendToBuffer(out + k, text.mid(k)) - out;
    }
    sqlite3_bind_text(st, i, out, int(len), SQLITE_TRANSIENT);
}

void bindSqlite(sqlite3_stmt* st, int i, const QVariant& v)
{
    // The common types are bound from the value as it is; the others as the
    // binding path stores them.
    if (v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::QString:
        bindSqliteText(st, i, *static_cast<const QString*>(v.constData()));
        return;
    case QMetaType::Double:
        sqlite3_bind_double(st, i, *static_cast<const double*>(v.constData()));
        return;
    case QMetaType::Int:
        sqlite3_bind_int64(st, i, *static_cast<const int*>(v.constData()));
        return;
    case QMetaType::LongLong:
        sqlite3_bind_int64(st, i, *static_cast<const qlonglong*>(v.constData()));
        return;
    default:
        break;
    }
    const QVariant s = StoredValue(Backend::SQLite, v);
    if (s.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (s.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        sqlite3_bind_int64(st, i, s.toLongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        sqlite3_bind_double(st, i, s.toDouble());
        break;
    case QMetaType::QByteArray: {
        const QByteArray b = s.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default:
        bindSqliteText(st, i, s.toString());
    }
}

QSqlError sqliteError(sqlite3* h)
{
    return QSqlError(QStringLiteral("Unable to execute statement"),
                     QString::fromUtf8(sqlite3_errmsg(h)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(h)));
}

// Statements of the embedded back end run on the driver's own handle with
// their prepared form kept: this is the hot path of every posting, and the
// generic driver layer costs more than the statement itself.
// Errors are made only when one happens: a QSqlError allocates, and a
// statement run row after row should not pay for one it never shows.
using MaybeError = std::optional<QSqlError>;

bool execSqlite(sqlite3* h, ConnState& cs, const QString& sql, const Binds& binds, int* rows,
                MaybeError* err)
{
    if (cs.handle != h) {
        cs.Release();
        cs.handle = h;
    }
    sqlite3_stmt* st = cs.sqlite.value(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            *err = sqliteError(h);
            return false;
        }
        if (cs.sqlite.size() >= MaxCachedStatements)
            cs.Release();
        cs.handle = h;
        cs.sqlite.insert(sql, st);
    }
    if (sqlite3_bind_parameter_count(st) != binds.size()) {
        *err = QSqlError(QStringLiteral("Parameter count mismatch"), QString(),
                         QSqlError::StatementError);
        return false;
    }
    for (int i = 0; i < binds.size(); ++i)
        bindSqlite(st, i + 1, binds.at(i));
    int rc = sqlite3_step(st);
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(st);
    const bool ok = rc == SQLITE_DONE;
    if (!ok)
        *err = sqliteError(h);
    else if (rows)
        *rows = sqlite3_changes(h);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return ok;
}

// The prepared statement for one text on one connection, prepared once.
QSqlQuery* statement(const QSqlDatabase& db, ConnState& cs, const QString& sql, MaybeError* err)
{
    auto it = cs.queries.find(sql);
    if (it != cs.queries.end())
        return it->get();
    auto q = std::make_shared<QSqlQuery>(db);
    // The embedded driver would otherwise copy every row into its own cache
    // on the way; kept reads walk their rows once. (The server's driver
    // turns a forward-only read into one result per row: it keeps the
    // whole-result read.)
    if (Dialect::Of(db) == Backend::SQLite)
        q->setForwardOnly(true);
    cs.Sent();
    if (!q->prepare(sql)) {
        *err = q->lastError();
        return nullptr;
    }
    if (cs.queries.size() >= MaxCachedStatements)
        cs.DropQueries();
    cs.queries.insert(sql, q);
    return q.get();
}

bool execBound(const QSqlDatabase& db, const QString& sql, const Binds& binds, int* rows,
               MaybeError* err)
{
    if (!db.isValid() || !db.isOpen()) {
        *err = noConnection();
        return false;
    }
    if (binds.isEmpty()) {
        // Statements without values run as they are: PostgreSQL cannot
        // prepare DDL, and a one-off text gains nothing from caching.
        state(db)->Sent();
        QSqlQuery direct(db);
        if (!direct.exec(sql)) {
            *err = direct.lastError();
            return false;
        }
        if (rows)
            *rows = direct.numRowsAffected();
        return true;
    }
    ConnState* cs = state(db);
    if (sqlite3* h = Conn::SqliteHandle(db))
        return execSqlite(h, *cs, sql, binds, rows, err);
    QSqlQuery* q = statement(db, *cs, sql, err);
    if (!q)
        return false;
    BindAll(*q, binds);
    cs->Sent();
    const bool ok = q->exec();
    if (!ok)
        *err = q->lastError();
    else if (rows)
        *rows = q->numRowsAffected();
    q->finish();
    return ok;
}

} // namespace

sqlite3_stmt* SqliteStatement(const QSqlDatabase& db, const QString& sql)
{
    sqlite3* h = Conn::SqliteHandle(db);
    if (!h)
        return nullptr;
    ConnState& cs = *state(db);
    if (cs.handle != h) {
        cs.Release();
        cs.handle = h;
    }
    sqlite3_stmt* st = cs.sqlite.value(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK)
            throw DbError(sql, sqliteError(h));
        if (cs.sqlite.size() >= MaxCachedStatements)
            cs.Release();
        cs.handle = h;
        cs.sqlite.insert(sql, st);
    }
    return st;
}

void BindSqliteValue(sqlite3_stmt* st, int index, const QVariant& value)
{
    bindSqlite(st, index, value);
}

QSqlError SqliteError(sqlite3* h)
{
    return sqliteError(h);
}

qint64 StatementsSent(const QSqlDatabase& db)
{
    const ConnState* cs = state(db, false);
    return cs ? cs->sent : 0;
}

void ReleaseStatements(const QSqlDatabase& db)
{
    if (ConnState* cs = state(db, false))
        cs->Release();
}

namespace {
// Runs the kept statement of `sql` and hands it to `read`, then frees it.
template <typename Read>
void runKept(const QSqlDatabase& db, const QString& sql, const Binds& binds, Read read)
{
    if (!db.isValid() || !db.isOpen())
        throw DbError(sql, noConnection());
    ConnState* cs = state(db);
    MaybeError err;
    QSqlQuery* q = statement(db, *cs, sql, &err);
    if (!q)
        throw DbError(sql, err.value_or(QSqlError()));
    BindAll(*q, binds);
    cs->Sent();
    if (!q->exec()) {
        const QSqlError e = q->lastError();
        q->finish();
        throw DbError(sql, e);
    }
    read(*q);
    q->finish();
}
} // namespace

std::vector<QSqlRecord> KeptRows(const QSqlDatabase& db, const QString& sql, const Binds& binds,
                                 int maxRows)
{
    std::vector<QSqlRecord> rows;
    runKept(db, sql, binds, [&](QSqlQuery& q) {
        // The columns' names and types are read from the result once; each
        // further row is a copy of the first with its own values.
        while ((maxRows < 0 || int(rows.size()) < maxRows) && q.next()) {
            if (rows.empty()) {
                rows.push_back(q.record());
                continue;
            }
            QSqlRecord r = rows.front();
            for (int i = 0; i < r.count(); ++i)
                r.setValue(i, q.value(i));
            rows.push_back(std::move(r));
        }
    });
    return rows;
}

void KeptEach(const QSqlDatabase& db, const QString& sql, const Binds& binds,
              const std::function<void(const QSqlQuery& row)>& each, int maxRows)
{
    runKept(db, sql, binds, [&](QSqlQuery& q) {
        for (int n = 0; (maxRows < 0 || n < maxRows) && q.next(); ++n)
            each(q);
    });
}

QVariantList KeptFirst(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    QVariantList values;
    runKept(db, sql, binds, [&](QSqlQuery& q) {
        if (!q.next())
            return;
        const int n = q.record().count();
        values.reserve(n);
        for (int i = 0; i < n; ++i)
            values.push_back(q.value(i));
    });
    return values;
}

InsertBatch::InsertBatch(const QSqlDatabase& db, const QString& table) : m_db(db), m_table(table) {}

void InsertBatch::Add(const QStringList& columns, const Binds& values)
{
    m_rows.emplace_back(columns, values);
}

void InsertBatch::Flush()
{
    size_t from = 0;
    while (from < m_rows.size()) {
        // The run of rows with the same columns, written in pieces.
        const QStringList& cols = m_rows[from].first;
        size_t end = from + 1;
        while (end < m_rows.size() && m_rows[end].first == cols)
            ++end;
        const QString one = QStringLiteral("(?") +
                            QStringLiteral(",?").repeated(std::max<qsizetype>(cols.size() - 1, 0)) +
                            QLatin1Char(')');
        while (from < end) {
            const size_t left = end - from;
            const size_t n = left >= 16 ? 16 : left >= 4 ? 4 : 1;
            QStringList tuples;
            Binds binds;
            for (size_t i = 0; i < n; ++i) {
                tuples << one;
                binds << m_rows[from + i].second;
            }
            MustExec(m_db,
                     QStringLiteral("INSERT INTO %1 (%2) VALUES %3")
                         .arg(m_table, cols.join(QStringLiteral(", ")),
                              tuples.join(QStringLiteral(", "))),
                     binds);
            from += n;
        }
    }
    m_rows.clear();
}

namespace {
// One element of a server array literal: quoted, with its backslashes and
// quotes escaped; NULL stays NULL.
void appendArrayElement(QString& out, Backend b, const QVariant& value)
{
    const QVariant v = StoredValue(b, value);
    if (v.isNull()) {
        out += QLatin1String("NULL");
        return;
    }
    QString text;
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
        break;
    default:
        text = v.toString();
    }
    out += QLatin1Char('"');
    for (const QChar c : std::as_const(text)) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    out += QLatin1Char('"');
}
// One array literal per column of the rows.
Binds columnArrays(const QSqlDatabase& db, const std::vector<Binds>& rows, int columns)
{
    Binds arrays;
    arrays.reserve(columns);
    const Backend b = Dialect::Of(db);
    for (int c = 0; c < columns; ++c) {
        QString a;
        a.reserve(int(rows.size()) * 12 + 2);
        a += QLatin1Char('{');
        for (size_t r = 0; r < rows.size(); ++r) {
            if (r > 0)
                a += QLatin1Char(',');
            appendArrayElement(a, b, rows[r].at(c));
        }
        a += QLatin1Char('}');
        arrays << a;
    }
    return arrays;
}
} // namespace

QString ServerArray(const QStringList& texts)
{
    QString a = QStringLiteral("{");
    for (const QString& t : texts) {
        if (a.size() > 1)
            a += QLatin1Char(',');
        appendArrayElement(a, Backend::PostgreSQL, t);
    }
    return a + QLatin1Char('}');
}

RowBatch::RowBatch(const QSqlDatabase& db)
    : m_db(db), m_batch(Dialect::Of(db) == Backend::PostgreSQL)
{
}

qsizetype RowBatch::add(const Binds& values)
{
    if (!m_batch) {
        MustExec(m_db, m_sql, values);
        return -1;
    }
    m_rows.push_back(values);
    return qsizetype(m_rows.size()) - 1;
}

void RowBatch::Flush()
{
    if (m_rows.empty())
        return;
    const Binds arrays = columnArrays(m_db, m_rows, m_colCount);
    m_rows.clear();
    MustExec(m_db, m_sql, arrays);
}

RowUpdates::RowUpdates(const QSqlDatabase& db, const QString& table, const QStringList& set,
                       const QStringList& keys, const QStringList& types)
    : RowBatch(db), m_setCount(int(set.size()))
{
    m_colCount = int(set.size() + keys.size());
    QStringList assign, where;
    if (!m_batch) {
        for (const QString& c : set)
            assign << c + QStringLiteral(" = ?");
        for (const QString& c : keys)
            where << c + QStringLiteral(" = ?");
        m_sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") +
                assign.join(QStringLiteral(", ")) + QStringLiteral(" WHERE ") +
                where.join(QStringLiteral(" AND "));
        return;
    }
    QStringList arrays, names;
    for (int i = 0; i < m_colCount; ++i) {
        const QString v = QStringLiteral("c%1").arg(i);
        names << v;
        arrays << QStringLiteral("CAST(? AS %1[])").arg(types.value(i));
        if (i < m_setCount)
            assign << set[i] + QStringLiteral(" = v.") + v;
        else
            where << QStringLiteral("t.") + keys[i - m_setCount] + QStringLiteral(" = v.") + v;
    }
    m_sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" AS t SET ") +
            assign.join(QStringLiteral(", ")) + QStringLiteral(" FROM unnest(") +
            arrays.join(QStringLiteral(", ")) + QStringLiteral(") AS v(") +
            names.join(QStringLiteral(", ")) + QStringLiteral(") WHERE ") +
            where.join(QStringLiteral(" AND "));
}

void RowUpdates::Add(const Binds& values)
{
    if (!m_batch) {
        add(values);
        return;
    }
    // Keys compare without case, as the code columns do: two spellings of
    // one row are one row.
    QString key;
    for (int i = m_setCount; i < m_colCount; ++i) {
        key += values.at(i).toString().toLower();
        key += QLatin1Char('\x1f');
    }
    const auto it = m_at.constFind(key);
    if (it != m_at.constEnd()) {
        m_rows[*it] = values;
        return;
    }
    m_at.insert(key, size_t(add(values)));
}

void RowUpdates::Flush()
{
    m_at.clear();
    RowBatch::Flush();
}

RowInserts::RowInserts(const QSqlDatabase& db, const QString& table, const QStringList& columns,
                       const QStringList& types)
    : RowBatch(db)
{
    m_colCount = int(columns.size());
    const QString cols = columns.join(QStringLiteral(", "));
    if (!m_batch) {
        m_sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols +
                QStringLiteral(") VALUES (?") +
                QStringLiteral(", ?").repeated(std::max(m_colCount - 1, 0)) + QLatin1Char(')');
        return;
    }
    QStringList arrays, names;
    for (int i = 0; i < m_colCount; ++i) {
        names << QStringLiteral("c%1").arg(i);
        arrays << QStringLiteral("CAST(? AS %1[])").arg(types.value(i));
    }
    m_sql = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + cols +
            QStringLiteral(") SELECT ") + names.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM unnest(") + arrays.join(QStringLiteral(", ")) +
            QStringLiteral(") WITH ORDINALITY AS v(") + names.join(QStringLiteral(", ")) +
            QStringLiteral(", n) ORDER BY n");
}

// A cursor the caller walks and may keep: its statement is its own, never
// one of the kept ones, which the next read of the same text would reset
// under it.
QSqlQuery RunQuery(const QSqlDatabase& db, const QString& sql, const Binds& binds, bool forwardOnly)
{
    QSqlQuery q(db);
    if (!db.isValid() || !db.isOpen())
        throw DbError(sql, noConnection());
    // Its own PREPARE, EXECUTE and, when the cursor goes, DEALLOCATE.
    state(db)->Sent(3);
    q.setForwardOnly(forwardOnly);
    if (!q.prepare(sql))
        throw DbError(sql, q.lastError());
    BindAll(q, binds);
    if (!q.exec())
        throw DbError(sql, q.lastError());
    return q;
}

QSqlQuery OpenSqlOn(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    return RunQuery(db, sql, binds, false);
}

QSqlQuery OpenSql(const QString& sql, const Binds& binds)
{
    return OpenSqlOn(mainConn(), sql, binds);
}

QSqlQuery OpenSqlCF(const QString& sql, const Binds& binds)
{
    return OpenSqlOn(configConn(), sql, binds);
}

QVariant ScalarOn(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    QSqlQuery q = RunQuery(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

std::optional<QSqlQuery> TryQuery(const QSqlDatabase& db, const QString& sql, const Binds& binds,
                                  QSqlError* error)
{
    try {
        return RunQuery(db, sql, binds);
    } catch (const DbError& e) {
        if (error)
            *error = e.error;
        return std::nullopt;
    }
}

bool HasRow(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    std::optional<QSqlQuery> q = TryQuery(db, sql, binds);
    return q && q->next();
}

bool ExecSqlOn(const QSqlDatabase& db, const QString& sql, const Binds& binds, int* rowsAffected,
               QSqlError* error)
{
    MaybeError err;
    const bool ok = execBound(db, sql, binds, rowsAffected, &err);
    if (!ok && error)
        *error = err.value_or(QSqlError());
    return ok;
}

bool ExecSql(const QString& sql, const Binds& binds, int* rowsAffected)
{
    return ExecSqlOn(mainConn(), sql, binds, rowsAffected);
}

bool ExecSqlCF(const QString& sql, const Binds& binds, int* rowsAffected)
{
    return ExecSqlOn(configConn(), sql, binds, rowsAffected);
}

int MustExec(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    MaybeError err;
    int rows = 0;
    if (!execBound(db, sql, binds, &rows, &err))
        throw DbError(sql, err.value_or(QSqlError()));
    return rows;
}

// ---------------------------------------------------------------- transactions

namespace {
void runControl(const QSqlDatabase& db, const QString& sql)
{
    if (ConnState* cs = state(db))
        cs->Sent();
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(sql, q.lastError());
}

void runQuietly(const QSqlDatabase& db, const QString& sql)
{
    if (ConnState* cs = state(db))
        cs->Sent();
    QSqlQuery q(db);
    q.exec(sql);
}
} // namespace

bool InTransaction(const QSqlDatabase& db)
{
    const ConnState* cs = state(db, false);
    return cs && cs->depth > 0;
}

TxGuard::TxGuard(const QSqlDatabase& db) : m_db(db)
{
    begin();
}

TxGuard::TxGuard() : m_db(mainConn())
{
    begin();
}

void TxGuard::begin()
{
    ConnState* cs = state(m_db);
    if (!cs)
        throw DbError(QStringLiteral("BEGIN"), noConnection());
    m_level = cs->depth;
    if (m_level == 0) {
        runControl(m_db, Dialect::Of(m_db) == Backend::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                              : QStringLiteral("BEGIN"));
    } else {
        // An inner level keeps its own promise: what it did goes when it
        // fails, whatever the outer level does next.
        runControl(m_db, QStringLiteral("SAVEPOINT vm_tx%1").arg(m_level));
    }
    cs->depth = m_level + 1;
}

void TxGuard::Commit()
{
    if (m_done)
        return;
    // The level ends with its commit, not with the guard's scope: work after
    // the commit in the same scope is not inside it.
    if (ConnState* cs = state(m_db, false))
        cs->depth = m_level;
    if (m_level > 0) {
        runControl(m_db, QStringLiteral("RELEASE SAVEPOINT vm_tx%1").arg(m_level));
        m_done = true;
        return;
    }
    m_done = true;
    if (ConnState* cs = state(m_db, false))
        cs->Sent();
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QSqlError e = q.lastError();
        runQuietly(m_db, QStringLiteral("ROLLBACK"));
        throw DbError(QStringLiteral("COMMIT"), e);
    }
}

TxGuard::~TxGuard()
{
    ConnState* cs = state(m_db, false);
    if (cs)
        cs->depth = m_level;
    if (m_done)
        return;
    if (m_level == 0) {
        runQuietly(m_db, QStringLiteral("ROLLBACK"));
    } else {
        runQuietly(m_db, QStringLiteral("ROLLBACK TO SAVEPOINT vm_tx%1").arg(m_level));
        runQuietly(m_db, QStringLiteral("RELEASE SAVEPOINT vm_tx%1").arg(m_level));
    }
}

ReadGuard::ReadGuard(const QSqlDatabase& db) : m_db(db)
{
    ConnState* cs = state(m_db);
    if (!cs)
        throw DbError(QStringLiteral("BEGIN"), noConnection());
    if (cs->depth > 0)
        return;
    runControl(m_db, Dialect::Of(m_db) == Backend::SQLite
                         ? QStringLiteral("BEGIN DEFERRED")
                         : QStringLiteral("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"));
    // Counted as a transaction, so that nothing opened inside starts another.
    cs->depth = 1;
    m_open = true;
}

ReadGuard::~ReadGuard()
{
    if (!m_open)
        return;
    if (ConnState* cs = state(m_db, false))
        cs->depth = 0;
    runQuietly(m_db, QStringLiteral("ROLLBACK"));
}

bool TryTransaction(const QSqlDatabase& db, const std::function<bool()>& steps, QString* error)
{
    try {
        TxGuard tx(db);
        if (!steps())
            return false;
        tx.Commit();
        return true;
    } catch (const DbError& e) {
        if (error)
            *error = QString::fromStdString(e.what());
        return false;
    }
}

void RunInTransaction(const QSqlDatabase& db, const std::function<void()>& fn, int attempts)
{
    if (InTransaction(db)) {
        // Inside a caller's transaction a retry would have to repeat the
        // caller's work too; the savepoint still undoes ours on failure.
        TxGuard tx(db);
        fn();
        tx.Commit();
        return;
    }
    for (int attempt = 1;; ++attempt) {
        try {
            TxGuard tx(db);
            fn();
            tx.Commit();
            return;
        } catch (const DbError& e) {
            if (attempt >= attempts || !Dialect::IsRetryable(e.error))
                throw;
            // Started again at once, the transaction that gave way would
            // meet the one it gave way to again: it waits a short random
            // while first, longer after each try.
            if (Dialect::IsLockConflict(e.error))
                QThread::msleep(
                    (unsigned long)(QRandomGenerator::global()->bounded(5, 25) * attempt));
        }
    }
}
