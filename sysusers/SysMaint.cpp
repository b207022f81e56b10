// The lock screen, the operation log, backup, restore and shrink, the
// carry-over and the rebuild.
#include "SysUserForms.h"

#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dialogs.h"
#include "GridLayout.h"
#include "GridPrint.h"
#include "Icons.h"
#include "PubState.h"
#include "SysDbOps.h"
#include "SysPubUi.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

using namespace sysusers;

namespace {

// Holds the ending installed by SetClientEnd in a function-local static, so it exists before any
// caller reaches it and starts empty; with an empty ending, endClient only throws.
std::function<void()>& clientEnd()
{
    static std::function<void()> end;
    return end;
}

// Ends the client; a replaced ending (tests) that returns ends the action.
[[noreturn]] void endClient()
{
    // The installed ending runs first. If it returns, as a replaced ending in tests may, the
    // SilentAbort throw still stops the action. This keeps the [[noreturn]] promise, so no caller
    // ever continues past endClient.
    if (clientEnd())
        clientEnd()();
    throw SilentAbort();
}

// Builds the blue hint label of the backup, restore, shrink and carry-over dialogs. The texts use
// "\r\r" as their line break, so each pair becomes one newline before the label shows it.
QLabel* tip(QWidget* parent, const QString& text)
{
    auto* l =
        new QLabel(QString(text).replace(QStringLiteral("\r\r"), QStringLiteral("\n")), parent);
    l->setStyleSheet(QStringLiteral("color:#1d4f91;"));
    return l;
}

// Right-aligns the buttons in the order given, because the stretch goes in before them. The caller
// adds the returned layout, which then places the buttons in its widget.
QHBoxLayout* buttonRow(std::initializer_list<QWidget*> buttons)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    for (QWidget* b : buttons)
        row->addWidget(b);
    return row;
}

// The one set of log conditions shared by the condition dialog, OpenLogList, the list's ListRows
// and delete, and CurrentLogConditions. OpenLogList is the only writer; the others only read it.
LogConditions& logConditions()
{
    static LogConditions c;
    return c;
}

// The open log list, if any. QPointer turns null when the window is destroyed, so OpenLogList then
// builds a new list instead of reaching a destroyed one.
QPointer<TSys_logfrm> g_logList;

} // namespace

// Replaces the ending that endClient runs; an empty function leaves endClient with only its throw.
void SetClientEnd(std::function<void()> end)
{
    clientEnd() = std::move(end);
}

// ---------------------------------------------------------------- lock screen

TSys_waitfrm::TSys_waitfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_waitfrm"));
    setWindowTitle(QStringLiteral("系统挂起"));
    // No title-bar buttons: only "重新进入" leaves the window.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto* l1 = new QLabel(QStringLiteral("操作员暂时离开，当前系统处于挂起状态！"), this);
    auto* l2 = new QLabel(QStringLiteral("继续使用请输入用户密码！"), this);
    Label4 = new ElidedLabel(this);
    // Shows the operator from PubState above the password field.
    Label4->SetName(QStringLiteral("当前用户："), PubState.OperatorText());
    Label4->setObjectName(QStringLiteral("Label4"));
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Btent = FormButton(this, QStringLiteral("重新进入"), "Btent");
    // The default button, so Enter in the password field tries the unlock.
    Btent->setDefault(true);
    bthelp = FormButton(this, QStringLiteral("帮助"), "bthelp");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("密    码："), Edit1);
    auto* top = new QVBoxLayout(this);
    top->addWidget(l1);
    top->addWidget(l2);
    top->addWidget(Label4);
    top->addLayout(form);
    top->addLayout(buttonRow({Btent, bthelp}));
    setMinimumWidth(360);
    connect(Btent, &QPushButton::clicked, this, &TSys_waitfrm::BtentClick);
    connect(bthelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/系统挂起.htm")); }); });
}

void TSys_waitfrm::BtentClick()
{
    RunAction([this] {
        // CheckUnlock judges the typed password, and each of its three results leaves the handler.
        // Ok accepts the dialog. UserGone ends the client through endClient, which never returns,
        // so it cannot fall into the Wrong case. Wrong refuses.
        switch (CheckUnlock(Edit1->text())) {
        case Unlock::Ok:
            // Set before accept, so from now on closeEvent passes the close on instead of ignoring
            // it.
            m_unlocked = true;
            accept();
            return;
        case Unlock::UserGone:
            ShowInfo(QStringLiteral("用户数据读取错误，程序将关闭！请重新登陆！"));
            endClient();
        case Unlock::Wrong:
            // Clears the wrong password and puts the focus back in the field for another try,
            // before the refusal text is shown.
            Edit1->clear();
            Edit1->setFocus();
            Refuse(QStringLiteral("密码错误！无法登陆"));
        }
    });
}

void TSys_waitfrm::closeEvent(QCloseEvent* e)
{
    // Until the password is accepted, every close request for this window is ignored.
    if (!m_unlocked) {
        e->ignore();
        return;
    }
    TBaseModfrm::closeEvent(e);
}

void TSys_waitfrm::keyPressEvent(QKeyEvent* e)
{
    // Escape would reject the dialog and unlock the client.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    TBaseModfrm::keyPressEvent(e);
}

void ShowSysWait(const QString& callerName)
{
    // Runs the lock screen as a modal dialog under the caller's name.
    ExecModal<TSys_waitfrm>(callerName);
}

// ---------------------------------------------------------------- log conditions

