/*
 * Tests the data module's statement helpers, transaction guards, kept statements, batched inserts,
 * read snapshots, option rows, the creation and repair of the configuration database, and ordering
 * across back ends. Each test starts a TestDb and works through the global DmFrm connections,
 * reading PubState flags after a module opens; many also hold a ScriptedUi whose recorded calls
 * show whether any dialog appeared. Transaction tests check InTransaction and row counts after
 * each guard leaves scope, since a commit, a nesting or a rollback only shows there. Configuration
 * tests close the test's module, change the files or the VELMORA_SHARE_DIR factory path, and then
 * open a fresh TDmFrm.
 */
#include "ConfigDb.h"
#include "Connection.h"
#include "Dialogs.h"
#include "Dm.h"
#include "KeptReads.h"
#include "Paths.h"
#include "PubState.h"
#include "ReadGuard.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QtTest>

class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    void openSqlFailureShowsSqlAndAborts();
    void execSqlFailureIsSilent();
    void valuesAreBoundNotPasted();
    void transactionRollsBackWhole();
    void keptReadsSurviveNestedUse();
    void insertBatchKeepsOrder_data();
    void insertBatchKeepsOrder();
    void insertBatchFailureLeavesNothing();
    void largeStatementUndo();
    void nestedGuardsCommitOnce();
    void workAfterCommitIsItsOwn();
    void nestedFailureLeavesNothing();
    void retryAfterConflict();
    void readSnapshotSeesOneState();
    void optionRows();
    void optionListsMatchTables();
    void missingConfigDb();
    void damagedConfigDbIsSeededAnew_data();
    void damagedConfigDbIsSeededAnew();
    void damagedFactoryCopyIsRefused();
    void doubledLayoutRowsAreRemovedOnOpen();
    void wrongAccountSet();
    void nullKeysSortAsOnTheEmbeddedBackEnd_data();
    void nullKeysSortAsOnTheEmbeddedBackEnd();
};

void TestDataModule::openSqlFailureShowsSqlAndAborts()
{
    TestDb t;
    ScriptedUi ui;
    const QString bad = QStringLiteral("SELEC * FROM Sys_Users");
    bool reached = false;
    // RunAction returns false when the action is aborted. A failing OpenSql shows the statement
    // text in one message and aborts before the next line, so reached stays false.
    QVERIFY(!RunAction([&] {
        OpenSql(bad);
        reached = true;
    }));
    QVERIFY(!reached);
    QCOMPARE(ui.texts(), QStringList{bad});
}

void TestDataModule::execSqlFailureIsSilent()
{
    TestDb t;
    ScriptedUi ui;
    // ExecSql returns false without a dialog, whether the statement is malformed or names a
    // missing table; MustExec throws DbError instead.
    QVERIFY(!ExecSql(QStringLiteral("UPDAT Sys_Users SET Isstop=1")));
    QVERIFY(!ExecSql(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)")));
    QVERIFY(ui.calls.isEmpty());
    QVERIFY_THROWS_EXCEPTION(DbError, MustExec(DmFrm->ADOConnMain, QStringLiteral("UPDAT x")));
}

void TestDataModule::valuesAreBoundNotPasted()
{
    TestDb t;
    ScriptedUi ui;
    // The quotes in this text would widen the WHERE clause if it were pasted into the statement;
    // bound, it is stored and matched as plain text.
    const QString crafted = QStringLiteral("x') or ('1'='1");
    QVERIFY(
        ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermod) VALUES (?,?,1)"),
                {crafted, QStringLiteral("it's")}));
    QSqlQuery q =
        OpenSql(QStringLiteral("SELECT UserPsd FROM Sys_Users WHERE Username=?"), {crafted});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("it's"));
    // The crafted text matches only itself.
    QSqlQuery all = OpenSql(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username=?"),
                            {QStringLiteral("nobody') or ('1'='1")});
    QVERIFY(all.next());
    QCOMPARE(all.value(0).toInt(), 0);
    // Codes compare without regard to case on both back ends.
    QSqlQuery ci = OpenSql(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username=?"),
                           {QStringLiteral("ADMIN")});
    QVERIFY(ci.next());
    QCOMPARE(ci.value(0).toInt(), 1);
}

