// The master-data lists open from their main-menu items and from the
// navigation panel's buttons, as the program wires them.

#include "GysForms.h"
#include "KhForms.h"
#include "MainFrm.h"
#include "MainMenu.h"
#include "NavPanel.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"
#include "YgForms.h"

#include <QAbstractButton>
#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QtTest>

using namespace client;

class TestMenuWiring : public QObject
{
    Q_OBJECT
private slots:
    void listOpensOnceFromMenuAndPanel_data();
    void listOpensOnceFromMenuAndPanel();
};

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
        auto* panel = new TDhfrm([&w](const QString& name) { return w.MenuAction(name); });
        w.setNavPanel(panel);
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QTEST_MAIN(TestMenuWiring)
#include "tst_menuwiring.moc"
