/*
 * Qt Test cases for grid column layouts kept in Sys_DevpTabCol and for the column dialog
 * TOth_TableSetFrm. The layout tests cover loading, applying, saving, seeding from registered
 * designs, and registering designs. Each test function gets a fresh ScriptedUi and TestDb from
 * init() and starts with no registered grid designs. Most tests seed rows with the fixture's
 * AddRows, drive LoadGridCols, ApplyGridCols, SaveGridCols or the dialog's buttons, then check the
 * database with Stored or the grid with FieldsInOrder. Data-driven cases pair a *_data function
 * with QFETCH in the test of the same name.
 */
#include "Connection.h"
#include "DialogExec.h"
#include "Oth_TableSet.h"
#include "Paths.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"
#include "tst_gridfixture.h"

#include <QHeaderView>
#include <QMainWindow>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>
#include <latch>
#include <thread>

using namespace gridtest;

// Test class. Qt Test runs every private slot as a test, calling init() before and cleanup() after
// each one.
class TestGridLayout : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void loadBuildsColumnsInColnumOrder_data();
    void loadBuildsColumnsInColnumOrder();
    void loadWithoutRowsKeepsDesign();
    void loadComparesKeysWithoutCase();
    void footerSumsUseDecimalsOfTheirKind_data();
    void footerSumsUseDecimalsOfTheirKind();
    void cellLooksFollowRows_data();
    void cellLooksFollowRows();
    void applyChangesCaptionWidthVisibilityAndOrder();
    void newOrderSurvivesAResize();
    void saveWritesWidthAndOrder_data();
    void saveWritesWidthAndOrder();
    void saveKeepsFixedColumnAt99();
    void saveFailureIsReported();
    void factoryRowsSeedMissingLayoutOnce();
    void regGridColsRecordsDesign();
    void clientsLoadingANewLayoutAtOnceWriteItOnce();
    void layoutColumnIsStoredOnce_data();
    void layoutColumnIsStoredOnce();

    void dialogMoves_data();
    void dialogMoves();
    void dialogMustVisibleCannotBeHidden();
    void dialogHidesNotOfferedRows();
    void dialogDefaultsRestoreShippedValues_data();
    void dialogDefaultsRestoreShippedValues();
    void dialogExitDropsUnsavedEdits();
    void dialogSaveFailureMessage();
    void showTableSetReportsSaved();

private:
    // Per-test database environment, rebuilt in init() and released in cleanup().
    std::unique_ptr<TestDb> db;
    // Records messages and dialog texts, and supplies scripted answers such as the confirmation in
    // dialogDefaultsRestoreShippedValues.
    std::unique_ptr<ScriptedUi> ui;
    // Seeds the shared "zl"/"demo" grid 0 layout used by many tests.
    void fourColumnLayout();
};

void TestGridLayout::init()
{
    // The UI recorder is built before the database and released after it in cleanup(), the reverse
    // order.
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    // Registered designs are cleared here and again in cleanup(). This keeps designs registered by
    // one test from seeding layouts in another.
    ClearGridDesigns();
}

void TestGridLayout::cleanup()
{
    // Drops the runner installed by showTableSetReportsSaved. That lambda captures locals that no
    // longer exist after the test ends.
    SetDialogRunner({});
    ClearGridDesigns();
    db.reset();
    ui.reset();
}

// A layout "zl"/"demo" grid 0 of four columns: Code, Name, Qty (at 99 when
// asked), Amount.
void TestGridLayout::fourColumnLayout()
{
    // Qty sits at Colnum 99 while the others use 0 to 2, so a load lists Qty last. Widths are 70,
    // 120, 90 and 60.
    AddRows(QStringLiteral("zl"), QStringLiteral("demo"), 0,
            {{0, QStringLiteral("Code"), QStringLiteral("编码"), 70},
             {1, QStringLiteral("Name"), QStringLiteral("名称"), 120},
             {2, QStringLiteral("Amount"), QStringLiteral("金额"), 90},
             {99, QStringLiteral("Qty"), QStringLiteral("数量"), 60}});
}

void TestGridLayout::loadBuildsColumnsInColnumOrder_data()
{
    QTest::addColumn<bool>("rowNumber");
    QTest::addColumn<QStringList>("fields");
    // With row numbers on, the "#" column comes first and every data column moves right by one.
    QTest::newRow("plain") << false << QStringList{"Code", "Name", "Amount", "Qty"};
    QTest::newRow("row numbers") << true << QStringList{"#", "Code", "Name", "Amount", "Qty"};
}

