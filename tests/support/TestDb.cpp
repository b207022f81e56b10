#include "TestDb.h"

#include "Watchdog.h"

#include "Password.h"
#include "Paths.h"
#include "PubState.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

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
    const QString conn = QStringLiteral("testdb-template-") + name;
    if (!Conn::OpenAccountSet(params, name, conn, &error))
        qFatal("open template %s: %s", qPrintable(name), qPrintable(error));
    bool ok;
    {
        QSqlDatabase db = QSqlDatabase::database(conn, false);
        ok = Schema::CreateAccountSet(db, &error);
    }
    Conn::Close(conn);
    if (!ok) {
        Conn::DropDatabase(params, name);
        qFatal("template schema %s: %s", qPrintable(name), qPrintable(error));
    }
    t.name = name;
    t.params = params;
    qAddPostRoutine(dropPgTemplate);
    return name;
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
    if (!Schema::CreateConfigDb(Paths::ConfigDbPath(), &error))
        qFatal("config: %s", qPrintable(error));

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
        if (!Conn::CreateDatabase(params, name, &error))
            qFatal("create %s: %s", qPrintable(name), qPrintable(error));
        m_created << name;
        const QString conn = QStringLiteral("testdb-build-") + name;
        if (!Conn::OpenAccountSet(params, name, conn, &error))
            qFatal("open %s: %s", qPrintable(name), qPrintable(error));
        bool ok;
        {
            QSqlDatabase db = QSqlDatabase::database(conn, false);
            ok = Schema::CreateAccountSet(db, &error);
        }
        Conn::Close(conn);
        if (!ok)
            qFatal("schema %s: %s", qPrintable(name), qPrintable(error));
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
