/*
 * Tests the navigation panel TDhfrm against a fake main menu. Each case sets the started and
 * report flags in the test database with setStarted, then calls open(), which builds the panel
 * with a lookup from component name to a FakeMenu action. The checks cover which tabs, pages,
 * strips and links show, where parts sit, and which menu action fires when a button, link or popup
 * entry is used. init gives every case a fresh ScriptedUi, TestDb and FakeMenu, and cleanup
 * destroys the panel first because its lookup holds a raw pointer into the menu. Some cases grab
 * the panel's pixels to check greyed and current-tab drawing, and save images when VELMORA_SHOTS
 * is set.
 */
#include "NavPanel.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QAction>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QtTest>

using namespace client;

// The main menu as the panel sees it: actions by component name, each
// writing its name into `clicked`.
struct FakeMenu
{
    // Owns the actions, and is the context object of their triggered connections, so the lambdas
    // are disconnected once the menu is destroyed.
    QMenu menu;
    // Names of triggered actions, in order. Tests compare the exact list, so a missing, extra or
    // repeated trigger fails.
    QStringList clicked;
    // The object name is set equal to the text because find and the panel's lookup go by
    // objectName.
    QAction* add(const QString& name)
    {
        QAction* a = menu.addAction(name);
        a->setObjectName(name);
        QObject::connect(a, &QAction::triggered, &menu, [this, name] { clicked << name; });
        return a;
    }
    // Returns nullptr for a name never added. The "no such item" rows depend on this, as does
    // ClickMenu("nosuchitem").
    QAction* find(const QString& name) { return menu.findChild<QAction*>(name); }
};

class TestNavPanel : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void panelSize_data();
    void panelSize();
    void tabsBeforeAndAfterStart_data();
    void tabsBeforeAndAfterStart();
    void stripShowsFourButtonsOfTheTab_data();
    void stripShowsFourButtonsOfTheTab();
    void operatorWithoutReportsSeesNoLinks_data();
    void operatorWithoutReportsSeesNoLinks();
    void buttonsAndLinksClickMenuItems_data();
    void buttonsAndLinksClickMenuItems();
    void disabledItemDoesNothingHiddenItemRuns();
    void popupMenusClickTheirItems();
    void salesPagePlaces();
    void openingPagePlaces();
    void helpLink();
    void linkHighlightFollowsMouse();
    void cannotBeClosed();
    void partsFollowTheirMenuItems_data();
    void partsFollowTheirMenuItems();
    void disabledPartsIgnoreTheMouse();
    void currentTabGlyphIsVisible_data();
    void currentTabGlyphIsVisible();
    void captionColourFollowsTheCurrentTab();

private:
    // Fixture objects rebuilt by init for every test function and every data row.
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<FakeMenu> menu;
    std::unique_ptr<TDhfrm> panel;
    // czyNoFind defaults to true, so with no second argument an operator gets no report links.
    void setStarted(bool started, bool czyNoFind = true);
    // 1014 x 621 is the size that salesPagePlaces and openingPagePlaces measure against.
    void open(int w = 1014, int h = 621);
};

void TestNavPanel::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    menu = std::make_unique<FakeMenu>();
    // Every name the panel's buttons, links and popups look up. A name left out makes its part
    // count as missing, so it is greyed. N158 is absent on purpose so helpLink can add it later.
    for (const char* n : {"N4",   "N18",  "N31",  "N167", "N168", "N48", "N42", "N43", "a2",
                          "N55",  "N44",  "N98",  "N118", "N38",  "N39", "N56", "N40", "N41",
                          "N103", "N163", "N164", "N166", "N23",  "N21", "N20", "N89", "N109",
                          "N117", "N1",   "a1",   "j2",   "x15",  "N85", "N92", "J1",  "x2"})
        menu->add(QLatin1String(n));
    // PubState is shared across cases, so the screen size is reset before every case.
    PubState.ScreenWidth = 1024;
    PubState.ScreenHeight = 768;
}