// Counts every user through OpenSql on the main connection, inside whatever transaction that
// connection has open.
static int countUsers()
{
    QSqlQuery q = OpenSql(QStringLiteral("SELECT COUNT(*) FROM Sys_Users"));
    q.next();
    return q.value(0).toInt();
}

void TestDataModule::transactionRollsBackWhole()
{
    TestDb t;
    const int before = countUsers();
    QVERIFY(!RunAction([&] {
        // The guard is never committed because the third insert throws; leaving its scope through
        // that throw undoes both earlier inserts. "U1" collides with "u1" because the unique name
        // ignores case.
        TxGuard tx;
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"),
                 {"u1"});
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"),
                 {"u2"});
        // The third violates the unique name: nothing of the action stays.
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"),
                 {"U1"});
        tx.Commit();
    }));
    QCOMPARE(countUsers(), before);
    // After the rollback no transaction remains open, so the guard below starts its own and
    // commits one row.
    QVERIFY(!InTransaction(DmFrm->ADOConnMain));
    {
        TxGuard tx;
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"),
                 {"u3"});
        tx.Commit();
    }
    QCOMPARE(countUsers(), before + 1);
}

// A kept statement serves a second read of the same text while the rows of
// the first are still being walked, and reads what the transaction wrote.
void TestDataModule::keptReadsSurviveNestedUse()
{
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const QString byName = QStringLiteral("SELECT Username FROM Sys_Users WHERE Username = ?");
    const QString all = QStringLiteral("SELECT Username FROM Sys_Users ORDER BY Username");
    TxGuard tx(db);
    for (const char* u : {"ka", "kb", "kc"})
        MustExec(db, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {u});
    QStringList seen;
    // While the outer walk is in progress, the same text is read again; the inner call must not
    // cut short or disturb the outer rows, so all three new names are still seen.
    for (const QSqlRecord& r : KeptRows(db, all)) {
        const QString u = r.value(0).toString();
        if (!u.startsWith(QLatin1Char('k')))
            continue;
        // The same text again, inside the walk of its first result.
        const std::vector<QSqlRecord> inner = KeptRows(db, all);
        // At least the three inserted names; the seeded users come back too.
        QVERIFY(inner.size() >= 3);
        QCOMPARE(KeptFirst(db, byName, {u}).value(0).toString(), u);
        seen << u;
    }
    QCOMPARE(seen, (QStringList{"ka", "kb", "kc"}));
    // KeptFirst gives an empty record when no row matches.
    QVERIFY(KeptFirst(db, byName, {QStringLiteral("nobody")}).isEmpty());
    // The fourth argument caps the number of rows returned, here at 2.
    QCOMPARE(int(KeptRows(db, all, {}, 2).size()), 2);
    // A statement that cannot be prepared throws DbError instead of returning no rows.
    QVERIFY_THROWS_EXCEPTION(DbError, KeptRows(db, QStringLiteral("SELECT nothing FROM nowhere")));
}

// Rows of a batch arrive in their order, across the pieces the batch cuts
// them into and across changes of the column list.
void TestDataModule::insertBatchKeepsOrder_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("mixed");
    QTest::newRow("one") << 1 << false;
    QTest::newRow("pieces of 16, 4 and 1") << 23 << false;
    QTest::newRow("exactly 16") << 16 << false;
    QTest::newRow("two column lists taking turns") << 11 << true;
}

void TestDataModule::insertBatchKeepsOrder()
{
    QFETCH(int, rows);
    QFETCH(bool, mixed);
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    TxGuard tx(db);
    InsertBatch batch(db, QStringLiteral("Sys_Users"));
    for (int i = 0; i < rows; ++i) {
        // Zero-padded names such as b007 sort and match LIKE 'b%' in insertion order.
        const QString name = QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0'));
        // Rows 1, 4, 7 and 10 name only Username, so the column list changes back and forth within
        // one batch.
        if (mixed && i % 3 == 1)
            batch.Add({QStringLiteral("Username")}, {name});
        else
            batch.Add({QStringLiteral("Username"), QStringLiteral("Usermodname")},
                      {name, QStringLiteral("p%1").arg(i)});
    }
    // Add only queues rows: nothing is in the table before Flush.
    QCOMPARE(ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username LIKE 'b%'"))
                 .toInt(),
             0);
    batch.Flush();
    tx.Commit();
    QSqlQuery q = RunQuery(db, QStringLiteral("SELECT Username, Usermodname FROM Sys_Users WHERE "
                                              "Username LIKE 'b%' ORDER BY Autoid"));
    int i = 0;
    for (; q.next(); ++i) {
        QCOMPARE(q.value(0).toString(), QStringLiteral("b%1").arg(i, 3, 10, QLatin1Char('0')));
        const bool bare = mixed && i % 3 == 1;
        // Rows without a Usermodname read back as empty text.
        QCOMPARE(q.value(1).toString().isEmpty(), bare);
    }
    QCOMPARE(i, rows);
}

