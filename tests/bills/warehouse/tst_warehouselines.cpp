// The warehouse bills' line arithmetic and save walks without a window:
// the transfer's in-side, the new price, the count, the assembly's main
// line, and the walks of the price adjustment and the stock-taking under
// the operator's answers.
#include "DataSet.h"
#include "GoodsLines.h"
#include "ScriptedUi.h"
#include "TestDb.h"
#include "WarehouseBills.h"
#include "WarehouseLines.h"

#include <QTest>
#include <map>

namespace {
using Row = QVariantMap;

// One line set of a bill's fields holding the given rows.
std::unique_ptr<DataSet> linesOf(const QString& code, const QList<Row>& rows)
{
    // Each call builds a fresh in-memory set, so cases share no rows. Its columns are the common
    // goods-line fields plus the extra line fields that the given bill code's spec lists.
    auto d = std::make_unique<DataSet>();
    d->OpenMemory(GoodsLineFields(WarehouseBillSpec(code).lines.extraFields));
    for (const Row& r : rows) {
        // Rows are appended in list order, so row 0 is the first map and the walks' row numbers
        // follow this order. Every key of the map is written into that row.
        const int row = d->AppendRow();
        for (auto it = r.begin(); it != r.end(); ++it)
            d->SetValue(row, it.key(), it.value());
    }
    return d;
}

double v(const DataSet& d, const char* f, int row = 0)
{
    return d.Value(row, QLatin1String(f)).toDouble();
}

// The tolerance of 5e-7 sits below half a unit of the fifth decimal. A value kept to 5 decimals,
// such as 3.08333 for 37 pieces of 12, must match to that place, while unrounded thirds like 100 /
// 12 still compare equal despite binary error.
bool near(double a, double b)
{
    return qAbs(a - b) < 0.0000005;
}
} // namespace

// Each data-driven slot has a _data slot that QTest runs first to fill the table its QFETCH calls
// read.
class TestWarehouseLines : public QObject
{
    Q_OBJECT
private slots:
    void transferInSide_data();
    void transferInSide();
    void newPrice();
    void count_data();
    void count();
    void countPriceKeys_data();
    void countPriceKeys();
    void mainLine_data();
    void mainLine();
    void priceAdjustmentWalk_data();
    void priceAdjustmentWalk();
    void stockTakingWalk_data();
    void stockTakingWalk();

private:
    // This is the shared body of the two walk tests. It fetches the current row's WalkCase itself,
    // so it must be called only from a slot whose _data adds a column named c.
    void walk(const char* code, void (*walkLines)(DataSet&));
};

// ---------------------------------------------------------------- transfer

void TestWarehouseLines::transferInSide_data()
{
    // Worked case: an InPrice of 126 over Fzsf 12 gives an InBasicPrice of 10.5, and 10.5 × 24
    // pieces gives an InUnitsum of 252.
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("inPrice");
    QTest::addColumn<double>("inBasic");
    QTest::addColumn<double>("inSum");
    // A line of 2 cartons of 12 (24 pieces) at 120 a carton, in at 126.
    QTest::newRow("in-price left") << "inprice" << 126.0 << 10.5 << 252.0;
    // Leaving the quantity recomputes the in-side the same way as leaving the in-price.
    QTest::newRow("quantity left") << "quantity" << 126.0 << 10.5 << 252.0;
    // Any other field name leaves the starting in-side (10 a piece, 240 in all) as it was, even
    // though InPrice already reads 126.
    QTest::newRow("other cell left: nothing") << "rem" << 126.0 << 10.0 << 240.0;
    // Thirds are not rounded away.
    QTest::newRow("unrounded") << "inprice" << 100.0 << 100.0 / 12 << 100.0 / 12 * 24;
}

