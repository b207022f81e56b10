/*
 * Qt Test suite for the system-users module: adding, editing, renaming, deleting and stopping
 * users, the rights grid, the own-password dialog, the lock screen, and the operation log's
 * filters, deletion and list window. init gives every test function a fresh ScriptedUi and TestDb
 * and logs in as kAdmin with mode 0. cleanup flushes deferred deletes, clears the dialog-runner
 * and client-end hooks, then drops the database before the UI. Helpers in the anonymous namespace
 * read rows back through DmFrm->ADOConnMain and build the expected rights marks from Admin's own
 * rows, so expectations follow whatever template the test database seeds. Dialogs are driven by a
 * runner installed with SetDialogRunner that fills fields, clicks buttons and returns the dialog
 * result, while question answers come from ScriptedUi.
 */
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "ElidedLabel.h"
#include "Password.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysUserForms.h"
#include "SysUserOps.h"
#include "TestDb.h"
#include "Watchdog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QtTest>

using namespace sysusers;

// Users, their rights rows, the own password, the lock screen and the log.
class TestSysUsers : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so each row starts from a new database
    // holding only what TestDb seeds, with Admin logged in.
    void init();
    // Runs after every row, even one whose QCOMPARE returned early, so hooks and widgets never
    // leak into the next row.
    void cleanup();

    // Each *_data slot adds the rows that QtTest feeds, one run per row, to the slot of the same
    // name without the suffix.
    void newUserRightsFollowAdmin_data();
    void newUserRightsFollowAdmin();
    void operatorRefusedUsersWindow();
    void modeChangeWritesGrantsAndDenials();
    void renameMovesRightsRows();
    void renameWhoseSecondStatementFailsChangesNothing();
    void userSaveRefusals_data();
    void userSaveRefusals();
    void editKeepsOrReplacesPassword();
    void passwordHashingFailureRefuses();
    void deleteRefusals_data();
    void deleteRefusals();
    void rightsRefusals_data();
    void rightsRefusals();
    void rightsGridTogglesSavesAndSetsAll();
    void passwordChange_data();
    void passwordChange();
    void lockScreen_data();
    void lockScreen();
    void userNameOfAnyLengthKeepsTheDialogs();
    void lockScreenEndsClientWhenUserGone();
    void logFilters_data();
    void logFilters();
    void logDeleteTakesWhatIsListed();
    void logListFromMenuKeepsRowsFindRelists();
    void usersWindowAddsThroughDialog();

private:
    // Owned for one test function only: init creates it and cleanup resets it, after the UI-side
    // hooks are cleared.
    std::unique_ptr<TestDb> db;
    // Created before the database in init and destroyed after it in cleanup, so widgets torn down
    // with the database can still report through it.
    std::unique_ptr<ScriptedUi> ui;
};

namespace {

// Marks stored in the rights columns: kYes for a granted cell and kNo for a denied one. A third
// mark, "○", appears in cells that toggling and setting all leave as they are.
const QString kYes = QStringLiteral("√");
const QString kNo = QStringLiteral("ㄨ");

// Returns the first column of the query's first row as an int, so it also reads single integer
// fields such as Usermod, not only COUNT(*).
int count(const QString& sql, const Binds& b = {})
{
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toInt();
}

// Reads the raw UserPsd column, which may be a hash or old clear text, for IsPasswordHash and
// VerifyPassword checks.
QString storedPassword(const QString& user)
{
    return ScalarOn(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT UserPsd FROM Sys_Users WHERE Username=?"), {user})
        .toString();
}

// Marks of a user's rights rows: module key -> the ten marks in column order.
QMap<QString, QStringList> rightsOf(const QString& user)
{
    // The map is keyed by Modtype. QMap::insert replaces an existing key, so a second row with the
    // same Modtype would hide the first.
    QMap<QString, QStringList> out;
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Modtype, Sortname, IsRun, Isadd, IsEdit, Isdel, "
                                          "Isfind, IsPrint, IsOut, IsIn, IsTabrow, Issh FROM "
                                          "Sys_UserMod WHERE Username=?"),
                           {user});
    while (q.next()) {
        // Index 0 holds Sortname, so the marks follow at 1 (IsRun) through 10 (Issh). For example,
        // IsIn sits at 8 and Isadd at 2.
        QStringList marks{q.value(1).toString()};
        for (int i = 2; i < 12; ++i)
            marks << q.value(i).toString();
        out.insert(q.value(0).toString(), marks);
    }
    return out;
}

// What the operator denials (or administrator grants) make of Admin's rows.
QMap<QString, QStringList> expectedRights(bool asOperator)
{
    // Expectations start from Admin's rows, so only the system-management group differs from the
    // seeded template.
    QMap<QString, QStringList> rows = rightsOf(kAdmin);
    const QString m = asOperator ? kNo : kYes;
    // Column positions in the lists: 0 Sortname, then IsRun 1 ... Issh 10.
    enum { Run = 1, Add, Edit, Del, Find, Print, Out };
    for (auto it = rows.begin(); it != rows.end(); ++it) {
        QStringList& r = it.value();
        // Rows outside the group named by Sortname keep Admin's marks unchanged.
        if (r[0] != QStringLiteral("系统管理"))
            continue;
        // Example: as operator, "sysuser" gets kNo in IsRun, Isadd, IsEdit and Isdel, and "syslog"
        // in IsRun, Isdel, IsPrint and IsOut. Any other group row, such as "dbrestore", changes
        // only IsRun. The mark is written whatever the cell held before, including "○".
        r[Run] = m;
        const QString key = it.key();
        if (key == QLatin1String("sysuser"))
            r[Add] = r[Edit] = r[Del] = m;
        if (key == QLatin1String("sysusermod") || key == QLatin1String("syssetup"))
            r[Edit] = m;
        if (key == QLatin1String("syslog"))
            r[Del] = r[Print] = r[Out] = m;
    }
    return rows;
}