// Rows are inserted out of order and with padded values (" Code ", " 金额 "). The load must sort by
// Colnum and trim keys and titles to produce the expected fields.
void TestGridLayout::loadBuildsColumnsInColnumOrder()
{
    QFETCH(bool, rowNumber);
    QFETCH(QStringList, fields);
    // Stored out of order: Colnum decides, Autoid breaks ties.
    AddRows(QStringLiteral("zl"), QStringLiteral("demo"), 0,
            {{99, QStringLiteral("Qty"), QStringLiteral("数量"), 60},
             {2, QStringLiteral("Amount"), QStringLiteral(" 金额 "), 90},
             {0, QStringLiteral(" Code "), QStringLiteral("编码"), 70},
             {1, QStringLiteral("Name"), QStringLiteral("名称"), 120}});
    DbGrid g;
    QVERIFY(LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("demo"), rowNumber, 0));
    QCOMPARE(FieldsInOrder(&g), fields);
    // Offset of the first data column, which is 1 when the row-number column occupies index 0.
    const int off = rowNumber ? 1 : 0;
    if (rowNumber) {
        QCOMPARE(g.Column(0).Title, QStringLiteral("序号"));
        QCOMPARE(g.ColumnWidth(0), 30);
        QVERIFY(g.Column(0).ReadOnly);
    }
    QCOMPARE(g.Column(off + 0).Title, QStringLiteral("编码"));
    QCOMPARE(g.Column(off + 2).Title, QStringLiteral("金额")); // trimmed
    QCOMPARE(g.ColumnWidth(off + 0), 70);
    QCOMPARE(g.ColumnWidth(off + 1), 120);
    QCOMPARE(g.ColumnWidth(off + 3), 60);
}

// With no stored rows and no registered design for the key, LoadGridCols returns false and leaves
// the columns already on the grid as they were. It also shows no message.
void TestGridLayout::loadWithoutRowsKeepsDesign()
{
    DbGrid g;
    GridColumn c;
    c.FieldName = QStringLiteral("Code");
    c.Title = QStringLiteral("设计");
    g.AddColumn(c);
    QVERIFY(!LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("nothing"), true, 0));
    QCOMPARE(g.ColumnCount(), 1);
    QCOMPARE(g.Column(0).Title, QStringLiteral("设计"));
    QVERIFY(ui->calls.isEmpty());
}

// Stored as "ZL"/"Demo" but loaded as "zl"/"DEMO", so the key match ignores case. Tabtype must
// still match exactly.
void TestGridLayout::loadComparesKeysWithoutCase()
{
    AddRows(QStringLiteral("ZL"), QStringLiteral("Demo"), 1,
            {{0, QStringLiteral("Code"), QStringLiteral("编码")}});
    DbGrid g;
    QVERIFY(LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("DEMO"), false, 1));
    QCOMPARE(g.ColumnCount(), 1);
    // Another grid number of the same key is another layout.
    DbGrid other;
    QVERIFY(!LoadGridCols(&other, QStringLiteral("zl"), QStringLiteral("demo"), false, 0));
}

void TestGridLayout::footerSumsUseDecimalsOfTheirKind_data()
{
    // Kinds "q", "P" and "s" take decimals from PubState.QuanDian, PriceDian and SumDian; an empty
    // or unknown kind leaves the sum unformatted. Example: Price sums to 0.01 + 0.02 + 0.03 =
    // 0.06, which 4 decimals show as "0.0600".
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    // Three rows: Qty 1+2+3, Price .01+.02+.03, Amount 1.5+3+4.5.
    QTest::newRow("quantity, 3 decimals") << "q"
                                          << "Qty"
                                          << "6.000";
    QTest::newRow("price, 4 decimals") << "P"
                                       << "Price"
                                       << "0.0600";
    QTest::newRow("amount, 1 decimal") << "s"
                                       << "Amount"
                                       << "9.0";
    QTest::newRow("no kind: raw sum") << ""
                                      << "Amount"
                                      << "9";
    QTest::newRow("unknown kind: raw sum") << "x"
                                           << "Amount"
                                           << "9";
}

void TestGridLayout::footerSumsUseDecimalsOfTheirKind()
{
    QFETCH(QString, kind);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    // The decimals are set before LoadGridCols, since the column formats are fixed during the
    // load.
    PubState.QuanDian = 3;
    PubState.PriceDian = 4;
    PubState.SumDian = 1;
    MakeDemoTable(DmFrm->ADOConnMain, 3);
    // Positional Row: Colnum 1, width 80, visible, not editable, IsSum 1, with diantype set to the
    // case's kind.
    Row sum{1, field, QStringLiteral("合计列"), 80, 1, 0, 1, kind};
    AddRows(QStringLiteral("zl"), QStringLiteral("demo"), 0,
            {{0, QStringLiteral("Code"), QStringLiteral("编码")}, sum});
    DataSet ds;
    ds.Open(QStringLiteral("SELECT * FROM T_Demo ORDER BY Code"));
    DbGrid g;
    g.SetDataSet(&ds);
    LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("demo"), false, 0);
    QVERIFY(g.SumListActive());
    // The first column's footer holds the label, and the summed column holds the total.
    QCOMPARE(g.FooterValue(0), QStringLiteral("合计:"));
    QCOMPARE(g.FooterValue(1), expected);
    // A cell of the column shows the same decimals.
    if (kind == QLatin1String("q"))
        QCOMPARE(g.CellText(0, 1), QStringLiteral("1.000"));
    // The footer follows values changed in memory.
    ds.SetValue(0, field, 100);
    QVERIFY(g.FooterValue(1) != expected);
}

