/*
 * Shows and saves where the program's account sets are reached and how it logs in there. The
 * constructor builds the form and connects each control to its handler. The first showEvent runs
 * FormShow, which fills the boxes from the stored settings and ticks a mode through SetMode.
 * SetupMode, set only by SetMode, then decides what the "本机" button fills in, which fields are
 * required, and what the test and the saved details carry. Confirming writes the Server section of
 * the IniFile from LogStp and hands the details to the profile's Apply before the dialog closes.
 */
#include "ServerSetup.h"
#include "ServerSettings.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "Paths.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {
// Section of the settings file that the dialog writes.
const QString kServer = QStringLiteral("Server");
} // namespace

TLoginSetupfrm::TLoginSetupfrm(ServerSetupProfile profile, QWidget* parent)
    : TBaseModfrm(parent), m_profile(std::move(profile))
{
    // Closing does not delete the dialog, so whoever opened it still holds a live object
    // afterwards.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setObjectName(QStringLiteral("LoginSetupfrm"));
    setWindowTitle(QStringLiteral("服务器连接配置"));

    auto* top = new QVBoxLayout(this);

    auto* serverRow = new QHBoxLayout;
    serverRow->addWidget(new QLabel(QStringLiteral("服务器名称(IP地址)："), this));
    serverip = new QLineEdit(this);
    serverip->setObjectName(QStringLiteral("serverip"));
    serverip->setMinimumWidth(260);
    serverRow->addWidget(serverip, 1);
    btFolder = new QToolButton(this);
    btFolder->setObjectName(QStringLiteral("btFolder"));
    btFolder->setText(QStringLiteral("..."));
    serverRow->addWidget(btFolder);
    btLinksetup = new QToolButton(this);
    btLinksetup->setObjectName(QStringLiteral("btLinksetup"));
    btLinksetup->setText(QStringLiteral("本机"));
    serverRow->addWidget(btLinksetup);
    top->addLayout(serverRow);

    auto* modes = new QVBoxLayout;
    ftype = new QRadioButton(QStringLiteral("本机数据文件登陆"), this);
    ftype->setObjectName(QStringLiteral("ftype"));
    wtype = new QRadioButton(QStringLiteral("Windows身份验证登陆"), this);
    wtype->setObjectName(QStringLiteral("wtype"));
    stype = new QRadioButton(QStringLiteral("Sql用户验证登陆方式"), this);
    stype->setObjectName(QStringLiteral("stype"));
    modes->addWidget(ftype);
    modes->addWidget(wtype);
    modes->addWidget(stype);
    top->addLayout(modes);

    loginGroup = new QGroupBox(QStringLiteral("Sql Server 数据库登录信息"), this);
    auto* grid = new QGridLayout(loginGroup);
    grid->addWidget(new QLabel(QStringLiteral("登录名称："), loginGroup), 0, 0);
    // The login name starts as "sa" until FormShow puts the stored one in.
    dbuser = new QLineEdit(QStringLiteral("sa"), loginGroup);
    dbuser->setObjectName(QStringLiteral("dbuser"));
    grid->addWidget(dbuser, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("登录密码："), loginGroup), 1, 0);
    dbuserpsd = new QLineEdit(loginGroup);
    dbuserpsd->setObjectName(QStringLiteral("dbuserpsd"));
    dbuserpsd->setEchoMode(QLineEdit::Password);
    grid->addWidget(dbuserpsd, 1, 1);
    top->addWidget(loginGroup);

    auto* buttons = new QHBoxLayout;
    BtCs = new QPushButton(QStringLiteral("测试连接"), this);
    BtCs->setObjectName(QStringLiteral("BtCs"));
    BtCs->setAutoDefault(false);
    buttons->addWidget(BtCs);
    // The help button exists only with a help topic; without one, bthelp stays null and
    // bthelpClick is never connected.
    if (!m_profile.HelpTopic.isEmpty()) {
        bthelp = new QPushButton(QStringLiteral("帮助"), this);
        bthelp->setObjectName(QStringLiteral("bthelp"));
        bthelp->setAutoDefault(false);
        buttons->addWidget(bthelp);
        connect(bthelp, &QPushButton::clicked, this, &TLoginSetupfrm::bthelpClick);
    }
    Btent = new QPushButton(QStringLiteral("确定(&A)"), this);
    Btent->setObjectName(QStringLiteral("Btent"));
    Btclose = new QPushButton(QStringLiteral("取消(&X)"), this);
    Btclose->setObjectName(QStringLiteral("Btclose"));
    for (QPushButton* b : {Btent, Btclose})
        b->setAutoDefault(false);
    buttons->addStretch(1);
    buttons->addWidget(Btent);
    buttons->addWidget(Btclose);
    top->addLayout(buttons);

    connect(Btent, &QPushButton::clicked, this, &TLoginSetupfrm::BtentClick);
    connect(Btclose, &QPushButton::clicked, this, &TLoginSetupfrm::BtcloseClick);
    connect(BtCs, &QPushButton::clicked, this, &TLoginSetupfrm::BtCsClick);
    connect(btLinksetup, &QToolButton::clicked, this, &TLoginSetupfrm::btLinksetupClick);
    connect(btFolder, &QToolButton::clicked, this, &TLoginSetupfrm::btFolderClick);
    // The radio buttons report clicked, not toggled, so setChecked inside SetMode never calls back
    // into these handlers.
    connect(ftype, &QRadioButton::clicked, this, &TLoginSetupfrm::ftypeClick);
    connect(wtype, &QRadioButton::clicked, this, &TLoginSetupfrm::wtypeClick);
    connect(stype, &QRadioButton::clicked, this, &TLoginSetupfrm::stypeClick);
}

void TLoginSetupfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    // m_shown makes FormShow run on the first show only, so hiding and showing the dialog again
    // keeps what the operator has typed.
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

void TLoginSetupfrm::keyPressEvent(QKeyEvent* e)
{
    // No button is a default one, so Enter reaches the dialog from every box.
    const bool enter = e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
    // Only a bare Enter moves the focus on. With a modifier, or when the profile leaves
    // EnterMovesFocus off, the key goes to the base dialog.
    if (enter && m_profile.EnterMovesFocus && e->modifiers() == Qt::NoModifier) {
        focusNextChild();
        return;
    }
    TBaseModfrm::keyPressEvent(e);
}

void TLoginSetupfrm::FormShow()
{
    const ConnParams s = ReadServerSettings();
    serverip->setText(s.Server);
    dbuser->setText(s.User);
    dbuserpsd->setText(s.Password);
    // Nothing stored yet means the embedded back end; any other value but
    // "w" is a login with user and password.
    const QString mode = s.DLtype.trimmed();
    // The stored mode is trimmed, so " w " counts as "w". A stored "w" ticks the operating-system
    // login, "" or "f" the data folder, and "s" or any unknown value such as "x" the
    // user-and-password login.
    if (mode == QLatin1String("w"))
        wtypeClick();
    else if (mode.isEmpty() || mode == QLatin1String("f"))
        ftypeClick();
    else
        stypeClick();
}

void TLoginSetupfrm::SetMode(const QString& mode)
{
    // Each of f, w and s ticks just its own button. User and password are editable only for "s",
    // and the folder button only for "f". Any other value unticks all three buttons and disables
    // those controls.
    SetupMode = mode;
    ftype->setChecked(mode == QLatin1String("f"));
    wtype->setChecked(mode == QLatin1String("w"));
    stype->setChecked(mode == QLatin1String("s"));
    const bool withLogin = mode == QLatin1String("s");
    dbuser->setEnabled(withLogin);
    dbuserpsd->setEnabled(withLogin);
    btFolder->setEnabled(mode == QLatin1String("f"));
}

void TLoginSetupfrm::ftypeClick()
{
    SetMode(QStringLiteral("f"));
}

void TLoginSetupfrm::wtypeClick()
{
    SetMode(QStringLiteral("w"));
}

void TLoginSetupfrm::stypeClick()
{
    SetMode(QStringLiteral("s"));
}

