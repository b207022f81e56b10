// The life of an account set through the administration library, on the
// back end the environment selects (embedded by default, PostgreSQL when
// VELMORA_TEST_PG is set).

#include "AcctAdminImpl.h"
#include "AcctTemplates.h"
#include "AcctWorld.h"
#include "Engine.h"
#include "Fixture.h"
#include "Paths.h"
#include "PubState.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace acctadmin;

// Registers both enums with Qt's meta-type system, so QTest data columns and QFETCH can carry
// them.
Q_DECLARE_METATYPE(acctadmin::Template)
Q_DECLARE_METATYPE(acctadmin::Status)

namespace {
QString today()
{
    // Uses the same yyyy-MM-dd text the catalog's date fields hold, so it compares directly with
    // AcctInfo dates.
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

bool pg(const AcctWorld& w)
{
    return w.db.backend() == Backend::PostgreSQL;
}

// Runs pg_dump of a database into a file (a backup made outside the manager).
bool pgDump(const ConnParams& p, const QString& dbname, const QString& file)
{
    QProcess proc;
    // PGPASSWORD lets pg_dump authenticate without prompting. With an empty password the inherited
    // environment is left unchanged.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!p.Password.isEmpty())
        env.insert(QStringLiteral("PGPASSWORD"), p.Password);
    proc.setProcessEnvironment(env);
    // -Fc writes pg_dump's custom archive format to the given file.
    proc.start(QStringLiteral("pg_dump"),
               {QStringLiteral("-h"), p.host(), QStringLiteral("-p"), QString::number(p.port()),
                QStringLiteral("-U"), p.User, QStringLiteral("-Fc"), QStringLiteral("-f"), file,
                dbname});
    // A dump that does not finish within 60 seconds, or that exits non-zero, counts as a failure.
    return proc.waitForFinished(60000) && proc.exitCode() == 0;
}
// The mode bits of a file or folder.
int modeOf(const QString& path)
{
    struct stat st;
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
    // bits. A failed stat gives -1, which never equals an expected mode.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The id of a process that has ended.
qint64 deadPid()
{
    QProcess p;
    // true exits at once. After waitForFinished the id belongs to a process that has ended and
    // been reaped, so it can serve as a dead owner in file tags.
    p.start(QStringLiteral("true"), {});
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// Whether a process has ended (a zombie nobody reaps has ended too).
bool processGone(qint64 pid)
{
    // Signal 0 only tests whether the process exists. Any failure, including a permission error,
    // counts as gone.
    if (::kill(pid_t(pid), 0) != 0)
        return true;
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return true;
    const QByteArray s = f.readAll();
    // The command name in /proc/<pid>/stat is in parentheses and may itself hold ')', so the last
    // ')' is used. The state letter follows one space later. For example, "42 (sleep) Z" gives
    // close 9 and the letter at 11.
    const int close = s.lastIndexOf(')');
    return close > 0 && s.mid(close + 2, 1) == "Z";
}

QStringList databasesLike(const AcctWorld& w, const QString& pattern)
{
    QStringList out;
    // pg_database exists only on PostgreSQL, so this helper is used only in PostgreSQL branches.
    // The regular expression is matched against each name on the client side.
    QSqlQuery q(w.admin->Catalog());
    q.exec(QStringLiteral("SELECT datname FROM pg_database"));
    const QRegularExpression re(pattern);
    while (q.next())
        if (re.match(q.value(0).toString()).hasMatch())
            out << q.value(0).toString();
    return out;
}
} // namespace

// Each slot builds its own AcctWorld, so every test starts from new sets and cleans them up when
// the world goes out of scope. Data-driven slots run once per row of their _data function.
class TstAcctAdmin : public QObject
{
    Q_OBJECT
private slots:
    void createFromTemplate_data();
    void createFromTemplate();
    void createRefused_data();
    void createRefused();
    void missingTemplateThatCannotBeBuilt();
    void outdatedTemplateIsReplaced();
    void failedCreateLeavesNothing();
    void nextIndexnumIsMaxPlusOne();
    void registerCandidatesAndRegister();
    void stopAndReenable();
    void saveProperties();
    void backupChangeRestore();
    void backupOfALongName_data();
    void backupOfALongName();
    void backupOfANameWithASlash();
    void restoreRefusesBadFiles_data();
    void restoreRefusesBadFiles();
    void restoreAndDeleteRefusedWhileConnected();
    void shrink();
    void rebuild_data();
    void rebuild();
    void rebuildIsAllOrNothing();
    void rebuildClearsTheBooks_data();
    void rebuildClearsTheBooks();
    void deleteRemovesDatabaseThenRow();
    void failedDeleteKeepsRow();
    void sessionLocks();
    void filesAreOwnerOnly();
    void leftoversOfKilledOperationsRemoved();
    void backupPartsRemovedAtStart();
    void backupKeptWhenItsDateCannotBeRecorded();
    void toolsDieWithTheManager();
    void longestNameBacksUpAndRestores();
    void restoreOfAnotherSetsBackup_data();
    void restoreOfAnotherSetsBackup();
};

void TstAcctAdmin::createFromTemplate_data()
{
    QTest::addColumn<Template>("kind");
    // style is the IsStyle flag the catalog row must show. Only the sample template sets it.
    QTest::addColumn<bool>("style");
    QTest::addColumn<QString>("faren"); // a demo value only the sample has
    QTest::newRow("empty") << Template::Empty << false << QString();
    QTest::newRow("sample") << Template::Sample << true << QStringLiteral("王明");
}

void TstAcctAdmin::createFromTemplate()
{
    QFETCH(Template, kind);
    QFETCH(bool, style);
    QFETCH(QString, faren);
    AcctWorld w;
    // The requested creation date comes from AcctWorld::Create, so CreateDate is checked against
    // that date, while InDate must be the day the test runs.
    const AcctInfo row = w.Create(kind, QStringLiteral("新帐套"));
    QVERIFY(row.Autoid > 0);
    QCOMPARE(row.AcctName, QStringLiteral("新帐套"));
    QCOMPARE(row.CreateDate, QStringLiteral("2024-03-01"));
    QCOMPARE(row.InDate, today());
    QCOMPARE(row.Version, QStringLiteral("1304"));
    QCOMPARE(row.IsStyle, style);
    QCOMPARE(row.Statenum, 1);
    QCOMPARE(row.Statename, QStringLiteral("正常"));
    QVERIFY(!row.Isstop);
    QVERIFY(row.Indexnum > 0);
    QCOMPARE(row.Groupname, QStringLiteral("甲公司"));
    QVERIFY(w.admin->DatabaseExists(row.Dbname));

    // The account set itself carries the company data and today's date.
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Groupname FROM Sys_Setup WHERE Autoid = 1").toString(),
             QStringLiteral("甲公司"));
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Tel FROM Sys_Setup WHERE Autoid = 1").toString(),
             QStringLiteral("010-1234"));
    // Unlike the catalog row, Sys_Setup in the set records today as its creation date, not the
    // requested one. DateText turns the driver's value into text for the comparison.
    QCOMPARE(DateText(w.Scalar(row.Dbname, "SELECT CreateDate FROM Sys_Setup WHERE Autoid = 1")),
             today());
    QCOMPARE(w.Scalar(row.Dbname, "SELECT faren FROM Sys_Setup WHERE Autoid = 1").toString(),
             faren);

    // A client lists it and logs in as Admin with the empty password.
    QVERIFY(w.ClientList().contains(row.Dbname));
    // The client's data module connects to whichever set PubState.ZtDbname names, so that global
    // must be set before ConnectMain.
    PubState.ZtDbname = row.Dbname;
    TDmFrm dm;
    QVERIFY2(dm.ConnectMain(), qPrintable(dm.LastError()));
    QSqlQuery q(dm.ADOConnMain);
    QVERIFY(q.exec("SELECT UserPsd FROM Sys_Users WHERE Username = 'admin'"));
    QVERIFY(q.next());
    QVERIFY(q.value(0).toString().isEmpty());
    QVERIFY(q.exec("SELECT count(*) FROM Sys_UserMod WHERE Username = 'Admin'"));
    // Admin must own at least one module right, or a client logging in as Admin could open
    // nothing.
    QVERIFY(q.next() && q.value(0).toInt() > 0);
}

void TstAcctAdmin::createRefused_data()
{
    QTest::addColumn<QString>("name"); // "=taken" and "=server" stand for prepared names
    QTest::addColumn<bool>("badFolder");
    QTest::addColumn<Status>("expected");
    // Each row gives a name, whether to point at a missing folder, and the status Create must
    // return. The first four rows break the name rules: empty, a leading digit, an underscore and
    // a quote.
    QTest::newRow("empty") << QString() << false << Status::InvalidName;
    QTest::newRow("digit first") << QStringLiteral("1abc") << false << Status::InvalidName;
    QTest::newRow("underscore") << QStringLiteral("ab_c") << false << Status::InvalidName;
    QTest::newRow("quote") << QStringLiteral("a\"b") << false << Status::InvalidName;
    QTest::newRow("in catalog, other case")
        << QStringLiteral("=taken") << false << Status::NameInCatalog;
    QTest::newRow("on server only") << QStringLiteral("=server") << false << Status::NameOnServer;
    // "=new" gives a valid, unused name, so only the folder can cause the refusal.
    QTest::newRow("missing folder") << QStringLiteral("=new") << true << Status::BadFolder;
}

void TstAcctAdmin::createRefused()
{
    QFETCH(QString, name);
    QFETCH(bool, badFolder);
    QFETCH(Status, expected);
    AcctWorld w;
    if (badFolder && pg(w))
        QSKIP("PostgreSQL keeps its files itself");
    // Tokens are resolved only once the world exists, because "=taken" and "=server" create a set
    // or a database in it.
    name = w.CaseName(name);
    // Counting rows before and after, instead of expecting zero, handles "=taken", which already
    // has a row, and other tests sharing a PostgreSQL catalog.
    const int rowsBefore = w.RowsNamed(name);
    NewAccountSet req;
    req.Dbname = name;
    req.AcctName = QStringLiteral("x");
    req.CreateDate = QDate::currentDate();
    if (badFolder)
        req.Folder = w.db.root + "/no/such/folder";
    const OpResult r = w.admin->Create(req);
    QCOMPARE(r.status, expected);
    QCOMPARE(w.RowsNamed(name), rowsBefore);
    if (badFolder)
        QVERIFY(!QFile::exists(req.Folder + "/" + name + ".db"));
}

void TstAcctAdmin::missingTemplateThatCannotBeBuilt()
{
    AcctWorld w;
    if (pg(w))
        QSKIP("embedded template folder");
    QVERIFY(w.BlockTemplateFolder());
    NewAccountSet req;
    req.Dbname = w.NewName();
    req.AcctName = QStringLiteral("x");
    // With no template there is nothing to copy, so Create reports TemplateMissing and makes
    // neither a database nor a catalog row. The empty List() assumes this embedded world's catalog
    // holds no other set.
    QCOMPARE(w.admin->Create(req).status, Status::TemplateMissing);
    QVERIFY(!w.admin->DatabaseExists(req.Dbname));
    QVERIFY(w.admin->List().empty());
}

void TstAcctAdmin::outdatedTemplateIsReplaced()
{
    AcctWorld w;
    if (pg(w))
        QSKIP("embedded template files");
    // The cast is valid only because PostgreSQL returned above: this test treats the embedded
    // admin as a SqliteAcctAdmin.
    auto* sq = static_cast<SqliteAcctAdmin*>(w.admin.get());
    QDir().mkpath(sq->TemplateFolder());
    // Two empty files whose suffix is not the current fingerprint: one with the empty template's
    // prefix and one with the sample template's prefix.
    const QString stale = sq->TemplateFolder() + "/DorvaneTrqLum_000000000000.db";
    const QString otherKind = sq->TemplateFolder() + "/SempleDorvaneTrqLum_000000000000.db";
    for (const QString& f : {stale, otherKind}) {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A file with a foreign suffix must not count as ready. EnsureTemplate then builds a current
    // one and removes only stale files of its own kind.
    QVERIFY(!sq->TemplateReady(Template::Empty));
    QVERIFY(sq->EnsureTemplate(Template::Empty).ok());
    QVERIFY(sq->TemplateReady(Template::Empty));
    QVERIFY(!QFile::exists(stale));
    QVERIFY(QFile::exists(otherKind)); // the other template is left to its own rebuild
    QVERIFY(
        sq->TemplateFile(Template::Empty).contains(AcctTemplates::Fingerprint(Backend::SQLite)));
}

void TstAcctAdmin::failedCreateLeavesNothing()
{
    AcctWorld w;
    if (pg(w))
        QSKIP("spoils an embedded template file");
    auto* sq = static_cast<SqliteAcctAdmin*>(w.admin.get());
    // The template is built first, so that the spoiling below edits the very file Create will
    // copy.
    QVERIFY(sq->EnsureTemplate(Template::Empty).ok());
    // A template without its options table: the copy is made, the stamp fails.
    {
        const QString c = "spoil-template";
        QVERIFY(Conn::OpenSqliteFile(sq->TemplateFile(Template::Empty), c));
        QSqlQuery q(QSqlDatabase::database(c, false));
        QVERIFY(q.exec("DROP TABLE Sys_Setup"));
        // finish() releases the statement before the connection is closed and removed.
        q.finish();
        Conn::Close(c);
    }
    NewAccountSet req;
    req.Dbname = w.NewName();
    req.AcctName = QStringLiteral("x");
    // Create copies the spoiled template and then fails writing Sys_Setup. Both the copied
    // database and the catalog row must be gone afterwards.
    QCOMPARE(w.admin->Create(req).status, Status::Failed);
    QVERIFY(!w.admin->DatabaseExists(req.Dbname));
    QCOMPARE(w.RowsNamed(req.Dbname), 0);
}

void TstAcctAdmin::nextIndexnumIsMaxPlusOne()
{
    AcctWorld w;
    // base sits 100 above anything numbered so far, so the row inserted below holds the maximum.
    const int base = w.admin->NextIndexnum() + 100;
    // A numbered row and a registered row (NULL Indexnum) inserted last: the
    // NULL does not hide the maximum.
    Schema::AcctRow numbered;
    numbered.Dbname = w.NewName();
    numbered.AcctName = QStringLiteral("n");
    numbered.Indexnum = base;
    QVERIFY(Schema::RegisterAccountSet(w.admin->Catalog(), numbered) > 0);
    Schema::AcctRow registered;
    registered.Dbname = w.NewName();
    registered.AcctName = QStringLiteral("r");
    // A row registered without an Indexnum is stored with NULL there and is inserted after the
    // numbered one.
    QVERIFY(Schema::RegisterAccountSet(w.admin->Catalog(), registered) > 0);
    if (pg(w)) {
        // Other tests may number rows on the shared server meanwhile.
        QVERIFY(w.admin->NextIndexnum() > base);
    } else {
        // For example, with base 150 the next number must be 151 even though the last row inserted
        // has NULL. On a shared server other tests may have gone higher, hence only "> base"
        // there.
        QCOMPARE(w.admin->NextIndexnum(), base + 1);
    }
    // Create takes its number from the same maximum, so its Indexnum also lands above base.
    const AcctInfo made = w.Create();
    QVERIFY(made.Indexnum > base);
}

void TstAcctAdmin::registerCandidatesAndRegister()
{
    AcctWorld w;
    // Ours but not in the catalog (made by hand, catalog row lost); two of
    // them, so that the list goes on after the first.
    const QString ours = w.NewName();
    const QString ours2 = w.NewName();
    for (const QString& name : {ours, ours2}) {
        // Each database is created empty, opened once through Exec, and then given the account-set
        // schema over its own connection.
        QVERIFY(Conn::CreateDatabase(w.db.params, name));
        QVERIFY(w.Exec(name, "SELECT 1")); // opens it
        const QString c = "build-" + name;
        QVERIFY(Conn::OpenAccountSet(w.db.params, name, c));
        QVERIFY(Schema::CreateAccountSet(QSqlDatabase::database(c, false)));
        Conn::Close(c);
    }
    // Foreign: no Sys_Version; another system's mark.
    const QString foreign = w.NewName();
    QVERIFY(Conn::CreateDatabase(w.db.params, foreign));
    QVERIFY(w.Exec(foreign, "CREATE TABLE Other (a INTEGER)"));
    const QString otherMark = w.NewName();
    QVERIFY(Conn::CreateDatabase(w.db.params, otherMark));
    // The table has the right shape and version but a different sysname, so the version alone must
    // not make a database a candidate.
    QVERIFY(w.Exec(otherMark, "CREATE TABLE Sys_Version (SysVernum TEXT, sysname TEXT)"));
    QVERIFY(w.Exec(otherMark, "INSERT INTO Sys_Version VALUES ('1304', 'SomethingElse')"));
    const AcctInfo listed = w.Create();

    const QStringList candidates = w.admin->RegisterCandidates();
    QVERIFY(candidates.contains(ours));
    QVERIFY(candidates.contains(ours2));
    QVERIFY(!candidates.contains(foreign));
    QVERIFY(!candidates.contains(otherMark));
    QVERIFY(!candidates.contains(listed.Dbname));
    QVERIFY(!candidates.contains(QStringLiteral("master")));
    // Template databases must never be offered for registration, whatever else they hold.
    for (const QString& c : candidates)
        QVERIFY2(!AcctTemplates::IsTemplateName(c), qPrintable(c));

    int id = 0;
    // Only the company name is given; the telephone and address stay empty.
    const OpResult r = w.admin->Register(ours, QStringLiteral("找回的帐套"),
                                         {QStringLiteral("乙公司"), {}, {}}, &id);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    const AcctInfo row = w.Row(id);
    QCOMPARE(row.Dbname, ours);
    // A registered set differs from a created one: Indexnum 0, no DBPath and no InDate, and
    // CreateDate is the registration day.
    QCOMPARE(row.Indexnum, 0);
    QVERIFY(row.DBPath.isEmpty());
    QVERIFY(row.InDate.isEmpty());
    QCOMPARE(row.CreateDate, today());
    QCOMPARE(row.Version, QStringLiteral("1304"));
    QVERIFY(!row.IsStyle);
    QCOMPARE(w.Scalar(ours, "SELECT Groupname FROM Sys_Setup WHERE Autoid = 1").toString(),
             QStringLiteral("乙公司"));
    // A registered set leaves the candidate list. Registering it again, or registering the foreign
    // database, is refused with the statuses below.
    QVERIFY(!w.admin->RegisterCandidates().contains(ours));
    QCOMPARE(w.admin->Register(ours, QStringLiteral("again"), {}).status, Status::NameInCatalog);
    QCOMPARE(w.admin->Register(foreign, QStringLiteral("f"), {}).status, Status::NotFound);
}

void TstAcctAdmin::stopAndReenable()
{
    AcctWorld w;
    const AcctInfo row = w.Create();
    // Stopping sets Statenum 3 and Isstop, which hides the set from ClientList because that list
    // filters on Statenum<>3.
    QVERIFY(w.admin->SetStopped(row.Autoid, true).ok());
    AcctInfo r = w.Row(row.Autoid);
    QCOMPARE(r.Statenum, 3);
    QCOMPARE(r.Statename, QStringLiteral("停用"));
    QVERIFY(r.Isstop);
    QVERIFY(!w.ClientList().contains(row.Dbname));
    // Stopping keeps the database usable for the manager.
    QVERIFY(w.admin->ConnectedUsers(r) == 0);

    // Re-enabling restores state 1 and brings the set back into the client list.
    QVERIFY(w.admin->SetStopped(row.Autoid, false).ok());
    r = w.Row(row.Autoid);
    QCOMPARE(r.Statenum, 1);
    QCOMPARE(r.Statename, QStringLiteral("正常"));
    QVERIFY(!r.Isstop);
    QVERIFY(w.ClientList().contains(row.Dbname));
    // An Autoid that has no catalog row gives NotFound.
    QCOMPARE(w.admin->SetStopped(999999, true).status, Status::NotFound);
}

void TstAcctAdmin::saveProperties()
{
    AcctWorld w;
    const AcctInfo row = w.Create();
    // The new name is stored trimmed of spaces. An empty company clears Groupname both in the
    // catalog row and in Sys_Setup.
    QVERIFY(w.admin->SaveProperties(row.Autoid, QStringLiteral(" 改名 "), {}).ok());
    const AcctInfo r = w.Row(row.Autoid);
    QCOMPARE(r.AcctName, QStringLiteral("改名"));
    QVERIFY(r.Groupname.isEmpty());
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Groupname FROM Sys_Setup WHERE Autoid = 1").toString(),
             QString());
    // The creation date of the account set is not touched by a save.
    QCOMPARE(DateText(w.Scalar(row.Dbname, "SELECT CreateDate FROM Sys_Setup WHERE Autoid = 1")),
             today());

    // An account set that cannot be reached changes nothing, not even the row.
    AcctInfo gone = r;
    // Dropping the database makes the set unreachable. The failed save must leave the catalog name
    // from the previous save in place.
    Conn::DropDatabase(w.db.params, row.Dbname);
    QVERIFY(!w.admin->SaveProperties(row.Autoid, QStringLiteral("新名"), {}).ok());
    QCOMPARE(w.Row(row.Autoid).AcctName, QStringLiteral("改名"));
}

void TstAcctAdmin::backupChangeRestore()
{
    AcctWorld w;
    const AcctInfo row = w.Create();
    QVERIFY(row.LastBackup.isEmpty());
    // ProposedBackupName joins the set name and the date as yyyyMMdd, and BackupFileName adds the
    // folder and .bak. With the default name and 6 May 2024 this gives the name plus
    // "-20240506.bak".
    const QString file =
        BackupFileName(w.db.root, ProposedBackupName(row.AcctName, QDate(2024, 5, 6), false));
    QCOMPARE(QFileInfo(file).fileName(), QStringLiteral("测试公司-20240506.bak"));
    // A successful backup records today in the row's LastBackup.
    const OpResult b = w.admin->Backup(row, file);
    QVERIFY2(b.ok(), qPrintable(b.detail));
    QVERIFY(QFileInfo(file).size() > 0);
    QCOMPARE(w.Row(row.Autoid).LastBackup, today());
    // No temporary file is left beside it.
    QCOMPARE(
        QDir(w.db.root).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden).size(),
        0);