void TestGridLayout::cellLooksFollowRows_data()
{
    QTest::addColumn<int>("isSeecolor");
    QTest::addColumn<QString>("seecolor");
    QTest::addColumn<QColor>("color");
    // The colour applies only when IsSeecolor is 1. "R" gives the same row as the lower-case
    // letters, an empty letter still gives a colour, and an unlisted letter gives white.
    QTest::newRow("no colour") << 0 << "r" << QColor(Qt::white);
    QTest::newRow("empty letter") << 1 << "" << QColor(0xFB, 0xFD, 0xD0);
    QTest::newRow("h") << 1 << "h" << QColor(0xF7, 0xF7, 0xF7);
    QTest::newRow("r") << 1 << "R" << QColor(0xFC, 0xF7, 0xD1);
    QTest::newRow("b") << 1 << "b" << QColor(0xE0, 0xDE, 0xFE);
    QTest::newRow("g") << 1 << "g" << QColor(0xE9, 0xFF, 0xD2);
    QTest::newRow("other letter") << 1 << "z" << QColor(Qt::white);
}

// Row numbers are on, so in the model Code is column 1, Name 2, IsSel 3 and the hidden Qty 4.
// Column 0 is the row-number column with its own grey background.
void TestGridLayout::cellLooksFollowRows()
{
    QFETCH(int, isSeecolor);
    QFETCH(QString, seecolor);
    QFETCH(QColor, color);
    MakeDemoTable(DmFrm->ADOConnMain, 2);
    Row code{0, QStringLiteral("Code"), QStringLiteral("编码")};
    code.IsSeecolor = isSeecolor;
    code.Seecolor = seecolor;
    Row name{1, QStringLiteral("Name"), QStringLiteral("名称")};
    name.IsEdit = 1;
    name.IsSelbt = 1;
    Row sel{2, QStringLiteral("IsSel"), QStringLiteral("选择")};
    Row hidden{3, QStringLiteral("Qty"), QStringLiteral("数量")};
    hidden.IsVis = 0;
    AddRows(QStringLiteral("zl"), QStringLiteral("demo"), 0, {code, name, sel, hidden});
    DataSet ds;
    ds.Open(QStringLiteral("SELECT * FROM T_Demo ORDER BY Code"));
    DbGrid g;
    g.SetDataSet(&ds);
    LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("demo"), true, 0);
    QAbstractItemModel* m = g.model();
    QCOMPARE(m->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), color);
    QCOMPARE(m->index(0, 0).data(Qt::BackgroundRole).value<QColor>(), QColor(0xF3, 0xF3, 0xF3));
    // Code is not editable because its row leaves IsEdit at 0. Name is editable and, having
    // IsSelbt, gets an edit button.
    QVERIFY(!(m->flags(m->index(0, 1)) & Qt::ItemIsEditable)); // read-only unless IsEdit
    QVERIFY(m->flags(m->index(0, 2)) & Qt::ItemIsEditable);
    QVERIFY(g.Column(2).EditButton);
    QVERIFY(!g.Column(1).EditButton);
    // The picker's tick column is editable whatever the row says.
    QVERIFY(m->flags(m->index(0, 3)) & Qt::ItemIsUserCheckable);
    // Ticking the check box writes straight into the DataSet, turning row 1's IsSel into 1.
    QVERIFY(m->setData(m->index(1, 3), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(ds.Value(1, QStringLiteral("IsSel")).toInt(), 1);
    QVERIFY(!g.ColumnVisible(4));
    // No row sets IsSum, so no footer sum list is active.
    QVERIFY(!g.SumListActive());
}

void TestGridLayout::applyChangesCaptionWidthVisibilityAndOrder()
{
    fourColumnLayout();
    DbGrid g;
    LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("demo"), false, 0);
    const QStringList before = FieldsInOrder(&g);
    MustExec(DmFrm->ADOConnConfig,
             QStringLiteral("UPDATE Sys_DevpTabCol SET Colname='新名', Colwidth=33, IsVis=0, "
                            "Colnum=5 WHERE Colkey='Name'"));
    MustExec(
        DmFrm->ADOConnConfig,
        QStringLiteral("INSERT INTO Sys_DevpTabCol (Modtype, Billtype, Tabtype, Colnum, Colkey,"
                       " Colname) VALUES ('zl', 'demo', 0, 6, 'Extra', '多余')"));
    // The update renames, narrows and hides Name and moves it to Colnum 5, placing it between
    // Amount (2) and Qty (99). The inserted "Extra" row has no grid column and must not appear.
    ApplyGridCols(QStringLiteral("zl"), QStringLiteral("demo"), &g, 0);
    // Neither adds nor removes; the stored order shows at once.
    QCOMPARE(before, (QStringList{"Code", "Name", "Amount", "Qty"}));
    QCOMPARE(FieldsInOrder(&g), (QStringList{"Code", "Amount", "Name", "Qty"}));
    // Looking up "name" in lower case finds the "Name" column.
    const int name = g.ColumnByField(QStringLiteral("name"));
    QCOMPARE(g.Column(name).Title, QStringLiteral("新名"));
    QCOMPARE(g.Column(name).Width, 33);
    QVERIFY(!g.ColumnVisible(name));
    // A hidden column's header is drawn with this background.
    QCOMPARE(g.model()->headerData(name, Qt::Horizontal, Qt::BackgroundRole).value<QColor>(),
             QColor(0xE0, 0xEA, 0xFC));
}

