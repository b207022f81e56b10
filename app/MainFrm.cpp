/*
 * Runs the application's main MDI window. It builds the menu from the MainMenuItems table, enables
 * items from their handlers and the account set's state, and routes each click through
 * runMenuItem, which either runs the window's own commands or checks rights and calls the item's
 * MenuTarget. FormShow follows a login: it checks the database version, loads options into
 * PubState and the status bar, and opens the navigation panel from a factory. Re-login and closing
 * ask the child windows first. Free functions write the login log, waiting out a locked SQLite
 * set, build the period text and end the process.
 */
#include "MainFrm.h"

#include "AppInfo.h"
#include "Base.h"
#include "Connection.h"
#include "Dialogs.h"
#include "Dm.h"
#include "ElidedLabel.h"
#include "Icons.h"
#include "Login.h"
#include "MainMenu.h"
#include "Oth_About.h"
#include "Paths.h"
#include "PubState.h"
#include "Schema.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QCloseEvent>
#include <QDebug>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QScreen>
#include <QSet>
#include <QShortcut>
#include <QSqlQuery>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <cstdlib>
#include <functional>
#include <sqlite3.h>

namespace client {

// Set by the constructor; the destructor clears it only while it still points at that window.
TMainFrm* MainFrm = nullptr;

namespace {

// A function-local static, so SetNavPanelFactory can store a factory before any main window
// exists.
TMainFrm::NavPanelFactory& navFactory()
{
    static TMainFrm::NavPanelFactory f;
    return f;
}

// When set, EndProcess hands the exit code to this hook instead of releasing the session and
// exiting.
std::function<void(int)>& endHook()
{
    static std::function<void(int)> h;
    return h;
}

// Items that carry a command of their own and are always available.
bool isOwnCommand(const QString& name)
{
    // These names are handled directly in runMenuItem, so ApplyMenuState enables them whether or
    // not HasMenuTarget knows them.
    static const QSet<QString> own = {
        QStringLiteral("Cxdl"), QStringLiteral("N16"),  QStringLiteral("N156"),
        QStringLiteral("N165"), QStringLiteral("N158"), QStringLiteral("N95"),
        QStringLiteral("N96"),  QStringLiteral("N162"),
    };
    return own.contains(name);
}

} // namespace

TMainFrm::TMainFrm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("MainFrm"));
    MainFrm = this;
    setWindowTitle(AppInfo::ProductTitle + QLatin1Char('-') + AppInfo::Version);

    m_mdi = new QMdiArea(this);
    QLinearGradient bg(0, 0, 0, 1);
    // Object mode makes the 0..1 coordinates relative to the area, so the vertical gradient spans
    // the full height at any size.
    bg.setCoordinateMode(QGradient::ObjectMode);
    bg.setColorAt(0, QColor(0xe9, 0xf1, 0xfa));
    bg.setColorAt(1, QColor(0xb8, 0xcf, 0xe8));
    m_mdi->setBackground(QBrush(bg));
    m_mdi->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_mdi->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_mdi);
    SetMdiArea(m_mdi);

    sbrTitle = new QLabel(QStringLiteral("DorvaneTrq 商贸进销存管理"), this);
    sbrUser = new ElidedLabel(this);
    sbrUser->setObjectName(QStringLiteral("sbrUser"));
    sbrZt = new ElidedLabel(this);
    sbrZt->setObjectName(QStringLiteral("sbrZt"));
    statusBar()->setSizeGripEnabled(false);
    statusBar()->addWidget(sbrTitle);
    statusBar()->addWidget(sbrUser);
    statusBar()->addWidget(sbrZt);

    buildMenu();
    // F10 opens the menu bar from the keyboard.
    auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
    // F10 activates the first visible top-level menu.
    connect(f10, &QShortcut::activated, this, [this] {
        for (QAction* a : menuBar()->actions())
            if (a->isVisible()) {
                menuBar()->setActiveAction(a);
                break;
            }
    });

    // CxdlClick calls this with relogin set to true.
    LoginRunner = [](const QString& callFrom, bool relogin) {
        return ShowLogin(callFrom, relogin);
    };
    RunAction([this] { FormCreate(); });
    // Runs after FormCreate so items are enabled from the handlers known at start, before FormShow
    // refines them for the account set.
    ApplyMenuState();
}

