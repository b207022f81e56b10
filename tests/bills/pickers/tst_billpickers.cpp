/*
 * Tests the dialogs and helpers a bill window uses to pick and fill lines: the source-bill picker
 * with its head and line queries and its copy into a bill, the bill finder's SQL and dialog,
 * bar-code entry, reference prices and batch stock. Each test starts from a fresh TestDb seeded by
 * the world.json fixture and a ScriptedUi, with the fixture's bill names mapped to their generated
 * numbers. Dialog tests install a runner through SetDialogRunner that drives the form's widgets
 * and returns its result in place of a modal exec. Copied and scanned lines land in FakeLines,
 * which recomputes each line with Engine's line arithmetic, so amounts can be checked without a
 * real bill window.
 */
#include "BillLineTarget.h"
#include "BillPickers.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Engine.h"
#include "Fixture.h"
#include "PickerForms.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SourcePath.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QComboBox>
#include <QDateEdit>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <cmath>
#include <map>

// The dialogs a bill window finds bills and picks lines with, and the work
// beneath them: the finder's conditions, reference prices, bar codes,
// batches, and the open lines of source bills copied into a bill.

namespace {

// A goods bill's lines as the bill window keeps them, recomputed by the
// engine's line arithmetic with the bill's switches.
class FakeLines : public BillLineTarget
{
public:
    // The two switches are fixed for the object's life and decide which rates RecalcLine passes to
    // the line arithmetic.
    FakeLines(bool rebateOn, bool taxOn) : m_rebateOn(rebateOn), m_taxOn(taxOn)
    {
        // An in-memory table with the columns a goods bill line carries, so that copy and bar-code
        // code can write any of them by name.
        d.OpenMemory({"goodsnum",     "goodsname", "spec",       "GoodsSortname",
                      "Hstypenum",    "Hstype",    "PinPai",     "cknum",
                      "ckname",       "batchnum",  "Makedate",   "Units",
                      "Quantity",     "Price",     "UnitSum",    "Basicunits",
                      "Fzsf",         "BasicQuan", "UnitPrice",  "BasicPrice",
                      "Rebate",       "Rebatesum", "Tax",        "Taxsum",
                      "CbPrice",      "CBsum",     "bar",        "candi",
                      "Hw",           "bzq",       "bxq",        "IsBzqRun",
                      "IsLocknumRun", "rem",       "Oldbillnum", "OldbillRow"});
    }
    DataSet& Lines() override { return d; }
    // Appends a blank line: quantity 0, one base unit per unit, no rebate (100 %), no tax, and the
    // placeholder warehouse "DEF", which tests look for to tell that no warehouse was written.
    int NewLine() override
    {
        const int r = d.AppendRow();
        d.SetValue(r, QStringLiteral("Quantity"), 0.0);
        d.SetValue(r, QStringLiteral("Fzsf"), 1.0);
        d.SetValue(r, QStringLiteral("Rebate"), 100.0);
        d.SetValue(r, QStringLiteral("Tax"), 0.0);
        d.SetValue(r, QStringLiteral("cknum"), QStringLiteral("DEF"));
        return r;
    }
    // Copies only the fields FillLineGoods returns that the table has, so extra keys in its map
    // are dropped instead of failing.
    void SetLineGoods(int row, const QString& goodsnum) override
    {
        const QVariantMap m =
            Engine::FillLineGoods(DmFrm->ADOConnMain, goodsnum, {}, m_rebateOn, m_taxOn, false, 0);
        for (auto it = m.begin(); it != m.end(); ++it)
            if (d.FieldIndex(it.key()) >= 0)
                d.SetValue(row, it.key(), it.value());
        // Fixed at 2 so amounts are predictable: three scans of a unit give UnitSum 6, and a
        // carton of 12 shows Price 24 and UnitSum 24 once recomputed.
        d.SetValue(row, QStringLiteral("Price"), 2.0); // the price of a base unit
        RecalcLine(row);
    }
    // Recomputes a line from Quantity, Price and Fzsf; with rebate off the rate passed is 100 and
    // with tax off it is 0, whatever the row holds. Rebatesum and Taxsum are read into n before
    // the call and written back with the other results. Example: 6 at 60 with 90 % and 13 % gives
    // 6 × 60 × 0.9 × 1.13 = 366.12.
    void RecalcLine(int row) override
    {
        auto v = [&](const char* f) { return d.Value(row, QLatin1String(f)).toDouble(); };
        Engine::LineNums n;
        n.Rebatesum = v("Rebatesum");
        n.Taxsum = v("Taxsum");
        Engine::CalcLineByQuan(n, m_rebateOn, v("Quantity"), v("Price"),
                               m_rebateOn ? v("Rebate") : 100, m_taxOn ? v("Tax") : 0, v("Fzsf"),
                               m_taxOn);
        d.SetValue(row, QStringLiteral("Quantity"), n.Quantity);
        d.SetValue(row, QStringLiteral("Price"), n.Price);
        d.SetValue(row, QStringLiteral("UnitSum"), n.Unitsum);
        d.SetValue(row, QStringLiteral("BasicQuan"), n.BasicQuan);
        d.SetValue(row, QStringLiteral("UnitPrice"), n.UnitPrice);
        d.SetValue(row, QStringLiteral("BasicPrice"), n.BasicPrice);
        d.SetValue(row, QStringLiteral("Rebatesum"), n.Rebatesum);
        d.SetValue(row, QStringLiteral("Taxsum"), n.Taxsum);
        // Counts recomputations so tests can check the bill's totals followed a copied line.
        ++recalcs;
    }
    bool RebateOn() const override { return m_rebateOn; }
    bool TaxOn() const override { return m_taxOn; }

    // Read helpers for assertions; text trims, as the fixture's fixed-width columns may pad
    // values.
    QVariant at(int row, const char* f) const { return d.Value(row, QLatin1String(f)); }
    double num(int row, const char* f) const { return at(row, f).toDouble(); }
    QString text(int row, const char* f) const { return at(row, f).toString().trimmed(); }

    DataSet d;
    // Public so tests can assert on it directly.
    int recalcs = 0;

private:
    bool m_rebateOn, m_taxOn;
};

// Runs a scalar query on the main connection and returns it as a double, for counts and sums in
// assertions.
double count(const QString& sql, const Binds& b = {})
{
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toDouble();
}

// Runs a built query with its binds and returns one column, trimmed, in the query's row order, so
// list comparisons also check ordering.
QStringList column(const SqlWithBinds& q, const char* col)
{
    QSqlQuery r = RunQuery(DmFrm->ADOConnMain, q.sql, q.binds);
    QStringList out;
    while (r.next())
        out << r.value(QLatin1String(col)).toString().trimmed();
    return out;
}

// Absolute tolerance of 1e-6, enough for amounts rounded to two or a few decimals.
bool near(double a, double b)
{
    return std::abs(a - b) < 1e-6;
}

} // namespace

