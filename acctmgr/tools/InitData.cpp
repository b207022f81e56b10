// Prepares a PC for its first start: the configuration folder with the PC's
// Configs.qdb, the embedded data folder with its catalog, and a sample
// account set when the catalog lists none.
#include "AcctAdmin.h"
#include "BillPrintOps.h"
#include "BillTypes.h"
#include "Connection.h"
#include "IniFile.h"
#include "Paths.h"
#include "PrintData.h"
#include "Schema.h"
#include "ServerSettings.h"

#include <QCoreApplication>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <cstdio>

namespace {
int fail(const QString& why)
{
    std::fprintf(stderr, "velmora_initdata: %s\n", qPrintable(why));
    return 1;
}

// A catalog that cannot be opened or read is left as it is, and the client
// starts all the same: it tells the operator what is wrong in its own words.
int leaveToClient(const QString& why)
{
    std::fprintf(stderr, "velmora_initdata: %s (nothing prepared)\n", qPrintable(why));
    return 0;
}

// The sample prints at once: every bill type that has no print format on
// this PC gets its factory template as its first format, as an operator
// adding one would.
void registerFactoryTemplates()
{
    // Opened and closed through the connection helpers: they also finalise
    // the statements the data layer keeps prepared, without which SQLite
    // refuses to close the file.
    const QString conn = QStringLiteral("initdata-config");
    QString error;
    if (!Conn::OpenSqliteFile(Paths::ConfigDbPath(), conn, &error)) {
        std::fprintf(stderr, "velmora_initdata: %s\n", qPrintable(error));
        return;
    }
    {
        const QSqlDatabase cfg = QSqlDatabase::database(conn, false);
        for (const QString& code : PrintData::BillCodes()) {
            if (!BillPrintOps::List(cfg, code).empty())
                continue;
            const Engine::BillType* t = Engine::FindBillType(code);
            const QString name = t ? QString::fromUtf8(t->name) : code;
            const BillPrintOps::Outcome o =
                BillPrintOps::Add(cfg, code, name, name, QStringLiteral("出厂格式"));
            if (!o.ok)
                std::fprintf(stderr, "velmora_initdata: %s: %s\n", qPrintable(code),
                             qPrintable(o.message));
        }
    }
    Conn::Close(conn);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString error;

    Paths::EnsureDir(Paths::ConfigDir());
    ConnParams p = ReadSessionServer();
    // The settings name a data folder that is gone (a home restored to
    // another path): the operator's own sets are there, not here, so
    // nothing is made, neither here nor there; the client's login says the
    // same.
    if (const QString missing = MissingDataFolder(p); !missing.isEmpty())
        return leaveToClient(QStringLiteral("the data folder configured in %1 does not exist: %2")
                                 .arg(Paths::LogStpPath(), missing));

    if (!QFileInfo::exists(Paths::ConfigDbPath())) {
        const QString factory = Paths::FactoryConfigDbPath();
        if (!(QFileInfo::exists(factory) && QFile::copy(factory, Paths::ConfigDbPath())) &&
            !Schema::CreateConfigDb(Paths::ConfigDbPath(), &error))
            return fail(error);
        QFile::setPermissions(Paths::ConfigDbPath(), QFile::ReadOwner | QFile::WriteOwner);
    }

    if (p.DLtype != QLatin1String("f"))
        return 0; // a server is configured: nothing to prepare locally
    if (p.Server.isEmpty())
        p.Server = Paths::DataDir();
    Paths::EnsureDir(p.Server);

    const std::unique_ptr<acctadmin::AcctAdmin> admin = acctadmin::AcctAdmin::Make(p);
    if (!admin->Connect(&error))
        return leaveToClient(error);
    bool listed = false;
    const std::vector<acctadmin::AcctInfo> sets = admin->List(&listed);
    if (!listed)
        return leaveToClient(QStringLiteral("the catalog cannot be read"));
    if (!sets.empty()) {
        // A sample made by an earlier build is brought up to date, and its
        // template (which new sample sets are copied from) with it.
        for (const acctadmin::AcctInfo& row : sets) {
            if (!row.IsStyle)
                continue;
            const int rev = admin->RevisionOf(row);
            if (rev < 0 || rev >= Schema::SchemaRevision)
                continue;
            const acctadmin::OpResult t = admin->EnsureTemplate(acctadmin::Template::Sample);
            if (!t.ok())
                std::fprintf(stderr, "velmora_initdata: the sample template cannot be made: %s\n",
                             qPrintable(t.detail));
            const acctadmin::OpResult u = admin->Upgrade(row);
            if (!u.ok())
                std::fprintf(stderr, "velmora_initdata: %s: %s\n", qPrintable(row.Dbname),
                             qPrintable(acctadmin::UpgradeText(u)));
        }
        return 0;
    }

    // The sample lives in the data folder (no folder of its own in the
    // catalog), so it moves with the folder.
    acctadmin::NewAccountSet req;
    req.Dbname = QStringLiteral("SempleDorvaneTrqLum");
    req.AcctName = QStringLiteral("示例帐套");
    req.CreateDate = QDate::currentDate();
    req.kind = acctadmin::Template::Sample;
    req.company = {QStringLiteral("示例商贸有限公司"), QStringLiteral("010-88886666"),
                   QStringLiteral("北京市朝阳区建国路88号")};
    int acctnum = 0;
    const acctadmin::OpResult r = admin->Create(req, &acctnum);
    if (r.status == acctadmin::Status::NameOnServer) {
        // A file of that name without its catalog row belongs to someone:
        // it is left alone, and the manager can register it.
        std::fprintf(stderr, "velmora_initdata: %s exists but is not registered\n",
                     qPrintable(req.Dbname));
        return 0;
    }
    if (!r.ok())
        return fail(QStringLiteral("the sample account set cannot be made (%1) %2")
                        .arg(int(r.status))
                        .arg(r.detail));

    try {
        registerFactoryTemplates();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora_initdata: print formats: %s\n", e.what());
    }

    // Preselect the sample so the first login needs no choice.
    const QString stat = QStringLiteral("Stat");
    IniFile ini = LogStp();
    if (ini.ReadString(stat, QStringLiteral("ZtDbname")).isEmpty()) {
        ini.WriteString(stat, QStringLiteral("ZtDbname"), req.Dbname);
        ini.WriteString(stat, QStringLiteral("ZtAcctnum"), QString::number(acctnum));
        ini.WriteString(stat, QStringLiteral("ZtAcctname"), req.AcctName);
    }
    return 0;
}
