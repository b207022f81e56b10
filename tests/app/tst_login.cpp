// The login dialog's chain of checks, the settings it reads and writes, the
// session it holds on the account set, the server connection dialog and the
// account-set choice.
#include "AcctAdmin.h"
#include "AppFixture.h"
#include "Connection.h"
#include "Dm.h"
#include "IniFile.h"
#include "Login.h"
#include "LoginSeldb.h"
#include "LoginSetup.h"
#include "Password.h"
#include "Paths.h"
#include "PubState.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "ServerSettings.h"
#include "SessionLock.h"
#include "SysPub.h"
#include "TestDb.h"
#include "Watchdog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace client;

using namespace AppFixture;

namespace {
// The account set that the settings file names before a login attempt.
enum class Acct {
    Main,      // the test's own set
    None,      // no set chosen
    Deleted,   // a number the catalog does not have
    Stopped,   // stopped by the administrator
    Carried,   // carried over into a new set
    Ghost,     // registered, but its database is gone
    Bare,      // a database without the system's tables
    // Restoring names the same set as Main. loginChecks differs only by taking an exclusive
    // SessionFiles hold on that set's file before the attempt, and it skips the row on the server
    // back end.
    Restoring, // held by a restore or delete of the manager
};
// The server settings written before the attempt.
enum class Server { Ok, NoUser, Unreachable, NoCatalog, MissingFolder };
// Which further dialog the failed attempt opens.
enum class Opened { Nothing, Setup, Seldb };
// Where the focus goes afterwards (Any: not checked).
enum class Focus { Any, User, Pass };

// One row of loginChecks. Rows are built with designated initializers, so each row names only the
// fields that differ from the defaults below. ok stays false unless a row sets it, even for a set
// the login could open.
struct LoginCase
{
    // Rows that name no user log in as this name with the empty password below.
    QString user = QStringLiteral("Admin");
    QString pass;
    Acct acct = Acct::Main;
    Server server = Server::Ok;
    QString message; // the one message shown; empty: none
    // Compared with what ShowLoginWith returns. It also decides whether DmFrm must be replaced and
    // whether the settings file must keep the typed user name.
    bool ok = false; // the login succeeds
    // Always compared, so Nothing asserts that neither OpenSetup nor OpenSeldb was called during
    // the attempt.
    Opened opened = Opened::Nothing;
    // Compared only when not Any, because several failures leave the focus where the test does not
    // look.
    Focus focus = Focus::Any;
    // When set, the dialog's zt text, PubState.ZtDbname and PubState.ZtAcctnum must all be empty
    // after the attempt.
    bool forgetsSet = false; // the chosen set is cleared from the dialog and the state
};
} // namespace
// Lets QTest::addColumn<LoginCase> and QFETCH carry the whole struct as one data column, which
// needs it default-constructible and copyable.
Q_DECLARE_METATYPE(LoginCase)

class TestLogin : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    // Records every box and window the dialogs ask for, in order, and holds scripted answers. init
    // clears both before each test.
    std::unique_ptr<ScriptedUi> ui;
    // Names of the account sets registered once in initTestCase, shared by loginChecks and the
    // account-set choice tests.
    QString stoppedName, carriedName, ghostName, bareName;
    // Catalog numbers of the same sets. They stay 0 until initTestCase has registered them.
    int stoppedId = 0, carriedId = 0, ghostId = 0, bareId = 0;
    // Lives as long as the test object, so its path stays valid across rows. It serves as a data
    // folder with no catalog in it and as the root under which movedFolder is never created.
    QTemporaryDir emptyFolder;

    // Messages shown to the operator (boxes, not the wait window).
    QStringList shown() const
    {
        QStringList out;
        // Calls keep their order, so comparing with a one-element list also fails when a second
        // box appears.
        for (const auto& c : ui->calls)
            if (c.kind == QLatin1String("info") || c.kind == QLatin1String("error"))
                out << c.text;
        return out;
    }
    // The data folder of a home restored to another path: never there.
    QString movedFolder() const { return emptyFolder.path() + QStringLiteral("/old-home/data"); }
    // Opens the settings file anew on every call, so it reports what a dialog has just written
    // rather than a cached value.
    QString ini(const QString& section, const QString& key) const
    {
        return LogStp().ReadString(section, key);
    }
    // Ends whatever session a login made and points DmFrm back at the fixture's data module. Tests
    // call it to log out, and init calls it so each test starts on the fixture's connection.
    void restoreSession()
    {
        ReleaseSession();
        SetDmFrm(db->dm.get());
    }

    // An account set made by the administration library, as the manager
    // makes it; `folder` empty is the data folder.
    acctadmin::AcctInfo makeSet(acctadmin::AcctAdmin& admin, const QString& stem,
                                const QString& folder)
    {
        // A creation request filled the way the manager fills it. An empty Folder puts the
        // database in the data folder.
        acctadmin::NewAccountSet req;
        // Each set gets a database name of its own built from the stem, so "one" and "two" in one
        // test do not collide.
        req.Dbname = UniqueDbName(stem);
        req.AcctName = stem + QStringLiteral("帐套");
        req.Folder = folder;
        req.CreateDate = QDate::currentDate();
        int id = 0;
        // Create reports its outcome and writes the new set's number into id. A failure only
        // warns, so callers check row.Autoid > 0 themselves.
        const acctadmin::OpResult r = admin.Create(req, &id);
        acctadmin::AcctInfo row;
        // If either step fails, row keeps its default values. Callers then see Autoid as 0 and
        // fail their own check.
        if (!r.ok() || !admin.FindRow(id, &row))
            qWarning("account set not made: %s", qPrintable(r.detail));
        return row;
    }

    // Names row as the chosen set in the settings file, then logs in as Admin with no password.
    // OpenSetup and OpenSeldb are replaced by stubs, so a failure opens no further dialog. relogin
    // is passed on unchanged, and reloginMovesTheSession passes true to replace a running session.
    bool loginTo(const acctadmin::AcctInfo& row, bool relogin)
    {
        WriteSettings(*db, QString::number(row.Autoid), row.Dbname, row.AcctName);
        return ShowLoginWith(QStringLiteral("aaa"), relogin, [](TLoginfrm& f) {
            f.OpenSetup = [] {};
            f.OpenSeldb = [] { return false; };
            f.show();
            f.Username->setText(QStringLiteral("Admin"));
            f.btentClick();
            // IsOk of 1 marks a successful login. Any other value means the dialog is still open,
            // so it is closed to let ShowLoginWith return false.
            if (f.IsOk != 1)
                f.btcloseClick();
        });
    }