    // Both changes come after the backup, so the restore must undo them: the original company name
    // returns and the log row is gone.
    QVERIFY(w.Exec(row.Dbname, "UPDATE Sys_Setup SET Groupname = ? WHERE Autoid = 1",
                   {QStringLiteral("改过")}));
    QVERIFY(w.Exec(row.Dbname, "INSERT INTO Sys_logs (Username, Rem) VALUES (?, ?)",
                   {QStringLiteral("Admin"), QStringLiteral("after backup")}));
    const OpResult r = w.admin->Restore(row, file);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Groupname FROM Sys_Setup WHERE Autoid = 1").toString(),
             QStringLiteral("甲公司"));
    QCOMPARE(w.Scalar(row.Dbname, "SELECT count(*) FROM Sys_logs").toInt(), 0);
    // The restored account set works for a client and keeps its catalog row.
    QVERIFY(w.Exec(row.Dbname, "INSERT INTO Sys_logs (Username, Rem) VALUES (?, ?)",
                   {QStringLiteral("Admin"), QStringLiteral("after restore")}));
    QCOMPARE(w.Row(row.Autoid).Dbname, row.Dbname);

    // A second backup of the same name replaces the first one whole.
    QVERIFY(w.admin->Backup(row, file).ok());
    // CheckBackup validates the file that replaced the earlier backup of the same name.
    QVERIFY(w.admin->CheckBackup(file).ok());
    // A folder that does not exist fails and leaves the row as it was.
    ExecSqlOn(w.admin->Catalog(), "UPDATE DorvaneTrqLumAcct SET lastBackup = NULL WHERE Autoid = ?",
              {row.Autoid});
    QVERIFY(!w.admin->Backup(row, w.db.root + "/missing/x.bak").ok());
    QVERIFY(w.Row(row.Autoid).LastBackup.isEmpty());
}

