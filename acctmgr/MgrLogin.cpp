#include "MgrLogin.h"

#include "Dialogs.h"
#include "IniFile.h"
#include "MgrSysPub.h"
#include "Paths.h"
#include "SysPub.h"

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

using namespace Mgr;

// ---------------------------------------------------------------- login

TLoginfrm::TLoginfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("Loginfrm"));
    setWindowTitle(ProductName + QStringLiteral("帐套管理"));
    auto* top = new QVBoxLayout(this);
    auto* banner = new QLabel(ProductName + QStringLiteral(" 帐套管理"), this);
    banner->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: bold; color: #1d4f91;"
                                         "padding: 12px;"));
    banner->setAlignment(Qt::AlignCenter);
    top->addWidget(banner);
    auto* sub = new QLabel(ProductName + QStringLiteral(" 服务器端  版本：") + Version, this);
    sub->setAlignment(Qt::AlignCenter);
    top->addWidget(sub);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("用户名："), this), 0, 0);
    czy = new QLineEdit(this);
    czy->setObjectName(QStringLiteral("czy"));
    grid->addWidget(czy, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密  码："), this), 1, 0);
    pass = new QLineEdit(this);
    pass->setObjectName(QStringLiteral("pass"));
    pass->setEchoMode(QLineEdit::Password);
    grid->addWidget(pass, 1, 1);
    top->addLayout(grid);

    auto* buttons = new QHBoxLayout;
    btOk = new QPushButton(QStringLiteral("登陆(A)"), this);
    btCancel = new QPushButton(QStringLiteral("取消(Q)"), this);
    btHelp = new QPushButton(QStringLiteral("帮助"), this);
    btSetup = new QPushButton(QStringLiteral("配置连接"), this);
    for (QPushButton* b : {btOk, btCancel, btHelp, btSetup}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);

    connect(czy, &QLineEdit::returnPressed, pass, [this] { pass->setFocus(); });
    connect(pass, &QLineEdit::returnPressed, this, &TLoginfrm::btOkClick);
    connect(btOk, &QPushButton::clicked, this, &TLoginfrm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/登录.htm")); }); });
    connect(btSetup, &QPushButton::clicked, this,
            [this] { RunAction([this] { ShowMgrLoginSetup(objectName()); }); });
}

void TLoginfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

void TLoginfrm::FormShow()
{
    // The program writes every date itself as yyyy-MM-dd: the desktop's
    // date format needs no check here.
    czy->setText(QStringLiteral("Admin"));
    pass->setFocus();
    ReadServerSettings();
}

void TLoginfrm::btOkClick()
{
    RunAction([this] {
        if (czy->text().trimmed().isEmpty()) {
            czy->setFocus();
            Refuse(QStringLiteral("请输入Sql数据库登录名！"));
        }
        if (!MgrCheckPassword(pass->text())) {
            pass->setFocus();
            Refuse(QStringLiteral("密码错误！"));
        }
        // The connection details may have changed in the setup dialog.
        ReadServerSettings();
        MgrShowWait(QStringLiteral("正在连接服务器，请稍后..."));
        if (!MgrConnectMaster())
            return;
        IsOk = 1;
        accept();
    });
}

// ---------------------------------------------------------------- connection setup

TLoginSetupfrm::TLoginSetupfrm(QWidget* parent) : TBaseModfrm(parent)
{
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
    btFolder->setText(QStringLiteral("..."));
    serverRow->addWidget(btFolder);
    btLocal = new QToolButton(this);
    btLocal->setText(QStringLiteral("本机"));
    serverRow->addWidget(btLocal);
    top->addLayout(serverRow);

    ftype = new QRadioButton(QStringLiteral("本机数据文件登陆"), this);
    wtype = new QRadioButton(QStringLiteral("Windows身份验证登陆"), this);
    stype = new QRadioButton(QStringLiteral("Sql用户验证登陆方式"), this);
    for (QRadioButton* r : {ftype, wtype, stype})
        top->addWidget(r);

    loginGroup = new QGroupBox(QStringLiteral("Sql Server 数据库登录信息"), this);
    auto* grid = new QGridLayout(loginGroup);
    grid->addWidget(new QLabel(QStringLiteral("登录名称："), loginGroup), 0, 0);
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
    btTest = new QPushButton(QStringLiteral("测试连接"), this);
    btOk = new QPushButton(QStringLiteral("确定(&A)"), this);
    btCancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    for (QPushButton* b : {btTest, btOk, btCancel})
        b->setAutoDefault(false);
    buttons->addWidget(btTest);
    buttons->addStretch(1);
    buttons->addWidget(btOk);
    buttons->addWidget(btCancel);
    top->addLayout(buttons);

    connect(ftype, &QRadioButton::clicked, this, [this] { SetMode(QStringLiteral("f")); });
    connect(wtype, &QRadioButton::clicked, this, [this] { SetMode(QStringLiteral("w")); });
    connect(stype, &QRadioButton::clicked, this, [this] { SetMode(QStringLiteral("s")); });
    connect(btLocal, &QToolButton::clicked, this, &TLoginSetupfrm::btLocalClick);
    connect(btFolder, &QToolButton::clicked, this, [this] {
        QString dir = serverip->text().trimmed();
        if (BrowseFolder(QStringLiteral("数据文件夹"), dir))
            serverip->setText(dir);
    });
    connect(btTest, &QPushButton::clicked, this, &TLoginSetupfrm::btTestClick);
    connect(btOk, &QPushButton::clicked, this, &TLoginSetupfrm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoginSetupfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

void TLoginSetupfrm::FormShow()
{
    TIniFile ini = LogStp();
    const QString sec = QStringLiteral("Server");
    const QString mode = ini.ReadString(sec, QStringLiteral("dltype")).trimmed();
    serverip->setText(ini.ReadString(sec, QStringLiteral("IP")));
    dbuser->setText(ini.ReadString(sec, QStringLiteral("User")));
    dbuserpsd->setText(UnscrambleText(ini.ReadString(sec, QStringLiteral("Pass"))));
    if (mode == QLatin1String("s") || mode == QLatin1String("w"))
        SetMode(mode);
    else
        SetMode(QStringLiteral("f"));
}

void TLoginSetupfrm::SetMode(const QString& mode)
{
    SetupMode = mode;
    ftype->setChecked(mode == QLatin1String("f"));
    wtype->setChecked(mode == QLatin1String("w"));
    stype->setChecked(mode == QLatin1String("s"));
    const bool withLogin = mode == QLatin1String("s");
    dbuser->setEnabled(withLogin);
    dbuserpsd->setEnabled(withLogin);
    btFolder->setEnabled(mode == QLatin1String("f"));
}

void TLoginSetupfrm::btLocalClick()
{
    if (SetupMode == QLatin1String("f"))
        serverip->setText(Paths::DataDir());
    else if (SetupMode == QLatin1String("w"))
        serverip->setText(QStringLiteral("/var/run/postgresql"));
    else
        serverip->setText(QStringLiteral("localhost"));
    serverip->setCursorPosition(serverip->text().size());
}

void TLoginSetupfrm::btTestClick()
{
    RunAction([this] {
        const QString server = serverip->text().trimmed();
        if (server.isEmpty()) {
            serverip->setFocus();
            Refuse(QStringLiteral("必须输入服务器名称(IP地址)！"));
        }
        const bool withLogin = SetupMode == QLatin1String("s");
        if (withLogin && dbuser->text().trimmed().isEmpty()) {
            dbuser->setFocus();
            Refuse(QStringLiteral("Sql身份验证，必须输入Sql Server 数据库登录名！"));
        }
        ConnParams p;
        p.DLtype = SetupMode;
        p.Server = server;
        if (withLogin) {
            p.User = dbuser->text().trimmed();
            p.Password = dbuserpsd->text();
        }
        MgrShowWait(QStringLiteral("正在测试连接，请稍后......"));
        if (MgrTestConnection(p))
            ShowInfo(QStringLiteral("测试连接成功！"));
    });
}

void TLoginSetupfrm::btOkClick()
{
    RunAction([this] {
        const QString server = serverip->text().trimmed();
        const bool withLogin = SetupMode == QLatin1String("s");
        if (!withLogin && server.isEmpty())
            Refuse(QStringLiteral("IP地址不能为空！"));
        if (withLogin && (server.isEmpty() || dbuser->text().trimmed().isEmpty()))
            Refuse(QStringLiteral("IP地址，登录名不能为空！"));
        TIniFile ini = LogStp();
        const QString sec = QStringLiteral("Server");
        ini.WriteString(sec, QStringLiteral("DLtype"), SetupMode);
        ini.WriteString(sec, QStringLiteral("IP"), server);
        ini.WriteString(sec, QStringLiteral("User"), dbuser->text().trimmed());
        ini.WriteString(sec, QStringLiteral("Pass"), ScrambleText(dbuserpsd->text()));
        MgrState.DLtype = SetupMode;
        MgrState.ServerName = server;
        MgrState.DbUser = withLogin ? dbuser->text().trimmed() : QString();
        MgrState.DbPass = withLogin ? dbuserpsd->text() : QString();
        accept();
    });
}

// ---------------------------------------------------------------- about

TOth_aboutfrm::TOth_aboutfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setWindowTitle(QStringLiteral("关于本软件"));
    auto* top = new QVBoxLayout(this);
    auto* name = new QLabel(ProductName + QStringLiteral(" 帐套管理"), this);
    name->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
    top->addWidget(name);
    top->addWidget(new QLabel(QStringLiteral("版本：") + Version, this));
    auto* buttons = new QHBoxLayout;
    auto* help = new QPushButton(QStringLiteral("帮助"), this);
    auto* close = new QPushButton(QStringLiteral("关闭(&X)"), this);
    buttons->addStretch(1);
    buttons->addWidget(help);
    buttons->addWidget(close);
    top->addLayout(buttons);
    connect(help, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/index.htm")); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

namespace Mgr {

void ShowAbout(const QString& callFrom)
{
    TOth_aboutfrm f;
    f.CallFrom = callFrom;
    f.exec();
}

void ShowMgrLoginSetup(const QString& callFrom)
{
    TLoginSetupfrm f;
    f.CallFrom = callFrom;
    f.exec();
}

} // namespace Mgr
