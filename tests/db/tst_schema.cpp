/*
 * Checks the database schema built by TestDb: the factory rows of the configuration tables, that
 * each table Schema::Tables lists exists with all its columns on three databases, how the catalog
 * lists and registers account sets, the uniqueness of user names, and that the engine's upsert
 * statements fold a repeated key into one row. Each test makes its own TestDb first; the global
 * helpers OpenSql and ExecSql and the DmFrm connections then work on the database it prepared,
 * while the catalog is reached through the fixture's own catalog connection.
 */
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
    void upsertTwiceKeepsOneRow_data();
    void upsertTwiceKeepsOneRow();
};

void TestSchema::factoryRows()
{
    TestDb t;
    QSqlQuery v =
        OpenSql(QStringLiteral("SELECT SysVernum, sysname FROM Sys_Version WHERE Autoid=1"));
    QVERIFY(v.next());
    // trimmed() allows the version column to come back padded with blanks, as a fixed-width text
    // column would.
    QCOMPARE(v.value(0).toString().trimmed(), QStringLiteral("1304"));
    QCOMPARE(v.value(1).toString(), QStringLiteral("DorvaneTrqLum"));
    QSqlQuery u = OpenSql(
        QStringLiteral("SELECT UserPsd, Usermod, Isstop FROM Sys_Users WHERE Username='Admin'"));
    QVERIFY(u.next());
    // Admin starts with an empty password, Usermod 0 and Isstop 0.
    QCOMPARE(u.value(0).toString(), QString());
    QCOMPARE(u.value(1).toInt(), 0);
    QCOMPARE(u.value(2).toInt(), 0);
    QSqlQuery r =
        OpenSql(QStringLiteral("SELECT COUNT(*) FROM Sys_UserMod WHERE Username='Admin'"));
    QVERIFY(r.next());
    // Admin holds one Sys_UserMod row per entry of the rights template, so the count follows the
    // template's size rather than a fixed number.
    QCOMPARE(r.value(0).toInt(), int(Schema::AdminRightsTemplate().size()));
    QSqlQuery sys =
        OpenSql(QStringLiteral("SELECT Modname FROM Sys_UserMod WHERE Sortname=? ORDER BY Autoid"),
                {QStringLiteral("系统管理")});
    QStringList names;
    while (sys.next())
        names << sys.value(0).toString();
    // Each of these four names must be in the group; other names may be there too, since only
    // membership is checked.
    for (const char* n : {"用户管理", "用户授权", "帐套设置", "系统日志"})
        QVERIFY2(names.contains(QString::fromUtf8(n)), n);
}

void TestSchema::everyTableHasItsColumns()
{
    TestDb t;
    // For each table of the given database the table must exist and the connection's record of it
    // must hold every listed column. On PostgreSQL the record is looked up by the lower-cased
    // name, since unquoted names are folded to lower case there.
    auto check = [](const QSqlDatabase& db, Schema::Db which) {
        for (const Schema::Table& table : Schema::Tables(which)) {
            QVERIFY2(Dialect::TableExists(db, table.name), qPrintable(table.name));
            const QSqlRecord rec = db.record(
                Dialect::Of(db) == Backend::PostgreSQL ? table.name.toLower() : table.name);
            for (const Schema::Column& c : table.columns)
                QVERIFY2(rec.indexOf(c.name) >= 0, qPrintable(table.name + "." + c.name));
        }
    };
    // Three databases: the account set on ADOConnMain, the configuration database on ADOConnConfig
    // and the catalog held by the fixture.
    check(DmFrm->ADOConnMain, Schema::Db::AccountSet);
    check(DmFrm->ADOConnConfig, Schema::Db::Config);
    check(t.catalog, Schema::Db::Catalog);
}

void TestSchema::catalogListsAccountSets()
{
    TestDb t;
    const QString stopped = UniqueDbName(QStringLiteral("s"));
    // Adds a second account set with Statenum 3; the catalog query leaves out state 3, so this set
    // must be missing from the list while the fixture's own set is in it.
    t.AddAccountSet(stopped, QStringLiteral("停用的帐套"), 3);
    QSqlQuery q = OpenSqlOn(
        t.catalog,
        QStringLiteral("SELECT Dbname FROM DorvaneTrqLumAcct WHERE Statenum<>3 ORDER BY Autoid"));
    QStringList names;
    while (q.next())
        names << q.value(0).toString();
    QVERIFY(names.contains(t.dbname));
    QVERIFY(!names.contains(stopped));
    // A database name is registered once.
    Schema::AcctRow again;
    // The fixture's own name in upper case: registration must treat it as the same name, and the
    // test expects RegisterAccountSet to return 0 for it.
    again.Dbname = t.dbname.toUpper();
    again.AcctName = QStringLiteral("重复");
    QCOMPARE(Schema::RegisterAccountSet(t.catalog, again), 0);
}

void TestSchema::uniqueCodes()
{
    TestDb t;
    // Admin already exists, so inserting ADMIN must fail, which needs a uniqueness check on
    // Username that ignores letter case; a different name still inserts.
    QVERIFY(!ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username) VALUES ('ADMIN')")));
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username) VALUES ('Clerk')")));
}

