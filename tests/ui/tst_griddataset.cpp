/*
 * Tests DataSet, the model behind the grids, against a demo table rebuilt for each case. The cases
 * cover counting at open, reading rows only on demand or while idle, paged reading through a
 * PagedQuery, and bound parameters. They also cover failure at the action boundary, sorting that
 * keeps edits, totals from the database or from memory, and in-memory rows, all under Qt's model
 * tester. init and cleanup create a ScriptedUi and a TestDb around every case and row and drop
 * them afterwards. MakeDemoTable fills DmFrm->ADOConnMain with rows numbered from 1: Code is C
 * plus a five-digit number, Qty is the number, and Amount is 1.5 times it.
 */
#include "ScriptedUi.h"
#include "TestDb.h"
#include "tst_gridfixture.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QtTest>

using namespace gridtest;

class TestGridDataSet : public QObject
{
    Q_OBJECT
private slots:
    // Runs before every test function and every data row, so each case starts from its own
    // database and UI.
    void init();
    void cleanup();

    void opensWithCountAndFetchesOnDemand();
    void finishesReadingWhenIdle();
    void pagedReadsOnlyThePagesShown_data();
    void pagedReadsOnlyThePagesShown();
    void pagedDropsRowsGoneBetweenPages();
    void boundValuesAreNeverSql_data();
    void boundValuesAreNeverSql();
    void failedQueryShowsSqlAndEnds();
    void sortCycle_data();
    void sortCycle();
    void sortKeepsEditsAndRejectsUnknownField();
    void requeryKeepsSort();
    void titleSortKeepsTheCurrentRecord_data();
    void titleSortKeepsTheCurrentRecord();
    void sumsByDatabaseAndFromMemoryAgree();
    void totalsComeWithTheCount_data();
    void totalsComeWithTheCount();
    void memoryRowsAddRemoveAndChanged();
    void passesTheModelTester();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
};

void TestGridDataSet::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
}

void TestGridDataSet::cleanup()
{
    // Released in the reverse order of creation.
    db.reset();
    ui.reset();
}

void TestGridDataSet::opensWithCountAndFetchesOnDemand()
{
    MakeDemoTable(DmFrm->ADOConnMain, 5000);
    DataSet ds;
    ds.Open(QStringLiteral("SELECT * FROM T_Demo ORDER BY Autoid"));
    QVERIFY(ds.IsOpen());
    QCOMPARE(ds.RecordCount(), 5000);
    QCOMPARE(ds.rowCount(), 5000);
    // Field lookup ignores case. An unknown name gives a negative index.
    QCOMPARE(ds.FieldIndex(QStringLiteral("amount")), ds.FieldIndex(QStringLiteral("Amount")));
    QVERIFY(ds.FieldIndex(QStringLiteral("nothing")) < 0);
    // The count is known at open without reading every row.
    QVERIFY(ds.FetchedCount() < 5000); // nothing read past what was asked
    QCOMPARE(ds.Value(10, QStringLiteral("Code")).toString(), QStringLiteral("C00011"));
    QVERIFY(ds.FetchedCount() < 5000);
    // Asking for the last row reads all the rows before it, so FetchedCount reaches 5000.
    QCOMPARE(ds.Value(4999, QStringLiteral("Code")).toString(), QStringLiteral("C05000"));
    QCOMPARE(ds.FetchedCount(), 5000);
    // Row 5000 is one past the end. It gives an invalid QVariant and no exception.
    QVERIFY(!ds.Value(5000, 0).isValid());

    DataSet empty;
    // The bound value matches nothing, yet the set opens and reports all 7 fields of T_Demo.
    empty.Open(QStringLiteral("SELECT * FROM T_Demo WHERE Code = ?"), {QStringLiteral("none")});
    QVERIFY(empty.IsOpen());
    QVERIFY(empty.IsEmpty());
    QCOMPARE(empty.FieldCount(), 7);
}

