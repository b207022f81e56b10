// Creating and registering account sets.
#include "AcctDialogs.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "DlgLayout.h"
#include "MgrSysPub.h"
#include "Paths.h"
#include "SysPub.h"
#include "SysPubUi.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QListWidget>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace acctadmin;
using namespace dbacct::Mgr;

namespace dbacct {

// ---------------------------------------------------------------- create

TSysAdddbFrm::TSysAdddbFrm(AcctAdmin& admin, QWidget* parent) : TBaseModfrm(parent), m_admin(admin)
{
    // Runs once per dialog object; the fields get their starting values later, in FormShow on
    // first show, because they depend on the server and the next free index.
    setObjectName(QStringLiteral("SysAdddbFrm"));
    setWindowTitle(QStringLiteral("创建帐套"));
    auto* top = new QVBoxLayout(this);

    auto* acct = new QGroupBox(QStringLiteral("帐套信息"), this);
    auto* g = new QGridLayout(acct);
    // Its validator refuses any character other than an ASCII letter or digit. That does not stop
    // a leading digit, so btOkClick checks for one.
    dbname = DlgLayout::Field(g, QStringLiteral("数据库名称*："), "dbname");
    dbname->setToolTip(QStringLiteral("*数据库实体名称(不能以数字开头)"));
    // Letters and digits only, as a database name must be.
    dbname->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[A-Za-z0-9]*")), dbname));
    Acctname = DlgLayout::Field(g, QStringLiteral("帐套名称*："), "Acctname");
    Acctname->setToolTip(QStringLiteral("*供用户直观选择记忆的名称"));
    dblj = DlgLayout::Field(g, QStringLiteral("数据存储目录*："), "dblj", true);
    dblj->setToolTip(QStringLiteral("*数据库文件存放的磁盘目录"));
    btFolder = new QToolButton(acct);
    btFolder->setText(QStringLiteral("..."));
    // rowCount() - 1 is the last row, where the folder field has just gone, so the "..." button
    // sits in column 2 beside it.
    g->addWidget(btFolder, g->rowCount() - 1, 2);
    // The row number is taken before anything is added, so the label and the date edit share one
    // new row.
    const int dateRow = g->rowCount();
    g->addWidget(new QLabel(QStringLiteral("建账日期 *："), acct), dateRow, 0, Qt::AlignRight);
    CreatDate = new QDateEdit(acct);
    CreatDate->setObjectName(QStringLiteral("CreatDate"));
    CreatDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    CreatDate->setCalendarPopup(true);
    CreatDate->setToolTip(QStringLiteral("*界定帐套的初始日期，所有业务日期不能早于该日期"));
    g->addWidget(CreatDate, dateRow, 1);
    LzCb = new QCheckBox(QStringLiteral(" 创建示例帐套"), acct);
    LzCb->setObjectName(QStringLiteral("LzCb"));
    // rowCount() now counts the date row, so the checkbox gets a fresh row below it, in the field
    // column.
    g->addWidget(LzCb, g->rowCount(), 1);
    top->addWidget(acct);

    auto* company = new QGroupBox(QStringLiteral("公司信息"), this);
    auto* c = new QGridLayout(company);
    groupname = DlgLayout::Field(c, QStringLiteral("公司名称："), "groupname");
    grouptel = DlgLayout::Field(c, QStringLiteral("电    话："), "grouptel");
    groupAdd = DlgLayout::Field(c, QStringLiteral("地    址："), "groupAdd");
    top->addWidget(company);

    btOk = new QPushButton(QStringLiteral("确定"), this);
    btCancel = new QPushButton(QStringLiteral("取消"), this);
    btHelp = new QPushButton(QStringLiteral("帮助"), this);
    top->addLayout(DlgLayout::Buttons({btOk, btCancel, btHelp}));

    // PostgreSQL keeps its files itself: no folder to choose there.
    const bool embedded = m_admin.backend() == Backend::SQLite;
    // With PostgreSQL, both the folder field and its button are disabled, and btOkClick ignores
    // the field's text.
    dblj->setEnabled(embedded);
    btFolder->setEnabled(embedded);

    // clicked fires only on the operator's click, not on FormShow's setChecked(false). The name is
    // therefore rebuilt only when the operator toggles the box.
    connect(LzCb, &QCheckBox::clicked, this, &TSysAdddbFrm::LzCbClick);
    connect(btFolder, &QToolButton::clicked, this, [this] {
        QString dir = dblj->text().trimmed();
        // The chooser starts at the folder typed now. The field changes only when a folder was
        // chosen.
        if (BrowseFolder(QStringLiteral("选择备份路径"), dir))
            dblj->setText(dir);
    });
    connect(btOk, &QPushButton::clicked, this, &TSysAdddbFrm::btOkClick);
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/创建帐套.htm")); }); });
}

void TSysAdddbFrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    // m_shown keeps FormShow to the first show. Hiding and showing the dialog again does not
    // overwrite what the operator typed.
    if (!m_shown) {
        m_shown = true;
        // Any error from FormShow, such as one from NextIndexnum, goes through RunAction like the
        // button actions do.
        RunAction([this] { FormShow(); });
    }
}