void TestDataModule::insertBatchFailureLeavesNothing()
{
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    QVERIFY(!RunAction([&] {
        TxGuard tx(db);
        InsertBatch batch(db, QStringLiteral("Sys_Users"));
        // F2 collides with f2 because the unique name ignores case. Flush throws, and the guard's
        // rollback removes every row of the batch, including those written before the failure.
        for (const char* u : {"f1", "f2", "f3", "F2"}) // the last breaks the unique name
            batch.Add({QStringLiteral("Username")}, {u});
        batch.Flush();
        tx.Commit();
    }));
    QCOMPARE(ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username LIKE 'f%'"))
                 .toInt(),
             0);
}

// A statement that rewrites more of the file than its undo record keeps in
// memory: the record moves to a temporary file, and the statement both
// succeeds and, when it fails at its last row, is taken back whole while
// the action's earlier work stays.
void TestDataModule::largeStatementUndo()
{
    TestDb t;
    // Skipped on PostgreSQL.
    if (DmFrm->backend() == Backend::PostgreSQL)
        QSKIP("the embedded database's own undo record");
    const QSqlDatabase db = DmFrm->ADOConnMain;
    MustExec(db, QStringLiteral("CREATE TABLE T_Wide (Id INTEGER PRIMARY KEY, Code TEXT UNIQUE,"
                                " Body TEXT)"));
    const QString body(600, QLatin1Char('b'));
    // 4000 rows of 600 characters are about 2.4 MB of text.
    const int rows = 4000; // about 2.5 MB of pages
    {
        TxGuard tx(db);
        InsertBatch batch(db, QStringLiteral("T_Wide"));
        for (int i = 0; i < rows; ++i)
            batch.Add({QStringLiteral("Id"), QStringLiteral("Code"), QStringLiteral("Body")},
                      {i, QStringLiteral("c%1").arg(i), body});
        batch.Flush();
        tx.Commit();
    }
    const auto sumOfLengths = [&] {
        return ScalarOn(db, QStringLiteral("SELECT SUM(LENGTH(Body)) FROM T_Wide")).toLongLong();
    };
    QVERIFY(RunAction([&] {
        TxGuard tx(db);
        MustExec(db, QStringLiteral("UPDATE T_Wide SET Body = Body || 'x' WHERE Id = 0"));
        MustExec(db, QStringLiteral("UPDATE T_Wide SET Body = Body || 'y'"));
        // Every row changed, then the last one breaks the unique code.
        QSqlError e;
        // ExecSqlOn returns false and fills e instead of throwing. The row with Id 3999 takes Code
        // 'c0', which row 0 already holds, so the statement fails only after changing every row.
        QVERIFY(!ExecSqlOn(db,
                           QStringLiteral("UPDATE T_Wide SET Body = Body || 'z', Code = CASE"
                                          " WHEN Id = ? THEN 'c0' ELSE Code END"),
                           {rows - 1}, nullptr, &e));
        // Committing after the failed statement keeps the earlier 'x' and 'y' updates.
        tx.Commit();
    }));
    // After the insert the sum is 4000 × 600; the 'x' adds 1 and the 'y' adds 4000, giving
    // 2,404,001. The 'z' statement is undone whole, so no body ends in 'z'.
    QCOMPARE(sumOfLengths(), qint64(rows) * 601 + 1);
    QCOMPARE(
        ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM T_Wide WHERE Body LIKE '%z'")).toInt(),
        0);
}