void TLoginSetupfrm::btLinksetupClick()
{
    // This PC: the default data folder, or the database server on this PC
    // (its local socket for the operating-system login).
    if (SetupMode == QLatin1String("f"))
        serverip->setText(Paths::DataDir());
    else if (SetupMode == QLatin1String("w"))
        serverip->setText(QStringLiteral("/var/run/postgresql"));
    else
        serverip->setText(QStringLiteral("localhost"));
    // The caret goes to the end, so the end of a long path stays in view.
    serverip->setCursorPosition(serverip->text().size());
}

void TLoginSetupfrm::btFolderClick()
{
    RunAction([this] {
        // The folder dialog opens at the folder typed, and a cancelled choice (empty) leaves the
        // box as it was.
        const QString dir = AskFolder(QStringLiteral("数据文件夹"), serverip->text().trimmed());
        if (!dir.isEmpty())
            serverip->setText(dir);
    });
}

void TLoginSetupfrm::BtentClick()
{
    RunAction([this] {
        const QString server = serverip->text().trimmed();
        const bool withLogin = SetupMode == QLatin1String("s");
        // Without a login only the server is required; with one, the login name is required too.
        // The password may be empty.
        if (!withLogin && server.isEmpty())
            Refuse(QStringLiteral("IP地址不能为空！"));
        if (withLogin && (server.isEmpty() || dbuser->text().trimmed().isEmpty()))
            Refuse(QStringLiteral("IP地址，登录名不能为空！"));

        // The login name and password are stored whatever the mode, so FormShow puts them back on
        // the next opening; only ConnParams leaves them out when the mode is not "s".
        IniFile ini = LogStp();
        ini.WriteString(kServer, QStringLiteral("DLtype"), SetupMode);
        ini.WriteString(kServer, QStringLiteral("IP"), server);
        ini.WriteString(kServer, QStringLiteral("User"), dbuser->text().trimmed());
        // The stored password passes through ScrambleText, while Apply gets it unchanged.
        ini.WriteString(kServer, QStringLiteral("Pass"), ScrambleText(dbuserpsd->text()));

        ConnParams p;
        p.DLtype = SetupMode;
        p.Server = server;
        if (withLogin) {
            p.User = dbuser->text().trimmed();
            p.Password = dbuserpsd->text(); // exactly as typed
        }
        // Apply is optional: without one, the details are only saved.
        if (m_profile.Apply)
            m_profile.Apply(p);
        // accept closes the dialog with a positive result only after the settings are written and
        // applied.
        accept();
    });
}

void TLoginSetupfrm::BtCsClick()
{
    RunAction([this] {
        const QString server = serverip->text().trimmed();
        // Each failed check first puts the focus on the box to correct.
        if (server.isEmpty()) {
            serverip->setFocus();
            Refuse(QStringLiteral("必须输入服务器名称(IP地址)！"));
        }
        const bool withLogin = SetupMode == QLatin1String("s");
        if (withLogin && dbuser->text().trimmed().isEmpty()) {
            dbuser->setFocus();
            Refuse(QStringLiteral("Sql身份验证，必须输入Sql Server 数据库登录名！"));
        }
        // The test uses what is on screen rather than the stored settings, and saves nothing.
        ConnParams p;
        p.DLtype = SetupMode;
        p.Server = server;
        if (withLogin) {
            p.User = dbuser->text().trimmed();
            p.Password = dbuserpsd->text();
        }
        // The wait window shows while TestServer runs.
        ShowWait(QStringLiteral("正在测试连接，请稍后......"), WaitAnim::Busy);
        const Conn::ServerTest found = Conn::TestServer(p, m_profile.Catalog);
        // A server that cannot be reached gives the profile's failure text. A server without the
        // catalog gives NoCatalogText when the profile has one. Anything else, including a missing
        // catalog with no such text, counts as a successful test.
        if (found == Conn::ServerTest::Failed)
            ShowInfo(m_profile.TestFailedText);
        else if (found == Conn::ServerTest::NoCatalog && !m_profile.NoCatalogText.isEmpty())
            ShowInfo(m_profile.NoCatalogText);
        else
            ShowInfo(QStringLiteral("测试连接成功！"));
    });
}

void TLoginSetupfrm::BtcloseClick()
{
    // Closes with a negative result; nothing is saved.
    reject();
}

void TLoginSetupfrm::bthelpClick()
{
    RunAction([this] { OpenHelpTopic(m_profile.HelpTopic); });
}