class TestBillPickers : public QObject
{
    Q_OBJECT
private slots:
    // Runs once for the whole run: the SQL functions and the grid designs the picker forms load
    // must exist before any dialog opens.
    void initTestCase()
    {
        Engine::InstallSqlFunctions();
        RegisterBillPickerGridDesigns();
    }
    void init();
    void cleanup();

    void openSourceBills_data();
    void openSourceBills();
    void openLinesCarryTheirOpenQuantity();
    void copyPerSourceType_data();
    void copyPerSourceType();
    void copySkipsLinesAlreadyInTheBill();
    void loanReturnTakesStockCost();
    void partialReturnCarriesCostOfQuantityReturned();
    void sourcePickerDialogTicksAndCopies();

    void finderConditions_data();
    void finderConditions();
    void finderKindsAndOwnBills();
    void finderDialogChoosesAndCancels();

    void barCodeEntry();
    void barCodeDialogShowsAndHidesMessage();

    void referencePrices_data();
    void referencePrices();
    void referencePriceDialog();

    void batchRows();
    void batchPickerWarehouseResult();

private:
    // Maps a fixture name to its bill number; std::map::at throws on a name the fixture did not
    // produce.
    QString bill(const QString& name) const { return m_bills.at(name); }
    // Recreated in init and destroyed in cleanup, so each test sees the fixture's data only.
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    // Fixture bill name to generated Billnum, filled in init.
    std::map<QString, QString> m_bills;
};

// Builds the world for each test: a ScriptedUi, a fresh database, the Admin user with two decimals
// for quantities and prices, then the fixture.
void TestBillPickers::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    PubState.QuanDian = 2;
    PubState.PriceDian = 2;
    m_bills.clear();
    // Every fixture step must report ok; a step that has a name records the bill number it
    // created.
    const std::vector<QJsonObject> done = Fixture::Run(
        DmFrm->ADOConnMain,
        Fixture::ReadFile(SourcePath(QStringLiteral("tests/bills/pickers/world.json"))));
    for (const QJsonObject& o : done) {
        QVERIFY2(o.value(QStringLiteral("ok")).toBool(),
                 qPrintable(o.value(QStringLiteral("message")).toString()));
        if (o.contains(QStringLiteral("name")))
            m_bills[o.value(QStringLiteral("name")).toString()] =
                o.value(QStringLiteral("billnum")).toString();
    }
    // Loaded after the fixture so the system options reflect the data just written.
    DmFrm->ADOSys.Load(DmFrm->ADOConnMain);
    // Bar codes on the base unit of G1, G3 and G4, used by the scans: G1 is ordinary, G3
    // deactivated and G4 serial-numbered.
    MustExec(
        DmFrm->ADOConnMain,
        QStringLiteral("UPDATE Z_GoodsUnits SET Bar = ? WHERE Goodsnum = ? AND Unitstypenum = 0"),
        {QStringLiteral("6901"), QStringLiteral("G1")});
    MustExec(
        DmFrm->ADOConnMain,
        QStringLiteral("UPDATE Z_GoodsUnits SET Bar = ? WHERE Goodsnum = ? AND Unitstypenum = 0"),
        {QStringLiteral("6903"), QStringLiteral("G3")});
    MustExec(
        DmFrm->ADOConnMain,
        QStringLiteral("UPDATE Z_GoodsUnits SET Bar = ? WHERE Goodsnum = ? AND Unitstypenum = 0"),
        {QStringLiteral("6904"), QStringLiteral("G4")});
}

// Tear-down order: dialogs queued for deferred delete go first, then the runner is cleared, since
// its lambdas capture locals of the ended test by reference; only then are the database and UI
// released.
void TestBillPickers::cleanup()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

// ---------------------------------------------------------------- source bills

struct HeadCase
{
    // Source bill type code passed to OldbillHeadSql.
    const char* source;
    // Supplier code.
    const char* gys;
    // Customer code.
    const char* kh;
    QStringList bills; // fixture names
};
Q_DECLARE_METATYPE(HeadCase)

void TestBillPickers::openSourceBills_data()
{
    // Each row gives a source type and party and the bills expected in the picker's head list, in
    // order.
    QTest::addColumn<HeadCase>("c");
    // po2 is not approved, po3 is stopped, po4 was received in full.
    QTest::newRow("orders of the supplier") << HeadCase{"CGDD", "SP1", "", {"po1"}};
    QTest::newRow("orders of another supplier") << HeadCase{"CGDD", "SP2", "", {}};
    QTest::newRow("receipts to return") << HeadCase{"CGRK", "SP1", "", {"in1", "in2"}};
    QTest::newRow("deliveries to return") << HeadCase{"XSCK", "KH1", "", {"out1"}};
    // out2 is not approved.
    QTest::newRow("no approved delivery") << HeadCase{"XSCK", "KH2", "", {}};
    QTest::newRow("consignments to settle") << HeadCase{"STRK", "SP1", "", {"st1"}};
    QTest::newRow("loans of the supplier") << HeadCase{"QTRK", "SP1", "KH1", {"br1"}};
    // The supplier decides when both are given; only the customer: none.
    QTest::newRow("loans of the customer") << HeadCase{"QTRK", "", "KH1", {}};
    // Material returns list every open issue, whatever its party.
    QTest::newRow("material issues") << HeadCase{"SCLL", "", "", {"sc1"}};
    // A supplier code holding a quote and an OR clause must match nothing, so the code cannot
    // widen the condition.
    QTest::newRow("quote in a partner code") << HeadCase{"CGDD", "SP1' OR '1'='1", "", {}};
}

