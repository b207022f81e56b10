/*
 * Tests backup, restore and shrink of the client's own account set, driving each through its
 * dialog via SetDialogRunner or calling the operation directly, with ScriptedUi answering and
 * recording messages. init builds a fresh TestDb, takes the client's session lock and installs
 * SetOwnSession callbacks that count how often the operation releases and retakes that session,
 * plus a SetClientEnd callback counting client ends. Each test then checks those counters
 * alongside the messages and table contents. cleanup clears the hooks before dropping the lock and
 * the database.
 */
#include "AcctAdmin.h"
#include "DialogExec.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SessionLock.h"
#include "SysDbOps.h"
#include "SysUserForms.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace sysusers;

// The client's backup, restore and shrink of its own account set.
class TestSysDb : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void backupWritesFileAndRemembersFolder();
    void restoreRefusedWhileAnotherSessionIsConnected();
    void restoreReplacesTheSetAndEndsTheClient();
    void restoreOfABadFileTouchesNothing();
    void restoreIsForAdministrators();
    void shrinkAndLogTruncationReportTheServer();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<SessionLock> ownLock;
    // Reset in init so each test sees its own counts: closes says the operation let go of the
    // client's session, reopens that it took it back, ended that the client was told to quit.
    int closes = 0, reopens = 0, ended = 0;
};

namespace {
int count(const QString& sql, const Binds& b = {})
{
    // Reads through DmFrm->ADOConnMain as it currently is, so after the client has ended the
    // connection must be recreated before counting.
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toInt();
}
} // namespace

void TestSysDb::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    closes = reopens = ended = 0;
    // The test is the client: it holds its session as the login does, and
    // lets go of it as the program does.
    ownLock = acctadmin::TakeClientSession(db->params, db->dbname);
    QVERIFY(ownLock);
    // The release callback closes the main connection and drops the lock so the operation can take
    // the set alone; the retake callback succeeds only if both the lock and the recreated main
    // connection come back.
    SetOwnSession({[this] {
                       ++closes;
                       DmFrm->Close();
                       ownLock.reset();
                       return true;
                   },
                   [this](QString* error) {
                       ++reopens;
                       ownLock = acctadmin::TakeClientSession(db->params, db->dbname, {}, error);
                       DmFrm->DataModuleCreate();
                       return ownLock && PubState.MainConnOk;
                   }});
    SetClientEnd([this] { ++ended; });
}

void TestSysDb::cleanup()
{
    // Hooks are cleared before db is reset because the callbacks capture this and use db, which
    // would be null afterwards.
    SetOwnSession({});
    SetClientEnd({});
    SetDialogRunner({});
    ownLock.reset();
    db.reset();
    ui.reset();
}

void TestSysDb::backupWritesFileAndRemembersFolder()
{
    const QString folder = db->root + QStringLiteral("/bk");
    QVERIFY(QDir().mkpath(folder));
    const QString name = ProposedOwnBackupName();
    // The proposed name is the trimmed account name, a '-', then today's date as yyyyMMdd.
    QCOMPARE(name, PubState.ZtAcctname.trimmed() + QLatin1Char('-') +
                       QDate::currentDate().toString(QStringLiteral("yyyyMMdd")));
    // Through the dialog: the name proposed, the folder typed, "备份(&A)".
    SetDialogRunner([&folder](QDialog& d) {
        auto& f = static_cast<TSys_Backupfrm&>(d);
        f.backlj->setText(folder);
        f.Btent->click();
        // The dialog's IsOk becomes the runner's result.
        return f.IsOk;
    });
    ShowBackup(QStringLiteral("MainFrm"));
    const QString file = acctadmin::BackupFileName(folder, name);
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(ui->calls.last().text, QStringLiteral("数据库备份成功!"));
    // Compared as an absolute path, so the remembered folder is the file's resolved directory, not
    // the text typed.
    QCOMPARE(acctadmin::LastBackupFolder(), QFileInfo(file).absolutePath());
    // The same day again asks before replacing; cancel keeps the file.
    ui->answer(0);
    ShowBackup(QStringLiteral("MainFrm"));
    QCOMPARE(ui->texts(QStringLiteral("msgdlg")).last(),
             QStringLiteral("备份的数据库文件已存在，是否替换？"));
    // The client's own session was never let go for a backup.
    QCOMPARE(closes, 0);
}