private slots:
    // Builds the fixture once for all tests: the test database, the scripted UI, three users and
    // four account sets, each kept in a different state for loginChecks.
    void initTestCase()
    {
        db = std::make_unique<TestDb>();
        ui = std::make_unique<ScriptedUi>();
        const QSqlDatabase main = db->dm->ADOConnMain;
        // op1 with password pw1 is the ordinary operator of the success and wrong-password rows.
        AddUser(main, QStringLiteral("op1"), QStringLiteral("pw1"), 1, QStringLiteral("操作员"));
        // gone is the user of the "disabled user" row, which expects the no-rights message even
        // with the right password x.
        AddUser(main, QStringLiteral("gone"), QStringLiteral("x"), 1, QStringLiteral("操作员"),
                true);
        // plain's password ends in a blank. plainPasswordIsReplacedByItsHash reads this text back
        // unchanged from UserPsd before the first successful login.
        AddUser(main, QStringLiteral("plain"), QStringLiteral("old pass "), 1,
                QStringLiteral("操作员"), false, true);

        stoppedName = UniqueDbName(QStringLiteral("stop"));
        // A real database is made and registered, so the only reason the login refuses it is the
        // state this set is kept in. choiceListsOnlySetsInUse also expects it left out of the
        // list.
        stoppedId = db->AddAccountSet(stoppedName, QStringLiteral("停用帐套"), 3);
        carriedName = UniqueDbName(QStringLiteral("carr"));
        carriedId = db->AddAccountSet(carriedName, QStringLiteral("结转帐套"), 2);
        // Registered in the catalog, but its database is gone.
        ghostName = UniqueDbName(QStringLiteral("ghost"));
        Schema::AcctRow row;
        row.Dbname = ghostName;
        row.AcctName = QStringLiteral("丢失帐套");
        // RegisterAccountSet returns the new catalog number. No database is made under ghostName,
        // so opening the set fails later.
        ghostId = Schema::RegisterAccountSet(db->catalog, row);
        QVERIFY(ghostId > 0);
        // A database that opens but holds none of the tables.
        bareName = UniqueDbName(QStringLiteral("bare"));
        // The database is created empty through Conn, with no schema, so the login's user query
        // fails on it.
        QVERIFY(Conn::CreateDatabase(db->params, bareName));
        // The same row struct is reused. Only the two name fields are overwritten before the
        // second registration.
        row.Dbname = bareName;
        row.AcctName = QStringLiteral("空帐套");
        bareId = Schema::RegisterAccountSet(db->catalog, row);
        QVERIFY(bareId > 0);
    }

    // Logs out first, so no session of a login still holds a set while catalog rows and the bare
    // database are removed.
    void cleanupTestCase()
    {
        restoreSession();
        // Only the ghost and bare rows are deleted here. Ghost never had a database, so only bare
        // is dropped below.
        for (const QString& name : {ghostName, bareName})
            ExecSqlOn(db->catalog, QStringLiteral("DELETE FROM DorvaneTrqLumAcct WHERE Dbname=?"),
                      {name});
        Conn::DropDatabase(db->params, bareName);
        // The scripted UI is torn down before the database fixture.
        ui.reset();
        db.reset();
    }

    // Runs before every test function and data row. It clears recorded calls and scripted answers,
    // logs out, and deletes the settings file, so each case starts with no settings.
    // newPcStartsOnTheEmbeddedBackEnd depends on the file being absent.
    void init()
    {
        ui->clear();
        ui->answers.clear();
        restoreSession();
        QFile::remove(Paths::LogStpPath());
    }

    // One row per link in the login dialog's chain of checks. Designated initializers must name
    // LoginCase fields in declaration order, which is why user, pass, acct, server, message, ok,
    // opened, focus always appear in that order.
    void loginChecks_data()
    {
        QTest::addColumn<LoginCase>("c");
        // The unknown-user and wrong-password texts are shared by several rows, so one spelling is
        // checked everywhere.
        const QString unknown = QStringLiteral("用户名称不存在！请重新输入！");
        const QString wrong = QStringLiteral("用户名或密码错误！");
        const auto row = [](const char* name, const LoginCase& c) { QTest::newRow(name) << c; };
        // A name of blanks only counts as empty, so the user name is trimmed before this check.
        row("empty name", {.user = "  ", .message = "请输入用户名称！"});
        row("no account set chosen",
            {.acct = Acct::None, .message = "未选择帐套，请到“账套选择”中进行选择登陆帐套！"});
        row("server login name missing",
            {.server = Server::NoUser,
             .message = "服务器连接信息错误！请重新配置服务器连接信息！",
             .opened = Opened::Setup});
        row("server unreachable",
            {.server = Server::Unreachable,
             .message = "连接信息错误，无法连接服务器数据库，请重新配置连接参数！",
             .opened = Opened::Setup});
        // The expected text is built from the same path written to the settings, and loginChecks
        // also asserts nothing gets created there.
        row("data folder of the settings is gone",
            {.server = Server::MissingFolder, .message = MissingDataFolderText(movedFolder())});
        // The server section points at emptyFolder, a data folder whose catalog holds no
        // account-set table.
        row("catalog without account-set table",
            {.server = Server::NoCatalog,
             .message = "服务器未安装本软件数据库，请重新选择！",
             .forgetsSet = true});
        // 999999 is written only as the set number. The database name stays the fixture's, so only
        // the number lookup fails.
        row("deleted account set", {.acct = Acct::Deleted,
                                    .message = "所选帐套无效，被删除或修改，请重新选择！",
                                    .opened = Opened::Seldb,
                                    .forgetsSet = true});
        row("stopped account set", {.acct = Acct::Stopped,
                                    .message = "所选帐套已被管理员停用，请重新选择登录帐套！",
                                    .opened = Opened::Seldb,
                                    .forgetsSet = true});
        // Unlike a stopped or deleted set, this row neither opens the choice dialog nor clears the
        // chosen set.
        row("account set being restored or deleted",
            {.acct = Acct::Restoring,
             .message = "所选帐套正在被管理员恢复或删除，暂时不能登录，请稍后再试！"});
        row("database of the set is missing",
            {.acct = Acct::Ghost,
             .message = "无法连接数据库，请重新设置服务器连接信息!",
             .opened = Opened::Setup});
        // Bare opens as a database, but it has no user table, so the user check fails with a
        // connection message rather than "unknown user".
        row("database error while checking the user",
            {.acct = Acct::Bare, .message = "数据库连接错误！请检查网络！"});
        row("unknown user", {.user = "nobody", .message = unknown, .focus = Focus::User});
        // A name holding quotes and an always-true comparison is matched as plain text, so it gets
        // the same message as any name not in the table.
        row("quote trick is just an unknown user",
            {.user = "x') or ('1'='1", .message = unknown, .focus = Focus::User});
        row("disabled user", {.user = "gone", .pass = "x", .message = "您无权登陆系统！"});
        row("wrong password",
            {.user = "op1", .pass = "pw2", .message = wrong, .focus = Focus::Pass});
        // Unlike the user name, the password is not trimmed: "pw1 " differs from the stored "pw1".
        row("password with a trailing blank",
            {.user = "op1", .pass = "pw1 ", .message = wrong, .focus = Focus::Pass});
        row("password letter case counts",
            {.user = "op1", .pass = "PW1", .message = wrong, .focus = Focus::Pass});
        row("success", {.user = "op1", .pass = "pw1", .ok = true});
        // Blanks around the name are trimmed and Admin is matched in any case. loginChecks then
        // expects the stored spelling in PubState and the typed, trimmed one in the settings file.
        row("user name without regard to case", {.user = " admin ", .ok = true});
        row("carried-over set may be opened", {.acct = Acct::Carried, .ok = true});
    }

    // Writes the settings a row asks for, then drives one login attempt through the dialog's
    // callback. It records what the dialog showed, opened, focused and left chosen, and checks all
    // of it against the row.
    void loginChecks()
    {
        // Password hashes (Argon2id) are slow on purpose: that is no frozen
        // window.
        const Watchdog::Pause hashing;
        QFETCH(LoginCase, c);
        // Copied out of c because the dialog lambda below captures these by reference.
        const QString user = c.user, pass = c.pass, message = c.message;
        const bool ok = c.ok;
        // An empty catalog folder and a restore lock on the file exist only on the embedded back
        // end, so those rows are skipped on the server.
        if (c.server == Server::NoCatalog && TestDb::UsingPg())
            QSKIP("a catalog without its table exists only as an embedded data folder");
        if (c.acct == Acct::Restoring && TestDb::UsingPg())
            QSKIP("the server itself keeps clients out of a database being replaced");

        // The account set the settings file names.
        QString num = QString::number(db->acctnum), dbn = db->dbname, disp = db->acctName;
        // Main and Restoring keep the fixture's set. None empties all three values. Deleted
        // changes only the number, and the others swap in one of the sets made in initTestCase.
        switch (c.acct) {
        case Acct::Main:
        case Acct::Restoring:
            break;
        case Acct::None:
            num = dbn = disp = QString();
            break;
        case Acct::Deleted:
            num = QStringLiteral("999999");
            break;
        case Acct::Stopped:
            num = QString::number(stoppedId), dbn = stoppedName, disp = QStringLiteral("停用帐套");
            break;
        case Acct::Carried:
            num = QString::number(carriedId), dbn = carriedName, disp = QStringLiteral("结转帐套");
            break;
        case Acct::Ghost:
            num = QString::number(ghostId), dbn = ghostName, disp = QStringLiteral("丢失帐套");
            break;
        case Acct::Bare:
            num = QString::number(bareId), dbn = bareName, disp = QStringLiteral("空帐套");
            break;
        }
        // Written before the server section is edited, so the switch below overwrites only the
        // Server keys of a complete settings file.
        WriteSettings(*db, num, dbn, disp);
        // What a restore or delete of the manager holds while it works.
        SessionFiles::Exclusive restoring;
        if (c.acct == Acct::Restoring)
            QVERIFY(restoring.Take(Conn::AccountSetFile(db->params, dbn)));
        // The IniFile is opened after WriteSettings, so its writes are added to the file just
        // written.
        IniFile settings = LogStp();
        const QString sec = QStringLiteral("Server");
        switch (c.server) {
        case Server::Ok:
            break;
        // Server-login mode with an empty login name. The login must stop at the settings check
        // and offer the setup dialog.
        case Server::NoUser:
            settings.WriteString(sec, QStringLiteral("DLtype"), QStringLiteral("s"));
            settings.WriteString(sec, QStringLiteral("IP"), QStringLiteral("localhost"));
            settings.WriteString(sec, QStringLiteral("User"), QString());
            break;
        case Server::Unreachable:
            settings.WriteString(sec, QStringLiteral("DLtype"), QStringLiteral("s"));
            // Port 1 on the local host, where the test expects no database server to answer.
            settings.WriteString(sec, QStringLiteral("IP"), QStringLiteral("127.0.0.1:1"));
            settings.WriteString(sec, QStringLiteral("User"), QStringLiteral("x"));
            break;
        // Embedded mode pointed at emptyFolder, which exists but holds no catalog table.
        case Server::NoCatalog:
            settings.WriteString(sec, QStringLiteral("DLtype"), QStringLiteral("f"));
            settings.WriteString(sec, QStringLiteral("IP"), emptyFolder.path());
            break;
        case Server::MissingFolder:
            settings.WriteString(sec, QStringLiteral("DLtype"), QStringLiteral("f"));
            settings.WriteString(sec, QStringLiteral("IP"), movedFolder());
            break;
        }

        // Kept so the checks below can tell a new data module (success) from the fixture's own
        // (failure).
        TDmFrm* const before = DmFrm;
        Opened openedNow = Opened::Nothing;
        Focus focusNow = Focus::Any;
        QString ztAfter;
        // -1 means "not counted". It stays so on the server back end or when no set is named, and
        // the final comparison is then skipped.
        int sessions = -1;
        // The callback runs while the dialog exists. Everything checked afterwards is read here,
        // before btcloseClick can close the dialog.
        const bool result = ShowLoginWith(QStringLiteral("aaa"), false, [&](TLoginfrm& f) {
            // The stubs only record which further dialog the attempt would open, so no second
            // window appears and Seldb reports "nothing chosen".
            f.OpenSetup = [&] { openedNow = Opened::Setup; };
            f.OpenSeldb = [&] {
                openedNow = Opened::Seldb;
                return false;
            };
            f.show();
            f.Username->setText(user);
            f.pass->setText(pass);
            f.btentClick();
            // Read straight after btentClick, which is where a refused name or password puts the
            // focus. Any focus elsewhere counts as Any.
            focusNow = f.focusWidget() == f.Username ? Focus::User
                       : f.focusWidget() == f.pass   ? Focus::Pass
                                                     : Focus::Any;
            ztAfter = f.zt->text();
            // Counted while the dialog is still open. For a failure this shows that no session
            // lock is held while the dialog waits.
            if (!TestDb::UsingPg() && !dbn.isEmpty())
                sessions = SessionFiles::CountSessions(Conn::AccountSetFile(db->params, dbn));
            if (f.IsOk != 1)
                f.btcloseClick();
        });

        // Exactly the row's one message, or no box at all when the row names none.
        QCOMPARE(shown(), message.isEmpty() ? QStringList() : QStringList{message});
        QVERIFY(!QFileInfo::exists(movedFolder())); // nothing is made there
        QCOMPARE(result, ok);
        QCOMPARE(openedNow, c.opened);
        if (c.focus != Focus::Any)
            QCOMPARE(focusNow, c.focus);
        if (c.forgetsSet) {
            QVERIFY(ztAfter.isEmpty());
            QVERIFY(PubState.ZtDbname.isEmpty());
            QVERIFY(PubState.ZtAcctnum.isEmpty());
        }
        if (ok) {
            QVERIFY(DmFrm != before);
            QVERIFY(DmFrm->ADOConnMain.isOpen());
            QCOMPARE(PubState.ZtDbname, dbn);
            // The name as stored, and as typed (trimmed) in the settings file.
            const QString stored =
                user.trimmed().compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0
                    ? QStringLiteral("Admin")
                    : user.trimmed();
            QCOMPARE(PubState.Username, stored);
            QCOMPARE(ini(QStringLiteral("Users"), QStringLiteral("Username")), user.trimmed());
            // In this test the administrator has UserMod 0 and every other user 1.
            QCOMPARE(PubState.UserMod, stored == QLatin1String("Admin") ? 0 : 1);
        } else {
            QCOMPARE(DmFrm, before);
            // A failed attempt never writes the user name to the settings file.
            QVERIFY(ini(QStringLiteral("Users"), QStringLiteral("Username")).isEmpty());
        }
        // Only a logged-in session is counted: a failed attempt holds no lock
        // while the dialog waits for the next one.
        if (sessions >= 0)
            QCOMPARE(sessions, ok ? 1 : 0);
    }

    // A password stored as plain text is compared exactly. The wrong text leaves it untouched, and
    // the first successful login replaces it with a hash that then accepts only the same text.
    void plainPasswordIsReplacedByItsHash()
    {
        WriteSettings(*db, QString::number(db->acctnum), db->dbname, db->acctName);
        auto login = [&](const QString& user, const QString& pass) {
            return ShowLoginWith(QStringLiteral("aaa"), false, [&](TLoginfrm& f) {
                f.show();
                f.Username->setText(user);
                f.pass->setText(pass);
                f.btentClick();
            });
        };
        const QString sql = QStringLiteral("SELECT UserPsd FROM Sys_Users WHERE Username=?");
        // "old pass" lacks the trailing blank, so it is refused, and the stored value must still
        // be the plain text.
        QVERIFY(!login(QStringLiteral("plain"), QStringLiteral("old pass")));
        QCOMPARE(ScalarOn(db->dm->ADOConnMain, sql, {QStringLiteral("plain")}).toString(),
                 QStringLiteral("old pass "));
        QVERIFY(login(QStringLiteral("plain"), QStringLiteral("old pass ")));
        // Logs out first so the query below runs on the fixture's connection, not the session the
        // login opened.
        restoreSession();
        const QString now =
            ScalarOn(db->dm->ADOConnMain, sql, {QStringLiteral("plain")}).toString();
        QVERIFY(IsPasswordHash(now));
        QVERIFY(VerifyPassword(now, QStringLiteral("old pass ")));
        // The hash keeps working, and still refuses the wrong text.
        QVERIFY(login(QStringLiteral("plain"), QStringLiteral("old pass ")));
        restoreSession();
        QVERIFY(!login(QStringLiteral("plain"), QStringLiteral("old pass")));
    }

    // Runs with no settings file, which init deleted. Showing the dialog writes the embedded mode
    // and the data folder as defaults, and an empty name is still refused.
    void newPcStartsOnTheEmbeddedBackEnd()
    {
        QVERIFY(!QFile::exists(Paths::LogStpPath()));
        TLoginfrm f;
        f.show();
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("DLtype")), QStringLiteral("f"));
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("IP")), Paths::DataDir());
        QCOMPARE(PubState.DLtype, QStringLiteral("f"));
        QCOMPARE(PubState.ServerName, Paths::DataDir());
        QVERIFY(f.zt->text().isEmpty());
        QCOMPARE(f.focusWidget(), f.Username);
        f.btentClick();
        QCOMPARE(shown(), QStringList{QStringLiteral("请输入用户名称！")});
    }

    // The display name is cleared first, so the check below sees only what the dialog itself sets.
    void captionsAndApplicationTitle()
    {
        QGuiApplication::setApplicationDisplayName(QString());
        TLoginfrm f;
        f.show();
        QCOMPARE(f.windowTitle(), QStringLiteral("DorvaneTrq-用户登录"));
        QCOMPARE(f.versionLabel->text(), QStringLiteral("版本：2.1.1305"));
        // No display name: the desktop would add it to every window's title
        // and cut the captions of small message boxes.
        QVERIFY(!QGuiApplication::applicationDisplayName().contains(QStringLiteral("登录")));
    }

    // The same mixed-case file is read in two modes. The login name and password read from it
    // reach PubState only in server-login mode.
    void settingsAreReadWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("expectUser");
        QTest::addColumn<QString>("expectPass");
        // The login name and password matter only with a server login.
        QTest::newRow("server login") << "s"
                                      << "bob"
                                      << " p=;'x ";
        QTest::newRow("operating-system user") << "w"
                                               << ""
                                               << "";
    }

    void settingsAreReadWithoutRegardToCase()
    {
        QFETCH(QString, mode);
        QFETCH(QString, expectUser);
        QFETCH(QString, expectPass);
        QFile file(Paths::LogStpPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Sections and keys are written in other cases than the dialog uses ([server], dltype,
        // PASS, STAT, ZTDBNAME, users), and the password is scrambled as the dialog stores it.
        const QString text = QStringLiteral("[server]\ndltype=%1\nip=db.example:5433\nuser=bob\n"
                                            "PASS=%2\n[STAT]\nztacctname=帐套A\nZTDBNAME=acctA\n"
                                            "[users]\nusername=op1\n")
                                 .arg(mode, ScrambleText(QStringLiteral(" p=;'x ")));
        file.write(text.toUtf8());
        file.close();

        TLoginfrm f;
        f.show();
        QCOMPARE(PubState.DLtype, mode);
        QCOMPARE(PubState.ServerName, QStringLiteral("db.example:5433"));
        QCOMPARE(PubState.DbUser, expectUser);
        QCOMPARE(PubState.DbPass, expectPass);
        QCOMPARE(PubState.ZtDbname, QStringLiteral("acctA"));
        QCOMPARE(f.zt->text(), QStringLiteral("帐套A"));
        QCOMPARE(f.Username->text(), QStringLiteral("op1"));
        // A user name already read from the settings sends the focus on to the password box.
        QCOMPARE(f.focusWidget(), f.pass);
        QVERIFY(shown().isEmpty());
    }

    // A Pass value that cannot be unscrambled gives one error box and an empty DbPass, but the
    // dialog still fills in the user and the chosen set.
    void unreadableStoredPasswordStillShowsTheDialog()
    {
        WriteSettings(*db, QString::number(db->acctnum), db->dbname, db->acctName,
                      QStringLiteral("op1"));
        LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("DLtype"),
                             QStringLiteral("s"));
        LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("Pass"),
                             QStringLiteral("ZZ"));
        TLoginfrm f;
        f.show();
        QCOMPARE(ui->texts(QStringLiteral("error")).size(), 1);
        QVERIFY(PubState.DbPass.isEmpty());
        QCOMPARE(f.Username->text(), QStringLiteral("op1"));
        QCOMPARE(f.zt->text(), db->acctName);
    }

    // Return in the name box only moves the focus on, with no check. Return in the password box
    // submits, and so does Enter on the account-set box.
    void enterMovesOnThenLogsIn()
    {
        WriteSettings(*db, QString::number(db->acctnum), db->dbname, db->acctName);
        TLoginfrm f;
        f.show();
        f.Username->setText(QStringLiteral("nobody"));
        QTest::keyClick(f.Username, Qt::Key_Return);
        QCOMPARE(f.focusWidget(), f.pass);
        QVERIFY(shown().isEmpty());
        QTest::keyClick(f.pass, Qt::Key_Return);
        QCOMPARE(shown(), QStringList{QStringLiteral("用户名称不存在！请重新输入！")});
        // Cleared so the next comparison counts only the box caused by Enter on zt.
        ui->clear();
        QTest::keyClick(f.zt, Qt::Key_Enter);
        QCOMPARE(shown(), QStringList{QStringLiteral("用户名称不存在！请重新输入！")});
    }

    // Closing the dialog at start-up returns false and leaves the fixture's data module in place.
    void cancelAtStartUpLogsNobodyIn()
    {
        WriteSettings(*db, QString::number(db->acctnum), db->dbname, db->acctName);
        TDmFrm* const before = DmFrm;
        const bool result = ShowLoginWith(QStringLiteral("aaa"), false, [](TLoginfrm& f) {
            f.show();
            f.btcloseClick();
        });
        QVERIFY(!result);
        QCOMPARE(DmFrm, before);
    }

    // ---- the session held on the account set

    void sessionIsCountedWhileLoggedIn_data()
    {
        QTest::addColumn<bool>("ownFolder");
        QTest::newRow("in the data folder") << false;
        QTest::newRow("in a folder of its own") << true;
    }

    // Makes a set through the administration library, logs in to it and checks that the manager
    // sees one user and refuses to delete the set. After logout the count returns to 0 and the
    // delete goes through. Rows differ only in where the set's file lives.
    void sessionIsCountedWhileLoggedIn()
    {
        QFETCH(bool, ownFolder);
        if (ownFolder && TestDb::UsingPg())
            QSKIP("only an embedded account set has a folder");
        QTemporaryDir elsewhere;
        const QString folder = ownFolder ? elsewhere.path() : QString();
        auto admin = acctadmin::AcctAdmin::Make(db->params);
        QVERIFY(admin->Connect());
        const acctadmin::AcctInfo row = makeSet(*admin, QStringLiteral("sess"), folder);
        QVERIFY(row.Autoid > 0);
        QCOMPARE(row.DBPath, folder);
        // QTRY_COMPARE retries until the value matches or QTest's timeout passes, so the set must
        // be free before the login starts.
        QTRY_COMPARE(admin->ConnectedUsers(row), 0);

        QVERIFY(loginTo(row, false));
        QVERIFY(shown().isEmpty());
        QCOMPARE(PubState.ZtFolder, folder);
        if (!TestDb::UsingPg()) {
            // The client works on the file the catalog row points at.
            const QString dir = ownFolder ? folder : Paths::DataDir();
            // Only the folder is compared: the file name inside it is whatever the catalog row
            // names.
            QCOMPARE(QFileInfo(DmFrm->ADOConnMain.databaseName()).absolutePath(),
                     QDir(dir).absolutePath());
        }
        QCOMPARE(admin->ConnectedUsers(row), 1);
        // The false argument is passed to both deletes in this test. While logged in, the delete
        // is refused as InUse with one user counted, and the database and catalog row stay.
        const acctadmin::OpResult refused = admin->Delete(row, false);
        QCOMPARE(refused.status, acctadmin::Status::InUse);
        QCOMPARE(refused.users, 1);
        QVERIFY(admin->DatabaseExists(row.Dbname, folder));
        QVERIFY(admin->InCatalog(row.Dbname));

        // Logging out ends the session.
        restoreSession();
        QTRY_COMPARE(admin->ConnectedUsers(row), 0);
        const acctadmin::OpResult gone = admin->Delete(row, false);
        QVERIFY2(gone.ok(), qPrintable(gone.detail));
        QVERIFY(!admin->DatabaseExists(row.Dbname, folder));
    }

    // A set made by an earlier build: an operator is told to ask for the
    // upgrade and stays out; the administrator's login upgrades it.
    void olderSetIsUpgradedAtAdministratorsLogin()
    {
        auto admin = acctadmin::AcctAdmin::Make(db->params);
        QVERIFY(admin->Connect());
        const acctadmin::AcctInfo row = makeSet(*admin, QStringLiteral("older"), {});
        QVERIFY(row.Autoid > 0);
        const QString conn = QStringLiteral("older-set");
        // Opens the set on its own connection name and reads the stored schema revision. -2 means
        // the set could not be opened at all.
        auto revision = [&] {
            int rev = -2;
            if (Conn::OpenAccountSet(db->params, row.Dbname, conn)) {
                rev = Schema::StoredRevision(QSqlDatabase::database(conn, false));
                Conn::Close(conn);
            }
            return rev;
        };
        // Turns a fresh set into one of an earlier build: its revision table is dropped, and an
        // operator op9 with an empty password is added.
        QVERIFY(Conn::OpenAccountSet(db->params, row.Dbname, conn));
        {
            // Scoped so the handle no longer exists when Conn::Close is called on the same
            // connection name.
            const QSqlDatabase set = QSqlDatabase::database(conn, false);
            MustExec(set, QStringLiteral("DROP TABLE Sys_SchemaRev"));
            MustExec(set, QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, "
                                         "Usermod, Isstop) VALUES ('op9', '', '操作员', 1, 0)"));
        }
        Conn::Close(conn);

        WriteSettings(*db, QString::number(row.Autoid), row.Dbname, row.AcctName);
        const bool operatorIn = ShowLoginWith(QStringLiteral("aaa"), false, [](TLoginfrm& f) {
            f.OpenSetup = [] {};
            f.OpenSeldb = [] { return false; };
            f.show();
            f.Username->setText(QStringLiteral("op9"));
            f.btentClick();
            if (f.IsOk != 1)
                f.btcloseClick();
        });
        // The operator is refused with the upgrade message, and the revision is still 0, so the
        // refusal changed nothing in the set.
        QVERIFY(!operatorIn);
        QCOMPARE(shown(), QStringList{QStringLiteral(
                              "所选帐套数据库版本比程序版本低！\n\n请联系管理员升级帐套数据库！")});
        QCOMPARE(revision(), 0);

        ui->clear();
        // The same set with Admin logs in without any box, and the revision is then the program's
        // own.
        QVERIFY(loginTo(row, false));
        QVERIFY2(shown().isEmpty(), qPrintable(shown().join(QLatin1Char('\n'))));
        QCOMPARE(revision(), Schema::SchemaRevision);
        // The session of the login holds the set again after the upgrade.
        QCOMPARE(admin->ConnectedUsers(row), 1);
        restoreSession();
        QTRY_COMPARE(admin->ConnectedUsers(row), 0);
        QVERIFY(admin->Delete(row, false).ok());
    }

    // Checks which set holds the session across re-logins: a cancel and a failure keep it on the
    // first set, and only a successful re-login moves it to the second.
    void reloginMovesTheSession()
    {
        auto admin = acctadmin::AcctAdmin::Make(db->params);
        QVERIFY(admin->Connect());
        const acctadmin::AcctInfo first = makeSet(*admin, QStringLiteral("one"), QString());
        const acctadmin::AcctInfo second = makeSet(*admin, QStringLiteral("two"), QString());
        QVERIFY(first.Autoid > 0 && second.Autoid > 0);

        QVERIFY(loginTo(first, false));
        QCOMPARE(admin->ConnectedUsers(first), 1);
        // A cancelled re-login keeps the running session and its lock.
        QVERIFY(!ShowLoginWith(QStringLiteral("aaa"), true, [](TLoginfrm& f) {
            f.show();
            f.btcloseClick();
        }));
        QCOMPARE(admin->ConnectedUsers(first), 1);
        // A failed re-login to the other set keeps nothing of its own.
        WriteSettings(*db, QString::number(second.Autoid), second.Dbname, second.AcctName);
        // A wrong user name fails on the second set. The first set keeps its user, and the second
        // must show none.
        QVERIFY(!ShowLoginWith(QStringLiteral("aaa"), true, [](TLoginfrm& f) {
            f.show();
            f.Username->setText(QStringLiteral("nobody"));
            f.btentClick();
            f.btcloseClick();
        }));
        QCOMPARE(admin->ConnectedUsers(first), 1);
        QTRY_COMPARE(admin->ConnectedUsers(second), 0);
        // A successful one moves the session: the old set is free again.
        QVERIFY(loginTo(second, true));
        QTRY_COMPARE(admin->ConnectedUsers(first), 0);
        QCOMPARE(admin->ConnectedUsers(second), 1);
        QVERIFY(admin->Delete(first, false).ok());

        restoreSession();
        QTRY_COMPARE(admin->ConnectedUsers(second), 0);
        QVERIFY(admin->Delete(second, false).ok());
    }

    // ---- server connection dialog

    void setupRefusesMissingDetails_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::newRow("os user, no server") << "w"
                                            << "  "
                                            << "sa"
                                            << "IP地址不能为空！";
        QTest::newRow("data folder empty") << "f"
                                           << ""
                                           << ""
                                           << "IP地址不能为空！";
        QTest::newRow("server login, no server") << "s"
                                                 << ""
                                                 << "sa"
                                                 << "IP地址，登录名不能为空！";
        QTest::newRow("server login, no name") << "s"
                                               << "host"
                                               << " "
                                               << "IP地址，登录名不能为空！";
    }

    void setupRefusesMissingDetails()
    {
        QFETCH(QString, mode);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, message);
        // Known values stored first, so the checks at the end prove a refused save leaves the file
        // as it was.
        LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("DLtype"),
                             QStringLiteral("f"));
        LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("IP"),
                             QStringLiteral("/orig"));
        TLoginSetupfrm f(ClientSetupProfile());
        f.show();
        (mode == QLatin1String("w")   ? f.wtype
         : mode == QLatin1String("s") ? f.stype
                                      : f.ftype)
            ->click();
        QCOMPARE(f.SetupMode, mode);
        f.serverip->setText(server);
        f.dbuser->setText(user);
        f.BtentClick();
        QCOMPARE(shown(), QStringList{message});
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("DLtype")), QStringLiteral("f"));
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("IP")), QStringLiteral("/orig"));
    }

    void setupSavesWhatWasTyped_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("password");
        // The login name is saved trimmed in every mode. DbUser and DbPass reach PubState only in
        // server-login mode, as the last two comparisons check.
        QTest::newRow("os user keeps login name and password") << "w"
                                                               << " /var/run/postgresql "
                                                               << " sa "
                                                               << "secret";
        QTest::newRow("server login, odd password") << "s"
                                                    << "db.local:5432"
                                                    << "bob"
                                                    << " p=;'\"[x] ";
        QTest::newRow("server login, empty password") << "s"
                                                      << "db"
                                                      << "bob"
                                                      << "";
        // A folder path with a space must be saved whole.
        QTest::newRow("data folder") << "f"
                                     << "/srv/velmora data"
                                     << ""
                                     << "";
    }

    // Saves each row through the dialog and reads the file back. Server and user are trimmed,
    // while the password keeps its blanks and quotes, is stored scrambled, and stays empty when
    // typed empty.
    void setupSavesWhatWasTyped()
    {
        QFETCH(QString, mode);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, password);
        TLoginSetupfrm f(ClientSetupProfile());
        f.show();
        (mode == QLatin1String("w")   ? f.wtype
         : mode == QLatin1String("s") ? f.stype
                                      : f.ftype)
            ->click();
        f.serverip->setText(server);
        f.dbuser->setText(user);
        f.dbuserpsd->setText(password);
        f.BtentClick();
        QVERIFY(shown().isEmpty());
        QCOMPARE(f.result(), int(QDialog::Accepted));

        const QString storedPass = ini(QStringLiteral("Server"), QStringLiteral("Pass"));
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("DLtype")), mode);
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("IP")), server.trimmed());
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("User")), user.trimmed());
        QCOMPARE(UnscrambleText(storedPass), password);
        QCOMPARE(storedPass.isEmpty(), password.isEmpty());
        // The stored form must not contain the password's own text.
        if (!password.isEmpty())
            QVERIFY(!storedPass.contains(password.trimmed()));

        QCOMPARE(PubState.DLtype, mode);
        QCOMPARE(PubState.ServerName, server.trimmed());
        const bool withLogin = mode == QLatin1String("s");
        QCOMPARE(PubState.DbUser, withLogin ? user.trimmed() : QString());
        QCOMPARE(PubState.DbPass, withLogin ? password : QString());
    }

    // What the 本机 button puts in the server box for each mode. An empty thisPc stands for the data
    // folder.
    void setupThisPcFillsTheServer_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("thisPc"); // empty: the data folder
        QTest::newRow("server login") << "s"
                                      << "localhost";
        QTest::newRow("os user") << "w"
                                 << "/var/run/postgresql";
        QTest::newRow("data folder") << "f" << QString();
    }

    // Choosing how to log in leaves the server box as typed; 本机 then puts
    // this PC's place for that way in it.
    void setupThisPcFillsTheServer()
    {
        QFETCH(QString, mode);
        QFETCH(QString, thisPc);
        TLoginSetupfrm f(ClientSetupProfile());
        f.show();
        // The window must be shown on screen before the click below can be aimed at pixel
        // coordinates.
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        f.serverip->setText(QStringLiteral("db.example.com"));
        QRadioButton* option = mode == QLatin1String("w")   ? f.wtype
                               : mode == QLatin1String("s") ? f.stype
                                                            : f.ftype;
        // On its round mark: the button is wider than its caption.
        QStyleOptionButton look;
        // initFrom copies the button's state and geometry, so subElementRect returns the round
        // mark's rectangle inside this button.
        look.initFrom(option);
        QTest::mouseClick(option, Qt::LeftButton, Qt::NoModifier,
                          option->style()
                              ->subElementRect(QStyle::SE_RadioButtonIndicator, &look, option)
                              .center());
        QCOMPARE(f.SetupMode, mode);
        QCOMPARE(f.serverip->text(), QStringLiteral("db.example.com"));
        QTest::mouseClick(f.btLinksetup, Qt::LeftButton);
        QCOMPARE(f.serverip->text(), thisPc.isEmpty() ? Paths::DataDir() : thisPc);
    }

    void setupShowsTheStoredMode_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("loginEnabled");
        QTest::newRow("server login") << "s"
                                      << "s" << true;
        QTest::newRow("os user") << "w"
                                 << "w" << false;
        QTest::newRow("data folder") << "f"
                                     << "f" << false;
        // DLTYPE is present but empty: the dialog falls back to the data-folder mode, with the
        // login name box disabled.
        QTest::newRow("lower-case key, nothing stored") << ""
                                                        << "f" << false;
    }

    void setupShowsTheStoredMode()
    {
        QFETCH(QString, stored);
        QFETCH(QString, mode);
        QFETCH(bool, loginEnabled);
        QFile file(Paths::LogStpPath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Upper-case section and key names are written. The ip, user and pass values are loaded
        // into the boxes in every mode, even when the login name box is disabled.
        file.write(QStringLiteral("[SERVER]\nDLTYPE=%1\nip=h\nuser=u\npass=%2\n")
                       .arg(stored, ScrambleText(QStringLiteral("pw")))
                       .toUtf8());
        file.close();
        TLoginSetupfrm f(ClientSetupProfile());
        f.show();
        QCOMPARE(f.SetupMode, mode);
        QCOMPARE(f.stype->isChecked(), mode == QLatin1String("s"));
        QCOMPARE(f.wtype->isChecked(), mode == QLatin1String("w"));
        QCOMPARE(f.ftype->isChecked(), mode == QLatin1String("f"));
        QCOMPARE(f.dbuser->isEnabled(), loginEnabled);
        QCOMPARE(f.serverip->text(), QStringLiteral("h"));
        QCOMPARE(f.dbuser->text(), QStringLiteral("u"));
        QCOMPARE(f.dbuserpsd->text(), QStringLiteral("pw"));
    }

    void setupEnterMovesOn_data()
    {
        QTest::addColumn<bool>("clientProfile");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        // from and to are object names of the dialog's child widgets, looked up with findChild.
        QTest::newRow("login name to password") << true << "s"
                                                << "dbuser"
                                                << "dbuserpsd";
        QTest::newRow("password to the buttons") << true << "s"
                                                 << "dbuserpsd"
                                                 << "BtCs";
        // In the os-user mode, Enter in the server box skips over BtCs to reach btLinksetup, which
        // the row name marks as passing over a disabled button.
        QTest::newRow("a disabled button is passed over") << true << "w"
                                                          << "serverip"
                                                          << "btLinksetup";
        // The server profile is used here: Enter leaves the focus where it was.
        QTest::newRow("a dialog without it keeps the focus") << false << "s"
                                                             << "dbuser"
                                                             << "dbuser";
    }

    void setupEnterMovesOn()
    {
        QFETCH(bool, clientProfile);
        QFETCH(QString, mode);
        QFETCH(QString, from);
        QFETCH(QString, to);
        TLoginSetupfrm f(clientProfile ? ClientSetupProfile() : ServerSetupProfile());
        f.show();
        // The mode is set directly, since only the focus order is under test here.
        f.SetMode(mode);
        auto* start = f.findChild<QWidget*>(from);
        QVERIFY(start);
        start->setFocus();
        QTest::keyClick(start, Qt::Key_Return);
        QVERIFY(f.focusWidget());
        QCOMPARE(f.focusWidget()->objectName(), to);
        QVERIFY(f.isVisible()); // Enter never saves or closes
        QVERIFY(shown().isEmpty());
    }

    void setupTestsWithoutSaving_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("pgOnly");
        // The same text as the login's "server unreachable" row, shared by the two failing
        // connection tests below.
        const QString bad =
            QStringLiteral("连接信息错误，无法连接服务器数据库，请重新配置连接参数！");
        // "@data" and "@pg" are placeholders that setupTestsWithoutSaving replaces with the data
        // folder and the test server's own details.
        QTest::newRow("existing data folder") << "f"
                                              << "@data"
                                              << ""
                                              << "测试连接成功！" << false;
        QTest::newRow("missing data folder") << "f"
                                             << "/nonexistent/velmora"
                                             << "" << bad << false;
        // A server of blanks only is refused as empty before any connection is tried.
        QTest::newRow("no server") << "s"
                                   << " "
                                   << "x"
                                   << "必须输入服务器名称(IP地址)！" << false;
        QTest::newRow("server login without name")
            << "s"
            << "127.0.0.1:1"
            << ""
            << "Sql身份验证，必须输入Sql Server 数据库登录名！" << false;
        QTest::newRow("server not listening") << "s"
                                              << "127.0.0.1:1"
                                              << "x" << bad << false;
        QTest::newRow("test server") << "s"
                                     << "@pg"
                                     << "@pg"
                                     << "测试连接成功！" << true;
    }

    void setupTestsWithoutSaving()
    {
        QFETCH(QString, mode);
        QFETCH(QString, server);
        QFETCH(QString, user);
        QFETCH(QString, message);
        QFETCH(bool, pgOnly);
        if (pgOnly && !TestDb::UsingPg())
            QSKIP("needs the test server");
        // DLtype w is stored first. After the test connection the file must still hold w and no
        // IP, because the test button never saves.
        LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("DLtype"),
                             QStringLiteral("w"));
        TLoginSetupfrm f(ClientSetupProfile());
        f.show();
        (mode == QLatin1String("s") ? f.stype : f.ftype)->click();
        f.serverip->setText(server == QLatin1String("@data") ? Paths::DataDir()
                            : server == QLatin1String("@pg") ? db->params.Server
                                                             : server);
        f.dbuser->setText(user == QLatin1String("@pg") ? db->params.User : user);
        f.dbuserpsd->setText(user == QLatin1String("@pg") ? db->params.Password : QString());
        f.BtCsClick();
        QCOMPARE(shown(), QStringList{message});
        QCOMPARE(ini(QStringLiteral("Server"), QStringLiteral("DLtype")), QStringLiteral("w"));
        QVERIFY(ini(QStringLiteral("Server"), QStringLiteral("IP")).isEmpty());
    }

    // A server the manager has not set up yet answers the test, and says
    // that it holds no account set, instead of calling the details wrong.
    void setupTellsServerWithoutAccountSets_data()
    {
        // Each case has a name, whether the catalog database exists, whether the server answers,
        // and the one message expected.
        struct Case
        {
            const char* name;
            bool catalogThere;
            bool reachable;
            const char* message;
        };
        static const Case cases[] = {
            {"catalog there", true, true, "测试连接成功！"},
            {"no catalog yet", false, true,
             "服务器连接成功，但服务器上还没有帐套，请先用帐套管理程序创建帐套！"},
            {"server not reached", false, false,
             "连接信息错误，无法连接服务器数据库，请重新配置连接参数！"},
        };
        QTest::addColumn<bool>("catalogThere");
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("message");
        for (const Case& c : cases)
            QTest::newRow(c.name) << c.catalogThere << c.reachable << QString::fromUtf8(c.message);
    }

    void setupTellsServerWithoutAccountSets()
    {
        QFETCH(bool, catalogThere);
        QFETCH(bool, reachable);
        QFETCH(QString, message);
        if (!TestDb::UsingPg())
            QSKIP("needs the test server");
        // A copy of the client profile, so changing Catalog does not touch the profile other tests
        // get.
        ServerSetupProfile profile = ClientSetupProfile();
        // A catalog name that no test creates stands for a fresh server.
        if (!catalogThere)
            profile.Catalog =
                QStringLiteral("vmnocatalog%1").arg(QCoreApplication::applicationPid());
        // Both preconditions are checked, so a leftover database of that name would fail the row
        // rather than pass it by chance.
        QVERIFY(!catalogThere || Conn::DatabaseExists(db->params, profile.Catalog));
        QVERIFY(catalogThere || !Conn::DatabaseExists(db->params, profile.Catalog));
        TLoginSetupfrm f(profile);
        f.show();
        f.stype->click();
        f.serverip->setText(reachable ? db->params.Server : QStringLiteral("127.0.0.1:1"));
        f.dbuser->setText(db->params.User);
        f.dbuserpsd->setText(db->params.Password);
        f.BtCsClick();
        QCOMPARE(shown(), QStringList{message});
    }

    // ---- account-set choice

    void choiceListsOnlySetsInUse()
    {
        // No set chosen in the file. The grid then lists what the catalog holds, and choosing a
        // row writes it to both the file and PubState.
        WriteSettings(*db, QString(), QString(), QString());
        TLoginSeldbfrm f;
        f.show();
        QVERIFY(shown().isEmpty());
        QStringList names;
        for (int r = 0; r < f.RowCount(); ++r) {
            names << f.RowDbname(r);
            // The first column numbers the rows from 1.
            QCOMPARE(f.grid->model()->index(r, 0).data().toString(), QString::number(r + 1));
        }
        QVERIFY(names.contains(db->dbname));
        QVERIFY(names.contains(carriedName));
        QVERIFY(!names.contains(stoppedName));

        const int row = names.indexOf(carriedName);
        // A cell in the second column is made current. BtentClick takes the set from the current
        // row.
        f.grid->setCurrentIndex(f.grid->model()->index(row, 1));
        f.BtentClick();
        QCOMPARE(f.IsOk, 1);
        QCOMPARE(ini(QStringLiteral("Stat"), QStringLiteral("ZtDbname")), carriedName);
        QCOMPARE(ini(QStringLiteral("Stat"), QStringLiteral("ZtAcctnum")),
                 QString::number(carriedId));
        QCOMPARE(ini(QStringLiteral("Stat"), QStringLiteral("ZtAcctname")),
                 QStringLiteral("结转帐套"));
        QCOMPARE(PubState.ZtDbname, carriedName);
        QCOMPARE(PubState.ZtAcctnum, QString::number(carriedId));
        QCOMPARE(PubState.ZtAcctname, QStringLiteral("结转帐套"));
    }

    void choiceReadsTheSettingsFileNotTheSession()
    {
        // The running session points elsewhere; the list follows the file.
        WriteSettings(*db, QString(), QString(), QString());
        // PubState points at a folder that does not exist. Rows still appear, so the list is read
        // from the settings file's server entry.
        PubState.ServerName = QStringLiteral("/nonexistent");
        PubState.DLtype = QStringLiteral("f");
        TLoginSeldbfrm f;
        f.show();
        QVERIFY(shown().isEmpty());
        QVERIFY(f.RowCount() > 0);
    }

    void choiceInEmbeddedModeIgnoresAStalePass()
    {
        // No password is used in embedded mode: a value that cannot be
        // unscrambled is left alone.
        if (TestDb::UsingPg())
            QSKIP("the embedded mode only");
        WriteSettings(*db, QString(), QString(), QString());
        LogStp().WriteString(QStringLiteral("Server"), QStringLiteral("Pass"),
                             QStringLiteral("ZZ"));
        TLoginSeldbfrm f;
        f.show();
        // Every box text is joined into the failure message, so an unexpected box is visible in
        // the log.
        QVERIFY2(shown().isEmpty(), qPrintable(shown().join('|')));
        QVERIFY(f.RowCount() > 0);
    }

    void choiceWithoutCatalog_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("server not listening")
            << "unreachable"
            << "连接信息错误，无法连接服务器数据库，请重新配置连接参数！";
        // The expected texts differ from the login dialog's for the same causes, and they are
        // matched by prefix in choiceWithoutCatalog.
        QTest::newRow("catalog without account-set table")
            << "nocatalog"
            << "所选服务器无本软件帐套信息，请联系系统管理员！";
        // A register the role may not read: what the server says, not the
        // statement.
        QTest::newRow("register that cannot be read") << "unreadable"
                                                      << "无法读取帐套登记表，无法登录！\r\r原因：";
    }

    // Points the settings at a server or folder where the register cannot be read. The choice
    // dialog must show one box, list no rows, refuse to choose, and leave the chosen set in the
    // file.
    void choiceWithoutCatalog()
    {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        if (mode != QLatin1String("unreachable") && TestDb::UsingPg())
            QSKIP("a catalog without its table exists only as an embedded data folder");
        IniFile settings = LogStp();
        const QString sec = QStringLiteral("Server");
        // Declared at function scope so its master.db still exists while the dialog reads it.
        QTemporaryDir unreadable;
        if (mode == QLatin1String("unreadable")) {
            // A register whose columns cannot be read stands for one the
            // role has no right to.
            {
                QSqlDatabase m = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), "badcat");
                m.setDatabaseName(unreadable.filePath(QStringLiteral("master.db")));
                QVERIFY(m.open());
                // A register table with only one unrelated column, so the dialog's query on its
                // real columns fails.
                QVERIFY(QSqlQuery(m).exec("CREATE TABLE DorvaneTrqLumAcct (x INTEGER)"));
                m.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("badcat"));
            settings.WriteString(sec, QStringLiteral("DLtype"), QStringLiteral("f"));
            settings.WriteString(sec, QStringLiteral("IP"), unreadable.path());
        } else if (mode == QLatin1String("unreachable")) {
            settings.WriteString(sec, QStringLiteral("DLtype"), QStringLiteral("s"));
            settings.WriteString(sec, QStringLiteral("IP"), QStringLiteral("127.0.0.1:1"));
            settings.WriteString(sec, QStringLiteral("User"), QStringLiteral("x"));
        } else {
            settings.WriteString(sec, QStringLiteral("DLtype"), QStringLiteral("f"));
            settings.WriteString(sec, QStringLiteral("IP"), emptyFolder.path());
        }
        // "keep" is written as the chosen set, so the last check can show that a failed choice
        // rewrites nothing.
        settings.WriteString(QStringLiteral("Stat"), QStringLiteral("ZtDbname"),
                             QStringLiteral("keep"));
        TLoginSeldbfrm f;
        f.show();
        QCOMPARE(shown().size(), 1);
        QVERIFY2(shown()[0].startsWith(message), qPrintable(shown()[0]));
        // The message must not show the table's name, so the failed statement's text is never put
        // in front of the operator.
        QVERIFY2(!shown()[0].contains(QStringLiteral("DorvaneTrqLumAcct")), qPrintable(shown()[0]));
        QCOMPARE(f.RowCount(), 0);
        // With no rows, the choice is refused: IsOk stays 0.
        f.BtentClick();
        QCOMPARE(f.IsOk, 0);
        QCOMPARE(ini(QStringLiteral("Stat"), QStringLiteral("ZtDbname")), QStringLiteral("keep"));
    }
};

// QTEST_MAIN creates the application object and runs TestLogin's private slots in declaration
// order. The moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