TMainFrm::~TMainFrm()
{
    if (MainFrm == this)
        MainFrm = nullptr;
    SetMdiArea(nullptr);
}

void TMainFrm::FormCreate()
{
    if (DmFrm)
        DmFrm->OpenOptions();
    if (const QScreen* s = QGuiApplication::primaryScreen()) {
        PubState.ScreenWidth = s->size().width();
        PubState.ScreenHeight = s->size().height();
    }
}

void TMainFrm::buildMenu()
{
    // parents[n] holds the most recent submenu at level n. A submenu or item at level n attaches
    // to parents[n-1], so the table must list each submenu before its contents. Submenus may sit
    // at levels 0 to 2 only.
    QMenu* parents[3] = {nullptr, nullptr, nullptr};
    for (const MenuItemDef& d : MainMenuItems()) {
        const QString name = QString::fromLatin1(d.name);
        const QString caption = QString::fromUtf8(d.caption);
        QAction* act = nullptr;
        if (d.submenu) {
            QMenu* m =
                d.level == 0 ? menuBar()->addMenu(caption) : parents[d.level - 1]->addMenu(caption);
            m->setObjectName(name);
            parents[d.level] = m;
            act = m->menuAction();
        } else {
            act = new QAction(caption, this);
            if (d.level == 0)
                menuBar()->addAction(act);
            else
                parents[d.level - 1]->addAction(act);
            // Only leaf items get a click handler; a submenu's action just opens the submenu.
            connect(act, &QAction::triggered, this, [this, name] { MenuClick(name); });
        }
        act->setObjectName(name);
        SetIcon(act, MenuIconName(name));
        act->setVisible(!d.hidden);
        m_actions.insert(name, act);
    }
}

QAction* TMainFrm::MenuAction(const QString& objectName) const
{
    return m_actions.value(objectName);
}

void TMainFrm::ApplyMenuState()
{
    for (const MenuItemDef& d : MainMenuItems()) {
        if (d.submenu)
            continue;
        const QString name = QString::fromLatin1(d.name);
        // k1 follows a2's availability because runMenuItem forwards k1 to a2; N13 needs an open
        // panel or a factory to build one.
        bool on = isOwnCommand(name) || HasMenuTarget(name);
        if (name == QLatin1String("k1"))
            on = HasMenuTarget(QStringLiteral("a2"));
        else if (name == QLatin1String("N13"))
            on = m_nav || bool(navFactory());
        // Once m_sysOver is set, N8, N9 and N10 stay disabled whatever their handlers.
        if (m_sysOver && (name == QLatin1String("N8") || name == QLatin1String("N9") ||
                          name == QLatin1String("N10")))
            on = false;
        // Every leaf name was inserted by buildMenu from the same table, so the lookup finds an
        // action.
        m_actions.value(name)->setEnabled(on);
    }
    // A submenu none of whose items can be used is greyed as they are.
    std::function<bool(QMenu*)> anyUsable = [&](QMenu* menu) {
        bool usable = false;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            if (QMenu* sub = a->menu()) {
                const bool subUsable = anyUsable(sub);
                a->setEnabled(subUsable);
                // A hidden submenu counts as unusable for its parent even when it holds usable
                // items.
                usable = usable || (subUsable && a->isVisible());
            } else if (a->isVisible() && a->isEnabled()) {
                usable = true;
            }
        }
        return usable;
    };
    // Only top-level entries with a menu are updated here; top-level leaf actions keep the state
    // set above.
    for (QAction* top : menuBar()->actions())
        if (QMenu* m = top->menu())
            top->setEnabled(anyUsable(m));
}

bool TMainFrm::sysStarted() const
{
    return DmFrm && DmFrm->ADOSys.IsOpen() && DmFrm->ADOSys.Bool(Opt::IsSysStat);
}

void TMainFrm::MenuClick(const QString& name)
{
    RunAction([this, &name] { runMenuItem(name); });
}