void TestWarehouseLines::transferInSide()
{
    QFETCH(QString, field);
    QFETCH(double, inPrice);
    QFETCH(double, inBasic);
    QFETCH(double, inSum);
    // The in-side starts at the 120-a-carton values (10 a piece, 240 in all) whatever InPrice the
    // row carries. Only a recomputation can move InBasicPrice and InUnitsum to the expected
    // values.
    auto d = linesOf("CKDB", {{{"Goodsnum", "A1"},
                               {"Fzsf", 12},
                               {"Quantity", 2},
                               {"BasicQuan", 24},
                               {"InPrice", inPrice},
                               {"InBasicPrice", 10},
                               {"InUnitsum", 240}}});
    WarehouseLines::TransferInSide(*d, 0, field);
    QVERIFY(near(v(*d, "InBasicPrice"), inBasic));
    QVERIFY(near(v(*d, "InUnitsum"), inSum));
}

void TestWarehouseLines::newPrice()
{
    auto d = linesOf(
        "SPTJ",
        {{{"Goodsnum", "A1"}, {"Fzsf", 12}, {"Quantity", 3}, {"Unitsum", 360}, {"NewPrice", 100}}});
    // Here 3 cartons of 12 get a new price of 100 a carton. NewBasicPrice is 100 / 12, NewUnitsum
    // is 100 × 3 = 300, and MoreSum is the new total less the old one: 300 − 360 = −60.
    WarehouseLines::NewPriceSide(*d, 0, QStringLiteral("NewPrice"));
    QVERIFY(near(v(*d, "NewBasicPrice"), 100.0 / 12));
    QCOMPARE(v(*d, "NewUnitsum"), 300.0);
    // A lower price revalues downwards.
    QCOMPARE(v(*d, "MoreSum"), -60.0);
}

// ---------------------------------------------------------------- stock-taking

struct CountCase
{
    // This is the lower-case name of the cell left, handed to CountSide.
    const char* field;
    // These are the cells typed before leaving; they overwrite the book row's values of the same
    // names.
    Row typed;
    // Expected: MoreQuan, MoreBasicQuan, MoreUnitsum, PdQuan, PdBasicQuan,
    // PdPrice, PdBasicPrice.
    double more, moreBasic, moreSum, pd, pdBasic, pdPrice, pdBasicPrice;
};
// This declaration lets QTest::addColumn and QFETCH carry the struct through a QVariant.
Q_DECLARE_METATYPE(CountCase)

void TestWarehouseLines::count_data()
{
    // Loss trace: counting 2 cartons against 3 gives MoreQuan −1, MoreBasicQuan −12 and, at the
    // book price of 24, MoreUnitsum −24. PdPrice and PdBasicPrice take the book's 24 and 2.
    QTest::addColumn<CountCase>("c");
    // Book: 3 cartons of 12 (36 pieces) at 24 a carton (2 a piece); a
    // counted price of 30 typed earlier.
    QTest::newRow("loss by cartons: valued at book price")
        << CountCase{"pdquan", {{"PdQuan", 2}}, -1, -12, -24, 2, 24, 24, 2};
    // Counting 5 against a book of 3 gives MoreQuan 2 and 24 pieces. The expected PdPrice,
    // PdBasicPrice and MoreUnitsum are all 0.
    QTest::newRow("surplus by cartons: prices cleared")
        << CountCase{"pdquan", {{"PdQuan", 5}}, 2, 24, 0, 5, 60, 0, 0};
    QTest::newRow("no difference") << CountCase{"pdquan", {{"PdQuan", 3}}, 0, 0, 0, 3, 36, 0, 0};
    // 30 pieces are 30 / 12 = 2.5 cartons, which gives MoreQuan −0.5, MoreBasicQuan −6 and
    // MoreUnitsum −6 × 2 = −12.
    QTest::newRow("loss by pieces")
        << CountCase{"pdbasicquan", {{"PdBasicQuan", 30}}, -0.5, -6, -12, 2.5, 30, 24, 2};
    // 37 pieces are 3.08333… cartons: kept to 5 decimals.
    QTest::newRow("surplus by pieces, 5 decimals")
        << CountCase{"pdbasicquan", {{"PdBasicQuan", 37}}, 0.08333, 1, 0, 3.08333, 37, 0, 0};
    // A counted price of 36 a carton gives PdBasicPrice 36 / 12 = 3 and MoreUnitsum 2 × 36 = 72.
    // MoreBasicQuan stays 0 because neither the typed cells nor the book row set it.
    QTest::newRow("surplus priced by carton") << CountCase{
        "pdprice", {{"PdQuan", 5}, {"MoreQuan", 2}, {"PdBasicQuan", 60}, {"PdPrice", 36}},
        2,         0,
        72,        5,
        60,        36,
        3};
    // This is the reverse path: 3 a piece gives PdPrice 3 × 12 = 36 and the same 72.
    QTest::newRow("surplus priced by piece")
        << CountCase{"pdbasicprice",
                     {{"PdQuan", 5}, {"MoreQuan", 2}, {"PdBasicQuan", 60}, {"PdBasicPrice", 3}},
                     2,
                     0,
                     72,
                     5,
                     60,
                     36,
                     3};
    // With MoreQuan at −1, leaving the counted price recomputes nothing. The typed 24 and −24
    // stay, and PdBasicQuan keeps the book row's 36.
    QTest::newRow("loss keeps its book price") << CountCase{
        "pdprice", {{"PdQuan", 2}, {"MoreQuan", -1}, {"PdPrice", 24}, {"MoreUnitsum", -24}},
        -1,        0,
        -24,       2,
        36,        24,
        0};
}