void TestDataModule::nestedGuardsCommitOnce()
{
    TestDb t;
    const int before = countUsers();
    {
        TxGuard outer;
        {
            TxGuard inner;
            // A guard opened inside another is not the outermost, and its Commit does not end the
            // transaction, as the check after its scope shows.
            QVERIFY(!inner.IsOutermost());
            MustExec(DmFrm->ADOConnMain,
                     QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {"n1"});
            inner.Commit();
        }
        QVERIFY(InTransaction(DmFrm->ADOConnMain));
        // outer is never committed: the inner work goes too
    }
    // The outer guard leaves scope without a commit, so the inner guard's committed insert is
    // undone as well.
    QCOMPARE(countUsers(), before);
}

// A committed guard still in scope leaves the connection outside any
// transaction: the next action begins its own (on PostgreSQL a savepoint
// outside a transaction is refused), and its failure keeps what was
// committed.
void TestDataModule::workAfterCommitIsItsOwn()
{
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const int before = countUsers();
    // The guard stays in scope after its commit; the next RunInTransaction must begin a new
    // transaction rather than nest inside a finished one.
    TxGuard tx(db);
    MustExec(db, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {"c1"});
    tx.Commit();
    QVERIFY(!InTransaction(db));
    RunInTransaction(db, [&] {
        QVERIFY(InTransaction(db));
        MustExec(db, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {"c2"});
    });
    // The second insert fails, so RunInTransaction undoes c3 and rethrows DbError. The final count
    // includes only c1 and c2.
    QVERIFY_THROWS_EXCEPTION(DbError, RunInTransaction(db, [&] {
                                 MustExec(db,
                                          QStringLiteral("INSERT INTO Sys_Users (Username) "
                                                         "VALUES (?)"),
                                          {"c3"});
                                 MustExec(db,
                                          QStringLiteral("INSERT INTO No_Such_Table (a) "
                                                         "VALUES (?)"),
                                          {1});
                             }));
    QCOMPARE(countUsers(), before + 2);
}

// A helper that promises "nothing stays on failure" keeps the promise when
// it runs inside a caller's transaction that goes on and commits.
void TestDataModule::nestedFailureLeavesNothing()
{
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const QString insert = QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)");
    auto has = [](const char* name) {
        QSqlQuery q = OpenSql(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username=?"),
                              {QString::fromLatin1(name)});
        return q.next() && q.value(0).toInt() == 1;
    };
    {
        TxGuard outer(db);
        MustExec(db, insert, {"outer1"});
        // A step that returns false.
        QVERIFY(!TryTransaction(db, [&] {
            MustExec(db, insert, {"refused"});
            return false;
        }));
        // A step that fails in the database (the unique user name).
        QString error;
        // A failure in the database also gives false, and its text is written to error.
        QVERIFY(!TryTransaction(
            db,
            [&] {
                MustExec(db, insert, {"failed"});
                MustExec(db, insert, {"OUTER1"});
                return true;
            },
            &error));
        QVERIFY(!error.isEmpty());
        // A guard left without Commit.
        {
            TxGuard inner(db);
            MustExec(db, insert, {"dropped"});
        }
        // RunInTransaction inside a transaction, failing.
        QVERIFY_THROWS_EXCEPTION(DbError, RunInTransaction(db, [&] {
                                     MustExec(db, insert, {"thrown"});
                                     MustExec(db,
                                              QStringLiteral("INSERT INTO NoSuchTable VALUES (1)"));
                                 }));
        // The outer transaction is still usable after the inner failures.
        QVERIFY(TryTransaction(db, [&] {
            MustExec(db, insert, {"kept"});
            return true;
        }));
        MustExec(db, insert, {"outer2"});
        outer.Commit();
    }
    QVERIFY(!InTransaction(db));
    // Each name written by a failed or uncommitted step must be gone, and each name written by a
    // completed step must remain.
    for (const char* gone : {"refused", "failed", "dropped", "thrown"})
        QVERIFY2(!has(gone), gone);
    for (const char* kept : {"outer1", "kept", "outer2"})
        QVERIFY2(has(kept), kept);
}

// A report read with several statements sees one state of the books while
// another operator commits, and does not hold that operator back.
void TestDataModule::readSnapshotSeesOneState()
{
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // A second connection, committing independently of db.
    QSqlDatabase other = t.SecondConnection(QStringLiteral("snapshot-writer"));
    const int before = countUsers();
    {
        ReadGuard snap(db);
        QVERIFY(InTransaction(db));
        QCOMPARE(countUsers(), before);
        // The other connection commits while the snapshot is open and does not wait for it; db
        // keeps seeing the count from the start of the snapshot.
        MustExec(other, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {"w1"});
        QCOMPARE(countUsers(), before);
        {
            // A guard inside does not start a second transaction.
            ReadGuard inner(db);
            QCOMPARE(countUsers(), before);
        }
        QVERIFY(InTransaction(db));
    }
    QVERIFY(!InTransaction(db));
    // Once the snapshot ends, the committed row is visible.
    QCOMPARE(countUsers(), before + 1);
}