TSys_LogContfrm::TSys_LogContfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_LogContfrm"));
    setWindowTitle(QStringLiteral("系统日志"));
    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    dtp1 = new QDateEdit(box);
    dtp1->setObjectName(QStringLiteral("dtp1"));
    dtp2 = new QDateEdit(box);
    dtp2->setObjectName(QStringLiteral("dtp2"));
    // Both date edits share the calendar popup and the display format, the same format in which
    // Conditions reads them back.
    for (QDateEdit* d : {dtp1, dtp2}) {
        d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        d->setCalendarPopup(true);
    }
    CheckBox1 = new QCheckBox(QStringLiteral("全部时段"), box);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    username = new QComboBox(box);
    username->setObjectName(QStringLiteral("username"));
    Modename = new QComboBox(box);
    Modename->setObjectName(QStringLiteral("Modename"));
    // A combo box selects its first item when it is filled. So the module filter starts on the
    // first entry of LogModuleFilters, and the kind filter starts on kAllKinds.
    Modename->addItems(LogModuleFilters());
    Stattype = new QComboBox(box);
    Stattype->setObjectName(QStringLiteral("Stattype"));
    Stattype->addItems({kAllKinds, QStringLiteral("查询"), QStringLiteral("新增"),
                        QStringLiteral("修改"), QStringLiteral("删除")});
    auto* g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("时间范围："), box), 0, 0);
    g->addWidget(dtp1, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("至"), box), 0, 2);
    g->addWidget(dtp2, 0, 3);
    g->addWidget(CheckBox1, 0, 4);
    g->addWidget(new QLabel(QStringLiteral("用户名称："), box), 1, 0);
    g->addWidget(username, 1, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("操作模块："), box), 2, 0);
    g->addWidget(Modename, 2, 1, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("操作类型："), box), 3, 0);
    g->addWidget(Stattype, 3, 1, 1, 3);
    Btent = FormButton(this, QStringLiteral("确定(&A)"), "Btent");
    Btclose = FormButton(this, QStringLiteral("退出(&X)"), "Btclose");
    auto* top = new QVBoxLayout(this);
    top->addWidget(box);
    top->addLayout(buttonRow({Btent, Btclose}));

    // Ticking "全部时段" disables both dates. Conditions still reads the dates and reports the tick
    // alongside them as allTimes.
    connect(CheckBox1, &QCheckBox::toggled, this, [this](bool all) {
        dtp1->setEnabled(!all);
        dtp2->setEnabled(!all);
    });
    connect(Btent, &QPushButton::clicked, this, &TSys_LogContfrm::BtentClick);
    // Leaving through 退出 marks the dialog as not confirmed, which ShowLogCond reports as false.
    connect(Btclose, &QPushButton::clicked, this, [this] {
        IsOk = 0;
        reject();
    });
    // The default range is the server's month so far. It starts on day 1 of the month of
    // GetServerDate, parsed as yyyy-MM-dd, and ends on the server date itself.
    RunAction([this] {
        const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
        dtp1->setDate(QDate(today.year(), today.month(), 1));
        dtp2->setDate(today);
        // kAllUsers goes first and index 0 is chosen after the fill, so the default filter is
        // every user. The user names follow, trimmed, in Autoid order.
        username->addItem(kAllUsers);
        QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                               QStringLiteral("SELECT Username FROM Sys_Users ORDER BY Autoid"));
        while (q.next())
            username->addItem(q.value(0).toString().trimmed());
        username->setCurrentIndex(0);
    });
}

LogConditions TSys_LogContfrm::Conditions() const
{
    LogConditions c;
    // Dates are always formatted, even when allTimes is set. The combo entries pass as their
    // visible text, the "all" entries included.
    c.start = dtp1->date().toString(QStringLiteral("yyyy-MM-dd"));
    c.end = dtp2->date().toString(QStringLiteral("yyyy-MM-dd"));
    c.allTimes = CheckBox1->isChecked();
    c.kind = Stattype->currentText();
    c.module = Modename->currentText();
    c.user = username->currentText();
    return c;
}

void TSys_LogContfrm::BtentClick()
{
    RunAction([this] {
        // IsOk is set before accept so that ShowLogCond returns true. The list opens after the
        // dialog is accepted, and CallFrom decides in OpenLogList whether an open list lists
        // again.
        IsOk = 1;
        accept();
        OpenLogList(CallFrom, Conditions());
    });
}

bool ShowLogCond(const QString& callerName)
{
    // The dialog lives on the stack for one run. CallFrom must be set before ExecDialog, because
    // BtentClick passes it on to OpenLogList.
    TSys_LogContfrm f;
    f.CallFrom = callerName;
    ExecDialog(f);
    // True only when the dialog was confirmed through 确定.
    return f.IsOk == 1;
}

// ---------------------------------------------------------------- log list