void TestGridDataSet::finishesReadingWhenIdle()
{
    MakeDemoTable(DmFrm->ADOConnMain, 5000);
    DataSet ds;
    ds.Open(QStringLiteral("SELECT * FROM T_Demo"));
    // The set keeps reading while the loop is idle, so the check retries until every row is in.
    QTRY_COMPARE(ds.FetchedCount(), 5000);
    // The finished query no longer holds the connection: a schema change
    // on the same connection goes through.
    QVERIFY(ExecSql(QStringLiteral("CREATE TABLE T_After (x INTEGER)")));
}

namespace {
// The demo rows whose code holds the text, cut into pages in a derived
// table; the computed column stands for the expensive ones of real lists.
PagedQuery demoPages(const QString& like)
{
    // The inner query selects one page and the outer query adds the computed column. The like
    // value is bound to the first placeholder, leaving LIMIT and OFFSET for the data set to fill
    // per page.
    PagedQuery q;
    q.sql = QStringLiteral("SELECT d.*, d.Qty * 2 AS Twice FROM (SELECT * FROM T_Demo"
                           " WHERE Code LIKE ? ORDER BY Autoid LIMIT ? OFFSET ?) d"
                           " ORDER BY d.Autoid");
    q.before << like;
    q.countSql = QStringLiteral("SELECT COUNT(*) FROM T_Demo WHERE Code LIKE ?");
    q.countBinds << like;
    return q;
}
} // namespace

void TestGridDataSet::pagedReadsOnlyThePagesShown_data()
{
    QTest::addColumn<QString>("like");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("readAtOpen"); // rows read by opening alone
    // Codes run from C00001 to C01000. C0001% matches C00010 to C00019, 10 rows, and C001% matches
    // C00100 to C00199, 100 rows. Opening reads one page of 50, or fewer when the result is
    // shorter.
    QTest::newRow("whole list") << "C%" << 1000 << 50;
    QTest::newRow("narrow search, one short page") << "C0001%" << 10 << 10;
    QTest::newRow("two full pages") << "C001%" << 100 << 50;
    QTest::newRow("nothing found") << "X%" << 0 << 0;
}

void TestGridDataSet::pagedReadsOnlyThePagesShown()
{
    QFETCH(QString, like);
    QFETCH(int, total);
    QFETCH(int, readAtOpen);
    MakeDemoTable(DmFrm->ADOConnMain, 1000);
    DataSet ds;
    ds.OpenPaged(DmFrm->ADOConnMain, demoPages(like), 50);
    QCOMPARE(ds.RecordCount(), total);
    // The 7 table fields plus Twice.
    QCOMPARE(ds.FieldCount(), 8); // the fields even of an empty result
    QCOMPARE(ds.FetchedCount(), readAtOpen);
    if (total == 0)
        return;
    // The last row is read across the pages in between, with its computed
    // column; nothing past the end.
    const QVariant qty = ds.Value(total - 1, QStringLiteral("Qty"));
    QCOMPARE(ds.Value(total - 1, QStringLiteral("Twice")).toDouble(), qty.toDouble() * 2);
    QCOMPARE(ds.FetchedCount(), total);
    QVERIFY(!ds.Value(total, 0).isValid());
    // Sorting and sums read the rest and agree with the database.
    ds.SetSort(QStringLiteral("Code DESC"));
    QCOMPARE(ds.Value(0, QStringLiteral("Code")),
             ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT MAX(Code) FROM T_Demo WHERE Code LIKE ?"), {like}));
    QCOMPARE(ds.Sum(QStringLiteral("Qty")),
             ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT SUM(Qty) FROM T_Demo WHERE Code LIKE ?"), {like})
                 .toDouble());
    // Requery reads the first page again.
    ds.SetSort({});
    ds.Requery();
    QCOMPARE(ds.RecordCount(), total);
    QCOMPARE(ds.FetchedCount(), readAtOpen);
}

void TestGridDataSet::pagedDropsRowsGoneBetweenPages()
{
    MakeDemoTable(DmFrm->ADOConnMain, 120);
    DataSet ds;
    // Opening reads the first page of 50 rows.
    ds.OpenPaged(DmFrm->ADOConnMain, demoPages(QStringLiteral("C%")), 50);
    QCOMPARE(ds.RecordCount(), 120);
    // Another operator deletes rows the list has not read yet.
    MustExec(DmFrm->ADOConnMain, QStringLiteral("DELETE FROM T_Demo WHERE Autoid > 100"));
    // Row 110 lies in the page at offset 100, which now returns nothing. The value is invalid and
    // only the 100 rows that still exist get read.
    QVERIFY(!ds.Value(110, 0).isValid());
    QCOMPARE(ds.FetchedCount(), 100);
    // The count falls to the rows actually found, and the check retries until it does.
    QTRY_COMPARE(ds.RecordCount(), 100);
}

void TestGridDataSet::boundValuesAreNeverSql_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("rows");
    // Each value is matched literally against Code. The texts holding a quote or a comment match
    // no row, and T_Demo still exists afterwards.
    QTest::newRow("plain") << "C00002" << 1;
    QTest::newRow("quote") << "C00002' OR '1'='1" << 0;
    QTest::newRow("comment") << "x'; DROP TABLE T_Demo; --" << 0;
}