void TestSysDb::restoreRefusedWhileAnotherSessionIsConnected()
{
    const QString file = db->root + QStringLiteral("/a.bak");
    // A valid backup is made first so the refusal can only come from the other session.
    QCOMPARE(BackupOwn(file).kind, DbOutcome::Done);
    // Another client of the same account set.
    std::unique_ptr<SessionLock> otherLock = acctadmin::TakeClientSession(db->params, db->dbname);
    QSqlDatabase other = db->SecondConnection(QStringLiteral("other"));
    QVERIFY(other.isOpen());
    // A row added after the backup; its survival shows the restore did not happen.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod) "
                            "VALUES ('later', '', '操作员', 1)"));
    const DbOutcome o = RestoreOwn(file, {});
    QCOMPARE(int(o.kind), int(DbOutcome::InUse));
    // Only the other one counts, not this client.
    QCOMPARE(o.users, 1);
    QCOMPARE(o.message,
             QStringLiteral("当前数据库有1个用户正在连接使用，请全部用户退出后再执行恢复操作！"));
    // The operation released the client's session once to count connections and retook it once
    // after refusing.
    QCOMPARE(closes, 1);
    QCOMPARE(reopens, 1);
    // The client works on, in the set as it was.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username='later'")), 1);
    QCOMPARE(ended, 0);
    other.close();
}

void TestSysDb::restoreReplacesTheSetAndEndsTheClient()
{
    const QString file = db->root + QStringLiteral("/a.bak");
    QCOMPARE(BackupOwn(file).kind, DbOutcome::Done);
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod) "
                            "VALUES ('later', '', '操作员', 1)"));
    // Answer 1 confirms the question about all clients having left.
    ui->answer(1); // all clients have left
    SetDialogRunner([&file](QDialog& d) {
        auto& f = static_cast<TSys_DbRestorefrm&>(d);
        f.backlj->setText(file);
        f.Btent->click();
        return 0;
    });
    ShowDbRestore(QStringLiteral("MainFrm"));
    QCOMPARE(ui->lastInfo(), QStringLiteral("数据库恢复成功,请重新登陆系统！"));
    QCOMPARE(ended, 1);
    QCOMPARE(closes, 1);
    QCOMPARE(reopens, 0); // the client ends instead
    // The next login finds the set of the backup.
    DmFrm->DataModuleCreate();
    QVERIFY(PubState.MainConnOk);
    // 'later' gone while 'Admin' remains shows the rows now come from the backup.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username='later'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username='Admin'")), 1);
}

void TestSysDb::restoreOfABadFileTouchesNothing()
{
    const QString file = db->root + QStringLiteral("/bad.bak");
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("not a backup");
    f.close();
    const DbOutcome o = RestoreOwn(file, {});
    QCOMPARE(int(o.kind), int(DbOutcome::BadBackup));
    QCOMPARE(o.message, QStringLiteral("备份文件错误，无效的备份!"));
    // Refused before the own session was let go.
    QCOMPARE(closes, 0);
    QVERIFY(DmFrm->ADOConnMain.isOpen());
}

void TestSysDb::restoreIsForAdministrators()
{
    // A non-administrator user; the path is never reached because the rights check refuses first.
    PubState.Username = QStringLiteral("op");
    PubState.UserMod = 1;
    ui->answer(1);
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSys_DbRestorefrm&>(d);
        f.backlj->setText(QStringLiteral("/nowhere.bak"));
        f.Btent->click();
        return 0;
    });
    ShowDbRestore(QStringLiteral("MainFrm"));
    QCOMPARE(ui->lastInfo(), QStringLiteral("您无权操作该功能！"));
    QCOMPARE(closes, 0);
}

void TestSysDb::shrinkAndLogTruncationReportTheServer()
{
    // FlatSpeedButton1 clears the log, then Btent shrinks; the two messages must arrive in that
    // order.
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSys_DBRepairfrm&>(d);
        f.FlatSpeedButton1->click();
        f.Btent->click();
        return 0;
    });
    ShowDbRepair(QStringLiteral("MainFrm"));
    const QStringList infos = ui->texts();
    // On failure the collected messages are printed joined by '|'.
    QVERIFY2(infos.size() == 2, qPrintable(infos.join(QLatin1Char('|'))));
    QCOMPARE(infos.at(0), QStringLiteral("Sql日志清空完成！"));
    QCOMPARE(infos.at(1), QStringLiteral("收缩数据库完成！"));
    QCOMPARE(closes, 1);
    QCOMPARE(reopens, 1);
    QVERIFY(DmFrm->ADOConnMain.isOpen());

    // Another session connected: the shrink says so (PostgreSQL refuses a
    // full vacuum then; the embedded file shrinks beside idle readers).
    QSqlDatabase other = db->SecondConnection(QStringLiteral("other"));
    const DbOutcome o = ShrinkOwn();
    if (db->backend() == Backend::PostgreSQL) {
        QCOMPARE(int(o.kind), int(DbOutcome::InUse));
        QCOMPARE(o.users, 1);
    } else {
        QCOMPARE(int(o.kind), int(DbOutcome::Done));
    }
    // Whatever the outcome, the client's main connection is open again afterwards.
    QVERIFY(DmFrm->ADOConnMain.isOpen());
    other.close();
}

QTEST_MAIN(TestSysDb)
#include "tst_sysdb.moc"