// The confirmation is set equal to the password. Tests that need a mismatch or a kept password
// change confirm or passwordKept afterwards.
UserForm form(const QString& name, const QString& pass, int mode)
{
    UserForm f;
    f.name = name;
    f.password = f.confirm = pass;
    f.mode = mode;
    return f;
}

// A failing QVERIFY2 returns only from this helper. The failure is still recorded, but the calling
// test keeps running.
void addUser(const QString& name, int mode, const QString& pass = QStringLiteral("pw"))
{
    const UserOutcome o = AddUser(form(name, pass, mode));
    QVERIFY2(o.kind == UserOutcome::Done, qPrintable(o.message));
}

// Inserts one B_ZjYSKEdit row whose Czy names the user. These tests expect a user with such a row
// to be refused both a rename and a delete.
void makeBill(const QString& maker)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO B_ZjYSKEdit (Billnum, Billdate, KhNum, IsSh, Czy) VALUES "
                            "(?, ?, ?, 0, ?)"),
             {QStringLiteral("YSTZ202401010001"), QDate(2024, 1, 1), QStringLiteral("C1"), maker});
}

// Sets the three PubState fields that the forms and right checks read. In these tests, mode 0
// stands for administrator and 1 for operator.
void loginAs(const QString& user, int mode)
{
    PubState.Username = user;
    PubState.UserMod = mode;
    PubState.UserModname = ModeName(mode);
}

} // namespace

void TestSysUsers::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    // Every test starts as Admin in mode 0, so right checks pass until a test logs in as someone
    // else.
    loginAs(kAdmin, 0);
}

void TestSysUsers::cleanup()
{
    // Widgets scheduled with deleteLater are destroyed here, while the database and the UI they
    // may still touch exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Clearing the hooks matters because the installed lambdas capture locals of the finished test
    // by reference. Called later, they would touch dead stack frames.
    SetDialogRunner({});
    SetClientEnd({});
    db.reset();
    ui.reset();
}

void TestSysUsers::newUserRightsFollowAdmin_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("administrator") << 0;
    QTest::newRow("operator") << 1;
}

void TestSysUsers::newUserRightsFollowAdmin()
{
    QFETCH(int, mode);
    // The blanks around the password show that adding stores it trimmed. The own-password change
    // keeps blanks instead (see the "kept as typed" row).
    addUser(QStringLiteral("u1"), mode, QStringLiteral(" secret "));
    QCOMPARE(rightsOf(QStringLiteral("u1")), expectedRights(mode == 1));
    // For an administrator the copy is exact: the new user's rows equal Admin's in every module.
    if (mode == 0)
        QCOMPARE(rightsOf(QStringLiteral("u1")), rightsOf(kAdmin));
    // Restore and the designer are system management, denied with the group.
    QCOMPARE(rightsOf(QStringLiteral("u1")).value(QStringLiteral("dbrestore")).value(1),
             mode == 1 ? kNo : kYes);
    // The stored value must be a hash that neither contains the typed text nor fails to verify the
    // trimmed text.
    const QString stored = storedPassword(QStringLiteral("u1"));
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(!stored.contains(QLatin1String("secret")));
    QVERIFY(VerifyPassword(stored, QStringLiteral("secret"))); // trimmed by the dialog
    // Here count reads the Usermod value itself, which must equal the chosen mode.
    QCOMPARE(count(QStringLiteral("SELECT Usermod FROM Sys_Users WHERE Username=?"), {"u1"}), mode);
    // Exactly one log row is written for the add, whose remark names the new user.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Edittype=? AND Rem=?"),
                   {QStringLiteral("添加用户"), QStringLiteral("用户名称：u1")}),
             1);
}

void TestSysUsers::operatorRefusedUsersWindow()
{
    addUser(QStringLiteral("op"), 1);
    loginAs(QStringLiteral("op"), 1);
    // The refused check makes RunAction report false and leaves the no-rights message as the last
    // info shown.
    QVERIFY(!RunAction([] { CheckRight(QStringLiteral("sysuser"), Right::IsRun); }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("您无权操作该功能！"));
    // The list's buttons ask too: the add dialog never opens.
    int opened = 0;
    // Counts only add dialogs and returns 0 as a rejected result, so nothing would be saved even
    // if one opened.
    SetDialogRunner([&opened](QDialog& d) {
        if (qobject_cast<TSys_UserAddfrm*>(&d))
            ++opened;
        return 0;
    });
    TSys_Usersfrm list;
    // Clearing the UI record makes the next lastInfo come from the button click, not from the
    // earlier CheckRight call.
    ui->clear();
    list.Badd->click();
    QCOMPARE(opened, 0);
    QCOMPARE(ui->lastInfo(), QStringLiteral("您无权操作该功能！"));
}

void TestSysUsers::modeChangeWritesGrantsAndDenials()
{
    addUser(QStringLiteral("m1"), 0);
    // An administrator's cell that the template leaves "○" is granted by the
    // mode change back, as every touched cell is.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE Sys_UserMod SET Isadd='○' WHERE Username=? AND Modtype=?"),
             {QStringLiteral("m1"), QStringLiteral("sysuser")});
    // passwordKept with an empty password means the edit changes only the mode, so the differences
    // come from the mode change alone.
    UserForm f = form(QStringLiteral("m1"), {}, 1);
    f.passwordKept = true;
    QCOMPARE(EditUser(QStringLiteral("m1"), f, false).kind, UserOutcome::Done);
    // The "○" put into Isadd is now kNo, because expectedRights overwrites group cells regardless
    // of their earlier mark.
    QCOMPARE(rightsOf(QStringLiteral("m1")), expectedRights(true));
    QCOMPARE(count(QStringLiteral("SELECT Usermod FROM Sys_Users WHERE Username='m1'")), 1);
    f.mode = 0;
    QCOMPARE(EditUser(QStringLiteral("m1"), f, false).kind, UserOutcome::Done);
    QCOMPARE(rightsOf(QStringLiteral("m1")), expectedRights(false));
    // Index 2 is Isadd: the cell that held "○" reads kYes after the switch back to administrator.
    QCOMPARE(rightsOf(QStringLiteral("m1")).value(QStringLiteral("sysuser")).value(2), kYes);
}

