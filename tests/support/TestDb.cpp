#include "TestDb.h"

#include "Watchdog.h"

#include "Password.h"
#include "Paths.h"
#include "PubState.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <functional>

QString UniqueDbName(const QString& stem)
{
    static int counter = 0;
    return QStringLiteral("%1%2x%3x%4")
        .arg(stem)
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->bounded(100000));
}

namespace {

// Builds the account-set schema in the empty database `name`.
bool buildSchema(const ConnParams& params, const QString& name, QString* error)
{
    const QString conn = QStringLiteral("testdb-template-") + name;
    if (!Conn::OpenAccountSet(params, name, conn, error))
        return false;
    bool ok;
    {
        QSqlDatabase db = QSqlDatabase::database(conn, false);
        ok = Schema::CreateAccountSet(db, error);
    }
    Conn::Close(conn);
    return ok;
}

// On PostgreSQL every account set of a test program is a copy of one
// template database that the program builds once (CREATE DATABASE …
// TEMPLATE copies files, far faster than building the schema again), and
// drops when it ends. Programs running at once have templates of their own.
struct PgTemplate
{
    QString name;
    ConnParams params;
};

PgTemplate& pgTemplate()
{
    static PgTemplate t;
    return t;
}

void dropPgTemplate()
{
    PgTemplate& t = pgTemplate();
    if (!t.name.isEmpty())
        Conn::DropDatabase(t.params, t.name);
    t.name.clear();
}

QString ensurePgTemplate(const ConnParams& params)
{
    PgTemplate& t = pgTemplate();
    if (!t.name.isEmpty())
        return t.name;
    const QString name = UniqueDbName(QStringLiteral("tpl"));
    QString error;
    if (!Conn::CreateDatabase(params, name, &error))
        qFatal("template %s: %s", qPrintable(name), qPrintable(error));
    if (!buildSchema(params, name, &error)) {
        Conn::DropDatabase(params, name);
        qFatal("template schema %s: %s", qPrintable(name), qPrintable(error));
    }
    t.name = name;
    t.params = params;
    qAddPostRoutine(dropPgTemplate);
    return name;
}

// On SQLite likewise: the program builds the account set's schema and the
// config file once, into files of its own temporary folder, and every test
// starts from copies of them (the config file is SQLite on both back ends). Closing a template's
// only connection writes its log back into the file and removes the log, so the file alone holds
// the whole database.
void copySqliteTemplate(const QString& fileName,
                        const std::function<bool(const QString&, QString*)>& build,
                        const QString& to)
{
    static QTemporaryDir dir; // removed when the program ends
    if (!dir.isValid())
        qFatal("template folder: %s", qPrintable(dir.errorString()));
    const QString path = dir.filePath(fileName);
    if (!QFileInfo::exists(path)) {
        QString error;
        if (!build(path, &error))
            qFatal("template %s: %s", qPrintable(path), qPrintable(error));
        if (QFileInfo::exists(path + QStringLiteral("-wal")))
            qFatal("template %s: its log was not written back", qPrintable(path));
    }
    if (!QFile::copy(path, to))
        qFatal("cannot copy %s to %s", qPrintable(path), qPrintable(to));
}

} // namespace

bool TestDb::UsingPg()
{
    return !qEnvironmentVariableIsEmpty("VELMORA_TEST_PG");
}

TestDb::TestDb(bool open)
{
    const Watchdog::Pause building; // set-up, not a window's work
    UseLightPasswordHashing();
    root = m_dir.path();
    qputenv("VELMORA_CONFIG_DIR", (root + "/config").toUtf8());
    qputenv("VELMORA_DATA_DIR", (root + "/data").toUtf8());
    qputenv("VELMORA_RUNTIME_DIR", (root + "/run").toUtf8());
    Paths::EnsureDir(Paths::ConfigDir());
    Paths::EnsureDir(Paths::DataDir());
    Paths::EnsureDir(Paths::RuntimeDir());

    if (UsingPg()) {
        const QStringList parts = qEnvironmentVariable("VELMORA_TEST_PG").split(QLatin1Char(':'));
        params.DLtype = QStringLiteral("s");
        params.Server = parts.value(0) + QLatin1Char(':') + parts.value(1);
        params.User = parts.value(2, QStringLiteral("postgres"));
        params.Password = parts.value(3);
        // Each look costs the server a connection: once per program.
        static bool catalogSeen = false;
        if (!catalogSeen && !Conn::DatabaseExists(params, QLatin1String(Conn::CatalogName)))
            Conn::CreateDatabase(params, QLatin1String(Conn::CatalogName)); // a race is harmless
        catalogSeen = true;
    } else {
        params.DLtype = QStringLiteral("f");
        params.Server = Paths::DataDir();
    }
    PubState.Reset();
    PubState.DLtype = params.DLtype;
    PubState.ServerName = params.Server;
    PubState.DbUser = params.User;
    PubState.DbPass = params.Password;
    PubState.AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    QString error;
    const QString catName = QStringLiteral("testdb-catalog-") + UniqueDbName();
    m_conns << catName;
    if (!Conn::OpenCatalog(params, catName, &error))
        qFatal("catalog: %s", qPrintable(error));
    catalog = QSqlDatabase::database(catName, false);
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (Schema::EnsureCatalog(catalog, &error))
            break;
        QTest::qWait(100); // another test created it at the same moment
    }
    copySqliteTemplate(QStringLiteral("Configs.qdb"), Schema::CreateConfigDb,
                       Paths::ConfigDbPath());

    if (!open)
        return;
    dbname = UniqueDbName();
    acctName = QStringLiteral("测试帐套");
    acctnum = AddAccountSet(dbname, acctName);
    PubState.ZtDbname = dbname;
    PubState.ZtAcctnum = QString::number(acctnum);
    PubState.ZtAcctname = acctName;
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    PubState.UserModname = QStringLiteral("系统管理员");
    PubState.QuanDian = PubState.PriceDian = PubState.SumDian = 2;
    dm = std::make_unique<TDmFrm>();
    SetDmFrm(dm.get());
    dm->DataModuleCreate();
    if (!PubState.MainConnOk || !PubState.ConfigConnOk)
        qFatal("data module: %s", qPrintable(dm->LastError()));
    dm->OpenOptions();
}

