// The manager's windows: their checks, messages and button states, driven
// offscreen with the scripted operator interface.

#include "AcctDialogs.h"
#include "AcctWorld.h"
#include "Clerk.h"
#include "IniFile.h"
#include "MgrLogin.h"
#include "MgrMain.h"
#include "MgrSysPub.h"
#include "MgrWorld.h"
#include "Password.h"
#include "Paths.h"
#include "QtOperatorUi.h"
#include "SysPub.h"
#include "Watchdog.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>

using namespace dbacct;

using namespace acctadmin;

namespace {

// True when the world's database runs on the PostgreSQL back end. Tests use it to skip cases that
// depend on the embedded back end's own catalog, files or folders.
bool pg(const AcctWorld& w)
{
    return w.db.backend() == Backend::PostgreSQL;
}

// Writes the state columns of one catalog row directly, bypassing the manager, so a window opened
// afterwards reads that state on Reload. The booleans are stored as 1 or 0. Used with Statenum 2
// for a carried-over row and 3 for a stopped one. A failing QVERIFY here returns from this helper
// only, so the calling test records the failure and keeps running.
void setCatalogState(AcctWorld& w, int autoid, int statenum, bool stopped, bool style)
{
    QVERIFY(ExecSqlOn(w.admin->Catalog(),
                      "UPDATE DorvaneTrqLumAcct SET Statenum = ?, Isstop = ?, IsStyle = ? "
                      "WHERE Autoid = ?",
                      {statenum, stopped ? 1 : 0, style ? 1 : 0, autoid}));
}

} // namespace

// Each private slot is a QtTest function. A slot ending in _data supplies the rows for the slot of
// the same name without the suffix, and cleanup runs after every test function.
class TstAcctMgrWin : public QObject
{
    Q_OBJECT
private slots:
    // Drops the manager's data-module form after each test, so a connection made by an accepted
    // login does not carry into the next test's window.
    void cleanup() { Mgr::SetMgrDmFrm(nullptr); }

    void createProposals_data();
    void createProposals();
    void createSampleTickFillsName();
    void createNameKeys();
    void createChecks_data();
    void createChecks();
    void createWithoutTemplate();
    void registerDialog();
    void mainButtonStates_data();
    void mainButtonStates();
    void mainStopAndReenable();
    void mainRebuildChecks_data();
    void mainRebuildChecks();
    void mainUpgrade();
    void mainDeleteWhileConnected();
    void backupDialog();
    void backupDialogOfALongName();
    void restoreDialog_data();
    void restoreDialog();
    void fileDialogSpeaksChinese();
    void shrinkDialog();
    void rebuildDialog();
    void rebuildDialogWhileConnected();
    void propertiesDialog();
    void propertiesOfADamagedFile_data();
    void propertiesOfADamagedFile();
    void catalogTableCannotBeMade();
    void namesShownAsPlainText();
    void passwordDialog_data();
    void passwordDialog();
    void passwordDialogWhenHashingFails();
    void loginDialog_data();
    void loginDialog();
    void connectionDialogChecks_data();
    void connectionDialogChecks();
};

// ---------------------------------------------------------------- create

void TstAcctMgrWin::createProposals_data()
{
    QTest::addColumn<QList<int>>("indexnums"); // catalog rows; 0 is a registered row (NULL)
    QTest::addColumn<QString>("text");
    // The proposal is one more than the largest Indexnum, zero-padded to three digits. A
    // registered row (0) does not lower it: with 7 and 0 present the proposal is 008. Past three
    // digits the number is not cut: 999 gives 1000.
    QTest::newRow("empty table") << QList<int>{} << QStringLiteral("001");
    QTest::newRow("7 then a registered row") << QList<int>{7, 0} << QStringLiteral("008");
    QTest::newRow("999") << QList<int>{999} << QStringLiteral("1000");
}

// Registers the given rows, opens the add form and checks that the single proposed suffix feeds
// both names, each with its own prefix. It also checks the other defaults: the date is the first
// day of the current month, the folder is the data directory, and the sample box is unticked.
void TstAcctMgrWin::createProposals()
{
    QFETCH(QList<int>, indexnums);
    QFETCH(QString, text);
    AcctWorld w;
    // The shared catalog may already hold rows from other tests, which would raise the largest
    // Indexnum and change the proposal.
    if (pg(w))
        QSKIP("the PostgreSQL catalog is shared with other tests");
    for (int n : indexnums) {
        Schema::AcctRow r;
        r.Dbname = w.NewName();
        r.AcctName = QStringLiteral("x");
        r.Indexnum = n;
        // A positive result is taken as the new row's id, meaning the row was written.
        QVERIFY(Schema::RegisterAccountSet(w.admin->Catalog(), r) > 0);
    }
    // The scripted interface records the messages, questions and waits the form raises instead of
    // showing them, and hands back queued answers. It is built before the form in every test here.
    ScriptedUi ui;
    TSysAdddbFrm f(*w.admin);
    f.FormShow();
    QCOMPARE(f.NextText(), text);
    QCOMPARE(f.dbname->text(), QStringLiteral("DorvaneTrqLum") + text);
    QCOMPARE(f.Acctname->text(), QStringLiteral("DorvaneTrq") + text);
    const QDate today = QDate::currentDate();
    // Only the day is reset: opening on the 15th of a month proposes the 1st of that same month
    // and year.
    QCOMPARE(f.CreatDate->date(), QDate(today.year(), today.month(), 1));
    QCOMPARE(f.dblj->text(), Paths::DataDir());
    QVERIFY(!f.LzCb->isChecked());
}

// Ticking the sample box overwrites whatever name was typed with the proposed base plus the sample
// suffix. Unticking restores the bare base, not the typed text.
void TstAcctMgrWin::createSampleTickFillsName()
{
    AcctWorld w;
    ScriptedUi ui;
    TSysAdddbFrm f(*w.admin);
    f.FormShow();
    const QString base = QStringLiteral("DorvaneTrq") + f.NextText();
    f.Acctname->setText(QStringLiteral("typed by hand"));
    // A real mouse click near the left edge at half height, so the box toggles and its signals
    // fire as they would for an operator.
    QTest::mouseClick(f.LzCb, Qt::LeftButton, {}, QPoint(4, f.LzCb->height() / 2));
    QCOMPARE(f.Acctname->text(), base + QStringLiteral("(示例帐套)"));
    QTest::mouseClick(f.LzCb, Qt::LeftButton, {}, QPoint(4, f.LzCb->height() / 2));
    QCOMPARE(f.Acctname->text(), base);
}

