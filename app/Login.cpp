/*
 * Runs the client's login. The dialog reads the last server, account set and operator from the
 * settings and checks the chosen set against the catalog. It then takes the set's session lock,
 * builds its own data module and checks the operator's row and password, upgrading an older set
 * when the operator's UserMod is 0. A successful attempt hands its module and lock to
 * ShowLoginWith, which installs them in a static OwnedSession and makes the module DmFrm; a failed
 * attempt drops both. SuspendSession, ResumeSession and ReleaseSession then close, reopen and free
 * that installed session, always closing connections before its lock is released.
 */
#include "Login.h"

#include "AcctAdmin.h"
#include "AppInfo.h"
#include "Connection.h"
#include "Dialogs.h"
#include "Dm.h"
#include "IniFile.h"
#include "LoginSeldb.h"
#include "LoginSetup.h"
#include "LoginSupport.h"
#include "Password.h"
#include "PubState.h"
#include "Schema.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QSqlQuery>
#include <QToolButton>

namespace client {

namespace {

const QColor kHelpGrey(0x5E, 0x5E, 0x5E);

// The installed session: its data module and its lock on the account set.
struct OwnedSession
{
    // Owned here; the global DmFrm only points at it through SetDmFrm.
    std::unique_ptr<TDmFrm> dm;
    // Reset only after dm's connections are closed, so a restore or delete that takes the lock
    // meets none of this session's connections.
    std::unique_ptr<SessionLock> lock;
};

// Function-local static: one installed session per process, created on first use.
OwnedSession& ownedSession()
{
    static OwnedSession s;
    return s;
}

// A right-aligned 80x26 label: at x 110 it ends at 190, 5 px before the fields placed at x 195.
QLabel* fieldLabel(const QString& text, QWidget* parent, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->setGeometry(x, y, 80, 26);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

// Sets both ButtonText and WindowText so the one call colours tool buttons and labels alike.
void setTextColor(QWidget* w, const QColor& c)
{
    QPalette p = w->palette();
    p.setColor(QPalette::ButtonText, c);
    p.setColor(QPalette::WindowText, c);
    w->setPalette(p);
}

} // namespace

// A fixed 520x350 frameless dialog. paintEvent draws the banner over y 0 to 120 and a rule at y
// 304, which the version label and link buttons (y 314) sit below.
TLoginfrm::TLoginfrm(QWidget* parent) : TBaseModfrm(parent)
{
    // Created and freed by ShowLogin, never by its own close.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setFixedSize(520, 350);
    setWindowTitle(AppInfo::ProductTitle + QStringLiteral("-用户登录"));

    fieldLabel(QStringLiteral("用户名称："), this, 110, 142);
    Username = new QLineEdit(this);
    Username->setObjectName(QStringLiteral("Username"));
    Username->setGeometry(195, 142, 200, 26);

    fieldLabel(QStringLiteral("用户密码："), this, 110, 180);
    pass = new QLineEdit(this);
    pass->setObjectName(QStringLiteral("pass"));
    pass->setEchoMode(QLineEdit::Password);
    pass->setGeometry(195, 180, 200, 26);

    fieldLabel(QStringLiteral("登录帐套："), this, 110, 218);
    zt = new QLineEdit(this);
    zt->setObjectName(QStringLiteral("zt"));
    zt->setReadOnly(true);
    zt->setGeometry(195, 218, 200, 26);

    btseldb = new QToolButton(this);
    btseldb->setObjectName(QStringLiteral("btseldb"));
    btseldb->setText(QStringLiteral("帐套选择"));
    btseldb->setGeometry(400, 218, 80, 26);

    btent = new QPushButton(QStringLiteral("登录"), this);
    btent->setObjectName(QStringLiteral("btent"));
    btent->setGeometry(195, 262, 95, 30);
    btent->setDefault(true);
    btent->setAutoDefault(true);

    btclose = new QPushButton(QStringLiteral("取消"), this);
    btclose->setObjectName(QStringLiteral("btclose"));
    btclose->setGeometry(300, 262, 95, 30);
    btclose->setAutoDefault(false);

    btLinksetup = new QToolButton(this);
    btLinksetup->setObjectName(QStringLiteral("btLinksetup"));
    btLinksetup->setText(QStringLiteral("配置连接"));
    btLinksetup->setAutoRaise(true);
    btLinksetup->setGeometry(330, 314, 80, 26);

    bthelp = new QToolButton(this);
    bthelp->setObjectName(QStringLiteral("bthelp"));
    bthelp->setText(QStringLiteral("帮助"));
    bthelp->setAutoRaise(true);
    bthelp->setGeometry(420, 314, 60, 26);
    setTextColor(bthelp, kHelpGrey);
    // The filter only recolours the help button on hover; see eventFilter.
    bthelp->installEventFilter(this);

    versionLabel = new QLabel(this);
    versionLabel->setObjectName(QStringLiteral("Label1"));
    versionLabel->setGeometry(20, 314, 200, 26);
    setTextColor(versionLabel, kHelpGrey);

    // Return pressed in these three boxes reaches eventFilter before the line edits handle it.
    Username->installEventFilter(this);
    pass->installEventFilter(this);
    zt->installEventFilter(this);
    setMouseTracking(true);

    // Tab moves from the password straight to the login button.
    setTabOrder(Username, pass);
    setTabOrder(pass, btent);
    setTabOrder(btent, btclose);
    setTabOrder(btclose, btseldb);
    setTabOrder(btseldb, btLinksetup);
    setTabOrder(btLinksetup, bthelp);

    connect(btent, &QPushButton::clicked, this, &TLoginfrm::btentClick);
    connect(btclose, &QPushButton::clicked, this, &TLoginfrm::btcloseClick);
    connect(btseldb, &QToolButton::clicked, this, &TLoginfrm::btseldbClick);
    connect(btLinksetup, &QToolButton::clicked, this, &TLoginfrm::btLinksetupClick);
    connect(bthelp, &QToolButton::clicked, this, &TLoginfrm::bthelpClick);

    // Both lambdas read objectName() when they are called, not now, so they pass "Loginfrm", which
    // the next line sets.
    OpenSetup = [this] { ShowLoginSetup(objectName()); };
    OpenSeldb = [this] { return ShowLoginSeldb(objectName()); };
    setObjectName(QStringLiteral("Loginfrm"));
}

TLoginfrm::~TLoginfrm() = default;

void TLoginfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    // FormShow runs on the first show only, so showing the dialog again does not clear PubState or
    // the typed name.
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

void TLoginfrm::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // A 120 px banner gradient, a body gradient below it, a 1 px frame, then the title and
    // subtitle drawn in white over the banner.
    QLinearGradient sky(0, 0, 0, 120);
    sky.setColorAt(0, QColor(0x1c, 0x4f, 0x8f));
    sky.setColorAt(1, QColor(0x3b, 0x7d, 0xc4));
    p.fillRect(0, 0, width(), 120, sky);
    QLinearGradient body(0, 120, 0, height());
    body.setColorAt(0, QColor(0xf4, 0xf8, 0xfd));
    body.setColorAt(1, QColor(0xdc, 0xe7, 0xf4));
    p.fillRect(0, 120, width(), height() - 120, body);
    p.setPen(QColor(0x9d, 0xb7, 0xd5));
    p.drawRect(0, 0, width() - 1, height() - 1);
    p.drawLine(12, 304, width() - 12, 304);