void TMainFrm::runMenuItem(const QString& name)
{
    const MenuItemDef* d = FindMenuItem(name);
    // Unknown names and submenu entries do nothing.
    if (!d || d->submenu)
        return;

    // Commands of the main window itself.
    if (name == QLatin1String("Cxdl"))
        return CxdlClick();
    if (name == QLatin1String("N16")) {
        close();
        return;
    }
    if (name == QLatin1String("k1")) {
        if (QAction* a2 = MenuAction(QStringLiteral("a2")))
            a2->trigger();
        return;
    }
    if (name == QLatin1String("N13"))
        return openNavPanel();
    if (name == QLatin1String("N156"))
        return OpenCalculator();
    if (name == QLatin1String("N165"))
        return OpenTextEditor();
    if (name == QLatin1String("N158"))
        return OpenHelpStartPage();
    if (name == QLatin1String("N95")) {
        OpenWebPage(AppInfo::WebSite);
        return;
    }
    if (name == QLatin1String("N96")) {
        OpenWebPage(AppInfo::WebSite + AppInfo::FeedbackPage);
        return;
    }
    if (name == QLatin1String("N162"))
        return ShowAbout(objectName());

    // Items that open another module's window or run its command.
    if (name == QLatin1String("N48") && PubState.UserMod == 1)
        Refuse(QStringLiteral("您的权限不够！只有管理员或系统管理员可以启用帐套！"));
    const QString key = QString::fromLatin1(d->rightKey);
    if (!key.isEmpty())
        CheckRight(key, Right::IsRun);
    if (name == QLatin1String("N12") && !sysStarted())
        Refuse(QStringLiteral("当前帐套未启用"));

    const MenuTarget target = MenuTargetOf(name);
    // N17, N14 and N105 need a started set and a yes from the operator before their routine runs,
    // and report completion afterwards.
    const bool recompute = name == QLatin1String("N17") || name == QLatin1String("N14") ||
                           name == QLatin1String("N105");
    if (!recompute) {
        if (target)
            target();
        return;
    }

    if (!sysStarted())
        Refuse(QStringLiteral("帐套尚未启用！"));
    // Without the routine there is nothing to run, and nothing to report as
    // done.
    if (!target)
        return;
    if (name == QLatin1String("N17")) {
        // Any answer other than 1 cancels without running the routine.
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("是否重新核算商品成本？"),
                   QStringLiteral("确认提示")) != 1)
            return;
        target();
        ShowInfo(QStringLiteral("商品成本核算完成！"));
    } else if (name == QLatin1String("N14")) {
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("确定要重算往来余额?"),
                   QStringLiteral("确认提示")) != 1)
            return;
        ShowWait(QStringLiteral("正在重算往来余额......"), WaitAnim::Book);
        target();
        ShowInfo(QStringLiteral("重算完成！"));
    } else {
        if (MsgBox(MsgButtons::YesNo, MsgIcon::Question, QStringLiteral("确定重算会员余额吗！？"),
                   QStringLiteral("提示")) != 1)
            return;
        ShowWait(QStringLiteral("正在重算会员余额......"), WaitAnim::Book);
        target();
        ShowInfo(QStringLiteral("重算完成"));
    }
}

void TMainFrm::FormResize()
{
    sbrTitle->setFixedWidth(220);
    // Title width 220 is fixed. The user and account fields share what is left after 320: a status
    // bar 1000 wide gives each (1000 - 320) / 2 = 340, and one narrower than 320 gives each 0.
    const int half = int(RoundDian((statusBar()->width() - 320) / 2.0, 0));
    sbrUser->setFixedWidth(qMax(0, half));
    sbrZt->setFixedWidth(qMax(0, half));
}

void TMainFrm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    FormResize();
}

void TMainFrm::keyPressEvent(QKeyEvent* e)
{
    // Alt+F4 does not close the main window; "退出系统" and the close box do.
    if (e->key() == Qt::Key_F4 && (e->modifiers() & Qt::AltModifier)) {
        e->accept();
        return;
    }
    QMainWindow::keyPressEvent(e);
}