void TestSysUsers::renameMovesRightsRows()
{
    addUser(QStringLiteral("old"), 1);
    const auto before = rightsOf(QStringLiteral("old"));
    // The new name carries blanks. The rows must end up under the trimmed "new", which shows the
    // name is trimmed before the move.
    UserForm f = form(QStringLiteral(" new "), {}, 1);
    f.passwordKept = true;
    QCOMPARE(EditUser(QStringLiteral("old"), f, false).kind, UserOutcome::Done);
    QCOMPARE(rightsOf(QStringLiteral("new")), before);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_UserMod WHERE Username='old'")), 0);
    // The password kept across the rename still verifies "pw", the addUser default.
    QVERIFY(VerifyPassword(storedPassword(QStringLiteral("new")), QStringLiteral("pw")));
}

void TestSysUsers::renameWhoseSecondStatementFailsChangesNothing()
{
    addUser(QStringLiteral("old"), 1);
    // Captured before the stray row is added under the new name, so it holds only the renamed
    // user's own rows.
    const int rows = count(QStringLiteral("SELECT COUNT(*) FROM Sys_UserMod WHERE Username='old'"));
    // A stray rights row under the new name makes moving the rows collide
    // with the unique key, after the user row was already renamed.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, Modname) VALUES (?,?,?)"),
             {QStringLiteral("new"), QStringLiteral("kh"), QStringLiteral("客户资料")});
    UserForm f = form(QStringLiteral("new"), {}, 0);
    f.passwordKept = true;
    // The collision surfaces as a failed action. The checks below show that the user row, its mode
    // (still 1 although the form asked for 0) and its operator marks are all as before.
    QVERIFY(!RunAction([&f] { EditUser(QStringLiteral("old"), f, false); }));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username='old'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username='new'")), 0);
    QCOMPARE(count(QStringLiteral("SELECT Usermod FROM Sys_Users WHERE Username='old'")), 1);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_UserMod WHERE Username='old'")), rows);
    QCOMPARE(rightsOf(QStringLiteral("old")), expectedRights(true));
}

void TestSysUsers::userSaveRefusals_data()
{
    // An empty "editing" means the row goes through AddUser. Otherwise it names the user passed to
    // EditUser.
    QTest::addColumn<QString>("editing");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("add without name") << ""
                                      << "  "
                                      << "a"
                                      << "a" << int(UserOutcome::NoName) << "必须输入用户名称！";
    // "U1" collides with the existing "u1", so names are compared without regard to case.
    QTest::newRow("add taken in other case")
        << ""
        << "U1"
        << "a"
        << "a" << int(UserOutcome::NameTaken) << "该用户名称已存在,用户名称不能重复，请重新输入！";
    QTest::newRow("add passwords differ")
        << ""
        << "u2"
        << "a"
        << "b" << int(UserOutcome::PasswordsDiffer) << "两次输入的密码不一致，请重新输入！";
    // " a" and "a " count as equal, so both entries are compared after trimming.
    QTest::newRow("add passwords differ only in blanks") << ""
                                                         << "u2"
                                                         << " a"
                                                         << "a " << int(UserOutcome::Done) << "";
    QTest::newRow("add empty password") << ""
                                        << "u2"
                                        << ""
                                        << "" << int(UserOutcome::Done) << "";
    QTest::newRow("edit into taken name")
        << "u1"
        << "maker"
        << "a"
        << "a" << int(UserOutcome::NameTaken) << "该用户名称已存在,请输入其他用户名！";
    QTest::newRow("edit Admin") << "Admin"
                                << "Admin"
                                << "a"
                                << "a" << int(UserOutcome::Refused)
                                << "Admin 为系统内置账户，不能修改！";
    // On edit, a password of blanks asks before clearing, while on add an empty password is simply
    // saved.
    QTest::newRow("edit empty password asks")
        << "u1"
        << "u1"
        << " "
        << "" << int(UserOutcome::AskEmptyPassword)
        << "注意！用户密码为空，保存操作将清除该用户原密码，是否继续！？";
    QTest::newRow("rename a maker of bills")
        << "maker"
        << "maker2"
        << "a"
        << "a" << int(UserOutcome::Refused) << "该用户已有业务数据，不能修改用户名称！";
    // "gone" is never created, so editing it reports the stale-user outcome.
    QTest::newRow("edit a deleted user") << "gone"
                                         << "gone"
                                         << "a"
                                         << "a" << int(UserOutcome::Stale) << QString(kStaleUser);
}