// Both queries use the same type and party; only the year differs, so an empty second list shows
// the date range is applied.
void TestBillPickers::openSourceBills()
{
    QFETCH(HeadCase, c);
    const SqlWithBinds q =
        OldbillHeadSql(QLatin1String(c.source), QString::fromUtf8(c.gys), QString::fromUtf8(c.kh),
                       QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31"));
    QStringList want;
    for (const QString& n : c.bills)
        want << bill(n);
    QCOMPARE(column(q, "Billnum"), want);
    // Outside the date range nothing is offered.
    const SqlWithBinds early =
        OldbillHeadSql(QLatin1String(c.source), QString::fromUtf8(c.gys), QString::fromUtf8(c.kh),
                       QStringLiteral("2023-01-01"), QStringLiteral("2023-12-31"));
    QCOMPARE(column(early, "Billnum"), QStringList{});
}

// NoQuan is the open quantity: 10 ordered less 4 received gives 6, and a line with nothing open is
// not returned at all.
void TestBillPickers::openLinesCarryTheirOpenQuantity()
{
    // Order line 1: 10 boxes, 4 received; line 2 received in full.
    DataSet lines;
    SqlWithBinds q = OldbillLinesSql(QStringLiteral("CGDD"), bill("po1"));
    lines.Open(q.sql, q.binds);
    QCOMPARE(lines.RecordCount(), 1);
    QCOMPARE(lines.Value(0, QStringLiteral("Rownum")).toInt(), 1);
    QVERIFY(near(lines.Value(0, QStringLiteral("NoQuan")).toDouble(), 6));
    // Lines come back unticked, so nothing is copied until the user ticks one.
    QCOMPARE(lines.Value(0, QStringLiteral("IsSel")).toInt(), 0);
    QCOMPARE(lines.Value(0, QStringLiteral("Goodsname")).toString(), QStringLiteral("螺丝"));
    // Delivery: 10 delivered, 4 returned; the second line untouched.
    q = OldbillLinesSql(QStringLiteral("XSCK"), bill("out1"));
    lines.Open(q.sql, q.binds);
    QCOMPARE(lines.RecordCount(), 2);
    QVERIFY(near(lines.Value(0, QStringLiteral("NoQuan")).toDouble(), 6));
    QVERIFY(near(lines.Value(1, QStringLiteral("NoQuan")).toDouble(), 4));
    QCOMPARE(lines.Value(1, QStringLiteral("Ckname")).toString().trimmed(),
             QStringLiteral("一号库"));
    // A counter that reaches the quantity closes the line, and the bill.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE B_GoodsInDDList SET OverQuan = Quantity WHERE Billnum = ?"),
             {bill("po1")});
    q = OldbillLinesSql(QStringLiteral("CGDD"), bill("po1"));
    lines.Open(q.sql, q.binds);
    QCOMPARE(lines.RecordCount(), 0);
    QCOMPARE(column(OldbillHeadSql(QStringLiteral("CGDD"), QStringLiteral("SP1"), {},
                                   QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")),
                    "Billnum"),
             QStringList{});
}

// One copy of a single source line into a bill, with the values the copied line must end with.
struct CopyCase
{
    const char* source;
    const char* caller;
    const char* bill;
    // Index among the rows OldbillLinesSql returns, not the source's Rownum.
    int row; // source line (position among its open lines)
    bool rebateOn, taxOn;
    const char* givenCk;
    // expected
    const char* cknum;
    double quantity, fzsf, price, rebate, tax, unitsum;
    // When false, Rebatesum and Taxsum are expected to be 0.
    bool sourceRebateTax; // Rebatesum/Taxsum from the arithmetic with the source's rates
    // Whether the copied line must carry a cost price (CbPrice not null).
    bool hasCost;
};
Q_DECLARE_METATYPE(CopyCase)

void TestBillPickers::copyPerSourceType_data()
{
    // Worked numbers: 6 × 60 × 0.9 × 1.13 = 366.12 for the order, and 4 × 60 × 0.9 × 1.13 = 244.08
    // for the receipt.
    QTest::addColumn<CopyCase>("c");
    // 6 open boxes of 12 at 60, 90 % and 13 % tax (the amount holds both),
    // into the bill's warehouse.
    QTest::newRow("order into receipt") << CopyCase{
        "CGDD", "CGRK", "po1", 0, true, true, "CK2", "CK2", 6, 12, 60, 90, 13, 366.12, true, false};
    // No warehouse given: the line keeps its own default.
    QTest::newRow("order without warehouse") << CopyCase{
        "CGDD", "CGRK", "po1", 0, true, true, "", "DEF", 6, 12, 60, 90, 13, 366.12, true, false};
    // A receipt line keeps its own warehouse whatever the bill's is.
    QTest::newRow("receipt into return") << CopyCase{
        "CGRK", "CGTH", "in1", 0, true, true, "CK2", "CK1", 4, 12, 60, 90, 13, 244.08, true, false};
    // Consignment settlement: no rebate, no tax, quantity times price.
    QTest::newRow("consignment into settlement") << CopyCase{
        "STRK", "CGRK", "st1", 0, true, true, "", "CK2", 5, 1, 7, 100, 0, 35, false, false};
    // A delivery line at 40 with no rebate or tax: 4 × 40 = 160, and its cost price comes along.
    QTest::newRow("delivery into return") << CopyCase{
        "XSCK", "XSTH", "out1", 1, true, true, "CK2", "CK1", 4, 1, 40, 100, 0, 160, true, true};
}

// Ticks one open line, copies it and checks the new line against the case, including its link back
// to the source bill and row.
void TestBillPickers::copyPerSourceType()
{
    QFETCH(CopyCase, c);
    DataSet picked;
    const SqlWithBinds q = OldbillLinesSql(QLatin1String(c.source), bill(QLatin1String(c.bill)));
    picked.Open(q.sql, q.binds);
    QVERIFY(picked.RecordCount() > c.row);
    picked.SetValue(c.row, QStringLiteral("IsSel"), 1);
    FakeLines lines(c.rebateOn, c.taxOn);
    // The bill's warehouse name is always "二号库" here; the warehouse code varies by case, and the
    // return value is the number of lines added.
    QCOMPARE(CopyOldbillLines(picked, QLatin1String(c.caller), QLatin1String(c.source),
                              QStringLiteral("二号库"), QLatin1String(c.givenCk), lines),
             1);
    QCOMPARE(lines.d.RecordCount(), 1);
    QCOMPARE(lines.text(0, "cknum"), QLatin1String(c.cknum));
    QCOMPARE(lines.text(0, "Oldbillnum"), bill(QLatin1String(c.bill)));
    QCOMPARE(lines.at(0, "OldbillRow").toInt(),
             picked.Value(c.row, QStringLiteral("Rownum")).toInt());
    QCOMPARE(lines.text(0, "goodsname"),
             picked.Value(c.row, QStringLiteral("Goodsname")).toString());
    QVERIFY2(near(lines.num(0, "Quantity"), c.quantity), qPrintable(lines.text(0, "Quantity")));
    QVERIFY(near(lines.num(0, "Fzsf"), c.fzsf));
    QVERIFY(near(lines.num(0, "BasicQuan"), c.quantity * c.fzsf));
    QVERIFY(near(lines.num(0, "Price"), c.price));
    QVERIFY(near(lines.num(0, "Rebate"), c.rebate));
    QVERIFY(near(lines.num(0, "Tax"), c.tax));
    QVERIFY2(near(lines.num(0, "UnitSum"), c.unitsum), qPrintable(lines.text(0, "UnitSum")));
    // Recomputes the expected sums with both switches on and the case's rates, for comparison with
    // Rebatesum and Taxsum.
    Engine::LineNums n;
    Engine::CalcLineByQuan(n, true, c.quantity, c.price, c.rebate, c.tax, c.fzsf, true);
    QVERIFY(near(lines.num(0, "Rebatesum"), c.sourceRebateTax ? n.Rebatesum : 0));
    QVERIFY(near(lines.num(0, "Taxsum"), c.sourceRebateTax ? n.Taxsum : 0));
    QCOMPARE(lines.at(0, "CbPrice").isNull(), !c.hasCost);
    // The bill's totals followed the new line.
    QVERIFY(lines.recalcs >= 1);
    // Nothing reached the database: the source's counters are unchanged.
    QVERIFY(near(count(QStringLiteral("SELECT COALESCE(SUM(OverQuan), 0) FROM B_GoodsInDDList "
                                      "WHERE Billnum = ?"),
                       {bill("po1")}),
                 7));
}

// Copy counts are per call: 0 with nothing ticked, 2 with both ticked, then 0 when the same lines
// are already in the bill.
void TestBillPickers::copySkipsLinesAlreadyInTheBill()
{
    DataSet picked;
    const SqlWithBinds q = OldbillLinesSql(QStringLiteral("XSCK"), bill("out1"));
    picked.Open(q.sql, q.binds);
    FakeLines lines(true, true);
    // Nothing ticked: nothing copied.
    QCOMPARE(
        CopyOldbillLines(picked, QStringLiteral("XSTH"), QStringLiteral("XSCK"), {}, {}, lines), 0);
    QCOMPARE(lines.d.RecordCount(), 0);
    for (int r = 0; r < picked.RecordCount(); ++r)
        picked.SetValue(r, QStringLiteral("IsSel"), 1);
    QCOMPARE(
        CopyOldbillLines(picked, QStringLiteral("XSTH"), QStringLiteral("XSCK"), {}, {}, lines), 2);
    // Picked again, the same source lines are not added twice.
    QCOMPARE(
        CopyOldbillLines(picked, QStringLiteral("XSTH"), QStringLiteral("XSCK"), {}, {}, lines), 0);
    QCOMPARE(lines.d.RecordCount(), 2);
    // A line of the same source row but another goods is another line.
    lines.d.SetValue(0, QStringLiteral("goodsnum"), QStringLiteral("G9"));
    QCOMPARE(
        CopyOldbillLines(picked, QStringLiteral("XSTH"), QStringLiteral("XSCK"), {}, {}, lines), 1);
}

// A loan return is priced from stock, not from the loan's line.
void TestBillPickers::loanReturnTakesStockCost()
{
    DataSet picked;
    const SqlWithBinds q = OldbillLinesSql(QStringLiteral("QTRK"), bill("br1"));
    picked.Open(q.sql, q.binds);
    QCOMPARE(picked.RecordCount(), 1);
    picked.SetValue(0, QStringLiteral("IsSel"), 1);
    // The stock cost must differ from FakeLines' fixed price 2, or the check below could pass on
    // the default.
    const double cost = Engine::GetStockPrice(DmFrm->ADOConnMain, QStringLiteral("G1"),
                                              QStringLiteral("CK1"), {}, 0);
    QVERIFY(cost > 0 && !near(cost, 2));
    // Borrowed goods go back at the stock cost, not at the loan's price.
    FakeLines back(false, false);
    QCOMPARE(CopyOldbillLines(picked, QStringLiteral("QTCK"), QStringLiteral("QTRK"),
                              QStringLiteral("一号库"), QStringLiteral("CK1"), back),
             1);
    // Price is compared at six decimals, and the amount is 3 × cost for the three borrowed units.
    QVERIFY(near(back.num(0, "Price"), std::round(cost * 1e6) / 1e6));
    QVERIFY(std::abs(back.num(0, "UnitSum") - 3 * cost) < 1e-5);
    QCOMPARE(back.text(0, "cknum"), QStringLiteral("CK1"));
    // Without a warehouse on the bill: price and amount 0, the default place.
    FakeLines none(false, false);
    QCOMPARE(CopyOldbillLines(picked, QStringLiteral("QTCK"), QStringLiteral("QTRK"), {}, {}, none),
             1);
    QVERIFY(near(none.num(0, "Price"), 0));
    QVERIFY(near(none.num(0, "UnitSum"), 0));
    QCOMPARE(none.text(0, "cknum"), QStringLiteral("DEF"));
    QVERIFY(near(none.num(0, "Quantity"), 3));
}

// Cost follows the quantity returned: 6 × CbPrice, not the source line's CbSum for 10.
void TestBillPickers::partialReturnCarriesCostOfQuantityReturned()
{
    // 10 delivered at the stock cost, 4 returned already: 6 are returned now.
    DataSet picked;
    const SqlWithBinds q = OldbillLinesSql(QStringLiteral("XSCK"), bill("out1"));
    picked.Open(q.sql, q.binds);
    // The source line's cost price and its cost for the 10 delivered.
    const double cbPrice = picked.Value(0, QStringLiteral("CbPrice")).toDouble();
    const double cbSum = picked.Value(0, QStringLiteral("CbSum")).toDouble();
    QVERIFY(cbPrice > 0);
    QVERIFY(std::abs(cbSum - 10 * cbPrice) < 1e-4);
    picked.SetValue(0, QStringLiteral("IsSel"), 1);
    FakeLines lines(true, true);
    QCOMPARE(
        CopyOldbillLines(picked, QStringLiteral("XSTH"), QStringLiteral("XSCK"), {}, {}, lines), 1);
    QVERIFY(near(lines.num(0, "Quantity"), 6));
    QVERIFY(near(lines.num(0, "CbPrice"), cbPrice));
    QVERIFY2(std::abs(lines.num(0, "CBsum") - 6 * cbPrice) < 1e-5,
             qPrintable(lines.text(0, "CBsum")));
    // The delivery's rebate and tax, recomputed on the quantity returned.
    QVERIFY(near(lines.num(0, "Rebate"), 95));
    QVERIFY(near(lines.num(0, "Tax"), 13));
    QVERIFY(near(lines.num(0, "UnitSum"), 51.528));
}

// Drives TSel_Oldbillfrm through four openings: tick and confirm, cancel with the default dates,
// double click on a head row, and a material issue.
void TestBillPickers::sourcePickerDialogTicksAndCopies()
{
    // Tick one line, confirm: it is appended.
    FakeLines lines(true, true);
    QString label, caption, kind;
    QStringList lineCols;
    QDate from;
    int offered = -1;
    // The runner reads the caption and partner label, widens the range to 2024, searches, records
    // the head list and the visible line columns, ticks the first line and confirms.
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TSel_Oldbillfrm&>(d);
        caption = f.windowTitle();
        label = f.Label3->text();
        f.sdate->setDate(QDate(2024, 1, 1));
        f.btfind->click();
        offered = f.AdoMain->RecordCount();
        kind = f.AdoMain->Value(0, QStringLiteral("billtype")).toString();
        for (int c = 0; c < f.ListGrid->ColumnCount(); ++c)
            if (f.ListGrid->ColumnVisible(c))
                lineCols << f.ListGrid->Column(c).Title;
        f.ADOList->SetValue(0, QStringLiteral("IsSel"), 1);
        f.Btent->click();
        return f.result();
    });
    // Returns true when the dialog confirmed; the warehouse name passed in is the one the copied
    // line must carry.
    QVERIFY(SelectOldbillLines(QStringLiteral("CGRK"), QStringLiteral("SP1"), {}, lines,
                               QStringLiteral("二号库"), QStringLiteral("CK2"),
                               QStringLiteral("CGDD")));
    QCOMPARE(caption, QStringLiteral("采购订单选择"));
    QCOMPARE(label, QStringLiteral("供应商：甲供应商"));
    QCOMPARE(offered, 1);
    QCOMPARE(kind, QStringLiteral("采购订单"));
    // The designed columns, with the tick and the open quantity.
    QVERIFY(lineCols.contains(QStringLiteral("选择")));
    QVERIFY(lineCols.contains(QStringLiteral("未到数量")));
    QCOMPARE(lines.d.RecordCount(), 1);
    QCOMPARE(lines.text(0, "ckname"), QStringLiteral("二号库"));

    // The default range (this year) holds none of the 2024 bills; cancel
    // copies nothing.
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TSel_Oldbillfrm&>(d);
        offered = f.AdoMain->RecordCount();
        from = f.sdate->date();
        f.Btclose->click();
        return f.result();
    });
    QVERIFY(!SelectOldbillLines(QStringLiteral("CGRK"), QStringLiteral("SP1"), {}, lines, {}, {},
                                QStringLiteral("CGDD")));
    QCOMPARE(offered, 0);
    QCOMPARE(from,
             QDate(QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd")).year(), 1, 1));

    // A double click on a delivery copies all its open lines.
    FakeLines ret(true, true);
    // Double-clicking the first head row must accept the dialog and copy every open line of that
    // delivery.
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TSel_Oldbillfrm&>(d);
        f.sdate->setDate(QDate(2024, 1, 1));
        f.btfind->click();
        emit f.MainGrid->doubleClicked(f.MainGrid->model()->index(0, 1));
        return f.result();
    });
    QVERIFY(SelectOldbillLines(QStringLiteral("XSTH"), QStringLiteral("KH1"), {}, ret, {}, {},
                               QStringLiteral("XSCK")));
    QCOMPARE(ret.d.RecordCount(), 2);
    // Ticks never reach the database.
    QVERIFY(near(count(QStringLiteral("SELECT COUNT(*) FROM B_GoodsOut WHERE IsSel = 1")), 0));

    // The material issue hides the partner label.
    bool labelShown = true;
    // Returns 0 without clicking, which counts as a cancel; only the label's visibility is
    // checked.
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TSel_Oldbillfrm&>(d);
        labelShown = f.Label3->isVisibleTo(&f);
        return 0;
    });
    SelectOldbillLines(QStringLiteral("SCLL"), {}, {}, ret, {}, {}, QStringLiteral("SCLL"));
    QVERIFY(!labelShown);
}