void TstAcctAdmin::backupOfALongName_data()
{
    QTest::addColumn<QString>("acctName");
    QTest::addColumn<bool>("beforeRebuild");
    // Twenty repeats, cut to 300 characters, put both quote kinds, ';' and '--' between Chinese
    // words in the name.
    const QString mixed =
        QStringLiteral("华东\"长江\"贸易'联合';--有限公司").repeated(20).left(300);
    QTest::newRow("quotes, ;-- and Chinese") << mixed << false;
    QTest::newRow("before a rebuild") << mixed << true;
    // Four bytes each, two UTF-16 units: the cut never splits one.
    QTest::newRow("beyond the basic plane") << QStringLiteral("𠀀").repeated(150) << false;
}

// A name of a few hundred characters (the properties take any length): the
// proposed file name is cut to what the file system takes, keeping its date,
// and the set is backed up and restored under it.
void TstAcctAdmin::backupOfALongName()
{
    QFETCH(QString, acctName);
    QFETCH(bool, beforeRebuild);
    AcctWorld w;
    const AcctInfo row = w.Create(Template::Empty, acctName);
    QCOMPARE(row.AcctName, acctName);
    // beforeRebuild appends a marker after the date, as the expected tail shows.
    const QString name = ProposedBackupName(row.AcctName, QDate(2024, 5, 6), beforeRebuild);
    const QString tail =
        beforeRebuild ? QStringLiteral("-20240506重建前") : QStringLiteral("-20240506");
    QVERIFY2(name.endsWith(tail), qPrintable(name));
    // kept is what remains of the set name after the cut. It must be a prefix of the original and
    // still longer than 50 characters.
    const QString kept = name.chopped(tail.size());
    QVERIFY2(kept.size() > 50 && acctName.startsWith(kept), qPrintable(kept));
    // A cut through a surrogate pair would not survive the UTF-8 round trip unchanged, so equality
    // shows that only whole characters were kept.
    QCOMPARE(QString::fromUtf8(kept.toUtf8()), kept); // whole characters
    const QString file = BackupFileName(w.db.root, name);
    QVERIFY(file.endsWith(QStringLiteral(".bak")));
    // Cut only as far as needed: one more character would not fit.
    const qsizetype bytes = QFileInfo(file).fileName().toUtf8().size();
    // 255 bytes is the usual file name limit. The lower bound holds because a UTF-8 character
    // takes at most 4 bytes: at 251 bytes or fewer, one more character could still have fitted.
    QVERIFY2(bytes <= 255 && bytes > 251, qPrintable(QString::number(bytes)));

    const OpResult b = w.admin->Backup(row, file);
    QVERIFY2(b.ok(), qPrintable(b.detail));
    QVERIFY(QFileInfo(file).size() > 0);
    // The same check for leftover .part files as in backupChangeRestore, done with a substring
    // filter instead of a wildcard.
    QCOMPARE(QDir(w.db.root).entryList(QDir::Files | QDir::Hidden).filter(".part").size(), 0);
    QVERIFY(w.Exec(row.Dbname, "UPDATE Sys_Setup SET Groupname = ? WHERE Autoid = 1",
                   {QStringLiteral("改过")}));
    const OpResult r = w.admin->Restore(row, file);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Groupname FROM Sys_Setup WHERE Autoid = 1").toString(),
             QStringLiteral("甲公司"));
    // The long name survives the restore unchanged in the catalog row.
    QCOMPARE(w.Row(row.Autoid).AcctName, acctName);
}