int TestDb::AddAccountSet(const QString& name, const QString& display, int statenum)
{
    const Watchdog::Pause building;
    QString error;
    if (UsingPg()) {
        const QString tpl = ensurePgTemplate(params);
        QSqlError e;
        if (!ExecSqlOn(catalog,
                       QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY")
                           .arg(Dialect::QuoteIdent(name), Dialect::QuoteIdent(tpl)),
                       {}, nullptr, &e))
            qFatal("create %s: %s", qPrintable(name), qPrintable(e.text()));
        m_created << name;
    } else {
        const auto buildSet = [](const QString& path, QString* error) {
            ConnParams p;
            p.DLtype = QStringLiteral("f");
            p.Server = QFileInfo(path).absolutePath();
            const QString tpl = QFileInfo(path).completeBaseName();
            return Conn::CreateDatabase(p, tpl, error) && buildSchema(p, tpl, error);
        };
        copySqliteTemplate(QStringLiteral("tpl.db"), buildSet, Conn::AccountSetFile(params, name));
        m_created << name;
    }
    Schema::AcctRow row;
    row.Dbname = name;
    row.AcctName = display;
    row.CreateDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    row.Version = QString::number(Schema::DbVersion);
    row.Statenum = statenum;
    row.Statename = statenum == 3 ? QStringLiteral("停用") : QStringLiteral("正常");
    row.Isstop = statenum == 3;
    const int id = Schema::RegisterAccountSet(catalog, row, &error);
    if (id == 0)
        qFatal("register %s: %s", qPrintable(name), qPrintable(error));
    return id;
}

QSqlDatabase TestDb::SecondConnection(const QString& connName)
{
    QString error;
    if (!Conn::OpenAccountSet(params, dbname, connName, &error))
        qFatal("second connection: %s", qPrintable(error));
    m_conns << connName;
    return QSqlDatabase::database(connName, false);
}

TestDb::~TestDb()
{
    // Closing writes the database's journal back: tear-down, not a window's
    // work, and slow on a busy disk.
    const Watchdog::Pause closing;
    if (dm) {
        if (DmFrm == dm.get())
            SetDmFrm(nullptr);
        dm.reset();
    }
    for (const QString& name : m_created) {
        ExecSqlOn(catalog, QStringLiteral("DELETE FROM DorvaneTrqLumAcct WHERE Dbname=?"), {name});
    }
    const QString catalogConn = catalog.connectionName();
    for (const QString& c : m_conns) {
        if (c != catalogConn)
            Conn::Close(c);
    }
    // The sets are dropped through the catalog's connection, which is open
    // anyway, rather than through a new one each.
    if (UsingPg()) {
        for (const QString& name : m_created) {
            if (!ExecSqlOn(catalog, QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)")
                                        .arg(Dialect::QuoteIdent(name))))
                Conn::DropDatabase(params, name); // the catalog's connection is gone
        }
    }
    catalog = QSqlDatabase();
    Conn::Close(catalogConn);
}

void LoginOperatorWithoutAdd(const QString& modKey)
{
    if (!ScalarOn(DmFrm->ADOConnMain,
                  QStringLiteral("SELECT 1 FROM Sys_Users WHERE Username='czy1'"))
             .isValid())
        MustExec(DmFrm->ADOConnMain,
                 QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, "
                                "Isstop) VALUES ('czy1', '', '操作员', 1, 0)"));
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, IsRun, Isadd, IsEdit,"
                            " Isdel, Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh) VALUES "
                            "('czy1',?,'√','ㄨ','√','√','√','√','√','√','√','√')"),
             {modKey});
    PubState.Username = QStringLiteral("czy1");
    PubState.UserMod = 1;
}