TSys_logfrm::TSys_logfrm(QWidget* parent) : TBaseMdifrm(parent)
{
    setObjectName(QStringLiteral("TSys_logfrm"));
    setWindowTitle(QStringLiteral("系统日志"));
    ModKey = QStringLiteral("syslog");
    ModName = QStringLiteral("系统日志");
    // Makes a flat tool button with its text under its themed icon and its object name. The
    // buttons go into the bar in the order listed below.
    auto tool = [this](const QString& text, const char* object, const char* icon) {
        auto* b = new QToolButton(this);
        b->setObjectName(QLatin1String(object));
        b->setText(text);
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        SetIcon(b, QLatin1String(icon));
        return b;
    };
    Bdel = tool(QStringLiteral("删除"), "Bdel", "edit-delete");
    Bflash = tool(QStringLiteral("刷新"), "Bflash", "view-refresh");
    Bprint = tool(QStringLiteral("打印"), "Bprint", "document-print");
    Bfind = tool(QStringLiteral("查询"), "Bfind", "system-search");
    Bclose = tool(QStringLiteral("关闭"), "Bclose", "system-log-out");
    Bout = tool(QStringLiteral("导出"), "Bout", "x-office-spreadsheet");
    bthelp = tool(QStringLiteral("帮助"), "bthelp", "help-browser");
    auto* bar = new QHBoxLayout;
    for (QToolButton* b : {Bdel, Bflash, Bprint, Bfind, Bclose, Bout, bthelp})
        bar->addWidget(b);
    bar->addStretch();
    auto* title = new QLabel(QStringLiteral("系统操作日志"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 4);
    f.setBold(true);
    title->setFont(f);
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* head = new QHBoxLayout;
    head->addWidget(title);
    head->addStretch();
    head->addWidget(Label1);
    head->addSpacing(20);
    // Adolog feeds the read-only, title-sortable grid. LoadGridCols sets up the columns under
    // "sys" and "syslog" before any rows are opened.
    Adolog = new DataSet(this);
    grid = new DbGrid(this);
    grid->setObjectName(QStringLiteral("DBGridEh1"));
    grid->SetDataSet(Adolog);
    grid->SetGridReadOnly(true);
    grid->SetTitleSort(true);
    LoadGridCols(grid, QStringLiteral("sys"), QStringLiteral("syslog"), true, 0);
    Label4 = new QLabel(this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* top = new QVBoxLayout(this);
    top->addLayout(bar);
    top->addLayout(head);
    top->addWidget(grid, 1);
    top->addWidget(Label4);

    // Sizes the window to 90 percent of the primary screen's width and 80 percent of its height,
    // for example 1728 by 864 on a 1920 by 1080 screen. With no screen, the default size stays.
    if (const QScreen* s = QGuiApplication::primaryScreen())
        resize(qRound(s->size().width() * 0.9), qRound(s->size().height() * 0.8));
    connect(Bdel, &QToolButton::clicked, this, &TSys_logfrm::BdelClick);
    // Refresh lists again with the stored conditions, unchanged.
    connect(Bflash, &QToolButton::clicked, this, [this] { RunAction([this] { ListRows(); }); });
    connect(Bprint, &QToolButton::clicked, this, &TSys_logfrm::BprintClick);
    connect(Bfind, &QToolButton::clicked, this, &TSys_logfrm::BfindClick);
    connect(Bout, &QToolButton::clicked, this, &TSys_logfrm::BoutClick);
    connect(Bclose, &QToolButton::clicked, this, &QWidget::close);
    connect(bthelp, &QToolButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/系统日志.htm")); }); });
    // The first listing uses the conditions that OpenLogList stored before it created the window.
    RunAction([this] { ListRows(); });
}

void TSys_logfrm::ListRows()
{
    ShowWait(QStringLiteral("正在查询，请稍候......"), WaitAnim::Busy);
    // Reads the shared conditions, so a refresh repeats the last search. The range label and the
    // SQL with its bound values both come from the same conditions, so they always agree.
    const LogConditions& c = logConditions();
    Label1->setText(LogRangeText(c));
    const SqlWithBinds q = LogListSql(c);
    Adolog->Open(q.sql, q.binds);
    // Counts the rows the data set holds after Open.
    Label4->setText(QStringLiteral("共计：") + QString::number(Adolog->RecordCount()) +
                    QStringLiteral("条记录"));
}

void TSys_logfrm::BdelClick()
{
    RunAction([this] {
        // The delete right is checked first. An unopened or empty list is refused before the
        // question is asked, and only OK goes on.
        CheckRight(ModKey, Right::Isdel);
        if (!Adolog->IsOpen() || Adolog->IsEmpty())
            Refuse(QStringLiteral("无操作日志数据！"));
        if (ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                       QStringLiteral("确认要删除这些系统操作记录吗？")) != 1)
            return;
        // Deletes by the listing's conditions, not by a grid selection, and then lists again so
        // the grid shows what is left.
        DeleteLogs(logConditions());
        ListRows();
    });
}

void TSys_logfrm::BoutClick()
{
    RunAction([this] {
        // The export right is checked first, and an unopened or empty list is refused.
        CheckRight(ModKey, Right::IsOut);
        if (!Adolog->IsOpen() || Adolog->IsEmpty())
            Refuse(QStringLiteral("无日志内容！"));
        // An empty file name from GridToExcel ends the action without writing the export to the
        // log.
        if (GridToExcel(grid, windowTitle(), Label1->text(), QStringLiteral("内容")).isEmpty())
            return;
        WriteLog(0, ModName, QStringLiteral("数据导出"), QString());
    });
}

void TSys_logfrm::BprintClick()
{
    RunAction([this] {
        CheckRight(ModKey, Right::IsPrint);
        // Printdbgrid hands back a printer by reference. Its grid, header and footer are set again
        // before each preview, and "&[date]" is left in the footer text for the printer.
        GridPrinter& p = Printdbgrid();
        p.Grid = grid;
        p.PageHeaderCenter = QStringLiteral("操作日志");
        p.PageFooterRight = QStringLiteral("打印日期：&[date]");
        p.Preview();
        // The log entry is written once the preview returns; the result of Preview is not checked.
        WriteLog(0, ModName, QStringLiteral("打印日志"), QString());
    });
}

// Passes the list's own object name as the caller. OpenLogList recognizes that name as a search
// from the open list and lists again with the new conditions.
void TSys_logfrm::BfindClick()
{
    // The condition dialog lists anew through OpenLogList.
    RunAction([this] { ShowLogCond(objectName()); });
}

TSys_logfrm* OpenLogList(const QString& callerName, const LogConditions& c)
{
    // Stored before either branch, so an open list's ListRows and a new list's constructor both
    // see the new conditions.
    logConditions() = c;
    if (g_logList) {
        // "查询" of the open list lists with the new conditions; the menu
        // only brings it to the front.
        if (callerName == g_logList->objectName())
            g_logList->ListRows();
        BringMdiToFront(g_logList);
        return g_logList;
    }
    // No list is open, so ShowMdiForm creates one, and its constructor lists at once.
    return ShowMdiForm(g_logList);
}

LogConditions CurrentLogConditions()
{
    // Returns the shared conditions by value, so the caller gets its own copy.
    return logConditions();
}

// ---------------------------------------------------------------- backup

TSys_Backupfrm::TSys_Backupfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_Backupfrm"));
    setWindowTitle(QStringLiteral("数据备份"));
    ModKey = QStringLiteral("backup");
    ModName = QStringLiteral("帐套备份");
    auto* box = new QGroupBox(QStringLiteral("备份路径"), this);
    backlj = new QLineEdit(box);
    backlj->setObjectName(QStringLiteral("backlj"));
    SelZy = new QToolButton(box);
    SelZy->setObjectName(QStringLiteral("SelZy"));
    SelZy->setText(QStringLiteral("..."));
    backname = new QLineEdit(box);
    backname->setObjectName(QStringLiteral("backname"));
    auto* g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("备份路径："), box), 0, 0);
    g->addWidget(backlj, 0, 1);
    g->addWidget(SelZy, 0, 2);
    g->addWidget(new QLabel(QStringLiteral("备份名称："), box), 1, 0);
    g->addWidget(backname, 1, 1);
    Btent = FormButton(this, QStringLiteral("备份(&A)"), "Btent");
    Btclose = FormButton(this, QStringLiteral("退出(&X)"), "Btclose");
    bthelp = FormButton(this, QStringLiteral("帮助"), "bthelp");
    auto* top = new QVBoxLayout(this);
    top->addWidget(
        tip(this, QStringLiteral("提示：经常备份账套可以提高数据的安全性！您可以\r\r     "
                                 "通过下面的选项选择备份文件的路径并设置\r\r     "
                                 "备份文件的名称。")));
    top->addWidget(box);
    top->addLayout(buttonRow({Btent, Btclose, bthelp}));
    setMinimumWidth(440);
    // AskFolder starts at the folder as typed. An empty answer leaves the field as it was.
    connect(SelZy, &QToolButton::clicked, this, [this] {
        RunAction([this] {
            const QString dir = AskFolder(QStringLiteral("选择备份路径"), backlj->text().trimmed());
            if (!dir.isEmpty())
                backlj->setText(dir);
        });
    });
    connect(Btent, &QPushButton::clicked, this, &TSys_Backupfrm::BtentClick);
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(bthelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/数据备份.htm")); }); });
    // Proposes the account-set name with the PC's date, and the last backup folder. Both fields
    // stay editable.
    RunAction([this] {
        backname->setText(ProposedOwnBackupName());
        backlj->setText(acctadmin::LastBackupFolder());
    });
}

