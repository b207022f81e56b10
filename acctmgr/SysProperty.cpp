// Properties, rebuild and the manager's password.
#include "AcctDialogs.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "DlgLayout.h"
#include "MgrSysPub.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QDebug>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace acctadmin;
using namespace dbacct::Mgr;

namespace dbacct {

// ---------------------------------------------------------------- properties

TSysPropertyfrm::TSysPropertyfrm(AcctAdmin& admin, const AcctInfo& row, QWidget* parent)
    : TBaseModfrm(parent), m_admin(admin), m_row(row)
{
    setObjectName(QStringLiteral("SysPropertyfrm"));
    setWindowTitle(QStringLiteral("帐套属性"));
    auto* top = new QVBoxLayout(this);
    auto* box = new QGroupBox(QStringLiteral("帐套信息"), this);
    auto* g = new QGridLayout(box);
    dbname = DlgLayout::Field(g, QStringLiteral("数据库名称*："), "dbname", true);
    Acctname = DlgLayout::Field(g, QStringLiteral("帐套名称*："), "Acctname");
    Ms = DlgLayout::Field(g, QStringLiteral("帐套描述 ："), "Ms", true);
    groupname = DlgLayout::Field(g, QStringLiteral("公司名称 ："), "groupname");
    grouptel = DlgLayout::Field(g, QStringLiteral("电    话 ："), "grouptel");
    groupAdd = DlgLayout::Field(g, QStringLiteral("地    址 ："), "groupAdd");
    top->addWidget(box);
    btOk = new QPushButton(QStringLiteral("保存"), this);
    btCancel = new QPushButton(QStringLiteral("取消"), this);
    top->addLayout(DlgLayout::Buttons({btOk, btCancel}));

    dbname->setText(row.Dbname);
    Acctname->setText(row.AcctName);
    // The description is display only: IsStyle picks between the demo and normal texts, and it is
    // not saved.
    Ms->setText(row.IsStyle ? QStringLiteral("演示帐套") : QStringLiteral("正常帐套"));
    groupname->setText(row.Groupname);
    grouptel->setText(row.GroupTel);
    groupAdd->setText(row.GroupAdd);

    connect(btOk, &QPushButton::clicked, this, &TSysPropertyfrm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSysPropertyfrm::btOkClick()
{
    RunAction([this] {
        if (Acctname->text().trimmed().isEmpty()) {
            Acctname->setFocus();
            Refuse(QStringLiteral("帐套名称不能为空！"));
        }
        // The row is saved by its Autoid. The database name is not sent, so it cannot change here.
        const OpResult r =
            m_admin.SaveProperties(m_row.Autoid, Acctname->text(),
                                   {groupname->text(), grouptel->text(), groupAdd->text()});
        // The account set could not be reached; the dialog stays open.
        if (r.status == Status::Damaged)
            Refuse(DamagedFileText);
        if (!r.ok())
            Refuse(ConnFailedText);
        ShowInfo(QStringLiteral("数据保存成功！"));
        IsOk = 1;
        accept();
    });
}

void EditAcctProperty(AcctAdmin& admin, const AcctInfo& row)
{
    TSysPropertyfrm f(admin, row);
    ExecDialog(f);
}

// ---------------------------------------------------------------- rebuild

TSys_rebuildfrm::TSys_rebuildfrm(AcctAdmin& admin, const AcctInfo& row, QWidget* parent)
    : TAcctSetDlg(admin, row, parent)
{
    setObjectName(QStringLiteral("Sys_rebuildfrm"));
    setWindowTitle(QStringLiteral("帐套重建"));
    auto* top = new QVBoxLayout(this);
    auto* warn = new QLabel(QStringLiteral("警告：帐套重建会删除所选账套内的数据，请谨慎操作！\n\n"
                                           "    为防止错误删除，执行前请先备份帐套！！！"),
                            this);
    warn->setStyleSheet(QStringLiteral("color:red; font-weight:bold;"));
    top->addWidget(warn);
    lbAcct = new ElidedLabel(this);
    lbAcct->SetName(QStringLiteral("所选帐套："),
                    row.Dbname + QStringLiteral(" / ") + row.AcctName);
    top->addWidget(lbAcct);
    RbQc = new QRadioButton(QStringLiteral("清除业务数据 （保留基础资料和期初数据，返回启用前）"),
                            this);
    rbzl = new QRadioButton(QStringLiteral("清除业务数据和期初数据 （仅保留基础资料，返回启用前）"),
                            this);
    rbAll = new QRadioButton(
        QStringLiteral("清除所有数据 （慎用：将删除全部数据，返回空帐套状态）"), this);
    // No radio button starts checked. The operator must pick a level, or btOkClick refuses.
    for (QRadioButton* r : {RbQc, rbzl, rbAll})
        top->addWidget(r);
    btBackup = new QPushButton(QStringLiteral("备份数据库"), this);
    addButtons(top, QStringLiteral("执行(&A)"), QStringLiteral("退出(&X)"),
               QStringLiteral("htm/系统重建.htm"), {btBackup});

    connect(btOk, &QPushButton::clicked, this, &TSys_rebuildfrm::btOkClick);
    // Opens the backup dialog in mode "cj" for the same set, modally, on top of this one.
    connect(btBackup, &QPushButton::clicked, this,
            [this] { RunAction([this] { BackupAcct(QStringLiteral("cj"), m_admin, m_row); }); });
}

void TSys_rebuildfrm::btOkClick()
{
    RunAction([this] {
        // Level 0 means no choice was made. Otherwise, each button maps to its own rebuild level.
        int level = 0;
        if (RbQc->isChecked())
            level = KeepMasterAndOpening;
        else if (rbzl->isChecked())
            level = KeepMaster;
        else if (rbAll->isChecked())
            level = ClearAll;
        if (level == 0)
            Refuse(QStringLiteral("请先选择帐套重建类型！"));
        // Both arrays are indexed by level - 1. They line up with RbQc, rbzl and rbAll only if
        // those levels are 1, 2 and 3 in that order.
        static const QString questions[] = {
            QStringLiteral("确定要执行“清除业务数据，保留资料和期初数据，返回期初”吗？？"),
            QStringLiteral("确定要执行“清除业务数据和期初数据”吗？"),
            QStringLiteral("确定要执行“清除所有数据”的操作吗？\r\r帐套内所有数据将被清除！！")};
        const QString caption =
            level == ClearAll ? QStringLiteral("警告提示") : QStringLiteral("警告");
        const QString busyTail = QStringLiteral("请全部用户退出后再执行重建操作！");
        // Connected users are refused before the operator is even asked to confirm.
        const int users = m_admin.ConnectedUsers(m_row);
        if (users > 0)
            Refuse(UsersConnectedText(users, busyTail));
        if (MsgBox(MsgButtons::OkCancel, MsgIcon::Warning, questions[level - 1], caption) != 1)
            return;
        MgrShowWait(QStringLiteral("正在执行重建，请稍候......"));
        double seconds = 0;
        const OpResult r = m_admin.Rebuild(m_row, level, &seconds);
        if (r.status == Status::InUse)
            Refuse(UsersConnectedText(r.users, busyTail));
        if (const QString upgrade = acctadmin::UpgradeText(r); !upgrade.isEmpty())
            Refuse(upgrade);
        if (!r.ok()) {
            // The back end's detail is only logged; the operator sees a general message.
            qWarning().noquote() << "rebuild:" << r.detail;
            Refuse(QStringLiteral("帐套重建失败，请重新登录后再试！"));
        }
        static const QString done[] = {
            QStringLiteral("   “清除业务数据，保留资料和期初数据，返回期初” 重建完成！"),
            QStringLiteral("   “清除业务数据和期初数据” 重建完成！"),
            QStringLiteral("  “清除所有数据” 重建完成！用时:")};
        QString text = QStringLiteral("帐套:") + m_row.AcctName + done[level - 1];
        // Only the clear-all message gets the time. 'g' with 15 digits prints 3.25 as "3.25" and
        // 12.0 as "12".
        if (level == ClearAll)
            text += QString::number(seconds, 'g', 15) + QStringLiteral("秒");
        ShowInfo(text);
        IsOk = 1;
        accept();
    });
}

void RebuildAcct(AcctAdmin& admin, const AcctInfo& row)
{
    TSys_rebuildfrm f(admin, row);
    ExecDialog(f);
}

// ---------------------------------------------------------------- password

TSys_Userpassfrm::TSys_Userpassfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("Sys_Userpassfrm"));
    setWindowTitle(QStringLiteral("更换密码"));
    auto* top = new QVBoxLayout(this);
    // The dialog always names the user Admin; the password it changes is the manager's own.
    top->addWidget(new QLabel(QStringLiteral("当前用户：") + QStringLiteral("Admin"), this));
    auto* g = new QGridLayout;
    top->addLayout(g);
    oldpass = DlgLayout::Field(g, QStringLiteral("原密码："), "oldpass");
    newpass = DlgLayout::Field(g, QStringLiteral("新密码："), "newpass");
    newpass2 = DlgLayout::Field(g, QStringLiteral("新密码确认："), "newpass2");
    for (QLineEdit* e : {oldpass, newpass, newpass2})
        e->setEchoMode(QLineEdit::Password);
    btOk = new QPushButton(QStringLiteral("确定(&A)"), this);
    btCancel = new QPushButton(QStringLiteral("取消(&X)"), this);
    top->addLayout(DlgLayout::Buttons({btOk, btCancel}));
    connect(btOk, &QPushButton::clicked, this, &TSys_Userpassfrm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TSys_Userpassfrm::btOkClick()
{
    RunAction([this] {
        if (!MgrCheckPassword(oldpass->text())) {
            oldpass->setFocus();
            Refuse(QStringLiteral("原始密码错误！"));
        }
        // On a mismatch, both new-password fields are cleared but the old one is kept, so only the
        // new password need be typed again.
        if (newpass->text() != newpass2->text()) {
            newpass->clear();
            newpass2->clear();
            newpass->setFocus();
            Refuse(QStringLiteral("新密码两次录入的不相同，请重新输入！"));
        }
        MgrSetPassword(newpass->text());
        ShowInfo(QStringLiteral("密码修改成功，请用新密码登陆！"));
        // The new password fields are cleared once the password is stored.
        newpass->clear();
        newpass2->clear();
        IsOk = 1;
        accept();
    });
}

void ChangeMgrPassword()
{
    TSys_Userpassfrm f;
    ExecDialog(f);
}

} // namespace dbacct