// keyClicks sends each character through the line edit's input rules. Only letters and digits
// survive: the underscore, hyphen, space, quote and dot are dropped, leaving abc1d2.
void TstAcctMgrWin::createNameKeys()
{
    AcctWorld w;
    TSysAdddbFrm f(*w.admin);
    f.dbname->clear();
    QTest::keyClicks(f.dbname, QStringLiteral("ab_c-1 d'.2"));
    QCOMPARE(f.dbname->text(), QStringLiteral("abc1d2"));
}

void TstAcctMgrWin::createChecks_data()
{
    QTest::addColumn<QString>("acct");
    QTest::addColumn<QString>("db");     // "=taken", "=server", "=new" stand for prepared names
    QTest::addColumn<QString>("folder"); // "=data" the data folder, "=none" a missing one
    QTest::addColumn<bool>("sample");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("created");
    // The rows follow the checks from account name through folder, database name and server, then
    // the two successful kinds of set. Every failing row expects no new catalog row.
    QTest::newRow("empty account name") << QString() << "=new"
                                        << "=data" << false << "帐套名称不能为空！" << false;
    QTest::newRow("blank account name") << "   "
                                        << "=new"
                                        << "=data" << false << "帐套名称不能为空！" << false;
    QTest::newRow("empty folder") << "A"
                                  << "=new" << QString() << false << "数据存储目录不能为空！"
                                  << false;
    QTest::newRow("name in the table")
        << "A"
        << "=taken"
        << "=data" << false << "数据库名称重复，请重新输入！" << false;
    QTest::newRow("name on the server")
        << "A"
        << "=server"
        << "=data" << false << "数据库中包含同名的数据库，请更改数据库名称！" << false;
    QTest::newRow("folder does not exist")
        << "A"
        << "=new"
        << "=none" << false << "所选数据存储目录无效，请重新选择！" << false;
    // An empty database name reaches the creation step and fails there, so the message is the
    // reinstall one rather than a name check.
    QTest::newRow("empty database name")
        << "A" << QString() << "=data" << false << "帐套创建失败！请重新安装程序！" << false;
    // A leading digit is refused even though the name is otherwise plain letters and digits.
    QTest::newRow("digit first") << "A"
                                 << "9abc"
                                 << "=data" << false << "数据库名称不能以数字开头，请重新输入！"
                                 << false;
    QTest::newRow("empty set") << "A"
                               << "=new"
                               << "=data" << false << "帐套创建成功！" << true;
    QTest::newRow("sample set") << "A"
                                << "=new"
                                << "=data" << true << "帐套创建成功！" << true;
}

// Fills the add form from one data row, presses OK once and checks the single message, the IsOk
// flag and the change in the row count. For a successful creation it also checks what the catalog
// row holds.
void TstAcctMgrWin::createChecks()
{
    QFETCH(QString, acct);
    QFETCH(QString, db);
    QFETCH(QString, folder);
    QFETCH(bool, sample);
    QFETCH(QString, message);
    QFETCH(bool, created);
    AcctWorld w;
    // Both the empty-folder row and the missing-folder row test the data-folder check.
    const bool folderCase = folder.isEmpty() || folder == QLatin1String("=none");
    if (pg(w) && folderCase)
        QSKIP("PostgreSQL keeps its files itself");
    // Turns the markers in the db column into real names prepared by the world: a name already in
    // the table, one already on the server, or a fresh one.
    db = w.CaseName(db);
    // Counting before lets the check below demand growth of exactly one on success and zero
    // otherwise.
    const int before = w.RowsNamed(db);
    ScriptedUi ui;
    TSysAdddbFrm f(*w.admin);
    f.FormShow();
    f.Acctname->setText(acct);
    f.dbname->setText(db);
    if (folder == QLatin1String("=none"))
        f.dblj->setText(w.db.root + "/nowhere");
    else if (folder.isEmpty())
        f.dblj->clear();
    f.LzCb->setChecked(sample);
    // Spaces around the group name must be trimmed before it is stored, as the comparison with 丙公司
    // shows.
    f.groupname->setText(QStringLiteral(" 丙公司 "));
    // A fixed day so the stored CreateDate can be compared as yyyy-MM-dd text.
    f.CreatDate->setDate(QDate(2024, 7, 1));
    // btOkClick is called directly rather than through a mouse click, so the checks, the creation
    // and the message all finish before the next line.
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), message);
    // IsOk equal to 1 is how the form reports that a set was made.
    QCOMPARE(f.IsOk == 1, created);
    QCOMPARE(w.RowsNamed(db), before + (created ? 1 : 0));
    if (created) {
        AcctInfo r;
        QVERIFY(w.admin->FindRow(f.CreatedAutoid(), &r));
        QCOMPARE(r.Dbname, db);
        QCOMPARE(r.CreateDate, QStringLiteral("2024-07-01"));
        QCOMPARE(r.IsStyle, sample);
        QCOMPARE(r.Groupname, QStringLiteral("丙公司"));
        // Creation must show the wait text, and it is recorded among the "wait" calls.
        QVERIFY(ui.texts("wait").contains(QStringLiteral("正在创建数据库，请稍后...")));
    }
}

// With the template folder blocked, OK with the default fields shows the missing-files message and
// the catalog stays empty.
void TstAcctMgrWin::createWithoutTemplate()
{
    AcctWorld w;
    // The PostgreSQL back end does not use the embedded template folder.
    if (pg(w))
        QSKIP("embedded template folder");
    QVERIFY(w.BlockTemplateFolder());
    ScriptedUi ui;
    TSysAdddbFrm f(*w.admin);
    f.FormShow();
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("账套文件丢失，无法创建新账套，请重新安装程序！"));
    QVERIFY(w.admin->List().empty());
}

// ---------------------------------------------------------------- register

void TstAcctMgrWin::registerDialog()
{
    // Creating a set and then deleting only its catalog row leaves a database without a row. The
    // register form must list such a database as a candidate.
    AcctWorld w;
    const AcctInfo made = w.Create();
    // Lose its catalog row: it becomes a candidate.
    QVERIFY(ExecSqlOn(w.admin->Catalog(), "DELETE FROM DorvaneTrqLumAcct WHERE Autoid = ?",
                      {made.Autoid}));
    ScriptedUi ui;
    TSyszcFrm f(*w.admin);
    f.FormShow();
    // FormShow scans the server for unregistered databases under this wait text, so the list is
    // filled before any check below.
    QCOMPARE(ui.texts("wait").value(0), QStringLiteral("正在分析数据库，请稍后...."));
    const QList<QListWidgetItem*> items = f.dbbox->findItems(made.Dbname, Qt::MatchExactly);
    QCOMPARE(items.size(), 1);

    // OK with nothing selected is refused before the name is looked at.
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("无数据库文件无法注册！"));
    // Selecting a list item copies its database name into the form.
    f.dbbox->setCurrentItem(items.first());
    QCOMPARE(f.dbname->text(), made.Dbname);
    // A name made only of spaces counts as empty, as in the create form.
    f.Acctname->setText(QStringLiteral("  "));
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("帐套名称不能为空！"));
    f.Acctname->setText(QStringLiteral("找回"));
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("注册帐套成功！"));
    AcctInfo r;
    QVERIFY(w.admin->FindRow(f.CreatedAutoid(), &r));
    QCOMPARE(r.AcctName, QStringLiteral("找回"));
}