// Each row starts with Admin, u1 and maker, so a refused save must leave exactly 3 user rows. Rows
// ending in Done are not counted, and their message is empty.
void TestSysUsers::userSaveRefusals()
{
    QFETCH(QString, editing);
    QFETCH(QString, name);
    QFETCH(QString, pass);
    QFETCH(QString, confirm);
    QFETCH(int, kind);
    QFETCH(QString, message);
    addUser(QStringLiteral("u1"), 1);
    addUser(QStringLiteral("maker"), 1);
    makeBill(QStringLiteral("maker"));
    UserForm f = form(name, pass, 1);
    f.confirm = confirm;
    // false is passed as the third EditUser argument, which makes the blank-password row stop at
    // the question.
    const UserOutcome o = editing.isEmpty() ? AddUser(f) : EditUser(editing, f, false);
    QCOMPARE(int(o.kind), kind);
    QCOMPARE(o.message, message);
    if (kind != int(UserOutcome::Done))
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_Users")), 3);
}

void TestSysUsers::editKeepsOrReplacesPassword()
{
    addUser(QStringLiteral("u1"), 1, QStringLiteral("first"));
    const QString hash = storedPassword(QStringLiteral("u1"));
    UserForm f = form(QStringLiteral("u1"), QStringLiteral("ignored"), 1);
    f.passwordKept = true;
    // passwordKept makes "ignored" unused: the stored hash stays the same string.
    QCOMPARE(EditUser(QStringLiteral("u1"), f, false).kind, UserOutcome::Done);
    QCOMPARE(storedPassword(QStringLiteral("u1")), hash);
    f = form(QStringLiteral("u1"), QString(), 1);
    // With true as the third argument, the empty-password edit that would otherwise ask goes
    // through. It stores a hash of the empty string, not an empty column.
    QCOMPARE(EditUser(QStringLiteral("u1"), f, true).kind, UserOutcome::Done);
    QVERIFY(IsPasswordHash(storedPassword(QStringLiteral("u1"))));
    QVERIFY(VerifyPassword(storedPassword(QStringLiteral("u1")), QString()));
}

// When the password cannot be hashed the save or change is refused with a
// message and the stored password stays: an empty one would mean none. A
// clear-text password that logs in stays as it was.
void TestSysUsers::passwordHashingFailureRefuses()
{
    addUser(QStringLiteral("u1"), 1, QStringLiteral("first"));
    const QString hash = storedPassword(QStringLiteral("u1"));
    // This row is written directly with a clear-text password, bypassing AddUser, to stand for a
    // password stored before hashing.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, "
                            "Isstop) VALUES ('old', 'plain', '操作员', 1, 0)"));
    // A scope guard turns hashing failure on and, through its destructor, back off even when a
    // QCOMPARE returns early from this test.
    struct Failing
    {
        Failing() { FailPasswordHashingForTests(true); }
        ~Failing() { FailPasswordHashingForTests(false); }
    } failing;
    const UserOutcome added = AddUser(form(QStringLiteral("u2"), QStringLiteral("pw"), 1));
    QCOMPARE(added.kind, UserOutcome::Refused);
    QCOMPARE(added.message, PasswordHashFailedText());
    // The refused add inserts no row at all for u2.
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username = 'u2'"))
                 .toInt(),
             0);
    const UserOutcome edited =
        EditUser(QStringLiteral("u1"), form(QStringLiteral("u1"), QStringLiteral("new"), 1), false);
    QCOMPARE(edited.kind, UserOutcome::Refused);
    QCOMPARE(edited.message, PasswordHashFailedText());
    QCOMPARE(storedPassword(QStringLiteral("u1")), hash);
    // ChangeOwnPassword takes no user name, so u1 is logged in first to make it the target.
    loginAs(QStringLiteral("u1"), 1);
    const PassOutcome changed =
        ChangeOwnPassword(QStringLiteral("first"), QStringLiteral("x"), QStringLiteral("x"), false);
    QCOMPARE(changed.kind, PassOutcome::Failed);
    QCOMPARE(changed.message, PasswordHashFailedText());
    QCOMPARE(storedPassword(QStringLiteral("u1")), hash);
    QVERIFY(CheckUserPassword(DmFrm->ADOConnMain, QStringLiteral("old"), QStringLiteral("plain")));
    QCOMPARE(storedPassword(QStringLiteral("old")), QStringLiteral("plain"));
}

void TestSysUsers::deleteRefusals_data()
{
    // An empty message means the delete is expected to go through.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    QTest::newRow("Admin") << "Admin"
                           << "‘Admin’为默认系统管理员账户，不能删除！";
    QTest::newRow("maker of bills") << "maker"
                                    << "该用户已有业务数据，无法删除！";
    QTest::newRow("gone") << "nobody" << QString(kStaleUser);
    QTest::newRow("plain user") << "u1"
                                << "";
}

void TestSysUsers::deleteRefusals()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    addUser(QStringLiteral("u1"), 1);
    addUser(QStringLiteral("maker"), 1);
    makeBill(QStringLiteral("maker"));
    // Taken after the setup, so it covers the rights rows of Admin, u1 and maker.
    const int rights = count(QStringLiteral("SELECT COUNT(*) FROM Sys_UserMod"));
    const UserOutcome o = DeleteUser(name);
    QCOMPARE(o.message, message);
    // Every user made by addUser has as many rights rows as Admin. For example, if Admin has N
    // rows, the table holds 3N, and deleting u1 leaves 2N.
    const int perUser = int(rightsOf(kAdmin).size());
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_UserMod")),
             message.isEmpty() ? rights - perUser : rights);
    // Only a refused delete of an existing user keeps its row. "nobody" never existed and counts 0
    // either way, while Admin and maker stay at 1.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username=?"), {name}),
             0 + (message.isEmpty() || name == QLatin1String("nobody") ? 0 : 1));
}