void TestDataModule::retryAfterConflict()
{
    TestDb t;
    int attempts = 0;
    // The first attempt inserts "Admin", which collides with a seeded user; RunInTransaction runs
    // the whole step again, and the second attempt uses a free name. A count of 2 attempts shows
    // exactly one retry.
    RunInTransaction(DmFrm->ADOConnMain, [&] {
        ++attempts;
        const QString name = attempts == 1 ? QStringLiteral("Admin") : QStringLiteral("fresh");
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"),
                 {name});
    });
    QCOMPARE(attempts, 2);
    QSqlQuery q =
        OpenSql(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username=?"), {"fresh"});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestDataModule::optionRows()
{
    TestDb t;
    // The account set's options and the configuration database's options, both open once the test
    // database is set up.
    AcctOptions& a = DmFrm->ADOSys;
    WsOptions& w = DmFrm->ADOSysCF;
    QVERIFY(a.IsOpen() && w.IsOpen());
    // Factory values.
    QCOMPARE(a.Bool(Opt::IsEntmenisOne), true);
    QCOMPARE(a.Bool(Opt::isczySeeOwnBill), true);
    QCOMPARE(a.Bool(Opt::IsFStock), false);
    QCOMPARE(w.Int(WsOpt::SetQuandian), 2);
    QCOMPARE(w.Num(WsOpt::SetTaxrate), 13.0);
    QCOMPARE(w.Int(WsOpt::SetBillLine), 40);
    QCOMPARE(w.Text(WsOpt::SetOutPrice), QStringLiteral("无"));
    // A new account set has no current date, so it reads as an invalid QDate.
    QVERIFY(!a.Date(Opt::NowDate).isValid());
    a.Set(Opt::NowDate, QStringLiteral("2013-09-01"));
    a.Set(Opt::Groupname, QStringLiteral("O'Brien & 子"));
    // Post writes the changes, and a separate AcctOptions loaded afresh must read back the date
    // and the text with its quote and ampersand.
    QVERIFY(a.Post());
    AcctOptions again;
    QVERIFY(again.Load(DmFrm->ADOConnMain));
    QCOMPARE(again.Date(Opt::NowDate), QDate(2013, 9, 1));
    QCOMPARE(again.Text(Opt::Groupname), QStringLiteral("O'Brien & 子"));
}

// Every column of the two lists exists in a new account set and a new
// configuration database, on either back end: the lists and the tables are
// one source.
void TestDataModule::optionListsMatchTables()
{
    TestDb t;
    // Reads the first row of the table and checks that each listed column appears in its record,
    // naming any missing column in the failure message.
    auto check = [](const QSqlDatabase& db, const char* table, std::span<const OptionColumn> cols) {
        QSqlQuery q = RunQuery(
            db, QStringLiteral("SELECT * FROM %1 WHERE Autoid=1").arg(QLatin1String(table)));
        QVERIFY(q.next());
        const QSqlRecord rec = q.record();
        for (const OptionColumn& c : cols)
            QVERIFY2(rec.indexOf(QLatin1String(c.name)) >= 0, c.name);
    };
    check(DmFrm->ADOConnMain, OptionTable<Opt>::Name, OptionTable<Opt>::Columns);
    check(DmFrm->ADOConnConfig, OptionTable<WsOpt>::Name, OptionTable<WsOpt>::Columns);
}

void TestDataModule::missingConfigDb()
{
    TestDb t;
    // The config file is removed and the factory path points at a folder that does not exist, so
    // no copy can be made. The variable is restored before the checks, so an early return from a
    // failing check cannot leave it changed.
    QFile::remove(Paths::ConfigDbPath());
    const QByteArray share = qgetenv("VELMORA_SHARE_DIR");
    qputenv("VELMORA_SHARE_DIR", (t.root + "/noshare").toUtf8());
    TDmFrm dm;
    dm.DataModuleCreate();
    qputenv("VELMORA_SHARE_DIR", share);
    // The main connection still opens without the configuration database.
    QVERIFY(PubState.MainConnOk);
    QVERIFY(!PubState.ConfigConnOk);
}

namespace {
// Points the program at a factory copy of its own for the life of the object.
struct FactoryCopy
{
    // Read before the constructor body changes the variable, and restored by the destructor even
    // when a failing check returns early.
    QByteArray saved = qgetenv("VELMORA_SHARE_DIR");
    explicit FactoryCopy(const QString& dir) { qputenv("VELMORA_SHARE_DIR", dir.toUtf8()); }
    ~FactoryCopy() { qputenv("VELMORA_SHARE_DIR", saved); }
};

void removeConfigFiles()
{
    // Also removes the -wal and -shm side files, so no stale journal is paired with a new file.
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(Paths::ConfigDbPath() + QLatin1String(suffix));
}

// On a failed open the check fails and returns from this helper, and nothing is written.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList damagedCopies()
{
    // The file itself; its -wal and -shm files go aside with it.
    QStringList files;
    // Copies set aside are named Configs.qdb.damaged-*; their side files are skipped, so each copy
    // counts once.
    for (const QString& f :
         QDir(Paths::ConfigDir()).entryList({QStringLiteral("Configs.qdb.damaged-*")}, QDir::Files))
        if (!f.endsWith(QLatin1String("-wal")) && !f.endsWith(QLatin1String("-shm")))
            files << f;
    return files;
}

// The kinds of broken configuration file that the module must replace with the factory copy.
enum class Damage { Missing, ZeroBytes, NotADatabase, NoTables };
} // namespace
Q_DECLARE_METATYPE(Damage)

void TestDataModule::damagedConfigDbIsSeededAnew_data()
{
    struct Case
    {
        const char* name;
        Damage damage;
    };
    QTest::addColumn<Damage>("damage");
    for (const Case& c : {Case{"missing", Damage::Missing}, Case{"zero bytes", Damage::ZeroBytes},
                          Case{"not a database", Damage::NotADatabase},
                          Case{"a database without the tables", Damage::NoTables}})
        QTest::newRow(c.name) << c.damage;
}

void TestDataModule::damagedConfigDbIsSeededAnew()
{
    QFETCH(Damage, damage);
    TestDb t;
    const QString share = t.root + QStringLiteral("/share");
    QVERIFY(QDir().mkpath(share));
    QString error;
    // A fresh factory copy in the test's own share folder, so the seeding below has a copy to
    // start from.
    QVERIFY2(Schema::CreateConfigDb(share + QStringLiteral("/Configs.qdb"), &error),
             qPrintable(error));
    FactoryCopy factory(share);

    // The test's module is closed so that its configuration file can be removed and rewritten.
    t.dm->Close();
    removeConfigFiles();
    const QString path = Paths::ConfigDbPath();
    QByteArray before;
    switch (damage) {
    case Damage::Missing:
        break;
    case Damage::ZeroBytes:
        writeFile(path, QByteArray());
        break;
    case Damage::NotADatabase:
        // A plain-text file of about 5.7 KB that is not a database.
        writeFile(path, QByteArray("[Server]\nDLtype=f\n").repeated(300));
        break;
    case Damage::NoTables: {
        // A real database file holding only an unrelated table; its side files are removed so that
        // only the main file remains.
        QVERIFY(Conn::OpenSqliteFile(path, QStringLiteral("notables"), &error, true));
        QVERIFY(ExecSqlOn(QSqlDatabase::database(QStringLiteral("notables"), false),
                          QStringLiteral("CREATE TABLE Other (x INTEGER)")));
        Conn::Close(QStringLiteral("notables"));
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        break;
    }
    }
    // The damaged bytes are kept for comparison with the copy set aside.
    if (damage != Damage::Missing) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        before = f.readAll();
    }

    TDmFrm dm;
    QVERIFY2(dm.ConnectConfig(), qPrintable(dm.LastError()));
    QVERIFY(PubState.ConfigConnOk);
    QVERIFY(ConfigDb::HasTables(dm.ADOConnConfig));
    QVERIFY(dm.ADOSysCF.Load(dm.ADOConnConfig));
    // The newly seeded file is readable by neither group nor others.
    QCOMPARE(QFile::permissions(path) & (QFile::ReadOther | QFile::ReadGroup),
             QFile::Permissions());

    // The damaged file is kept aside as it was.
    const QStringList aside = damagedCopies();
    // A missing file leaves nothing to set aside; every other kind leaves exactly one copy, byte
    // for byte as it was.
    QCOMPARE(aside.size(), damage == Damage::Missing ? 0 : 1);
    if (!aside.isEmpty()) {
        QFile f(QDir(Paths::ConfigDir()).filePath(aside.first()));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
    }
}