void TestNavPanel::cleanup()
{
    // The panel goes before the menu: its lookup lambda holds a raw FakeMenu pointer and would
    // dangle otherwise.
    panel.reset();
    menu.reset();
    db.reset();
    ui.reset();
}

void TestNavPanel::setStarted(bool started, bool czyNoFind)
{
    // Both flags are written and then posted together. A failing QVERIFY here only returns from
    // this helper, and the calling test keeps running.
    DmFrm->ADOSys.Set(Opt::IsSysStat, started ? 1 : 0);
    DmFrm->ADOSys.Set(Opt::IsCzyNofind, czyNoFind ? 1 : 0);
    QVERIFY(DmFrm->ADOSys.Post());
}

void TestNavPanel::open(int w, int h)
{
    // Copies the raw pointer into the lambda so it does not capture the test object.
    FakeMenu* m = menu.get();
    panel = std::make_unique<TDhfrm>([m](const QString& name) { return m->find(name); });
    panel->show();
    // If the window is never exposed, the failure returns from open only, leaving the caller to
    // work on a panel that is not shown.
    QVERIFY(QTest::qWaitForWindowExposed(panel.get()));
    // Resized after showing. processEvents then delivers the resize so layouts are settled before
    // any geometry check.
    panel->resize(w, h);
    QCoreApplication::processEvents();
}

void TestNavPanel::panelSize_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("panel");
    // Widths are 90% of the screen width, rounded (1024 * 0.9 = 921.6 → 922). Heights are 80% for
    // the 4:3 rows (768 * 0.8 = 614.4 → 614) and 85% for the others (1024 * 0.85 = 870.4 → 870).
    QTest::newRow("1024x768, 4:3") << QSize(1024, 768) << QSize(922, 614);
    QTest::newRow("1280x1024") << QSize(1280, 1024) << QSize(1152, 870);
    QTest::newRow("800x600, 4:3") << QSize(800, 600) << QSize(720, 480);
    QTest::newRow("1920x1080") << QSize(1920, 1080) << QSize(1728, 918);
    // A zero screen expects a default, invalid QSize.
    QTest::newRow("nothing") << QSize(0, 0) << QSize();
}

void TestNavPanel::panelSize()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, panel);
    QCOMPARE(TDhfrm::PanelSize(screen.width(), screen.height()), panel);
}

void TestNavPanel::tabsBeforeAndAfterStart_data()
{
    QTest::addColumn<bool>("started");
    QTest::newRow("not started") << false;
    QTest::newRow("started") << true;
}

void TestNavPanel::tabsBeforeAndAfterStart()
{
    QFETCH(bool, started);
    setStarted(started);
    open();
    QCOMPARE(panel->VersionLabel->text(), QStringLiteral("版本：2.1.1305"));
    QCOMPARE(panel->VersionShadow->text(), QStringLiteral("版本：2.1.1305"));
    // isVisibleTo checks visibility relative to the panel, so tabs hidden by the panel's own logic
    // are left out.
    QStringList shown;
    for (NavTab* t : panel->Tabs)
        if (t->isVisibleTo(panel.get()))
            shown << t->Caption->text();
    if (!started) {
        QCOMPARE(shown, (QStringList{"期初数据", "系统管理"}));
        // With only two tabs shown, the system tab moves up to y 86, the same top that the pages
        // use.
        QCOMPARE(panel->Tabs[TDhfrm::Sys]->y(), 86);
        QCOMPARE(panel->CurrentTab(), TDhfrm::Qc);
        QVERIFY(!panel->PanRight->isVisible());
        QVERIFY(!panel->PanZl->isVisible());
        QVERIFY(panel->BottomLine->isVisible());
    } else {
        // All eight tabs except the opening-data tab, which disappears once the ledger is started.
        QCOMPARE(shown.size(), 7);
        QVERIFY(!shown.contains(QStringLiteral("期初数据")));
        QCOMPARE(panel->CurrentTab(), TDhfrm::Xs);
        QVERIFY(panel->PanRight->isVisible());
        QVERIFY(panel->LinkLists[TDhfrm::Xs]->isVisible());
        QVERIFY(panel->PanZl->isVisible());
        QVERIFY(!panel->BottomLine->isVisible());
    }
    // Holds in both states: the current tab is marked and bold, and exactly one page is shown.
    QVERIFY(panel->Tabs[panel->CurrentTab()]->IsCurrent());
    QVERIFY(panel->Tabs[panel->CurrentTab()]->Caption->font().bold());
    QVERIFY(panel->Pages[panel->CurrentTab()]->isVisible());
    int pagesShown = 0;
    for (QWidget* p : panel->Pages)
        pagesShown += p->isVisible();
    QCOMPARE(pagesShown, 1);
}

