// The client: one copy per user session, the login, then the main window.
#include "AcctAdmin.h"
#include "AppLook.h"
#include "CostCommands.h"
#include "Dm.h"
#include "Engine.h"
#include "GridDesignsAll.h"
#include "JfCommands.h"
#include "Login.h"
#include "MainFrm.h"
#include "MainMenu.h"
#include "MemberCardCommands.h"
#include "NavPanel.h"
#include "QtOperatorUi.h"
#include "SingleInstance.h"
#include "SysDbOps.h"
#include "SysUserForms.h"

#include <QApplication>
#include <QScreen>

using namespace client;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Dorvanesys"));
    QCoreApplication::setApplicationName(QStringLiteral("DorvaneTrqLum"));
    InstallAppLook();
    QtOperatorUi ui;
    SetOperatorUi(&ui);
    Engine::InstallSqlFunctions();
    InstallCostCommands();
    InstallJfCommands();
    InstallMemberCardCommands();
    // A restore or shrink lets go of the account set while it runs: the child
    // windows close first (their rows come from the connection), then the
    // connections and the session lock.
    sysusers::SetOwnSession({[] {
                                 if (MainFrm && !MainFrm->CloseChildWindows())
                                     return false;
                                 SuspendSession();
                                 return true;
                             },
                             [](QString* error) { return ResumeSession(error); }});
    SetClientEnd([] {
        ReleaseSession();
        EndProcess(0);
    });

    SingleInstance guard;
    if (!EnsureSingleInstance(guard))
        return 0;
    // Partial files of backups that a killed client or manager left.
    acctadmin::RemoveDeadBackupParts();

    RegisterAllGridDesigns();
    client::InstallBillWindows();
    TMainFrm::SetNavPanelFactory([](TMainFrm* m) {
        return new TDhfrm([m](const QString& name) { return m->MenuAction(name); });
    });

    // Only the main window's closing ends the program, not the login
    // dialog's closing before it.
    app.setQuitOnLastWindowClosed(false);
    if (!ShowLogin(QStringLiteral("aaa"), false)) {
        ReleaseSession();
        return 0;
    }

    int rc = 0;
    {
        TMainFrm w;
        // Without a window manager maximising does nothing: start at the
        // screen's full size either way.
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            w.setGeometry(screen->availableGeometry());
        w.showMaximized();
        RunAction([&w] { w.FormShow(); });
        app.setQuitOnLastWindowClosed(true);
        rc = app.exec();
    }
    ReleaseSession();
    return rc;
}