// ---------------------------------------------------------------- main window

void TstAcctMgrWin::mainButtonStates_data()
{
    QTest::addColumn<QString>("row");     // "none", "normal", "stopped", "carried"
    QTest::addColumn<QString>("enabled"); // the enabled buttons' first letters, in order
    QTest::addColumn<QString>("stopCaption");
    // create property stop delete backup restore shrink register upgrade rebuild password about
    // exit
    QTest::newRow("empty table") << "none"
                                 << "1000000000111"
                                 << "停用帐套";
    // Each data row is one digit per action, in the order of the comment above. With no row, only
    // create, password, about and exit stay enabled. A normal row enables all thirteen.
    QTest::newRow("normal row") << "normal"
                                << "1111111111111"
                                << "停用帐套";
    // A stopped row disables upgrade and rebuild and turns the stop action's caption into the
    // re-enable one.
    QTest::newRow("stopped row") << "stopped"
                                 << "1111111100111"
                                 << "重新启用";
    // A carried-over row disables stop, shrink, upgrade and rebuild, and keeps the stop caption.
    QTest::newRow("carried-over row") << "carried"
                                      << "1101110100111"
                                      << "停用帐套";
}

// Builds a catalog in the requested state, opens the main window on that row and reads the enabled
// state of every toolbar action into a string of 0s and 1s.
void TstAcctMgrWin::mainButtonStates()
{
    QFETCH(QString, row);
    QFETCH(QString, enabled);
    QFETCH(QString, stopCaption);
    AcctWorld w;
    // The shared catalog cannot be guaranteed empty on PostgreSQL.
    if (pg(w) && row == QLatin1String("none"))
        QSKIP("the PostgreSQL catalog is shared with other tests");
    // For "none" the id stays 0, so Reload selects no row.
    int id = 0;
    if (row != QLatin1String("none")) {
        id = w.Create().Autoid;
        if (row == QLatin1String("stopped"))
            QVERIFY(w.admin->SetStopped(id, true).ok());
        if (row == QLatin1String("carried"))
            setCatalogState(w, id, 2, false, false);
    }
    UseWorld(w);
    ScriptedUi ui;
    TMainfrm m;
    m.Reload(id);
    // This order must match the digit positions in mainButtonStates_data. Reordering either one
    // without the other shifts every expected digit.
    const QList<QAction*> order = {
        m.btCreate,   m.btProperty, m.btStop,    m.btDelete,   m.btBackup, m.btRestore, m.btShrink,
        m.btRegister, m.btUpgrade,  m.btRebuild, m.btPassword, m.btAbout,  m.btExit};
    QString got;
    for (QAction* a : order) {
        got += a->isEnabled() ? QLatin1Char('1') : QLatin1Char('0');
        // Every action must carry an icon. On failure the action's text names which one lacks it.
        QVERIFY2(!a->icon().isNull(), qPrintable(a->text())); // a picture from the shipped set
    }
    QCOMPARE(got, enabled);
    QCOMPARE(m.btStop->text(), stopCaption);
}

// Stopping sets Statenum to 3 with its state name and removes the database from the client list.
// Re-enabling sets Statenum back to 1 and restores it to the list. The stop action's caption
// follows each change.
void TstAcctMgrWin::mainStopAndReenable()
{
    AcctWorld w;
    const AcctInfo made = w.Create();
    UseWorld(w);
    ScriptedUi ui;
    TMainfrm m;
    m.Reload(made.Autoid);
    // Answers are consumed in order, one per question. A 0 declines the question, so the row must
    // stay at state 1.
    ui.answer(0); // cancel
    m.btStopClick();
    QCOMPARE(ui.calls.last().text, QStringLiteral("确定要停用该帐套吗？"));
    QCOMPARE(w.Row(made.Autoid).Statenum, 1);
    ui.answer(1);
    m.btStopClick();
    QCOMPARE(w.Row(made.Autoid).Statenum, 3);
    QCOMPARE(w.Row(made.Autoid).Statename, QStringLiteral("停用"));
    QCOMPARE(m.btStop->text(), QStringLiteral("重新启用"));
    QVERIFY(!w.ClientList().contains(made.Dbname));
    ui.answer(1);
    m.btStopClick();
    QCOMPARE(ui.calls.last().text, QStringLiteral("确定要重新启用该帐套吗？"));
    QCOMPARE(w.Row(made.Autoid).Statenum, 1);
    QCOMPARE(m.btStop->text(), QStringLiteral("停用帐套"));
    QVERIFY(w.ClientList().contains(made.Dbname));
}

// The stopped check comes before the sample check: a stopped sample set gets the stopped message,
// not the sample one.
void TstAcctMgrWin::mainRebuildChecks_data()
{
    QTest::addColumn<int>("statenum");
    QTest::addColumn<bool>("style");
    QTest::addColumn<QString>("message");
    QTest::newRow("carried over") << 2 << false << "当前帐套已结转，无法重建帐套数据！";
    QTest::newRow("stopped") << 3 << false << "当前帐套已停用，请重新启用后再执行帐套重建！";
    QTest::newRow("sample") << 1 << true << "示例帐套不能进行帐套重建！";
    QTest::newRow("stopped sample") << 3 << true << "当前帐套已停用，请重新启用后再执行帐套重建！";
}

void TstAcctMgrWin::mainRebuildChecks()
{
    QFETCH(int, statenum);
    QFETCH(bool, style);
    QFETCH(QString, message);
    AcctWorld w;
    const AcctInfo made = w.Create();
    // Isstop is set only for state 3, so each row's flags agree with its state number.
    setCatalogState(w, made.Autoid, statenum, statenum == 3, style);
    UseWorld(w);
    ScriptedUi ui;
    TMainfrm m;
    m.Reload(made.Autoid);
    // Each case is refused with a message before any rebuild dialog opens.
    m.btRebuildClick();
    QCOMPARE(ui.lastInfo(), message);
}

