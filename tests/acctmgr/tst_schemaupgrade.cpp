// An account set made by an earlier build is brought to the declared schema
// when it is opened: nothing of the operator's is lost or changed, and the
// result has the catalog of a set made today. A refused upgrade leaves the
// set exactly as it was.
#include "AcctWorld.h"
#include "Dm.h"
#include "Schema.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QSqlQuery>
#include <QTest>

using namespace acctadmin;

namespace {

// True only when the connection's dialect is PostgreSQL; every other backend takes the SQLite
// queries below.
bool isPg(const QSqlDatabase& db)
{
    return Dialect::Of(db) == Backend::PostgreSQL;
}

// Runs `sql` with its binds and turns each result row into one string, with the fields joined by
// '|'. For example, a row of 'a', 'b' and 3 gives "a|b|3". No rows gives an empty list.
QStringList column(const QSqlDatabase& db, const QString& sql, const Binds& binds = {})
{
    QStringList out;
    QSqlQuery q = RunQuery(db, sql, binds);
    // The field count is read once from the record, so every row of one query yields the same
    // number of joined fields.
    const int n = q.record().count();
    while (q.next()) {
        QStringList parts;
        for (int i = 0; i < n; ++i)
            parts << q.value(i).toString();
        out << parts.join(QLatin1Char('|'));
    }
    return out;
}

// Lists base tables in lower case: those of the current schema on PostgreSQL, and on SQLite every
// table except the engine's own sqlite_ ones. Lower case lets the same set on either backend, and
// names from the declarations, compare equal.
QStringList tablesOf(const QSqlDatabase& db)
{
    return isPg(db) ? column(db, QStringLiteral("SELECT lower(table_name) FROM "
                                                "information_schema.tables WHERE table_schema = "
                                                "current_schema() AND table_type = 'BASE TABLE'"))
                    : column(db, QStringLiteral("SELECT lower(name) FROM sqlite_master WHERE type "
                                                "= 'table' AND name NOT LIKE 'sqlite_%'"));
}

// Tables, columns (type, null, default), indexes and views, sorted, so that
// the order in which columns were added does not count.
QStringList catalogOf(const QSqlDatabase& db)
{
    QStringList out;
    // Each table adds a "T name" line and then one "C table.column|…" line per column, so a column
    // carries its table's name after sorting.
    for (const QString& t : tablesOf(db)) {
        out << QStringLiteral("T ") + t;
        // PostgreSQL describes a column by type, precision, scale, nullability, default and
        // identity. SQLite describes it by declared type, notnull flag, default text and
        // primary-key position. A column that differs in any of these makes the two catalogs
        // unequal.
        const QStringList cols =
            isPg(db)
                ? column(db,
                         QStringLiteral("SELECT lower(column_name), data_type, "
                                        "numeric_precision, numeric_scale, is_nullable, "
                                        "column_default, is_identity FROM "
                                        "information_schema.columns WHERE table_schema = "
                                        "current_schema() AND table_name = ?"),
                         {t})
                : column(db,
                         QStringLiteral("SELECT lower(name), type, \"notnull\", dflt_value, pk "
                                        "FROM pragma_table_info(?)"),
                         {t});
        for (const QString& c : cols)
            out << QStringLiteral("C ") + t + QLatin1Char('.') + c;
    }
    // Indexes carry their definition text as well as their name, so an index rebuilt over other
    // columns under the same name still differs. On SQLite, indexes with NULL sql (the engine's
    // automatic ones) are left out.
    const QStringList indexes =
        isPg(db) ? column(db, QStringLiteral("SELECT lower(indexname), indexdef FROM pg_indexes "
                                             "WHERE schemaname = current_schema()"))
                 : column(db, QStringLiteral("SELECT lower(name), sql FROM sqlite_master WHERE "
                                             "type = 'index' AND sql IS NOT NULL"));
    for (const QString& i : indexes)
        out << QStringLiteral("I ") + i;
    const QStringList views =
        isPg(db) ? column(db, QStringLiteral("SELECT lower(table_name), view_definition FROM "
                                             "information_schema.views WHERE table_schema = "
                                             "current_schema()"))
                 : column(db, QStringLiteral("SELECT lower(name), sql FROM sqlite_master WHERE "
                                             "type = 'view'"));
    for (const QString& v : views)
        out << QStringLiteral("V ") + v;
    // Only PostgreSQL lists functions, each by name and the md5 of its body, so a function whose
    // body changed also shows as a difference.
    if (isPg(db))
        out << column(db, QStringLiteral("SELECT 'F ' || lower(p.proname) || ' ' || "
                                         "md5(p.prosrc) FROM pg_proc p JOIN pg_namespace n ON "
                                         "n.oid = p.pronamespace WHERE n.nspname = "
                                         "current_schema()"));
    // The "T ", "C ", "I ", "V " and "F " prefixes keep each kind of object in its own block once
    // sorted.
    out.sort();
    return out;
}

// Every row of every table, in a stable order: what the operator has.
QStringList contentOf(const QSqlDatabase& db)
{
    QStringList out;
    for (const QString& t : tablesOf(db)) {
        // The lower-case table name is used as given, so each table's rows come back through
        // column() as '|'-joined lines.
        QStringList rows = column(db, QStringLiteral("SELECT * FROM %1").arg(t));
        for (QString& r : rows)
            r.prepend(t + QStringLiteral(": "));
        // Rows are sorted inside each table, and each table's block follows tablesOf's order.
        rows.sort();
        // The count line goes before the table's rows, e.g. "z_bank: 2 rows", so a change in the
        // number of rows shows even when every row text matches.
        out << QStringLiteral("%1: %2 rows").arg(t).arg(rows.size());
        out << rows;
    }
    return out;
}

// A declared table that is not one the engine or the rights need at once,
// with a column that no index covers.
struct Dropped
{
    QString table;       // dropped whole
    QString columnTable; // loses `column`
    QString column;
    QString indexTable; // loses index `index`
    QString index;
};

// Takes the last declared table as the one to drop whole. In the other tables it scans the columns
// from last to first and takes the first one that is not an identity, is in no index (matched
// case-insensitively) and has a declared default; the default lets the upgrade refill the column
// without NULLs. The index is the first one declared on Sys_Users. Fields stay empty when nothing
// qualifies, which the tests check.
Dropped pickDropped()
{
    Dropped d;
    const auto& tables = Schema::Tables(Schema::Db::AccountSet);
    // Assumes the account set declares at least one table.
    d.table = tables.back().name;
    for (const Schema::Table& t : tables) {
        if (t.name == d.table)
            continue;
        if (d.column.isEmpty()) {
            for (auto c = t.columns.rbegin(); c != t.columns.rend(); ++c) {
                bool indexed = false;
                for (const Schema::Index& i : t.indexes)
                    indexed = indexed || i.columns.contains(c->name, Qt::CaseInsensitive);
                if (c->type != Schema::ColType::Identity && !indexed && !c->def.isEmpty()) {
                    d.columnTable = t.name;
                    d.column = c->name;
                    break;
                }
            }
        }
        // Assumes Sys_Users declares at least one index, since front() is taken without a check.
        if (d.index.isEmpty() && t.name == QLatin1String("Sys_Users"))
            d.indexTable = t.name, d.index = t.indexes.front().name;
    }
    return d;
}

} // namespace

