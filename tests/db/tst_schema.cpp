#include "Connection.h"
#include "Dm.h"
#include "Schema.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <QSqlRecord>
#include <QtTest>

class TestSchema : public QObject
{
    Q_OBJECT
private slots:
    void factoryRows();
    void everyTableHasItsColumns();
    void catalogListsAccountSets();
    void uniqueCodes();
};

void TestSchema::factoryRows()
{
    TestDb t;
    QSqlQuery v = OpenSql(QStringLiteral("SELECT SysVernum, sysname FROM Sys_Version WHERE Autoid=1"));
    QVERIFY(v.next());
    QCOMPARE(v.value(0).toString().trimmed(), QStringLiteral("1304"));
    QCOMPARE(v.value(1).toString(), QStringLiteral("DorvaneTrqLum"));
    QSqlQuery u = OpenSql(QStringLiteral("SELECT UserPsd, Usermod, Isstop FROM Sys_Users WHERE Username='Admin'"));
    QVERIFY(u.next());
    QCOMPARE(u.value(0).toString(), QString());
    QCOMPARE(u.value(1).toInt(), 0);
    QCOMPARE(u.value(2).toInt(), 0);
    QSqlQuery r = OpenSql(QStringLiteral("SELECT COUNT(*) FROM Sys_UserMod WHERE Username='Admin'"));
    QVERIFY(r.next());
    QCOMPARE(r.value(0).toInt(), int(Schema::AdminRightsTemplate().size()));
    QSqlQuery sys = OpenSql(QStringLiteral("SELECT Modname FROM Sys_UserMod WHERE Sortname=? ORDER BY Autoid"),
                            {QStringLiteral("系统管理")});
    QStringList names;
    while (sys.next())
        names << sys.value(0).toString();
    for (const char* n : {"用户管理", "用户授权", "帐套设置", "系统日志"})
        QVERIFY2(names.contains(QString::fromUtf8(n)), n);
}

void TestSchema::everyTableHasItsColumns()
{
    TestDb t;
    auto check = [](const QSqlDatabase& db, Schema::Db which) {
        for (const Schema::Table& table : Schema::Tables(which)) {
            QVERIFY2(Dialect::TableExists(db, table.name), qPrintable(table.name));
            const QSqlRecord rec = db.record(Dialect::Of(db) == Backend::PostgreSQL ? table.name.toLower() : table.name);
            for (const Schema::Column& c : table.columns)
                QVERIFY2(rec.indexOf(c.name) >= 0, qPrintable(table.name + "." + c.name));
        }
    };
    check(DmFrm->ADOConnMain, Schema::Db::AccountSet);
    check(DmFrm->ADOConnConfig, Schema::Db::Config);
    check(t.catalog, Schema::Db::Catalog);
}

void TestSchema::catalogListsAccountSets()
{
    TestDb t;
    const QString stopped = UniqueDbName(QStringLiteral("s"));
    t.AddAccountSet(stopped, QStringLiteral("停用的帐套"), 3);
    QSqlQuery q = OpenSqlOn(t.catalog, QStringLiteral("SELECT Dbname FROM DorvaneTrqLumAcct WHERE Statenum<>3 ORDER BY Autoid"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    QVERIFY(names.contains(t.dbname));
    QVERIFY(!names.contains(stopped));
    // A database name is registered once.
    Schema::AcctRow again;
    again.Dbname = t.dbname.toUpper();
    again.AcctName = QStringLiteral("重复");
    QCOMPARE(Schema::RegisterAccountSet(t.catalog, again), 0);
}

void TestSchema::uniqueCodes()
{
    TestDb t;
    QVERIFY(!ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username) VALUES ('ADMIN')")));
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username) VALUES ('Clerk')")));
}

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