void TestDataModule::damagedFactoryCopyIsRefused()
{
    TestDb t;
    const QString share = t.root + QStringLiteral("/share");
    QVERIFY(QDir().mkpath(share));
    // The factory copy and the config file are both empty, so there is nothing usable to seed
    // from.
    writeFile(share + QStringLiteral("/Configs.qdb"), QByteArray());
    FactoryCopy factory(share);
    t.dm->Close();
    removeConfigFiles();
    writeFile(Paths::ConfigDbPath(), QByteArray());

    TDmFrm dm;
    dm.DataModuleCreate();
    QVERIFY(PubState.MainConnOk);
    QVERIFY(!PubState.ConfigConnOk);
    // The configuration connection is not set up at all, while the main connection still opens.
    QVERIFY(!dm.ADOConnConfig.isValid());
}

void TestDataModule::doubledLayoutRowsAreRemovedOnOpen()
{
    TestDb t;
    t.dm->Close();
    // A file of an earlier version: no unique index, and a layout whose
    // first load was written twice by two clients.
    const QString conn = QStringLiteral("old-config");
    QString error;
    QVERIFY(Conn::OpenSqliteFile(Paths::ConfigDbPath(), conn, &error));
    QList<int> kept;
    {
        const QSqlDatabase db = QSqlDatabase::database(conn, false);
        // The unique index is dropped so that the table can hold duplicate rows, as in an older
        // file.
        MustExec(db,
                 QStringLiteral("DROP INDEX %1").arg(QLatin1String(ConfigDb::LayoutColumnIndex)));
        const QString insert = QStringLiteral(
            "INSERT INTO Sys_DevpTabCol (Modtype, Billtype, Tabtype, Colnum, Colkey, Colname) "
            "VALUES (?, ?, ?, ?, ?, ?)");
        struct Row
        {
            const char* modtype;
            const char* billtype;
            int tabtype;
            const char* colkey;
            bool first;
        };
        // The key is Modtype, Billtype, Tabtype and Colkey, compared without regard to case. Three
        // rows are firsts (Code and Name at 0, Code at 1); the other three repeat the first or
        // second row in another case, and kept records the Autoid of each first.
        for (const Row& r :
             {Row{"zl", "goods", 0, "Code", true}, Row{"zl", "goods", 0, "Name", true},
              Row{"ZL", "Goods", 0, "code", false}, Row{"zl", "goods", 0, "NAME", false},
              Row{"zl", "goods", 1, "Code", true}, Row{"zl", "goods", 0, "Code", false}}) {
            MustExec(db, insert,
                     {QLatin1String(r.modtype), QLatin1String(r.billtype), r.tabtype, 0,
                      QLatin1String(r.colkey), QStringLiteral("列")});
            if (r.first)
                kept << ScalarOn(db, QStringLiteral("SELECT MAX(Autoid) FROM Sys_DevpTabCol"))
                            .toInt();
        }
    }
    Conn::Close(conn);

    TDmFrm dm;
    QVERIFY2(dm.ConnectConfig(), qPrintable(dm.LastError()));
    QList<int> left;
    QSqlQuery q(dm.ADOConnConfig);
    QVERIFY(q.exec(QStringLiteral("SELECT Autoid FROM Sys_DevpTabCol WHERE Billtype = 'goods' "
                                  "COLLATE NOCASE ORDER BY Autoid")));
    while (q.next())
        left << q.value(0).toInt();
    // On open the module keeps the earliest row of each key and removes the later copies.
    QCOMPARE(left, kept);
    // The index now refuses another copy, whatever the case of its keys.
    QVERIFY(!ExecSqlOn(dm.ADOConnConfig,
                       QStringLiteral("INSERT INTO Sys_DevpTabCol (Modtype, Billtype, Tabtype, "
                                      "Colkey) VALUES (?, ?, ?, ?)"),
                       {QStringLiteral("Zl"), QStringLiteral("GOODS"), 0, QStringLiteral("cOdE")}));
}