void TestGridDataSet::boundValuesAreNeverSql()
{
    QFETCH(QString, value);
    QFETCH(int, rows);
    MakeDemoTable(DmFrm->ADOConnMain, 3);
    DataSet ds;
    ds.Open(QStringLiteral("SELECT * FROM T_Demo WHERE Code = ?"), {value});
    QCOMPARE(ds.RecordCount(), rows);
    QVERIFY(Dialect::TableExists(DmFrm->ADOConnMain, QStringLiteral("T_Demo")));
}

void TestGridDataSet::failedQueryShowsSqlAndEnds()
{
    DataSet ds;
    const QString sql = QStringLiteral("SELECT * FROM NoSuchTable");
    // The data layer raises; the action boundary shows the statement's text.
    QVERIFY(!RunAction([&] { ds.Open(sql); }));
    QCOMPARE(ui->lastInfo(), sql);
    // A failed open leaves the set closed.
    QVERIFY(!ds.IsOpen());
}

void TestGridDataSet::sortCycle_data()
{
    QTest::addColumn<QString>("sort");
    QTest::addColumn<QStringList>("codes");
    // Rows 1..4: Amount 1.5, 3, 4.5, 6; names alternate in case.
    QTest::newRow("own order") << "" << QStringList{"C00001", "C00002", "C00003", "C00004"};
    QTest::newRow("number descending")
        << "Amount DESC" << QStringList{"C00004", "C00003", "C00002", "C00001"};
    QTest::newRow("number ascending")
        << "amount ASC" << QStringList{"C00001", "C00002", "C00003", "C00004"};
    QTest::newRow("text descending")
        << "Name DESC" << QStringList{"C00003", "C00001", "C00004", "C00002"};
}

void TestGridDataSet::sortCycle()
{
    QFETCH(QString, sort);
    QFETCH(QStringList, codes);
    MakeDemoTable(DmFrm->ADOConnMain, 4);
    DataSet ds;
    // The data set's own order is the query's, here not the code order.
    ds.Open(QStringLiteral("SELECT * FROM T_Demo ORDER BY Qty"));
    ds.SetSort(sort);
    QStringList got;
    for (int r = 0; r < ds.RecordCount(); ++r)
        got << ds.Value(r, QStringLiteral("Code")).toString();
    QCOMPARE(got, codes);
    // Sort returns the text exactly as given, keeping its case, as in "amount ASC".
    QCOMPARE(ds.Sort(), sort);
}