// Upgrade is asked twice on a freshly created set. Both times it reports revision 1304 and
// declines.
void TstAcctMgrWin::mainUpgrade()
{
    AcctWorld w;
    const AcctInfo made = w.Create();
    UseWorld(w);
    ScriptedUi ui;
    TMainfrm m;
    m.Reload(made.Autoid);
    m.btUpgradeClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("该帐套为最新版本：1304，无需升级！"));
    // Clearing drops the first message so lastInfo reads only the second run.
    ui.clear();
    QVERIFY(ExecSqlOn(w.admin->Catalog(),
                      "UPDATE DorvaneTrqLumAcct SET Version = ? WHERE Autoid = ?",
                      {QStringLiteral("1300"), made.Autoid}));
    // What the button compares is the set's schema revision, not the
    // register's version text: the set is still up to date.
    m.Reload(made.Autoid);
    m.btUpgradeClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("该帐套为最新版本：1304，无需升级！"));
}

// A set with a live client connection cannot be deleted. Once the client leaves, the same button
// removes both the database and its catalog row.
void TstAcctMgrWin::mainDeleteWhileConnected()
{
    AcctWorld w;
    const AcctInfo made = w.Create(Template::Empty, QStringLiteral("要删的"));
    UseWorld(w);
    // The held session together with the opened client connection makes the manager count one
    // connected user.
    auto session = TakeClientSession(w.db.params, made.Dbname);
    QVERIFY(w.OpenClient(made.Dbname, "client-del"));
    ScriptedUi ui;
    TMainfrm m;
    m.Reload(made.Autoid);
    ui.answer(1); // delete? OK
    ui.answer(0); // PostgreSQL: force? No
    m.btDeleteClick();
    // The first question quotes the account name, and its second text is the data-loss warning.
    QCOMPARE(ui.calls.at(0).text, QStringLiteral("确定要删除帐套‘要删的’吗？’"));
    QCOMPARE(ui.calls.at(0).text2, QStringLiteral("警告：该帐套内的所有数据资料将被删除！"));
    // The back ends differ here. PostgreSQL asks whether to force the delete, and the queued 0
    // declines. The embedded back end refuses outright with a message. Either way the database and
    // its row must remain.
    if (pg(w))
        QCOMPARE(ui.calls.at(1).text,
                 QStringLiteral("当前数据库有1个用户正在连接使用，是否继续强制执行？？"));
    else
        QCOMPARE(
            ui.lastInfo(),
            QStringLiteral("当前数据库有1个用户正在连接使用，请全部用户退出后再执行删除操作！"));
    QVERIFY(w.admin->DatabaseExists(made.Dbname));
    QVERIFY(w.admin->FindRow(made.Autoid, nullptr));

    // The client connection is closed before the session is released, so no user is counted on the
    // second attempt.
    Conn::Close("client-del");
    session.reset();
    ui.clear();
    // Queued answers left over from the first attempt are dropped, so only the single 1 answers
    // the second confirmation.
    ui.answers.clear();
    ui.answer(1);
    m.btDeleteClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("数据库删除成功！"));
    QVERIFY(!w.admin->DatabaseExists(made.Dbname));
    QVERIFY(!w.admin->FindRow(made.Autoid, nullptr));
}

// ---------------------------------------------------------------- backup, restore, shrink

void TstAcctMgrWin::backupDialog()
{
    // Covers the proposed names for the two modes, a successful backup, declining to replace an
    // existing file, and a failing folder. It also checks what each outcome leaves in the settings
    // and the catalog row.
    AcctWorld w;
    const AcctInfo made = w.Create(Template::Empty, QStringLiteral("甲帐套"));
    ScriptedUi ui;
    // A remembered folder that is gone: the backup folder is proposed.
    LogStp().WriteString("Backuppath", "Path", w.db.root + "/gone");
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    {
        // Mode "cj" appends the before-rebuild suffix to the proposed name. The inner scope
        // destroys this dialog before the main one is built.
        TSysBackupfrm cj(*w.admin, made, "cj");
        QCOMPARE(cj.backname->text(), QStringLiteral("甲帐套-") + day + QStringLiteral("重建前"));
    }
    TSysBackupfrm f(*w.admin, made, "main");
    // This dialog's label shows the database name first and then the account name. The restore
    // dialog shows them the other way round.
    QCOMPARE(f.lbAcct->text(),
             QStringLiteral("当前账套：") + made.Dbname + QStringLiteral("/甲帐套"));
    // The remembered folder no longer exists, so the backup directory is proposed instead.
    QCOMPARE(f.backlj->text(), Paths::BackupDir());
    QCOMPARE(f.backname->text(), QStringLiteral("甲帐套-") + day);

    const QString folder = w.db.root + "/bk";
    QDir().mkpath(folder);
    f.backlj->setText(folder);
    // Success must show a message box titled 提示, remember the folder in the settings and stamp the
    // row's LastBackup with today in yyyy-MM-dd form.
    f.btOkClick();
    QCOMPARE(ui.calls.last().kind, QStringLiteral("msgbox"));
    QCOMPARE(ui.calls.last().text, QStringLiteral("数据库备份成功!"));
    QCOMPARE(ui.calls.last().text2, QStringLiteral("提示"));
    QCOMPARE(LogStp().ReadString("Backuppath", "Path"), folder);
    QCOMPARE(w.Row(made.Autoid).LastBackup, QDate::currentDate().toString("yyyy-MM-dd"));

    // The same name again asks; Cancel keeps the old file and the row.
    const QString file = folder + "/甲帐套-" + day + ".bak";
    const QDateTime stamp = QFileInfo(file).lastModified();
    // Clearing LastBackup lets the checks below see whether a declined replace still stamps the
    // row.
    ExecSqlOn(w.admin->Catalog(), "UPDATE DorvaneTrqLumAcct SET lastBackup = NULL WHERE Autoid = ?",
              {made.Autoid});
    ui.clear();
    ui.answer(0);
    TSysBackupfrm again(*w.admin, made, "main");
    again.btOkClick();
    // Exactly one call, the replace question: declining must not lead to any success or error
    // message.
    QCOMPARE(ui.calls.size(), 1);
    QCOMPARE(ui.calls.first().text, QStringLiteral("备份的数据库文件已存在，是否替换？"));
    QCOMPARE(QFileInfo(file).lastModified(), stamp);
    QVERIFY(w.Row(made.Autoid).LastBackup.isEmpty());

    // A folder that cannot be written fails with the write error and the
    // system's reason.
    ui.clear();
    // The parent folder does not exist. The error text is the write-error message, two carriage
    // returns and the system's text for ENOENT. The remembered folder must stay the last good one.
    TSysBackupfrm bad(*w.admin, made, "main");
    bad.backlj->setText(w.db.root + "/no/such");
    bad.btOkClick();
    QCOMPARE(ui.calls.last().text, QStringLiteral("文件写入错误！\r\r") + qt_error_string(ENOENT));
    QCOMPARE(ui.calls.last().text2, QStringLiteral("错误"));
    QCOMPARE(LogStp().ReadString("Backuppath", "Path"), folder);
}