// The column dialog moves a column; the open list shows the new order at
// once, and a width dragged afterwards (saved when the list closes) does not
// put the old order back.
void TestGridLayout::newOrderSurvivesAResize()
{
    fourColumnLayout();
    DbGrid g;
    LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("demo"), true, 0);
    QCOMPARE(FieldsInOrder(&g), (QStringList{"#", "Code", "Name", "Amount", "Qty"}));
    // "下移" on Code twice, as the dialog stores it (Qty stays at 99).
    MustExec(DmFrm->ADOConnConfig,
             QStringLiteral("UPDATE Sys_DevpTabCol SET Colnum = CASE Colkey WHEN 'Code' THEN 2 "
                            "WHEN 'Name' THEN 0 WHEN 'Amount' THEN 1 ELSE Colnum END"));
    ApplyGridCols(QStringLiteral("zl"), QStringLiteral("demo"), &g, 0);
    QCOMPARE(FieldsInOrder(&g), (QStringList{"#", "Name", "Amount", "Code", "Qty"}));
    // Widening a column and saving must write the applied order, not the order the grid was first
    // loaded with.
    g.SetColumnWidth(g.ColumnByField(QStringLiteral("Amount")), 140);
    QVERIFY(SaveGridCols(QStringLiteral("zl"), QStringLiteral("demo"), &g, 0));
    DbGrid again;
    LoadGridCols(&again, QStringLiteral("zl"), QStringLiteral("demo"), true, 0);
    QCOMPARE(FieldsInOrder(&again), (QStringList{"#", "Name", "Amount", "Code", "Qty"}));
    QCOMPARE(again.ColumnWidth(again.ColumnByField(QStringLiteral("Amount"))), 140);
}

void TestGridLayout::saveWritesWidthAndOrder_data()
{
    QTest::addColumn<bool>("rowNumber");
    QTest::newRow("plain") << false;
    QTest::newRow("row numbers: data columns from 1") << true;
}

void TestGridLayout::saveWritesWidthAndOrder()
{
    QFETCH(bool, rowNumber);
    fourColumnLayout();
    {
        DbGrid g;
        LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("demo"), rowNumber, 0);
        // The operator drags "Name" to the front of the data columns and widens "Code".
        const int off = rowNumber ? 1 : 0;
        g.horizontalHeader()->moveSection(off + 1, off + 0);
        g.horizontalHeader()->resizeSection(g.ColumnByField(QStringLiteral("Code")), 150);
        QVERIFY(SaveGridCols(QStringLiteral("zl"), QStringLiteral("demo"), &g, 0));
    }
    // Save numbers data columns by visual position. When row numbers are shown, position 0 belongs
    // to the "#" column, so the first data column is stored as 1.
    const int first = rowNumber ? 1 : 0;
    QCOMPARE(Stored("zl", "demo", 0, "Name", "Colnum").toInt(), first);
    QCOMPARE(Stored("zl", "demo", 0, "Code", "Colnum").toInt(), first + 1);
    QCOMPARE(Stored("zl", "demo", 0, "Code", "Colwidth").toInt(), 150);
    DbGrid again;
    LoadGridCols(&again, QStringLiteral("zl"), QStringLiteral("demo"), rowNumber, 0);
    QStringList expected{"Name", "Code", "Amount", "Qty"};
    if (rowNumber)
        expected.prepend(QStringLiteral("#"));
    QCOMPARE(FieldsInOrder(&again), expected);
    QCOMPARE(again.ColumnWidth(again.ColumnByField(QStringLiteral("Code"))), 150);
}

void TestGridLayout::saveKeepsFixedColumnAt99()
{
    fourColumnLayout();
    DbGrid g;
    LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("demo"), false, 0);
    // Dragged to the front, the column at 99 keeps its place in the layout.
    g.horizontalHeader()->moveSection(3, 0);
    QVERIFY(SaveGridCols(QStringLiteral("zl"), QStringLiteral("demo"), &g, 0));
    QCOMPARE(Stored("zl", "demo", 0, "Qty", "Colnum").toInt(), 99);
    QCOMPARE(Stored("zl", "demo", 0, "Code", "Colnum").toInt(), 1);
}

void TestGridLayout::saveFailureIsReported()
{
    fourColumnLayout();
    QMainWindow mw;
    // The grid is owned by the main window, so it is deleted with mw, and its failure message goes
    // to mw's status bar.
    auto* g = new DbGrid;
    mw.setCentralWidget(g);
    LoadGridCols(g, QStringLiteral("zl"), QStringLiteral("demo"), false, 0);
    // Dropping the layout table makes the save's write fail.
    MustExec(DmFrm->ADOConnConfig, QStringLiteral("DROP TABLE Sys_DevpTabCol"));
    QVERIFY(!SaveGridCols(QStringLiteral("zl"), QStringLiteral("demo"), g, 0));
    QCOMPARE(mw.statusBar()->currentMessage(), QStringLiteral("表格列配置保存失败！"));
}