void TestGridDataSet::sortKeepsEditsAndRejectsUnknownField()
{
    MakeDemoTable(DmFrm->ADOConnMain, 3);
    DataSet ds;
    ds.Open(QStringLiteral("SELECT * FROM T_Demo ORDER BY Autoid"));
    // Marks the row with Qty 1. After Qty DESC over 3 rows it sits at position 2, where both the
    // value and ChangedRows report it.
    ds.SetValue(0, QStringLiteral("IsSel"), 1);
    ds.SetSort(QStringLiteral("Qty DESC"));
    QCOMPARE(ds.Value(2, QStringLiteral("IsSel")).toInt(), 1);
    QCOMPARE(ds.ChangedRows(), QList<int>{2});
    // An unknown field throws invalid_argument. Clearing the sort afterwards puts the edited row
    // back at position 0.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ds.SetSort(QStringLiteral("Nope DESC")));
    ds.SetSort(QString());
    QCOMPARE(ds.Value(0, QStringLiteral("IsSel")).toInt(), 1);
}

void TestGridDataSet::titleSortKeepsTheCurrentRecord_data()
{
    struct Case
    {
        const char* name;
        int current; // position before the clicks
        int clicks;  // title clicks on "Code": descending, ascending, none
    };
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("clicks");
    // Clicks on the same title cycle: 1 descending, 2 ascending, 3 back to the query's order.
    for (const Case& c : {Case{"first row, descending", 0, 1}, Case{"middle row, descending", 2, 1},
                          Case{"last row, ascending", 4, 2}, Case{"back to no sort", 1, 3}})
        QTest::newRow(c.name) << c.current << c.clicks;
}

void TestGridDataSet::titleSortKeepsTheCurrentRecord()
{
    QFETCH(int, current);
    QFETCH(int, clicks);
    MakeDemoTable(DmFrm->ADOConnMain, 5);
    DataSet ds;
    ds.Open(QStringLiteral("SELECT * FROM T_Demo ORDER BY Name")); // not the code order
    DbGrid grid;
    grid.SetDataSet(&ds);
    grid.SetTitleSort(true);
    const int code = grid.ColumnByField(QStringLiteral("Code"));
    QVERIFY(code >= 0);
    grid.setCurrentIndex(grid.model()->index(current, code));
    // The record is identified by its code, since its row position changes with the sort.
    const QString record = ds.Value(current, QStringLiteral("Code")).toString();
    for (int i = 0; i < clicks; ++i)
        QVERIFY(grid.GridTitleSort(code));
    QVERIFY(grid.CurrentRecord() >= 0);
    // The same record stays current after the reorder, in the same column.
    QCOMPARE(ds.Value(grid.CurrentRecord(), QStringLiteral("Code")).toString(), record);
    QCOMPARE(grid.currentIndex().column(), code);
}

void TestGridDataSet::requeryKeepsSort()
{
    MakeDemoTable(DmFrm->ADOConnMain, 3);
    DataSet ds;
    ds.Open(QStringLiteral("SELECT * FROM T_Demo ORDER BY Autoid"));
    ds.SetSort(QStringLiteral("Qty DESC"));
    // Inserted after the sort with the largest Qty. The requery keeps the sort, so C00009 comes
    // first.
    ExecSql(QStringLiteral("INSERT INTO T_Demo (Code, Name, Qty) VALUES ('C00009', 'n', 9)"));
    // The requery must emit Reopened exactly once.
    QSignalSpy reopened(&ds, &DataSet::Reopened);
    ds.Requery();
    QCOMPARE(reopened.count(), 1);
    QCOMPARE(ds.RecordCount(), 4);
    QCOMPARE(ds.Value(0, QStringLiteral("Code")).toString(), QStringLiteral("C00009"));
}