void TSys_Backupfrm::BtentClick()
{
    RunAction([this] {
        // BackupFileName builds the path from the folder and name as typed. If the file already
        // exists the operator is asked first, and Cancel leaves the old file untouched.
        const QString file = acctadmin::BackupFileName(backlj->text(), backname->text());
        if (QFileInfo::exists(file) &&
            ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                       QStringLiteral("备份的数据库文件已存在，是否替换？")) != 1)
            return;
        ShowWait(QStringLiteral("正在备份，请稍后...."));
        // The old file is replaced only by a complete new one.
        const DbOutcome o = BackupOwn(file);
        // Any outcome other than Done shows its message as an error and keeps the dialog open for
        // another try.
        if (o.kind != DbOutcome::Done) {
            MsgBox(MsgButtons::Ok, MsgIcon::Error, o.message, QStringLiteral("错误"));
            return;
        }
        // A Done with a message carries a note on the backup, shown as a warning instead of the
        // plain success text.
        if (!o.message.isEmpty())
            MsgBox(MsgButtons::Ok, MsgIcon::Warning, o.message, QStringLiteral("提示"));
        else
            MsgBox(MsgButtons::Ok, MsgIcon::Information, QStringLiteral("数据库备份成功!"),
                   QStringLiteral("提示"));
        IsOk = 1;
        accept();
    });
}

void ShowBackup(const QString& callerName)
{
    ExecModal<TSys_Backupfrm>(callerName);
}

// ---------------------------------------------------------------- restore

TSys_DbRestorefrm::TSys_DbRestorefrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_DbRestorefrm"));
    setWindowTitle(QStringLiteral("数据恢复"));
    ModKey = QStringLiteral("dbrestore");
    ModName = QStringLiteral("帐套恢复");
    auto* box = new QGroupBox(QStringLiteral("选择备份文件"), this);
    backlj = new QLineEdit(box);
    backlj->setObjectName(QStringLiteral("backlj"));
    // Read-only, so the path only ever comes from btFileClick's file dialog.
    backlj->setReadOnly(true);
    btFile = new QToolButton(box);
    btFile->setObjectName(QStringLiteral("btFile"));
    btFile->setText(QStringLiteral("..."));
    auto* g = new QGridLayout(box);
    g->addWidget(new QLabel(QStringLiteral("文件路径："), box), 0, 0);
    g->addWidget(backlj, 0, 1);
    g->addWidget(btFile, 0, 2);
    Btent = FormButton(this, QStringLiteral("执行(&A)"), "Btent");
    Btclose = FormButton(this, QStringLiteral("退出(&X)"), "Btclose");
    bthelp = FormButton(this, QStringLiteral("帮助"), "bthelp");
    auto* top = new QVBoxLayout(this);
    top->addWidget(tip(this, QStringLiteral("提示： 恢复数据库时请确认备份文件是否为本系统的备份，"
                                            "\r\r      并且所有客户端用户需退出程序。\r\r"
                                            "请通过下面的选项选择备份文件！")));
    top->addWidget(box);
    top->addLayout(buttonRow({Btent, Btclose, bthelp}));
    setMinimumWidth(460);
    connect(btFile, &QToolButton::clicked, this, &TSys_DbRestorefrm::btFileClick);
    connect(Btent, &QPushButton::clicked, this, &TSys_DbRestorefrm::BtentClick);
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(bthelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/数据恢复.htm")); }); });
}

