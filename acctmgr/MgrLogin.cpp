/*
 * Builds the manager's login dialog and the about box, and holds the Mgr helpers that show the
 * about and connection-setup dialogs. On its first show the login pre-fills the user name and
 * loads the saved server settings into MgrState. On OK it checks the typed password, reloads those
 * settings, connects to the catalog through MgrConnectMaster, then sets IsOk to 1 and accepts.
 * Every button handler runs its body inside RunAction.
 */
#include "MgrLogin.h"

#include "DialogExec.h"
#include "Dialogs.h"
#include "MgrSysPub.h"
#include "ServerSetup.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace dbacct::Mgr;

namespace dbacct {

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
    // Turning autoDefault off keeps Enter from also pressing a default button. Otherwise a single
    // Enter in the password field could reach btOkClick twice, once through returnPressed and once
    // through the button.
    for (QPushButton* b : {btOk, btCancel, btHelp, btSetup}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    top->addLayout(buttons);

    // Enter in the name field only moves focus on to the password.
    connect(czy, &QLineEdit::returnPressed, pass, [this] { pass->setFocus(); });
    connect(pass, &QLineEdit::returnPressed, this, &TLoginfrm::btOkClick);
    connect(btOk, &QPushButton::clicked, this, &TLoginfrm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/登录.htm")); }); });
    // The setup dialog gets this form's object name as CallFrom.
    connect(btSetup, &QPushButton::clicked, this,
            [this] { RunAction([this] { ShowMgrLoginSetup(objectName()); }); });
}

void TLoginfrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    // FormShow runs only on the first show. m_shown keeps later shows, such as after a hide, from
    // pre-filling the fields again.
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
    // The name is pre-filled, so focus goes straight to the password.
    pass->setFocus();
    // Fills MgrState from the session server settings, so the connection below uses them.
    LoadServerSettings();
}

void TLoginfrm::btOkClick()
{
    RunAction([this] {
        // The name only has to be non-blank; MgrCheckPassword below checks the password alone,
        // without the name.
        if (czy->text().trimmed().isEmpty()) {
            czy->setFocus();
            Refuse(QStringLiteral("请输入Sql数据库登录名！"));
        }
        // Checks against the password stored in LogStp; see MgrCheckPassword for the hashed and
        // older stored forms.
        if (!MgrCheckPassword(pass->text())) {
            pass->setFocus();
            Refuse(QStringLiteral("密码错误！"));
        }
        // The connection details may have changed in the setup dialog.
        LoadServerSettings();
        MgrShowWait(QStringLiteral("正在连接服务器，请稍后..."));
        // On failure MgrConnectMaster has already shown its message, and the dialog stays open for
        // another try.
        if (!MgrConnectMaster())
            return;
        // Set before accept() so the caller sees the successful login once exec returns.
        IsOk = 1;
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
    // Each dialog lives on the stack and is destroyed when ExecDialog returns.
    TOth_aboutfrm f;
    f.CallFrom = callFrom;
    ExecDialog(f);
}

void ShowMgrLoginSetup(const QString& callFrom)
{
    // The profile's Apply writes the chosen connection into MgrState, which the login's next
    // LoadServerSettings replaces from the session settings again.
    TLoginSetupfrm f(MgrSetupProfile());
    f.CallFrom = callFrom;
    ExecDialog(f);
}

} // namespace Mgr

} // namespace dbacct