// ---------------------------------------------------------------- finder

struct FindCase
{
    // Bill type code the finder searches.
    const char* code;
    // Condition kind as shown in the finder's list; empty means no condition.
    const char* kind;
    const char* text; // "#name": the number of that bill
    // Index into the sub-type list; 0 is the empty entry.
    int item;
    const char* user;
    // Maker to restrict to under the own-bills option.
    const char* own;
    // Start date; the end date is set in finderConditions.
    const char* from;
    QStringList bills; // newest first
};
Q_DECLARE_METATYPE(FindCase)

void TestBillPickers::finderConditions_data()
{
    // Cases run against BillFindSql directly, with rows expected newest first.
    QTest::addColumn<FindCase>("c");
    const char* y = "2024-01-01";
    QTest::newRow("no condition") << FindCase{"XSCK", "", "", 0, "", "", y, {"out2", "out1"}};
    QTest::newRow("customer") << FindCase{"XSCK", "客户", "乙客户", 0, "", "", y, {"out1"}};
    QTest::newRow("customer with a quote")
        << FindCase{"XSCK", "客户", "O'Brien商行", 0, "", "", y, {"out2"}};
    QTest::newRow("quote cannot widen")
        << FindCase{"XSCK", "客户", "x' OR '1'='1", 0, "", "", y, {}};
    QTest::newRow("number") << FindCase{"XSCK", "单号/票号", "#out1", 0, "", "", y, {"out1"}};
    // Sub-type 1 of deliveries keeps both, sub-type 2 matches none, and the empty entry filters
    // nothing.
    QTest::newRow("sub-type 销售出库")
        << FindCase{"XSCK", "单据类型", "", 1, "", "", y, {"out2", "out1"}};
    QTest::newRow("sub-type 委托结算") << FindCase{"XSCK", "单据类型", "", 2, "", "", y, {}};
    QTest::newRow("empty sub-type")
        << FindCase{"XSCK", "单据类型", "", 0, "", "", y, {"out2", "out1"}};
    // Admin made all four orders but approved only three; po2 is the unapproved one.
    QTest::newRow("maker") << FindCase{"CGDD",  "制单人", "", 1,
                                       "Admin", "",       y,  {"po4", "po3", "po2", "po1"}};
    QTest::newRow("approver") << FindCase{"CGDD",  "审核人", "", 1,
                                          "Admin", "",       y,  {"po4", "po3", "po1"}};
    QTest::newRow("own bills of another") << FindCase{"CGDD", "", "", 0, "", "czy1", y, {}};
    // A kind the bill type has no column for is ignored, not an error: all orders are listed.
    QTest::newRow("kind the type lacks")
        << FindCase{"CGDD", "客户", "乙客户", 0, "", "", y, {"po4", "po3", "po2", "po1"}};
    QTest::newRow("dates exclude") << FindCase{"XSCK", "", "", 0, "", "", "2024-01-15", {"out2"}};
    QTest::newRow("supplier of receipts")
        << FindCase{"CGRK", "供应商", "甲供应商", 0, "", "", y, {"in2", "in1"}};
    // Product receipts and material issues share their table.
    QTest::newRow("material issues") << FindCase{"SCLL", "", "", 0, "", "", y, {"sc1"}};
    QTest::newRow("product receipts") << FindCase{"CPRK", "", "", 0, "", "", y, {"cp1"}};
    // A material issue's number searched among product receipts finds nothing, though both live in
    // one table.
    QTest::newRow("issue number in receipts")
        << FindCase{"CPRK", "单号/票号", "#sc1", 0, "", "", y, {}};
    // Payment bills made by receipts are not listed.
    QTest::newRow("generated payments") << FindCase{"CGFK", "", "", 0, "", "", y, {}};
}

