// The main window: start-up after the login, status bar, menus and their
// rights, closing, re-login.
#include "AppFixture.h"
#include "Base.h"
#include "Clerk.h"
#include "Connection.h"
#include "CostCommands.h"
#include "Dm.h"
#include "ElidedLabel.h"
#include "Engine.h"
#include "Fixture.h"
#include "IniFile.h"
#include "Login.h"
#include "LoginSeldb.h"
#include "LoginSetup.h"
#include "MainFrm.h"
#include "MainMenu.h"
#include "NavPanel.h"
#include "Oth_About.h"
#include "Paths.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QHash>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>

using namespace client;

using namespace AppFixture;

namespace {
// A child window that refuses to close (a bill with unsaved changes whose
// operator answered "cancel").
class StubbornChild : public QWidget
{
protected:
    // Ignoring the event keeps the window open, so closing this child fails; the closing and
    // re-login tests use it to stop the whole operation.
    void closeEvent(QCloseEvent* e) override { e->ignore(); }
};

// A child window that shows rows of the account set: it holds the
// connection for as long as it lives, as a window's data sets do.
class RowsChild : public QWidget
{
public:
    // The copy of the main connection handle lives as long as the widget; removing that connection
    // while it lives makes Qt warn about removeDatabase, which the closing test turns into a
    // failure.
    QSqlDatabase rows = MainDb();
};

// A child window that asks its operator once per close event (a bill asking
// whether to save).
class AskingChild : public QWidget
{
public:
    // Points at a counter owned by the test, which must outlive this widget.
    int* asked;
    explicit AskingChild(int* counter) : asked(counter) {}

protected:
    // Counts every close event and accepts it, so a test can tell whether the window was asked
    // once or more than once on its way out.
    void closeEvent(QCloseEvent* e) override
    {
        ++*asked;
        e->accept();
    }
};

// The paint events that the widgets of a page get, each widget's apart.
class PaintCount : public QObject
{
public:
    // Filtering on the application object sees the events of every widget; the destructor removes
    // the filter again, and copying is deleted so one filter is never removed twice.
    explicit PaintCount(QWidget* page) : m_page(page) { qApp->installEventFilter(this); }
    ~PaintCount() override { qApp->removeEventFilter(this); }
    PaintCount(const PaintCount&) = delete;
    PaintCount& operator=(const PaintCount&) = delete;

    // The paints of the widget painted most often.
    int most() const
    {
        // Starts at zero, so a page with no paint during the watch gives 0, which the settle loop
        // reads as still.
        int n = 0;
        for (const Painted& p : m_counts)
            n = std::max(n, p.times);
        return n;
    }
    // Which widgets painted how often, the most often painted first.
    QString busiest() const
    {
        // Sorts a copy by descending count and names at most the first five; counts 7, 3 and 1 are
        // listed in that order.
        QList<Painted> all = m_counts.values();
        std::sort(all.begin(), all.end(),
                  [](const Painted& a, const Painted& b) { return a.times > b.times; });
        QStringList text;
        for (qsizetype i = 0; i < all.size() && i < 5; ++i)
            text << QStringLiteral("%1 %2 times").arg(all[i].name).arg(all[i].times);
        return QStringLiteral("painted in two idle seconds: ") + text.join(QStringLiteral(", "));
    }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        // Only paint events of widgets are counted, and only while the page still exists.
        if (e->type() == QEvent::Paint && watched->isWidgetType() && m_page) {
            auto* w = static_cast<QWidget*>(watched);
            // The page itself and any widget below it count; paints of other windows are ignored.
            if (w == m_page || m_page->isAncestorOf(w)) {
                Painted& p = m_counts[w];
                // The readable name is built once, on a widget's first paint, from its class, its
                // object name and its parent's object name; later paints only raise the count.
                if (p.name.isEmpty())
                    p.name =
                        QStringLiteral("%1 %2 in %3")
                            .arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(),
                                 w->parentWidget() ? w->parentWidget()->objectName() : QString());
                ++p.times;
            }
        }
        // Returning false lets every event reach its widget, so watching never changes what gets
        // painted.
        return false;
    }

private:
    struct Painted
    {
        QString name;
        int times = 0;
    };
    // Guarded pointer: once the page is destroyed it reads null and counting stops.
    QPointer<QWidget> m_page;
    // One entry per painted widget, keyed by its address.
    QHash<const QObject*, Painted> m_counts;
};
} // namespace

// Each private slot is one test; QTest runs init before each and initTestCase and cleanupTestCase
// once around all of them. PubState, DmFrm and the menu targets are shared by all tests, so init
// resets them every time.
class TestMainWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    QSqlDatabase second; // another connection, for what the window wrote
    // Exit codes given to the end-process hook, in call order; a test that expects the program to
    // stop looks for a single 0.
    QList<int> endCodes;

    // The main connection of the test database's own object; after a re-login DmFrm can point at
    // another object, but this still reads the one that init installs.
    QSqlDatabase main() const { return db->dm->ADOConnMain; }
    // The texts recorded under "info" since the last clear, in order, which most tests compare as
    // a whole list.
    QStringList infos() const { return ui->texts(QStringLiteral("info")); }

    // Writes the account-set row with Autoid 1, and an empty nowDate is written as NULL. A failing
    // QVERIFY here returns only from this helper, so the calling test goes on with the failure
    // already recorded.
    void setAcct(bool started, const QString& nowDate, bool over, bool czyNofind)
    {
        QVERIFY(
            ExecSqlOn(main(),
                      QStringLiteral("UPDATE Sys_Setup SET IsSysStat=?, NowDate=?, Issysover=?, "
                                     "IsCzyNofind=? WHERE Autoid=1"),
                      {started ? 1 : 0, nowDate.isEmpty() ? QVariant() : QVariant(nowDate),
                       over ? 1 : 0, czyNofind ? 1 : 0}));
    }
    // Writes the settings row on the config connection: reminders, the exit backup hint and the
    // decimals count, which defaults to 2. Tests rely on init having set reminders off and the
    // hint on.
    void setWs(bool showTx, bool backupHint, int quanDian = 2)
    {
        QVERIFY(ExecSqlOn(db->dm->ADOConnConfig,
                          QStringLiteral("UPDATE Sys_SetupCF SET IsShowTX=?, IsOutBackUpHint=?, "
                                         "SetQuandian=? WHERE Autoid=1"),
                          {showTx ? 1 : 0, backupHint ? 1 : 0, quanDian}));
    }
    // Makes the process state match the op1 user added in initTestCase, with mode 1; init puts
    // Admin back before the next test.
    void asOperator()
    {
        PubState.Username = QStringLiteral("op1");
        PubState.UserMod = 1;
        PubState.UserModname = QStringLiteral("操作员");
    }
    // Runs the window's start-up through RunAction and returns its result; versionCheck expects
    // false when the database version does not match.
    bool show(TMainFrm& w)
    {
        return RunAction([&w] { w.FormShow(); });
    }