void TestSysUsers::rightsRefusals_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("message");
    QTest::newRow("Admin") << "Admin"
                           << "系统管理员为内置账户，拥有所有权限!";
    QTest::newRow("oneself") << "me"
                             << "无法为自己授权！请联系上级管理员！";
    QTest::newRow("disabled") << "off"
                              << "该用户已禁用！无法授权";
    QTest::newRow("other") << "u1"
                           << "";
}

void TestSysUsers::rightsRefusals()
{
    QFETCH(QString, user);
    QFETCH(QString, message);
    // "me" is an administrator who logs in below. "off" is then stopped, so the rows cover Admin,
    // oneself, a stopped user and an ordinary one.
    addUser(QStringLiteral("me"), 0);
    addUser(QStringLiteral("u1"), 1);
    addUser(QStringLiteral("off"), 1);
    QCOMPARE(SetUserStopped(QStringLiteral("off"), true).kind, UserOutcome::Done);
    loginAs(QStringLiteral("me"), 0);
    QCOMPARE(RightsRefusal(user), message);
    // Neither the grid nor a direct call writes rights where it is refused.
    const auto before = rightsOf(user);
    const bool done = RunAction([&user] { SetAllRights(user, kAllModules, false); });
    QCOMPARE(done, message.isEmpty());
    if (!message.isEmpty())
        QCOMPARE(rightsOf(user), before);

    // The list's "授权" says the same and opens nothing.
    int opened = 0;
    SetDialogRunner([&opened](QDialog&) {
        ++opened;
        return 0;
    });
    TSys_Usersfrm list;
    // Selects the record whose Username matches. If several matched, the last would win, and the
    // CurrentName check confirms that one was selected.
    for (int r = 0; r < list.ADOQuery1->RecordCount(); ++r)
        if (list.ADOQuery1->Value(r, QStringLiteral("Username")).toString() == user)
            list.grid->SetCurrentRecord(r);
    QCOMPARE(list.CurrentName(), user);
    ui->clear();
    // The rights button opens its dialog once only for the allowed user. For every refused one it
    // shows the same message as RightsRefusal.
    list.Bmod->click();
    QCOMPARE(opened, message.isEmpty() ? 1 : 0);
    if (!message.isEmpty())
        QCOMPARE(ui->lastInfo(), message);
}

void TestSysUsers::rightsGridTogglesSavesAndSetsAll()
{
    addUser(QStringLiteral("u1"), 1);
    // IsIn on "kh" is set to kNo so that the later set-all can show the import column is left
    // alone.
    MustExec(
        DmFrm->ADOConnMain,
        QStringLiteral("UPDATE Sys_UserMod SET IsIn='ㄨ' WHERE Username='u1' AND Modtype='kh'"));
    TSys_UserModfrm f(QStringLiteral("u1"), QStringLiteral("操作员"));
    f.SelectNode(QStringLiteral("基础资料"));
    // In the seeded template the "基础资料" node lists 11 modules.
    QCOMPARE(f.ADOQuery1->RecordCount(), 11);
    int row = -1;
    for (int r = 0; r < f.ADOQuery1->RecordCount(); ++r)
        if (f.ADOQuery1->Value(r, QStringLiteral("Modname")).toString() ==
            QStringLiteral("客户资料"))
            row = r;
    QVERIFY(row >= 0);
    const int runCol = f.grid->ColumnByField(QStringLiteral("IsRun"));
    const int shCol = f.grid->ColumnByField(QStringLiteral("Issh"));
    QVERIFY(runCol >= 0 && shCol >= 0);
    f.ToggleCell(row, runCol); // √ -> ㄨ
    f.ToggleCell(row, shCol);  // ○ stays
    QVERIFY(f.HasPending());
    // Toggles stay pending in the form: the database still reads kYes until BsaveClick.
    QCOMPARE(rightsOf(QStringLiteral("u1")).value(QStringLiteral("kh")).value(1), kYes);
    f.BsaveClick();
    QCOMPARE(ui->lastInfo(), QStringLiteral("用户权限保存成功！"));
    // After saving, IsRun on "kh" is kNo, while Issh (index 10) keeps "○".
    QCOMPARE(rightsOf(QStringLiteral("u1")).value(QStringLiteral("kh")).value(1), kNo);
    QCOMPARE(rightsOf(QStringLiteral("u1")).value(QStringLiteral("kh")).value(10),
             QStringLiteral("○"));
    // Saving writes one log row under the rights module name whose remark names u1.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Modname=? AND Rem=?"),
                   {QStringLiteral("用户授权"), QStringLiteral("用户名称：u1")}),
             1);

    // Set all on the node: "○" cells and the import column stay.
    QVERIFY(RunAction([&f] { f.SetAll(true); }));
    // Index 8 is IsIn: it keeps the kNo written earlier even though all was set to granted.
    const auto after = rightsOf(QStringLiteral("u1"));
    QCOMPARE(after.value(QStringLiteral("kh")).value(1), kYes);
    QCOMPARE(after.value(QStringLiteral("kh")).value(8), kNo); // IsIn untouched
    QCOMPARE(after.value(QStringLiteral("kh")).value(10), QStringLiteral("○"));
    // Other nodes are not touched.
    QCOMPARE(after.value(QStringLiteral("sysuser")), expectedRights(true).value("sysuser"));
    // Selecting kAllModules widens the set-all to every module. Denying then turns "CGRK" IsRun to
    // kNo and still leaves "○" cells as they are.
    QVERIFY(RunAction([&f] {
        f.SelectNode(kAllModules);
        f.SetAll(false);
    }));
    QCOMPARE(rightsOf(QStringLiteral("u1")).value(QStringLiteral("CGRK")).value(1), kNo);
    QCOMPARE(rightsOf(QStringLiteral("u1")).value(QStringLiteral("kh")).value(10),
             QStringLiteral("○"));

    // Pending changes are offered on a node change; "no" drops them.
    f.ToggleCell(0, runCol);
    ui->answer(0);
    f.SelectNode(QStringLiteral("系统管理"));
    QVERIFY(!f.HasPending());
    QCOMPARE(rightsOf(QStringLiteral("u1")).value(QStringLiteral("goods")).value(1), kNo);
}