// Builds a request from the case, runs it, and checks the numbers, their order and each bill's
// approval text.
void TestBillPickers::finderConditions()
{
    QFETCH(FindCase, c);
    BillFindRequest r;
    r.code = QLatin1String(c.code);
    r.sdate = QLatin1String(c.from);
    // Generated payment bills carry the day they were made.
    r.edate = QStringLiteral("2099-12-31");
    r.kind = QString::fromUtf8(c.kind);
    r.text = QString::fromUtf8(c.text);
    // The real number is padded with spaces, so the match must hold on the trimmed text.
    if (r.text.startsWith(QLatin1Char('#')))
        r.text = QLatin1Char(' ') + bill(r.text.mid(1)) + QLatin1Char(' ');
    r.item = c.item;
    r.user = QLatin1String(c.user);
    r.ownMaker = QLatin1String(c.own);
    QStringList want;
    for (const QString& n : c.bills)
        want << bill(n);
    const SqlWithBinds q = BillFindSql(r);
    QCOMPARE(column(q, "Billnum"), want);
    // Guards the empty result: the fixture must hold at least one generated payment for its
    // absence to mean anything.
    if (r.code == QLatin1String("CGFK"))
        QVERIFY(count(QStringLiteral("SELECT COUNT(*) FROM B_Pay WHERE IsOldBill = 1")) >= 1);
    // IsshSet must agree with IsSh: 1 gives the approved text, anything else the unapproved one.
    if (!want.isEmpty()) {
        const QStringList states = column(q, "IsshSet");
        for (int i = 0; i < want.size(); ++i) {
            const bool approved =
                count(QStringLiteral("SELECT IsSh FROM Q_BillAllList WHERE Billnum = ?"),
                      {want[i]}) == 1;
            QCOMPARE(states[i], approved ? QStringLiteral("已审核") : QStringLiteral("未审核"));
        }
    }
    // The condition's text is never part of the SQL.
    if (!r.text.isEmpty())
        QVERIFY(!q.sql.contains(r.text.trimmed()));
}

