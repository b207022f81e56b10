// Draws the client's pictures of the documentation into the folder given
// as the argument: the main window with its first menu open, the login
// dialogs, the about box, a master-data list with totals and the
// account-set options. Run by scripts/screenshots on the offscreen platform.

#include "AppFixture.h"
#include "Dm.h"
#include "Login.h"
#include "LoginSeldb.h"
#include "LoginSetup.h"
#include "MainFrm.h"
#include "NavPanel.h"
#include "Oth_About.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysSetForms.h"
#include "TestDb.h"
#include "tst_baseforms_demo.h"
#include "tst_gridfixture.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>
#include <QTreeWidget>
#include <cstdio>

using namespace client;

namespace {

bool g_ok = true;

void save(const QPixmap& pic, const QString& dir, const char* name)
{
    const QString path = QDir(dir).filePath(QString::fromLatin1(name));
    if (!pic.save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        g_ok = false;
        return;
    }
    std::printf("%s\n", qPrintable(path));
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void mainWindow(const QString& dir)
{
    TMainFrm::SetNavPanelFactory([](TMainFrm* m) {
        return new TDhfrm([m](const QString& name) { return m->MenuAction(name); });
    });
    TMainFrm w;
    w.resize(1100, 700);
    w.show();
    RunAction([&w] { w.FormShow(); });
    // The open menu is a window of its own: paint it over the picture.
    QMenu* menu = w.findChild<QMenu*>(QStringLiteral("Nsys"));
    w.menuBar()->setActiveAction(menu->menuAction());
    settle();
    QPixmap pic = w.grab();
    if (menu->isVisible()) {
        QPainter p(&pic);
        p.drawPixmap(w.mapFromGlobal(menu->pos()), menu->grab());
    }
    menu->hide();
    save(pic, dir, "main-window.png");
}

// A goods-like list: a category tree, forty rows and the footer of totals.
void listWithTotals(const QString& dir)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    gridtest::MakeDemoTable(db, 0);
    const char* names[] = {"文件柜", "打印纸A4",     "墨盒黑色", "订书机",
                           "白板笔", "笔记本电脑包", "档案盒",   "办公椅"};
    TxGuard tx(db);
    for (int i = 1; i <= 40; ++i)
        MustExec(db,
                 QStringLiteral("INSERT INTO T_Demo (Code, Name, Qty, Price, Amount, IsSel) "
                                "VALUES (?, ?, ?, ?, ?, 0)"),
                 {QStringLiteral("GS%1").arg(i, 5, 10, QLatin1Char('0')),
                  QString::fromUtf8(names[(i - 1) % 8]) + QString::number(i), i * 3.0, 12.5 + i,
                  i * 3.0 * (12.5 + i)});
    tx.Commit();
    demo::DemoListfrm list;
    auto* all = new QTreeWidgetItem(list.categoryTree, {QStringLiteral("全部类别")});
    new QTreeWidgetItem(all, {QStringLiteral("办公用品")});
    new QTreeWidgetItem(all, {QStringLiteral("耗材")});
    list.categoryTree->expandAll();
    list.resize(1000, 520);
    list.show();
    list.grid->SetCurrentRecord(2);
    // Keep the pointer off the toolbar, so that no button is drawn raised.
    QTest::mouseMove(list.grid->viewport(), QPoint(600, 300));
    settle();
    save(list.grab(), dir, "list-with-totals.png");
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("VELMORA_TEST_PG"); // the pictures show the embedded back end
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString dir = args.at(1);
    QDir().mkpath(dir);

    TestDb db;
    ScriptedUi ui;
    // Logged in as the administrator on a set not started yet, as after a
    // first login; no reminders.
    SetDmFrm(db.dm.get());
    PubState.ZtDbname = db.dbname;
    PubState.ZtAcctnum = QString::number(db.acctnum);
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    PubState.UserModname = QStringLiteral("系统管理员");
    if (!db.dm->ADOConnMain.isOpen())
        db.dm->DataModuleCreate();
    ExecSqlOn(db.dm->ADOConnMain,
              QStringLiteral("UPDATE Sys_Setup SET IsSysStat=0, IsCzyNofind=1 WHERE Autoid=1"));
    ExecSqlOn(
        db.dm->ADOConnConfig,
        QStringLiteral("UPDATE Sys_SetupCF SET IsShowTX=0, IsOutBackUpHint=1 WHERE Autoid=1"));
    db.dm->OpenOptions();
    AppFixture::WriteSettings(db, QString::number(db.acctnum), db.dbname,
                              QStringLiteral("示例帐套"), QStringLiteral("Admin"));
    PubState.ZtAcctname = QStringLiteral("示例帐套");
    mainWindow(dir);
    {
        TLoginfrm login;
        login.show();
        save(login.grab(), dir, "login.png");
    }
    {
        TLoginSetupfrm setup(ClientSetupProfile());
        setup.show();
        save(setup.grab(), dir, "login-setup.png");
    }
    {
        TLoginSeldbfrm choice;
        choice.show();
        save(choice.grab(), dir, "login-seldb.png");
    }
    {
        TOth_aboutfrm about;
        about.show();
        save(about.grab(), dir, "about.png");
    }
    listWithTotals(dir);
    {
        ExecSqlOn(db.dm->ADOConnMain,
                  QStringLiteral("UPDATE Sys_Setup SET Groupname=?, Tel=?, Groupadd=?, lxman=? "
                                 "WHERE Autoid=1"),
                  {QStringLiteral("示例商贸有限公司"), QStringLiteral("010-12345678"),
                   QStringLiteral("北京市朝阳区示例路8号"), QStringLiteral("王经理")});
        db.dm->ADOSys.Cancel();
        TSys_setupfrm options;
        options.show();
        settle();
        save(options.grab(), dir, "options.png");
        options.tab1->setCurrentIndex(1);
        settle();
        save(options.grab(), dir, "options-general.png");
    }
    return g_ok ? 0 : 1;
}