    p.setPen(Qt::white);
    QFont title = font();
    title.setPixelSize(34);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(30, 22, width() - 60, 50), Qt::AlignLeft | Qt::AlignVCenter,
               AppInfo::ProductTitle);
    QFont sub = font();
    sub.setPixelSize(16);
    p.setFont(sub);
    p.drawText(QRect(32, 72, width() - 60, 30), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("用户登录"));
}

bool TLoginfrm::eventFilter(QObject* o, QEvent* e)
{
    // Returning false lets the help button still receive its Enter, Leave and click events.
    if (o == bthelp) {
        if (e->type() == QEvent::Enter)
            setTextColor(bthelp, Qt::black);
        else if (e->type() == QEvent::Leave)
            setTextColor(bthelp, kHelpGrey);
        return false;
    }
    // Return in Username moves to the password; in pass or zt it logs in. Returning true swallows
    // the key, so the dialog's default button does not act on it a second time.
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == Username)
                pass->setFocus();
            else
                btentClick(); // password and account-set boxes
            return true;
        }
    }
    return TBaseModfrm::eventFilter(o, e);
}

void TLoginfrm::FormShow()
{
    // The desktop adds the application's display name to every window
    // title: the program sets none, so titles and message-box captions stay
    // the windows' own.
    setWindowTitle(AppInfo::ProductTitle + QStringLiteral("-用户登录"));
    versionLabel->setText(AppInfo::VersionLabel);
    // The program formats every date itself, so the desktop's date format
    // needs no check here.

    PubState.DbUser.clear();
    PubState.DbPass.clear();
    PubState.ServerName.clear();
    PubState.ZtDbname.clear();
    PubState.ZtAcctnum.clear();
    PubState.ZtAcctname.clear();
    PubState.ZtFolder.clear();
    PubState.DLtype.clear();
    // Kept with a trailing slash.
    PubState.AppDir = QCoreApplication::applicationDirPath() + QLatin1Char('/');

    // A new PC starts on the embedded back end in the default data folder.
    const ConnParams server = ReadSessionServer();
    PubState.DLtype = server.DLtype;
    PubState.ServerName = server.Server;
    PubState.DbUser = server.User;
    PubState.DbPass = server.Password;
    IniFile ini = LogStp();
    // The Stat section holds the last chosen account set, which the setup tool can preselect; only
    // its name is shown in zt.
    PubState.ZtDbname = ini.ReadString(QStringLiteral("Stat"), QStringLiteral("ZtDbname"));
    PubState.ZtAcctnum = ini.ReadString(QStringLiteral("Stat"), QStringLiteral("ZtAcctnum"));
    PubState.ZtAcctname = ini.ReadString(QStringLiteral("Stat"), QStringLiteral("ZtAcctname"));
    Username->setText(ini.ReadString(QStringLiteral("Users"), QStringLiteral("Username")));
    zt->setText(PubState.ZtAcctname);

    // With a remembered user name, focus starts in the password box.
    if (!Username->text().isEmpty())
        pass->setFocus();
    else
        Username->setFocus();
}