void TestNavPanel::stripShowsFourButtonsOfTheTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("second");
    // The second column names the one strip button that changes per tab; the other three stay the
    // same.
    QTest::newRow("销售管理") << int(TDhfrm::Xs) << "khzl";
    QTest::newRow("采购管理") << int(TDhfrm::Cg) << "gyszl";
    QTest::newRow("仓库管理") << int(TDhfrm::Ck) << "ckzl";
    QTest::newRow("资金管理") << int(TDhfrm::Zj) << "zhzl";
    // An empty name marks a tab with no strip, where the bottom line shows instead.
    QTest::newRow("会员管理: no strip") << int(TDhfrm::Hy) << "";
}

void TestNavPanel::stripShowsFourButtonsOfTheTab()
{
    QFETCH(int, tab);
    QFETCH(QString, second);
    setStarted(true);
    open();
    panel->ChooseTab(TDhfrm::Tab(tab));
    if (second.isEmpty()) {
        QVERIFY(!panel->PanZl->isVisible());
        QVERIFY(panel->BottomLine->isVisible());
        return;
    }
    QStringList visible;
    for (const char* n : {"Goodszl", "khzl", "gyszl", "ckzl", "zhzl", "ygzl", "bmzl"})
        if (panel->Part(QLatin1String(n))->isVisible())
            visible << QLatin1String(n);
    QCOMPARE(visible, (QStringList{"Goodszl", second, "ygzl", "bmzl"}));
    // Strip width 643: q = R(128.6) = 129, c = R(70 / 4) = 18 (half to even).
    QCOMPARE(panel->PanZl->width(), 643);
    // After the first button at x 111, each following button is q = 129 further along: 240, 369,
    // 498.
    QCOMPARE(panel->Part(QStringLiteral("Goodszl"))->pos(), QPoint(111, 16));
    QCOMPARE(panel->Part(second)->x(), 240);
    QCOMPARE(panel->Part(QStringLiteral("ygzl"))->x(), 369);
    QCOMPARE(panel->Part(QStringLiteral("bmzl"))->x(), 498);
}

void TestNavPanel::operatorWithoutReportsSeesNoLinks_data()
{
    QTest::addColumn<int>("userMod");
    QTest::addColumn<bool>("noFind");
    QTest::addColumn<bool>("links");
    // UserMod 1 is an operator and 0 an administrator. Only an operator with the no-report flag
    // set loses the link column.
    QTest::newRow("operator, no reports") << 1 << true << false;
    QTest::newRow("operator, reports") << 1 << false << true;
    QTest::newRow("administrator") << 0 << true << true;
}

void TestNavPanel::operatorWithoutReportsSeesNoLinks()
{
    QFETCH(int, userMod);
    QFETCH(bool, noFind);
    QFETCH(bool, links);
    setStarted(true, noFind);
    PubState.UserMod = userMod;
    open();
    // Every started tab that has a link column is checked, not just the first.
    for (TDhfrm::Tab t : {TDhfrm::Xs, TDhfrm::Cg, TDhfrm::Ck, TDhfrm::Zj, TDhfrm::Hy}) {
        panel->ChooseTab(t);
        QCOMPARE(panel->PanRight->isVisible(), links);
    }
    // The flow-chart buttons still work.
    panel->ChooseTab(TDhfrm::Xs);
    // Assumes BTXSCK is a button. Hiding the links must not stop the flow chart from triggering
    // N43.
    static_cast<QAbstractButton*>(panel->Part(QStringLiteral("BTXSCK")))->click();
    QCOMPARE(menu->clicked, QStringList{QStringLiteral("N43")});
}