void TMainFrm::FormShow()
{
    FormResize();
    // N8 is shown only when the connection is on this PC.
    MenuAction(QStringLiteral("N8"))->setVisible(IsLocalDbServer(ConnParams::FromPubState()));
    PubState.ComputeChildSize();
    setWindowTitle(AppInfo::ProductTitle + QLatin1Char('-') + AppInfo::Version);
    PubState.PcName = GetPcName().trimmed();
    GetLocalIp(PubState.PcIp);
    WriteRegInfo();
    WriteLoginLog(QStringLiteral("帐套：") + PubState.ZtAcctname);

    QString version;
    {
        QSqlQuery q =
            OpenSql(QStringLiteral("select SysVernum from Sys_Version where Autoid=?"), {1});
        if (q.next())
            version = q.value(0).toString().trimmed();
    }
    bool isNumber = false;
    // A missing row, non-numeric text such as abc, or a number other than Schema::DbVersion all
    // count as a mismatch. EndProcess never returns, so nothing below runs after a mismatch.
    if (version.toInt(&isNumber) != Schema::DbVersion || !isNumber) {
        CheckDatabaseVersion(version);
        DmFrm->Close();
        EndProcess(0);
    }

    DmFrm->OpenOptions();
    if (!DmFrm->ADOSys.IsOpen())
        Refuse(QStringLiteral("select * from Sys_Setup where Autoid=1 "));
    if (!DmFrm->ADOSysCF.IsOpen())
        Refuse(QStringLiteral("select * from Sys_SetupCF where Autoid=1 "));
    const AcctOptions& acct = DmFrm->ADOSys;
    const WsOptions& ws = DmFrm->ADOSysCF;
    const bool started = acct.Bool(Opt::IsSysStat);
    MenuAction(QStringLiteral("N48"))->setVisible(!started);
    MenuAction(QStringLiteral("N35"))
        ->setVisible(!(PubState.UserMod == 1 && acct.Bool(Opt::IsCzyNofind)));
    // Set before ApplyMenuState, which reads it to disable N8, N9 and N10.
    m_sysOver = acct.Bool(Opt::Issysover);
    ApplyMenuState();

    PubState.QuanDian = ws.Int(WsOpt::SetQuandian);
    PubState.PriceDian = ws.Int(WsOpt::SetPricedian);
    PubState.SumDian = ws.Int(WsOpt::SetSumdian);
    PubState.DefaultIme = ws.Text(WsOpt::MrImes);

    sbrUser->SetName(QStringLiteral("用户："), PubState.OperatorText());
    RefreshZtStatus();

    openNavPanel();

    // Reminders open only when IsShowTX is on, the set is started and N94 has a handler; the
    // queued call runs after this show has finished.
    if (ws.Bool(WsOpt::IsShowTX) && started) {
        // The reminders open once the main window and the panel are on screen.
        if (const MenuTarget remind = MenuTargetOf(QStringLiteral("N94")))
            QMetaObject::invokeMethod(
                this, [remind] { RunAction(remind); }, Qt::QueuedConnection);
    }
}

void TMainFrm::openNavPanel()
{
    // An existing panel is shown again rather than rebuilt; without one and without a factory,
    // nothing opens.
    if (m_nav) {
        m_nav->show();
        BringMdiToFront(m_nav);
        return;
    }
    if (navFactory())
        setNavPanel(navFactory()(this));
}

void TMainFrm::setNavPanel(QWidget* panel)
{
    m_nav = panel;
    if (panel) {
        // A panel already inside a subwindow is not wrapped a second time.
        if (!qobject_cast<QMdiSubWindow*>(panel->parentWidget()))
            AddMdiChild(panel);
        panel->show();
        BringMdiToFront(panel);
    }
    // Runs even for a null panel, so N13 reflects whether a panel or a factory remains.
    ApplyMenuState();
}

void TMainFrm::SetNavPanelFactory(NavPanelFactory factory)
{
    navFactory() = std::move(factory);
    if (MainFrm)
        MainFrm->ApplyMenuState();
}

bool TMainFrm::isNavWindow(const QMdiSubWindow* sw) const
{
    // The panel may be the subwindow itself or the widget inside one, so both are compared.
    return m_nav && (sw == m_nav.data() || sw->widget() == m_nav.data());
}