void TestGridDataSet::sumsByDatabaseAndFromMemoryAgree()
{
    MakeDemoTable(DmFrm->ADOConnMain, 1000);
    DataSet ds;
    // Qty above 500 leaves 500 rows, 501 to 1000.
    ds.Open(QStringLiteral("SELECT * FROM T_Demo WHERE Qty > ?"), {500});
    // Unread rows are summed by the database: 501..1000 times 1.5.
    const double expected = (501 + 1000) * 500 / 2 * 1.5;
    // With most rows unread, Sum must ask the database.
    QVERIFY(ds.FetchedCount() < 500);
    QCOMPARE(ds.Sum(QStringLiteral("Amount")), expected);
    ds.FetchAll();
    // Once every row is in memory, Sum agrees, and the field lookup again ignores case.
    QCOMPARE(ds.Sum(QStringLiteral("amount")), expected);
    ds.SetValue(0, QStringLiteral("Amount"), 0.0); // was 751.5
    QCOMPARE(ds.Sum(QStringLiteral("Amount")), expected - 751.5);
    // Summing an unknown field gives 0.
    QCOMPARE(ds.Sum(QStringLiteral("nothing")), 0.0);
}

void TestGridDataSet::totalsComeWithTheCount_data()
{
    QTest::addColumn<bool>("paged");
    QTest::newRow("read as the grid scrolls") << false;
    QTest::newRow("read by pages") << true;
}

// The footer's fields are summed by the statement that counts the rows,
// over the rows without their order; a text field among them is no error.
void TestGridDataSet::totalsComeWithTheCount()
{
    QFETCH(bool, paged);
    const QSqlDatabase db = DmFrm->ADOConnMain;
    MakeDemoTable(db, 1000);
    const QString rows = QStringLiteral("SELECT * FROM T_Demo WHERE Qty > ?");
    const QString ordered = rows + QStringLiteral(" ORDER BY Code DESC");
    DataSet ds;
    // Alongside the number fields, a text field and an unknown name are included. Field lookup
    // ignores case, as in qty.
    ds.SetTotalFields({QStringLiteral("Amount"), QStringLiteral("qty"), QStringLiteral("Code"),
                       QStringLiteral("nothing")});
    if (paged) {
        PagedQuery q;
        // sql reads one page; wholeSql is the full ordered statement; unorderedSql is the row set,
        // without order, that the totals are summed over.
        q.sql = ordered + QStringLiteral(" LIMIT ? OFFSET ?");
        q.before << 500;
        q.countSql = QStringLiteral("SELECT COUNT(*) FROM T_Demo WHERE Qty > ?");
        q.countBinds << 500;
        q.wholeSql = ordered;
        q.unorderedSql = rows;
        ds.OpenPaged(db, q, 50);
    } else {
        // The extra statement is the unordered row set that the count and totals run over.
        ds.Open(db, ordered, {500}, rows);
    }
    // 562875, as in the sum case above.
    const double amount = (501 + 1000) * 500 / 2 * 1.5;
    QCOMPARE(ds.RecordCount(), 500);
    // ORDER BY Code DESC puts C01000 first.
    QCOMPARE(ds.Value(0, QStringLiteral("Code")).toString(), QStringLiteral("C01000"));
    QCOMPARE(ds.Sum(QStringLiteral("Amount")), amount);
    // Qty sums to 375250.
    QCOMPARE(ds.Sum(QStringLiteral("Qty")), (501 + 1000) * 500 / 2.0);
    // Summed by the database; a driver that holds every row already (the
    // PostgreSQL one, read as the grid scrolls) sums them where they are.
    if (paged || !TestDb::UsingPg())
        QVERIFY(ds.FetchedCount() < 500);
    // A text field totals 0, without an error.
    QCOMPARE(ds.Sum(QStringLiteral("Code")), 0.0);
    // An edit is summed from memory; a requery sums the database again.
    ds.SetValue(0, QStringLiteral("Amount"), 0.0); // was 1500
    QCOMPARE(ds.Sum(QStringLiteral("Amount")), amount - 1500);
    // The row with Qty 501 had Amount 751.5. The requery drops the memory edit and sums the
    // database again.
    MustExec(db, QStringLiteral("UPDATE T_Demo SET Amount = 0 WHERE Qty = 501"));
    ds.Requery();
    QCOMPARE(ds.RecordCount(), 500);
    QCOMPARE(ds.Sum(QStringLiteral("Amount")), amount - 751.5);
}