void TestNavPanel::buttonsAndLinksClickMenuItems_data()
{
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("item");
    // Each row maps a part to its menu item. A "link:<panel>:<index>" name picks a report link by
    // its panel and position.
    QTest::newRow("帐套设置") << "qcsetup"
                              << "N4";
    QTest::newRow("期初库存") << "btqcgoods"
                              << "N18";
    QTest::newRow("启用帐套") << "btsysstat"
                              << "N48";
    QTest::newRow("销售单") << "BTXSCK"
                            << "N43";
    QTest::newRow("销售即时库存") << "BtXSStock"
                                  << "a2";
    QTest::newRow("客户协议价") << "btkhxy"
                                << "N118";
    QTest::newRow("采购单") << "BtCgrk"
                            << "N39";
    QTest::newRow("受托入库单") << "Btgjrk"
                                << "N41";
    QTest::newRow("会员设置") << "HySet"
                              << "N109";
    QTest::newRow("月度经营状况表") << "btfx6"
                                    << "N117";
    QTest::newRow("密码修改") << "BtPass"
                              << "N1";
    QTest::newRow("商品资料") << "Goodszl"
                              << "N103";
    QTest::newRow("结算账户") << "zhzl"
                              << "N23";
    QTest::newRow("单据查询中心") << "link:FindXsPan:0"
                                  << "a1";
    QTest::newRow("业务员业绩分析表") << "link:FindXsPan:15"
                                      << "x15";
    QTest::newRow("资产负债分析表") << "link:FindZjPan:18"
                                    << "j2";
}

void TestNavPanel::buttonsAndLinksClickMenuItems()
{
    QFETCH(QString, part);
    QFETCH(QString, item);
    setStarted(true, false);
    open();
    // The mapping the panel reports must agree with what a real click triggers.
    QCOMPARE(panel->MenuOf(part), item);
    QWidget* w = panel->Part(part);
    QVERIFY(w);
    // Buttons are clicked directly. Links are not buttons and act on a left-button release, so
    // only a synthetic release at (5, 5) is sent, with no press before it.
    if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->click();
    } else {
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5),
                            w->mapToGlobal(QPointF(5, 5)), Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
    }
    QCOMPARE(menu->clicked, QStringList{item});
}

void TestNavPanel::disabledItemDoesNothingHiddenItemRuns()
{
    setStarted(true);
    open();
    menu->find(QStringLiteral("N43"))->setEnabled(false);
    menu->find(QStringLiteral("N39"))->setVisible(false);
    menu->find(QStringLiteral("N42"))->setEnabled(false);
    menu->find(QStringLiteral("N42"))->setVisible(false);
    // Four cases: disabled (ignored), hidden but enabled (runs), disabled and hidden (ignored),
    // and a name the menu lacks (ignored without failing).
    panel->ClickMenu(QStringLiteral("N43"));
    panel->ClickMenu(QStringLiteral("N39"));
    panel->ClickMenu(QStringLiteral("N42"));
    panel->ClickMenu(QStringLiteral("nosuchitem"));
    QCOMPARE(menu->clicked, QStringList{QStringLiteral("N39")});
}

void TestNavPanel::popupMenusClickTheirItems()
{
    setStarted(false);
    open();
    QStringList items1, items2;
    // Each popup entry keeps its menu item's name in its data.
    for (QAction* a : panel->PopupMenu1->actions())
        items1 << a->data().toString();
    for (QAction* a : panel->PopupMenu2->actions())
        items2 << a->data().toString();
    QCOMPARE(items1, (QStringList{"N103", "N166", "N163", "N164", "N23", "N20", "N21", "N89"}));
    QCOMPARE(items2, (QStringList{"N85", "N86", "N87", "N91", "N97", "N99", "N92"}));
    // Triggers the last entry of each popup, N89 and N92, both present in the fake menu.
    panel->PopupMenu1->actions().at(7)->trigger();
    panel->PopupMenu2->actions().at(6)->trigger();
    QCOMPARE(menu->clicked, (QStringList{"N89", "N92"}));
    QVERIFY(panel->MenuOf(QStringLiteral("btqczl")).isEmpty()); // opens the menu instead
}