private slots:
    void initTestCase()
    {
        db = std::make_unique<TestDb>();
        ui = std::make_unique<ScriptedUi>();
        // A second, separate connection, so rows the window commits are read as another client
        // would see them.
        second = db->SecondConnection(QStringLiteral("mainwindow-second"));
        // The user that asOperator and both re-login tests stand for, with password pw1.
        AddUser(main(), QStringLiteral("op1"), QStringLiteral("pw1"), 1, QStringLiteral("操作员"));
        // Exit requests are recorded here instead of ending the run, so a test can check whether
        // the program would have stopped and with which code.
        SetEndProcessHook([this](int code) { endCodes << code; });
    }

    void cleanupTestCase()
    {
        // Ends any session a test left behind and points DmFrm back at the test database's object
        // before anything is torn down.
        ReleaseSession();
        SetDmFrm(db->dm.get());
        ClearMenuTargets();
        SetEndProcessHook({});
        // The handle to the second connection is dropped before the test database goes, so no copy
        // of it is still held when its connections are removed.
        second = QSqlDatabase();
        ui.reset();
        db.reset();
    }

    void init()
    {
        // Every test starts with no recorded calls, no queued answers, no exit codes and no menu
        // targets, since all of these outlive a single test.
        ui->clear();
        ui->answers.clear();
        endCodes.clear();
        ClearMenuTargets();
        ReleaseSession();
        SetDmFrm(db->dm.get());
        // PubState is global and tests change it, for example through asOperator or a re-login, so
        // all of it is rebuilt here from the test database's parameters with Admin in mode 0.
        PubState.DLtype = db->params.DLtype;
        PubState.ServerName = db->params.Server;
        PubState.DbUser = db->params.User;
        PubState.DbPass = db->params.Password;
        PubState.ZtDbname = db->dbname;
        PubState.ZtAcctnum = QString::number(db->acctnum);
        PubState.ZtAcctname = db->acctName;
        PubState.Username = QStringLiteral("Admin");
        PubState.UserMod = 0;
        PubState.UserModname = QStringLiteral("系统管理员");
        // The closing and version-mismatch tests close the main connection; it is reopened here so
        // every test starts connected.
        if (!db->dm->ADOConnMain.isOpen())
            db->dm->DataModuleCreate();
        QVERIFY(PubState.MainConnOk);
        // Defaults for every test: set not started, no current date, not carried over, restriction
        // flag on; reminders off, exit hint on, two decimals.
        setAcct(false, QString(), false, true);
        setWs(false, true);
        // Reloads the options after the rows above were changed, so the window sees this test's
        // values.
        db->dm->OpenOptions();
        // Rewrites the login settings for this set; reloginCancelledKeepsTheSession changes them
        // and relies on this reset.
        WriteSettings(*db, QString::number(db->acctnum), db->dbname, db->acctName);
    }

    // ---- start-up

    // Every item of the menus has a picture from the shipped icon set; the
    // menu bar's own entries have none.
    void menuItemsHavePictures()
    {
        TMainFrm w;
        for (const MenuItemDef& d : MainMenuItems()) {
            QAction* a = w.MenuAction(QString::fromLatin1(d.name));
            QVERIFY(a);
            // Only level-0 entries, the menu bar's own, have a null icon.
            QCOMPARE(a->icon().isNull(), d.level == 0);
        }
    }

    void showsTheAccountSetState_data()
    {
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("over");
        QTest::addColumn<QString>("period");
        QTest::addColumn<bool>("offersStart");
        QTest::addColumn<bool>("backupUsable");
        // A started set shows the month of NowDate 2013-09-01 as 2013-09; a carried-over set shows
        // its own text instead of a period and loses backup.
        QTest::newRow("not started") << false << false << "未启用" << true << true;
        QTest::newRow("started") << true << false << "2013-09" << false << true;
        QTest::newRow("carried over") << true << true << "已结转" << false << false;
    }

    void showsTheAccountSetState()
    {
        QFETCH(bool, started);
        QFETCH(bool, over);
        QFETCH(QString, period);
        QFETCH(bool, offersStart);
        QFETCH(bool, backupUsable);
        setAcct(started, QStringLiteral("2013-09-01"), over, true);
        QStringList ran;
        // Each target records its item's name, so the list shows both which targets ran and in
        // what order.
        for (const char* item : {"N8", "N9", "N10"})
            SetMenuTarget(QString::fromLatin1(item),
                          [&ran, item] { ran << QString::fromLatin1(item); });
        TMainFrm w;
        QVERIFY(show(w));
        QVERIFY(endCodes.isEmpty());
        QCOMPARE(w.sbrUser->text(), QStringLiteral("用户：Admin/系统管理员"));
        QCOMPARE(
            w.sbrZt->text(),
            QStringLiteral("帐套：%1/%2  期间：%3").arg(db->acctnum).arg(db->acctName, period));
        QCOMPARE(w.MenuAction(QStringLiteral("N48"))->isVisible(), offersStart);
        QCOMPARE(w.MenuAction(QStringLiteral("N8"))->isEnabled(), backupUsable);
        // Restore and repair are hidden, but a click by code reaches them
        // only while they are usable.
        for (const char* item : {"N8", "N9", "N10"})
            w.MenuAction(QString::fromLatin1(item))->trigger();
        const QStringList all{QStringLiteral("N8"), QStringLiteral("N9"), QStringLiteral("N10")};
        // Either all three ran, in order, or none did.
        QCOMPARE(ran, backupUsable ? all : QStringList());
        QCOMPARE(w.windowTitle(), QStringLiteral("DorvaneTrq-2.1.1305"));
    }

    void statusRoutineFollowsTheOpenOptions()
    {
        // What a month-end close does: change the open row, then rewrite the panel.
        setAcct(true, QStringLiteral("2013-09-01"), false, true);
        TMainFrm w;
        QVERIFY(show(w));
        // Only the open options change, not the table; the refreshed panel must come from them, so
        // 2013-10-01 shows as the period 2013-10.
        DmFrm->ADOSys.Set(Opt::NowDate, QStringLiteral("2013-10-01"));
        RefreshZtStatus();
        QVERIFY(w.sbrZt->text().endsWith(QStringLiteral("  期间：2013-10")));
    }

    void statusBarPanelWidths()
    {
        TMainFrm w;
        w.resize(1020, 600);
        // Shown first so the status bar has its real width when the start-up sizes the panels.
        w.show();
        QVERIFY(show(w));
        const int bar = w.statusBar()->width();
        QCOMPARE(w.sbrTitle->width(), 220);
        // For a 1004-pixel bar the user panel is nearbyint((1004 - 320) / 2.0) = 342 pixels, and
        // the account panel is just as wide.
        QCOMPARE(w.sbrUser->width(), int(std::nearbyint((bar - 320) / 2.0)));
        QCOMPARE(w.sbrZt->width(), w.sbrUser->width());
    }

    // A long account-set or user name is shortened in its panel; the
    // period stays in view, and the panel's tooltip holds the whole text.
    void statusBarKeepsThePeriodInView()
    {
        setAcct(true, QStringLiteral("2013-09-01"), false, true);
        // A name repeated 30 times cannot fit in a 1024-pixel window, so the labels must elide.
        PubState.ZtAcctname = QStringLiteral("华东\"长江\"贸易有限公司").repeated(30);
        PubState.Username = QStringLiteral("longuser").repeated(20);
        TMainFrm w;
        w.resize(1024, 700);
        w.show();
        // Waits until the window is on screen so the labels have their real geometry when
        // measured.
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QVERIFY(show(w));
        const int statusWidth = w.statusBar()->width();
        struct Panel
        {
            ElidedLabel* label;
            QString start, end, whole;
        };
        const QString zt = QStringLiteral("帐套：") + PubState.ZtAcctnum + QLatin1Char('/') +
                           PubState.ZtAcctname + QStringLiteral("  期间：2013-09");
        const QString user =
            QStringLiteral("用户：") + PubState.Username + QStringLiteral("/系统管理员");
        // The account panel keeps its prefix and its period, with the ellipsis just before the
        // period; the user panel keeps its prefix and ends in the ellipsis.
        for (const Panel& p :
             {Panel{w.sbrZt, QStringLiteral("帐套："), QStringLiteral("…  期间：2013-09"), zt},
              Panel{w.sbrUser, QStringLiteral("用户："), QStringLiteral("…"), user}}) {
            const QString shown = p.label->ShownText();
            QVERIFY2(shown.startsWith(p.start) && shown.endsWith(p.end), qPrintable(shown));
            // The shown text must fit inside the label's contents, and the label must end inside
            // the status bar.
            QVERIFY2(p.label->fontMetrics().horizontalAdvance(shown) <=
                         p.label->contentsRect().width(),
                     qPrintable(shown));
            QVERIFY(p.label->geometry().right() < statusWidth);
            QCOMPARE(Clerk::Rendered(p.label->toolTip()), p.whole);
        }
    }

    void reportMenuByRole_data()
    {
        QTest::addColumn<bool>("operatorRole");
        QTest::addColumn<bool>("czyNofind");
        QTest::addColumn<bool>("visible");
        // N35 is hidden only for an operator while the restriction flag is set; an administrator
        // sees it either way.
        QTest::newRow("operator, restricted") << true << true << false;
        QTest::newRow("operator, free") << true << false << true;
        QTest::newRow("administrator, restricted") << false << true << true;
    }

    void reportMenuByRole()
    {
        QFETCH(bool, operatorRole);
        QFETCH(bool, czyNofind);
        QFETCH(bool, visible);
        setAcct(true, QStringLiteral("2013-09-01"), false, czyNofind);
        if (operatorRole)
            asOperator();
        TMainFrm w;
        QVERIFY(show(w));
        QCOMPARE(w.MenuAction(QStringLiteral("N35"))->isVisible(), visible);
    }

    void backupOnlyForADatabaseOnThisPc_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("server");
        QTest::addColumn<bool>("local");
        // A port suffix is ignored, "(local)" matches only in lower case, and modes w and f count
        // as local whatever the server text.
        QTest::newRow("loopback address") << "s"
                                          << "127.0.0.1" << true;
        QTest::newRow("loopback with port") << "s"
                                            << "127.0.0.1:5433" << true;
        QTest::newRow("local name") << "s"
                                    << "(local)" << true;
        QTest::newRow("local name in upper case") << "s"
                                                  << "(LOCAL)" << false;
        QTest::newRow("dot") << "s"
                             << "." << true;
        QTest::newRow("localhost") << "s"
                                   << "localhost:5432" << true;
        QTest::newRow("remote server") << "s"
                                       << "db.example.com" << false;
        QTest::newRow("remote address") << "s"
                                        << "192.168.1.20" << false;
        QTest::newRow("local socket") << "w"
                                      << "/var/run/postgresql" << true;
        QTest::newRow("data folder") << "f"
                                     << "/home/x/data" << true;
    }

    void backupOnlyForADatabaseOnThisPc()
    {
        QFETCH(QString, mode);
        QFETCH(QString, server);
        QFETCH(bool, local);
        ConnParams p;
        p.DLtype = mode;
        p.Server = server;
        // The same rule is checked twice: once on bare connection parameters, once through the
        // window's start-up.
        QCOMPARE(IsLocalDbServer(p), local);

        // The main window follows it when it shows.
        PubState.DLtype = mode;
        PubState.ServerName = server;
        TMainFrm w;
        QVERIFY(show(w));
        QCOMPARE(w.MenuAction(QStringLiteral("N8"))->isVisible(), local);
    }

    void showLogsTheLoginAndReadsTheDecimals()
    {
        setWs(false, true, 3);
        // Counted through the second connection, so only rows the window has committed are seen.
        const int before = LogRows(second, QStringLiteral("登录系统"));
        TMainFrm w;
        QVERIFY(show(w));
        QCOMPARE(LogRows(second, QStringLiteral("登录系统")), before + 1);
        QSqlQuery q(second);
        // The newest log row must name the user, the account set and this PC.
        QVERIFY(q.exec(QStringLiteral("SELECT Username, Rem, Pcname FROM Sys_logs "
                                      "ORDER BY Autoid DESC LIMIT 1")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("Admin"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("帐套：") + db->acctName);
        QCOMPARE(q.value(2).toString(), PubState.PcName);
        // The decimals count written by setWs is read at start-up.
        QCOMPARE(PubState.QuanDian, 3);
        QVERIFY(PubState.ChildWidth > 0);
    }

    void versionCheck_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("message");
        // An older and a newer database version each get their own message; " 1304 " shows that
        // blanks around the stored version are ignored.
        QTest::newRow("older database")
            << "1303"
            << "所选帐套数据库版本比程序版本低！\n\n请联系管理员升级帐套数据库！";
        QTest::newRow("newer database") << "1305"
                                        << "当前程序版本较低，请升级本客户端程序！";
        QTest::newRow("blank-padded match") << " 1304 "
                                            << "";
    }

    void versionCheck()
    {
        QFETCH(QString, version);
        QFETCH(QString, message);
        QVERIFY(ExecSqlOn(main(),
                          QStringLiteral("UPDATE Sys_Version SET SysVernum=? WHERE Autoid=1"),
                          {version}));
        const int logins = LogRows(second, QStringLiteral("登录系统"));
        const int exits = LogRows(second, QStringLiteral("退出系统"));
        bool finished;
        {
            // The window is destroyed at the end of this block, before the checks, so its own
            // teardown is part of what is checked.
            TMainFrm w;
            finished = show(w);
        }
        const bool mismatch = !message.isEmpty();
        QCOMPARE(finished, !mismatch);
        QCOMPARE(infos(), mismatch ? QStringList{message} : QStringList());
        // A mismatch asks for exit code 0 and closes the main connection; a login row is still
        // written, but no exit row.
        QCOMPARE(endCodes, mismatch ? QList<int>{0} : QList<int>());
        QCOMPARE(db->dm->ADOConnMain.isOpen(), !mismatch);
        QCOMPARE(LogRows(second, QStringLiteral("登录系统")), logins + 1);
        QCOMPARE(LogRows(second, QStringLiteral("退出系统")), exits);
        // Put back through the second connection, because after a mismatch the main connection is
        // closed until the next init.
        QVERIFY(ExecSqlOn(second,
                          QStringLiteral("UPDATE Sys_Version SET SysVernum=? WHERE Autoid=1"),
                          {QStringLiteral("1304")}));
    }

    void reminderOpensOnceTheWindowIsUp_data()
    {
        QTest::addColumn<bool>("showTx");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("opened");
        // The reminder item opens only when reminders are on and the set is started.
        QTest::newRow("reminders on, started") << true << true << 1;
        QTest::newRow("reminders on, not started") << true << false << 0;
        QTest::newRow("reminders off") << false << true << 0;
    }

    void reminderOpensOnceTheWindowIsUp()
    {
        QFETCH(bool, showTx);
        QFETCH(bool, started);
        QFETCH(int, opened);
        setAcct(started, QStringLiteral("2013-09-01"), false, true);
        setWs(showTx, true);
        int count = 0;
        SetMenuTarget(QStringLiteral("N94"), [&count] { ++count; });
        TMainFrm w;
        QVERIFY(show(w));
        // Still zero right after start-up, because the opening waits for the next round of event
        // processing.
        QCOMPARE(count, 0); // not while the window is still being shown
        QCoreApplication::processEvents();
        QCOMPARE(count, opened);
    }

    // ---- menu items

    void rightsOfAMenuItem_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("isRun"); // "-" for no rights row
        QTest::addColumn<bool>("refused");
        // Stored rights values: the refusal mark refuses even with blanks around it; the allowed
        // and not-applicable marks, or no row at all, let the item open; Admin is never refused.
        QTest::newRow("denied") << "op1"
                                << "ㄨ" << true;
        QTest::newRow("denied, with blanks") << "op1"
                                             << " ㄨ " << true;
        QTest::newRow("allowed") << "op1"
                                 << "√" << false;
        QTest::newRow("not applicable") << "op1"
                                        << "○" << false;
        QTest::newRow("no rights row") << "op1"
                                       << "-" << false;
        QTest::newRow("Admin opens everything") << "Admin"
                                                << "ㄨ" << false;
    }

    void rightsOfAMenuItem()
    {
        QFETCH(QString, user);
        QFETCH(QString, isRun);
        QFETCH(bool, refused);
        // Removes earlier rows for this key, except Admin's, so each row starts with only what it
        // sets.
        ExecSqlOn(main(), QStringLiteral("DELETE FROM Sys_UserMod WHERE Modtype=? AND Username<>?"),
                  {QStringLiteral("CGRK"), QStringLiteral("Admin")});
        if (isRun != QLatin1String("-"))
            SetRight(main(), user, QStringLiteral("CGRK"), isRun);
        if (user == QLatin1String("op1"))
            asOperator();
        int opened = 0;
        SetMenuTarget(QStringLiteral("N39"), [&opened] { ++opened; });
        TMainFrm w;
        QVERIFY(show(w));
        // Start-up messages are cleared so that only the click's messages are compared.
        ui->clear();
        w.MenuAction(QStringLiteral("N39"))->trigger();
        QCOMPARE(opened, refused ? 0 : 1);
        QCOMPARE(infos(),
                 refused ? QStringList{QStringLiteral("您无权操作该功能！")} : QStringList());
        // Admin's right is put back for later tests.
        SetRight(main(), QStringLiteral("Admin"), QStringLiteral("CGRK"), QStringLiteral("√"));
    }

    void everyItemWithAKeyChecksIt()
    {
        // An operator denied everything: whatever a module wires, its menu
        // item refuses before opening.
        QStringList keyed;
        // Every item that is not a submenu and has a non-empty rights key gets a refusal for op1.
        for (const MenuItemDef& d : MainMenuItems())
            if (!d.submenu && *d.rightKey) {
                SetRight(main(), QStringLiteral("op1"), QString::fromLatin1(d.rightKey),
                         QStringLiteral("ㄨ"));
                keyed << QString::fromLatin1(d.name);
            }
        // Guards against an empty item list, for which every check below would pass.
        QVERIFY(keyed.size() > 100);
        setAcct(true, QStringLiteral("2013-09-01"), false, false);
        asOperator();
        QStringList opened;
        // Every keyed item gets a target, so a disabled item cannot be why it did not open.
        for (const QString& item : keyed)
            SetMenuTarget(item, [&opened, item] { opened << item; });
        TMainFrm w;
        QVERIFY(show(w));
        ui->clear();
        for (const QString& item : keyed)
            w.MenuAction(item)->trigger();
        QCOMPARE(opened, QStringList());
        // One refusal message per item.
        QCOMPARE(infos().size(), keyed.size());
        // Removes op1's rows, so later tests find no rights row for op1, which lets items open.
        QVERIFY(ExecSqlOn(main(), QStringLiteral("DELETE FROM Sys_UserMod WHERE Username=?"),
                          {QStringLiteral("op1")}));
    }

    void itemsWithoutATargetAreDisabled()
    {
        TMainFrm w;
        QVERIFY(show(w));
        QAction* n39 = w.MenuAction(QStringLiteral("N39"));
        // No target is wired for N39 yet, so the item is disabled and a click asks and shows
        // nothing.
        QVERIFY(!n39->isEnabled());
        ui->clear();
        n39->trigger();
        QVERIFY(ui->calls.isEmpty());
        // Wiring the module later enables the item in the open window.
        int opened = 0;
        // Enabled state follows the targets live, without a new window.
        SetMenuTarget(QStringLiteral("N39"), [&opened] { ++opened; });
        QVERIFY(n39->isEnabled());
        n39->trigger();
        QCOMPARE(opened, 1);
        // The window's own commands are there from the start.
        for (const char* own : {"Cxdl", "N16", "N162", "N158", "N156", "N165", "N95", "N96"})
            QVERIFY2(w.MenuAction(QString::fromLatin1(own))->isEnabled(), own);
    }

    void hiddenItemsStillRunWhenClickedByCode()
    {
        int opened = 0;
        SetMenuTarget(QStringLiteral("N101"), [&opened] { ++opened; });
        TMainFrm w;
        QVERIFY(show(w));
        QAction* n101 = w.MenuAction(QStringLiteral("N101"));
        // Hidden, yet with a target wired a click by code still runs it.
        QVERIFY(!n101->isVisible());
        n101->trigger();
        QCOMPARE(opened, 1);
    }

    void stockQueryUnderStockReportsIsTheTopLevelOne()
    {
        TMainFrm w;
        QVERIFY(show(w));
        // k1 follows a2's target: disabled while a2 has none, enabled and opening it once a2 is
        // wired.
        QVERIFY(!w.MenuAction(QStringLiteral("k1"))->isEnabled());
        int opened = 0;
        SetMenuTarget(QStringLiteral("a2"), [&opened] { ++opened; });
        QVERIFY(w.MenuAction(QStringLiteral("k1"))->isEnabled());
        w.MenuAction(QStringLiteral("k1"))->trigger();
        QCOMPARE(opened, 1);
        // ... with the rights of that item.
        SetRight(main(), QStringLiteral("op1"), QStringLiteral("ck_jsstock"), QStringLiteral("ㄨ"));
        asOperator();
        w.MenuAction(QStringLiteral("k1"))->trigger();
        QCOMPARE(opened, 1);
        QCOMPARE(infos(), QStringList{QStringLiteral("您无权操作该功能！")});
    }

    void ownChecksOfItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("operatorRole");
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("runs");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("wait");
        QTest::addColumn<QStringList>("told");

        // answer is the reply to a yes/no question, 1 for yes and 0 for no; runs says whether the
        // target ran; question, wait and told are the expected texts, and an empty one means none.
        const QString notStarted = QStringLiteral("帐套尚未启用！");
        // N48 refuses an operator; N12 needs a started set; N17, N14 and N105 check for a started
        // set before asking, and run only after a yes.
        QTest::newRow("start account set, operator")
            << "N48" << true << false << 0 << false << ""
            << ""
            << QStringList{QStringLiteral("您的权限不够！只有管理员或系统管理员可以启用帐套！")};
        QTest::newRow("start account set, administrator")
            << "N48" << false << false << 0 << true << ""
            << "" << QStringList();
        QTest::newRow("month-end close, not started")
            << "N12" << false << false << 0 << false << ""
            << "" << QStringList{QStringLiteral("当前帐套未启用")};
        QTest::newRow("month-end close, started") << "N12" << false << true << 0 << true << ""
                                                  << "" << QStringList();
        QTest::newRow("goods costs, not started") << "N17" << false << false << 1 << false << ""
                                                  << "" << QStringList{notStarted};
        QTest::newRow("goods costs, confirmed")
            << "N17" << false << true << 1 << true << "是否重新核算商品成本？"
            << "" << QStringList{QStringLiteral("商品成本核算完成！")};
        QTest::newRow("goods costs, declined")
            << "N17" << false << true << 0 << false << "是否重新核算商品成本？"
            << "" << QStringList();
        QTest::newRow("balances, not started") << "N14" << false << false << 1 << false << ""
                                               << "" << QStringList{notStarted};
        QTest::newRow("balances, confirmed")
            << "N14" << false << true << 1 << true << "确定要重算往来余额?"
            << "正在重算往来余额......" << QStringList{QStringLiteral("重算完成！")};
        QTest::newRow("member balances, not started")
            << "N105" << false << false << 1 << false << ""
            << "" << QStringList{notStarted};
        QTest::newRow("member balances, confirmed")
            << "N105" << false << true << 1 << true << "确定重算会员余额吗！？"
            << "正在重算会员余额......" << QStringList{QStringLiteral("重算完成")};
        QTest::newRow("member balances, declined")
            << "N105" << false << true << 0 << false << "确定重算会员余额吗！？"
            << "" << QStringList();
    }

    void ownChecksOfItems()
    {
        QFETCH(QString, item);
        QFETCH(bool, operatorRole);
        QFETCH(bool, started);
        QFETCH(int, answer);
        QFETCH(bool, runs);
        QFETCH(QString, question);
        QFETCH(QString, wait);
        QFETCH(QStringList, told);
        setAcct(started, QStringLiteral("2013-09-01"), false, true);
        if (operatorRole)
            asOperator();
        int ran = 0;
        SetMenuTarget(item, [&ran] { ++ran; });
        TMainFrm w;
        QVERIFY(show(w));
        ui->clear();
        // The answer is queued before the click, for the question the item may ask.
        ui->answer(answer);
        w.MenuAction(item)->trigger();
        QCOMPARE(ran, runs ? 1 : 0);
        QCOMPARE(infos(), told);
        const QStringList asked = ui->texts(QStringLiteral("msgbox"));
        QCOMPARE(asked, question.isEmpty() ? QStringList() : QStringList{question});
        // The question is asked with yes and no buttons.
        if (!question.isEmpty())
            QCOMPARE(ui->calls.first().a, int(MsgButtons::YesNo));
        QCOMPARE(ui->texts(QStringLiteral("wait")),
                 wait.isEmpty() ? QStringList() : QStringList{wait});
    }

    // Another program holds the write lock of the embedded set while the
    // client logs in; it lets go a moment later.
    void loginLogWaitsForABusySet()
    {
        // The test needs SQLite's whole-database write lock, which PostgreSQL lacks.
        if (TestDb::UsingPg())
            QSKIP("a server database has no whole-database write lock");
        const int logins = LogRows(second, QStringLiteral("登录系统"));
        QSqlQuery lock(second);
        // BEGIN IMMEDIATE takes the write lock on the second connection, so the window's login row
        // cannot be written until it is released.
        QVERIFY(lock.exec(QStringLiteral("BEGIN IMMEDIATE")));
        bool released = false;
        // Runs only if the window's event loop keeps running during the wait.
        QTimer::singleShot(300, [&] {
            QSqlQuery(second).exec(QStringLiteral("ROLLBACK"));
            released = true;
        });
        TMainFrm w;
        // Cleared after the window is built, so only what start-up shows is compared.
        ui->clear();
        QVERIFY(show(w));
        QVERIFY(released);
        QCOMPARE(ui->texts(QStringLiteral("wait")),
                 QStringList{QStringLiteral("正在登陆，请稍后...")});
        // The login row is written once, after the lock is gone.
        QCOMPARE(LogRows(second, QStringLiteral("登录系统")), logins + 1);
    }

    void recomputeDoneOnlyAfterTheWork_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("wired");
        // Each recompute item is tried with no routine and with a routine that stops half-way.
        for (const char* item : {"N17", "N14", "N105"}) {
            QTest::addRow("%s, no routine", item) << QString::fromLatin1(item) << false;
            QTest::addRow("%s, routine stops", item) << QString::fromLatin1(item) << true;
        }
    }

    void recomputeDoneOnlyAfterTheWork()
    {
        QFETCH(QString, item);
        QFETCH(bool, wired);
        setAcct(true, QStringLiteral("2013-09-01"), false, true);
        // No item has a target unless this row wires one.
        ClearMenuTargets();
        if (wired)
            SetMenuTarget(item, [] { throw SilentAbort(); }); // stopped half-way
        TMainFrm w;
        QVERIFY(show(w));
        ui->clear();
        // Yes is queued for the confirmation question.
        ui->answer(1);
        w.MenuClick(item); // as code would, even while the item is disabled
        // No completion message either way; with no routine at all nothing is asked or shown.
        QCOMPARE(infos(), QStringList());
        if (!wired)
            QVERIFY(ui->calls.isEmpty());
    }

    // ---- closing

    void closing_data()
    {
        QTest::addColumn<bool>("hint");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("childRefuses");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("asked");
        // The exit question is asked only when the backup hint is on; a cancel or a refusing child
        // keeps the window open, and a refusing child blocks closing even without a question.
        QTest::newRow("asked and confirmed") << true << 1 << false << true << true;
        QTest::newRow("asked and cancelled") << true << 0 << false << false << true;
        QTest::newRow("not asked") << false << 0 << false << true << false;
        QTest::newRow("a child window refuses") << true << 1 << true << false << true;
        QTest::newRow("a child refuses, not asked") << false << 0 << true << false << false;
    }

    void closing()
    {
        QFETCH(bool, hint);
        QFETCH(int, answer);
        QFETCH(bool, childRefuses);
        QFETCH(bool, closed);
        QFETCH(bool, asked);
        setWs(false, hint);
        const int exits = LogRows(second, QStringLiteral("退出系统"));
        TMainFrm w;
        // Shown so that close() acts on a visible window; show(w) then runs the start-up.
        w.show();
        QVERIFY(show(w));
        QPointer<QWidget> plain = new RowsChild;
        // This child holds a handle to the main connection until it is destroyed.
        AddMdiChild(plain);
        // The windows go before the connections they read: a clean exit
        // prints nothing.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("removeDatabase")));
        // The refusing child is not tracked; its refusal alone must make close() return false.
        if (childRefuses)
            AddMdiChild(new StubbornChild);
        ui->clear();
        // The queued answer is given to the exit question if one is asked.
        ui->answer(answer);
        QCOMPARE(w.close(), closed);
        QCOMPARE(ui->texts(QStringLiteral("msgdlg")),
                 asked ? QStringList{QStringLiteral("      确认退出系统吗？")} : QStringList());
        // One exit row, and closed connections, only when the window really closed.
        QCOMPARE(LogRows(second, QStringLiteral("退出系统")), exits + (closed ? 1 : 0));
        QCOMPARE(db->dm->ADOConnMain.isOpen(), !closed);
        QCOMPARE(db->dm->ADOConnConfig.isOpen(), !closed);
        // The question comes first: a cancelled exit keeps every window open.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (asked && answer != 1)
            QVERIFY(plain && !plain->isHidden());
        if (closed)
            QVERIFY(!plain);
    }

    void altF4DoesNotClose()
    {
        TMainFrm w;
        w.show();
        QVERIFY(show(w));
        // A yes is queued; if Alt+F4 asked the exit question, it would be confirmed and recorded.
        ui->answer(1);
        QTest::keyClick(&w, Qt::Key_F4, Qt::AltModifier);
        QVERIFY(w.isVisible());
        // Nothing was asked at all, and the window is still visible.
        QVERIFY(ui->calls.isEmpty());
    }

    // ---- re-login

    void reloginCancelledKeepsTheSession()
    {
        // The set was renamed since: the dialog shows the new name, the
        // running session keeps its own until a login succeeds.
        WriteSettings(*db, QString::number(db->acctnum), db->dbname, QStringLiteral("改名帐套"));
        TMainFrm w;
        QVERIFY(show(w));
        QList<QPointer<QWidget>> children;
        for (int i = 0; i < 3; ++i) {
            children << new QWidget;
            AddMdiChild(children.last());
        }
        TDmFrm* const session = DmFrm;
        const ProcessState before = PubState;
        const QString userPanel = w.sbrUser->text(), ztPanel = w.sbrZt->text();
        const int logins = LogRows(second, QStringLiteral("登录系统"));
        int childrenOpenAtLogin = -1;

        // Replaces the login step: counts the children still open when it runs, then drives the
        // dialog with a wrong password and closes it.
        w.LoginRunner = [&](const QString& callFrom, bool relogin) {
            childrenOpenAtLogin = 0;
            for (const auto& c : children)
                if (c && !c->isHidden())
                    ++childrenOpenAtLogin;
            return ShowLoginWith(callFrom, relogin, [](TLoginfrm& f) {
                QVERIFY(f.ReloginMode);
                f.show();
                f.Username->setText(QStringLiteral("op1"));
                f.pass->setText(QStringLiteral("wrong"));
                f.btentClick(); // an attempt that got as far as the user check
                f.btcloseClick();
            });
        };
        // Starts the re-login as the menu command does.
        w.CxdlClick();

        // The windows stay open through a cancelled re-login.
        QCOMPARE(childrenOpenAtLogin, 3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& c : children)
            QVERIFY(c && !c->isHidden());
        QCOMPARE(infos(), QStringList{QStringLiteral("用户名或密码错误！")});
        QVERIFY(endCodes.isEmpty());
        // The same session object stays, and its connection still answers queries.
        QCOMPARE(DmFrm, session);
        QVERIFY(DmFrm->ADOConnMain.isOpen());
        QVERIFY(
            ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT COUNT(*) FROM Sys_Users")).toInt() >
            0);
        // The state copied before the re-login is compared field by field; none of these fields
        // changed.
        QCOMPARE(PubState.Username, before.Username);
        QCOMPARE(PubState.DLtype, before.DLtype);
        QCOMPARE(PubState.ServerName, before.ServerName);
        QCOMPARE(PubState.DbPass, before.DbPass);
        QCOMPARE(PubState.ZtDbname, before.ZtDbname);
        QCOMPARE(PubState.ZtAcctname, before.ZtAcctname);
        QCOMPARE(w.sbrUser->text(), userPanel);
        QCOMPARE(w.sbrZt->text(), ztPanel);
        // A failed attempt writes no login row.
        QCOMPARE(LogRows(second, QStringLiteral("登录系统")), logins);
    }

    void reloginAsAnotherOperator()
    {
        TMainFrm w;
        QVERIFY(show(w));
        QList<QPointer<QWidget>> children;
        for (int i = 0; i < 3; ++i) {
            children << new QWidget;
            AddMdiChild(children.last());
        }
        int asked = 0;
        // This child counts its close events, so a second ask would show.
        children << new AskingChild(&asked);
        AddMdiChild(children.last());
        TDmFrm* const session = DmFrm;
        const int logins = LogRows(second, QStringLiteral("登录系统"));
        // The scripted login succeeds as op1 with the right password.
        w.LoginRunner = [](const QString& callFrom, bool relogin) {
            return ShowLoginWith(callFrom, relogin, [](TLoginfrm& f) {
                f.show();
                f.Username->setText(QStringLiteral("op1"));
                f.pass->setText(QStringLiteral("pw1"));
                f.btentClick();
            });
        };
        w.CxdlClick();
        // Closed only now that the new login has succeeded.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const auto& c : children)
            QVERIFY(!c);
        QCOMPARE(asked, 1); // asked once, not again when it was closed
        // A successful re-login replaces the session object.
        QVERIFY(DmFrm != session);
        QCOMPARE(PubState.Username, QStringLiteral("op1"));
        QCOMPARE(PubState.UserMod, 1);
        QCOMPARE(w.sbrUser->text(), QStringLiteral("用户：op1/操作员"));
        QCOMPARE(LogRows(second, QStringLiteral("登录系统")), logins + 1);
        // The newest log row belongs to the new user.
        QCOMPARE(ScalarOn(second, QStringLiteral(
                                      "SELECT Username FROM Sys_logs ORDER BY Autoid DESC LIMIT 1"))
                     .toString(),
                 QStringLiteral("op1"));
    }

    void reloginAbandonedWhenAChildRefuses()
    {
        TMainFrm w;
        QVERIFY(show(w));
        QPointer<QWidget> plain = new QWidget;
        AddMdiChild(plain);
        AddMdiChild(new StubbornChild);
        bool asked = false;
        // Records whether the login step was reached and returns false, as a failed login would.
        w.LoginRunner = [&asked](const QString&, bool) {
            asked = true;
            return false;
        };
        w.CxdlClick();
        // The refusing child stops the re-login before the login step, and no other window is
        // closed.
        QVERIFY(!asked);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(plain && !plain->isHidden()); // nothing was closed
    }

    void navigationPanelStaysAcrossRelogin()
    {
        TMainFrm w;
        // N13 is enabled only once a navigation panel is set.
        QVERIFY(!w.MenuAction(QStringLiteral("N13"))->isEnabled());
        // The panel refuses to close, yet the re-login still reaches the login step, and the panel
        // survives it.
        QPointer<QWidget> panel = new StubbornChild;
        w.setNavPanel(panel);
        QVERIFY(w.MenuAction(QStringLiteral("N13"))->isEnabled());
        // The panel is placed inside an MDI subwindow.
        QVERIFY(qobject_cast<QMdiSubWindow*>(panel->parentWidget()));
        QVERIFY(show(w));
        bool asked = false;
        w.LoginRunner = [&asked](const QString&, bool) {
            asked = true;
            return false;
        };
        w.CxdlClick();
        QVERIFY(asked);
        QVERIFY(panel);
        w.MenuAction(QStringLiteral("N13"))->trigger();
        QVERIFY(panel);
        // Triggering N13 after the re-login shows the same panel again and makes no second
        // subwindow.
        QCOMPARE(w.mdiArea()->subWindowList().size(), 1);
    }

    void navigationPanelFromItsFactory()
    {
        int made = 0;
        // The factory is static and shared by every window, so it is cleared at the end for the
        // other tests.
        TMainFrm::SetNavPanelFactory([&made](TMainFrm*) {
            ++made;
            return new QWidget;
        });
        {
            TMainFrm w;
            QVERIFY(show(w));
            QVERIFY(w.NavPanel());
            // A second start-up, as after a re-login, makes no second panel, so the factory has
            // run only once.
            QVERIFY(show(w)); // shown again after a re-login: still one panel
            w.MenuAction(QStringLiteral("N13"))->trigger();
            QCOMPARE(made, 1);
        }
        TMainFrm::SetNavPanelFactory({});
    }

    // An idle main window with the navigation page in front paints nothing
    // once it is on screen: a page that keeps asking to be painted again
    // keeps a processor busy while the clerk does nothing.
    void idleNavigationPageStaysStill()
    {
        // A started set with a current date, so the navigation page shows its normal content.
        setAcct(true, QStringLiteral("2024-01-01"), false, false);
        db->dm->OpenOptions();
        // The page gets a lookup of the window's menu actions by name.
        TMainFrm::SetNavPanelFactory([](TMainFrm* m) {
            return new TDhfrm([m](const QString& name) { return m->MenuAction(name); });
        });
        TMainFrm w;
        w.resize(1600, 1000);
        w.show();
        QVERIFY(show(w));
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* nav = qobject_cast<TDhfrm*>(w.NavPanel());
        QVERIFY(nav);
        QVERIFY(w.mdiArea()->activeSubWindow());
        QCOMPARE(w.mdiArea()->activeSubWindow()->widget(), nav);
        // The page's current tab is visible, so its widgets are in view and can paint.
        QVERIFY(nav->Tabs[nav->CurrentTab()]->isVisible());
        // What the first showing paints has been painted: the page has
        // been still for a moment (a page that never is fails below).
        for (int i = 0; i < 30; ++i) {
            PaintCount settling(nav);
            QTest::qWait(300);
            if (settling.most() == 0)
                break;
        }
        // Then two idle seconds are watched, and each widget may paint at most twice.
        PaintCount paints(nav);
        QTest::qWait(2000);
        // Cleared before the check, because a failing QVERIFY2 returns at once and would skip
        // anything after it.
        TMainFrm::SetNavPanelFactory({});
        // On failure, the message names the five widgets painted most.
        QVERIFY2(paints.most() <= 2, qPrintable(paints.busiest()));
    }
    // "重算商品成本" on a set whose sale was costed before a back-dated
    // receipt arrived: the menu's work recosts it, shows its progress and
    // says so only when done.
    void goodsCostsFromTheMenu()
    {
        // A receipt of 10 at 10 on the 5th, a sale of 4 on the 6th, then a receipt of 10 at 20
        // back-dated to the 2nd, each approved in that order.
        const QByteArray doc = R"({
          "options": {"IsSysStat": 1, "StatDate": "2024-01-01", "NowDate": "2024-01-01",
                      "IsFStock": 0},
          "goods": [{"Goodsnum": "GSM01", "Goodsname": "menu goods", "Units": "个",
                     "Hstypenum": 0}],
          "warehouses": [{"cknum": "CKM01", "ckname": "menu store"}],
          "suppliers": [{"gysnum": "SPM01", "gysname": "menu supplier"}],
          "customers": [{"khnum": "KHM01", "khname": "menu customer"}],
          "actions": [
            {"do": "save", "name": "in1", "code": "CGRK",
             "header": {"Billdate": "2024-01-05", "InBilltype": "采购入库", "InBilltypenum": 0,
                        "GysNum": "SPM01"},
             "lines": [{"Goodsnum": "GSM01", "Cknum": "CKM01", "Quantity": 10, "Price": 10}]},
            {"do": "approve", "bill": "in1"},
            {"do": "save", "name": "out1", "code": "XSCK",
             "header": {"Billdate": "2024-01-06", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                        "KhNum": "KHM01"},
             "lines": [{"Goodsnum": "GSM01", "Cknum": "CKM01", "Quantity": 4, "Price": 30}]},
            {"do": "approve", "bill": "out1"},
            {"do": "save", "name": "in0", "code": "CGRK",
             "header": {"Billdate": "2024-01-02", "InBilltype": "采购入库", "InBilltypenum": 0,
                        "GysNum": "SPM01"},
             "lines": [{"Goodsnum": "GSM01", "Cknum": "CKM01", "Quantity": 10, "Price": 20}]},
            {"do": "approve", "bill": "in0"}
          ]})";
        Engine::InstallSqlFunctions();
        Fixture::Run(main(), QJsonDocument::fromJson(doc).object());
        // Reads the cost of the sale line through the second connection, so only committed values
        // are seen.
        auto outCost = [this] {
            return ScalarOn(second, QStringLiteral("SELECT CbSum FROM B_GoodsOutList WHERE "
                                                   "Goodsnum = 'GSM01'"))
                .toDouble();
        };
        // At approval only the receipt at 10 existed: 4 × 10 = 40.
        QCOMPARE(outCost(), 40.0); // costed at approval, before the earlier receipt
        // After this the N17 click is expected to run the recost checked below.
        InstallCostCommands();
        TMainFrm w;
        QVERIFY(show(w));
        ui->clear();
        ui->answer(1);
        w.MenuAction(QStringLiteral("N17"))->trigger();
        QCOMPARE(ui->texts(QStringLiteral("msgbox")),
                 QStringList{QStringLiteral("是否重新核算商品成本？")});
        QCOMPARE(infos(), QStringList{QStringLiteral("商品成本核算完成！")});
        // Both receipts now come before the sale: (10 × 20 + 10 × 10) / 20 = 15 a unit, so 4 × 15
        // = 60, and the unit out cost below is 15.
        QCOMPARE(outCost(), 60.0); // 4 at the average of 10 at 20 and 10 at 10
        QCOMPARE(ScalarOn(second, QStringLiteral("SELECT OutcbPrice FROM V_GoodsAllList WHERE "
                                                 "goodsnum = 'GSM01' AND Outquan > 0"))
                     .toDouble(),
                 15.0);
        // Progress went up to the whole and was then closed.
        QVERIFY(ui->progress.size() >= 2);
        // The closing entry is the one with total 0; the entry before it must have done equal to
        // total and carry the cost text.
        const auto& last = ui->progress.last();
        QCOMPARE(last.total, qint64(0));
        const auto& whole = ui->progress.at(ui->progress.size() - 2);
        QVERIFY(whole.total > 0);
        QCOMPARE(whole.done, whole.total);
        QCOMPARE(whole.text, QStringLiteral("正在核算商品成本...."));
    }
};

// QTEST_MAIN creates the application and runs every private slot; the moc include is needed
// because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