void TestGridLayout::factoryRowsSeedMissingLayoutOnce()
{
    // Design fields: Modtype, two names, Billtype, caption, Tabtype 0, a tab caption, a flag, then
    // the columns. Name is given as not visible, and Amount is summed with kind "s".
    GridDesign d{QStringLiteral("zl"),
                 QStringLiteral("资料"),
                 QStringLiteral("seeded"),
                 QStringLiteral("种子"),
                 0,
                 QStringLiteral("主表"),
                 true,
                 {{QStringLiteral("Code"), QStringLiteral("编码"), 70},
                  {QStringLiteral("Amount"), QStringLiteral("金额"), 90, true, false, true,
                   QStringLiteral("s")},
                  {QStringLiteral("Name"), QStringLiteral("名称"), 100, false}}};
    // A fixed column is stored at 99, which the RepColnum check below confirms.
    d.Cols[2].Fixed = true;
    RegisterGridDesign(d);
    DbGrid g;
    // The load uses different key case from the registration and still seeds the missing layout
    // from the design.
    QVERIFY(LoadGridCols(&g, QStringLiteral("ZL"), QStringLiteral("Seeded"), false, 0));
    QCOMPARE(FieldsInOrder(&g), (QStringList{"Code", "Amount", "Name"}));
    QVERIFY(!g.ColumnVisible(2));
    QVERIFY(g.SumListActive());
    QCOMPARE(LayoutRowCount("zl", "seeded", 0), 3);
    QCOMPARE(Stored("zl", "seeded", 0, "Name", "RepColnum").toInt(), 99);
    QCOMPARE(Stored("zl", "seeded", 0, "Amount", "RepColname").toString(), QStringLiteral("金额"));
    // What the PC has is its own: a second load writes nothing more.
    MustExec(DmFrm->ADOConnConfig,
             QStringLiteral("UPDATE Sys_DevpTabCol SET Colname='改过' WHERE Colkey='Code'"));
    DbGrid again;
    LoadGridCols(&again, QStringLiteral("zl"), QStringLiteral("seeded"), false, 0);
    QCOMPARE(LayoutRowCount("zl", "seeded", 0), 3);
    QCOMPARE(again.Column(0).Title, QStringLiteral("改过"));
    // The same rows go into a fresh configuration database.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Configs.qdb"));
    QVERIFY(Schema::CreateConfigDb(path));
    {
        QString error;
        QVERIFY(Conn::OpenSqliteFile(path, QStringLiteral("factory"), &error));
        QSqlDatabase f = QSqlDatabase::database(QStringLiteral("factory"), false);
        QVERIFY(WriteAllGridDesignRows(f, &error));
        // A second write over rows that already exist adds nothing, and the count stays 3.
        QVERIFY(WriteAllGridDesignRows(f, &error)); // nothing twice
        QVERIFY(HasGridLayout(f, QStringLiteral("zl"), QStringLiteral("seeded"), 0));
        QCOMPARE(ScalarOn(f, QStringLiteral("SELECT COUNT(*) FROM Sys_DevpTabCol")).toInt(), 3);
    }
    Conn::Close(QStringLiteral("factory"));
}

// Several clients (each its own connection, as separate programs have) open
// a window whose layout this PC does not hold yet, all at the same moment.
void TestGridLayout::clientsLoadingANewLayoutAtOnceWriteItOnce()
{
    // Four clients and ten trials. Each trial uses its own Billtype ("race0" to "race9"), so every
    // trial starts with no stored layout.
    constexpr int Clients = 4;
    constexpr int Trials = 10;
    const QString path = Paths::ConfigDbPath();
    for (int trial = 0; trial < Trials; ++trial) {
        const GridDesign d{QStringLiteral("zl"),
                           QStringLiteral("资料"),
                           QStringLiteral("race%1").arg(trial),
                           QStringLiteral("并发"),
                           0,
                           QStringLiteral("主表"),
                           true,
                           {{QStringLiteral("Code"), QStringLiteral("编码"), 70},
                            {QStringLiteral("Name"), QStringLiteral("名称"), 100},
                            {QStringLiteral("Qty"), QStringLiteral("数量"), 60}}};
        // Every thread arrives at the latch, even one whose open failed, so no thread waits
        // forever and the writes start together.
        std::latch start(Clients);
        // Each thread writes only its own slot, so no lock is needed.
        QString errors[Clients];
        std::vector<std::thread> clients;
        for (int c = 0; c < Clients; ++c) {
            clients.emplace_back([&, c] {
                // Each thread opens its own named connection inside the thread, because a Qt SQL
                // connection may be used only from the thread that created it.
                const QString conn = QStringLiteral("race-%1-%2").arg(trial).arg(c);
                const bool open = Conn::OpenSqliteFile(path, conn, &errors[c]);
                start.arrive_and_wait();
                // A false return with no error text is turned into "not written" so the failure
                // still shows in the check below.
                if (open &&
                    !WriteMissingGridDesignRows(QSqlDatabase::database(conn, false), d,
                                                &errors[c]) &&
                    errors[c].isEmpty())
                    errors[c] = QStringLiteral("not written");
                // Runs whether or not the open succeeded.
                Conn::Close(conn);
            });
        }
        for (std::thread& t : clients)
            t.join();
        for (const QString& e : errors)
            QVERIFY2(e.isEmpty(), qPrintable(e));
        QSqlQuery q = OpenSqlCF(
            QStringLiteral("SELECT COUNT(*) FROM Sys_DevpTabCol WHERE Billtype = ?"), {d.Billtype});
        QVERIFY(q.next());
        // Four clients racing must still leave exactly the design's 3 rows.
        QCOMPARE(q.value(0).toInt(), 3);
    }
}

