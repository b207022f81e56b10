// The account-set manager: the administrator's login, then the list of
// account sets.
#include "Dialogs.h"
#include "MgrLogin.h"
#include "MgrMain.h"
#include "MgrSysPub.h"
#include "QtOperatorUi.h"

#include <QApplication>

using namespace dbacct;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    Mgr::SetUpApplication();
    QtOperatorUi ui;
    SetOperatorUi(&ui);

    app.setQuitOnLastWindowClosed(false);
    {
        TLoginfrm login;
        if (login.exec() != QDialog::Accepted)
            return 0;
    }
    auto* w = new TMainfrm;
    w->show();
    app.setQuitOnLastWindowClosed(true);
    const int rc = app.exec();
    // Closing the main window closes the connection to the catalog.
    Mgr::SetMgrDmFrm(nullptr);
    return rc;
}