// Clears the choice from both PubState and zt, so the next attempt is refused until a set is
// chosen again.
void TLoginfrm::forgetAccountSet()
{
    PubState.ZtDbname.clear();
    PubState.ZtAcctnum.clear();
    PubState.ZtAcctname.clear();
    PubState.ZtFolder.clear();
    zt->clear();
}

QString RegisterUnreadableText(const QString& reason)
{
    return QStringLiteral("无法读取帐套登记表，无法登录！\r\r原因：") + reason +
           QStringLiteral("\r\r请联系系统管理员检查连接数据库的账户是否有读取帐套登记表的权限。");
}

// Opens its own catalog connection under a unique name, then checks in order: the connection, the
// catalog table, a numeric acctnum, the row matching both Autoid and Dbname, and its Statenum.
// Example: " 12 " trims to 12 and matches only if row 12's Dbname equals dbname, while "abc"
// returns NotFound without a query.
AcctCheck CheckChosenAccountSet(const ConnParams& p, const QString& acctnum, const QString& dbname,
                                QString* folder, QString* reason)
{
    ScopedConnection conn(UniqueConnName(QStringLiteral("logintest")));
    if (!Conn::OpenCatalog(p, conn.name(), nullptr, 5))
        return AcctCheck::NoConnection;
    const QSqlDatabase db = QSqlDatabase::database(conn.name(), false);
    if (!Dialect::TableExists(db, QLatin1String(Schema::CatalogTable)))
        return AcctCheck::NoCatalogTable;
    bool isNumber = false;
    const int autoid = acctnum.trimmed().toInt(&isNumber);
    if (!isNumber)
        return AcctCheck::NotFound;
    QSqlError error;
    std::optional<QSqlQuery> found = TryQuery(db,
                                              QStringLiteral("select Statenum, DBPath from "
                                                             "DorvaneTrqLumAcct where Autoid=? "
                                                             "and Dbname=?"),
                                              {autoid, dbname}, &error);
    if (!found) {
        // Prefers the server's own text and falls back to Qt's text when it is empty.
        if (reason)
            *reason = error.databaseText().isEmpty() ? error.text() : error.databaseText();
        return AcctCheck::Unreadable;
    }
    QSqlQuery& q = *found;
    if (!q.next())
        return AcctCheck::NotFound;
    // A Statenum of 3 gives Stopped; any other value passes.
    if (q.value(0).toInt() == 3)
        return AcctCheck::Stopped;
    // Only the SQLite back end uses DBPath; for a server, folder is set empty.
    if (folder)
        *folder = p.backend() == Backend::SQLite ? q.value(1).toString().trimmed() : QString();
    return AcctCheck::Ok;
}