// A set named with 300 characters: the proposed name fits the file system
// and the backup is written; a name typed longer than the file system takes
// is refused with the system's reason.
void TstAcctMgrWin::backupDialogOfALongName()
{
    // The name mixes Chinese with double quotes, an apostrophe, a semicolon and a double hyphen.
    // It is repeated twenty times and cut to 300 characters.
    AcctWorld w;
    const QString longName =
        QStringLiteral("华东\"长江\"贸易'联合';--有限公司").repeated(20).left(300);
    const AcctInfo made = w.Create(Template::Empty, longName);
    const QString folder = w.db.root + "/bk";
    QDir().mkpath(folder);
    // Remembering an existing folder makes the dialog propose it, so the backup is written there.
    LogStp().WriteString("Backuppath", "Path", folder);
    ScriptedUi ui;
    const QString day = QDate::currentDate().toString("yyyyMMdd");
    {
        TSysBackupfrm f(*w.admin, made, "main");
        // The Clerk helpers act on real widgets, so the dialog is shown and must be the active
        // window first.
        f.show();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        const QString proposed = f.backname->text();
        QVERIFY2(proposed.endsWith(QLatin1Char('-') + day), qPrintable(proposed));
        // The proposal is the name shortened, not rewritten. Chopping the hyphen and the 8-digit
        // day (9 characters) must leave a prefix of the full name.
        QVERIFY(longName.startsWith(proposed.chopped(day.size() + 1)));
        Clerk::Click(f.btOk);
        QCOMPARE(ui.calls.last().text, QStringLiteral("数据库备份成功!"));
        // BackupFileName builds the same path the dialog writes to, and the written file must not
        // be empty.
        QVERIFY(QFileInfo(BackupFileName(folder, proposed)).size() > 0);
    }

    ui.clear();
    TSysBackupfrm typed(*w.admin, made, "main");
    typed.show();
    QVERIFY(QTest::qWaitForWindowActive(&typed));
    // The line edit accepts the whole 300-character name. Writing a file of that name then fails
    // with the system's ENAMETOOLONG text.
    Clerk::TypeInto(typed.backname, longName);
    QCOMPARE(typed.backname->text(), longName);
    Clerk::Click(typed.btOk);
    QCOMPARE(ui.calls.last().text,
             QStringLiteral("文件写入错误！\r\r") + qt_error_string(ENAMETOOLONG));
    QCOMPARE(ui.calls.last().text2, QStringLiteral("错误"));
}

void TstAcctMgrWin::restoreDialog_data()
{
    QTest::addColumn<QString>("file"); // "", "=good", "=bad"
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("message");
    // The four rows cover no file chosen, a connected client, a file that is not a backup and a
    // good backup.
    QTest::newRow("no file") << QString() << false << "请选择数据库备份文件!";
    QTest::newRow("client connected")
        << "=good" << true << "当前数据库有1个用户正在连接使用，请全部用户退出后再执行恢复操作！";
    QTest::newRow("damaged file") << "=bad" << false
                                  << "数据库恢复失败，请检查所选备份文件是否为该帐套的备份!";
    QTest::newRow("good file") << "=good" << false << "帐套数据库恢复成功！";
}

// A good backup is taken first, and then Tel is changed to 777. Only a successful restore brings
// back the created set's value 010-1234. Every refused or failed case must leave 777.
void TstAcctMgrWin::restoreDialog()
{
    QFETCH(QString, file);
    QFETCH(bool, connected);
    QFETCH(QString, message);
    AcctWorld w;
    const AcctInfo made = w.Create();
    const QString good = w.db.root + "/good.bak";
    QVERIFY(w.admin->Backup(made, good).ok());
    QVERIFY(w.Exec(made.Dbname, "UPDATE Sys_Setup SET Tel = ? WHERE Autoid = 1",
                   {QStringLiteral("777")}));
    QString chosen;
    if (file == QLatin1String("=good")) {
        chosen = good;
    } else if (file == QLatin1String("=bad")) {
        chosen = w.db.root + "/bad.bak";
        // A file holding only the bytes "not a backup".
        QFile f(chosen);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("not a backup");
    }
    // The session and the client connection exist only for the connected row. Otherwise the
    // pointer stays empty.
    std::unique_ptr<SessionLock> session;
    if (connected) {
        session = TakeClientSession(w.db.params, made.Dbname);
        QVERIFY(w.OpenClient(made.Dbname, "client-restore"));
    }
    ScriptedUi ui;
    // The answer for a file-choice request is set, and backlj is then filled directly with the
    // same path.
    ui.saveFileAnswer = chosen;
    TSysDbRestorefrm f(*w.admin, made);
    QCOMPARE(f.lbAcct->text(), QStringLiteral("当前账套：") + made.AcctName + "/" + made.Dbname);
    f.backlj->setText(chosen);
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), message);
    const bool restored = message == QStringLiteral("帐套数据库恢复成功！");
    QCOMPARE(w.Scalar(made.Dbname, "SELECT Tel FROM Sys_Setup WHERE Autoid = 1").toString(),
             restored ? QStringLiteral("010-1234") : QStringLiteral("777"));
}

// The "..." of the restore opens Qt's own file dialog, in Chinese as the
// rest of the manager.
void TstAcctMgrWin::fileDialogSpeaksChinese()
{
    // The expected Chinese captions come from the manager's own application setup, run here before
    // any window exists.
    Mgr::SetUpApplication();
    AcctWorld w;
    const AcctInfo made = w.Create();
    // The real operator interface replaces the scripted one, so btFile opens a real Qt file
    // dialog. The scope guard puts the previous interface back on every way out, including a
    // failing QVERIFY.
    QtOperatorUi real;
    IOperatorUi* const old = SetOperatorUi(&real);
    const auto restore = qScopeGuard([old] { SetOperatorUi(old); });
    TSysDbRestorefrm f(*w.admin, made);
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));

    // What the dialog shows once it is the active window; then its cancel
    // button closes it.
    QStringList buttons;
    QString lookIn, fileName;
    // mouseClick on btFile does not return while the modal dialog runs. The timer's slot runs
    // inside the dialog's own event loop every 10 ms until the dialog is up.
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // Until a file dialog is the active modal window, the slot returns and polling continues.
        if (!d || !d->isActiveWindow())
            return;
        // Stopping first makes the slot read the dialog only once.
        watch.stop();
        auto* box = d->findChild<QDialogButtonBox*>();
        for (QAbstractButton* b : box ? box->buttons() : QList<QAbstractButton*>())
            buttons << b->text();
        if (auto* l = d->findChild<QLabel*>(QStringLiteral("lookInLabel")))
            lookIn = l->text();
        if (auto* l = d->findChild<QLabel*>(QStringLiteral("fileNameLabel")))
            fileName = l->text();
        // Cancel is clicked like an operator would. If no button box or Cancel button is found,
        // the dialog is rejected instead.
        if (QPushButton* cancel = box ? box->button(QDialogButtonBox::Cancel) : nullptr)
            QTest::mouseClick(cancel, Qt::LeftButton);
        else
            d->reject();
    });
    watch.start();
    QTest::mouseClick(f.btFile, Qt::LeftButton);
    // A timer still running means the slot never found a file dialog.
    QVERIFY(!watch.isActive());
    QCOMPARE(buttons, (QStringList{QStringLiteral("打开(&O)"), QStringLiteral("取消")}));
    QCOMPARE(lookIn, QStringLiteral("查找范围："));
    QCOMPARE(fileName, QStringLiteral("文件名称(&N)："));
    // Cancelled: no file chosen.
    QCOMPARE(f.backlj->text(), QString());
}

