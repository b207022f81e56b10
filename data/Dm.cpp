#include "Dm.h"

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
#include <QSqlError>
#include <QSqlField>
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

int SysOptions::index(const QString& column) const
{
    return m_rec.indexOf(column);
}

bool SysOptions::Load(const QSqlDatabase& db, const QString& table)
{
    // The option tables are a fixed pair; nothing else is ever loaded here.
    Q_ASSERT(table.compare(QLatin1String("Sys_Setup"), Qt::CaseInsensitive) == 0 ||
             table.compare(QLatin1String("Sys_SetupCF"), Qt::CaseInsensitive) == 0);
    m_open = false;
    m_dirty.clear();
    m_db = db;
    m_table = table;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("SELECT * FROM %1 WHERE Autoid=1").arg(table)) || !q.next())
        return false;
    m_rec = q.record();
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

bool SysOptions::Has(const QString& column) const
{
    return index(column) >= 0;
}

QVariant SysOptions::Value(const QString& column) const
{
    const int i = index(column);
    return i >= 0 ? m_rec.value(i) : QVariant();
}

QString SysOptions::Text(const QString& column) const
{
    return Value(column).toString().trimmed();
}

bool SysOptions::Bool(const QString& column) const
{
    const QVariant v = Value(column);
    if (v.typeId() == QMetaType::QString)
        return v.toString().trimmed().toInt() != 0 ||
               v.toString().trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    return v.toInt() != 0;
}

int SysOptions::Int(const QString& column) const
{
    return Value(column).toInt();
}

double SysOptions::Num(const QString& column) const
{
    return Value(column).toDouble();
}