void TLoginfrm::btentClick()
{
    RunAction([this] { attempt(); });
}

// Checks the input and the chosen set, opens the set and checks the operator. On success it stores
// the operator in PubState, remembers the user name and accepts the dialog.
void TLoginfrm::attempt()
{
    // A failed attempt keeps neither its connections nor its session lock.
    struct DropOnFailure
    {
        // The guard's destructor runs whatever way attempt leaves; only IsOk 1 keeps m_dm and
        // m_session for TakeDataModule and TakeSessionLock.
        TLoginfrm* f;
        ~DropOnFailure()
        {
            if (f->IsOk != 1) {
                f->m_dm.reset();
                f->m_session.reset();
            }
        }
    } dropOnFailure{this};

    const QString user = Username->text().trimmed();
    if (user.isEmpty())
        Refuse(QStringLiteral("请输入用户名称！"));
    if (zt->text().trimmed().isEmpty())
        Refuse(QStringLiteral("未选择帐套，请到“账套选择”中进行选择登陆帐套！"));
    // A server connection (DLtype "s") needs both a user and a server name; without them the
    // operator is sent to the setup dialog rather than refused.
    if (PubState.DLtype == QLatin1String("s") &&
        (PubState.DbUser.trimmed().isEmpty() || PubState.ServerName.trimmed().isEmpty())) {
        ShowInfo(QStringLiteral("服务器连接信息错误！请重新配置服务器连接信息！"));
        OpenSetup();
        return;
    }

    // The settings name a data folder that is gone (a home restored to
    // another path): nothing is opened or made there.
    if (const QString missing = MissingDataFolder(ConnParams::FromPubState()); !missing.isEmpty())
        Refuse(MissingDataFolderText(missing));

    ShowWait(QStringLiteral("正在登陆，请稍后..."), WaitAnim::Busy);
    const QString connError =
        QStringLiteral("连接信息错误，无法连接服务器数据库，请重新配置连接参数！");
    QString folder, reason;
    // NotFound and Stopped clear the choice and reopen the chooser. NoCatalogTable only clears it,
    // and NoConnection opens the setup.
    switch (CheckChosenAccountSet(ConnParams::FromPubState(), PubState.ZtAcctnum, PubState.ZtDbname,
                                  &folder, &reason)) {
    case AcctCheck::Unreadable:
        ShowInfo(RegisterUnreadableText(reason));
        return;
    case AcctCheck::NoConnection:
        ShowInfo(connError);
        OpenSetup();
        return;
    case AcctCheck::NoCatalogTable:
        ShowInfo(QStringLiteral("服务器未安装本软件数据库，请重新选择！"));
        forgetAccountSet();
        return;
    case AcctCheck::NotFound:
        ShowInfo(QStringLiteral("所选帐套无效，被删除或修改，请重新选择！"));
        forgetAccountSet();
        btseldbClick();
        return;
    case AcctCheck::Stopped:
        ShowInfo(QStringLiteral("所选帐套已被管理员停用，请重新选择登录帐套！"));
        forgetAccountSet();
        btseldbClick();
        return;
    case AcctCheck::Ok:
        break;
    }
    // Set before openAccountSet, which locks and connects to the set in this folder.
    PubState.ZtFolder = folder;

    if (!openAccountSet())
        return;

    // Runs on this attempt's new module, so a re-login checks the operator in the newly chosen
    // set.
    std::optional<QSqlQuery> found =
        TryQuery(m_dm->ADOConnMain,
                 QStringLiteral("select Username, Isstop, UserPsd, UserMod, UserModname "
                                "from Sys_Users where Username=?"),
                 {user});
    if (!found) {
        ShowError(QStringLiteral("数据库连接错误！请检查网络！"));
        return;
    }
    QSqlQuery& q = *found;
    if (!q.next()) {
        ShowInfo(QStringLiteral("用户名称不存在！请重新输入！"));
        Username->setFocus();
        return;
    }
    // Any Isstop other than 0 refuses.
    if (q.value(1).toInt() != 0)
        Refuse(QStringLiteral("您无权登陆系统！"));
    const QString storedName = q.value(0).toString().trimmed();
    // Not trimmed, so leading or trailing spaces count as part of the password.
    const QString typed = pass->text(); // exactly as typed
    bool needsRehash = false;
    if (!VerifyPassword(q.value(2).toString(), typed, &needsRehash)) {
        ShowInfo(QStringLiteral("用户名或密码错误！"));
        pass->setFocus();
        return;
    }
    const int userMod = q.value(3).toInt();
    const QString userModname = q.value(4).toString().trimmed();
    // Frees the result set before the update below runs on the same connection.
    q.finish();
    QString hash;
    // The update keys on storedName, the row's own trimmed name, rather than the typed one.
    if (needsRehash && TryHashPassword(typed, &hash)) {
        // A password still stored in clear is replaced by its hash now that
        // it has been shown to be right (and kept when hashing fails).
        ExecSqlOn(m_dm->ADOConnMain,
                  QStringLiteral("update Sys_Users set UserPsd=? where Username=?"),
                  {hash, storedName});
    }

    // An account set made by an earlier build is brought up to date when an
    // administrator logs in; an operator is told to ask for it.
    const int revision = Schema::StoredRevision(m_dm->ADOConnMain);
    // A revision newer than the program refuses. An older, non-negative one is upgraded for
    // UserMod 0 and refused for anyone else. A negative revision skips both checks.
    if (revision > Schema::SchemaRevision)
        Refuse(QStringLiteral("当前程序版本较低，请升级本客户端程序！"));
    if (revision >= 0 && revision < Schema::SchemaRevision) {
        if (userMod != 0)
            Refuse(
                QStringLiteral("所选帐套数据库版本比程序版本低！\n\n请联系管理员升级帐套数据库！"));
        if (!upgradeAccountSet())
            return;
    }

    // The user name is remembered only here, so a failed attempt never overwrites it.
    LogStp().WriteString(QStringLiteral("Users"), QStringLiteral("Username"), user);
    PubState.Username = storedName;
    PubState.UserMod = userMod;
    PubState.UserModname = userModname;
    // IsOk 1 keeps m_dm and m_session past DropOnFailure and lets ShowLoginWith take them.
    IsOk = 1;
    accept();
}