void TestSysUsers::passwordChange_data()
{
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("newPass");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("loginWith"); // the password that logs in afterwards
    // The old password is compared exactly: "old pw " with a trailing blank is refused.
    QTest::newRow("wrong old") << "nope"
                               << "n"
                               << "n" << 0 << "原始密码错误！"
                               << "old pw";
    QTest::newRow("old trimmed is not the old") << "old pw "
                                                << "n"
                                                << "n" << 0 << "原始密码错误！"
                                                << "old pw";
    QTest::newRow("differ") << "old pw"
                            << "n1"
                            << "n2" << 0 << "新密码两次录入的不相同，请重新输入！"
                            << "old pw";
    // An empty new password asks first. Answer 0 keeps the old password, and 1 stores the empty
    // one.
    QTest::newRow("empty declined") << "old pw"
                                    << ""
                                    << "" << 0 << "确认设置密码为“空”吗？"
                                    << "old pw";
    QTest::newRow("empty accepted") << "old pw"
                                    << ""
                                    << "" << 1 << "密码修改成功，请用新密码登陆！"
                                    << "";
    // The new password is stored as typed: " n " logs in afterwards with its blanks.
    QTest::newRow("kept as typed") << "old pw"
                                   << " n "
                                   << " n " << 0 << "密码修改成功，请用新密码登陆！"
                                   << " n ";
}

void TestSysUsers::passwordChange()
{
    QFETCH(QString, oldPass);
    QFETCH(QString, newPass);
    QFETCH(QString, confirm);
    QFETCH(int, answer);
    QFETCH(QString, message);
    QFETCH(QString, loginWith);
    // Password hashes (Argon2id) are slow on purpose, several of them in a
    // row on a busy machine: that is no frozen window.
    const Watchdog::Pause hashing;
    addUser(QStringLiteral("u1"), 1, QStringLiteral("old pw"));
    loginAs(QStringLiteral("u1"), 1);
    // Queues the reply to the empty-password question. Rows that never ask leave it unused.
    ui->answer(answer);
    // Fills the three fields, clicks OK and returns IsOk as the dialog's result.
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TSys_UserPassfrm&>(d);
        f.oldpsd->setText(oldPass);
        f.newpsd->setText(newPass);
        f.newpsd2->setText(confirm);
        f.Btent->click();
        return f.IsOk;
    });
    ShowUserPass(QStringLiteral("MainFrm"));
    // Only the declined-empty row's message contains "空". There the question is the last UI call,
    // and no info follows it.
    if (!message.contains(QStringLiteral("空")))
        QCOMPARE(ui->lastInfo(), message);
    else
        QCOMPARE(ui->calls.last().text, message);
    // In every row the stored value is a hash, and loginWith passes both checks. For refused rows
    // that is still "old pw".
    const QString stored = storedPassword(QStringLiteral("u1"));
    QVERIFY(IsPasswordHash(stored));
    QVERIFY(VerifyPassword(stored, loginWith));
    QVERIFY(CheckUserPassword(DmFrm->ADOConnMain, QStringLiteral("u1"), loginWith));
}

