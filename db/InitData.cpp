// Prepares a PC for its first start: the configuration folder with the PC's
// Configs.qdb, the embedded data folder with its catalog, and a sample
// account set when the catalog lists none.
//   velmora_initdata                     set up the user's folders
//   velmora_initdata --factory-config F  write a factory configuration database to F
#include "Connection.h"
#include "Dm.h"
#include "IniFile.h"
#include "Paths.h"
#include "Schema.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QSqlQuery>
#include <cstdio>

namespace {
// Prints the reason on stderr after the program's name and returns 1, so each failing path can
// hand it straight back as the exit status of main.
int fail(const QString& why)
{
    std::fprintf(stderr, "velmora_initdata: %s\n", qPrintable(why));
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString error;
    // The factory mode needs exactly one argument after the switch. Any file already at that path
    // is removed first, so the database is always written from nothing; the exit status is 0 on
    // success and 1 otherwise.
    if (args.size() == 3 && args[1] == QLatin1String("--factory-config")) {
        QFile::remove(args[2]);
        return Schema::CreateConfigDb(args[2], &error) ? 0 : fail(error);
    }

    Paths::EnsureDir(Paths::ConfigDir());
    // A PC that already has its Configs.qdb keeps it untouched. Otherwise the factory copy is used
    // when it exists and copies, and only when that fails is a new one built; failing both ends
    // the run.
    if (!QFileInfo::exists(Paths::ConfigDbPath())) {
        const QString factory = Paths::FactoryConfigDbPath();
        if (!(QFileInfo::exists(factory) && QFile::copy(factory, Paths::ConfigDbPath())) &&
            !Schema::CreateConfigDb(Paths::ConfigDbPath(), &error))
            return fail(error);
        // Either way the new file ends up readable and writable by its owner only.
        QFile::setPermissions(Paths::ConfigDbPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    // A PC without settings starts on the embedded back end.
    TIniFile ini = LogStp();
    // An empty DLtype counts as a PC with no settings: it is set to the embedded back end, with
    // the data folder as its location.
    if (ini.ReadString(QStringLiteral("Server"), QStringLiteral("DLtype")).isEmpty()) {
        ini.WriteString(QStringLiteral("Server"), QStringLiteral("DLtype"), QStringLiteral("f"));
        ini.WriteString(QStringLiteral("Server"), QStringLiteral("IP"), Paths::DataDir());
    }
    // DLtype is read again after the write, so a fresh PC goes on with "f" here; any other value
    // means a server back end and nothing local is prepared.
    if (ini.ReadString(QStringLiteral("Server"), QStringLiteral("DLtype")) != QLatin1String("f"))
        return 0; // a server is configured: nothing to prepare locally

    ConnParams p;
    p.DLtype = QStringLiteral("f");
    // An IP entry that is blank or only spaces falls back to the data folder as well.
    p.Server = ini.ReadString(QStringLiteral("Server"), QStringLiteral("IP")).trimmed();
    if (p.Server.isEmpty())
        p.Server = Paths::DataDir();
    Paths::EnsureDir(p.Server);
    const QString cat = QStringLiteral("initdata-catalog");
    if (!Conn::OpenCatalog(p, cat, &error))
        return fail(error);
    int count = 0;
    {
        QSqlDatabase catalog = QSqlDatabase::database(cat, false);
        if (!Schema::EnsureCatalog(catalog, &error))
            return fail(error);
        QSqlQuery q(catalog);
        q.exec(QStringLiteral("SELECT COUNT(*) FROM DorvaneTrqLumAcct"));
        // With no result row the count stays 0, which leads to creating the sample set.
        count = q.next() ? q.value(0).toInt() : 0;
        if (count == 0) {
            const QString dbname = QStringLiteral("SempleDorvaneTrqLum");
            // The database is created only when missing, so a run that stopped after creating it
            // reuses it on the next start.
            if (!Conn::DatabaseExists(p, dbname) && !Conn::CreateDatabase(p, dbname, &error))
                return fail(error);
            const QString acct = QStringLiteral("initdata-acct");
            if (!Conn::OpenAccountSet(p, dbname, acct, &error))
                return fail(error);
            bool built;
            {
                QSqlDatabase db = QSqlDatabase::database(acct, false);
                // A set that already has Sys_Version counts as built and is not created again; the
                // sample company details are written in both cases.
                built = Dialect::TableExists(db, QStringLiteral("Sys_Version")) ||
                        Schema::CreateAccountSet(db, &error);
                if (built) {
                    ExecSqlOn(db,
                              QStringLiteral("UPDATE Sys_Setup SET Groupname=?, Tel=?, Groupadd=?, "
                                             "CreateDate=? WHERE Autoid=1"),
                              {QStringLiteral("示例商贸有限公司"), QStringLiteral("0571-88886666"),
                               QStringLiteral("杭州市西湖区文三路100号"),
                               QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))});
                }
            }
            // The account connection is closed before `built` is checked, so the failing path
            // closes it too.
            Conn::Close(acct);
            if (!built)
                return fail(error);
            Schema::AcctRow row;
            row.Indexnum = 1;
            row.Dbname = dbname;
            row.AcctName = QStringLiteral("示例帐套");
            row.CreateDate = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
            row.Version = QString::number(Schema::DbVersion);
            row.Groupname = QStringLiteral("示例商贸有限公司");
            row.GroupTel = QStringLiteral("0571-88886666");
            row.GroupAdd = QStringLiteral("杭州市西湖区文三路100号");
            row.IsStyle = true;
            row.DBPath = p.Server;
            row.InDate = row.CreateDate;
            // A returned number of 0 means the catalog row was not written.
            const int acctnum = Schema::RegisterAccountSet(catalog, row, &error);
            if (acctnum == 0)
                return fail(error);
            // Preselect the sample so the first login needs no choice.
            if (ini.ReadString(QStringLiteral("Stat"), QStringLiteral("ZtDbname")).isEmpty()) {
                // A set the user already preselected is kept; otherwise the sample's database,
                // number and name become the choice.
                ini.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtDbname"), dbname);
                ini.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtAcctnum"),
                                QString::number(acctnum));
                ini.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtAcctname"), row.AcctName);
            }
        }
    }
    Conn::Close(cat);
    return 0;
}