void TestWarehouseLines::count()
{
    QFETCH(CountCase, c);
    // The book row holds 3 cartons of 12 at 24 (2 a piece), counted as booked until the case's
    // typed cells replace PdQuan or PdBasicQuan.
    Row r{{"Goodsnum", "A1"}, {"Fzsf", 12},    {"Quantity", 3}, {"BasicQuan", 36},  {"Price", 24},
          {"BasicPrice", 2},  {"Unitsum", 72}, {"PdQuan", 3},   {"PdBasicQuan", 36}};
    // insert replaces the value of a key already present, so the typed cells win over the book
    // row.
    for (auto it = c.typed.begin(); it != c.typed.end(); ++it)
        r.insert(it.key(), it.value());
    auto d = linesOf("CKPD", {r});
    WarehouseLines::CountSide(*d, 0, QLatin1String(c.field));
    // QVERIFY2 prints the computed value when the check fails.
    QVERIFY2(near(v(*d, "MoreQuan"), c.more), qPrintable(QString::number(v(*d, "MoreQuan"))));
    QVERIFY(near(v(*d, "MoreBasicQuan"), c.moreBasic));
    QVERIFY2(near(v(*d, "MoreUnitsum"), c.moreSum),
             qPrintable(QString::number(v(*d, "MoreUnitsum"))));
    QVERIFY2(near(v(*d, "PdQuan"), c.pd), qPrintable(QString::number(v(*d, "PdQuan"))));
    QVERIFY(near(v(*d, "PdBasicQuan"), c.pdBasic));
    QVERIFY(near(v(*d, "PdPrice"), c.pdPrice));
    QVERIFY(near(v(*d, "PdBasicPrice"), c.pdBasicPrice));
}

void TestWarehouseLines::countPriceKeys_data()
{
    QTest::addColumn<double>("more");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<QString>("told");
    const QString loss = QStringLiteral("盘亏时商品盘点单价取库存价格，不能修改！");
    // A surplus line lets its counted price be typed. A loss refuses with the message, no
    // difference refuses silently, and the quantity column passes even on a loss.
    QTest::newRow("surplus") << 2.0 << "pdprice" << true << "";
    QTest::newRow("loss") << -1.0 << "pdprice" << false << loss;
    QTest::newRow("loss, basic price") << -1.0 << "pdbasicprice" << false << loss;
    QTest::newRow("no difference") << 0.0 << "pdprice" << false << "";
    QTest::newRow("another column") << -1.0 << "pdquan" << true << "";
}

void TestWarehouseLines::countPriceKeys()
{
    QFETCH(double, more);
    QFETCH(QString, field);
    QFETCH(bool, allowed);
    QFETCH(QString, told);
    // The UI is constructed before the check so that any information message it shows is recorded;
    // lastInfo stays empty when nothing was shown.
    ScriptedUi ui;
    auto d = linesOf("CKPD", {{{"Goodsnum", "A1"}, {"MoreQuan", more}}});
    QCOMPARE(WarehouseLines::CountPriceKeyAllowed(*d, 0, field), allowed);
    QCOMPARE(ui.lastInfo(), told);
}