void TSysAdddbFrm::FormShow()
{
    if (m_admin.backend() == Backend::SQLite) {
        const QString server = m_admin.Params().Server.trimmed();
        // For SQLite, the folder proposed is the connection's Server value, or Paths::DataDir()
        // when that is blank.
        dblj->setText(server.isEmpty() ? Paths::DataDir() : server);
    } else {
        dblj->clear();
    }
    const QDate today = QDate::currentDate();
    // The creation date proposed is the first day of the current month: the 17th of any month
    // becomes the 1st of that month.
    CreatDate->setDate(QDate(today.year(), today.month(), 1));
    m_next = m_admin.NextIndexnum();
    // The index is padded to at least three digits: 7 gives "007", and 1234 stays "1234". The same
    // suffix ends both the database name and the account-set name, so the two stay paired.
    m_nextText = QStringLiteral("%1").arg(m_next, 3, 10, QLatin1Char('0'));
    dbname->setText(QStringLiteral("DorvaneTrqLum") + m_nextText);
    Acctname->setText(ProductName + m_nextText);
    LzCb->setChecked(false);
    LzCb->setEnabled(true);
}

void TSysAdddbFrm::LzCbClick()
{
    // Toggling the box rebuilds the name from ProductName and m_nextText, appending the sample
    // suffix when checked. Any name the operator typed is replaced.
    Acctname->setText(ProductName + m_nextText +
                      (LzCb->isChecked() ? QStringLiteral("(示例帐套)") : QString()));
}

void TSysAdddbFrm::btOkClick()
{
    RunAction([this] {
        const bool embedded = m_admin.backend() == Backend::SQLite;
        const QString name = dbname->text().trimmed();
        // For PostgreSQL the folder stays empty, and that empty folder is what DatabaseExists and
        // Create receive.
        const QString folder = embedded ? dblj->text().trimmed() : QString();
        // The checks run in this order and stop at the first Refuse, which also puts the focus on
        // the field at fault.
        if (Acctname->text().trimmed().isEmpty()) {
            Acctname->setFocus();
            Refuse(QStringLiteral("帐套名称不能为空！"));
        }
        if (embedded && folder.isEmpty()) {
            dblj->setFocus();
            Refuse(QStringLiteral("数据存储目录不能为空！"));
        }
        // An empty database name passes this test; only a name whose first character is a digit is
        // refused here.
        if (!name.isEmpty() && name.front().isDigit()) {
            dbname->setFocus();
            Refuse(DigitFirstText);
        }
        // The name is checked twice before anything is made: against the catalog's registered
        // names, then against databases already on the server or in the folder.
        if (m_admin.InCatalog(name)) {
            dbname->setFocus();
            Refuse(QStringLiteral("数据库名称重复，请重新输入！"));
        }
        if (m_admin.DatabaseExists(name, folder)) {
            dbname->setFocus();
            Refuse(QStringLiteral("数据库中包含同名的数据库，请更改数据库名称！"));
        }
        const Template kind = LzCb->isChecked() ? Template::Sample : Template::Empty;
        const QString lost = QStringLiteral("账套文件丢失，无法创建新账套，请重新安装程序！");
        // The template for the chosen kind, sample or empty, is ensured before the folder is
        // checked. A missing template ends the action before any wait message appears.
        if (!m_admin.EnsureTemplate(kind).ok())
            Refuse(lost);
        const QString badFolder = QStringLiteral("所选数据存储目录无效，请重新选择！");
        if (embedded && !QFileInfo(folder).isDir())
            Refuse(badFolder);

        MgrShowWait(QStringLiteral("正在创建数据库，请稍后..."));
        NewAccountSet req;
        req.Dbname = name;
        req.AcctName = Acctname->text();
        req.Folder = folder;
        req.CreateDate = CreatDate->date();
        req.kind = kind;
        req.company = {groupname->text(), grouptel->text(), groupAdd->text()};
        int id = 0;
        const OpResult r = m_admin.Create(req, &id);
        // Create can still report the same conditions the pre-checks tested, for example a name
        // taken in the meantime, so each status reuses the matching message. The cases have no
        // break; they rely on Refuse not returning.
        switch (r.status) {
        case Status::Ok:
            break;
        case Status::NameInCatalog:
            Refuse(QStringLiteral("数据库名称重复，请重新输入！"));
        case Status::NameOnServer:
            Refuse(QStringLiteral("数据库中包含同名的数据库，请更改数据库名称！"));
        case Status::TemplateMissing:
            Refuse(lost);
        case Status::BadFolder:
            Refuse(badFolder);
        case Status::CopyFailed:
            Refuse(
                QStringLiteral("账套创建失败，请重新安装程序，或检查磁盘属性是否设置为只读！！"));
        default:
            Refuse(QStringLiteral("帐套创建失败！请重新安装程序！"));
        }
        // CreateAcct reads m_created through CreatedAutoid(). IsOk = 1 is what makes CreateAcct
        // return true.
        m_created = id;
        IsOk = 1;
        ShowInfo(QStringLiteral("帐套创建成功！"));
        accept();
    });
}

