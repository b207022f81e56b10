// Every enabled item of the main menu, opened on the demo company as Admin
// and as an operator, at 1,024 x 768 and at 1,600 x 1,000, under the
// watchdog: each window opens inside the MDI area without freezing the
// program, and closes again. Items that windows added later bring are
// walked too: the walk takes whatever the menu offers.
#include "AppFixture.h"
#include "Base.h"
#include "Clerk.h"
#include "DemoCompany.h"
#include "DialogExec.h"
#include "Dm.h"
#include "Engine.h"
#include "GridDesignsAll.h"
#include "Login.h"
#include "MainFrm.h"
#include "MainMenu.h"
#include "NavPanel.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"
#include "Watchdog.h"

#include <QAction>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSet>
#include <QTest>
#include <QTimer>

using namespace client;

namespace {

// Items that leave the program, log in again, or start programs and pages
// outside it: not windows of the program.
const QSet<QString> kNotWalked = {
    QStringLiteral("Cxdl"), // log in again
    QStringLiteral("N16"),  // leave the program
    QStringLiteral("N156"), // the desktop's calculator
    QStringLiteral("N165"), // the desktop's text editor
    QStringLiteral("N158"), // the help pages
    QStringLiteral("N95"),  // web site
    QStringLiteral("N96"),  // feedback page
};

void collect(QMenu* menu, QList<QAction*>& out)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible() || !a->isEnabled())
            continue;
        if (a->menu())
            collect(a->menu(), out);
        else
            out << a;
    }
}

} // namespace

class TestMenuWalk : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    QList<int> endCodes;

    QSqlDatabase main() const { return db->dm->ADOConnMain; }

private slots:
    void initTestCase()
    {
        Engine::InstallSqlFunctions();
        RegisterAllGridDesigns();
        InstallBillWindows();
        TMainFrm::SetNavPanelFactory([](TMainFrm* m) {
            return new TDhfrm([m](const QString& name) { return m->MenuAction(name); });
        });
        db = std::make_unique<TestDb>();
        ui = std::make_unique<ScriptedUi>();
        {
            const Watchdog::Pause building;
            QString error;
            QVERIFY2(DemoCompany::FillDemoCompany(
                         main(), DemoCompany::StartMonth(QDate::currentDate()), &error),
                     qPrintable(error));
        }
        AppFixture::AddUser(main(), QStringLiteral("op1"), QStringLiteral("pw1"), 1,
                            QStringLiteral("操作员"));
        for (const MenuItemDef& d : MainMenuItems())
            if (*d.rightKey)
                AppFixture::SetRight(main(), QStringLiteral("op1"), QString::fromLatin1(d.rightKey),
                                     QStringLiteral("1"));
        SetEndProcessHook([this](int code) { endCodes << code; });
        db->dm->OpenOptions();
    }

    void cleanupTestCase()
    {
        SetEndProcessHook({});
        SetDialogRunner({});
        ui.reset();
        db.reset();
    }

    void walk_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("admin");
        QTest::newRow("1024x768, Admin") << QSize(1024, 768) << true;
        QTest::newRow("1024x768, operator") << QSize(1024, 768) << false;
        QTest::newRow("1600x1000, Admin") << QSize(1600, 1000) << true;
        QTest::newRow("1600x1000, operator") << QSize(1600, 1000) << false;
    }

    void walk()
    {
        QFETCH(QSize, size);
        QFETCH(bool, admin);
        PubState.Username = admin ? QStringLiteral("Admin") : QStringLiteral("op1");
        PubState.UserMod = admin ? 0 : 1;
        PubState.UserModname = admin ? QStringLiteral("系统管理员") : QStringLiteral("操作员");
        endCodes.clear();
        // Dialogs are closed as they come: the walk is about windows.
        QStringList dialogs;
        SetDialogRunner([&dialogs](QDialog& d) {
            dialogs << d.windowTitle();
            return int(QDialog::Rejected);
        });
        QTimer closer;
        closer.setInterval(50);
        connect(&closer, &QTimer::timeout, this, [&dialogs] {
            if (QWidget* m = QApplication::activeModalWidget()) {
                dialogs << m->windowTitle();
                if (auto* d = qobject_cast<QDialog*>(m))
                    d->reject();
                else
                    m->close();
            }
        });
        closer.start();

        TMainFrm w;
        w.setGeometry(QRect(QPoint(0, 0), size));
        QVERIFY(Clerk::Show(&w));
        QVERIFY(RunAction([&w] { w.FormShow(); }));
        QMdiArea* area = w.findChild<QMdiArea*>();
        QVERIFY(area);
        QCoreApplication::processEvents();
        // The navigation page fills the area.
        QMdiSubWindow* nav = nullptr;
        for (QMdiSubWindow* sub : area->subWindowList())
            if (qobject_cast<TDhfrm*>(sub->widget()))
                nav = sub;
        QVERIFY(nav);
        QCOMPARE(nav->size(), area->contentsRect().size());

        QList<QAction*> items;
        for (QAction* top : w.menuBar()->actions())
            if (top->menu() && top->isEnabled())
                collect(top->menu(), items);
        QVERIFY(items.size() > 10);
        int opened = 0;
        for (QAction* a : std::as_const(items)) {
            const QString name = a->objectName();
            if (kNotWalked.contains(name) || !a->isEnabled())
                continue;
            const QList<QMdiSubWindow*> before = area->subWindowList();
            ui->answers.clear();
            a->trigger();
            QTest::qWait(20);
            const QRect inside = area->viewport()->rect();
            for (QMdiSubWindow* sub : area->subWindowList()) {
                if (before.contains(sub))
                    continue;
                ++opened;
                const QString what = name + QLatin1Char(' ') + sub->windowTitle();
                QVERIFY2(sub->isVisible(), qPrintable(what));
                QVERIFY2(inside.contains(sub->geometry()) || sub->isMaximized(),
                         qPrintable(what + QStringLiteral(" opens outside the area: %1,%2 %3x%4")
                                               .arg(sub->x())
                                               .arg(sub->y())
                                               .arg(sub->width())
                                               .arg(sub->height())));
                // A window that asks before it closes is told to close.
                ui->answer(1);
                ui->answer(1);
                sub->close();
                QTRY_VERIFY2(!area->subWindowList().contains(sub),
                             qPrintable(what + " stays open"));
            }
            QVERIFY2(endCodes.isEmpty(), qPrintable(name + " ended the program"));
        }
        QVERIFY(opened > 0);
        closer.stop();
        SetDialogRunner({});
    }
};

QTEST_MAIN(TestMenuWalk)
#include "tst_menuwalk.moc"