// ---------------------------------------------------------------- assembly

void TestWarehouseLines::mainLine_data()
{
    QTest::addColumn<bool>("assembly");
    QTest::addColumn<double>("unitsum");
    QTest::addColumn<double>("basicQuan");
    // For a disassembly, 2 cartons of 12 at 30 give Unitsum 60, BasicQuan 24 and BasicPrice 30 /
    // 12 = 2.5.
    QTest::newRow("disassembly: from its price") << false << 60.0 << 24.0;
    QTest::newRow("assembly: nothing until saved") << true << 0.0 << 0.0;
}

void TestWarehouseLines::mainLine()
{
    QFETCH(bool, assembly);
    QFETCH(double, unitsum);
    QFETCH(double, basicQuan);
    auto d = linesOf("ZZCX", {{{"Goodsnum", "A1"}, {"Fzsf", 12}, {"Quantity", 2}, {"Price", 30}}});
    WarehouseLines::MainLineSide(*d, 0, QStringLiteral("quantity"), assembly);
    QCOMPARE(v(*d, "Unitsum"), unitsum);
    QCOMPARE(v(*d, "BasicQuan"), basicQuan);
    // BasicPrice is checked only for the disassembly row.
    if (!assembly)
        QCOMPARE(v(*d, "BasicPrice"), 2.5);

    // Components worth 30 and 70 assembled into 4 pieces.
    auto m = linesOf("ZZCX", {{{"Goodsnum", "A1"}, {"Fzsf", 1}, {"Quantity", 4}}});
    // The main line is valued from the 100 passed in over 4 pieces with an Fzsf of 1: each price
    // is 100 / 4 = 25, and BasicQuan equals Quantity.
    WarehouseLines::ValueAssembly(*m, 0, 100);
    QCOMPARE(v(*m, "Unitsum"), 100.0);
    QCOMPARE(v(*m, "Price"), 25.0);
    QCOMPARE(v(*m, "UnitPrice"), 25.0);
    QCOMPARE(v(*m, "BasicPrice"), 25.0);
    QCOMPARE(v(*m, "BasicQuan"), 4.0);
}

// ---------------------------------------------------------------- walks

struct WalkCase
{
    QList<Row> rows;
    QList<int> answers; // 1 yes, 2 no
    // These are the expected message-box texts, in the order they are shown.
    QStringList asked;
    QString refusal;  // empty: the walk passed
    QStringList kept; // goods left
    // Price adjustment: the stock in the bill's warehouse, by goods (and
    // "goods/batch" for batch goods), whatever the lines say.
    std::map<QString, double> stock = {};
};
Q_DECLARE_METATYPE(WalkCase)

namespace {
// This builds a price-adjustment line. A MoreSum of 0 means an unchanged price, and method 1 with
// an empty batch draws the batch refusal.
Row adj(const char* goods, double quan, double more, int method = 0, const char* batch = "")
{
    return {{"Goodsnum", goods},   {"Goodsname", QStringLiteral("品") + QLatin1String(goods)},
            {"Quantity", quan},    {"MoreSum", more},
            {"Hstypenum", method}, {"Batchnum", batch}};
}
// This builds a stock-taking line. A MoreQuan of 0 means unchanged, a negative one is a loss, and
// a positive one with a PdPrice of 0 is refused.
Row pd(const char* goods, double more, double pdPrice = 0, int method = 0, const char* batch = "")
{
    return {{"Goodsnum", goods},   {"Goodsname", QStringLiteral("品") + QLatin1String(goods)},
            {"MoreQuan", more},    {"PdPrice", pdPrice},
            {"Hstypenum", method}, {"Batchnum", batch}};
}
// This returns the goods codes of the remaining rows, in order, for comparison with kept.
QStringList goodsLeft(const DataSet& d)
{
    QStringList out;
    for (int row = 0; row < d.RecordCount(); ++row)
        out << d.Value(row, QStringLiteral("Goodsnum")).toString();
    return out;
}
} // namespace