void TestGridDataSet::memoryRowsAddRemoveAndChanged()
{
    DataSet ds;
    ds.OpenMemory({QStringLiteral("Code"), QStringLiteral("Qty")});
    QVERIFY(ds.IsOpen());
    QVERIFY(ds.IsEmpty());
    // AppendRow returns the new row's position.
    QCOMPARE(ds.AppendRow({QStringLiteral("A"), 2}), 0);
    // Only one value is given, so Qty stays invalid for this row. Sum skips it: 2 + 5 = 7.
    QCOMPARE(ds.AppendRow({QStringLiteral("B")}), 1);
    QCOMPARE(ds.AppendRow({QStringLiteral("C"), 5}), 2);
    QVERIFY(!ds.Value(1, QStringLiteral("Qty")).isValid());
    QCOMPARE(ds.Sum(QStringLiteral("Qty")), 7.0);
    // Removing A leaves B and C, and the Qty sum becomes 5.
    QVERIFY(ds.RemoveRow(0));
    QCOMPARE(ds.RecordCount(), 2);
    QCOMPARE(ds.Value(0, QStringLiteral("Code")).toString(), QStringLiteral("B"));
    QCOMPARE(ds.Sum(QStringLiteral("Qty")), 5.0);
    ds.SetSort(QStringLiteral("Qty DESC"));
    QCOMPARE(ds.Value(0, QStringLiteral("Code")).toString(), QStringLiteral("C"));
    ds.SetSort(QString());
    QCOMPARE(ds.Value(0, QStringLiteral("Code")).toString(), QStringLiteral("B"));
    // Appended rows count as changed. After removing row 0, the two left are positions 0 and 1.
    QCOMPARE(ds.ChangedRows(), (QList<int>{0, 1}));
    // A position past the end is refused with false.
    QVERIFY(!ds.RemoveRow(7));
}

// Qt's model tester watches every signal of the data set while it opens,
// reads on demand, sorts, edits, grows, shrinks, requeries and closes, and
// fails the test at the first inconsistent answer.
void TestGridDataSet::passesTheModelTester()
{
    MakeDemoTable(DmFrm->ADOConnMain, 600);
    // The same steps run over a query set and over an in-memory set.
    for (bool memory : {false, true}) {
        DataSet ds;
        QAbstractItemModelTester tester(&ds,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (memory) {
            ds.OpenMemory({QStringLiteral("Code"), QStringLiteral("Name"), QStringLiteral("Qty")});
            for (int i = 0; i < 20; ++i)
                ds.AppendRow({QStringLiteral("M%1").arg(i), QStringLiteral("n"), i});
        } else {
            ds.Open(QStringLiteral("SELECT * FROM T_Demo WHERE Qty > ? ORDER BY Autoid"), {0});
        }
        QVERIFY(ds.IsOpen());
        const int rows = ds.RecordCount();
        QVERIFY(rows > 0);
        // Reading the middle row makes the query set fetch on demand while the tester watches.
        QVERIFY(ds.data(ds.index(rows / 2, 1)).isValid()); // read past the first rows
        ds.SetSort(QStringLiteral("Qty DESC"));
        ds.SetSort(QStringLiteral("Code ASC"));
        QVERIFY(ds.setData(ds.index(3, ds.FieldIndex(QStringLiteral("Name"))),
                           QStringLiteral("changed")));
        // The appended row lands at the old count, one past the last row.
        QCOMPARE(ds.AppendRow({QStringLiteral("ZZ")}), rows);
        QVERIFY(ds.RemoveRow(0));
        QVERIFY(ds.RemoveRow(ds.RecordCount() - 1));
        ds.SetSort(QString());
        if (!memory) {
            ds.Requery();
            QCOMPARE(ds.RecordCount(), rows);
            QTRY_COMPARE(ds.FetchedCount(), rows); // the idle read goes on under the tester
        }
        ds.Close();
        // After Close the model has no rows.
        QCOMPARE(ds.rowCount(), 0);
    }
}

QTEST_MAIN(TestGridDataSet)
#include "tst_griddataset.moc"