// One upsert check: the same SQL runs with first and then with second, after which the table must
// hold one row whose check column equals expected.
struct UpsertCase
{
    QString table;
    QString sql;   // the upsert, as the engine writes it
    Binds first;   // the row
    Binds second;  // the same key again (other letter case, other values)
    QString check; // a column read back from the one row
    QVariant expected;
};
// Registering the struct lets QTest carry it as a data column and QFETCH read it back.
Q_DECLARE_METATYPE(UpsertCase)

void TestSchema::upsertTwiceKeepsOneRow_data()
{
    QTest::addColumn<UpsertCase>("c");
    const QString stock = QStringLiteral(
        "INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, MakeDate, Quantity) VALUES (?, ?, ?, ?, "
        "?) ON CONFLICT (Goodsnum, Cknum, batchnum) DO UPDATE SET Quantity = excluded.Quantity");
    // A null QVariant binds SQL NULL, the missing make date or cost date that the unique keys must
    // still treat as the same in both runs.
    const QVariant noDate{};
    // The second run differs only in the letter case of goods and warehouse and in the quantity,
    // so the key must match without regard to case and the update leaves Quantity 2.
    QTest::newRow("stock, no batch") << UpsertCase{
        "V_Stock",  stock, {"GS1", "CK1", "", noDate, 1}, {"gs1", "ck1", "", noDate, 2},
        "Quantity", 2};
    QTest::newRow("stock, batch without make date") << UpsertCase{
        "V_Stock",  stock, {"GS1", "CK1", "B1", noDate, 1}, {"GS1", "CK1", "B1", noDate, 3},
        "Quantity", 3};
    QTest::newRow("price memory, supplier side")
        << UpsertCase{"Oth_IOPrice",
                      "INSERT INTO Oth_IOPrice (Gysnum, Khnum, Goodsnum, Units, LastInPrice) "
                      "VALUES (?, '', ?, ?, ?) ON CONFLICT (Gysnum, Khnum, Goodsnum, Units) DO "
                      "UPDATE SET LastInPrice = excluded.LastInPrice",
                      {"SP1", "GS1", "个", 5},
                      {"sp1", "GS1", "个", 6},
                      "LastInPrice",
                      6};
    const QString queue = QStringLiteral(
        "INSERT INTO %1 (goodsnum, cknum, batchnum, Makedate) VALUES (?, ?, ?, ?) ON CONFLICT DO "
        "NOTHING");
    // DO NOTHING keeps the first row, so batchnum reads back as first written: empty here, B1 in
    // the next row.
    QTest::newRow("cost queue, no make date") << UpsertCase{"Oth_GoodsEdit",
                                                            queue.arg("Oth_GoodsEdit"),
                                                            {"GS1", "CK1", "", noDate},
                                                            {"GS1", "CK1", "", noDate},
                                                            "batchnum",
                                                            ""};
    QTest::newRow("cost queue, make date") << UpsertCase{"Oth_GoodsEdit",
                                                         queue.arg("Oth_GoodsEdit"),
                                                         {"GS1", "CK1", "B1", "2024-01-02"},
                                                         {"GS1", "ck1", "B1", "2024-01-02"},
                                                         "batchnum",
                                                         "B1"};
    QTest::newRow("second queue, no make date") << UpsertCase{"Oth_GoodsEdit2",
                                                              queue.arg("Oth_GoodsEdit2"),
                                                              {"GS1", "CK1", "", noDate},
                                                              {"GS1", "CK1", "", noDate},
                                                              "batchnum",
                                                              ""};
    // cbdate is NULL in both runs and DO NOTHING keeps the first row, so cbprice stays 1 instead
    // of becoming 2.
    QTest::newRow("month cost, no date")
        << UpsertCase{"Oth_GoodsMoncb",
                      "INSERT INTO Oth_GoodsMoncb (Goodsnum, cbdate, cbprice) VALUES (?, ?, ?) ON "
                      "CONFLICT DO NOTHING",
                      {"GS1", noDate, 1},
                      {"GS1", noDate, 2},
                      "cbprice",
                      1};
}

// Each unique key of stock, price memory and the queues takes a second
// upsert of the same key, also with a missing batch or date, as one row.
void TestSchema::upsertTwiceKeepsOneRow()
{
    // Both runs must succeed; a second insert that broke a unique key would fail ExecSqlOn rather
    // than leave two rows.
    QFETCH(UpsertCase, c);
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    QVERIFY(ExecSqlOn(db, c.sql, c.first));
    QVERIFY(ExecSqlOn(db, c.sql, c.second));
    QCOMPARE(ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(c.table)).toInt(), 1);
    const QVariant v = ScalarOn(db, QStringLiteral("SELECT %1 FROM %2").arg(c.check, c.table));
    // The expected value's type chooses the comparison: text compares as strings, numbers as
    // doubles, so integer and decimal column types compare alike.
    if (c.expected.typeId() == QMetaType::QString)
        QCOMPARE(v.toString(), c.expected.toString());
    else
        QCOMPARE(v.toDouble(), c.expected.toDouble());
}

QTEST_MAIN(TestSchema)
#include "tst_schema.moc"