void TestGridLayout::layoutColumnIsStoredOnce_data()
{
    struct Case
    {
        const char* name;
        const char* modtype;
        const char* billtype;
        int tabtype;
        const char* colkey;
        bool stored;
    };
    QTest::addColumn<QString>("modtype");
    QTest::addColumn<QString>("billtype");
    QTest::addColumn<int>("tabtype");
    QTest::addColumn<QString>("colkey");
    QTest::addColumn<bool>("stored");
    // The layout holds zl/demo/0/Code already.
    for (const Case& c : {Case{"same keys", "zl", "demo", 0, "Code", false},
                          Case{"keys in other case", "ZL", "Demo", 0, "CODE", false},
                          Case{"another grid of the form", "zl", "demo", 1, "Code", true},
                          Case{"another column", "zl", "demo", 0, "Name2", true},
                          Case{"another layout key", "zl", "demo2", 0, "Code", true}})
        QTest::newRow(c.name) << QString::fromLatin1(c.modtype) << QString::fromLatin1(c.billtype)
                              << c.tabtype << QString::fromLatin1(c.colkey) << c.stored;
}

void TestGridLayout::layoutColumnIsStoredOnce()
{
    QFETCH(QString, modtype);
    QFETCH(QString, billtype);
    QFETCH(int, tabtype);
    QFETCH(QString, colkey);
    QFETCH(bool, stored);
    AddRows(QStringLiteral("zl"), QStringLiteral("demo"), 0,
            {{0, QStringLiteral("Code"), QStringLiteral("编码"), 70}});
    // ExecSqlCF reports whether the database accepted the insert, which is compared with the
    // case's expected result.
    const bool ok = ExecSqlCF(QStringLiteral("INSERT INTO Sys_DevpTabCol (Modtype, Billtype, "
                                             "Tabtype, Colnum, Colkey, Colname) "
                                             "VALUES (?, ?, ?, 1, ?, 'x')"),
                              {modtype, billtype, tabtype, colkey});
    QCOMPARE(ok, stored);
}

void TestGridLayout::regGridColsRecordsDesign()
{
    struct Case
    {
        QString type;
        int editRo, seeRo, selbt;
    };
    // For "bill", a read-only column stores IsEdit 0 with IsSeecolor 1, and its edit button gives
    // IsSelbt 1. For "zl" all three stay 0.
    for (const Case& k : {Case{"bill", 0, 1, 1}, Case{"zl", 0, 0, 0}}) {
        DbGrid g;
        GridColumn a;
        a.FieldName = QStringLiteral("Code");
        a.Title = QStringLiteral("编码");
        a.Width = 77;
        a.ReadOnly = true;
        a.EditButton = true;
        g.AddColumn(a);
        GridColumn b;
        b.FieldName = QStringLiteral("Name");
        b.Title = QStringLiteral("名称");
        b.ReadOnly = false;
        g.AddColumn(b);
        // Clearing the recorder makes lastInfo() report only this registration's message.
        ui->clear();
        // Tab number "2" is passed as text and stored as Tabtype 2. Columns get Colnum from their
        // grid index, so Name becomes 1.
        QVERIFY(RegGridCols(k.type, QStringLiteral("单据"), QStringLiteral("REG"), true, &g,
                            QStringLiteral("明细"), QStringLiteral("2"), QStringLiteral("登记")));
        QCOMPARE(ui->lastInfo(), QStringLiteral("over！"));
        QCOMPARE(Stored(k.type, "REG", 2, "Code", "Colwidth").toInt(), 77);
        QCOMPARE(Stored(k.type, "REG", 2, "Code", "IsEdit").toInt(), k.editRo);
        QCOMPARE(Stored(k.type, "REG", 2, "Name", "IsEdit").toInt(), k.type == "bill" ? 1 : 0);
        QCOMPARE(Stored(k.type, "REG", 2, "Code", "IsSeecolor").toInt(), k.seeRo);
        QCOMPARE(Stored(k.type, "REG", 2, "Code", "IsSelbt").toInt(), k.selbt);
        QCOMPARE(Stored(k.type, "REG", 2, "Name", "Colnum").toInt(), 1);
        QCOMPARE(Stored(k.type, "REG", 2, "Name", "RepColname").toString(), QStringLiteral("名称"));
        // Recording it again is refused.
        QVERIFY(!RegGridCols(k.type, QStringLiteral("单据"), QStringLiteral("reg"), true, &g,
                             QStringLiteral("明细"), QStringLiteral("2"), QStringLiteral("登记")));
        QCOMPARE(ui->lastInfo(), QStringLiteral("该模块表格列已存在！"));
        QCOMPARE(LayoutRowCount(k.type, "REG", 2), 2);
    }
}