// Each test function, and each data row, gets a fresh AcctWorld from init(); cleanup() destroys
// it.
class TstSchemaUpgrade : public QObject
{
    Q_OBJECT

    std::unique_ptr<AcctWorld> w;

    // Makes a set look like one of an earlier build: our revision table
    // gone, and one object of each kind that a later revision might add.
    void ageSet(const QSqlDatabase& db, const Dropped& d)
    {
        // With the revision table gone, StoredRevision reads 0; the tests rely on this.
        MustExec(db, QStringLiteral("DROP TABLE Sys_SchemaRev"));
        // Views depend on tables: the upgrade makes them all again.
        for (const Schema::View& v : Schema::Views(Schema::Db::AccountSet))
            MustExec(db, QStringLiteral("DROP VIEW IF EXISTS %1%2")
                             .arg(v.name, isPg(db) ? QStringLiteral(" CASCADE") : QString()));
        // The table, column and index to drop come from pickDropped(), so the test follows the
        // declarations as they change.
        MustExec(db, QStringLiteral("DROP TABLE %1").arg(d.table));
        MustExec(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(d.columnTable, d.column));
        MustExec(db, QStringLiteral("DROP INDEX %1").arg(d.index));
        // An index whose columns changed: the opening stock's plain index
        // of goods and warehouse before it became unique with the batch.
        MustExec(db, QStringLiteral("DROP INDEX UX_Oth_FirStock_Goodsnum_Cknum_Batchnum"));
        // The old plain index is recreated under its old name, so the upgrade must both drop it
        // and create the unique one.
        MustExec(db, QStringLiteral("CREATE INDEX IX_Oth_FirStock_Goodsnum_Cknum ON "
                                    "Oth_FirStock (Goodsnum, Cknum)"));
        // Columns renamed since: the points per goods category before they
        // named the category as the card-type editor writes it.
        MustExec(db, QStringLiteral("ALTER TABLE Z_MemberGSFA RENAME COLUMN GoodsSortnum TO "
                                    "Sortnum"));
        MustExec(db,
                 QStringLiteral("ALTER TABLE Z_MemberGSFA RENAME COLUMN GoodsSort TO Sortname"));
        // Only PostgreSQL gets the function dropped, matching catalogOf, which lists functions
        // only there.
        if (isPg(db))
            MustExec(db, QStringLiteral("DROP FUNCTION Fn_GetFzUnits(CITEXT)"));
        // Factory rows of later revisions: a window's rights row, a
        // built-in word, a catalogue row.
        MustExec(db, QStringLiteral("DELETE FROM Sys_UserMod WHERE Modtype IN ('sysrebuild', "
                                    "'qcgoods')"));
        MustExec(db,
                 QStringLiteral("DELETE FROM Z_Wordbook WHERE Typenum = '01' AND Words = '箱'"));
        // The catalogue row of the dropped table is removed too; the upgrade test checks that it
        // comes back.
        MustExec(db, QStringLiteral("DELETE FROM Sys_Table WHERE Tabname = ?"), {d.table});
    }

private slots:
    void init() { w = std::make_unique<AcctWorld>(); }
    void cleanup() { w.reset(); }