void TSys_DbRestorefrm::btFileClick()
{
    RunAction([this] {
        // The file dialog opens in the last backup folder and lists *.bak files. An empty answer
        // keeps the previous path.
        const QString file = AskOpenFile(QStringLiteral("数据恢复"), acctadmin::LastBackupFolder(),
                                         QStringLiteral("备份文件(*.bak)"));
        if (!file.isEmpty())
            backlj->setText(file);
    });
}

void TSys_DbRestorefrm::BtentClick()
{
    RunAction([this] {
        // Replacing the books is an administrator's command.
        if (PubState.UserMod != 0)
            Refuse(QStringLiteral("您无权操作该功能！"));
        // Past the administrator check, the module's run right is also required.
        CheckRight(ModKey, Right::IsRun);
        const QString file = backlj->text().trimmed();
        if (file.isEmpty())
            Refuse(QStringLiteral("请选择备份文件!"));
        // A cancel here returns before anything is touched.
        if (ShowMsgDlg(DlgIcon::Warning, DlgButtons::OkCancel,
                       QStringLiteral("恢复数据时请确认所有客户端均退出系统！！！")) != 1)
            return;
        ShowInfo(QStringLiteral("数据即将恢复，恢复过程请勿进行任何操作！！！"));
        ShowWait(QStringLiteral("正在恢复数据库，请稍后...."));
        // The callback is RestoreOwn's confirmation for a backup of another account set. It
        // returns true only on Yes, and No is the default button.
        const DbOutcome o = RestoreOwn(file, [] {
            return ShowMsgDlg(DlgIcon::Question, DlgButtons::YesNoDefaultNo,
                              QStringLiteral("所选备份文件不是该帐套的备份，是否继续恢复？")) == 1;
        });
        // Done and SessionLost both end the client through endClient, which never returns, so
        // neither falls into the next case. Declined returns without a message. Failed, InUse,
        // BadBackup, NoRight and Busy all reach the default and are refused with their message.
        switch (o.kind) {
        case DbOutcome::Done:
            ShowInfo(QStringLiteral("数据库恢复成功,请重新登陆系统！"));
            endClient();
        case DbOutcome::Declined:
            return;
        case DbOutcome::SessionLost:
            ShowInfo(o.message);
            endClient();
        default:
            Refuse(o.message);
        }
    });
}

void ShowDbRestore(const QString& callerName)
{
    ExecModal<TSys_DbRestorefrm>(callerName);
}

// ---------------------------------------------------------------- shrink

TSys_DBRepairfrm::TSys_DBRepairfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_DBRepairfrm"));
    setWindowTitle(QStringLiteral("数据压缩与修复"));
    ModKey = QStringLiteral("dbrepair");
    ModName = QStringLiteral("帐套压缩与修复");
    Btent = FormButton(this, QStringLiteral("收缩数据库"), "Btent");
    FlatSpeedButton1 = FormButton(this, QStringLiteral("清空Sql日志"), "FlatSpeedButton1");
    btclose = FormButton(this, QStringLiteral("退出"), "btclose");
    bthelp = FormButton(this, QStringLiteral("帮助"), "bthelp");
    auto* top = new QVBoxLayout(this);
    top->addWidget(tip(this, QStringLiteral("系统在经过长期的使用后其数据库文件会逐渐增大，造\r\r"
                                            "成数据库备份文件体积增加，占用大量磁盘空间。为了\r\r"
                                            "节省磁盘空间，可使本功能来收缩数据库。\r\r\r"
                                            "请点击“收缩数据库”按钮！")));
    top->addLayout(buttonRow({Btent, FlatSpeedButton1, btclose, bthelp}));
    connect(Btent, &QPushButton::clicked, this, &TSys_DBRepairfrm::BtentClick);
    connect(FlatSpeedButton1, &QPushButton::clicked, this,
            &TSys_DBRepairfrm::FlatSpeedButton1Click);
    connect(btclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(bthelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/数据压缩与修复.htm")); }); });
}

void TSys_DBRepairfrm::BtentClick()
{
    RunAction([this] {
        ShowWait(QStringLiteral("正在收缩数据库，请稍后...."));
        // ShrinkOwn lets go of the own session while it works. So a lost session must end the
        // client before the general refusal below can run.
        const DbOutcome o = ShrinkOwn();
        if (o.kind == DbOutcome::SessionLost) {
            ShowInfo(o.message);
            endClient();
        }
        // Any other failure is refused with its message, and the dialog stays open.
        if (o.kind != DbOutcome::Done)
            Refuse(o.message);
        ShowInfo(QStringLiteral("收缩数据库完成！"));
        IsOk = 1;
        accept();
    });
}

void TSys_DBRepairfrm::FlatSpeedButton1Click()
{
    RunAction([] {
        ShowWait(QStringLiteral("正在清空Sql日志，请稍后...."));
        // The log clearing stays in the dialog: it neither sets IsOk nor closes, so a shrink can
        // follow it.
        const DbOutcome o = TruncateOwnLog();
        if (o.kind != DbOutcome::Done)
            Refuse(o.message);
        ShowInfo(QStringLiteral("Sql日志清空完成！"));
    });
}

void ShowDbRepair(const QString& callerName)
{
    ExecModal<TSys_DBRepairfrm>(callerName);
}

// ---------------------------------------------------------------- carry-over

TSys_ZTOverfrm::TSys_ZTOverfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_ZTOverfrm"));
    setWindowTitle(QStringLiteral("账套结转"));
    ModKey = QStringLiteral("ztover");
    ModName = QStringLiteral("帐套结转");
    Label1 = tip(this, QStringLiteral("说明：账套结转后，将生成一个新的账套文件，原账套文件\r\r"
                                      "    将只能查询数据，无法添加或修改数据，新账套将引入\r\r"
                                      "    原账套的数据作为期初数据。并且结转过程是不可逆的，\r\r"
                                      "    不能反结转，在结转前请先备份数据库！"));
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = tip(this, QStringLiteral("建议：在年初或年末时结转账套会更好的统计每个年度的数据！"));
    Label2->setObjectName(QStringLiteral("Label2"));
    // Shows the PC's date, read when the dialog is built, not the server's.
    Label3 = new QLabel(QStringLiteral("结转日期：") +
                            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
                        this);
    Label3->setObjectName(QStringLiteral("Label3"));
    NewNum = new QLineEdit(QStringLiteral("New"), this);
    NewNum->setObjectName(QStringLiteral("NewNum"));
    // The code holds at most 63 characters, and both fields start as "New".
    NewNum->setMaxLength(63);
    Newname = new QLineEdit(QStringLiteral("New"), this);
    Newname->setObjectName(QStringLiteral("Newname"));
    Btent = FormButton(this, QStringLiteral("帐套结转(&A)"), "Btent");
    Btclose = FormButton(this, QStringLiteral("取消(&D)"), "Btclose");
    bthelp = FormButton(this, QStringLiteral("帮助"), "bthelp");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("新帐套编码*："), NewNum);
    form->addRow(QStringLiteral("新帐套名称*："), Newname);
    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    top->addWidget(Label2);
    top->addWidget(Label3);
    top->addLayout(form);
    top->addLayout(buttonRow({Btent, Btclose, bthelp}));
    setMinimumWidth(460);
    connect(Btent, &QPushButton::clicked, this, &TSys_ZTOverfrm::BtentClick);
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
    connect(bthelp, &QPushButton::clicked, this,
            [] { RunAction([] { OpenHelpTopic(QStringLiteral("htm/账套结转.htm")); }); });
}