void TestNavPanel::salesPagePlaces()
{
    setStarted(true);
    open(1014, 621);
    QWidget* page = panel->Pages[TDhfrm::Xs];
    // Page 643 x 423 beside the tab column and the link column, above the strip.
    QCOMPARE(page->geometry(), QRect(191, 86, 643, 423));
    auto at = [&](const char* n) { return panel->Part(QLatin1String(n))->pos(); };
    // Buttons 82 square: order top R(211.5) - 41 - R(42.3) = 129; e = R(80.375) = 80.
    QCOMPARE(at("BtXSDD"), QPoint(39, 129));
    // Columns step by 160 px: 39, 199, 359, 519.
    QCOMPARE(at("BTXSCK"), QPoint(199, 129));
    QCOMPARE(at("BtXSStock"), QPoint(359, 129));
    QCOMPARE(at("BtXSSKD"), QPoint(519, 44)); // R(105.75) - 41 - R(21.15)
    QCOMPARE(at("BtXSTH"), QPoint(519, 256)); // 212 + 106 - 41 - 21
    QCOMPARE(at("btwtdx"), QPoint(199, 282)); // 256 + R(25.6)
    QCOMPARE(at("btkhxy"), QPoint(39, 282));
    // Arrows 30 x 20 in the middle of the gaps, at the order button's middle.
    QCOMPARE(at("xsArrow1"), QPoint(121 + 39 - 15, 129 + 41 - 10)); // gap 121..199
    QCOMPARE(at("xsArrow3"), QPoint(199 + 41 - 10, 211 + 36 - 15)); // gap 211..282
}

void TestNavPanel::openingPagePlaces()
{
    setStarted(false);
    open(1014, 621);
    QWidget* page = panel->Pages[TDhfrm::Qc];
    // Before start there is no link column or strip, so the page reaches the panel's edges: 191 +
    // 823 = 1014 and 86 + 535 = 621.
    QCOMPARE(page->geometry(), QRect(191, 86, 823, 535));
    auto top = [&](const char* n) { return panel->Part(QLatin1String(n))->y(); };
    // R(267.5) - 82 = 186.
    QCOMPARE(top("btqczl"), 186);
    QCOMPARE(top("btsysstat"), 186);
    QCOMPARE(top("qcsetup"), 186);
    // This column steps by 92 (an 82 px button plus 10): 53, 145, 237, 329, with btqcys level with
    // nothing else.
    QCOMPARE(top("btqcys"), 145);
    QCOMPARE(top("btqcgoods"), 53);
    QCOMPARE(top("btqcyf"), 237);
    QCOMPARE(top("btqcbank"), 329);
    // The 20 px high arrow is centred on the button middle, 186 + 41.
    QCOMPARE(top("qcArrow"), 186 + 41 - 10);
    QCOMPARE(top("qcBracket1"), 186 + 41 - 150 + 20);
}

void TestNavPanel::helpLink()
{
    setStarted(true);
    open();
    // Called directly while N158 is missing, the handler reports the message through the scripted
    // UI.
    panel->othhelpClick();
    QCOMPARE(ui->lastInfo(), QStringLiteral("帮助文件损坏，请重新安装程序！"));
    menu->add(QStringLiteral("N158"));
    ui->clear();
    // Once N158 exists, releasing the mouse on the help link triggers it and makes no UI call.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
                        panel->othhelp->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(panel->othhelp, &release);
    QCOMPARE(menu->clicked, QStringList{QStringLiteral("N158")});
    QVERIFY(ui->calls.isEmpty());
    // The help link is anchored 65 px from the right edge of the top panel.
    QCOMPARE(panel->othhelp->x(), panel->PanTop->width() - 65);
}