// Runs the dialog modally. The id is passed out whenever autoid is non-null, cancel included, but
// only an accepted creation returns true.
bool CreateAcct(AcctAdmin& admin, int* autoid)
{
    TSysAdddbFrm f(admin);
    ExecDialog(f);
    if (autoid)
        *autoid = f.CreatedAutoid();
    return f.IsOk == 1;
}

// ---------------------------------------------------------------- register

TSyszcFrm::TSyszcFrm(AcctAdmin& admin, QWidget* parent) : TBaseModfrm(parent), m_admin(admin)
{
    setObjectName(QStringLiteral("SyszcFrm"));
    setWindowTitle(QStringLiteral("注册帐套"));
    auto* top = new QVBoxLayout(this);
    auto* found = new QGroupBox(QStringLiteral("可用帐套信息"), this);
    auto* fl = new QVBoxLayout(found);
    dbbox = new QListWidget(found);
    dbbox->setObjectName(QStringLiteral("dbbox"));
    fl->addWidget(dbbox);
    top->addWidget(found);

    auto* acct = new QGroupBox(QStringLiteral("帐套信息"), this);
    auto* g = new QGridLayout(acct);
    dbname = DlgLayout::Field(g, QStringLiteral("数据库名称*："), "dbname", true);
    Acctname = DlgLayout::Field(g, QStringLiteral("帐套名称*："), "Acctname");
    groupname = DlgLayout::Field(g, QStringLiteral("公司名称 ："), "groupname");
    grouptel = DlgLayout::Field(g, QStringLiteral("电    话 ："), "grouptel");
    groupAdd = DlgLayout::Field(g, QStringLiteral("地    址 ："), "groupAdd");
    top->addWidget(acct);

    btOk = new QPushButton(QStringLiteral("注册"), this);
    btClose = new QPushButton(QStringLiteral("退出"), this);
    btHelp = new QPushButton(QStringLiteral("帮助"), this);
    top->addLayout(DlgLayout::Buttons({btOk, btClose, btHelp}));

    // Picking an entry in the list copies its text into the database-name field.
    connect(dbbox, &QListWidget::currentTextChanged, dbname, &QLineEdit::setText);
    connect(btOk, &QPushButton::clicked, this, &TSyszcFrm::btOkClick);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(btHelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/帐套结转.htm")); }); });
}

void TSyszcFrm::showEvent(QShowEvent* e)
{
    TBaseModfrm::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        RunAction([this] { FormShow(); });
    }
}

void TSyszcFrm::FormShow()
{
    MgrShowWait(QStringLiteral("正在分析数据库，请稍后...."));
    dbbox->clear();
    // The list is filled once, on first show, with the names RegisterCandidates returns.
    dbbox->addItems(m_admin.RegisterCandidates());
}

void TSyszcFrm::btOkClick()
{
    RunAction([this] {
        if (dbname->text().trimmed().isEmpty()) {
            dbname->setFocus();
            Refuse(QStringLiteral("无数据库文件无法注册！"));
        }
        if (Acctname->text().trimmed().isEmpty()) {
            Acctname->setFocus();
            Refuse(QStringLiteral("帐套名称不能为空！"));
        }
        int id = 0;
        const OpResult r =
            m_admin.Register(dbname->text(), Acctname->text(),
                             {groupname->text(), grouptel->text(), groupAdd->text()}, &id);
        // The outcome is tested in this order: a damaged file, then any upgrade message from
        // UpgradeText, then any other failure, which is shown as the connection message.
        if (r.status == Status::Damaged)
            Refuse(DamagedFileText);
        if (const QString upgrade = acctadmin::UpgradeText(r); !upgrade.isEmpty())
            Refuse(upgrade);
        if (!r.ok())
            Refuse(ConnFailedText);
        m_created = id;
        IsOk = 1;
        ShowInfo(QStringLiteral("注册帐套成功！"));
        accept();
    });
}

// Returns nothing. A caller learns the new id only through autoid, which is written even when the
// dialog was closed without registering.
void RegisterAcct(AcctAdmin& admin, int* autoid)
{
    TSyszcFrm f(admin);
    ExecDialog(f);
    if (autoid)
        *autoid = f.CreatedAutoid();
}

} // namespace dbacct