// The second argument of BillFindKinds changes the list: stocktaking with true offers five kinds
// and no maker.
void TestBillPickers::finderKindsAndOwnBills()
{
    QCOMPARE(BillFindKinds(QStringLiteral("XSCK"), false),
             (QStringList{"客户", "单据类型", "结算账户", "单号/票号", "业务员", "部门", "制单人",
                          "审核人"}));
    QCOMPARE(BillFindKinds(QStringLiteral("CKPD"), true),
             (QStringList{"盘点仓库", "单号/票号", "业务员", "部门", "审核人"}));
    QCOMPARE(BillFindSubtypes(QStringLiteral("QTCK")),
             (QStringList{"其他出库", "赠出", "借出", "借入还出"}));
    QVERIFY(BillFindSubtypes(QStringLiteral("CPRK")).isEmpty());
    // An operator under the own-bills option sees his own bills only.
    QVERIFY(!SeesOwnBillsOnly());
    PubState.UserMod = 1;
    PubState.Username = QStringLiteral("czy1");
    DmFrm->ADOSys.Set(Opt::isczySeeOwnBill, 1);
    QVERIFY(DmFrm->ADOSys.Post());
    QVERIFY(SeesOwnBillsOnly());
    QStringList kinds;
    int rows = -1;
    // Records the kinds offered, searches all of 2024, then cancels; czy1 made no orders, so the
    // search finds 0 rows and the call returns empty.
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TBill_findfrm&>(d);
        for (int i = 0; i < f.findtype->count(); ++i)
            kinds << f.findtype->itemText(i);
        f.sdate->setDate(QDate(2024, 1, 1));
        f.btfind->click();
        rows = f.ADOQuery1->RecordCount();
        f.btqx->click();
        return f.result();
    });
    QVERIFY(ShowBillFind(QStringLiteral("采购订单"), QStringLiteral("CGDD"),
                         QStringLiteral("GoodsInDD"))
                .isEmpty());
    QVERIFY(!kinds.contains(QStringLiteral("制单人")));
    QVERIFY(kinds.contains(QStringLiteral("审核人")));
    QCOMPARE(rows, 0);
}

// The dialog opens on the current month up to the server's today; a customer search with a quote
// finds out2, which is unapproved.
void TestBillPickers::finderDialogChoosesAndCancels()
{
    QDate from, to;
    QStringList states;
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TBill_findfrm&>(d);
        from = f.sdate->date();
        to = f.edate->date();
        f.sdate->setDate(QDate(2024, 1, 1));
        f.findtype->setCurrentText(QStringLiteral("客户"));
        f.findtxt->setText(QStringLiteral("O'Brien商行"));
        f.btfind->click();
        for (int r = 0; r < f.ADOQuery1->RecordCount(); ++r)
            states << f.ADOQuery1->Value(r, QStringLiteral("IsshSet")).toString();
        // Choosing the first row and confirming makes ShowBillFind return that bill's number.
        f.grid->SetCurrentRecord(0);
        f.btent->click();
        return f.result();
    });
    QCOMPARE(ShowBillFind(QStringLiteral("销售出库单"), QStringLiteral("XSCK"),
                          QStringLiteral("GoodsOut")),
             bill("out2"));
    const QDate today = QDate::fromString(GetServerDate(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(from, QDate(today.year(), today.month(), 1));
    QCOMPARE(to, today);
    QCOMPARE(states, QStringList{QStringLiteral("未审核")});

    // The user list of the maker kind, and cancel.
    QStringList users;
    bool boxShown = false;
    // The maker kind swaps the free text box for a user list whose first entry is empty.
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TBill_findfrm&>(d);
        f.findtype->setCurrentText(QStringLiteral("制单人"));
        boxShown = f.findtxt2->isVisibleTo(&f) && !f.findtxt->isVisibleTo(&f);
        for (int i = 0; i < f.findtxt2->count(); ++i)
            users << f.findtxt2->itemText(i);
        f.btqx->click();
        return f.result();
    });
    QVERIFY(ShowBillFind(QStringLiteral("销售出库单"), QStringLiteral("XSCK"),
                         QStringLiteral("GoodsOut"))
                .isEmpty());
    QVERIFY(boxShown);
    QCOMPARE(users.value(0), QString());
    QVERIFY(users.contains(QStringLiteral("Admin")));
}

// ---------------------------------------------------------------- bar codes