void TestNavPanel::linkHighlightFollowsMouse()
{
    setStarted(true, false);
    open();
    QWidget* link = panel->Part(QStringLiteral("link:FindXsPan:3"));
    // Entering a link bolds it and shows the highlight bar 4 px above it.
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), link->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(link, &enter);
    QVERIFY(link->font().bold());
    QVERIFY(panel->LinkBars[TDhfrm::Xs]->isVisible());
    QCOMPARE(panel->LinkBars[TDhfrm::Xs]->y(), link->y() - 4);
    // A move over the bare page, not a leave event, is what clears the highlight, so the page
    // itself must track mouse moves.
    QMouseEvent move(QEvent::MouseMove, QPointF(3, 3),
                     panel->Pages[TDhfrm::Xs]->mapToGlobal(QPointF(3, 3)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(panel->Pages[TDhfrm::Xs], &move);
    QVERIFY(!link->font().bold());
    QVERIFY(!panel->LinkBars[TDhfrm::Xs]->isVisible());
}

void TestNavPanel::cannotBeClosed()
{
    setStarted(true);
    open();
    // close() returns false and the window stays up, so the panel refuses every close request.
    QVERIFY(!panel->close());
    QVERIFY(panel->isVisible());
}

namespace {
// Missing: the name was never added to the menu. HiddenEnabled: enabled but invisible, which still
// counts as wired.
enum class ItemState { Missing, Disabled, Enabled, HiddenEnabled };
} // namespace
// Needed so the custom enum can be a QTest data column and fetched with QFETCH.
Q_DECLARE_METATYPE(ItemState)

void TestNavPanel::partsFollowTheirMenuItems_data()
{
    struct Case
    {
        const char* name;
        const char* part;
        const char* item;
        ItemState state;
        bool live;
    };
    QTest::addColumn<QString>("part");
    QTest::addColumn<QString>("item");
    QTest::addColumn<ItemState>("state");
    QTest::addColumn<bool>("live");
    for (const Case& c : {
             // Missing rows use names (N50, x1) that init never adds.
             Case{"button, item wired", "BtXSDD", "N42", ItemState::Enabled, true},
             Case{"button, item not wired", "BTXSCK", "N43", ItemState::Disabled, false},
             Case{"button, no such item", "BtQtck", "N50", ItemState::Missing, false},
             Case{"button, hidden item wired", "BtCgrk", "N39", ItemState::HiddenEnabled, true},
             Case{"strip button, not wired", "khzl", "N163", ItemState::Disabled, false},
             Case{"link, wired", "link:FindXsPan:0", "a1", ItemState::Enabled, true},
             Case{"link, not wired", "link:FindXsPan:1", "a2", ItemState::Disabled, false},
             Case{"link, no such item", "link:FindXsPan:2", "x1", ItemState::Missing, false},
         })
        QTest::newRow(c.name) << QString::fromLatin1(c.part) << QString::fromLatin1(c.item)
                              << c.state << c.live;
}

void TestNavPanel::partsFollowTheirMenuItems()
{
    QFETCH(QString, part);
    QFETCH(QString, item);
    QFETCH(ItemState, state);
    QFETCH(bool, live);
    // Missing items have no action to set. Enabled and visible are set before the panel opens, so
    // it reads the initial state.
    if (QAction* a = menu->find(item)) {
        a->setEnabled(state == ItemState::Enabled || state == ItemState::HiddenEnabled);
        a->setVisible(state != ItemState::HiddenEnabled);
    }
    // Guards the table itself: a Missing row must name an action the fake menu lacks.
    QCOMPARE(menu->find(item) != nullptr, state != ItemState::Missing);
    setStarted(true, false);
    open();
    QWidget* w = panel->Part(part);
    QVERIFY(w);
    QCOMPARE(w->isEnabled(), live);
    // Live parts show a pointing hand; dead ones keep the arrow cursor.
    QCOMPARE(w->cursor().shape(), live ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Hidden items are skipped. Flipping a visible action after open must flip the part at once,
    // so the panel follows action changes live, not only at build time.
    if (QAction* a = menu->find(item); a && a->isVisible()) {
        // Wiring the window later brings the part to life at once, and the
        // other way round.
        a->setEnabled(!a->isEnabled());
        QCOMPARE(w->isEnabled(), !live);
    }
}

void TestNavPanel::disabledPartsIgnoreTheMouse()
{
    // Disables every PopupMenu1 entry as well, so btqczl has no live item.
    menu->find(QStringLiteral("N43"))->setEnabled(false); // "销售单" not wired
    menu->find(QStringLiteral("a2"))->setEnabled(false);  // "即时库存查询" not wired
    for (const char* n : {"N103", "N166", "N163", "N164", "N23", "N20", "N21", "N89"})
        menu->find(QLatin1String(n))->setEnabled(false);
    setStarted(true, false);
    open();
    auto* bill = qobject_cast<NavButton*>(panel->Part(QStringLiteral("BTXSCK")));
    QVERIFY(bill && !bill->isEnabled());
    QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), bill->mapToGlobal(QPointF(1, 1)));
    QCoreApplication::sendEvent(bill, &enter);
    // A disabled button stays unbolded on enter, and the click after it must trigger nothing
    // (checked below).
    QVERIFY(!bill->Bold());
    QTest::mouseClick(bill, Qt::LeftButton);

    QWidget* link = panel->Part(QStringLiteral("link:FindXsPan:1"));
    QCoreApplication::sendEvent(link, &enter);
    QVERIFY(!link->font().bold());
    // A dead link shows no highlight bar and ignores the release.
    QVERIFY(!panel->LinkBars[TDhfrm::Xs]->isVisible());
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), link->mapToGlobal(QPointF(5, 5)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(link, &release);
    QVERIFY(menu->clicked.isEmpty());

    // A context-menu button with no live item is greyed too; one live item
    // brings it back.
    setStarted(false);
    // FormShow rebuilds the panel for the not-started state without reopening it.
    panel->FormShow();
    QWidget* basics = panel->Part(QStringLiteral("btqczl"));
    QVERIFY(!basics->isEnabled());
    QVERIFY(!panel->PopupMenu1->actions().at(0)->isEnabled());
    // N89 is PopupMenu1's last entry. One live entry is enough to re-enable the button.
    menu->find(QStringLiteral("N89"))->setEnabled(true);
    QVERIFY(basics->isEnabled());
    QVERIFY(panel->PopupMenu1->actions().at(7)->isEnabled());

    // How it looks: the greyed caption against a live one.
    const QImage dead = bill->grab().toImage();
    const QImage alive = panel->Part(QStringLiteral("BtXSDD"))->grab().toImage();
    // Images are only saved when the environment variable names a folder.
    if (!qEnvironmentVariableIsEmpty("VELMORA_SHOTS")) {
        dead.save(qEnvironmentVariable("VELMORA_SHOTS") + QStringLiteral("/nav-disabled.png"));
        panel->grab().save(qEnvironmentVariable("VELMORA_SHOTS") + QStringLiteral("/nav.png"));
    }
    // Darkest grey in a band 20 to 3 px above the bottom, with 3 px side margins, where the
    // caption is drawn. It starts at 255, so an empty band reads as white.
    auto darkest = [](const QImage& img) {
        int d = 255;
        for (int y = img.height() - 20; y < img.height() - 3; ++y)
            for (int x = 3; x < img.width() - 3; ++x)
                d = std::min(d, qGray(img.pixel(x, y)));
        return d;
    };
    // A greyed caption must stay above 120, while a live one must reach below 100.
    QVERIFY2(darkest(dead) > 120, "disabled caption is grey");
    QVERIFY2(darkest(alive) < 100, "live caption is dark");
}