QDate SysOptions::Date(const QString& column) const
{
    const QVariant v = Value(column);
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

void SysOptions::Set(const QString& column, const QVariant& value)
{
    const int i = index(column);
    if (i < 0) {
        qWarning() << "unknown option column" << column;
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
    const QString sql = QStringLiteral("UPDATE %1 SET %2 WHERE Autoid=1").arg(m_table, sets.join(','));
    if (!ExecSqlOn(m_db, sql, binds))
        return false;
    m_dirty.clear();
    return true;
}

void SysOptions::Cancel()
{
    if (m_open)
        Load(m_db, m_table);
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
    const bool a = ADOSys.Load(ADOConnMain, QStringLiteral("Sys_Setup"));
    const bool b = ADOSysCF.Load(ADOConnConfig, QStringLiteral("Sys_SetupCF"));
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

namespace {

using StatementCache = QHash<QString, std::shared_ptr<QSqlQuery>>;
QHash<QString, StatementCache>& caches()
{
    thread_local QHash<QString, StatementCache> c; // connections belong to one thread
    return c;
}

QSqlDatabase mainConn()
{
    return DmFrm ? DmFrm->ADOConnMain : QSqlDatabase();
}

QSqlDatabase configConn()
{
    return DmFrm ? DmFrm->ADOConnConfig : QSqlDatabase();
}

// Values as the embedded back end stores them: dates and times as ISO text
// with a blank between date and time, flags as 0/1.
QVariant normalized(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QTime: return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    default: return v;
    }
}

// Prepared statements of the embedded back end, kept per connection and run
// on the driver's own handle: this is the hot path of every posting, and the
// generic driver layer costs more than the statement itself.
struct SqliteCache
{
    sqlite3* handle = nullptr;
    QHash<QString, sqlite3_stmt*> stmts;
    void clear()
    {
        for (sqlite3_stmt* st : std::as_const(stmts))
            sqlite3_finalize(st);
        stmts.clear();
    }
    ~SqliteCache() { clear(); }
};

QHash<QString, std::shared_ptr<SqliteCache>>& sqliteCaches()
{
    thread_local QHash<QString, std::shared_ptr<SqliteCache>> c;
    return c;
}

void bindSqlite(sqlite3_stmt* st, int i, const QVariant& value)
{
    const QVariant v = normalized(value);
    if (v.isNull()) {
        sqlite3_bind_null(st, i);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong: sqlite3_bind_int64(st, i, v.toLongLong()); break;
    case QMetaType::Double:
    case QMetaType::Float: sqlite3_bind_double(st, i, v.toDouble()); break;
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        sqlite3_bind_blob(st, i, b.constData(), int(b.size()), SQLITE_TRANSIENT);
        break;
    }
    default: {
        const QByteArray u = v.toString().toUtf8();
        sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
    }
    }
}

QSqlError sqliteError(sqlite3* h)
{
    return QSqlError(QStringLiteral("Unable to execute statement"),
                     QString::fromUtf8(sqlite3_errmsg(h)), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(h)));
}

bool execSqlite(sqlite3* h, const QString& connName, const QString& sql, const Binds& binds,
                int* rows, QSqlError* err)
{
    auto& entry = sqliteCaches()[connName];
    if (!entry)
        entry = std::make_shared<SqliteCache>();
    if (entry->handle != h) {
        entry->clear();
        entry->handle = h;
    }
    sqlite3_stmt* st = entry->stmts.value(sql);
    if (!st) {
        const QByteArray text = sql.toUtf8();
        if (sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr) != SQLITE_OK) {
            *err = sqliteError(h);
            return false;
        }
        if (entry->stmts.size() >= 128)
            entry->clear();
        entry->stmts.insert(sql, st);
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
QSqlQuery* statement(const QSqlDatabase& db, const QString& sql, QSqlError* err)
{
    StatementCache& cache = caches()[db.connectionName()];
    auto it = cache.find(sql);
    if (it != cache.end())
        return it->get();
    auto q = std::make_shared<QSqlQuery>(db);
    if (!q->prepare(sql)) {
        *err = q->lastError();
        return nullptr;
    }
    if (cache.size() >= 128)
        cache.clear();
    cache.insert(sql, q);
    return q.get();
}

bool execBound(const QSqlDatabase& db, const QString& sql, const Binds& binds, int* rows,
               QSqlError* err)
{
    if (!db.isValid() || !db.isOpen()) {
        *err = QSqlError(QStringLiteral("no connection"), QString(), QSqlError::ConnectionError);
        return false;
    }
    if (binds.isEmpty()) {
        // Statements without values run as they are: PostgreSQL cannot
        // prepare DDL, and a one-off text gains nothing from caching.
        QSqlQuery direct(db);
        if (!direct.exec(sql)) {
            *err = direct.lastError();
            return false;
        }
        if (rows)
            *rows = direct.numRowsAffected();
        return true;
    }
    if (sqlite3* h = Conn::SqliteHandle(db))
        return execSqlite(h, db.connectionName(), sql, binds, rows, err);
    QSqlQuery* q = statement(db, sql, err);
    if (!q)
        return false;
    for (int i = 0; i < binds.size(); ++i)
        q->bindValue(i, binds.at(i));
    const bool ok = q->exec();
    if (!ok)
        *err = q->lastError();
    else if (rows)
        *rows = q->numRowsAffected();
    q->finish();
    return ok;
}

} // namespace

void ReleaseStatements(const QString& connName)
{
    caches().remove(connName);
    sqliteCaches().remove(connName);
}

QSqlQuery OpenSqlOn(const QSqlDatabase& db, const QString& sql, const Binds& binds)
{
    QSqlQuery q(db);
    bool ok = db.isValid() && db.isOpen() && q.prepare(sql);
    if (ok) {
        const bool embedded = Dialect::Of(db) == Backend::SQLite;
        for (int i = 0; i < binds.size(); ++i)
            q.bindValue(i, embedded ? normalized(binds.at(i)) : binds.at(i));
        ok = q.exec();
    }
    if (!ok) {
        qWarning().noquote() << "query failed:" << q.lastError().text();
        ShowInfo(sql);
        throw SilentAbort();
    }
    return q;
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
    QSqlQuery q = OpenSqlOn(db, sql, binds);
    return q.next() ? q.value(0) : QVariant();
}

bool ExecSqlOn(const QSqlDatabase& db, const QString& sql, const Binds& binds, int* rowsAffected)
{
    QSqlError err;
    return execBound(db, sql, binds, rowsAffected, &err);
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
    QSqlError err;
    int rows = 0;
    if (!execBound(db, sql, binds, &rows, &err))
        throw DbError(sql, err);
    return rows;
}

// ---------------------------------------------------------------- transactions

namespace {
QHash<QString, int>& depths()
{
    thread_local QHash<QString, int> d;
    return d;
}

void runControl(const QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw DbError(sql, q.lastError());
}
} // namespace

bool InTransaction(const QSqlDatabase& db)
{
    return depths().value(db.connectionName()) > 0;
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
    int& depth = depths()[m_db.connectionName()];
    m_outermost = depth == 0;
    if (m_outermost) {
        runControl(m_db, Dialect::Of(m_db) == Backend::SQLite ? QStringLiteral("BEGIN IMMEDIATE")
                                                              : QStringLiteral("BEGIN"));
    }
    ++depth;
}

void TxGuard::Commit()
{
    if (m_done)
        return;
    m_done = true;
    if (!m_outermost)
        return;
    QSqlQuery q(m_db);
    if (!q.exec(QStringLiteral("COMMIT"))) {
        const QSqlError e = q.lastError();
        QSqlQuery r(m_db);
        r.exec(QStringLiteral("ROLLBACK"));
        throw DbError(QStringLiteral("COMMIT"), e);
    }
}

TxGuard::~TxGuard()
{
    int& depth = depths()[m_db.connectionName()];
    --depth;
    if (depth <= 0)
        depths().remove(m_db.connectionName());
    if (m_outermost && !m_done) {
        QSqlQuery r(m_db);
        r.exec(QStringLiteral("ROLLBACK"));
    }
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
        fn();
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
        }
    }
}