void TestSysUsers::lockScreen_data()
{
    QTest::addColumn<QString>("stored"); // set as the user's password
    QTest::addColumn<bool>("hashed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("unlocks");
    // The typed text opens the lock when it matches as typed or with its blanks removed. "  pw "
    // opens "pw", and " pw" opens " pw", but the match is case-sensitive.
    QTest::newRow("right") << "pw" << true << "pw" << true;
    QTest::newRow("blanks around") << "pw" << true << "  pw " << true;
    QTest::newRow("wrong case") << "pw" << true << "PW" << false;
    QTest::newRow("wrong") << "pw" << true << "px" << false;
    QTest::newRow("empty by empty") << "" << true << "" << true;
    QTest::newRow("empty by blanks") << "" << true << "   " << true;
    QTest::newRow("blanks are part of the password") << " pw" << true << " pw" << true;
    // Unhashed rows stand for old clear-text passwords, which still unlock when typed right.
    QTest::newRow("old clear text, right") << "pw" << false << "pw" << true;
    QTest::newRow("old clear text, wrong") << "pw" << false << "p" << false;
}

// The lock screen and the password dialog show the operator's name; the
// longest name a user may have leaves them the size they have with a short
// one, the name shortened and whole in the tooltip.
void TestSysUsers::userNameOfAnyLengthKeepsTheDialogs()
{
    // Shows each dialog and records its size, plus, for every ElidedLabel, its shown text, '|' and
    // its rendered tooltip. If a window never becomes exposed it returns fewer sizes, and the
    // comparison fails.
    const auto sizes = [](const QString& user, QStringList* shown) {
        loginAs(user, 1);
        TSys_waitfrm lock;
        TSys_UserPassfrm pass;
        QList<QSize> got;
        for (QDialog* d : {static_cast<QDialog*>(&lock), static_cast<QDialog*>(&pass)}) {
            d->show();
            if (!QTest::qWaitForWindowExposed(d))
                return got;
            got << d->size();
            for (auto* l : d->findChildren<ElidedLabel*>())
                *shown << l->ShownText() + QLatin1Char('|') + Clerk::Rendered(l->toolTip());
        }
        return got;
    };
    QStringList shortShown, longShown;
    const QList<QSize> usual = sizes(QStringLiteral("u1"), &shortShown);
    // With a short name the text shows whole and the tooltip is empty. There is one entry per
    // dialog, so two in all.
    QCOMPARE(shortShown, QStringList(2, QStringLiteral("当前用户：u1/操作员|")));
    const QString longest = QStringLiteral("W").repeated(50);
    // The 50-letter name must leave both dialog sizes equal to those with "u1".
    QCOMPARE(sizes(longest, &longShown), usual);
    for (const QString& s : longShown) {
        QVERIFY2(s.startsWith(QStringLiteral("当前用户：W")), qPrintable(s));
        // The shown text ends in an ellipsis, and the tooltip carries the whole text.
        QVERIFY2(s.contains(QStringLiteral("…|当前用户：") + longest + QStringLiteral("/操作员")),
                 qPrintable(s));
    }
}

void TestSysUsers::lockScreen()
{
    QFETCH(QString, stored);
    QFETCH(bool, hashed);
    QFETCH(QString, typed);
    QFETCH(bool, unlocks);
    addUser(QStringLiteral("u1"), 1);
    // The password is written straight into the row, hashed by HashPassword or left as clear text,
    // bypassing the form rules.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE Sys_Users SET UserPsd=? WHERE Username='u1'"),
             {hashed ? HashPassword(stored) : stored});
    loginAs(QStringLiteral("u1"), 1);
    int result = -1;
    bool closedOtherwise = false;
    QString who;
    // Records the user label, types the text and clicks OK. For rows that must not unlock it also
    // tries close(), which has to return false.
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TSys_waitfrm&>(d);
        who = f.Label4->text();
        f.Edit1->setText(typed);
        f.Btent->click();
        result = f.result();
        // The window cannot be closed another way.
        if (!unlocks)
            closedOtherwise = f.close();
        return result;
    });
    ShowSysWait(QStringLiteral("MainFrm"));
    QCOMPARE(who, QStringLiteral("当前用户：u1/操作员"));
    QVERIFY(!closedOtherwise);
    // The dialog is accepted exactly for the rows marked as unlocking.
    QCOMPARE(result == QDialog::Accepted, unlocks);
    if (!unlocks)
        QCOMPARE(ui->lastInfo(), QStringLiteral("密码错误！无法登陆"));
    // A clear-text password that was shown to be right is hashed now.
    if (unlocks)
        QVERIFY(IsPasswordHash(storedPassword(QStringLiteral("u1"))));
}

void TestSysUsers::lockScreenEndsClientWhenUserGone()
{
    addUser(QStringLiteral("u1"), 1);
    loginAs(QStringLiteral("u1"), 1);
    int ended = 0;
    // The hook counts the call instead of ending the process.
    SetClientEnd([&ended] { ++ended; });
    // The logged-in user is deleted before the lock screen appears.
    QCOMPARE(DeleteUser(QStringLiteral("u1")).kind, UserOutcome::Done);
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSys_waitfrm&>(d);
        f.Edit1->setText(QStringLiteral("pw"));
        f.Btent->click();
        return 0;
    });
    ShowSysWait(QStringLiteral("MainFrm"));
    // An unlock attempt by a user who no longer exists ends the client once, with the read-error
    // message.
    QCOMPARE(ended, 1);
    QCOMPARE(ui->lastInfo(), QStringLiteral("用户数据读取错误，程序将关闭！请重新登陆！"));
}

namespace {
// Binds kind to Edittype and the numeric type to Modtype. Indate is parsed with an explicit
// format, so the seeded times hold to the second.
void addLog(const QString& user, int type, const QString& kind, const QString& when)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Sys_logs (Username, Edittype, Modtype, Modname, Rem, "
                            "Indate) VALUES (?,?,?,?,?,?)"),
             {user, kind, type, QStringLiteral("窗口"), QString(),
              QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss"))});
}
// Five rows: the range 2024-03-01 to 2024-03-05 holds the 03-01 00:00:00, 03-03 and 03-05 23:59:59
// rows, which is 3. It excludes 03-06 00:00:00 and 02-29 23:59:59. User "b" has 2 rows, "新增" has
// 2, and each of Modtype 2 to 5 appears once.
void seedLogs()
{
    ExecSql(QStringLiteral("DELETE FROM Sys_logs"));
    addLog(QStringLiteral("a"), 2, QStringLiteral("新增"), QStringLiteral("2024-03-01 00:00:00"));
    addLog(QStringLiteral("a"), 3, QStringLiteral("修改"), QStringLiteral("2024-03-05 23:59:59"));
    addLog(QStringLiteral("b"), 4, QStringLiteral("删除"), QStringLiteral("2024-03-06 00:00:00"));
    addLog(QStringLiteral("b"), 5, QStringLiteral("新增"), QStringLiteral("2024-02-29 23:59:59"));
    addLog(QStringLiteral("a"), 0, QStringLiteral("登录系统"),
           QStringLiteral("2024-03-03 10:00:00"));
}
} // namespace

