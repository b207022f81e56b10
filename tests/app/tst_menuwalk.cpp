// Every enabled item of the main menu, opened on the demo company as Admin
// and as an operator, at 1,024 x 768 and at 1,600 x 1,000, under the
// watchdog: each window opens inside the MDI area without freezing the
// program, at a size that shows what it holds, and closes again. Items that
// windows added later bring are walked too: the walk takes whatever the menu
// offers.
#include "AppFixture.h"
#include "Base.h"
#include "BaseMdizl.h"
#include "Clerk.h"
#include "DbGrid.h"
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
#include <QHeaderView>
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

// Windows that open at a size of their own (content size, within the area).
const QHash<QString, QSize> kOwnSize = {
    {QStringLiteral("N94"), {820, 480}},  // 超限期提醒
    {QStringLiteral("N89"), {560, 420}},  // 数据字典
    {QStringLiteral("N125"), {980, 600}}, // 多表表格列设置
    {QStringLiteral("N61"), {639, 385}},  // the four header-only funds bills
    {QStringLiteral("N171"), {639, 385}}, {QStringLiteral("N173"), {639, 385}},
    {QStringLiteral("N174"), {639, 385}},
};

// The opening balances of customers and suppliers keep the frame they have
// always opened in.
const QHash<QString, QSize> kOwnFrame = {
    {QStringLiteral("N31"), {820, 520}},  // 期初应收
    {QStringLiteral("N167"), {820, 520}}, // 期初应付
};

// Lists that take the whole area.
const QSet<QString> kTakesArea = {
    QStringLiteral("N103"), // 商品资料
    QStringLiteral("N111"), // 商品价格资料
    QStringLiteral("N118"), // 客户协议价格表
    QStringLiteral("N163"), // 客户资料
    QStringLiteral("N164"), // 供应商资料
    QStringLiteral("N21"),  // 员工资料
    QStringLiteral("N18"),  // 期初库存
};

// What is wrong with the size a window opened at; empty when nothing is.
// A window of its own size has it (within the area), a list that takes the
// area fills it, and any other list shows every column of its grid without
// scrolling sideways and about ten rows.
QString sizeFault(const QString& item, QMdiSubWindow* sub, QMdiArea* area)
{
    const QSize areaSize = area->contentsRect().size();
    const QSize frame = sub->size() - sub->widget()->size();
    const QSize content = sub->widget()->size();
    const auto text = [](QSize s) {
        return QStringLiteral("%1x%2").arg(s.width()).arg(s.height());
    };
    if (const auto own = kOwnSize.find(item); own != kOwnSize.end()) {
        const QSize want = own->boundedTo(areaSize - frame);
        return content == want ? QString()
                               : QStringLiteral("opens at %1, its own size is %2")
                                     .arg(text(content), text(want));
    }
    if (const auto own = kOwnFrame.find(item); own != kOwnFrame.end())
        return sub->size() == *own ? QString()
                                   : QStringLiteral("opens in a frame of %1, its own is %2")
                                         .arg(text(sub->size()), text(*own));
    if (kTakesArea.contains(item))
        return sub->size() == areaSize ? QString()
                                       : QStringLiteral("opens at %1, the area is %2")
                                             .arg(text(sub->size()), text(areaSize));
    auto* list = qobject_cast<TbaseMdizlfrm*>(sub->widget());
    if (!list)
        return {};
    DbGrid* grid = list->grid;
    const int shown = grid->viewport()->width();
    const int columns = grid->horizontalHeader()->length();
    if (columns > shown && sub->width() < areaSize.width())
        return QStringLiteral("opens at %1 showing %2 of its grid's %3 px")
            .arg(text(content))
            .arg(shown)
            .arg(columns);
    const int rows = grid->viewport()->height() / grid->verticalHeader()->defaultSectionSize();
    if (rows < 10 && sub->height() < areaSize.height())
        return QStringLiteral("opens at %1 showing %2 rows").arg(text(content)).arg(rows);
    return {};
}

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
        // The reminder opens by itself at login where it is switched on, at
        // its own size.
        QMdiSubWindow* remind = nullptr;
        for (QMdiSubWindow* sub : area->subWindowList())
            if (sub->widget()->objectName() == QLatin1String("TOth_Remindfrm"))
                remind = sub;
        QVERIFY(remind);
        QStringList sizeFaults;
        if (const QString fault = sizeFault(QStringLiteral("N94"), remind, area); !fault.isEmpty())
            sizeFaults << QStringLiteral("超限期提醒 at login ") + fault;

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
                if (const QString fault = sizeFault(name, sub, area); !fault.isEmpty())
                    sizeFaults << what + QLatin1Char(' ') + fault;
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
        QVERIFY2(sizeFaults.isEmpty(), qPrintable(sizeFaults.join(QLatin1Char('\n'))));
        closer.stop();
        SetDialogRunner({});
    }
};

QTEST_MAIN(TestMenuWalk)
#include "tst_menuwalk.moc"