void TSys_ZTOverfrm::BtentClick()
{
    RunAction([this] {
        QString field;
        // CheckCarryOver runs its checks in the dialog's order. When one fails, it names in field
        // where the focus belongs; an empty field moves the focus nowhere.
        const DbOutcome checked = CheckCarryOver(NewNum->text(), Newname->text(), &field);
        if (checked.kind != DbOutcome::Done) {
            if (field == QLatin1String("code"))
                NewNum->setFocus();
            else if (field == QLatin1String("name"))
                Newname->setFocus();
            Refuse(checked.message);
        }
        // The question is asked only after every check has passed, and only OK goes on.
        if (ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel,
                       QStringLiteral(" 注意:确定要进行账套结转吗？结转后当前\r\r"
                                      "   账套只允许查询，无法再录入数据！\r\r"
                                      "建议：结转前备份账套,结转过程不可逆！")) != 1)
            return;
        ShowWait(QStringLiteral("稍后，正在结转..."));
        // CarryOverOwn repeats the checks and is given no step callback. On Done, IsOk is set
        // before endClient, which never returns.
        const DbOutcome o = CarryOverOwn(NewNum->text(), Newname->text());
        if (o.kind == DbOutcome::Done) {
            ShowInfo(CarryOverText::Done);
            IsOk = 1;
            endClient();
        }
        if (o.kind == DbOutcome::SessionLost) {
            ShowInfo(o.message);
            endClient();
        }
        // Any other outcome is refused with its message, which holds the text with the back end's
        // reason.
        Refuse(o.message);
    });
}

void ShowZtOver(const QString& callerName)
{
    ExecModal<TSys_ZTOverfrm>(callerName);
}

// ---------------------------------------------------------------- rebuild

namespace {
// Makes a check box or radio button with its object name. groupOf later moves each check box into
// its group box.
QCheckBox* box(QWidget* parent, const QString& text, const char* object)
{
    auto* c = new QCheckBox(text, parent);
    c->setObjectName(QLatin1String(object));
    return c;
}
QRadioButton* radio(QWidget* parent, const QString& text, const char* object)
{
    auto* r = new QRadioButton(text, parent);
    r->setObjectName(QLatin1String(object));
    return r;
}
// A group box of check boxes in rows of `perRow`, its execute button last.
QGroupBox* groupOf(QWidget* parent, const QString& title, const QList<QCheckBox*>& boxes,
                   QPushButton* run, int perRow)
{
    auto* g = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(g);
    int i = 0;
    for (QCheckBox* c : boxes) {
        // Reparenting makes the group box the parent of boxes that were created on the dialog.
        c->setParent(g);
        grid->addWidget(c, i / perRow, i % perRow);
        ++i;
    }
    run->setParent(g);
    // Box i goes to row i / perRow and column i % perRow, and the run button goes to the row after
    // the last one used, in the rightmost column. For example, the twelve bill boxes at four per
    // row fill rows 0 to 2, and the button lands at row (12 + 3) / 4 = 3, column 3.
    grid->addWidget(run, (i + perRow - 1) / perRow, perRow - 1);
    return g;
}
} // namespace