// OK must show the shrink wait text and then the completion message.
void TstAcctMgrWin::shrinkDialog()
{
    AcctWorld w;
    const AcctInfo made = w.Create();
    ScriptedUi ui;
    TSysDBRepairfrm f(*w.admin, made);
    f.btOkClick();
    QCOMPARE(ui.texts("wait").value(0), QStringLiteral("正在收缩数据库，请稍后...."));
    QCOMPARE(ui.lastInfo(), QStringLiteral("收缩数据库完成！"));
}

// ---------------------------------------------------------------- properties, rebuild, password

void TstAcctMgrWin::rebuildDialog()
{
    // An extra user, Clerk, is inserted so the clearing can be observed. The template's Admin user
    // must survive the full clear.
    AcctWorld w;
    const AcctInfo made = w.Create(Template::Empty, QStringLiteral("乙"));
    QVERIFY(w.Exec(made.Dbname,
                   "INSERT INTO Sys_Users (Username, Usermod, Isstop) VALUES (?, 1, 0)",
                   {QStringLiteral("Clerk")}));
    ScriptedUi ui;
    TSys_rebuildfrm f(*w.admin, made);
    // OK without a rebuild type is refused with a single message and no question.
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("请先选择帐套重建类型！"));
    QCOMPARE(ui.calls.size(), 1);

    f.rbAll->setChecked(true);
    ui.clear();
    // The OkCancel warning is declined with 0, so Clerk must still be there.
    ui.answer(0);
    f.btOkClick();
    QCOMPARE(ui.calls.size(), 1);
    QCOMPARE(ui.calls.first().text,
             QStringLiteral("确定要执行“清除所有数据”的操作吗？\r\r帐套内所有数据将被清除！！"));
    QCOMPARE(ui.calls.first().text2, QStringLiteral("警告提示"));
    QCOMPARE(ui.calls.first().a, int(MsgButtons::OkCancel));
    QCOMPARE(
        w.Scalar(made.Dbname, "SELECT count(*) FROM Sys_Users WHERE Username = 'Clerk'").toInt(),
        1);

    ui.clear();
    ui.answer(1);
    // When confirmed, the message starts with the account name and the type and ends with the
    // elapsed seconds. IsOk becomes 1.
    f.btOkClick();
    const QString done = ui.lastInfo();
    QVERIFY2(done.startsWith(QStringLiteral("帐套:乙  “清除所有数据” 重建完成！用时:")),
             qPrintable(done));
    QVERIFY(done.endsWith(QStringLiteral("秒")));
    QVERIFY(f.IsOk == 1);
    QCOMPARE(
        w.Scalar(made.Dbname, "SELECT count(*) FROM Sys_Users WHERE Username = 'Clerk'").toInt(),
        0);
    QCOMPARE(
        w.Scalar(made.Dbname, "SELECT count(*) FROM Sys_Users WHERE Username = 'Admin'").toInt(),
        1);

    // A fresh dialog with the other type asks under a different title. Its completion message ends
    // at 重建完成！ without an elapsed time.
    TSys_rebuildfrm one(*w.admin, made);
    one.RbQc->setChecked(true);
    ui.clear();
    ui.answer(1);
    one.btOkClick();
    QCOMPARE(ui.calls.first().text2, QStringLiteral("警告"));
    QCOMPARE(ui.lastInfo(),
             QStringLiteral("帐套:乙   “清除业务数据，保留资料和期初数据，返回期初” 重建完成！"));
}

// With one client connected, the full clear is refused even after it is confirmed. IsOk stays
// unset and Clerk remains.
void TstAcctMgrWin::rebuildDialogWhileConnected()
{
    AcctWorld w;
    const AcctInfo made = w.Create(Template::Empty, QStringLiteral("丙"));
    QVERIFY(w.Exec(made.Dbname,
                   "INSERT INTO Sys_Users (Username, Usermod, Isstop) VALUES (?, 1, 0)",
                   {QStringLiteral("Clerk")}));
    auto session = TakeClientSession(w.db.params, made.Dbname);
    QVERIFY(w.OpenClient(made.Dbname, "client-rebuild"));
    ScriptedUi ui;
    TSys_rebuildfrm f(*w.admin, made);
    f.rbAll->setChecked(true);
    ui.answer(1);
    f.btOkClick();
    QCOMPARE(ui.lastInfo(),
             QStringLiteral("当前数据库有1个用户正在连接使用，请全部用户退出后再执行重建操作！"));
    QVERIFY(f.IsOk != 1);
    QCOMPARE(
        w.Scalar(made.Dbname, "SELECT count(*) FROM Sys_Users WHERE Username = 'Clerk'").toInt(),
        1);
    Conn::Close("client-rebuild");
}

// The sample template fills the description and group fields. A blank name is refused. A new name
// and an empty group are then saved to both the catalog row and the set's own Sys_Setup.
void TstAcctMgrWin::propertiesDialog()
{
    AcctWorld w;
    const AcctInfo made = w.Create(Template::Sample, QStringLiteral("示例"));
    ScriptedUi ui;
    TSysPropertyfrm f(*w.admin, w.Row(made.Autoid));
    QCOMPARE(f.Ms->text(), QStringLiteral("演示帐套"));
    QCOMPARE(f.groupname->text(), QStringLiteral("甲公司"));
    f.Acctname->setText(QStringLiteral(" "));
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("帐套名称不能为空！"));
    f.Acctname->setText(QStringLiteral("新名字"));
    f.groupname->clear();
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), QStringLiteral("数据保存成功！"));
    QCOMPARE(w.Row(made.Autoid).AcctName, QStringLiteral("新名字"));
    QVERIFY(w.Row(made.Autoid).Groupname.isEmpty());
    QVERIFY(w.Scalar(made.Dbname, "SELECT Groupname FROM Sys_Setup WHERE Autoid = 1")
                .toString()
                .isEmpty());
}