// A name may hold a slash, which a file name may not: the proposed name
// keeps the backup in the chosen folder.
void TstAcctAdmin::backupOfANameWithASlash()
{
    AcctWorld w;
    const AcctInfo row = w.Create(Template::Empty, QStringLiteral("华东/华南贸易"));
    const QString name = ProposedBackupName(row.AcctName, QDate(2024, 5, 6), false);
    // The slash becomes an underscore, so the name stays a single path component.
    QCOMPARE(name, QStringLiteral("华东_华南贸易-20240506"));
    const QString file = BackupFileName(w.db.root, name);
    // The backup file's folder must be the chosen root itself, not a subfolder that the slash
    // would have created.
    QCOMPARE(QFileInfo(file).absolutePath(), QFileInfo(w.db.root).absoluteFilePath());
    const OpResult b = w.admin->Backup(row, file);
    QVERIFY2(b.ok(), qPrintable(b.detail));
}

void TstAcctAdmin::restoreRefusesBadFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing file") << QStringLiteral("missing");
    QTest::newRow("not a backup") << QStringLiteral("garbage");
    QTest::newRow("truncated backup") << QStringLiteral("truncated");
    QTest::newRow("backup of another system") << QStringLiteral("foreign");
}

void TstAcctAdmin::restoreRefusesBadFiles()
{
    QFETCH(QString, kind);
    AcctWorld w;
    const AcctInfo row = w.Create();
    // A real backup is made first, both to truncate it below and so that the data changed
    // afterwards shows whether any restore happened.
    const QString good = w.db.root + "/good.bak";
    QVERIFY(w.admin->Backup(row, good).ok());
    QVERIFY(w.Exec(row.Dbname, "UPDATE Sys_Setup SET Groupname = ? WHERE Autoid = 1",
                   {QStringLiteral("现在的数据")}));

    const QString bad = w.db.root + "/bad.bak";
    if (kind == QLatin1String("garbage")) {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 8 KiB of one repeated byte: a file of the right size range but no backup format.
        f.write(QByteArray(8192, 'x'));
    } else if (kind == QLatin1String("truncated")) {
        QFile in(good);
        QVERIFY(in.open(QIODevice::ReadOnly));
        const QByteArray all = in.readAll();
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Two thirds of a real backup: it starts correctly but ends early.
        f.write(all.left(all.size() * 2 / 3));
    } else if (kind == QLatin1String("foreign")) {
        // A database without the account-set schema, saved in the same form as a real backup on
        // each back end.
        const QString other = w.NewName();
        QVERIFY(Conn::CreateDatabase(w.db.params, other));
        QVERIFY(w.Exec(other, "CREATE TABLE Goods (Name TEXT)"));
        if (pg(w)) {
            QVERIFY(pgDump(w.db.params, other, bad));
        } else {
            // On the embedded back end the other database's file is copied as is.
            QVERIFY(QFile::copy(Conn::AccountSetFile(w.db.params, other), bad));
        }
    }
    const OpResult r = w.admin->Restore(row, bad);
    // Every bad file is refused with BadBackup, and the data changed after the good backup stays
    // untouched.
    QCOMPARE(r.status, Status::BadBackup);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Groupname FROM Sys_Setup WHERE Autoid = 1").toString(),
             QStringLiteral("现在的数据"));
    // No half-restored database or file is left behind.
    if (pg(w)) {
        QSqlQuery q(w.admin->Catalog());
        q.prepare("SELECT count(*) FROM pg_database WHERE datname LIKE ?");
        // The backslash escapes '_' in LIKE, so for a set named acct1 the pattern matches acct1_
        // followed by anything: the work databases a restore could leave.
        q.addBindValue(row.Dbname + "\\_%");
        QVERIFY(q.exec() && q.next());
        QCOMPARE(q.value(0).toInt(), 0);
    } else {
        // On the embedded back end, no file whose name contains "restore" may remain, hidden ones
        // included.
        const QStringList left =
            QDir(Paths::DataDir()).entryList({"*restore*"}, QDir::Files | QDir::Hidden);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(',')));
    }
}

void TstAcctAdmin::restoreAndDeleteRefusedWhileConnected()
{
    AcctWorld w;
    const AcctInfo row = w.Create();
    const QString file = w.db.root + "/b.bak";
    QVERIFY(w.admin->Backup(row, file).ok());
    // The telephone is changed after the backup, so a restore that slipped through would show up
    // as a changed value.
    QVERIFY(w.Exec(row.Dbname, "UPDATE Sys_Setup SET Tel = ? WHERE Autoid = 1",
                   {QStringLiteral("999")}));

    // A client logged in: its session lock (embedded) and its connection.
    std::unique_ptr<SessionLock> session = TakeClientSession(w.db.params, row.Dbname);
    QVERIFY(session);
    QVERIFY(w.OpenClient(row.Dbname, "client-1"));
    // The session lock and the open connection together make one connected user.
    QCOMPARE(w.admin->ConnectedUsers(row), 1);

    // A restore and a non-forced delete are both refused, and each reports the number of users in
    // the way.
    OpResult r = w.admin->Restore(row, file);
    QCOMPARE(r.status, Status::InUse);
    QCOMPARE(r.users, 1);
    r = w.admin->Delete(row, false);
    QCOMPARE(r.status, Status::InUse);
    QCOMPARE(r.users, 1);
    // A rebuild would clear the books under the client: refused the same way.
    QVERIFY(w.Exec(row.Dbname, "INSERT INTO Sys_Users (Username, Usermod, Isstop) VALUES (?, 1, 0)",
                   {QStringLiteral("Clerk")}));
    r = w.admin->Rebuild(row, ClearAll);
    QCOMPARE(r.status, Status::InUse);
    QCOMPARE(r.users, 1);
    QCOMPARE(
        w.Scalar(row.Dbname, "SELECT count(*) FROM Sys_Users WHERE Username = 'Clerk'").toInt(), 1);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Tel FROM Sys_Setup WHERE Autoid = 1").toString(),
             QStringLiteral("999"));
    // FindRow accepts nullptr when only existence matters.
    QVERIFY(w.admin->FindRow(row.Autoid, nullptr));
    QVERIFY(w.admin->DatabaseExists(row.Dbname));

    if (w.admin->CanForceDisconnect()) {
        // The server ends the client's session and drops the database.
        QVERIFY(w.admin->Delete(row, true).ok());
        QVERIFY(!w.admin->DatabaseExists(row.Dbname));
        QVERIFY(!w.admin->FindRow(row.Autoid, nullptr));
    } else {
        // An embedded client cannot be sent away: forced or not, it refuses.
        QCOMPARE(w.admin->Delete(row, true).status, Status::InUse);
        QVERIFY(w.admin->DatabaseExists(row.Dbname));
        // Both the connection and the session lock must go before the count drops to 0.
        Conn::Close("client-1");
        session.reset();
        QCOMPARE(w.admin->ConnectedUsers(row), 0);
        // While a rebuild runs no client comes in.
        QVERIFY(w.admin->Rebuild(row, ClearAll).ok());
        QVERIFY(w.admin->Restore(row, file).ok());
        // "010-1234" is the telephone AcctWorld::Create stored, so the restore replaced the "999"
        // written after the backup.
        QCOMPARE(w.Scalar(row.Dbname, "SELECT Tel FROM Sys_Setup WHERE Autoid = 1").toString(),
                 QStringLiteral("010-1234"));
    }
}