void TestWarehouseLines::priceAdjustmentWalk_data()
{
    QTest::addColumn<WalkCase>("c");
    // In these texts, %1 is the line's place in the bill as entered and %2 is the goods code.
    const QString same = QStringLiteral("第%1行商品：\"品%2\" ,价格无变化!是否删除该明细！？");
    const QString none =
        QStringLiteral("第%1行商品：\"品%2\" ,库存数量为零不能执行调价，是否删除该明细！？");
    QTest::newRow("all changed") << WalkCase{
        {adj("A", 2, 5), adj("B", 1, -3)}, {}, {}, {}, {"A", "B"}, {{"A", 2}, {"B", 1}}};
    // B is asked as row 2 although A, row 1, is deleted first, so numbering follows the original
    // place. B is asked because the stock map has no B.
    QTest::newRow("unchanged deleted, numbering by place")
        << WalkCase{{adj("A", 2, 0), adj("B", 0, 4), adj("C", 1, 1)},
                    {1, 1},
                    {same.arg(1).arg("A"), none.arg(2).arg("B")},
                    {},
                    {"C"},
                    {{"A", 2}, {"C", 1}}};
    // The No to A ends the walk: B is never asked and both lines stay.
    QTest::newRow("No abandons") << WalkCase{{adj("A", 2, 0), adj("B", 1, 1)},
                                             {2},
                                             {same.arg(1).arg("A")},
                                             "",
                                             {"A", "B"},
                                             {{"A", 2}, {"B", 1}}};
    // Deleting the only line leaves nothing, so the walk refuses with the empty-bill message.
    QTest::newRow("every line deleted") << WalkCase{{adj("A", 2, 0)},
                                                    {1},
                                                    {same.arg(1).arg("A")},
                                                    QStringLiteral("商品明细为空，无法保存单据！"),
                                                    {},
                                                    {{"A", 2}}};
    // The stock map is empty here, and the missing batch is refused without any question being
    // asked.
    QTest::newRow("batch goods without batch")
        << WalkCase{{adj("A", 2, 1, 1)},
                    {},
                    {},
                    QStringLiteral("第1行商品\"品A\"计价方式为\"分批计价法\"，必须录入批号！！"),
                    {"A"}};
    // The line took its quantity from the stock when it was filled; the
    // stock has gone out since.
    QTest::newRow("stock gone since the line was filled") << WalkCase{
        {adj("A", 2, 5), adj("B", 1, 3)}, {1}, {none.arg(2).arg("B")}, {}, {"A"}, {{"A", 2}}};
    // Stock exists only in batch P1, so a P2 line counts as having none.
    QTest::newRow("batch goods, only another batch in stock") << WalkCase{
        {adj("A", 2, 1, 1, "P2")}, {2}, {none.arg(1).arg("A")}, {}, {"A"}, {{"A/P1", 2}}};
    // The P2 entry of 0 does not hide P1's stock of 2.
    QTest::newRow("batch goods in stock")
        << WalkCase{{adj("A", 2, 1, 1, "P1")}, {}, {}, {}, {"A"}, {{"A/P1", 2}, {"A/P2", 0}}};
}

