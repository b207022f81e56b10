// Account sets on a PostgreSQL server: one database per account set, the
// catalog in the database "master", templates as template databases. The
// manager's own connection is to "master"; databases are created, renamed
// and dropped from there.
#include "AcctAdminImpl.h"
#include "AcctTemplates.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSqlError>
#include <QStandardPaths>
#include <QThread>
#include <QUuid>

namespace acctadmin {

namespace {

QString q(const QString& name)
{
    return Dialect::QuoteIdent(name);
}

QString tag()
{
    return QUuid::createUuid().toString(QUuid::Id128).left(8).toLower();
}

// The databases a restore (r, o) or a template build (b) works with:
// "v<kind>_<16 hex of the name's hash>_<8 hex>". Short enough for the
// server's 63 bytes whatever the name, never an account-set name (those
// have no underscore), and the hash says whose they are.
QString nameHash(const QString& dbname)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(dbname.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

QString workName(char kind, const QString& dbname)
{
    return QStringLiteral("v%1_%2_%3").arg(QString(QLatin1Char(kind)), nameHash(dbname), tag());
}

const QRegularExpression& workNamePattern()
{
    static const QRegularExpression re(QStringLiteral("^v[rob]_([0-9a-f]{16})_[0-9a-f]{8}$"));
    return re;
}

// The advisory lock that a manager holds on its catalog session while it
// works on the databases of one hash; a leftover whose lock is free has
// nobody working on it any more. The lock goes with the session, so a
// manager that was killed frees it.
qint64 lockKey(const QString& hash16)
{
    return qint64(hash16.toULongLong(nullptr, 16));
}

QString findTool(const QString& program)
{
    QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        path =
            QStandardPaths::findExecutable(program, {QStringLiteral("/usr/lib/postgresql/15/bin")});
    return path;
}

} // namespace

PgAcctAdmin::PgAcctAdmin(const ConnParams& p) : AcctAdmin(p) {}

PgAcctAdmin::WorkLock::WorkLock(PgAcctAdmin& admin, const QString& hash16)
    : m_admin(admin), m_key(lockKey(hash16))
{
    TryQuery(m_admin.Catalog(), QStringLiteral("SELECT pg_advisory_lock(?)"), {m_key});
}

PgAcctAdmin::WorkLock::~WorkLock()
{
    TryQuery(m_admin.Catalog(), QStringLiteral("SELECT pg_advisory_unlock(?)"), {m_key});
}

QString PgAcctAdmin::WorkName(char kind, const QString& dbname)
{
    return workName(kind, dbname);
}

void PgAcctAdmin::RemoveLeftovers()
{
    // A killed backup leaves its hidden partial file on the PC, whatever the
    // back end.
    RemoveDeadBackupParts();
    std::optional<QSqlQuery> list =
        TryQuery(Catalog(), QStringLiteral("SELECT datname FROM pg_database"));
    QStringList names;
    if (!list)
        return;
    while (list->next())
        names << list->value(0).toString();
    for (const QString& name : names) {
        const QRegularExpressionMatch m = workNamePattern().match(name);
        if (!m.hasMatch())
            continue;
        const qint64 key = lockKey(m.captured(1));
        std::optional<QSqlQuery> lock =
            TryQuery(Catalog(), QStringLiteral("SELECT pg_try_advisory_lock(?)"), {key});
        if (!lock || !lock->next() || !lock->value(0).toBool())
            continue; // a live manager works on it
        // Nobody works on it: whatever still uses it (a restore tool left
        // running by a killed manager) goes with it.
        exec(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE false").arg(q(name)));
        dropNamed(name, true);
        TryQuery(Catalog(), QStringLiteral("SELECT pg_advisory_unlock(?)"), {key});
    }
}

QString PgAcctAdmin::TemplateDbName(Template k) const
{
    return AcctTemplates::Name(k, Backend::PostgreSQL);
}

bool PgAcctAdmin::exec(const QString& sql, QString* error)
{
    QSqlError e;
    if (!ExecSqlOn(Catalog(), sql, {}, nullptr, &e)) {
        if (error)
            *error = e.text();
        return false;
    }
    return true;
}

bool PgAcctAdmin::dropNamed(const QString& dbname, bool force, QString* error)
{
    return exec(QStringLiteral("DROP DATABASE IF EXISTS %1%2")
                    .arg(q(dbname), force ? QStringLiteral(" WITH (FORCE)") : QString()),
                error);
}

bool PgAcctAdmin::DatabaseExists(const QString& dbname, const QString&) const
{
    if (dbname.trimmed().isEmpty())
        return false;
    return HasRow(Catalog(), QStringLiteral("SELECT 1 FROM pg_database WHERE datname = ?"),
                  {dbname.trimmed()});
}

bool PgAcctAdmin::TemplateReady(Template k) const
{
    return DatabaseExists(TemplateDbName(k));
}

OpResult PgAcctAdmin::EnsureTemplate(Template k)
{
    if (TemplateReady(k))
        return {};
    const QString final = TemplateDbName(k);
    const QString build = workName('b', final);
    WorkLock lock(*this, nameHash(final));
    QString err;
    if (!exec(QStringLiteral("CREATE DATABASE %1").arg(q(build)), &err))
        return OpResult::Fail(Status::TemplateMissing, err);
    const QString conn = NewConnName();
    bool ok = Conn::OpenAccountSet(m_params, build, conn, &err);
    if (ok) {
        ok = AcctTemplates::Fill(QSqlDatabase::database(conn, false), k, &err);
        Conn::Close(conn);
    }
    if (ok && !exec(QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(q(build), q(final)), &err))
        ok = TemplateReady(k); // another manager finished the same template first
    dropNamed(build, true);
    if (!ok)
        return OpResult::Fail(Status::TemplateMissing, err);
    exec(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE true").arg(q(final)));

    // Templates of an older schema are of no use any more.
    const QString stem = final.section(QLatin1Char('_'), 0, 0);
    QStringList old;
    if (std::optional<QSqlQuery> list =
            TryQuery(Catalog(), QStringLiteral("SELECT datname FROM pg_database"))) {
        while (list->next()) {
            const QString name = list->value(0).toString();
            if (name != final && AcctTemplates::IsTemplateName(name) &&
                name.section(QLatin1Char('_'), 0, 0) == stem)
                old << name;
        }
    }
    for (const QString& name : old) {
        exec(QStringLiteral("ALTER DATABASE %1 IS_TEMPLATE false").arg(q(name)));
        dropNamed(name, false);
    }
    return {};
}

OpResult PgAcctAdmin::CopyTemplate(Template k, const QString& dbname, const QString&)
{
    QSqlError e;
    if (!ExecSqlOn(
            Catalog(),
            QStringLiteral("CREATE DATABASE %1 TEMPLATE %2").arg(q(dbname), q(TemplateDbName(k))),
            {}, nullptr, &e)) {
        // 42P04: the name exists; 23505: another manager created the same
        // name at the same moment and won.
        if (e.nativeErrorCode() == QLatin1String("42P04") ||
            e.nativeErrorCode() == QLatin1String("23505"))
            return OpResult::Fail(Status::NameOnServer);
        return OpResult::Fail(Status::Failed, e.text());
    }
    return {};
}

QStringList PgAcctAdmin::RegisterCandidates()
{
    QStringList names;
    std::optional<QSqlQuery> list = TryQuery(
        Catalog(), QStringLiteral("SELECT datname FROM pg_database WHERE NOT datistemplate "
                                  "AND datallowconn ORDER BY datname"));
    if (!list)
        return {};
    // The whole list is read before the catalog is asked about any name: a
    // second query on the connection would cut off the rows still unread.
    QStringList all;
    while (list->next())
        all << list->value(0).toString();
    for (const QString& name : all) {
        if (name == QLatin1String(Conn::CatalogName) || name == QLatin1String("postgres") ||
            !Conn::IsValidDbName(name) || InCatalog(name))
            continue;
        names << name;
    }
    QStringList out;
    for (const QString& name : names) {
        // Databases this role may not open, or that are not ours, are
        // simply not offered.
        AcctConn conn;
        if (conn.Open(*this, name, QString()) && HasSystemMark(conn.db()))
            out << name;
    }
    return out;
}

int PgAcctAdmin::usersOf(const QString& dbname)
{
    std::optional<QSqlQuery> query =
        TryQuery(Catalog(),
                 QStringLiteral("SELECT count(*) FROM pg_stat_activity WHERE datname = ? "
                                "AND pid <> pg_backend_pid() AND backend_type = ?"),
                 {dbname, QStringLiteral("client backend")});
    if (!query || !query->next())
        return -1;
    return query->value(0).toInt();
}

int PgAcctAdmin::ConnectedUsers(const Schema::AcctRow& row)
{
    return settledUsersOf(row.Dbname);
}

int PgAcctAdmin::settledUsersOf(const QString& dbname)
{
    int n = usersOf(dbname);
    // A session closed a moment ago (the client's own, closed before a
    // restore) may still be leaving the server: give it a moment before
    // counting it as another user.
    const QDeadlineTimer settle(1500);
    while (n > 0 && !settle.hasExpired()) {
        QThread::msleep(100);
        n = usersOf(dbname);
    }
    return n;
}

OpResult PgAcctAdmin::BeginExclusive(const Schema::AcctRow& row, bool force)
{
    if (force)
        return {};
    const int n = settledUsersOf(row.Dbname);
    if (n < 0)
        return OpResult::Fail(Status::Failed, Catalog().lastError().text());
    if (n > 0)
        return OpResult::Fail(Status::InUse, {}, n);
    return {};
}

bool PgAcctAdmin::DropDatabase(const Schema::AcctRow& row, bool force, QString* error)
{
    return dropNamed(row.Dbname, force, error);
}

bool PgAcctAdmin::runTool(const QString& program, const QStringList& args, QString* output,
                          QString* error)
{
    const QString exe = findTool(program);
    if (exe.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1 not found").arg(program);
        return false;
    }
    QStringList all;
    if (program != QLatin1String("pg_restore") || !args.contains(QStringLiteral("--list"))) {
        if (!m_params.host().isEmpty())
            all << QStringLiteral("-h") << m_params.host();
        if (m_params.port() > 0)
            all << QStringLiteral("-p") << QString::number(m_params.port());
        if (m_params.DLtype == QLatin1String("s") && !m_params.User.isEmpty())
            all << QStringLiteral("-U") << m_params.User;
        all << QStringLiteral("--no-password");
    }
    all << args;
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The password goes through the environment, never the command line.
    env.remove(QStringLiteral("PGPASSWORD"));
    if (m_params.DLtype == QLatin1String("s") && !m_params.Password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), m_params.Password);
    env.insert(QStringLiteral("PGCONNECT_TIMEOUT"), QStringLiteral("10"));
    p.setProcessEnvironment(env);
    p.setChildProcessModifier(ChildDiesWithManager());
    p.start(exe, all);
    if (!p.waitForStarted() || !p.waitForFinished(-1)) {
        if (error)
            *error = p.errorString();
        return false;
    }
    if (output)
        *output = QString::fromLocal8Bit(p.readAllStandardOutput());
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = QString::fromLocal8Bit(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

OpResult PgAcctAdmin::DoBackup(const Schema::AcctRow& row, const QString& tmpFile)
{
    if (!DatabaseExists(row.Dbname))
        return OpResult::Fail(Status::NotFound, row.Dbname);
    QString err;
    if (!runTool(QStringLiteral("pg_dump"),
                 {QStringLiteral("-Fc"), QStringLiteral("-f"), tmpFile, row.Dbname}, nullptr, &err))
        return OpResult::Fail(Status::Failed, err);
    return {};
}

OpResult PgAcctAdmin::CheckBackup(const QString& file)
{
    QString out, err;
    if (!runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, &out, &err))
        return OpResult::Fail(Status::BadBackup, err);
    // The archive's table of contents must hold the version table of an
    // account set; anything else is not ours.
    for (const QString& line : out.split(QLatin1Char('\n'))) {
        const QStringList parts = line.simplified().split(QLatin1Char(' '));
        const int t = parts.indexOf(QStringLiteral("TABLE"));
        if (t >= 0 && t + 2 < parts.size() &&
            parts.at(t + 2).compare(QLatin1String("sys_version"), Qt::CaseInsensitive) == 0)
            return {};
    }
    return OpResult::Fail(Status::BadBackup, QStringLiteral("Sys_Version"));
}

OpResult PgAcctAdmin::DoRestore(const Schema::AcctRow& row, const QString& file)
{
    RemoveLeftovers();
    const QString fresh = workName('r', row.Dbname);
    const QString old = workName('o', row.Dbname);
    WorkLock lock(*this, nameHash(row.Dbname));
    QString err;
    if (!exec(QStringLiteral("CREATE DATABASE %1").arg(q(fresh)), &err))
        return OpResult::Fail(Status::Failed, err);
    auto fail = [&](Status s, const QString& why, int users = 0) {
        dropNamed(fresh, true);
        return OpResult::Fail(s, why, users);
    };
    if (!runTool(QStringLiteral("pg_restore"),
                 {QStringLiteral("--no-owner"), QStringLiteral("--exit-on-error"),
                  QStringLiteral("--single-transaction"), QStringLiteral("-d"), fresh, file},
                 nullptr, &err))
        return fail(Status::BadBackup, err);
    {
        AcctConn conn;
        if (!conn.OpenOwn(m_params, fresh, &err))
            return fail(Status::Failed, err);
        if (!HasSystemMark(conn.db()))
            return fail(Status::BadBackup, QStringLiteral("sysname"));
        const QString groupname = CompanyOf(conn.db());
        // The archive's header names the database it was made from.
        QString list, origin;
        if (runTool(QStringLiteral("pg_restore"), {QStringLiteral("--list"), file}, &list,
                    nullptr)) {
            static const QRegularExpression re(QStringLiteral("^;\\s+dbname:\\s*(\\S+)\\s*$"),
                                               QRegularExpression::MultilineOption);
            origin = re.match(list).captured(1);
        }
        conn.Close();
        if (!acceptOrigin(row, groupname, origin))
            return fail(Status::Declined, {});
    }
    // Swap the two in one transaction: either the restored database carries
    // the name afterwards, or the old one still does.
    const int n = usersOf(row.Dbname);
    if (n != 0)
        return fail(n > 0 ? Status::InUse : Status::Failed, {}, n);
    const bool existed = DatabaseExists(row.Dbname);
    try {
        TxGuard tx(Catalog());
        if (existed)
            MustExec(Catalog(),
                     QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(q(row.Dbname), q(old)));
        MustExec(Catalog(),
                 QStringLiteral("ALTER DATABASE %1 RENAME TO %2").arg(q(fresh), q(row.Dbname)));
        tx.Commit();
    } catch (const DbError& e) {
        return fail(Status::Failed, QString::fromStdString(e.what()));
    }
    if (existed)
        dropNamed(old, true);
    return {};
}

OpResult PgAcctAdmin::DoShrink(const Schema::AcctRow& row)
{
    const int n = usersOf(row.Dbname);
    if (n != 0)
        return OpResult::Fail(n > 0 ? Status::InUse : Status::Failed, {}, n);
    AcctConn conn;
    QString err;
    if (!conn.Open(*this, row.Dbname, QString(), &err))
        return OpResult::Fail(Status::Failed, err);
    QSqlError e;
    if (!ExecSqlOn(conn.db(), QStringLiteral("VACUUM (FULL, ANALYZE)"), {}, nullptr, &e))
        return OpResult::Fail(Status::Failed, e.text());
    return {};
}

} // namespace acctadmin