void TstAcctAdmin::shrink()
{
    AcctWorld w;
    const AcctInfo row = w.Create();
    // 200 rows of 500 characters each, about 100 KB, are written and then deleted, leaving free
    // space to reclaim.
    for (int i = 0; i < 200; ++i)
        QVERIFY(w.Exec(row.Dbname, "INSERT INTO Sys_logs (Username, Rem) VALUES (?, ?)",
                       {QStringLiteral("Admin"), QString(500, QLatin1Char('x'))}));
    QVERIFY(w.Exec(row.Dbname, "DELETE FROM Sys_logs"));
    const OpResult r = w.admin->Shrink(row);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    if (!pg(w)) {
        const QString file = Conn::AccountSetFile(w.db.params, row.Dbname);
        // On the embedded back end a shrink leaves the write-ahead log file empty.
        QCOMPARE(QFileInfo(file + "-wal").size(), 0);
    }
    QVERIFY(w.OpenClient(row.Dbname, "client-shrink"));
    // With a client connected, PostgreSQL refuses the shrink as in use, while the embedded back
    // end still performs it.
    const OpResult busy = w.admin->Shrink(row);
    if (pg(w)) {
        QCOMPARE(busy.status, Status::InUse);
        QCOMPARE(busy.users, 1);
    } else {
        QVERIFY(busy.ok());
    }
}

void TstAcctAdmin::rebuild_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("clerkKept");
    // The level is carried as an int. Only ClearAll is expected to remove a user added to the set.
    QTest::newRow("business data") << int(KeepMasterAndOpening) << true;
    QTest::newRow("business and opening data") << int(KeepMaster) << true;
    QTest::newRow("everything") << int(ClearAll) << false;
}

// Sys_Table lists the tables a level empties; while the schema has no such
// table yet the test brings its own, naming the log (business data here) and
// a name that is not a table of the system.
static void prepareRebuild(AcctWorld& w, const QString& dbname)
{
    // Sys_Table is created only when the schema does not already have it. Otherwise the schema's
    // own table receives the two rows below.
    if (!Schema::FindTable(Schema::Db::AccountSet, "Sys_Table")) {
        QVERIFY(w.Exec(dbname, "CREATE TABLE Sys_Table (Autoid INTEGER, Tabname TEXT, "
                               "Modtype TEXT, Cj1 SMALLINT, Cj2 SMALLINT)"));
    }
    // The table name is padded with spaces; the rebuild must still find Sys_logs.
    QVERIFY(w.Exec(dbname,
                   "INSERT INTO Sys_Table (Autoid, Tabname, Modtype, Cj1, Cj2) "
                   "VALUES (1001, ?, 'T', 1, 1)",
                   {QStringLiteral(" Sys_logs ")}));
    // An entry that is not a table and holds a statement. Sys_Setup must survive it, which the
    // rebuild test checks through the company name.
    QVERIFY(w.Exec(dbname,
                   "INSERT INTO Sys_Table (Autoid, Tabname, Modtype, Cj1, Cj2) "
                   "VALUES (1002, ?, 'T', 1, 1)",
                   {QStringLiteral("Sys_Users; DROP TABLE Sys_Setup")}));
    // Three log rows, the count rebuildIsAllOrNothing expects to find again after a failed
    // rebuild.
    for (int i = 0; i < 3; ++i)
        QVERIFY(w.Exec(dbname, "INSERT INTO Sys_logs (Username, Rem) VALUES (?, ?)",
                       {QStringLiteral("Admin"), QStringLiteral("bill")}));
    QVERIFY(w.Exec(dbname, "INSERT INTO Sys_Users (Username, Usermod, Isstop) VALUES (?, 1, 0)",
                   {QStringLiteral("Clerk")}));
    QVERIFY(w.Exec(dbname, "INSERT INTO Sys_UserMod (Username, Modtype) VALUES (?, ?)",
                   {QStringLiteral("Clerk"), QStringLiteral("z_goods")}));
    // Sets the state flags and dates that every rebuild level must reset.
    QVERIFY(w.Exec(dbname,
                   "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = ?, NowDate = ? "
                   "WHERE Autoid = 1",
                   {QStringLiteral("2024-01-01"), QStringLiteral("2024-02-01")}));
}

void TstAcctAdmin::rebuild()
{
    QFETCH(int, level);
    QFETCH(bool, clerkKept);
    AcctWorld w;
    const AcctInfo row = w.Create();
    prepareRebuild(w, row.Dbname);
    // QVERIFY in a helper returns only from the helper, so the test checks the failure flag itself
    // before going on.
    if (QTest::currentTestFailed())
        return;
    // Starting at -1 shows whether Rebuild wrote the elapsed time at all.
    double seconds = -1;
    const OpResult r = w.admin->Rebuild(row, level, &seconds);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QVERIFY(seconds >= 0);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT count(*) FROM Sys_logs").toInt(), 0);
    // The emptied table numbers from 1 again.
    QVERIFY(
        w.Exec(row.Dbname, "INSERT INTO Sys_logs (Username) VALUES (?)", {QStringLiteral("x")}));
    // After the rebuild the emptied table numbers its rows from 1 again.
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Autoid FROM Sys_logs").toInt(), 1);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT IsSysStat FROM Sys_Setup WHERE Autoid = 1").toInt(), 0);
    QVERIFY(w.Scalar(row.Dbname, "SELECT StatDate FROM Sys_Setup WHERE Autoid = 1").isNull());
    QVERIFY(w.Scalar(row.Dbname, "SELECT NowDate FROM Sys_Setup WHERE Autoid = 1").isNull());
    // The Admin user and its rights survive every level.
    QCOMPARE(
        w.Scalar(row.Dbname, "SELECT count(*) FROM Sys_Users WHERE Username = 'Admin'").toInt(), 1);
    QVERIFY(
        w.Scalar(row.Dbname, "SELECT count(*) FROM Sys_UserMod WHERE Username = 'Admin'").toInt() >
        0);
    QCOMPARE(
        w.Scalar(row.Dbname, "SELECT count(*) FROM Sys_Users WHERE Username = 'Clerk'").toInt(),
        clerkKept ? 1 : 0);
    QCOMPARE(
        w.Scalar(row.Dbname, "SELECT count(*) FROM Sys_UserMod WHERE Username = 'Clerk'").toInt(),
        clerkKept ? 1 : 0);
    // The company data and the catalog row stay.
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Groupname FROM Sys_Setup WHERE Autoid = 1").toString(),
             QStringLiteral("甲公司"));
    // The catalog row's state and name are not touched by a rebuild.
    const AcctInfo after = w.Row(row.Autoid);
    QCOMPARE(after.Statenum, row.Statenum);
    QCOMPARE(after.AcctName, row.AcctName);
}

void TstAcctAdmin::rebuildIsAllOrNothing()
{
    AcctWorld w;
    const AcctInfo row = w.Create();
    prepareRebuild(w, row.Dbname);
    // The last step, resetting the account-set state, fails after the listed
    // tables were emptied: nothing of the rebuild may stay.
    if (pg(w)) {
        // PostgreSQL triggers need a function. This one aborts every update of Sys_Setup.
        QVERIFY(w.Exec(row.Dbname, "CREATE FUNCTION block_reset() RETURNS trigger LANGUAGE plpgsql "
                                   "AS $$ BEGIN RAISE EXCEPTION 'blocked'; END $$"));
        QVERIFY(w.Exec(row.Dbname, "CREATE TRIGGER block_reset BEFORE UPDATE ON Sys_Setup "
                                   "FOR EACH ROW EXECUTE FUNCTION block_reset()"));
    } else {
        // The SQLite trigger aborts every update of Sys_Setup the same way.
        QVERIFY(w.Exec(row.Dbname, "CREATE TRIGGER block_reset BEFORE UPDATE ON Sys_Setup "
                                   "BEGIN SELECT RAISE(ABORT, 'blocked'); END"));
    }
    const OpResult r = w.admin->Rebuild(row, ClearAll);
    // The state reset fails after the tables were emptied. Finding the three log rows, the Clerk
    // user and IsSysStat 1 again shows that everything was rolled back.
    QCOMPARE(r.status, Status::Failed);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT count(*) FROM Sys_logs").toInt(), 3);
    QCOMPARE(
        w.Scalar(row.Dbname, "SELECT count(*) FROM Sys_Users WHERE Username = 'Clerk'").toInt(), 1);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT IsSysStat FROM Sys_Setup WHERE Autoid = 1").toInt(), 1);
}

void TstAcctAdmin::rebuildClearsTheBooks_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("masterKept");
    QTest::addColumn<bool>("openingKept");
    QTest::newRow("business data") << int(KeepMasterAndOpening) << true << true;
    QTest::newRow("business and opening data") << int(KeepMaster) << true << false;
    QTest::newRow("everything") << int(ClearAll) << false << false;
}