void TestNavPanel::currentTabGlyphIsVisible_data()
{
    QTest::addColumn<int>("tab");
    // Indexed by Tab value. It has eight names, one for each tab.
    static const char* names[] = {"期初数据", "销售管理", "采购管理", "仓库管理",
                                  "资金管理", "会员管理", "经营分析", "系统管理"};
    for (int t = 0; t < TDhfrm::TabCount; ++t)
        QTest::newRow(names[t]) << t;
}

void TestNavPanel::currentTabGlyphIsVisible()
{
    QFETCH(int, tab);
    setStarted(true, false);
    open();
    panel->ChooseTab(TDhfrm::Tab(tab));
    NavTab* t = panel->Tabs[tab];
    QVERIFY(t->IsCurrent());
    const QImage img = t->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("VELMORA_SHOTS"))
        img.save(qEnvironmentVariable("VELMORA_SHOTS") + QStringLiteral("/tab%1.png").arg(tab));
    // The glyph's middle (its picture sits in 8..44 x 5..38) holds both the
    // light strokes and something darker under them: not one flat colour.
    int lightest = 0, darkest = 255;
    // Samples 16..35 x 10..33, well inside the glyph's picture area.
    for (int y = 10; y < 34; ++y)
        for (int x = 16; x < 36; ++x) {
            const int g = qGray(img.pixel(x, y));
            lightest = std::max(lightest, g);
            darkest = std::min(darkest, g);
        }
    // More than 80 grey levels between the lightest and darkest sample means the glyph is not one
    // flat colour.
    QVERIFY2(lightest - darkest > 80,
             qPrintable(QStringLiteral("glyph contrast %1").arg(lightest - darkest)));
}

