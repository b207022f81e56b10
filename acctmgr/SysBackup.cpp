// Backup, restore and shrink of one account set.
#include "AcctDialogs.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "DlgLayout.h"
#include "IniFile.h"
#include "MgrSysPub.h"
#include "Paths.h"
#include "QtOperatorUi.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QDate>
#include <QFileInfo>
#include <QToolButton>
#include <QVBoxLayout>

using namespace acctadmin;
using namespace dbacct::Mgr;

namespace dbacct {

namespace {
// Blue hint label shown at the top of the backup, restore and shrink dialogs; the text goes
// through LineBreaks first.
QLabel* hint(QWidget* parent, const QString& text)
{
    auto* l = new QLabel(LineBreaks(text), parent);
    l->setStyleSheet(QStringLiteral("color:#1d4f91;"));
    return l;
}
} // namespace

// Shared base of the dialogs that act on one account set: it keeps the admin object and the
// selected row for the subclasses' actions.
TAcctSetDlg::TAcctSetDlg(AcctAdmin& admin, const AcctInfo& row, QWidget* parent)
    : TBaseModfrm(parent), m_admin(admin), m_row(row)
{
}

// The extra buttons in `first` come before OK, Close and Help. Only Close and Help are wired here;
// each subclass connects btOk itself. helpTopic is captured by value because the lambda outlives
// this call.
void TAcctSetDlg::addButtons(QBoxLayout* top, const QString& okText, const QString& closeText,
                             const QString& helpTopic, const QList<QPushButton*>& first)
{
    btOk = new QPushButton(okText, this);
    btClose = new QPushButton(closeText, this);
    btHelp = new QPushButton(QStringLiteral("帮助"), this);
    top->addLayout(DlgLayout::Buttons(first + QList<QPushButton*>{btOk, btClose, btHelp}));
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this,
            [helpTopic] { RunAction([helpTopic] { OpenHelpTopic(helpTopic); }); });
}

// ---------------------------------------------------------------- backup