// A set whose books the engine wrote: every table the level lists that
// held rows is empty afterwards, and what the level keeps is still there.
void TstAcctAdmin::rebuildClearsTheBooks()
{
    QFETCH(int, level);
    QFETCH(bool, masterKept);
    QFETCH(bool, openingKept);
    // Called before the world opens any connection.
    Engine::InstallSqlFunctions();
    AcctWorld w;
    const AcctInfo row = w.Create();
    // The fixture writes through a connection named "books", opened the way a client opens one.
    QVERIFY(w.OpenClient(row.Dbname, QStringLiteral("books")));
    // One good item, warehouse, supplier with an opening payable of 50, customer and bank account
    // with an opening balance of 1000, plus opening stock of 3 at 8. Then a purchase of 5 at 10
    // with 20 paid from the bank, and a sale of 2 at 15, both approved.
    const QByteArray books = R"({
      "options": {"IsSysStat": 1, "StatDate": "2024-01-01", "NowDate": "2024-01-01"},
      "goods": [{"Goodsnum": "GS00001", "Goodsname": "螺丝", "Units": "个", "Hstypenum": 0}],
      "warehouses": [{"cknum": "CK00001", "ckname": "一号库"}],
      "suppliers": [{"gysnum": "SP00001", "gysname": "甲", "Qcyf": 50}],
      "customers": [{"khnum": "KH00001", "khname": "乙"}],
      "accounts": [{"Banknum": "BK00001", "Bankname": "基本户", "QcBankBal": 1000}],
      "openingStock": [{"Goodsnum": "GS00001", "Cknum": "CK00001", "Quantity": 3, "Price": 8}],
      "actions": [
        {"do": "save", "name": "in", "code": "CGRK",
         "header": {"Billdate": "2024-01-05", "InBilltype": "采购入库", "InBilltypenum": 0,
                    "GysNum": "SP00001", "PaySum": 20, "Banknum": "BK00001"},
         "lines": [{"Goodsnum": "GS00001", "Cknum": "CK00001", "Quantity": 5, "Price": 10}]},
        {"do": "approve", "bill": "in"},
        {"do": "save", "name": "out", "code": "XSCK",
         "header": {"Billdate": "2024-01-06", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                    "KhNum": "KH00001"},
         "lines": [{"Goodsnum": "GS00001", "Cknum": "CK00001", "Quantity": 2, "Price": 15}]},
        {"do": "approve", "bill": "out"}
      ]})";
    {
        // The scope releases this handle before the connection is closed.
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("books"), false);
        // Every action's result must report ok. A failure prints the whole result.
        for (const QJsonObject& r : Fixture::Run(db, QJsonDocument::fromJson(books).object()))
            QVERIFY2(r.value("ok").toBool(), QJsonDocument(r).toJson().constData());
    }
    Conn::Close(QStringLiteral("books"));

    // Cj2 marks the tables ClearAll empties, and Cj1 the tables the other levels empty.
    const char* column = level == ClearAll ? "Cj2" : "Cj1";
    QStringList listed;
    // Names are read one at a time with OFFSET i-1 until Scalar returns a null value past the last
    // row. Only names FindTable knows are kept, under the schema's own spelling.
    for (int i = 1;; ++i) {
        const QVariant name = w.Scalar(
            row.Dbname,
            QStringLiteral("SELECT Tabname FROM Sys_Table WHERE %1 = 1 ORDER BY Autoid LIMIT 1 "
                           "OFFSET ?")
                .arg(QLatin1String(column)),
            {i - 1});
        if (name.isNull())
            break;
        if (const Schema::Table* t = Schema::FindTable(Schema::Db::AccountSet, name.toString()))
            listed << t->name;
    }
    // Only tables that actually hold rows can prove that the rebuild emptied something.
    QStringList filled;
    for (const QString& t : listed)
        if (w.Scalar(row.Dbname, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt() > 0)
            filled << t;
    // The bills reached every kind of table a level clears.
    for (const char* t :
         {"B_GoodsIn", "B_GoodsInList", "B_GoodsOut", "B_GoodsOutList", "B_Pay", "B_PayList",
          "V_GoodsAllList", "V_BankAllList", "V_Stock", "V_MonOverGoods", "Oth_GoodsEdit"})
        QVERIFY2(filled.contains(QLatin1String(t), Qt::CaseInsensitive), t);
    const int goodsBefore = w.Scalar(row.Dbname, "SELECT COUNT(*) FROM Z_Goods").toInt();

    const OpResult r = w.admin->Rebuild(row, level);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    // Every table that held rows must be empty after the rebuild.
    for (const QString& t : filled)
        QVERIFY2(w.Scalar(row.Dbname, QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt() ==
                     0,
                 qPrintable(t));
    QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM Z_Goods").toInt(),
             masterKept ? goodsBefore : 0);
    // The fixture made one supplier and one opening stock row.
    QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM Z_Gys").toInt(), masterKept ? 1 : 0);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM Oth_FirStock").toInt(),
             openingKept ? 1 : 0);
    // The supplier's opening payable of 50 is cleared together with the opening data, even though
    // the supplier row stays.
    if (masterKept)
        QCOMPARE(w.Scalar(row.Dbname, "SELECT Qcyf FROM Z_Gys").toDouble(),
                 openingKept ? 50.0 : 0.0);
    // The factory rows stay at every level: the roots of the category trees,
    // the word-book kinds and the cash account.
    QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM Z_Sort WHERE Sortnum = '00' AND ismr = 1")
                 .toInt(),
             3);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM Z_Wordsort").toInt(), 15);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Bankname FROM Z_Bank WHERE Banknum = '0001'").toString(),
             QStringLiteral("现金"));
    // Z_Bank keeps the cash account at every level, plus the fixture's bank account when master
    // data is kept: 2 rows, otherwise 1.
    QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM Z_Bank").toInt(), masterKept ? 2 : 1);
}

void TstAcctAdmin::deleteRemovesDatabaseThenRow()
{
    AcctWorld w;
    const AcctInfo row = w.Create();
    // A session file whose client is gone does not count.
    if (!pg(w)) {
        const QString file = Conn::AccountSetFile(w.db.params, row.Dbname);
        QDir().mkpath(SessionFiles::Folder(file));
        // An empty session file in the set's session folder. The delete must not count it as a
        // user, and must remove the folder with it.
        QFile stale(SessionFiles::Folder(file) + "/123-dead.session");
        QVERIFY(stale.open(QIODevice::WriteOnly));
    }
    const OpResult r = w.admin->Delete(row, false);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QVERIFY(!w.admin->DatabaseExists(row.Dbname));
    QVERIFY(!w.admin->FindRow(row.Autoid, nullptr));
    QVERIFY(!w.ClientList().contains(row.Dbname));
    if (!pg(w)) {
        const QString file = Conn::AccountSetFile(w.db.params, row.Dbname);
        // No write-ahead log and no session folder may be left behind, so the name can be created
        // again.
        QVERIFY(!QFile::exists(file + "-wal"));
        QVERIFY(!QDir(SessionFiles::Folder(file)).exists());
    }
    // The name can be used again.
    NewAccountSet req;
    req.Dbname = row.Dbname;
    req.AcctName = QStringLiteral("again");
    QVERIFY(w.admin->Create(req).ok());
}

void TstAcctAdmin::failedDeleteKeepsRow()
{
    AcctWorld w;
    if (pg(w))
        QSKIP("a file that cannot be removed");
    const AcctInfo row = w.Create();
    // A folder where the write-ahead log belongs cannot be removed as a file.
    const QString file = Conn::AccountSetFile(w.db.params, row.Dbname);
    // A folder with content where the log file would be cannot be removed as a file.
    QVERIFY(QDir().mkpath(file + "-wal/x"));
    // The database removal fails before the catalog step, so the row stays and the set can still
    // be found.
    QCOMPARE(w.admin->Delete(row, false).status, Status::Failed);
    QVERIFY(w.admin->FindRow(row.Autoid, nullptr));
}

void TstAcctAdmin::sessionLocks()
{
    AcctWorld w;
    if (pg(w))
        QSKIP("session files are the embedded back end's");
    const AcctInfo row = w.Create();
    const QString file = Conn::AccountSetFile(w.db.params, row.Dbname);
    QString err;
    // Two client sessions can coexist. Each release lowers the count by one.
    auto a = TakeClientSession(w.db.params, row.Dbname, {}, &err);
    auto b = TakeClientSession(w.db.params, row.Dbname, {}, &err);
    QVERIFY(a && b);
    QCOMPARE(SessionFiles::CountSessions(file), 2);
    a.reset();
    QCOMPARE(SessionFiles::CountSessions(file), 1);
    b.reset();
    QCOMPARE(SessionFiles::CountSessions(file), 0);

    // While a delete or restore holds the account set, no client comes in.
    SessionFiles::Exclusive ex;
    QVERIFY(ex.Take(file));
    QVERIFY(!TakeClientSession(w.db.params, row.Dbname, {}, &err));
    ex.Release();
    auto c = TakeClientSession(w.db.params, row.Dbname, {}, &err);
    QVERIFY(c);
    SessionFiles::Exclusive ex2;
    QVERIFY(!ex2.Take(file));
}