bool TMainFrm::CloseChildWindows()
{
    // The windows that close go now rather than at the next turn of the
    // event loop: their rows hold the account set's connection, which the
    // caller closes next.
    QList<QPointer<QMdiSubWindow>> closed;
    bool all = true;
    for (QMdiSubWindow* sw : m_mdi->subWindowList()) {
        if (isNavWindow(sw))
            continue;
        // Closing takes the attribute off and deletes the frame later.
        const bool goes = sw->testAttribute(Qt::WA_DeleteOnClose);
        // The first refusal stops the loop; windows closed before it are still deleted below.
        if (!sw->close()) {
            all = false;
            break;
        }
        if (goes)
            closed << sw;
    }
    for (const QPointer<QMdiSubWindow>& sw : closed)
        delete sw.data();
    return all;
}

bool TMainFrm::ChildWindowsMayClose()
{
    // Each window gets the close event it would get when closed, so it can
    // refuse (an unsaved bill whose operator cancels), but stays open.
    for (QMdiSubWindow* sw : m_mdi->subWindowList()) {
        if (isNavWindow(sw))
            continue;
        QCloseEvent query;
        // sendEvent delivers the event at once to the content widget, where close handlers live; a
        // new QCloseEvent starts accepted, so only a handler that ignores it refuses.
        QCoreApplication::sendEvent(sw->widget() ? sw->widget() : sw, &query);
        if (!query.isAccepted())
            return false;
    }
    return true;
}

void TMainFrm::DiscardChildWindows()
{
    // They agreed to close already; asking them again would repeat their
    // questions.
    for (QMdiSubWindow* sw : m_mdi->subWindowList()) {
        if (isNavWindow(sw))
            continue;
        // Hidden at once so they vanish before the main window refreshes; the deletion waits for
        // the event loop.
        sw->hide();
        sw->deleteLater();
    }
}

void TMainFrm::CxdlClick()
{
    RunAction([this] {
        // The open windows stay until the new login has succeeded: a
        // cancelled re-login leaves everything as it was.
        if (!ChildWindowsMayClose())
            return;
        if (!LoginRunner(objectName(), true))
            return;
        DiscardChildWindows();
        // FormShow reloads version, options, menus and status for the newly chosen set.
        FormShow();
    });
}

void TMainFrm::closeEvent(QCloseEvent* e)
{
    // A second close event after a confirmed close passes without asking again.
    if (m_closed) {
        e->accept();
        return;
    }
    const bool closing = RunAction([this] {
        // The question comes first; the windows are closed only once the
        // operator has confirmed, and any of them may still refuse.
        if (DmFrm && DmFrm->ADOSysCF.IsOpen() && DmFrm->ADOSysCF.Bool(WsOpt::IsOutBackUpHint) &&
            ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                       QStringLiteral("      确认退出系统吗？"), QString()) != 1)
            throw SilentAbort();
        if (!CloseChildWindows())
            throw SilentAbort();
        WriteLog(0, QString(), QStringLiteral("退出系统"),
                 QStringLiteral("帐套：") + PubState.ZtAcctname);
        if (DmFrm)
            DmFrm->Close();
    });
    // The close is accepted when RunAction reports success; each refusal above throws SilentAbort
    // out of the step.
    if (closing) {
        m_closed = true;
        e->accept();
    } else {
        e->ignore();
    }
}

namespace {
// Sets a SQLite connection's busy timeout for the life of the object.
struct BusyTimeout
{
    sqlite3* handle;
    BusyTimeout(sqlite3* h, int ms) : handle(h) { sqlite3_busy_timeout(h, ms); }
    // Restores kSqliteBusyTimeoutMs, not the value the handle had before.
    ~BusyTimeout() { sqlite3_busy_timeout(handle, kSqliteBusyTimeoutMs); }
};

// Whether another program holds the write lock of an embedded account set.
bool writeLocked(const QSqlDatabase& db)
{
    // BEGIN IMMEDIATE takes the write lock at once; with a zero busy timeout it fails while
    // another holds the lock. Any other failure also counts as locked.
    if (!ExecSqlOn(db, QStringLiteral("BEGIN IMMEDIATE")))
        return true;
    // The lock was only a probe, so it is released straight away.
    ExecSqlOn(db, QStringLiteral("ROLLBACK"));
    return false;
}
} // namespace