// ---- the column dialog ----

void TestGridLayout::dialogMoves_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("order"); // Colkeys by Colnum afterwards
    QTest::addColumn<bool>("changed");
    // Only neighbours below 99 swap. The first row cannot go up, a row at 99 never moves, and a
    // move into 99 is refused.
    const QStringList same{"Code", "Name", "Amount", "Qty"};
    QTest::newRow("up") << "up" << 1 << QStringList{"Name", "Code", "Amount", "Qty"} << true;
    QTest::newRow("up first row") << "up" << 0 << same << false;
    QTest::newRow("up at 99") << "up" << 3 << same << false;
    QTest::newRow("down") << "down" << 0 << QStringList{"Name", "Code", "Amount", "Qty"} << true;
    QTest::newRow("down onto 99") << "down" << 2 << same << false;
    QTest::newRow("down at 99") << "down" << 3 << same << false;
}

void TestGridLayout::dialogMoves()
{
    QFETCH(QString, action);
    QFETCH(int, row);
    QFETCH(QStringList, order);
    QFETCH(bool, changed);
    fourColumnLayout();
    // The dialog lists the layout rows in Colnum order, so grid row n is Colnum n here.
    TOth_TableSetFrm dlg(QStringLiteral("zl"), QStringLiteral("demo"), 0);
    QCOMPARE(dlg.windowTitle(), QStringLiteral("表格列配置"));
    dlg.grid->SetCurrentRecord(row);
    (action == QLatin1String("up") ? dlg.colup : dlg.coldown)->click();
    QCOMPARE(dlg.IsOk, changed ? 1 : 0);
    // Read straight from the database with no save, so a move is written as soon as its button is
    // clicked.
    QSqlQuery q = OpenSqlCF(QStringLiteral("SELECT Colkey FROM Sys_DevpTabCol ORDER BY Colnum"));
    QStringList got;
    while (q.next())
        got << q.value(0).toString();
    QCOMPARE(got, order);
    // IsOk marks that the dialog changed the layout.
    if (changed) // the moved row stays the current one
        QCOMPARE(
            dlg.ADOTableSep->Value(dlg.grid->CurrentRecord(), QStringLiteral("Colnum")).toInt(),
            action == QLatin1String("up") ? row - 1 : row + 1);
}