void TestBillPickers::barCodeEntry()
{
    // Scans run in order against one set of lines, so each expectation depends on the scans before
    // it.
    FakeLines lines(true, true);
    BarInContext c;
    c.cknum = QStringLiteral("CK2");
    c.ckname = QStringLiteral("二号库");
    c.rebateOn = true;
    c.taxOn = true;
    // One scan and what it must leave: the result, the line count, the row touched (-1 when none)
    // and that row's quantity.
    struct Scan
    {
        const char* code;
        BarInResult result;
        int lines;
        int row;
        double quantity;
    };
    // The first 6901 adds a line with 1, and later scans of it, even padded with spaces, add 1 to
    // that line.
    const Scan scans[] = {
        {"6901", BarInResult::Added, 1, 0, 1},
        {" 6901 ", BarInResult::Counted, 1, 0, 2},
        {"6901", BarInResult::Counted, 1, 0, 3},
        // The carton's code: a line of its own in that unit.
        {"6909", BarInResult::Added, 2, 1, 1},
        // Deactivated goods are not found, nor unknown codes, nor nothing.
        {"6903", BarInResult::Unknown, 2, -1, 0},
        {"0000", BarInResult::Unknown, 2, -1, 0},
        {"", BarInResult::Empty, 2, -1, 0},
        // Serial-numbered goods come in with quantity 0.
        {"6904", BarInResult::Added, 3, 2, 0},
    };
    for (const Scan& s : scans) {
        int row = -1;
        QCOMPARE(BarInCode(QLatin1String(s.code), c, lines, &row), s.result);
        QCOMPARE(lines.d.RecordCount(), s.lines);
        QCOMPARE(row, s.row);
        if (row >= 0)
            QVERIFY(near(lines.num(row, "Quantity"), s.quantity));
    }
    // The carton line holds 12 base units per unit, its own bar code, and the base unit's name.
    QCOMPARE(lines.text(0, "Units"), QStringLiteral("个"));
    QCOMPARE(lines.text(1, "Units"), QStringLiteral("箱"));
    QVERIFY(near(lines.num(1, "Fzsf"), 12));
    QCOMPARE(lines.text(1, "bar"), QStringLiteral("6909"));
    QCOMPARE(lines.text(1, "Basicunits"), QStringLiteral("个"));
    // The base unit's price held in the carton's unit, recomputed.
    QVERIFY(near(lines.num(1, "Price"), 24));
    QVERIFY(near(lines.num(1, "UnitSum"), 24));
    QVERIFY(near(lines.num(1, "BasicQuan"), 12));
    QVERIFY(near(lines.num(0, "UnitSum"), 6));
    QCOMPARE(lines.text(0, "cknum"), QStringLiteral("CK2"));
    QCOMPARE(lines.text(0, "ckname"), QStringLiteral("二号库"));
    // With no goods defaults in the fixture, a scanned line keeps no rebate and no tax.
    QVERIFY(near(lines.num(0, "Rebate"), 100));
    QVERIFY(near(lines.num(0, "Tax"), 0));
    QCOMPARE(lines.text(0, "PinPai"), QStringLiteral("甲牌"));

    // With the workstation's default tax rate on goods.
    DmFrm->ADOSysCF.Set(WsOpt::IsGoodsMrTax, 1);
    DmFrm->ADOSysCF.Set(WsOpt::SetTaxrate, 17);
    QVERIFY(DmFrm->ADOSysCF.Post());
    FakeLines taxed(true, true);
    QCOMPARE(BarInCode(QStringLiteral("6901"), c, taxed), BarInResult::Added);
    QVERIFY(near(taxed.num(0, "Tax"), 17));
}

// Scans typed into TOth_BarInFrm: each return press must empty the box, and the message label
// shows only after an unknown code.
void TestBillPickers::barCodeDialogShowsAndHidesMessage()
{
    FakeLines lines(false, false);
    QStringList shown;
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TOth_BarInFrm&>(d);
        // Good, unknown, good: the message appears once and is hidden again by the next good scan.
        for (const char* code : {"6901", "0000", "6901"}) {
            f.Bar->setText(QLatin1String(code));
            emit f.Bar->returnPressed();
            shown << (f.Label1->isVisibleTo(&f) ? f.Label1->text() : QString());
            if (!f.Bar->text().isEmpty())
                shown << QStringLiteral("box not emptied");
        }
        return 0;
    });
    // No warehouse is given, so the line keeps the placeholder, and the two good scans count into
    // one line of 2.
    ShowBarIn(QStringLiteral("bill"), {}, {}, false, false, lines);
    QCOMPARE(shown, (QStringList{QString(), QStringLiteral("商品中无此条码数据！！"), QString()}));
    QCOMPARE(lines.d.RecordCount(), 1);
    QVERIFY(near(lines.num(0, "Quantity"), 2));
    QCOMPARE(lines.text(0, "cknum"), QStringLiteral("DEF"));
}

// ---------------------------------------------------------------- prices

struct PriceCase
{
    // Goods code whose prices are listed.
    const char* goods;
    const char* partner;
    // "OUT" for sales prices, "IN" for purchase prices.
    const char* side;
    const char* units;
    // Expected price types, in order.
    QStringList types;
    double last; // the price of the last row
};
Q_DECLARE_METATYPE(PriceCase)

void TestBillPickers::referencePrices_data()
{
    QTest::addColumn<PriceCase>("c");
    // The eight sales types always listed; the customer's last price is added only for a customer
    // who bought the goods.
    const QStringList sales{"零售参考价", "批发参考价", "Vip会员参考价", "委托代销价",
                            "一级客户价", "二级客户价", "三级客户价",    "最后一次销售价"};
    QTest::newRow("sales with the customer's price")
        << PriceCase{"G1", "KH1", "OUT", "个", sales + QStringList{"客户上次销售价"}, 8};
    QTest::newRow("sales, customer never bought") << PriceCase{"G1", "KH2", "OUT", "个", sales, 8};
    QTest::newRow("sales without customer") << PriceCase{"G1", "", "OUT", "个", sales, 8};
    QTest::newRow("purchase without supplier")
        << PriceCase{"G1", "", "IN", "个", {"进货参考价", "最后一次进货价"}, 5};
    // In cartons, with the supplier's last purchase price of 60 last.
    QTest::newRow("purchase with the supplier's price") << PriceCase{
        "G1", "SP1", "IN", "箱", {"进货参考价", "最后一次进货价", "供应商上次进货价"}, 60};
    // A unit the goods lack still lists the types, with a last price of 0.
    QTest::newRow("no such unit") << PriceCase{
        "G1", "", "IN", "桶", {"进货参考价", "最后一次进货价"}, 0};
}