// The caption's letters as the tab shows them: the colour of its caption
// farthest from the tab's own colour beside the letters.
static QColor captionInk(NavTab* tab)
{
    const QImage img = tab->grab().toImage();
    const QRect caption = tab->Caption->geometry();
    // The ground colour is sampled 4 px inside the caption's right edge, at its vertical middle,
    // taken as background beside the letters.
    const QColor ground = img.pixelColor(caption.right() - 4, caption.center().y());
    QColor ink = ground;
    // Starting at -1 means the first pixel is always taken, so ink stays ground only for an empty
    // scan area.
    int far = -1;
    // Scans the caption minus 4 px margins, measuring each pixel's RGB distance from the ground.
    // With a strict comparison, the first of equally far pixels wins.
    for (int y = caption.top() + 4; y < caption.bottom() - 4; ++y)
        for (int x = caption.left(); x < caption.right() - 4; ++x) {
            const QColor c = img.pixelColor(x, y);
            const int d = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                          std::abs(c.blue() - ground.blue());
            if (d > far) {
                far = d;
                ink = c;
            }
        }
    return ink;
}

// The current tab's caption is light on its dark picture; the tab that was
// current before shows its caption dark again.
void TestNavPanel::captionColourFollowsTheCurrentTab()
{
    setStarted(true, false);
    open();
    panel->ChooseTab(TDhfrm::Xs);
    QVERIFY2(qGray(captionInk(panel->Tabs[TDhfrm::Xs]).rgb()) > 200,
             qPrintable(captionInk(panel->Tabs[TDhfrm::Xs]).name()));
    panel->ChooseTab(TDhfrm::Cg);
    QVERIFY2(qGray(captionInk(panel->Tabs[TDhfrm::Cg]).rgb()) > 200,
             qPrintable(captionInk(panel->Tabs[TDhfrm::Cg]).name()));
    // The previous current tab, Xs, must have gone back to dark letters.
    QVERIFY2(qGray(captionInk(panel->Tabs[TDhfrm::Xs]).rgb()) < 100,
             qPrintable(captionInk(panel->Tabs[TDhfrm::Xs]).name()));
}

// Creates the application object the widgets need and runs each private slot, with init and
// cleanup around each one.
QTEST_MAIN(TestNavPanel)
#include "tst_navpanel.moc"
