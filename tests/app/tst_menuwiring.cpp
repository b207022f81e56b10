// The master-data lists open from their main-menu items and from the
// navigation panel's buttons, as the program wires them.

#include "BaseMdiBill.h"
#include "GysForms.h"
#include "KhForms.h"
#include "MainFrm.h"
#include "MainMenu.h"
#include "NavPanel.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"
#include "YgForms.h"

#include <QAbstractButton>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using namespace client;

// Each test builds its own main frame over a fresh test database, logged in as Admin in mode 0.
// The frame lives in an inner block, so it is destroyed before the database and the scripted UI.
class TestMenuWiring : public QObject
{
    Q_OBJECT
private slots:
    void listOpensOnceFromMenuAndPanel_data();
    void listOpensOnceFromMenuAndPanel();
    void warehouseBillsOpenFromTheirItems();
};

// Each row gives three names: a main-menu item, the navigation-panel part that should open the
// same list, and the object name of the list window both must lead to.
void TestMenuWiring::listOpensOnceFromMenuAndPanel_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::newRow("客户资料") << "N163"
                              << "khzl"
                              << "TZ_khfrm";
    QTest::newRow("供应商资料") << "N164"
                                << "gyszl"
                                << "TZ_Gysfrm";
    QTest::newRow("员工资料") << "N21"
                              << "ygzl"
                              << "TZ_Ygfrm";
}

void TestMenuWiring::listOpensOnceFromMenuAndPanel()
{
    QFETCH(QString, item);
    QFETCH(QString, button);
    QFETCH(QString, window);
    ScriptedUi ui;
    TestDb db;
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    {
        TMainFrm w;
        // The panel reaches the frame's actions by name through this callback, so its buttons go
        // through the frame's own menu actions.
        auto* panel = new TDhfrm([&w](const QString& name) { return w.MenuAction(name); });
        w.setNavPanel(panel);
        // Counts subwindows whose widget has the expected object name. It is 1 after the menu and
        // still 1 after the button, which shows the second request reused the open window.
        auto windows = [&w, &window] {
            int n = 0;
            for (QMdiSubWindow* s : w.mdiArea()->subWindowList())
                n += s->widget() && s->widget()->objectName() == window;
            return n;
        };
        QAction* a = w.MenuAction(item);
        QVERIFY(a && a->isEnabled());
        a->trigger();
        QCOMPARE(windows(), 1);
        auto* b = qobject_cast<QAbstractButton*>(panel->Part(button));
        QVERIFY(b && b->isEnabled());
        b->click();
        QCOMPARE(windows(), 1); // brought to the front, not opened again
        w.mdiArea()->closeAllSubWindows();
    }
    // Runs the deletions queued while the windows and frame were closed, before the database and
    // scripted UI are destroyed at function end.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Each warehouse bill opens from its item, the product receipt and the
// material issue from their hidden ones too.
void TestMenuWiring::warehouseBillsOpenFromTheirItems()
{
    ScriptedUi ui;
    TestDb db;
    // Switches the system on with start and current dates in January 2024. The options are then
    // reloaded so DmFrm reads the new values.
    QVERIFY(ExecSqlOn(DmFrm->ADOConnMain,
                      QStringLiteral("UPDATE Sys_Setup SET IsSysStat = 1, StatDate = "
                                     "'2024-01-01', NowDate = '2024-01-01' WHERE Autoid = 1")));
    QVERIFY(DmFrm->OpenOptions());
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    {
        TMainFrm w;
        const std::pair<const char*, const char*> items[] = {
            {"N46", "Bill_CKDBfrm"},      {"N53", "Bill_CKGoodsTjfrm"},
            {"N102", "Bill_CkMakeInfrm"}, {"N101", "Bill_CKMakeOutfrm"},
            {"N49", "Bill_CkOthInFrm"},   {"N50", "Bill_CkOthOutfrm"},
            {"N47", "Bill_CKPDfrm"},      {"N170", "Bill_CkZZCXFrm"}};
        for (const auto& [item, window] : items) {
            QAction* a = w.MenuAction(QLatin1String(item));
            // A hidden item shows no enabled state but runs when clicked.
            QVERIFY2(a && (a->isEnabled() || !a->isVisible()), item);
            a->trigger();
            // Any subwindow with the expected name counts. Nothing is closed inside the loop, so
            // windows from earlier items stay in the list alongside it.
            bool open = false;
            for (QMdiSubWindow* s : w.mdiArea()->subWindowList())
                open = open || (s->widget() && s->widget()->objectName() == QLatin1String(window));
            QVERIFY2(open, window);
        }
        // Each bill's modified flag is cleared before closing, so closing does not treat it as
        // edited.
        for (QMdiSubWindow* s : w.mdiArea()->subWindowList())
            if (auto* f = qobject_cast<TBasemdibillfrm*>(s->widget()))
                f->IsModified = 0;
        w.mdiArea()->closeAllSubWindows();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestMenuWiring)
#include "tst_menuwiring.moc"