void TestBillPickers::referencePrices()
{
    QFETCH(PriceCase, c);
    // Sets the unit prices so the first sales row can be checked at 9.5.
    MustExec(
        DmFrm->ADOConnMain,
        QStringLiteral("UPDATE Z_GoodsUnits SET xsPrice = 9.5, JhPrice = 4 WHERE Goodsnum = 'G1'"));
    const std::vector<RefPrice> rows =
        GoodsPriceRows(QLatin1String(c.goods), QLatin1String(c.partner), QLatin1String(c.side),
                       QString::fromUtf8(c.units));
    QStringList types;
    for (const RefPrice& p : rows)
        types << p.pricetype;
    QCOMPARE(types, c.types);
    QVERIFY2(near(rows.back().price, c.last), qPrintable(QString::number(rows.back().price)));
    if (QLatin1String(c.side) == QLatin1String("OUT"))
        QVERIFY(near(rows.front().price, 9.5));
}

// The dialog offers nine sales rows for KH1; choosing the last returns its price 8, and closing
// returns 0.
void TestBillPickers::referencePriceDialog()
{
    int offered = 0;
    QString name;
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TOth_goodspricefrm&>(d);
        offered = f.ADOQuery1->RecordCount();
        name = f.goodsname->text();
        f.grid->SetCurrentRecord(f.ADOQuery1->RecordCount() - 1);
        f.Btsel->click();
        return f.result();
    });
    QVERIFY(
        near(SelectGoodsPrice(QStringLiteral("bill"), QStringLiteral("G1"), QStringLiteral("KH1"),
                              QStringLiteral("OUT"), QStringLiteral("个")),
             8));
    QCOMPARE(offered, 9);
    QCOMPARE(name, QStringLiteral("螺丝"));
    // Opened again at once; cancelled it gives 0.
    SetDialogRunner([](QDialog& d) {
        // Opened a second time straight after the first; btclose must leave a result that makes
        // SelectGoodsPrice give 0.
        static_cast<TOth_goodspricefrm&>(d).btclose->click();
        return d.result();
    });
    QVERIFY(
        near(SelectGoodsPrice(QStringLiteral("bill"), QStringLiteral("G1"), QStringLiteral("KH1"),
                              QStringLiteral("OUT"), QStringLiteral("个")),
             0));
}

// ---------------------------------------------------------------- batches

void TestBillPickers::batchRows()
{
    // Stock of G2: B1 10-4 in CK1, B3 3 in CK1, B2 5 in CK2; an empty batch
    // and a negative one are added.
    MustExec(
        DmFrm->ADOConnMain,
        QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Price, Allsum) "
                       "VALUES ('G2', 'CK2', 'B0', 0, 0, 0), ('G2', 'CK2', 'BN', -2, 21, -42)"));
    QCOMPARE(column(BatchRowsSql(QStringLiteral("G2"), {}), "batchnum"),
             (QStringList{"B1", "B3", "B2", "BN"}));
    QCOMPARE(column(BatchRowsSql(QStringLiteral("G2"), QStringLiteral("CK1")), "batchnum"),
             (QStringList{"B1", "B3"}));
    // Average price per batch in CK2: 22 for B2 and -42 / -2 = 21 for BN.
    const QStringList prices =
        column(BatchRowsSql(QStringLiteral("G2"), QStringLiteral("CK2")), "pjprice");
    QVERIFY(near(prices.value(0).toDouble(), 22));
    QVERIFY(near(prices.value(1).toDouble(), 21));
    QCOMPARE(column(BatchRowsSql(QStringLiteral("G2"), QStringLiteral("CK1")), "Ckname"),
             (QStringList{"一号库", "一号库"}));
    // A goods code holding a quote and an OR clause matches nothing.
    QCOMPARE(column(BatchRowsSql(QStringLiteral("G2' OR '1'='1"), {}), "batchnum"), QStringList{});
}

// Row indices follow BatchRowsSql's order: without a warehouse row 2 is B2, and in CK1 row 1 is
// B3.
void TestBillPickers::batchPickerWarehouseResult()
{
    // Without a warehouse: the batch's warehouse comes back.
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSel_BatchnumFrm&>(d);
        f.grid->SetCurrentRecord(2);
        f.Btadd->click();
        return f.result();
    });
    QString ck, ckname;
    // Without a warehouse the chosen batch's warehouse comes back through both out pointers and is
    // also kept in PubState.
    QCOMPARE(SelectBatchnum(QStringLiteral("sel"), QStringLiteral("G2"), {}, &ck, &ckname),
             QStringLiteral("B2"));
    QCOMPARE(ck, QStringLiteral("CK2"));
    QCOMPARE(ckname, QStringLiteral("二号库"));
    QCOMPARE(PubState.BatchCknum, QStringLiteral("CK2"));
    QCOMPARE(PubState.BatchCkname, QStringLiteral("二号库"));
    // With a warehouse: PubState's warehouse stays empty.
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSel_BatchnumFrm&>(d);
        f.grid->SetCurrentRecord(1);
        f.Btadd->click();
        return f.result();
    });
    QCOMPARE(SelectBatchnum(QStringLiteral("sel"), QStringLiteral("G2"), QStringLiteral("CK1")),
             QStringLiteral("B3"));
    QVERIFY(PubState.BatchCknum.isEmpty());
    // Viewing: no choose button, a double click does nothing.
    QString caption;
    bool chooseShown = true;
    // "see" opens the list for viewing only; should a double click accept it, the runner returns 1
    // and the call would not be empty.
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TSel_BatchnumFrm&>(d);
        caption = f.windowTitle();
        chooseShown = f.Btadd->isVisibleTo(&f);
        emit f.grid->doubleClicked(f.grid->model()->index(0, 1));
        if (f.result() == QDialog::Accepted)
            return 1;
        f.Btclose->click();
        return f.result();
    });
    QVERIFY(SelectBatchnum(QStringLiteral("see"), QStringLiteral("G2"), {}).isEmpty());
    QCOMPARE(caption, QStringLiteral("分批存货明细"));
    QVERIFY(!chooseShown);
    // Unknown goods: the message, an empty list.
    int rows = -1;
    // An unknown goods code opens an empty list, and ScriptedUi records the information message
    // shown.
    SetDialogRunner([&](QDialog& d) {
        rows = static_cast<TSel_BatchnumFrm&>(d).ADOQuery1->RecordCount();
        return 0;
    });
    QVERIFY(SelectBatchnum(QStringLiteral("sel"), QStringLiteral("NOPE"), {}).isEmpty());
    QCOMPARE(rows, 0);
    QCOMPARE(ui->lastInfo(), QStringLiteral("数据库连接错误！请关闭程序后再试！"));
}

// Creates the application object Qt Test needs for widgets and runs every private slot in order,
// with init and cleanup around each test.
QTEST_MAIN(TestBillPickers)
#include "tst_billpickers.moc"