void TstAcctMgrWin::passwordDialog_data()
{
    QTest::addColumn<QString>("stored"); // "none", "old:<plain>" scrambled, "hash:<plain>"
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("new1");
    QTest::addColumn<QString>("new2");
    QTest::addColumn<QString>("message");
    // With nothing stored, only an empty old password is accepted.
    QTest::newRow("nothing stored, empty old") << "none"
                                               << ""
                                               << "abc"
                                               << "abc"
                                               << "密码修改成功，请用新密码登陆！";
    QTest::newRow("nothing stored, wrong old") << "none"
                                               << "x"
                                               << "abc"
                                               << "abc"
                                               << "原始密码错误！";
    // The scrambled form is compared case-sensitively, so "pa ss" fails against "Pa ss".
    QTest::newRow("old scrambled value") << "old:Pa ss"
                                         << "Pa ss"
                                         << "n"
                                         << "n"
                                         << "密码修改成功，请用新密码登陆！";
    QTest::newRow("old scrambled, wrong") << "old:Pa ss"
                                          << "pa ss"
                                          << "n"
                                          << "n"
                                          << "原始密码错误！";
    // An empty new password, typed the same twice, is accepted.
    QTest::newRow("hash") << "hash:秘密"
                          << "秘密"
                          << ""
                          << ""
                          << "密码修改成功，请用新密码登陆！";
    QTest::newRow("new ones differ") << "hash:k"
                                     << "k"
                                     << "a"
                                     << "b"
                                     << "新密码两次录入的不相同，请重新输入！";
}

void TstAcctMgrWin::passwordDialog()
{
    QFETCH(QString, stored);
    QFETCH(QString, oldTyped);
    QFETCH(QString, new1);
    QFETCH(QString, new2);
    QFETCH(QString, message);
    // Password hashes (Argon2id) are slow on purpose: that is no frozen
    // window.
    const Watchdog::Pause hashing;
    TestDb db(false);
    IniFile ini = LogStp();
    // "old:" stores the text scrambled under DBPass, "hash:" stores its hash under DBPassHash, and
    // "none" writes nothing.
    if (stored.startsWith("old:"))
        ini.WriteString("DBSetup", "DBPass", ScrambleText(stored.mid(4)));
    else if (stored.startsWith("hash:"))
        ini.WriteString("DBSetup", "DBPassHash", HashPassword(stored.mid(5)));
    // Read only if the settings file exists, otherwise a null string. Failing cases must leave the
    // stored hash equal to this.
    const QString before =
        QFile::exists(Paths::LogStpPath()) ? ini.ReadString("DBSetup", "DBPassHash") : QString();
    ScriptedUi ui;
    TSys_Userpassfrm f;
    f.oldpass->setText(oldTyped);
    f.newpass->setText(new1);
    f.newpass2->setText(new2);
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), message);
    const bool changed = message == QStringLiteral("密码修改成功，请用新密码登陆！");
    // On success the new password verifies and a longer one does not. DBPass is emptied,
    // DBPassHash holds a hash and the new-password field is cleared.
    if (changed) {
        QVERIFY(Mgr::MgrCheckPassword(new1));
        QVERIFY(!Mgr::MgrCheckPassword(new1 + "x"));
        QVERIFY(ini.ReadString("DBSetup", "DBPass").isEmpty());
        QVERIFY(IsPasswordHash(ini.ReadString("DBSetup", "DBPassHash")));
        QVERIFY(f.newpass->text().isEmpty());
    } else if (message.startsWith(QStringLiteral("新密码"))) {
        QVERIFY(f.newpass->text().isEmpty() && f.newpass2->text().isEmpty());
        QCOMPARE(ini.ReadString("DBSetup", "DBPassHash"), before);
    } else {
        QCOMPARE(ini.ReadString("DBSetup", "DBPassHash"), before);
    }
    // Nothing in the file holds a password in clear.
    QFile file(Paths::LogStpPath());
    // Skipped for an empty new password, since "=" followed by a newline would match any empty
    // setting.
    if (file.open(QIODevice::ReadOnly) && !new1.isEmpty())
        QVERIFY(!QString::fromUtf8(file.readAll()).contains("=" + new1 + "\n"));
}

// The manager's password cannot be hashed: the change is refused with a
// message and the old scrambled password stays, and still opens.
void TstAcctMgrWin::passwordDialogWhenHashingFails()
{
    TestDb db(false);
    IniFile ini = LogStp();
    const QString scrambled = ScrambleText(QStringLiteral("old"));
    ini.WriteString("DBSetup", "DBPass", scrambled);
    // The constructor and destructor switch the hashing failure on and off, so it is switched off
    // even when a QVERIFY leaves early.
    struct Failing
    {
        Failing() { FailPasswordHashingForTests(true); }
        ~Failing() { FailPasswordHashingForTests(false); }
    } failing;
    ScriptedUi ui;
    TSys_Userpassfrm f;
    f.oldpass->setText(QStringLiteral("old"));
    f.newpass->setText(QStringLiteral("n"));
    f.newpass2->setText(QStringLiteral("n"));
    f.btOkClick();
    // The change is refused with the hashing-failure text. The scrambled password, the absent hash
    // and which password verifies all stay as before.
    QVERIFY(!ui.calls.isEmpty());
    QCOMPARE(ui.calls.last().text, PasswordHashFailedText());
    QCOMPARE(ini.ReadString("DBSetup", "DBPass"), scrambled);
    QVERIFY(ini.ReadString("DBSetup", "DBPassHash").isEmpty());
    QVERIFY(Mgr::MgrCheckPassword(QStringLiteral("old")));
    QVERIFY(!Mgr::MgrCheckPassword(QStringLiteral("n")));
}

void TstAcctMgrWin::propertiesOfADamagedFile_data()
{
    // One row is 8192 bytes of 'x'. The other is the 16-byte SQLite header text followed by 4080
    // bytes of 0xff, 4096 bytes in all.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("not a database") << QByteArray(8192, 'x');
    QTest::newRow("torn header") << QByteArray("SQLite format 3\0", 16) + QByteArray(4080, '\xff');
}

void TstAcctMgrWin::propertiesOfADamagedFile()
{
    QFETCH(QByteArray, content);
    AcctWorld w;
    if (pg(w))
        QSKIP("an account-set file exists only on the embedded back end");
    const AcctInfo made = w.Create();
    // The write-ahead log and shared-memory files left beside the set are removed, so only the
    // bytes written below are read.
    const QString file = Conn::AccountSetFile(w.db.params, made.Dbname);
    for (const char* sidecar : {"-wal", "-shm"})
        QFile::remove(file + sidecar);
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
    f.close();
    ScriptedUi ui;
    TSysPropertyfrm dlg(*w.admin, made);
    // The damaged file is reported with the manager's damaged-file text, and the account name is
    // left unchanged.
    dlg.btOkClick();
    // Said as it is, not as a network fault.
    QCOMPARE(ui.lastInfo(), Mgr::DamagedFileText);
    QCOMPARE(w.Row(made.Autoid).AcctName, made.AcctName);
}

