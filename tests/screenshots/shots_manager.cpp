// Draws the account-set manager's picture of the documentation (and, with
// --dialogs, its create, rebuild and backup dialogs and the file dialog of
// a restore) into the folder given as the argument. Run by scripts/screenshots on the offscreen
// platform.

#include "AcctDialogs.h"
#include "AcctWorld.h"
#include "IniFile.h"
#include "MgrMain.h"
#include "MgrSysPub.h"
#include "Password.h"
#include "Paths.h"

#include "ShotSave.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <cstdio>

using namespace dbacct;
using namespace acctadmin;

namespace {

bool g_ok = true;

void save(QWidget& w, const QString& dir, const char* name)
{
    if (!SaveShot(w, dir, name))
        g_ok = false;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG"); // the pictures show the embedded back end
    QApplication app(argc, argv);
    Mgr::SetUpApplication();
    QStringList args = app.arguments();
    const bool dialogs = args.removeAll(QStringLiteral("--dialogs")) > 0;
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s [--dialogs] FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = args.at(1);
    QDir().mkpath(dir);

    AcctWorld w;
    auto make = [&](const QString& db, const QString& name, Template kind) {
        NewAccountSet req;
        req.Dbname = db;
        req.AcctName = name;
        req.Folder = Paths::DataDir();
        req.CreateDate = QDate(2024, 1, 1);
        req.kind = kind;
        w.made << db;
        int id = 0;
        const OpResult r = w.admin->Create(req, &id);
        return r.ok() ? w.Row(id) : AcctInfo();
    };
    make("DorvaneTrqLum001", QStringLiteral("DorvaneTrq001(示例帐套)"), Template::Sample);
    const AcctInfo b = make("DorvaneTrqLum002", QStringLiteral("华东贸易总公司"), Template::Empty);
    const AcctInfo c = make("DorvaneTrqLum003", QStringLiteral("北京分公司"), Template::Empty);
    if (b.Autoid <= 0 || c.Autoid <= 0 || !w.admin->Backup(b, w.db.root + "/b.bak").ok() ||
        !w.admin->SetStopped(c.Autoid, true).ok()) {
        std::fprintf(stderr, "cannot build the account sets of the picture\n");
        return 1;
    }
    // The manager's data module on the world's catalog.
    Mgr::MgrState.Reset();
    Mgr::MgrState.DLtype = w.db.params.DLtype;
    Mgr::MgrState.ServerName = w.db.params.Server;
    IniFile ini = LogStp();
    ini.WriteString("Server", "DLtype", w.db.params.DLtype);
    ini.WriteString("Server", "IP", w.db.params.Server);
    if (!Mgr::MgrConnectMaster()) {
        std::fprintf(stderr, "cannot open the catalog\n");
        return 1;
    }
    ScriptedUi ui;
    {
        TMainfrm m;
        m.resize(1100, 420);
        m.show();
        m.Reload(b.Autoid);
        save(m, dir, "acctmgr-main.png");
    }
    if (dialogs) {
        TSysAdddbFrm add(*w.admin);
        save(add, dir, "acctmgr-create.png");
        TSys_rebuildfrm rb(*w.admin, b);
        save(rb, dir, "acctmgr-rebuild.png");
        TSysBackupfrm bk(*w.admin, b, "main");
        save(bk, dir, "acctmgr-backup.png");
        // The restore's "…" as the operator's dialogs open it.
        QFileDialog files(nullptr, QStringLiteral("数据恢复"), w.db.root,
                          QStringLiteral("备份文件(*.bak)"));
        files.resize(720, 420);
        save(files, dir, "acctmgr-restore-file.png");
    }
    return g_ok ? 0 : 1;
}