void TstAcctAdmin::filesAreOwnerOnly()
{
    AcctWorld w;
    if (pg(w))
        QSKIP("the server keeps its own files");
    // A permissive umask, as many desktops have: the modes must not depend on it.
    const mode_t oldMask = ::umask(022);
    // The destructor restores the umask and the data folder variable on every exit, including an
    // early return from a failed QVERIFY.
    struct Restore
    {
        mode_t mask;
        // Captured when restore is constructed, before qputenv changes the variable below.
        QByteArray dataDir = qgetenv("VELMORA_DATA_DIR");
        ~Restore()
        {
            ::umask(mask);
            qputenv("VELMORA_DATA_DIR", dataDir);
        }
    } restore{oldMask};

    // A fresh installation: the data folder and the catalog are made here.
    const QString fresh = w.db.root + "/fresh/share/data";
    qputenv("VELMORA_DATA_DIR", fresh.toUtf8());
    ConnParams p = w.db.params;
    p.Server.clear();
    {
        // The scope destroys this admin before the modes are checked.
        auto admin = AcctAdmin::Make(p);
        QVERIFY(admin->Connect());
    }
    // Both the data folder and its parent, made by the connect, must be 0700, and the catalog file
    // 0600.
    QCOMPARE(modeOf(fresh), 0700);
    QCOMPARE(modeOf(w.db.root + "/fresh"), 0700);
    QCOMPARE(modeOf(fresh + "/master.db"), 0600);
    QVERIFY(Paths::EnsureDir(w.db.root + "/fresh/Backup"));
    QCOMPARE(modeOf(w.db.root + "/fresh/Backup"), 0700);
    // Restored before w.Create, so the set and its templates go into the world's own data folder.
    qputenv("VELMORA_DATA_DIR", restore.dataDir);

    const AcctInfo row = w.Create(Template::Sample);
    // The sample template already exists from Create. The empty template is built here so both
    // template files can be checked.
    QVERIFY(w.admin->EnsureTemplate(Template::Empty).ok());
    const QString file = Conn::AccountSetFile(w.db.params, row.Dbname);
    const auto* sqlite = static_cast<SqliteAcctAdmin*>(w.admin.get());
    struct Case
    {
        const char* what;
        QString path;
    };
    const QString backup = w.db.root + "/owner.bak";
    QVERIFY(w.admin->Backup(row, backup).ok());
    QVERIFY(w.admin->Restore(row, backup).ok());
    // The set's path appears twice under two labels. Both checks happen after the restore above,
    // so they test the restored file.
    const Case cases[] = {
        {"account set", file},
        {"empty template", sqlite->TemplateFile(Template::Empty)},
        {"sample template", sqlite->TemplateFile(Template::Sample)},
        {"backup", backup},
        {"restored account set", file},
    };
    for (const Case& c : cases)
        QVERIFY2(modeOf(c.path) == 0600, c.what);
    // The -wal and -shm files are checked only when they exist.
    for (const QString& sidecar : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        if (QFileInfo::exists(file + sidecar))
            QCOMPARE(modeOf(file + sidecar), 0600);
}

void TstAcctAdmin::leftoversOfKilledOperationsRemoved()
{
    AcctWorld w;
    const AcctInfo row = w.Create();
    if (pg(w)) {
        // A restore's work database whose manager was killed, with the
        // restore tool still connected to it; and one a live manager holds.
        const QString dead = PgAcctAdmin::WorkName('r', row.Dbname);
        const QString held = PgAcctAdmin::WorkName('o', QStringLiteral("Other") + row.Dbname);
        for (const QString& name : {dead, held}) {
            QSqlQuery q(w.admin->Catalog());
            QVERIFY2(q.exec(QStringLiteral("CREATE DATABASE \"%1\"").arg(name)),
                     qPrintable(q.lastError().text()));
            w.made << name;
        }
        QVERIFY(w.OpenClient(dead, "left-tool"));
        ConnParams p = w.db.params;
        const QString other = QStringLiteral("other-manager");
        QVERIFY(Conn::OpenCatalog(p, other));
        // The 16 hex digits after the 3-character prefix form the advisory lock key. Holding that
        // lock from another connection makes the held work database look owned by a live manager.
        const qint64 key = qint64(held.mid(3, 16).toULongLong(nullptr, 16));
        QSqlQuery lock(QSqlDatabase::database(other, false));
        QVERIFY(lock.exec(QStringLiteral("SELECT pg_advisory_lock(%1)").arg(key)));

        // Connecting a second admin removes the dead work database, even though the tool is still
        // connected to it, and leaves the held one.
        auto next = AcctAdmin::Make(w.db.params);
        QVERIFY(next->Connect());
        QCOMPARE(databasesLike(w, QStringLiteral("^") + dead + "$").size(), 0);
        QCOMPARE(databasesLike(w, QStringLiteral("^") + held + "$").size(), 1);
        // Once that manager has ended, the next operation takes it away.
        Conn::Close(other);
        const QString file = w.db.root + "/l.bak";
        QVERIFY(next->Backup(row, file).ok());
        QVERIFY(next->Restore(row, file).ok());
        // Neither kind of work database may remain for this set's key once the backup and restore
        // have run.
        const QString ours = QStringLiteral("^v[ro]_") + dead.mid(3, 16);
        QCOMPARE(databasesLike(w, ours).size(), 0);
        Conn::Close("left-tool");
        return;
    }
    const qint64 gone = deadPid();
    const QString data = QFileInfo(Conn::AccountSetFile(w.db.params, row.Dbname)).absolutePath();
    const QString templates = static_cast<SqliteAcctAdmin*>(w.admin.get())->TemplateFolder();
    QVERIFY(Paths::EnsureDir(Paths::BackupDir()));
    struct Case
    {
        QString path;
        bool removed;
    };
    // Tags pair a process id with a suffix. Those of a dead process mark leftovers that may be
    // removed; process 1 is always alive.
    const QString deadTag = QStringLiteral("%1-0123abcd").arg(gone);
    const QString liveTag = QStringLiteral("1-0123abcd"); // init never ends
    // Hidden files with a dead tag are removed. Live tags, an unrelated hidden file, and a file
    // that is not hidden but carries a dead tag are kept.
    const Case cases[] = {
        {data + "/." + row.Dbname + ".db.restore-" + deadTag, true},
        {data + "/." + row.Dbname + ".db.restore-" + deadTag + "-journal", true},
        {data + "/." + row.Dbname + ".db.creating-" + deadTag + "-wal", true},
        {templates + "/.build-" + deadTag + ".db", true},
        {Paths::BackupDir() + "/.测试公司-20240506.bak." + deadTag + ".part", true},
        {data + "/." + row.Dbname + ".db.restore-" + liveTag, false},
        {Paths::BackupDir() + "/.b.bak." + liveTag + ".part", false},
        {data + "/.notes", false},
        {data + "/keep.db.restore-" + deadTag, false},
    };
    for (const Case& c : cases) {
        QFile f(c.path);
        QVERIFY2(f.open(QIODevice::WriteOnly), qPrintable(c.path));
        f.write("partial");
    }
    auto next = AcctAdmin::Make(w.db.params);
    // Connecting the new admin is what triggers the cleanup checked below.
    QVERIFY(next->Connect());
    for (const Case& c : cases)
        QVERIFY2(QFileInfo::exists(c.path) != c.removed, qPrintable(c.path));

    // A backup into another folder clears what a killed backup left there.
    const QString elsewhere = w.db.root + "/elsewhere";
    QVERIFY(QDir().mkpath(elsewhere));
    const QString part = elsewhere + "/.x.bak." + deadTag + ".part";
    QFile f(part);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    // The backup into this folder removes the dead part found there.
    QVERIFY(next->Backup(row, elsewhere + "/x.bak").ok());
    QVERIFY(!QFileInfo::exists(part));
}

// A backup killed on either back end leaves its hidden partial file in the
// default backup folder or the last one used: the manager's connection and
// the client's start both take it away, and leave a live one.
void TstAcctAdmin::backupPartsRemovedAtStart()
{
    AcctWorld w;
    const AcctInfo row = w.Create();
    const QString deadTag = QStringLiteral("%1-0123abcd").arg(deadPid());
    const QString last = w.db.root + "/last";
    QVERIFY(QDir().mkpath(last));
    QVERIFY(Paths::EnsureDir(Paths::BackupDir()));
    // Remembering this folder makes it the second place searched for dead parts, besides the
    // default backup folder.
    RememberBackupFolder(last);
    const QString parts[] = {Paths::BackupDir() + "/.a.bak." + deadTag + ".part",
                             last + "/.b.bak." + deadTag + ".part"};
    const QString live = last + "/.c.bak.1-0123abcd.part"; // init never ends
    // "partial" is 7 bytes, so the check confirms the whole write.
    auto write = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write("partial") == 7;
    };
    for (const QString& p : parts)
        QVERIFY(write(p));
    QVERIFY(write(live));
    auto next = AcctAdmin::Make(w.db.params);
    QVERIFY(next->Connect());
    for (const QString& p : parts)
        QVERIFY2(!QFileInfo::exists(p), qPrintable(p));
    QVERIFY(QFileInfo::exists(live));
    // The client's start, without a manager.
    for (const QString& p : parts)
        QVERIFY(write(p));
    // Called without any manager connecting, the way the client's start calls it.
    RemoveDeadBackupParts();
    for (const QString& p : parts)
        QVERIFY2(!QFileInfo::exists(p), qPrintable(p));
    QVERIFY(QFileInfo::exists(live));
}