// In SQLite an index and a table share one namespace, so a catalog file whose index already has
// the catalog table's name makes creating that table fail.
void TstAcctMgrWin::catalogTableCannotBeMade()
{
    AcctWorld w;
    if (pg(w))
        QSKIP("made here on the embedded back end: a catalog file whose index has that name");
    const QString folder = w.db.root + "/odd";
    QVERIFY(QDir().mkpath(folder));
    {
        QVERIFY(Conn::OpenSqliteFile(folder + "/master.db", "odd-catalog", nullptr, true));
        QSqlQuery q(QSqlDatabase::database("odd-catalog", false));
        QVERIFY(q.exec("CREATE TABLE other (x)"));
        QVERIFY(q.exec("CREATE INDEX DorvaneTrqLumAcct ON other (x)"));
        // The query is finished and the connection closed before the manager opens the same file.
        q.finish();
        Conn::Close("odd-catalog");
    }
    struct Case
    {
        const char* server;
        QString message;
    };
    // The two failures give different messages. A catalog that cannot be made gives the
    // connection-error text. A folder that does not exist gives ConnFailedText.
    const Case cases[] = {
        {"/odd", QStringLiteral("数据库连接错误！请检查网络连接设置！")},
        {"/missing", Mgr::ConnFailedText},
    };
    for (const Case& c : cases) {
        ScriptedUi ui;
        // State is reset on each pass, and "f" is the folder mode, the one the connection dialog
        // offers for the embedded back end.
        Mgr::MgrState.Reset();
        Mgr::MgrState.DLtype = QStringLiteral("f");
        Mgr::MgrState.ServerName = w.db.root + QLatin1String(c.server);
        QVERIFY(!Mgr::MgrConnectMaster());
        QCOMPARE(ui.lastInfo(), c.message);
    }
}

// An account name containing markup must appear literally in all four dialog labels, which are set
// to plain text.
void TstAcctMgrWin::namesShownAsPlainText()
{
    AcctWorld w;
    const AcctInfo made = w.Create(Template::Empty, QStringLiteral("<b>X</b>"));
    ScriptedUi ui;
    TSysBackupfrm backup(*w.admin, made, QStringLiteral("main"));
    TSysDbRestorefrm restore(*w.admin, made);
    TSysDBRepairfrm repair(*w.admin, made);
    TSys_rebuildfrm rebuild(*w.admin, made);
    for (QLabel* l : {backup.lbAcct, restore.lbAcct, repair.lbAcct, rebuild.lbAcct}) {
        QCOMPARE(l->textFormat(), Qt::PlainText);
        QVERIFY(l->text().contains(QStringLiteral("<b>X</b>")));
    }
}

void TstAcctMgrWin::loginDialog_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("accepted");
    // An empty user name is refused, a wrong password gets its own message, and the right one
    // shows no message.
    QTest::newRow("no user name") << ""
                                  << "pw"
                                  << "请输入Sql数据库登录名！" << false;
    QTest::newRow("wrong password") << "Admin"
                                    << "nope"
                                    << "密码错误！" << false;
    QTest::newRow("right password") << "Admin"
                                    << "pw"
                                    << "" << true;
}

// The manager password is set to "pw" and any earlier data-module form is dropped. A data-module
// form therefore exists afterwards only when this login is accepted, and it must be connected.
void TstAcctMgrWin::loginDialog()
{
    QFETCH(QString, user);
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(bool, accepted);
    AcctWorld w;
    UseWorld(w);
    Mgr::SetMgrDmFrm(nullptr);
    Mgr::MgrSetPassword(QStringLiteral("pw"));
    ScriptedUi ui;
    TLoginfrm f;
    f.FormShow();
    QCOMPARE(f.czy->text(), QStringLiteral("Admin"));
    f.czy->setText(user);
    f.pass->setText(typed);
    f.btOkClick();
    QCOMPARE(ui.lastInfo(), message);
    QCOMPARE(f.IsOk == 1, accepted);
    QCOMPARE(Mgr::MgrDmFrm() != nullptr, accepted);
    if (accepted)
        QVERIFY(Mgr::MgrDmFrm()->Connected());
}

void TstAcctMgrWin::connectionDialogChecks_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("message");
    // Modes f and w need a server, and mode s needs both a server and a user name. A valid mode-s
    // entry shows no message and is saved.
    QTest::newRow("folder missing") << "f"
                                    << ""
                                    << ""
                                    << "IP地址不能为空！";
    QTest::newRow("socket login without server") << "w"
                                                 << ""
                                                 << ""
                                                 << "IP地址不能为空！";
    QTest::newRow("user login without name") << "s"
                                             << "localhost"
                                             << ""
                                             << "IP地址，登录名不能为空！";
    QTest::newRow("user login saved") << "s"
                                      << "db.example:5433"
                                      << "boss"
                                      << "";
}

// Every row types a password with spaces around it. On saving, the settings hold it scrambled and
// MgrState keeps it untrimmed.
void TstAcctMgrWin::connectionDialogChecks()
{
    QFETCH(QString, mode);
    QFETCH(QString, server);
    QFETCH(QString, user);
    QFETCH(QString, message);
    TestDb db(false);
    ScriptedUi ui;
    TLoginSetupfrm f(Mgr::MgrSetupProfile());
    f.FormShow();
    QVERIFY(f.ftype->isChecked()); // no settings yet: the embedded back end
    // The mode is switched after FormShow has chosen the default, as an operator would do.
    f.SetMode(mode);
    f.serverip->setText(server);
    f.dbuser->setText(user);
    f.dbuserpsd->setText(QStringLiteral(" s3cret "));
    f.BtentClick();
    QCOMPARE(ui.lastInfo(), message);
    if (message.isEmpty()) {
        IniFile ini = LogStp();
        QCOMPARE(ini.ReadString("Server", "dltype"), mode);
        QCOMPARE(ini.ReadString("Server", "IP"), server);
        QCOMPARE(ini.ReadString("Server", "User"), user);
        QCOMPARE(UnscrambleText(ini.ReadString("Server", "Pass")), QStringLiteral(" s3cret "));
        QCOMPARE(Mgr::MgrState.DbPass, QStringLiteral(" s3cret "));
    }
}

// QTEST_MAIN creates the application and runs every slot. The moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstAcctMgrWin)
#include "tst_acctmgrwin.moc"