void TestDataModule::wrongAccountSet()
{
    TestDb t;
    // Points the module at an account set that does not exist, so the main connection fails.
    PubState.ZtDbname = QStringLiteral("nosuchdb");
    TDmFrm dm;
    dm.DataModuleCreate();
    QVERIFY(!PubState.MainConnOk);
    QVERIFY(!dm.ADOConnConfig.isOpen()); // not tried after the main connection failed
}

void TestDataModule::nullKeysSortAsOnTheEmbeddedBackEnd_data()
{
    QTest::addColumn<QString>("terms");
    QTest::addColumn<QList<int>>("ids");
    // Rows: 1 ("b", 2, 2024-03-02), 2 (all NULL), 3 ("", 1, 2024-03-01),
    // 4 ("a", NULL, 2024-03-01).
    QTest::newRow("text ascending") << "t, id" << QList<int>{2, 3, 4, 1};
    // Descending puts the NULL text last: b, a, "", then the NULL row.
    QTest::newRow("text descending") << "t DESC, id" << QList<int>{1, 4, 3, 2};
    // Rows 2 and 4 have no number and come first, in id order; then 1 (row 3) and 2 (row 1).
    QTest::newRow("number, ASC written") << "n ASC, id" << QList<int>{2, 4, 3, 1};
    // 2024-03-02 first; the two rows dated 2024-03-01 go by text, "" before "a"; the NULL date
    // comes last.
    QTest::newRow("date descending, then text") << "d desc, t" << QList<int>{1, 3, 4, 2};
    // COALESCE gives 2, 5, 1 and 5; the tie between rows 2 and 4 goes by id. The comma inside the
    // call must not split the term.
    QTest::newRow("comma inside an expression") << "COALESCE(n, 5), id" << QList<int>{3, 1, 2, 4};
    // No row's text is ',', so CASE gives 1 for every row and the order falls to t, id; the quoted
    // comma must not split the term.
    QTest::newRow("comma inside a quoted text")
        << "CASE WHEN t = ',' THEN 0 ELSE 1 END, t, id" << QList<int>{2, 3, 4, 1};
    // An explicit NULLS LAST is kept, so the NULL row moves to the end.
    QTest::newRow("nulls placed by the term") << "t NULLS LAST, id" << QList<int>{3, 4, 1, 2};
}

