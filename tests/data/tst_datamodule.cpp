#include "Dialogs.h"
#include "Dm.h"
#include "Paths.h"
#include "PubState.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QFile>
#include <QtTest>

class TestDataModule : public QObject
{
    Q_OBJECT
private slots:
    void openSqlFailureShowsSqlAndAborts();
    void execSqlFailureIsSilent();
    void valuesAreBoundNotPasted();
    void transactionRollsBackWhole();
    void nestedGuardsCommitOnce();
    void retryAfterConflict();
    void optionRows();
    void missingConfigDb();
    void wrongAccountSet();
};

void TestDataModule::openSqlFailureShowsSqlAndAborts()
{
    TestDb t;
    ScriptedUi ui;
    const QString bad = QStringLiteral("SELEC * FROM Sys_Users");
    bool reached = false;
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
    QVERIFY(!ExecSql(QStringLiteral("UPDAT Sys_Users SET Isstop=1")));
    QVERIFY(!ExecSql(QStringLiteral("INSERT INTO NoSuchTable VALUES (1)")));
    QVERIFY(ui.calls.isEmpty());
    QVERIFY_THROWS_EXCEPTION(DbError, MustExec(DmFrm->ADOConnMain, QStringLiteral("UPDAT x")));
}

void TestDataModule::valuesAreBoundNotPasted()
{
    TestDb t;
    ScriptedUi ui;
    const QString crafted = QStringLiteral("x') or ('1'='1");
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermod) VALUES (?,?,1)"),
                    {crafted, QStringLiteral("it's")}));
    QSqlQuery q = OpenSql(QStringLiteral("SELECT UserPsd FROM Sys_Users WHERE Username=?"), {crafted});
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
        TxGuard tx;
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {"u1"});
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {"u2"});
        // The third violates the unique name: nothing of the action stays.
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {"U1"});
        tx.Commit();
    }));
    QCOMPARE(countUsers(), before);
    QVERIFY(!InTransaction(DmFrm->ADOConnMain));
    {
        TxGuard tx;
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {"u3"});
        tx.Commit();
    }
    QCOMPARE(countUsers(), before + 1);
}

void TestDataModule::nestedGuardsCommitOnce()
{
    TestDb t;
    const int before = countUsers();
    {
        TxGuard outer;
        {
            TxGuard inner;
            QVERIFY(!inner.IsOutermost());
            MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {"n1"});
            inner.Commit();
        }
        QVERIFY(InTransaction(DmFrm->ADOConnMain));
        // outer is never committed: the inner work goes too
    }
    QCOMPARE(countUsers(), before);
}

void TestDataModule::retryAfterConflict()
{
    TestDb t;
    int attempts = 0;
    RunInTransaction(DmFrm->ADOConnMain, [&] {
        ++attempts;
        const QString name = attempts == 1 ? QStringLiteral("Admin") : QStringLiteral("fresh");
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO Sys_Users (Username) VALUES (?)"), {name});
    });
    QCOMPARE(attempts, 2);
    QSqlQuery q = OpenSql(QStringLiteral("SELECT COUNT(*) FROM Sys_Users WHERE Username=?"), {"fresh"});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 1);
}

void TestDataModule::optionRows()
{
    TestDb t;
    SysOptions& a = DmFrm->ADOSys;
    SysOptions& w = DmFrm->ADOSysCF;
    QVERIFY(a.IsOpen() && w.IsOpen());
    // Factory values, read by any spelling of the column.
    QCOMPARE(a.Bool("IsEntmenIsOne"), true);
    QCOMPARE(a.Bool("isczyseeownbill"), true);
    QCOMPARE(a.Bool("IsFStock"), false);
    QCOMPARE(w.Int("SetQuanDian"), 2);
    QCOMPARE(w.Num("setTaxrate"), 13.0);
    QCOMPARE(w.Int("SetBillLine"), 40);
    QCOMPARE(w.Text("SetOutPrice"), QStringLiteral("无"));
    QVERIFY(!a.Date("NowDate").isValid());
    a.Set("NowDate", QStringLiteral("2013-09-01"));
    a.Set("Groupname", QStringLiteral("O'Brien & 子"));
    QVERIFY(a.Post());
    SysOptions again;
    QVERIFY(again.Load(DmFrm->ADOConnMain, QStringLiteral("Sys_Setup")));
    QCOMPARE(again.Date("nowdate"), QDate(2013, 9, 1));
    QCOMPARE(again.Text("GROUPNAME"), QStringLiteral("O'Brien & 子"));
}

void TestDataModule::missingConfigDb()
{
    TestDb t;
    QFile::remove(Paths::ConfigDbPath());
    const QByteArray share = qgetenv("VELMORA_SHARE_DIR");
    qputenv("VELMORA_SHARE_DIR", (t.root + "/noshare").toUtf8());
    TDmFrm dm;
    dm.DataModuleCreate();
    qputenv("VELMORA_SHARE_DIR", share);
    QVERIFY(PubState.MainConnOk);
    QVERIFY(!PubState.ConfigConnOk);
}

void TestDataModule::wrongAccountSet()
{
    TestDb t;
    PubState.ZtDbname = QStringLiteral("nosuchdb");
    TDmFrm dm;
    dm.DataModuleCreate();
    QVERIFY(!PubState.MainConnOk);
    QVERIFY(!dm.ADOConnConfig.isOpen()); // not tried after the main connection failed
}

QTEST_MAIN(TestDataModule)
#include "tst_datamodule.moc"