bool TLoginfrm::openAccountSet()
{
    // The session lock comes before the connection: a restore or delete
    // holds it exclusively while it replaces or removes the account set, and
    // the administrator counts the clients that hold it. A re-login keeps the
    // running session's lock until this one has succeeded.
    QString lockError;
    m_session = acctadmin::TakeClientSession(ConnParams::FromPubState(), PubState.ZtDbname,
                                             PubState.ZtFolder, &lockError);
    if (!m_session) {
        // A busy lock gets its own message; any other lock error is shown as it is.
        if (lockError == QLatin1String(SessionLock::BusyError))
            Refuse(QStringLiteral("所选帐套正在被管理员恢复或删除，暂时不能登录，请稍后再试！"));
        Refuse(QStringLiteral("无法登记帐套的连接：") + lockError);
    }

    // Each attempt builds its own data module; the running session (re-login)
    // keeps its connections until this one has succeeded.
    m_dm = std::make_unique<TDmFrm>();
    m_dm->DataModuleCreate();
    // DataModuleCreate reports through PubState.MainConnOk and PubState.ConfigConnOk, read here. A
    // main-connection failure sends the operator to setup, and a configuration failure refuses.
    if (!PubState.MainConnOk) {
        ShowInfo(QStringLiteral("无法连接数据库，请重新设置服务器连接信息!"));
        OpenSetup();
        return false;
    }
    if (!PubState.ConfigConnOk)
        Refuse(QStringLiteral("本地配置数据库文件错误，请重新安装程序后再试！！！"));
    return true;
}

bool TLoginfrm::upgradeAccountSet()
{
    // The upgrade keeps everybody out, this login's own connections too.
    m_dm.reset();
    m_session.reset();
    ShowWait(QStringLiteral("正在升级帐套数据库，请稍后..."), WaitAnim::Busy);
    acctadmin::OpResult r;
    {
        // The admin object lives in this block, so it is destroyed before openAccountSet
        // reconnects.
        const std::unique_ptr<acctadmin::AcctAdmin> admin =
            acctadmin::AcctAdmin::Make(ConnParams::FromPubState());
        QString error;
        if (!admin->Connect(&error))
            Refuse(QStringLiteral("连接信息错误，无法连接服务器数据库，请重新配置连接参数！"));
        Schema::AcctRow row;
        row.Dbname = PubState.ZtDbname;
        row.DBPath = PubState.ZtFolder;
        r = admin->Upgrade(row);
    }
    // A non-empty text from UpgradeText is shown first. A failed result without text gets the
    // generic connection message.
    if (const QString text = acctadmin::UpgradeText(r); !text.isEmpty())
        Refuse(text);
    if (!r.ok())
        Refuse(QStringLiteral("无法连接数据库，请重新设置服务器连接信息!"));
    return openAccountSet();
}