    // Both sets come from the same template: `fresh` gives the expected catalog and row counts,
    // and `old` is aged and then upgraded.
    void upgradesToTheCatalogOfANewSet()
    {
        const AcctInfo fresh = w->Create(Template::Sample);
        const AcctInfo old = w->Create(Template::Sample);
        const Dropped d = pickDropped();
        // Guards against a declaration change that leaves pickDropped nothing to drop.
        QVERIFY(!d.column.isEmpty() && !d.index.isEmpty());
        QStringList before;
        {
            QVERIFY(w->OpenClient(old.Dbname, QStringLiteral("age")));
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("age"), false);
            ageSet(db, d);
            // An operator user made with the earlier build, and what the
            // operators changed: a mark of Admin, a cash account renamed,
            // the word the clerk added.
            MustExec(db, QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, "
                                        "Usermod, Isstop) VALUES ('czy1', '', '操作员', 1, 0)"));
            // Copies every rights row of Admin to czy1, so the operator starts with exactly
            // Admin's rows of the earlier build.
            MustExec(db, QStringLiteral(
                             "INSERT INTO Sys_UserMod (Username, Sortname, Sortname2, Modtype, "
                             "Modname, IsRun, Isadd, IsEdit, Isdel, Isfind, IsPrint, IsOut, IsIn, "
                             "IsTabrow, Issh, Rownum) SELECT 'czy1', Sortname, Sortname2, Modtype, "
                             "Modname, IsRun, Isadd, IsEdit, Isdel, Isfind, IsPrint, IsOut, IsIn, "
                             "IsTabrow, Issh, Rownum FROM Sys_UserMod WHERE Username = 'Admin'"));
            MustExec(db, QStringLiteral("UPDATE Sys_UserMod SET Isdel = 'ㄨ' WHERE Username = "
                                        "'Admin' AND Modtype = 'goods'"));
            MustExec(db, QStringLiteral("UPDATE Z_Bank SET Bankname = '库存现金' WHERE Banknum = "
                                        "'0001'"));
            // Confirms the aged set reads as revision 0 before the upgrade runs.
            QCOMPARE(Schema::StoredRevision(db), 0);
            before = contentOf(db);
            // Releases the local handle before the connection is closed, so no copy of it is held
            // past CloseAcct.
            db = QSqlDatabase();
            AcctAdmin::CloseAcct(QStringLiteral("age"));
            w->conns.removeAll(QStringLiteral("age"));
        }

        // Starts at -1 so that an Upgrade that never writes `from` fails the comparison with 0.
        int from = -1;
        const OpResult r = w->admin->Upgrade(old, &from);
        QVERIFY2(r.ok(), qPrintable(r.detail));
        QCOMPARE(from, 0);
        // Only on SQLite: the backup sits beside the set's file, named after the set and the old
        // revision. A set "acct1" upgraded from 0 gives "acct1-rev0.bak", which must also pass
        // CheckBackup.
        if (w->admin->backend() == Backend::SQLite) {
            const QString backup = QFileInfo(Conn::AccountSetFile(w->db.params, old.Dbname))
                                       .absoluteDir()
                                       .filePath(old.Dbname + QStringLiteral("-rev0.bak"));
            QVERIFY(QFileInfo::exists(backup));
            QVERIFY(w->admin->CheckBackup(backup).ok());
        }

        QVERIFY(w->OpenClient(fresh.Dbname, QStringLiteral("fresh")));
        QVERIFY(w->OpenClient(old.Dbname, QStringLiteral("old")));
        const QSqlDatabase f = QSqlDatabase::database(QStringLiteral("fresh"), false);
        const QSqlDatabase o = QSqlDatabase::database(QStringLiteral("old"), false);
        // The upgraded set must end with the same tables, columns, indexes, views and, on
        // PostgreSQL, functions as a new one.
        QCOMPARE(catalogOf(o), catalogOf(f));
        QCOMPARE(Schema::StoredRevision(o), Schema::SchemaRevision);

        // Nothing that was there is lost or changed; what came is what the
        // declarations give.
        const QStringList afterRows = contentOf(o);
        const QSet<QString> after(afterRows.begin(), afterRows.end());
        QStringList lost;
        // Count lines are skipped because the upgrade adds rows. Rows of the column table are
        // skipped because the column it regains changes every row's text. Every other row from
        // before must appear unchanged afterwards.
        for (const QString& line : before)
            if (!line.endsWith(QLatin1String(" rows")) &&
                !line.startsWith(d.columnTable.toLower() + QStringLiteral(": ")) &&
                !after.contains(line))
                lost << line;
        // Shows at most the first five lost rows in the failure message.
        QVERIFY2(lost.isEmpty(), qPrintable(lost.mid(0, 5).join(QLatin1Char('\n'))));
        // The rows of the column table, excluded above, are checked instead: the same count as a
        // fresh set, and no NULL in the column the upgrade added back.
        QCOMPARE(ScalarOn(o, QStringLiteral("SELECT COUNT(*) FROM %1").arg(d.columnTable)),
                 ScalarOn(f, QStringLiteral("SELECT COUNT(*) FROM %1").arg(d.columnTable)));
        QCOMPARE(ScalarOn(o, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 IS NULL")
                                 .arg(d.columnTable, d.column))
                     .toInt(),
                 0);
        // Edits made by the operator before the upgrade survive it: the renamed cash account and
        // Admin's changed mark.
        QCOMPARE(ScalarOn(o, QStringLiteral("SELECT Bankname FROM Z_Bank WHERE Banknum='0001'"))
                     .toString(),
                 QStringLiteral("库存现金"));
        QCOMPARE(ScalarOn(o, QStringLiteral("SELECT Isdel FROM Sys_UserMod WHERE Username = "
                                            "'Admin' AND Modtype = 'goods'"))
                     .toString(),
                 QStringLiteral("ㄨ"));
        // The built-in word deleted while aging is back, with gd = 1.
        QVERIFY(HasRow(o, QStringLiteral("SELECT 1 FROM Z_Wordbook WHERE Typenum='01' AND "
                                         "Words='箱' AND gd=1")));
        // The catalogue row of the table dropped while aging is written again.
        QVERIFY(HasRow(o, QStringLiteral("SELECT 1 FROM Sys_Table WHERE Tabname=?"), {d.table}));
        // The new window's rights: Admin's marks for Admin, and for an
        // operator the denials of the system group, as the users window
        // gives a new operator.
        QCOMPARE(ScalarOn(o, QStringLiteral("SELECT IsRun FROM Sys_UserMod WHERE Username = "
                                            "'Admin' AND Modtype = 'sysrebuild'"))
                     .toString(),
                 QStringLiteral("√"));
        // czy1 gets a different mark from Admin's on the new window.
        QCOMPARE(ScalarOn(o, QStringLiteral("SELECT IsRun FROM Sys_UserMod WHERE Username = "
                                            "'czy1' AND Modtype = 'sysrebuild'"))
                     .toString(),
                 QStringLiteral("ㄨ"));
        // czy1's rows copied from Admin, plus those the upgrade adds, must come to exactly one row
        // per entry of the admin rights template.
        QCOMPARE(ScalarOn(o, QStringLiteral("SELECT COUNT(*) FROM Sys_UserMod WHERE Username = "
                                            "'czy1'"))
                     .toInt(),
                 int(Schema::AdminRightsTemplate().size()));
        QCOMPARE(ScalarOn(o, QStringLiteral("SELECT Modname FROM Sys_UserMod WHERE Username = "
                                            "'Admin' AND Modtype = 'qcgoods'"))
                     .toString(),
                 QStringLiteral("期初库存数据"));
        // The views work over the demo company's bills.
        QCOMPARE(ScalarOn(o, QStringLiteral("SELECT COUNT(*) FROM Q_BillAllList")),
                 ScalarOn(f, QStringLiteral("SELECT COUNT(*) FROM Q_BillAllList")));

        // Opened again: nothing more to do.
        QVERIFY(w->admin->Upgrade(old, &from).ok());
        QCOMPARE(from, Schema::SchemaRevision);
    }

    // Each row inserts a duplicate that the upgrade's unique index will reject. It also gives the
    // table and key that the failure detail must name. 'G''1' is SQL quoting for G'1.
    void refusedUpgradeLeavesTheSetAsItWas_data()
    {
        QTest::addColumn<QString>("duplicate");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        // Without its unique index the set took a second "ADMIN".
        QTest::newRow("user") << "INSERT INTO Sys_Users (Username, UserPsd, Usermodname, "
                                 "Usermod, Isstop) VALUES ('ADMIN', '', 'x', 1, 0)"
                              << "Sys_Users"
                              << "Username=“Admin”";
        // Opening stock entered twice for the same goods, warehouse and batch.
        QTest::newRow("opening stock")
            << "INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum, FirQuantity, FirPrice, "
               "FirSum) VALUES ('G''1', '01', '', 1, 2, 2), ('G''1', '01', '', 3, 2, 6)"
            << "Oth_FirStock"
            << "Goodsnum=“G'1”";
    }

    // The snapshots are taken after aging and after the duplicate is inserted. A refused upgrade
    // must match both exactly, and the revision must still read 0.
    void refusedUpgradeLeavesTheSetAsItWas()
    {
        QFETCH(QString, duplicate);
        QFETCH(QString, table);
        QFETCH(QString, key);
        const AcctInfo old = w->Create(Template::Sample);
        const Dropped d = pickDropped();
        QStringList catalogBefore, contentBefore;
        {
            QVERIFY(w->OpenClient(old.Dbname, QStringLiteral("age")));
            QSqlDatabase db = QSqlDatabase::database(QStringLiteral("age"), false);
            ageSet(db, d);
            MustExec(db, duplicate);
            catalogBefore = catalogOf(db);
            contentBefore = contentOf(db);
            db = QSqlDatabase();
            AcctAdmin::CloseAcct(QStringLiteral("age"));
            w->conns.removeAll(QStringLiteral("age"));
        }
        // Called without the `from` pointer, since only the status and detail are checked here.
        const OpResult r = w->admin->Upgrade(old);
        QCOMPARE(r.status, Status::UpgradeFailed);
        // The key is compared case-insensitively, so the "ADMIN" row may be reported under either
        // spelling.
        QVERIFY2(r.detail.contains(table) && r.detail.contains(key, Qt::CaseInsensitive),
                 qPrintable(r.detail));
        if (w->admin->backend() == Backend::SQLite)
            QVERIFY2(r.detail.contains(old.Dbname + QStringLiteral("-rev0.bak")),
                     qPrintable(r.detail));
        // The text shown for the result must include the detail.
        QVERIFY(UpgradeText(r).contains(r.detail));

        QVERIFY(w->OpenClient(old.Dbname, QStringLiteral("old")));
        const QSqlDatabase o = QSqlDatabase::database(QStringLiteral("old"), false);
        QCOMPARE(catalogOf(o), catalogBefore);
        QCOMPARE(contentOf(o), contentBefore);
        QCOMPARE(Schema::StoredRevision(o), 0);
    }

    void refusals_data()
    {
        QTest::addColumn<QString>("state");
        // The status is stored as an int, so QFETCH can read it without registering the enum.
        QTest::addColumn<int>("status");
        QTest::newRow("newer than the program") << "newer" << int(Status::Newer);
        QTest::newRow("another user connected") << "busy" << int(Status::InUse);
    }

    // In "newer", the stored revision is set past the program's, and the connection is closed so
    // that only the revision can refuse. In "busy", the revision table is dropped so the set needs
    // an upgrade, and the connection and a client session lock stay open.
    void refusals()
    {
        QFETCH(QString, state);
        QFETCH(int, status);
        const AcctInfo set = w->Create();
        QVERIFY(w->OpenClient(set.Dbname, QStringLiteral("other")));
        QSqlDatabase db = QSqlDatabase::database(QStringLiteral("other"), false);
        std::unique_ptr<SessionLock> session;
        if (state == QLatin1String("newer")) {
            MustExec(db, QStringLiteral("UPDATE Sys_SchemaRev SET Revision = ?"),
                     {Schema::SchemaRevision + 1});
            db = QSqlDatabase();
            AcctAdmin::CloseAcct(QStringLiteral("other"));
            w->conns.removeAll(QStringLiteral("other"));
        } else {
            MustExec(db, QStringLiteral("DROP TABLE Sys_SchemaRev"));
            session = TakeClientSession(w->db.params, set.Dbname);
        }
        // In "newer", db has been reset and is invalid, so no catalog is taken.
        const QStringList before = db.isValid() ? catalogOf(db) : QStringList();
        const OpResult r = w->admin->Upgrade(set);
        QCOMPARE(int(r.status), status);
        QVERIFY(!UpgradeText(r).isEmpty());
        if (state == QLatin1String("busy")) {
            // Only "busy" still has an open connection, so only it checks that the refusal changed
            // no schema and wrote no revision. It also checks that at least one user was reported.
            QCOMPARE(catalogOf(db), before);
            QCOMPARE(Schema::StoredRevision(db), 0);
            QVERIFY(r.users >= 1);
        }
    }
};

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(TstSchemaUpgrade)
#include "tst_schemaupgrade.moc"