// An order built through the dialect lists rows alike on both back ends,
// rows without a key where the embedded back end puts them.
void TestDataModule::nullKeysSortAsOnTheEmbeddedBackEnd()
{
    QFETCH(QString, terms);
    QFETCH(QList<int>, ids);
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    using T = Schema::ColType;
    const Schema::Table table{QStringLiteral("vm_order"),
                              {{QStringLiteral("id"), T::Int},
                               {QStringLiteral("t"), T::Text},
                               {QStringLiteral("n"), T::Num, 18, 2},
                               {QStringLiteral("d"), T::Date}},
                              {}};
    for (const QString& ddl : Schema::RenderTable(table, t.backend()))
        MustExec(db, ddl);
    const QString insert = QStringLiteral("INSERT INTO vm_order (id, t, n, d) VALUES (?,?,?,?)");
    const QVariant noText, noNumber(QMetaType(QMetaType::Double)),
        noDate(QMetaType(QMetaType::QDate));
    MustExec(db, insert, {1, QStringLiteral("b"), 2, QDate(2024, 3, 2)});
    MustExec(db, insert, {2, noText, noNumber, noDate});
    MustExec(db, insert, {3, QStringLiteral(""), 1, QDate(2024, 3, 1)});
    MustExec(db, insert, {4, QStringLiteral("a"), noNumber, QDate(2024, 3, 1)});
    // Dialect::OrderBy rewrites the terms for the back end under test, so that both list the rows
    // in the same order.
    QSqlQuery q = RunQuery(db, QStringLiteral("SELECT id FROM vm_order ORDER BY ") +
                                   Dialect::OrderBy(t.backend(), terms));
    QList<int> got;
    while (q.next())
        got << q.value(0).toInt();
    QCOMPARE(got, ids);
}

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