void TestGridLayout::dialogMustVisibleCannotBeHidden()
{
    Row must{0, QStringLiteral("Code"), QStringLiteral("编码")};
    must.IsMustVis = 1;
    AddRows(QStringLiteral("zl"), QStringLiteral("demo"), 0,
            {must, {1, QStringLiteral("Name"), QStringLiteral("名称")}});
    TOth_TableSetFrm dlg(QStringLiteral("zl"), QStringLiteral("demo"), 0);
    QAbstractItemModel* m = dlg.grid->model();
    const int vis = dlg.grid->ColumnByField(QStringLiteral("IsVis"));
    // The call is accepted for both rows, but the must-visible row keeps its tick.
    QVERIFY(m->setData(m->index(0, vis), Qt::Unchecked, Qt::CheckStateRole));
    QVERIFY(m->setData(m->index(1, vis), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(m->index(0, vis).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    dlg.Btsave->click();
    QCOMPARE(Stored("zl", "demo", 0, "Code", "IsVis").toInt(), 1);
    QCOMPARE(Stored("zl", "demo", 0, "Name", "IsVis").toInt(), 0);
    QCOMPARE(dlg.IsOk, 1);
}

void TestGridLayout::dialogHidesNotOfferedRows()
{
    Row hidden{1, QStringLiteral("Name"), QStringLiteral("名称")};
    hidden.IsColNovis = 1;
    AddRows(QStringLiteral("zl"), QStringLiteral("demo"), 0,
            {{0, QStringLiteral("Code"), QStringLiteral("编码")},
             hidden,
             {2, QStringLiteral("Qty"), QStringLiteral("数量")}});
    TOth_TableSetFrm dlg(QStringLiteral("zl"), QStringLiteral("demo"), 0);
    // The row marked IsColNovis is not offered, leaving 2 of 3 rows.
    QCOMPARE(dlg.ADOTableSep->RecordCount(), 2);
    // "下移" of the first row looks through the whole layout: it changes
    // places with the row one further, offered or not.
    dlg.grid->SetCurrentRecord(0);
    dlg.coldown->click();
    QCOMPARE(Stored("zl", "demo", 0, "Code", "Colnum").toInt(), 1);
    QCOMPARE(Stored("zl", "demo", 0, "Name", "Colnum").toInt(), 0);
}

void TestGridLayout::dialogDefaultsRestoreShippedValues_data()
{
    QTest::addColumn<int>("answer");
    // Scripted answers to the confirmation box: 1 confirms and 2 declines.
    QTest::newRow("confirmed") << 1;
    QTest::newRow("declined") << 2;
}

void TestGridLayout::dialogDefaultsRestoreShippedValues()
{
    QFETCH(int, answer);
    fourColumnLayout();
    // Code and Name move to Colnum 10 and 11 with a new caption, width and visibility. Their Rep*
    // columns still hold the values AddRows seeded.
    MustExec(DmFrm->ADOConnConfig,
             QStringLiteral("UPDATE Sys_DevpTabCol SET Colname='改', Colwidth=11, IsVis=0, "
                            "Colnum=Colnum+10 WHERE Colkey IN ('Code', 'Name')"));
    TOth_TableSetFrm dlg(QStringLiteral("zl"), QStringLiteral("demo"), 0);
    ui->answer(answer);
    // The defaults button asks for confirmation first and writes nothing until Btsave is clicked.
    dlg.FlatSpeedButton2->click();
    QCOMPARE(ui->texts(QStringLiteral("msgdlg")),
             QStringList{QStringLiteral("确定要恢复默认列配置吗？")});
    if (answer == 1) {
        dlg.Btsave->click();
        for (const char* k : {"Code", "Name", "Amount", "Qty"}) {
            // Confirming copies each Rep* value back into its live column for every row.
            QCOMPARE(Stored("zl", "demo", 0, k, "Colname"),
                     Stored("zl", "demo", 0, k, "RepColname"));
            QCOMPARE(Stored("zl", "demo", 0, k, "Colwidth"),
                     Stored("zl", "demo", 0, k, "RepColwidth"));
            QCOMPARE(Stored("zl", "demo", 0, k, "IsVis"), Stored("zl", "demo", 0, k, "RepIsvis"));
            QCOMPARE(Stored("zl", "demo", 0, k, "Colnum"), Stored("zl", "demo", 0, k, "RepColnum"));
        }
        QCOMPARE(dlg.IsOk, 1);
        DbGrid g;
        LoadGridCols(&g, QStringLiteral("zl"), QStringLiteral("demo"), false, 0);
        // Because AddRows seeded Rep* equal to the original values, the reloaded grid matches
        // fourColumnLayout again.
        QCOMPARE(FieldsInOrder(&g), (QStringList{"Code", "Name", "Amount", "Qty"}));
        QCOMPARE(g.Column(0).Title, QStringLiteral("编码"));
    } else {
        QCOMPARE(Stored("zl", "demo", 0, "Code", "Colname").toString(), QStringLiteral("改"));
        QCOMPARE(dlg.IsOk, 0);
    }
}

void TestGridLayout::dialogExitDropsUnsavedEdits()
{
    fourColumnLayout();
    // Allocated on the heap so the dialog can be deleted before the stored value is checked, so a
    // write made while it was closing would also show.
    auto* dlg = new TOth_TableSetFrm(QStringLiteral("zl"), QStringLiteral("demo"), 0);
    QAbstractItemModel* m = dlg->grid->model();
    const int name = dlg->grid->ColumnByField(QStringLiteral("Colname"));
    QVERIFY(m->setData(m->index(0, name), QStringLiteral("没保存"), Qt::EditRole));
    // Closing without saving leaves IsOk 0 and discards the grid edit.
    dlg->Btclose->click();
    QCOMPARE(dlg->IsOk, 0);
    delete dlg;
    QCOMPARE(Stored("zl", "demo", 0, "Code", "Colname").toString(), QStringLiteral("编码"));
}

void TestGridLayout::dialogSaveFailureMessage()
{
    fourColumnLayout();
    TOth_TableSetFrm dlg(QStringLiteral("zl"), QStringLiteral("demo"), 0);
    // Shown first so the later isVisible() check shows the dialog really closing.
    dlg.show();
    QAbstractItemModel* m = dlg.grid->model();
    // An edit gives the save something to write before the table is dropped.
    QVERIFY(m->setData(m->index(0, 2), QStringLiteral("x"), Qt::EditRole));
    MustExec(DmFrm->ADOConnConfig, QStringLiteral("DROP TABLE Sys_DevpTabCol"));
    dlg.Btsave->click();
    QCOMPARE(ui->lastInfo(), QStringLiteral("数据库连接错误！请重新登录！"));
    QVERIFY(!dlg.isVisible()); // "保存" closes all the same
}

void TestGridLayout::showTableSetReportsSaved()
{
    fourColumnLayout();
    for (bool save : {false, true}) {
        QString title;
        // The runner replaces running the dialog: it records the title and clicks a button. It
        // returns 0 in both cases, so ShowTableSet's result must come from the dialog's own state.
        SetDialogRunner([&](QDialog& d) {
            auto& dlg = static_cast<TOth_TableSetFrm&>(d);
            title = dlg.windowTitle();
            (save ? dlg.Btsave : dlg.Btclose)->click();
            return 0;
        });
        DbGrid g;
        QCOMPARE(ShowTableSet(QStringLiteral("zl"), QStringLiteral("demo"), &g, 0), save);
        QCOMPARE(title, QStringLiteral("表格列配置"));
    }
}

// QTEST_MAIN supplies main() with an application object. The moc include is needed because the
// Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestGridLayout)
#include "tst_gridlayout.moc"
