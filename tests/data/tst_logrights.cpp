#include "Dialogs.h"
#include "Dm.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QRegularExpression>
#include <QtTest>

class TestLogRights : public QObject
{
    Q_OBJECT
private slots:
    void logRowKeepsQuotes();
    void logNeverFails();
    void checkRight_data();
    void checkRight();
    void unknownRightColumn();
};

void TestLogRights::logRowKeepsQuotes()
{
    TestDb t;
    PubState.PcIp = QStringLiteral("192.168.1.9");
    PubState.PcName = QStringLiteral("shop-pc");
    WriteLog(2, QStringLiteral("销售出库单"), QStringLiteral("审核"), QStringLiteral("O'Neil's XSCK'--"));
    QSqlQuery q = OpenSql(QStringLiteral("SELECT Username, Edittype, Modtype, Modname, Rem, Indate, "
                                         "Pcip, Pcname FROM Sys_logs"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Admin"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("审核"));
    QCOMPARE(q.value(2).toInt(), 2);
    QCOMPARE(q.value(3).toString(), QStringLiteral("销售出库单"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("O'Neil's XSCK'--"));
    const QString indate = q.value(5).toDateTime().isValid()
                               ? q.value(5).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                               : q.value(5).toString();
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                .match(indate).hasMatch());
    QCOMPARE(q.value(6).toString(), QStringLiteral("192.168.1.9"));
    QCOMPARE(q.value(7).toString(), QStringLiteral("shop-pc"));
    QVERIFY(!q.next());
}

void TestLogRights::logNeverFails()
{
    ScriptedUi ui;
    TDmFrm* saved = DmFrm;
    SetDmFrm(nullptr);
    WriteLog(0, QString(), QStringLiteral("登录系统"), QStringLiteral("x"));
    SetDmFrm(saved);
    QVERIFY(ui.calls.isEmpty());
}

void TestLogRights::checkRight_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("storedKey"); // empty: no row
    QTest::addColumn<QString>("mark");
    QTest::addColumn<QString>("askedKey");
    QTest::addColumn<QString>("right");
    QTest::addColumn<bool>("allowed");
    const QString no = QStringLiteral("ㄨ");
    QTest::newRow("Admin passes a denial") << "Admin" << "CGRK" << no << "CGRK" << "IsRun" << true;
    QTest::newRow("lower-case admin goes through the table")
        << "admin" << "CGRK" << no << "CGRK" << "IsRun" << false;
    QTest::newRow("missing row allows") << "bob" << "" << "" << "CGRK" << "isadd" << true;
    QTest::newRow("denied") << "bob" << "CGRK" << no << "CGRK" << "IsRun" << false;
    QTest::newRow("denied with blanks") << "bob" << "CGRK" << QStringLiteral("  ㄨ ") << "CGRK" << "IsRun" << false;
    QTest::newRow("allowed mark") << "bob" << "CGRK" << QStringLiteral("√") << "CGRK" << "IsRun" << true;
    QTest::newRow("not applicable passes") << "bob" << "CGRK" << QStringLiteral("○") << "CGRK" << "IsRun" << true;
    QTest::newRow("key without regard to case") << "bob" << "zj_Hx" << no << "zj_hx" << "IsRun" << false;
    QTest::newRow("right column without regard to case") << "bob" << "CGRK" << no << "CGRK" << "isrun" << false;
    QTest::newRow("user name without regard to case") << "BOB" << "CGRK" << no << "CGRK" << "IsRun" << false;
    QTest::newRow("other right of the row") << "bob" << "CGRK" << no << "CGRK" << "isdel" << true;
}

void TestLogRights::checkRight()
{
    QFETCH(QString, user);
    QFETCH(QString, storedKey);
    QFETCH(QString, mark);
    QFETCH(QString, askedKey);
    QFETCH(QString, right);
    QFETCH(bool, allowed);
    TestDb t;
    ScriptedUi ui;
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username, Usermod) VALUES ('bob', 1)")));
    if (!storedKey.isEmpty()) {
        const QString owner = user.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("Admin")
                                  : QStringLiteral("bob");
        QVERIFY(ExecSql(QStringLiteral("DELETE FROM Sys_UserMod WHERE Username=? AND Modtype=?"),
                        {owner, storedKey}));
        QVERIFY(ExecSql(QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, IsRun, Isdel) "
                                       "VALUES (?, ?, ?, ?)"),
                        {owner, storedKey, mark, QStringLiteral("√")}));
    }
    PubState.Username = user;
    bool after = false;
    const bool ok = RunAction([&] {
        CheckRight(askedKey, right);
        after = true;
    });
    QCOMPARE(ok, allowed);
    QCOMPARE(after, allowed);
    QCOMPARE(ui.texts(), allowed ? QStringList{} : QStringList{QStringLiteral("您无权操作该功能！")});
    QCOMPARE(HasRight(askedKey, right), allowed);
}

void TestLogRights::unknownRightColumn()
{
    TestDb t;
    ScriptedUi ui;
    PubState.Username = QStringLiteral("bob");
    QVERIFY(!RunAction([] { CheckRight(QStringLiteral("CGRK"), QStringLiteral("IsFly")); }));
    QCOMPARE(ui.calls.size(), 1);
    QVERIFY(ui.lastInfo().contains(QStringLiteral("IsFly")));
}

QTEST_MAIN(TestLogRights)
#include "tst_logrights.moc"