// The walk reads the stock of the bill's warehouse from an account set.
void TestWarehouseLines::priceAdjustmentWalk()
{
    QFETCH(WalkCase, c);
    TestDb t;
    QVERIFY(ExecSqlOn(DmFrm->ADOConnMain,
                      QStringLiteral("INSERT INTO Z_Ck (cknum, ckname) VALUES ('CK1', '总仓库')")));
    // ON CONFLICT DO NOTHING lets a goods code repeat across rows without the insert failing the
    // verify.
    for (const Row& r : c.rows)
        QVERIFY(
            ExecSqlOn(DmFrm->ADOConnMain,
                      QStringLiteral("INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, "
                                     "Hstypenum) VALUES (?, ?, '个', ?) ON CONFLICT DO NOTHING"),
                      {r.value("Goodsnum"), r.value("Goodsname"), r.value("Hstypenum")}));
    // Each stock key is split at '/', with the goods before it and the batch after it or empty.
    // Allsum is quan × 3.
    for (const auto& [key, quan] : c.stock)
        QVERIFY(ExecSqlOn(
            DmFrm->ADOConnMain,
            QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, "
                           "Quantity, Allsum) VALUES (?, 'CK1', ?, ?, ?)"),
            {key.section(QLatin1Char('/'), 0, 0),
             key.contains(QLatin1Char('/')) ? key.section(QLatin1Char('/'), 1) : QStringLiteral(""),
             quan, quan * 3}));
    // A captureless lambda converts to the function pointer that walk takes, which is why it
    // reaches the connection through DmFrm instead of a capture.
    walk("SPTJ", [](DataSet& lines) {
        WarehouseLines::PriceAdjustmentWalk(lines, DmFrm->ADOConnMain, QStringLiteral("CK1"));
    });
}

void TestWarehouseLines::stockTakingWalk_data()
{
    QTest::addColumn<WalkCase>("c");
    const QString same =
        QStringLiteral("第%1行商品：\"品%2\" ,数量无变化!系统将自动删除该明细！ 是否继续？");
    QTest::newRow("surplus and loss")
        << WalkCase{{pd("A", 2, 5), pd("B", -1)}, {}, {}, {}, {"A", "B"}};
    // C is asked as row 3 after A's deletion, again numbered by its original place.
    QTest::newRow("unchanged deleted") << WalkCase{{pd("A", 0), pd("B", -1), pd("C", 0)},
                                                   {1, 1},
                                                   {same.arg(1).arg("A"), same.arg(3).arg("C")},
                                                   {},
                                                   {"B"}};
    QTest::newRow("No abandons") << WalkCase{
        {pd("A", 0), pd("B", -1)}, {2}, {same.arg(1).arg("A")}, {}, {"A", "B"}};
    QTest::newRow("surplus without counted price")
        << WalkCase{{pd("A", -1), pd("B", 2)},
                    {},
                    {},
                    QStringLiteral("第2行商品\"品B当前为：“盘盈入库”，必须录入盘点单价！！"),
                    {"A", "B"}};
    QTest::newRow("nothing left") << WalkCase{{pd("A", 0)},
                                              {1},
                                              {same.arg(1).arg("A")},
                                              QStringLiteral("商品明细为空，无法保存单据！"),
                                              {}};
}

void TestWarehouseLines::stockTakingWalk()
{
    // StockTakingWalk already has the DataSet& signature, so it is passed directly.
    walk("CKPD", WarehouseLines::StockTakingWalk);
}

// A walk over the case's lines under its answers: what was asked, whether
// the save may go on, what was refused and which lines are left.
void TestWarehouseLines::walk(const char* code, void (*walkLines)(DataSet&))
{
    QFETCH(WalkCase, c);
    ScriptedUi ui;
    // The answers are queued before the walk, and each message box consumes the next one in order.
    for (int a : c.answers)
        ui.answer(a);
    auto d = linesOf(QLatin1String(code), c.rows);
    bool passed = true;
    // The walk stops the save by throwing SilentAbort, both after a refusal and after a No.
    try {
        walkLines(*d);
    } catch (const SilentAbort&) {
        passed = false;
    }
    QCOMPARE(ui.texts(QStringLiteral("msgbox")), c.asked);
    // Passing is expected only with no refusal and no answer of 2. For example, "No abandons" has
    // no refusal, yet passed must be false.
    QCOMPARE(passed, c.refusal.isEmpty() && !c.answers.contains(2));
    QCOMPARE(ui.lastInfo(), c.refusal);
    // Lines deleted on a Yes are removed from the set itself, so the surviving goods show which
    // questions were answered Yes.
    QCOMPARE(goodsLeft(*d), c.kept);
}

// This generates main, which creates the application object and runs every slot over its data
// rows.
QTEST_MAIN(TestWarehouseLines)
#include "tst_warehouselines.moc"