void WriteLoginLog(const QString& rem)
{
    const QString what = QStringLiteral("登录系统");
    sqlite3* h = DmFrm ? Conn::SqliteHandle(DmFrm->ADOConnMain) : nullptr;
    // Without a SQLite handle, such as on a server set, the row is written once with the driver's
    // own waiting.
    if (!h) {
        WriteLog(0, QString(), what, rem);
        return;
    }
    // Another program writing the embedded set (a long save, a backup) holds
    // its lock: wait for it with the window painted and the wait window up,
    // instead of inside the driver's busy timeout, then write the row once
    // more. Input stays out meanwhile, so nothing can close the connection.
    BusyTimeout noWait(h, 0);
    if (WriteLog(0, QString(), what, rem))
        return;
    // Only a held lock is worth waiting for.
    if (!writeLocked(DmFrm->ADOConnMain))
        return; // failed for another reason: the log never fails the login
    ShowWait(QStringLiteral("正在登陆，请稍后..."), WaitAnim::Busy);
    QEventLoop loop;
    QTimer poll;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // Checks every 100 ms and stops when the lock is free or kSqliteBusyTimeoutMs has passed,
        // whichever comes first.
        if (waited.elapsed() >= kSqliteBusyTimeoutMs || !writeLocked(DmFrm->ADOConnMain))
            loop.quit();
    });
    poll.start(100);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A second failure is only logged as a warning; the login goes on.
    if (!WriteLog(0, QString(), what, rem))
        qWarning() << "login log row not written: the account set stayed locked";
}

QString PeriodText()
{
    if (!DmFrm || !DmFrm->ADOSys.IsOpen())
        return QStringLiteral("未启用");
    const AcctOptions& acct = DmFrm->ADOSys;
    // A set that is over reads as carried forward even when it is also started; a started set
    // shows its current date as yyyy-MM.
    if (acct.Bool(Opt::Issysover))
        return QStringLiteral("已结转");
    if (acct.Bool(Opt::IsSysStat))
        return acct.Date(Opt::NowDate).toString(QStringLiteral("yyyy-MM"));
    return QStringLiteral("未启用");
}

void RefreshZtStatus()
{
    // A long account-set name is shortened; the period stays in view.
    if (MainFrm)
        MainFrm->sbrZt->SetName(QStringLiteral("帐套："),
                                PubState.ZtAcctnum + QLatin1Char('/') + PubState.ZtAcctname,
                                QStringLiteral("  期间：") + PeriodText());
}

bool IsLocalDbServer(const ConnParams& p)
{
    if (p.DLtype != QLatin1String("s"))
        return true; // a data folder of this PC, or the local socket
    static const QStringList local = {
        QStringLiteral("(local)"),   QStringLiteral("."),
        QStringLiteral("127.0.0.1"), QStringLiteral("(local)\\SQLEXPRESS"),
        QStringLiteral("localhost"),
    };
    // The whole server text and its host part are both compared, case-sensitively: LOCALHOST does
    // not count as local.
    return local.contains(p.Server) || local.contains(p.host());
}

void OpenHelpStartPage()
{
    // A missing start page is refused before any help is opened.
    if (!QFileInfo::exists(Paths::ShareDir() + QStringLiteral("/help/htm/index.htm")))
        Refuse(QStringLiteral("帮助文件损坏，请重新安装程序！"));
    OpenHelpTopic(QStringLiteral("htm/index.htm"));
}

void SetEndProcessHook(std::function<void(int)> hook)
{
    endHook() = std::move(hook);
}

void EndProcess(int code)
{
    // EndProcess never returns: after the hook it throws SilentAbort, and without a hook it exits.
    if (endHook()) {
        endHook()(code);
    } else {
        // Nothing may be left for the exit handlers to close.
        ReleaseSession();
        std::exit(code);
    }
    throw SilentAbort();
}

} // namespace client