// A role that may not write the date of the last backup still gets its
// complete backup, and is told what was not recorded and why.
void TstAcctAdmin::backupKeptWhenItsDateCannotBeRecorded()
{
    AcctWorld w;
    if (pg(w))
        QSKIP("the catalog of the shared test server is not changed by tests");
    const AcctInfo row = w.Create();
    // Any update of lastBackup aborts with a message the result must carry back.
    QVERIFY(ExecSqlOn(w.admin->Catalog(),
                      "CREATE TRIGGER no_backup_date BEFORE UPDATE OF lastBackup ON "
                      "DorvaneTrqLumAcct BEGIN SELECT RAISE(ABORT, 'no right to write the "
                      "date'); END"));
    const QString file = w.db.root + "/kept.bak";
    const OpResult r = w.admin->Backup(row, file);
    // The file is complete and passes CheckBackup, but the date is not recorded and the status
    // says so.
    QCOMPARE(r.status, Status::Unrecorded);
    QVERIFY2(r.detail.contains(QStringLiteral("no right to write the date")), qPrintable(r.detail));
    QVERIFY(w.admin->CheckBackup(file).ok());
    QVERIFY(w.Row(row.Autoid).LastBackup.isEmpty());
    // The operator's message is a fixed lead followed by the file path and the reason.
    const QString text = UnrecordedBackupText(file, r.detail);
    QVERIFY(text.startsWith(QStringLiteral("数据库备份成功，备份文件已写入：")));
    QVERIFY(text.contains(file) && text.contains(r.detail));
}

void TstAcctAdmin::toolsDieWithTheManager()
{
    // A stand-in manager starts a tool the way the manager does and is
    // killed; the tool must not outlive it.
    int fds[2];
    // The pipe carries the tool's process id from the forked manager back to the test.
    QVERIFY(::pipe(fds) == 0);
    const pid_t manager = ::fork();
    QVERIFY(manager >= 0);
    if (manager == 0) {
        // The setup is obtained before the second fork and run in the tool child before exec, just
        // as the manager starts its tools.
        const std::function<void()> setup = ChildDiesWithManager();
        const pid_t tool = ::fork();
        if (tool == 0) {
            setup();
            ::execlp("sleep", "sleep", "60", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Sent as a qint64 so that the reader receives exactly sizeof tool bytes.
        const qint64 pid = tool;
        (void)!::write(fds[1], &pid, sizeof pid);
        ::sleep(60); // killed below
        ::_exit(0);
    }
    ::close(fds[1]);
    qint64 tool = 0;
    QCOMPARE(::read(fds[0], &tool, sizeof tool), ssize_t(sizeof tool));
    ::close(fds[0]);
    QVERIFY(tool > 0);
    // The tool must be alive before the kill, or the final check would prove nothing.
    QVERIFY(!processGone(tool));
    ::kill(manager, SIGKILL);
    ::waitpid(manager, nullptr, 0);
    // Waits up to 10 seconds for the tool to end.
    QTRY_VERIFY_WITH_TIMEOUT(processGone(tool), 10000);
}

void TstAcctAdmin::longestNameBacksUpAndRestores()
{
    AcctWorld w;
    // The longest name create accepts.
    QString name = UniqueDbName(QStringLiteral("long"));
    // The name is padded with 'x' to 63 characters. 63 bytes is PostgreSQL's identifier length
    // limit, and the name must be all ASCII for the byte count to equal the character count.
    name += QString(63 - name.size(), QLatin1Char('x'));
    QCOMPARE(name.toUtf8().size(), 63);
    // Added to made by hand because the name does not come from NewName, so the destructor still
    // drops it.
    w.made << name;
    NewAccountSet req;
    req.Dbname = name;
    req.AcctName = QStringLiteral("长名帐套");
    req.CreateDate = QDate(2024, 3, 1);
    req.company = {QStringLiteral("甲公司"), {}, {}};
    int id = 0;
    const OpResult c = w.admin->Create(req, &id);
    QVERIFY2(c.ok(), qPrintable(c.detail));
    // One byte more, 64 in all, must be refused as an invalid name.
    QString tooLong = name + QLatin1Char('y');
    req.Dbname = tooLong;
    QCOMPARE(w.admin->Create(req).status, Status::InvalidName);

    const AcctInfo row = w.Row(id);
    const QString file = w.db.root + "/long.bak";
    QVERIFY(w.admin->Backup(row, file).ok());
    QVERIFY(w.Exec(name, "UPDATE Sys_Setup SET Tel = ? WHERE Autoid = 1", {QStringLiteral("5")}));
    const OpResult r = w.admin->Restore(row, file);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    // The request gave no telephone, so the backup holds an empty one, and the restore removes the
    // "5" written after it.
    QCOMPARE(w.Scalar(name, "SELECT Tel FROM Sys_Setup WHERE Autoid = 1").toString(), QString());
    if (pg(w)) {
        // No work database derived from this long name may remain after the restore.
        const QString hash = PgAcctAdmin::WorkName('r', name).mid(3, 16);
        QCOMPARE(databasesLike(w, QStringLiteral("^v[ro]_") + hash).size(), 0);
    }
}

void TstAcctAdmin::restoreOfAnotherSetsBackup_data()
{
    QTest::addColumn<QString>("from"); // "own", "other" (same company), "company" (other one)
    QTest::addColumn<bool>("answer");  // the operator's answer when asked
    QTest::addColumn<bool>("asked");
    QTest::addColumn<Status>("status");
    // Only a backup from a different database asks the operator. A declined answer keeps the
    // target and yields Declined.
    QTest::newRow("own backup") << "own" << false << false << Status::Ok;
    QTest::newRow("another set, kept") << "other" << false << true << Status::Declined;
    QTest::newRow("another company, kept") << "company" << false << true << Status::Declined;
    QTest::newRow("another set, replaced") << "other" << true << true << Status::Ok;
    QTest::newRow("own backup, company renamed since") << "renamed" << false << false << Status::Ok;
}

void TstAcctAdmin::restoreOfAnotherSetsBackup()
{
    QFETCH(QString, from);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(Status, status);
    AcctWorld w;
    const AcctInfo target = w.Create(Template::Empty, QStringLiteral("甲"));
    AcctInfo source = target;
    // In the renamed case source stays the target itself. Its company is renamed only after the
    // backup, below.
    if (from == QLatin1String("renamed")) {
        // Renamed after the backup below; the name of the database decides.
    } else if (from != QLatin1String("own")) {
        source = w.Create(Template::Empty, QStringLiteral("乙"));
        if (from == QLatin1String("company"))
            QVERIFY(w.admin
                        ->SaveProperties(source.Autoid, source.AcctName,
                                         {QStringLiteral("乙公司"), {}, {}})
                        .ok());
    }
    QVERIFY(w.Exec(source.Dbname, "UPDATE Sys_Setup SET Tel = ? WHERE Autoid = 1",
                   {QStringLiteral("source")}));
    const QString file = w.db.root + "/other.bak";
    QVERIFY(w.admin->Backup(source, file).ok());
    // Changing the company after the backup must not make the backup look foreign.
    if (from == QLatin1String("renamed"))
        QVERIFY(w.admin
                    ->SaveProperties(target.Autoid, target.AcctName,
                                     {QStringLiteral("改名公司"), {}, {}})
                    .ok());
    QVERIFY(w.Exec(target.Dbname, "UPDATE Sys_Setup SET Tel = ? WHERE Autoid = 1",
                   {QStringLiteral("target")}));
    int questions = 0;
    // The callback counts how often the operator is asked and returns the row's answer.
    const OpResult r = w.admin->Restore(target, file, [&] {
        ++questions;
        return answer;
    });
    QCOMPARE(r.status, status);
    QCOMPARE(questions, asked ? 1 : 0);
    // The telephone shows whose data the target holds after the call: "source" when the restore
    // replaced it, "target" when it was kept.
    QCOMPARE(w.Scalar(target.Dbname, "SELECT Tel FROM Sys_Setup WHERE Autoid = 1").toString(),
             status == Status::Ok ? QStringLiteral("source") : QStringLiteral("target"));
    // Whose backup it was is not carried into the account set.
    if (!pg(w))
        QVERIFY(!w.Scalar(target.Dbname,
                          "SELECT count(*) FROM sqlite_master WHERE name = 'Sys_BackupOrigin'")
                     .toBool());
}

QTEST_MAIN(TstAcctAdmin)
#include "tst_acctadmin.moc"