void TLoginfrm::btcloseClick()
{
    // Nothing of the running session was touched by an attempt, so a cancel
    // simply closes, in re-login mode too.
    reject();
}

// zt changes only when the chooser returns true; the choice itself is held in PubState.
void TLoginfrm::btseldbClick()
{
    RunAction([this] {
        if (OpenSeldb())
            zt->setText(PubState.ZtAcctname);
    });
}

void TLoginfrm::btLinksetupClick()
{
    RunAction([this] { OpenSetup(); });
}

void TLoginfrm::bthelpClick()
{
    RunAction([] { OpenHelpTopic(QStringLiteral("htm/系统登录.htm")); });
}

// Moves the module out, leaving m_dm empty; ShowLoginWith calls this only when IsOk is 1.
std::unique_ptr<TDmFrm> TLoginfrm::TakeDataModule()
{
    return std::move(m_dm);
}

std::unique_ptr<SessionLock> TLoginfrm::TakeSessionLock()
{
    return std::move(m_session);
}

// Snapshots PubState first because FormShow clears it. The module and lock are taken before the
// dialog is destroyed at the end of the block, and are installed only when a module was taken. A
// failed or cancelled re-login restores the snapshot; a first login does not.
bool ShowLoginWith(const QString& callFrom, bool relogin,
                   const std::function<void(TLoginfrm&)>& run)
{
    const ProcessState before = PubState;
    std::unique_ptr<TDmFrm> dm;
    std::unique_ptr<SessionLock> lock;
    {
        TLoginfrm f;
        f.CallFrom = callFrom;
        f.ReloginMode = relogin;
        f.IsOk = 0;
        run(f);
        if (f.IsOk == 1) {
            dm = f.TakeDataModule();
            lock = f.TakeSessionLock();
        }
    }
    if (dm) {
        InstallSession(std::move(dm), std::move(lock));
        return true;
    }
    if (relogin)
        PubState = before;
    return false;
}

bool ShowLogin(const QString& callFrom, bool relogin)
{
    return ShowLoginWith(callFrom, relogin, [](TLoginfrm& f) { f.exec(); });
}

void InstallSession(std::unique_ptr<TDmFrm> dm, std::unique_ptr<SessionLock> lock)
{
    // Moving out empties the static, so the new pair is stored and made DmFrm before the old
    // module's connections are closed.
    OwnedSession old = std::move(ownedSession());
    ownedSession().dm = std::move(dm);
    ownedSession().lock = std::move(lock);
    SetDmFrm(ownedSession().dm.get());
    if (old.dm)
        old.dm->Close();
    // The old lock goes with `old`, after its connections are closed.
}

void SuspendSession()
{
    OwnedSession& s = ownedSession();
    if (s.dm)
        s.dm->Close();
    // Released after the connections: a restore may then take the set.
    s.lock.reset();
}

// Returns false when no module is installed. Otherwise it takes the lock first and connects
// second, the reverse of SuspendSession.
bool ResumeSession(QString* error)
{
    OwnedSession& s = ownedSession();
    if (!s.dm)
        return false;
    QString lockError;
    s.lock = acctadmin::TakeClientSession(ConnParams::FromPubState(), PubState.ZtDbname,
                                          PubState.ZtFolder, &lockError);
    if (!s.lock) {
        if (error)
            *error = lockError;
        return false;
    }
    s.dm->DataModuleCreate();
    // Any of the three failures reports the module's LastError; the lock taken above stays in
    // s.lock.
    if (!PubState.MainConnOk || !PubState.ConfigConnOk || !s.dm->OpenOptions()) {
        if (error)
            *error = s.dm->LastError();
        return false;
    }
    return true;
}

void ReleaseSession()
{
    OwnedSession& s = ownedSession();
    if (s.dm) {
        // DmFrm is cleared only when it still points at this module, so a module set elsewhere
        // stays in place.
        if (DmFrm == s.dm.get())
            SetDmFrm(nullptr);
        s.dm->Close();
        s.dm.reset();
    }
    s.lock.reset();
}

} // namespace client