TSys_rebuildfrm::TSys_rebuildfrm(QWidget* parent) : TBaseModfrm(parent)
{
    setObjectName(QStringLiteral("TSys_rebuildfrm"));
    setWindowTitle(QStringLiteral("系统重建"));
    ModKey = QStringLiteral("sysrebuild");
    ModName = QStringLiteral("系统重建");
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setStyleSheet(QStringLiteral("color:#b00000;"));
    Label1->setText(QStringLiteral("警告：系统重建会删除当前账套内的数据，请谨慎操作！\n"
                                   "选择下面相应项进行清除，确认执行前请先备份数据！！！"));
    rb1 = radio(this, QStringLiteral("清除所有数据（慎用：系统将进入初始状态）。"), "rb1");
    rb2 = radio(this, QStringLiteral("仅清除全部业务数据，保留基本资料（无商品和往来余额）。"),
                "rb2");
    RbQc = radio(this, QStringLiteral("返回期初状态（保留基础资料和期初数据）"), "RbQc");
    rb3 = radio(this, QStringLiteral("仅清除全部业务数据，保留基本资料（保留商品和往来余额）。"),
                "rb3");
    RbAll = radio(this, QStringLiteral("清理全部数据（所有数据清除，返回空帐套）"), "RbAll");
    // One exclusive button group, so at most one of the five choices is checked. None is checked
    // at the start, so the execute buttons do nothing until one is chosen.
    auto* radios = new QButtonGroup(this);
    for (QRadioButton* r : {rb1, rb2, RbQc, rb3, RbAll})
        radios->addButton(r);
    // Only the bottom button carries the mnemonic Alt+A: six buttons of one
    // shortcut would each only take the focus in turn.
    FlatSpeedButton4 = FormButton(this, QStringLiteral("执行"), "FlatSpeedButton4");
    FlatSpeedButton5 = FormButton(this, QStringLiteral("执行"), "FlatSpeedButton5");

    cgoods = box(this, QStringLiteral("商品"), "cgoods");
    cgoodsSort = box(this, QStringLiteral("商品类别"), "cgoodsSort");
    cKh = box(this, QStringLiteral("客户"), "cKh");
    cgys = box(this, QStringLiteral("供应商"), "cgys");
    cYg = box(this, QStringLiteral("员工"), "cYg");
    FlatSpeedButton1 = FormButton(this, QStringLiteral("执行"), "FlatSpeedButton1");
    cQcgoods = box(this, QStringLiteral("期初库存"), "cQcgoods");
    cQcwt = box(this, QStringLiteral("期初委托"), "cQcwt");
    cQcst = box(this, QStringLiteral("期初受托"), "cQcst");
    FlatSpeedButton2 = FormButton(this, QStringLiteral("执行"), "FlatSpeedButton2");
    cCGDD = box(this, QStringLiteral("采购订单"), "cCGDD");
    cCGRK = box(this, QStringLiteral("采购入库"), "cCGRK");
    cCGTH = box(this, QStringLiteral("采购退货"), "cCGTH");
    cSTRK = box(this, QStringLiteral("受托入库"), "cSTRK");
    cXSDD = box(this, QStringLiteral("销售订单"), "cXSDD");
    cXSCK = box(this, QStringLiteral("销售出库"), "cXSCK");
    cXSTH = box(this, QStringLiteral("销售退货"), "cXSTH");
    cWTDX = box(this, QStringLiteral("委托代销入库"), "cWTDX");
    cFKD = box(this, QStringLiteral("付款单"), "cFKD");
    cSKD = box(this, QStringLiteral("收款单"), "cSKD");
    stock = box(this, QStringLiteral("库存"), "stock");
    fqy = box(this, QStringLiteral("清除业务和库存反启用"), "fqy");
    FlatSpeedButton3 = FormButton(this, QStringLiteral("执行"), "FlatSpeedButton3");
    // Hidden until a rebuild runs; rebuild then turns it into a busy indicator.
    fpb1 = new QProgressBar(this);
    fpb1->setObjectName(QStringLiteral("fpb1"));
    fpb1->hide();
    Btent = FormButton(this, QStringLiteral("执行(&A)"), "Btent");
    Btclose = FormButton(this, QStringLiteral("退出(&X)"), "Btclose");
    bthelp = FormButton(this, QStringLiteral("帮助"), "bthelp");

    auto* top = new QVBoxLayout(this);
    top->addWidget(Label1);
    for (QRadioButton* r : {rb1, rb2, RbQc})
        top->addWidget(r);
    auto* row3 = new QHBoxLayout;
    row3->addWidget(rb3, 1);
    row3->addWidget(FlatSpeedButton4);
    top->addLayout(row3);
    auto* rowAll = new QHBoxLayout;
    rowAll->addWidget(RbAll, 1);
    rowAll->addWidget(FlatSpeedButton5);
    top->addLayout(rowAll);
    // The five master-data boxes fill one row, the three opening boxes fill one row, and the
    // twelve bill boxes fill three rows of four.
    top->addWidget(groupOf(this, QStringLiteral("资料清除"), {cgoods, cgoodsSort, cKh, cgys, cYg},
                           FlatSpeedButton1, 5));
    top->addWidget(
        groupOf(this, QStringLiteral("期初清除"), {cQcgoods, cQcwt, cQcst}, FlatSpeedButton2, 3));
    top->addWidget(
        groupOf(this, QStringLiteral("单据清除"),
                {cCGDD, cCGRK, cCGTH, cSTRK, cXSDD, cXSCK, cXSTH, cWTDX, cFKD, cSKD, stock, fqy},
                FlatSpeedButton3, 4));
    top->addWidget(fpb1);
    top->addLayout(buttonRow({Btent, Btclose, bthelp}));
    setMinimumWidth(560);
    connect(FlatSpeedButton1, &QPushButton::clicked, this, &TSys_rebuildfrm::FlatSpeedButton1Click);
    connect(FlatSpeedButton2, &QPushButton::clicked, this, &TSys_rebuildfrm::FlatSpeedButton2Click);
    connect(FlatSpeedButton3, &QPushButton::clicked, this, &TSys_rebuildfrm::FlatSpeedButton3Click);
    connect(FlatSpeedButton4, &QPushButton::clicked, this, &TSys_rebuildfrm::FlatSpeedButton4Click);
    connect(FlatSpeedButton5, &QPushButton::clicked, this, &TSys_rebuildfrm::FlatSpeedButton5Click);
    connect(Btent, &QPushButton::clicked, this, &TSys_rebuildfrm::BtentClick);
    connect(Btclose, &QPushButton::clicked, this, &QDialog::reject);
}