TSysBackupfrm::TSysBackupfrm(AcctAdmin& admin, const AcctInfo& row, const QString& mode,
                             QWidget* parent)
    : TAcctSetDlg(admin, row, parent), m_mode(mode)
{
    setObjectName(QStringLiteral("SysBackupfrm"));
    setWindowTitle(QStringLiteral("数据备份"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(hint(
        this, QStringLiteral("提示：经常备份账套可以提高数据的安全性！您可以\r\r     "
                             "通过下面的选项选择备份文件的路径并设置\r\r     备份文件的名称。")));
    auto* box = new QGroupBox(QStringLiteral("备份路径"), this);
    auto* g = new QGridLayout(box);
    lbAcct = new ElidedLabel(box);
    g->addWidget(lbAcct, 0, 0, 1, 3);
    backlj = DlgLayout::Field(g, QStringLiteral("备份路径："), "backlj", true);
    btFolder = new QToolButton(box);
    btFolder->setText(QStringLiteral("..."));
    g->addWidget(btFolder, g->rowCount() - 1, 2);
    backname = DlgLayout::Field(g, QStringLiteral("备份名称："), "backname");
    top->addWidget(box);
    // addButtons must run before the connect on btOk below, since it is what creates btOk.
    addButtons(top, QStringLiteral("备份(&A)"), QStringLiteral("退出(&X)"),
               QStringLiteral("htm/数据备份.htm"));

    connect(btFolder, &QToolButton::clicked, this, [this] {
        QString dir = backlj->text().trimmed();
        if (BrowseFolder(QStringLiteral("选择备份路径"), dir))
            backlj->setText(dir);
    });
    connect(btOk, &QPushButton::clicked, this, &TSysBackupfrm::btOkClick);
    // The fields are filled from the constructor, not on first show as in the create and register
    // dialogs.
    RunAction([this] { FormShow(); });
}

void TSysBackupfrm::FormShow()
{
    lbAcct->SetName(QStringLiteral("当前账套："), m_row.Dbname + QLatin1Char('/') + m_row.AcctName);
    // The proposed name comes from the set's name and today's date. The flag is true only for mode
    // "cj", which is the mode the rebuild dialog passes.
    backname->setText(
        ProposedBackupName(m_row.AcctName, QDate::currentDate(), m_mode == QLatin1String("cj")));
    backlj->setText(LastBackupFolder());
}

void TSysBackupfrm::btOkClick()
{
    RunAction([this] {
        // If the file already exists and the operator answers anything but OK, the action returns
        // and the dialog stays open for another name.
        const QString file = BackupFileName(backlj->text(), backname->text());
        if (QFileInfo::exists(file) &&
            ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                       QStringLiteral("备份的数据库文件已存在，是否替换？")) != 1)
            return;
        MgrShowWait(QStringLiteral("正在备份，请稍后...."));
        // The old file is replaced only by a complete new one.
        const OpResult r = m_admin.Backup(m_row, file);
        // Unrecorded counts as success with a warning: the folder is remembered and the dialog
        // closes as after a plain success.
        if (r.status == Status::Unrecorded) {
            MsgBox(MsgButtons::Ok, MsgIcon::Warning, UnrecordedBackupText(file, r.detail),
                   QStringLiteral("提示"));
            RememberBackupFolder(backlj->text());
            IsOk = 1;
            accept();
            return;
        }
        // Any other failure shows the write error with its detail, keeps the dialog open and
        // leaves the remembered folder unchanged.
        if (!r.ok()) {
            MsgBox(MsgButtons::Ok, MsgIcon::Error, Paths::FileWriteErrorText(r.detail),
                   QStringLiteral("错误"));
            return;
        }
        MsgBox(MsgButtons::Ok, MsgIcon::Information, QStringLiteral("数据库备份成功!"),
               QStringLiteral("提示"));
        // The folder is remembered only after a backup that succeeded; LastBackupFolder proposes
        // it next time.
        RememberBackupFolder(backlj->text());
        IsOk = 1;
        accept();
    });
}

void BackupAcct(const QString& mode, AcctAdmin& admin, const AcctInfo& row)
{
    TSysBackupfrm f(admin, row, mode);
    ExecDialog(f);
}

// ---------------------------------------------------------------- restore

TSysDbRestorefrm::TSysDbRestorefrm(AcctAdmin& admin, const AcctInfo& row, QWidget* parent)
    : TAcctSetDlg(admin, row, parent)
{
    setObjectName(QStringLiteral("SysDbRestorefrm"));
    setWindowTitle(QStringLiteral("数据恢复"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(
        hint(this, QStringLiteral("提示： 恢复数据库时请确认备份文件是否为本系统的备份，\r\r"
                                  "       并且所有客户端用户需退出程序，请通过下面的选项\r\r"
                                  "       选择备份文件！")));
    auto* box = new QGroupBox(QStringLiteral("选择备份文件"), this);
    auto* g = new QGridLayout(box);
    lbAcct = new ElidedLabel(box);
    g->addWidget(lbAcct, 0, 0, 1, 3);
    backlj = DlgLayout::Field(g, QStringLiteral("备份文件选择："), "backlj", true);
    btFile = new QToolButton(box);
    btFile->setText(QStringLiteral("..."));
    g->addWidget(btFile, g->rowCount() - 1, 2);
    top->addWidget(box);
    addButtons(top, QStringLiteral("执行(&A)"), QStringLiteral("退出(&X)"),
               QStringLiteral("htm/数据恢复.htm"));

    connect(btFile, &QToolButton::clicked, this, &TSysDbRestorefrm::btFileClick);
    connect(btOk, &QPushButton::clicked, this, &TSysDbRestorefrm::btOkClick);
    RunAction([this] { FormShow(); });
}

void TSysDbRestorefrm::FormShow()
{
    lbAcct->SetName(QStringLiteral("当前账套："), m_row.AcctName + QLatin1Char('/') + m_row.Dbname);
    // The file chooser opens first in the last backup folder.
    StartFolder = LastBackupFolder();
}

void TSysDbRestorefrm::btFileClick()
{
    RunAction([this] {
        const QString file =
            AskOpenFile(QStringLiteral("数据恢复"), StartFolder, QStringLiteral("备份文件(*.bak)"));
        if (file.isEmpty())
            return;
        // Once a file is chosen, later choosers start in Paths::BackupDir() rather than the last
        // backup folder.
        StartFolder = Paths::BackupDir();
        backlj->setText(file);
    });
}

void TSysDbRestorefrm::btOkClick()
{
    RunAction([this] {
        const QString file = backlj->text().trimmed();
        if (file.isEmpty())
            Refuse(QStringLiteral("请选择数据库备份文件!"));
        const QString busyTail = QStringLiteral("请全部用户退出后再执行恢复操作！");
        // Users are counted before the warning and the wait message. Restore can still report
        // InUse, because users may connect after this check; both paths show the same message.
        const int users = m_admin.ConnectedUsers(m_row);
        if (users > 0)
            Refuse(UsersConnectedText(users, busyTail));
        ShowInfo(QStringLiteral("数据即将恢复，恢复过程请勿进行任何操作！！！"));
        MgrShowWait(QStringLiteral("正在恢复数据库，请稍后...."));
        // The callback asks the operator whether to go on when the file is not this set's backup.
        // A Declined status then ends the action quietly, with the dialog open.
        const OpResult r = m_admin.Restore(m_row, file, [] {
            return ShowMsgDlg(DlgIcon::Question, DlgButtons::YesNoDefaultNo,
                              QStringLiteral("所选备份文件不是该帐套的备份，是否继续恢复？")) == 1;
        });
        if (r.status == Status::Declined)
            return;
        if (r.status == Status::InUse)
            Refuse(UsersConnectedText(r.users, busyTail));
        if (!r.ok())
            Refuse(QStringLiteral("数据库恢复失败，请检查所选备份文件是否为该帐套的备份!"));
        ShowInfo(QStringLiteral("帐套数据库恢复成功！"));
        IsOk = 1;
        accept();
    });
}

void RestoreAcct(AcctAdmin& admin, const AcctInfo& row)
{
    TSysDbRestorefrm f(admin, row);
    ExecDialog(f);
}

// ---------------------------------------------------------------- shrink

TSysDBRepairfrm::TSysDBRepairfrm(AcctAdmin& admin, const AcctInfo& row, QWidget* parent)
    : TAcctSetDlg(admin, row, parent)
{
    setObjectName(QStringLiteral("SysDBRepairfrm"));
    setWindowTitle(QStringLiteral("数据压缩与修复"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(hint(this, QStringLiteral("系统在经过长期的使用后其数据库文件会逐渐增大，造\r\r"
                                             "成数据库备份文件体积增加，占用大量磁盘空间。为了\r\r"
                                             "节省磁盘空间，可使本功能来收缩数据库。\r\r\r"
                                             "请点击“收缩数据库”按钮！")));
    lbAcct = new ElidedLabel(this);
    lbAcct->SetName(QStringLiteral("当前账套："), row.Dbname + QLatin1Char('/') + row.AcctName);
    top->addWidget(lbAcct);
    addButtons(top, QStringLiteral("收缩数据库"), QStringLiteral("退出"),
               QStringLiteral("htm/数据压缩与修复.htm"));
    connect(btOk, &QPushButton::clicked, this, &TSysDBRepairfrm::btOkClick);
}

void TSysDBRepairfrm::btOkClick()
{
    RunAction([this] {
        MgrShowWait(QStringLiteral("正在收缩数据库，请稍后...."));
        const OpResult r = m_admin.Shrink(m_row);
        // InUse is reported with the user count. Any other failure is thrown with the back end's
        // detail text, so RunAction deals with it.
        if (r.status == Status::InUse)
            Refuse(UsersConnectedText(r.users, QStringLiteral("请全部用户退出后再执行收缩操作！")));
        if (!r.ok())
            throw std::runtime_error(r.detail.toStdString());
        ShowInfo(QStringLiteral("收缩数据库完成！"));
        IsOk = 1;
        accept();
    });
}

void ShrinkAcct(AcctAdmin& admin, const AcctInfo& row)
{
    TSysDBRepairfrm f(admin, row);
    ExecDialog(f);
}

} // namespace dbacct