void TestSysUsers::logFilters_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("range");
    const QString anyU = kAllUsers, anyM = kAllModulesLog, anyK = kAllKinds;
    // The "all" flag ignores the dates, so all 5 rows are listed and the range text says every
    // period.
    QTest::newRow("all") << true << anyU << anyM << anyK << 5 << "日期范围：全部时段";
    QTest::newRow("range takes whole end day")
        << false << anyU << anyM << anyK << 3 << "日期范围：2024-03-01至2024-03-05";
    QTest::newRow("user") << true << "b" << anyM << anyK << 2 << "日期范围：全部时段";
    QTest::newRow("sales") << true << anyU << "销售管理模块" << anyK << 1 << "日期范围：全部时段";
    QTest::newRow("warehouse") << true << anyU << "仓库管理模块" << anyK << 1
                               << "日期范围：全部时段";
    QTest::newRow("funds") << true << anyU << "资金管理模块" << anyK << 1 << "日期范围：全部时段";
    QTest::newRow("system") << true << anyU << "系统管理模块" << anyK << 1 << "日期范围：全部时段";
    QTest::newRow("kind") << true << anyU << anyM << "新增" << 2 << "日期范围：全部时段";
    // Of the two "新增" rows, only the one on 03-01 falls in the range, so 1 row is listed.
    QTest::newRow("kind and range")
        << false << anyU << anyM << "新增" << 1 << "日期范围：2024-03-01至2024-03-05";
}

void TestSysUsers::logFilters()
{
    QFETCH(bool, all);
    QFETCH(QString, user);
    QFETCH(QString, module);
    QFETCH(QString, kind);
    QFETCH(int, rows);
    QFETCH(QString, range);
    seedLogs();
    LogConditions c{
        QStringLiteral("2024-03-01"), QStringLiteral("2024-03-05"), all, kind, module, user};
    // The SQL and its binds come back together and are opened as they are through DataSet.
    const SqlWithBinds q = LogListSql(c);
    DataSet ds;
    ds.Open(q.sql, q.binds);
    QCOMPARE(ds.RecordCount(), rows);
    QCOMPARE(LogRangeText(c), range);
    // For the sales module, the listed module name is the filter's text without its trailing "模块".
    if (module == QStringLiteral("销售管理模块"))
        QCOMPARE(ds.Value(0, QStringLiteral("Modtypename")).toString(), QStringLiteral("销售管理"));
}

void TestSysUsers::logDeleteTakesWhatIsListed()
{
    seedLogs();
    LogConditions c{QStringLiteral("2024-03-01"),
                    QStringLiteral("2024-03-05"),
                    false,
                    kAllKinds,
                    kAllModulesLog,
                    QStringLiteral("a")};
    // Deletes exactly what the same conditions would list: user a's three rows in the range. That
    // leaves b's two.
    QCOMPARE(DeleteLogs(c), 3);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), 2);
    // A default condition with allTimes set removes the remaining two rows.
    c = LogConditions{};
    c.allTimes = true;
    QCOMPARE(DeleteLogs(c), 2);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), 0);
}

void TestSysUsers::logListFromMenuKeepsRowsFindRelists()
{
    seedLogs();
    LogConditions c;
    c.allTimes = true;
    QPointer<TSys_logfrm> list = OpenLogList(QStringLiteral("MainFrm"), c);
    // With allTimes all 5 seeded rows are listed, and the label reports the count.
    QCOMPARE(list->Adolog->RecordCount(), 5);
    QCOMPARE(list->Label4->text(), QStringLiteral("共计：5条记录"));
    c.user = QStringLiteral("b");
    // A second open returns the same window and leaves its rows at 5, so the new user condition is
    // not applied to the open list.
    QCOMPARE(OpenLogList(QStringLiteral("MainFrm"), c), list.data());
    QCOMPARE(list->Adolog->RecordCount(), 5);
    // "查询" of the list runs the condition dialog, whose OK lists anew.
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSys_LogContfrm&>(d);
        f.CheckBox1->setChecked(true);
        f.Modename->setCurrentText(QStringLiteral("仓库管理模块"));
        f.Btent->click();
        return 1;
    });
    list->Bfind->click();
    QCOMPARE(list->Adolog->RecordCount(), 1);
    // Deleting asks, then deletes what is listed.
    ui->answer(1);
    list->Bdel->click();
    QCOMPARE(list->Adolog->RecordCount(), 0);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs")), 4);
    // With nothing listed, a second delete shows the no-data info instead.
    list->Bdel->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("无操作日志数据！"));
    list->close();
}

void TestSysUsers::usersWindowAddsThroughDialog()
{
    // Handles only the add dialog, filling the name, both passwords and mode index 1, which the
    // list later shows as operator. It returns 1 only when the dialog reports Saved.
    SetDialogRunner([](QDialog& d) {
        auto* f = qobject_cast<TSys_UserAddfrm*>(&d);
        if (!f)
            return 0;
        f->Username->setText(QStringLiteral("新人"));
        f->UserPsd->setText(QStringLiteral("x"));
        f->UserPsd2->setText(QStringLiteral("x"));
        f->Usermod->setCurrentIndex(1);
        f->Btadd->click();
        return f->Saved ? 1 : 0;
    });
    TSys_Usersfrm list;
    // The list starts with Admin alone, and the stop button starts hidden.
    QCOMPARE(list.ADOQuery1->RecordCount(), 1);
    QVERIFY(list.Bstop->isHidden());
    list.Badd->click();
    QCOMPARE(list.ADOQuery1->RecordCount(), 2);
    // The new user is listed second, in the normal state, with the operator mode name compared
    // after trimming.
    QCOMPARE(list.ADOQuery1->Value(1, QStringLiteral("Isstops")).toString(),
             QStringLiteral("正常"));
    QCOMPARE(list.ADOQuery1->Value(1, QStringLiteral("Usermodname")).toString().trimmed(),
             QStringLiteral("操作员"));
    // Editing Admin is refused before any dialog.
    list.grid->SetCurrentRecord(0);
    list.Bedit->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("Admin 为系统内置账户，不能修改！"));
}

// QTEST_MAIN provides main() for the suite. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestSysUsers)
#include "tst_sysusers.moc"