namespace {
// The ticked groups in the dialog's order.
std::vector<ClearGroup> ticked(std::initializer_list<std::pair<QCheckBox*, ClearGroup>> boxes)
{
    // Keeps the order of the listed pairs, so ClearGroupsOwn receives the groups in the dialog's
    // order. With nothing ticked, the vector is empty.
    std::vector<ClearGroup> out;
    for (const auto& [c, g] : boxes)
        if (c->isChecked())
            out.push_back(g);
    return out;
}
void clearGroups(const std::vector<ClearGroup>& groups)
{
    // With nothing ticked, returns without a message and without touching the data.
    if (groups.empty())
        return;
    // Any outcome but Done, such as InUse while other clients are connected, becomes a refusal
    // with its message.
    const DbOutcome o = ClearGroupsOwn(groups);
    if (o.kind != DbOutcome::Done)
        Refuse(o.message);
}
} // namespace

void TSys_rebuildfrm::FlatSpeedButton1Click()
{
    RunAction([this] {
        clearGroups(ticked({{cgoods, ClearGroup::Goods},
                            {cgoodsSort, ClearGroup::GoodsSort},
                            {cKh, ClearGroup::Kh},
                            {cgys, ClearGroup::Gys},
                            {cYg, ClearGroup::Yg}}));
    });
}

void TSys_rebuildfrm::FlatSpeedButton2Click()
{
    RunAction([this] {
        clearGroups(ticked({{cQcgoods, ClearGroup::QcStock},
                            {cQcwt, ClearGroup::QcWt},
                            {cQcst, ClearGroup::QcSt}}));
    });
}

void TSys_rebuildfrm::FlatSpeedButton3Click()
{
    RunAction([this] {
        // fqy maps to Unstart, which also takes in every bill, stock and ledger, and it comes
        // last, after the other groups.
        std::vector<ClearGroup> groups = ticked({{cCGDD, ClearGroup::CGDD},
                                                 {cCGRK, ClearGroup::CGRK},
                                                 {cCGTH, ClearGroup::CGTH},
                                                 {cSTRK, ClearGroup::STRK},
                                                 {cXSDD, ClearGroup::XSDD},
                                                 {cXSCK, ClearGroup::XSCK},
                                                 {cXSTH, ClearGroup::XSTH},
                                                 {cWTDX, ClearGroup::WTDX},
                                                 {cFKD, ClearGroup::FKD},
                                                 {cSKD, ClearGroup::SKD},
                                                 {stock, ClearGroup::Stock},
                                                 {fqy, ClearGroup::Unstart}});
        clearGroups(groups);
        // Checked again after the deletes. The client ends only when fqy was ticked; other groups
        // leave the dialog open.
        if (fqy->isChecked()) {
            // The set is back in its opening phase: every part of the
            // client reads that state at the next login.
            ShowInfo(QStringLiteral("完成，请重新登录软件！"));
            IsOk = 1;
            endClient();
        }
    });
}

void TSys_rebuildfrm::rebuild(int level, const QString& question)
{
    // Cancel returns before anything changes.
    if (ShowMsgDlg(DlgIcon::Question, DlgButtons::OkCancel, question) != 1)
        return;
    // A range of 0 to 0 makes the bar a busy indicator while RebuildOwn works.
    fpb1->setRange(0, 0);
    fpb1->show();
    ShowWait(QStringLiteral("正在清理数据，请稍后...."));
    double seconds = 0;
    const DbOutcome o = RebuildOwn(level, &seconds);
    // Hidden again before the outcome is judged, so a refusal does not leave the bar showing.
    fpb1->hide();
    if (o.kind == DbOutcome::SessionLost) {
        ShowInfo(o.message);
        endClient();
    }
    if (o.kind != DbOutcome::Done)
        Refuse(o.message);
    // Only ClearAll reports the seconds that RebuildOwn gave for its listed tables, and the other
    // levels ask for a new login. Every successful level then ends the client.
    ShowInfo(level == acctadmin::ClearAll
                 ? QStringLiteral("清理完成，用时:") + QString::number(seconds) +
                       QStringLiteral("秒！！！")
                 : QStringLiteral("清理完成，请重新登录！！！"));
    IsOk = 1;
    endClient();
}

void TSys_rebuildfrm::FlatSpeedButton4Click()
{
    RunAction([this] {
        // Acts only when rb3 is the chosen radio, clearing at KeepMasterAndOpening.
        if (rb3->isChecked())
            rebuild(acctadmin::KeepMasterAndOpening,
                    QStringLiteral("警告：您将清除业务资料，保留基本资料，确认？"));
    });
}

void TSys_rebuildfrm::FlatSpeedButton5Click()
{
    RunAction([this] {
        // Acts only when RbAll is chosen, clearing at ClearAll, the same level as rb1.
        if (RbAll->isChecked())
            rebuild(acctadmin::ClearAll, QStringLiteral("警告：您将清除所有资料，确认？"));
    });
}

void TSys_rebuildfrm::BtentClick()
{
    RunAction([this] {
        // Maps the three upper radios: rb1 to ClearAll, rb2 to KeepMaster and RbQc to
        // KeepMasterAndOpening. With rb3, RbAll or nothing chosen, this button does nothing.
        if (rb1->isChecked())
            rebuild(acctadmin::ClearAll, QStringLiteral("警告：您将清除所有资料，确认？"));
        else if (rb2->isChecked())
            rebuild(acctadmin::KeepMaster,
                    QStringLiteral("警告：您将清除业务资料，保留基本资料，确认？"));
        else if (RbQc->isChecked())
            rebuild(acctadmin::KeepMasterAndOpening,
                    QStringLiteral("警告：您将清除业务资料，保留基本资料，确认？"));
    });
}

void ShowSysRebuild(const QString& callerName)
{
    // Runs the rebuild dialog modally under the caller's name.
    ExecModal<TSys_rebuildfrm>(callerName);
}
