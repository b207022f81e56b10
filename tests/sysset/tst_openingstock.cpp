/*
 * Exercises the opening-stock functions directly against a fresh test database, without any
 * window. Each test starts from the QcWorld goods and covers: average-cost entries with their
 * serial numbers, batches, first-in-first-out layers and the total row they keep, the list and
 * picker queries, and rollback when a table refuses a write midway. It also covers refusal once
 * another connection has started the account set, two threads saving one batch number, and the
 * start that turns the opening figures into stock and month balances. Every result is read back
 * through the main connection with small SQL helpers, and expected figures are traced from the
 * inputs: 10 at 2 plus 10 at 3 make quantity 20, sum 50, price 2.5.
 */
#include "AcctState.h"
#include "Connection.h"
#include "Cost.h"
#include "DataSet.h"
#include "Engine.h"
#include "Fixture.h"
#include "OpeningStock.h"
#include "PubState.h"
#include "QcWorld.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <thread>

// The work of the opening-stock windows, without windows: the entries of
// each costing method, the list and the picker, the failures, two
// operators at once, and the start carrying the opening stock into live
// stock that the first sales are costed from.
class TestOpeningStock : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // init runs before every test function and every data row, and cleanup after, so each one sees
    // only its own rows.
    void init();
    void cleanup();

    void numberFields_data();
    void numberFields();
    void averageEntry_data();
    void averageEntry();
    void serialNumbers();
    void serialRowsRefused_data();
    void serialRowsRefused();
    void batches();
    void layersKeepTheirTotalRow();
    void listAndPicker();
    void failureMidwayLeavesOpeningStock_data();
    void failureMidwayLeavesOpeningStock();
    void writeAfterAnotherClientStartedIsRefused();
    void twoOperatorsSaveTheSameBatch();
    void startCarriesOpeningStockAndSalesCostAtIt();

private:
    // Both live from init to cleanup; cleanup resets db before ui, the reverse of the order init
    // creates them in.
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    // Every helper and most calls below use this main connection; only the two concurrency tests
    // open connections of their own.
    QSqlDatabase m() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {}) const
    {
        return ScalarOn(m(), sql, b).toDouble();
    }
    int count(const QString& sql, const Binds& b = {}) const
    {
        return ScalarOn(m(), sql, b).toInt();
    }
    // The list query's rows by goods code (or by another field), read in small pages.
    QStringList codes(const PagedQuery& q, const QString& field = QStringLiteral("Goodsnum"));
};

namespace {

// A text that does not parse gives an empty object, since QJsonDocument::fromJson returns a null
// document on error.
QJsonObject json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// Only the fields a batch goods needs; the default make date is invalid, which batches() expects
// to be stored as NULL.
QcBatchInput batch(const QString& goods, const QString& ck, const QString& number, const QString& q,
                   const QString& p, const QDate& make = {})
{
    QcBatchInput in;
    in.goods = goods;
    in.cknum = ck;
    in.batch = number;
    in.makeDate = make;
    in.quantity = q;
    in.price = p;
    return in;
}

// A layer of F1, which has an entry date in place of a batch number; with autoid left at its
// default the save adds a layer, and setting it to a saved layer's Autoid edits that one.
QcBatchInput layer(const QString& ck, const QDate& d, const QString& q, const QString& p)
{
    QcBatchInput in;
    in.goods = QStringLiteral("F1");
    in.cknum = ck;
    in.inDate = d;
    in.quantity = q;
    in.price = p;
    return in;
}

} // namespace

// Runs once before any test, so the SQL functions the engine needs are installed before any
// database is used.
void TestOpeningStock::initTestCase()
{
    Engine::InstallSqlFunctions();
}

// The operator is set before the world loads; each test then has its goods, two warehouses, one
// customer and no opening stock.
void TestOpeningStock::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    Fixture::LoadWorld(m(), json(kQcWorld));
}

void TestOpeningStock::cleanup()
{
    db.reset();
    ui.reset();
}

QStringList TestOpeningStock::codes(const PagedQuery& q, const QString& field)
{
    DataSet ds;
    // With two rows per page, five goods come in three pages, so a page cut that drops or repeats
    // a row changes the list; values are trimmed before they are compared.
    ds.OpenPaged(m(), q, 2); // pages of two: the cut must not lose or repeat rows
    QStringList out;
    for (int r = 0; r < ds.RecordCount(); ++r)
        out << ds.Value(r, field).toString().trimmed();
    return out;
}

// ------------------------------------------------------------------ entries

void TestOpeningStock::numberFields_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("value");
    // The refused rows pin what QcNumber rejects: a leading point, a second point, a sign, an
    // exponent and letters.
    QTest::newRow("empty is 0") << "" << true << 0.0;
    QTest::newRow("whole") << "12" << true << 12.0;
    QTest::newRow("four decimals") << "1.2345" << true << 1.2345;
    QTest::newRow("a computed price keeps its decimals") << "33.33333333" << true << 33.33333333;
    QTest::newRow("point first") << ".5" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("minus") << "-3" << false << 0.0;
    QTest::newRow("exponent") << "1e3" << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
}

void TestOpeningStock::numberFields()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(double, value);
    // QcNumber gives no value for a refused text; an empty text reads as 0.
    const std::optional<double> v = QcNumber(text);
    QCOMPARE(v.has_value(), valid);
    if (valid)
        QCOMPARE(*v, value);
    // What a field takes while typed: at most four decimals.
    const QRegularExpression typing(QcNumberPattern);
    // Only the eight-decimal row meets the typing pattern: QcNumber accepts 33.33333333 as a
    // computed price, while a field being typed takes at most four decimals.
    if (text == QLatin1String("33.33333333"))
        QVERIFY(!typing.match(text).hasMatch());
    // These checks do not depend on the data row and run once per row: 100 over 3 gives
    // 33.33333333, a zero quantity gives price 0 rather than a division by zero, and 3 ×
    // 33.33333333 = 99.99999999 comes back as 100.
    QCOMPARE(QcPriceOf(100, 3), 33.33333333);
    QCOMPARE(QcPriceOf(100, 0), 0.0);
    QCOMPARE(QcAmount(3, 33.33333333), 100.0);
}

void TestOpeningStock::averageEntry_data()
{
    QTest::addColumn<QString>("q");
    QTest::addColumn<QString>("p");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<double>("amount");
    // With no amount typed, the amount is 3 × 10 = 30; in the next row the typed 100 wins over 3 ×
    // 33.33333333.
    QTest::newRow("quantity times price") << "3"
                                          << "10"
                                          << ""
                                          << ""
                                          << "" << 30.0;
    QTest::newRow("amount as typed") << "3"
                                     << "33.33333333"
                                     << "100"
                                     << ""
                                     << "" << 100.0;
    // 2.5 × 1.2344 = 3.086, kept at four decimals.
    QTest::newRow("four decimals") << "2.5"
                                   << "1.2344"
                                   << ""
                                   << ""
                                   << "" << 3.086;
    // A refused row names the message and the field the window focuses; a zero written as 0.00
    // counts as no quantity.
    QTest::newRow("empty quantity") << ""
                                    << "10"
                                    << "" << QcText::NoQuantity << "quantity" << 0.0;
    QTest::newRow("zero quantity") << "0.00"
                                   << "10"
                                   << "" << QcText::NoQuantity << "quantity" << 0.0;
    QTest::newRow("empty price") << "3"
                                 << ""
                                 << "" << QcText::NoPrice << "price" << 0.0;
    QTest::newRow("zero price") << "3"
                                << "0"
                                << "" << QcText::NoPrice << "price" << 0.0;
    QTest::newRow("quantity that is no number") << "3x"
                                                << "10"
                                                << ""
                                                << "期初数量“3x”不是有效的数字！"
                                                << "quantity" << 0.0;
    QTest::newRow("amount that is no number") << "3"
                                              << "10"
                                              << "1,0"
                                              << "金额“1,0”不是有效的数字！"
                                              << "amount" << 0.0;
}

void TestOpeningStock::averageEntry()
{
    QFETCH(QString, q);
    QFETCH(QString, p);
    QFETCH(QString, a);
    QFETCH(QString, message);
    QFETCH(QString, focus);
    QFETCH(double, amount);
    // An earlier figure that a refused entry must leave alone.
    QVERIFY(SaveQcGoodsAvg(m(), {"A1", "C1", "1", "1", "", {}}).done);
    // The second save targets the same goods and warehouse, so the row count staying 1 shows a
    // save replaces the row's figures rather than adding a row.
    const QcOutcome o = SaveQcGoodsAvg(m(), {"A1", "C1", q, p, a, {}});
    QCOMPARE(o.message, message);
    QCOMPARE(o.focus, focus);
    QCOMPARE(o.done, message.isEmpty());
    const QString sql = QStringLiteral("SELECT %1 FROM Oth_FirStock WHERE Goodsnum='A1'");
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Oth_FirStock WHERE Goodsnum='A1'")), 1);
    // A refused entry leaves the earlier quantity 1 in place.
    if (!o.done) {
        QCOMPARE(num(sql.arg("FirQuantity")), 1.0);
        return;
    }
    // The expected quantity follows the data row: the rows priced 10 or 33.33333333 enter 3, the
    // four-decimal row 2.5. The stored sum is compared within 1e-6, while the outcome's amount
    // must match exactly.
    QCOMPARE(num(sql.arg("FirQuantity")), p == "10" || p == "33.33333333" ? 3.0 : 2.5);
    QVERIFY(qAbs(num(sql.arg("FirSum")) - amount) < 1e-6);
    QCOMPARE(o.amount, amount);
    // An average-cost row carries no batch number.
    QCOMPARE(ScalarOn(m(), sql.arg("Batchnum")).toString(), QString());
}

void TestOpeningStock::serialNumbers()
{
    // Three confirmed numbers at price 10: quantity 3, amount 30, three
    // trimmed rows; a quote is a character like any other.
    QcAvgInput in{"S1", "C1", "3",
                  "10", "",   QList<QcSerial>{{" SN1 ", "新"}, {"O'2", ""}, {"SN3", ""}}};
    // " SN1 " is stored trimmed, and O'2 keeps its quote.
    QcOutcome o = SaveQcGoodsAvg(m(), in);
    QVERIFY2(o.done, qPrintable(o.message));
    QCOMPARE(num("SELECT FirSum FROM Oth_FirStock WHERE Goodsnum='S1'"), 30.0);
    QList<QcSerial> stored = ReadQcSerials(m(), "S1", "C1");
    QCOMPARE(stored.size(), 3);
    QCOMPARE(stored[0].locknum, QStringLiteral("SN1"));
    QCOMPARE(stored[1].locknum, QStringLiteral("O'2"));

    // The dialog cancelled: the quantity and the stored numbers stay.
    o = SaveQcGoodsAvg(m(), {"S1", "C1", "3", "12", "", {}});
    QVERIFY(o.done);
    QCOMPARE(ReadQcSerials(m(), "S1", "C1").size(), 3);
    QCOMPARE(num("SELECT FirSum FROM Oth_FirStock WHERE Goodsnum='S1'"), 36.0);

    // Confirmed again with two: only the last list stays.
    o = SaveQcGoodsAvg(m(), {"S1", "C1", "2", "12", "", QList<QcSerial>{{"X1", ""}, {"X2", ""}}});
    QVERIFY(o.done);
    stored = ReadQcSerials(m(), "S1", "C1");
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored[1].locknum, QStringLiteral("X2"));

    // A list with a repeat is refused inside the save too, and changes nothing.
    o = SaveQcGoodsAvg(m(), {"S1", "C1", "2", "12", "", QList<QcSerial>{{"Y", ""}, {" Y", ""}}});
    QVERIFY(!o.done);
    QCOMPARE(ReadQcSerials(m(), "S1", "C1").size(), 2);
}

void TestOpeningStock::serialRowsRefused_data()
{
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QString>("message");
    QTest::newRow("all given") << QStringList{"a", "b", "c"} << QString();
    // Rows are counted from 1, and a row of spaces counts as empty.
    QTest::newRow("second row empty")
        << QStringList{"a", "  ", "c"} << QStringLiteral("第2行未填写序列号无法保存！");
    // The message names both rows: row 3's " a " trims to row 1's "a".
    QTest::newRow("repeat after trimming")
        << QStringList{"a", "b", " a "}
        << QStringLiteral("第3行序列号与第1行序列号重复，无法保存！");
}

void TestOpeningStock::serialRowsRefused()
{
    QFETCH(QStringList, numbers);
    QFETCH(QString, message);
    QList<QcSerial> rows;
    for (const QString& n : numbers)
        rows.append({n, {}});
    // An empty message means every row passes.
    QCOMPARE(CheckQcSerials(rows), message);
}

void TestOpeningStock::batches()
{
    QcOutcome o = SaveQcGoodsBatch(m(), batch("B1", "C1", "P1", "5", "4"));
    QVERIFY2(o.done, qPrintable(o.message));
    // p1 is the new row's Autoid, used by the edit and the deletes below.
    const qint64 p1 = o.autoid;
    // No production date: NULL, never a zero date.
    QVERIFY(ScalarOn(m(), "SELECT MakeDate FROM Oth_FirStock WHERE Autoid=?", {p1}).isNull());
    // The same number in the same warehouse is refused, in another accepted.
    o = SaveQcGoodsBatch(m(), batch("B1", "C1", " P1 ", "1", "1"));
    QCOMPARE(o.message, QcText::BatchTaken);
    QCOMPARE(o.focus, QStringLiteral("batch"));
    // Batch numbers are unique per warehouse only; the quote in P'2 is taken as any character, and
    // an empty number is refused.
    QVERIFY(SaveQcGoodsBatch(m(), batch("B1", "C2", "P1", "1", "1")).done);
    QVERIFY(SaveQcGoodsBatch(m(), batch("B1", "C1", "P'2", "2", "3")).done);
    QCOMPARE(SaveQcGoodsBatch(m(), batch("B1", "C1", "", "2", "3")).message, QcText::NoBatch);

    // Shelf-life goods need a production date.
    o = SaveQcGoodsBatch(m(), batch("B2", "C1", "M1", "2", "3"));
    QCOMPARE(o.message, QcText::NeedsMakeDate);
    QCOMPARE(o.focus, QStringLiteral("makedate"));
    o = SaveQcGoodsBatch(m(), batch("B2", "C1", "M1", "2", "3", QDate(2025, 12, 1)));
    QVERIFY(o.done);
    QCOMPARE(
        StoredDate(ScalarOn(m(), "SELECT MakeDate FROM Oth_FirStock WHERE Autoid=?", {o.autoid})),
        QDate(2025, 12, 1));

    // An edit that keeps its number skips the duplicate test; one that
    // takes another batch's number is refused.
    QcBatchInput edit = batch("B1", "C1", "P1", "7", "4");
    edit.autoid = p1;
    edit.oldBatch = QStringLiteral("P1");
    QVERIFY(SaveQcGoodsBatch(m(), edit).done);
    QCOMPARE(num("SELECT FirQuantity FROM Oth_FirStock WHERE Autoid=?", {p1}), 7.0);
    edit.batch = QStringLiteral("P'2");
    QCOMPARE(SaveQcGoodsBatch(m(), edit).message, QcText::BatchTaken);
    // A row deleted meanwhile.
    QVERIFY(DeleteQcGoodsBatch(m(), 1, "B1", "C1", p1).done);
    edit.batch = QStringLiteral("P1");
    QCOMPARE(SaveQcGoodsBatch(m(), edit).message, QcText::Gone);
    QCOMPARE(DeleteQcGoodsBatch(m(), 1, "B1", "C1", p1).message, QcText::Gone);
}

void TestOpeningStock::layersKeepTheirTotalRow()
{
    // The goods' total rows in the warehouse (one at most).
    auto total = [this] {
        // The lambda reads quantity, sum and price of each F1 row in C1; Batchnum is selected but
        // not read.
        QSqlQuery q = RunQuery(m(), "SELECT FirQuantity, FirSum, FirPrice, Batchnum FROM "
                                    "Oth_FirStock WHERE Goodsnum='F1' AND Cknum='C1'");
        QList<double> r;
        while (q.next())
            r << q.value(0).toDouble() << q.value(1).toDouble() << q.value(2).toDouble();
        return r;
    };
    // The first layer, 10 at 2, gives a total row of 10, 20 and 2; the layer itself goes to
    // Oth_FirStockFz with its entry date.
    QcOutcome a = SaveQcGoodsBatch(m(), layer("C1", QDate(2025, 11, 3), "10", "2"));
    QVERIFY2(a.done, qPrintable(a.message));
    QCOMPARE(total(), (QList<double>{10, 20, 2}));
    // 10 at 2 plus 10 at 3 give quantity 20, sum 20 + 30 = 50 and price 50 / 20 = 2.5.
    const QcOutcome b = SaveQcGoodsBatch(m(), layer("C1", QDate(2025, 12, 1), "10", "3"));
    QCOMPARE(total(), (QList<double>{20, 50, 2.5}));
    QCOMPARE(StoredDate(ScalarOn(m(), "SELECT InStockDate FROM Oth_FirStockFz WHERE Autoid=?",
                                 {b.autoid})),
             QDate(2025, 12, 1));
    // Edit the first layer.
    QcBatchInput e = layer("C1", QDate(2025, 11, 4), "5", "2");
    e.autoid = a.autoid;
    QVERIFY(SaveQcGoodsBatch(m(), e).done);
    // The first layer becomes 5 at 2, a sum of 10, so the total is 15, 40 and 40 / 15 = 2.66666667
    // at eight decimals.
    QCOMPARE(total(), (QList<double>{15, 40, 2.66666667}));
    // Deleting one layer leaves the other's figures; the last takes the
    // total row with it.
    QVERIFY(DeleteQcGoodsBatch(m(), 2, "F1", "C1", b.autoid).done);
    // With only the 5-at-2 layer left, the total row carries exactly its figures.
    QCOMPARE(total(), (QList<double>{5, 10, 2}));
    QVERIFY(DeleteQcGoodsBatch(m(), 2, "F1", "C1", a.autoid).done);
    // No layer left, no total row: the query returns nothing.
    QCOMPARE(total(), QList<double>{});
    // The edit of a layer gone meanwhile.
    QCOMPARE(SaveQcGoodsBatch(m(), e).message, QcText::Gone);
}

void TestOpeningStock::listAndPicker()
{
    // The set-up puts in C1: A1 30 at 2, B1 batches P1 (5 at 4) and P2 (5 at 6), and S1 with one
    // serial. It puts in C2 an F1 layer and Q1.
    QVERIFY(SaveQcGoodsAvg(m(), {"A1", "C1", "30", "2", "", {}}).done);
    QVERIFY(SaveQcGoodsBatch(m(), batch("B1", "C1", "P1", "5", "4")).done);
    QVERIFY(SaveQcGoodsBatch(m(), batch("B1", "C1", "P2", "5", "6")).done);
    QVERIFY(SaveQcGoodsBatch(m(), layer("C2", QDate(2025, 11, 3), "10", "2")).done);
    QVERIFY(SaveQcGoodsAvg(m(), {"Q1", "C2", "1", "9", "", {}}).done);
    QVERIFY(SaveQcGoodsAvg(m(), {"S1", "C1", "1", "9", "", QList<QcSerial>{{"N1", ""}}}).done);

    // One row per goods and warehouse, with the batches summed.
    QCOMPARE(codes(QcGoodsListSql({}, {})), (QStringList{"A1", "B1", "F1", "Q1", "S1"}));
    QCOMPARE(codes(QcGoodsListSql("C2", {})), (QStringList{"F1", "Q1"}));
    {
        DataSet ds;
        // The name 油漆 finds B1 in C1, its two batches summed: quantity 10, sum 20 + 30 = 50, price
        // 50 / 10 = 5, with the warehouse's name joined in.
        ds.OpenPaged(m(), QcGoodsListSql("C1", "油漆"));
        QCOMPARE(ds.RecordCount(), 1);
        QCOMPARE(ds.Value(0, "Firquantity").toDouble(), 10.0);
        QCOMPARE(ds.Value(0, "Firsum").toDouble(), 50.0);
        QCOMPARE(ds.Value(0, "Firprice").toDouble(), 5.0);
        QCOMPARE(ds.Value(0, "Ckname").toString(), QStringLiteral("一号库"));
        // "ls" in lower case finds A1 through its Py LS. Its 30 个 at 12 per 箱 show as 2箱6个, with
        // the rate shown as 1箱=12个.
        ds.OpenPaged(m(), QcGoodsListSql("C1", "ls"));
        QCOMPARE(ds.Value(0, "FirFzquan").toString(), QStringLiteral("2箱6个"));
        QCOMPARE(ds.Value(0, "Fzunits").toString(), QStringLiteral("1箱=12个"));
    }
    // The quick find: a quote and % are characters; code and name are not
    // joined.
    QCOMPARE(codes(QcGoodsListSql({}, "O'Neil")), QStringList{"Q1"});
    QCOMPARE(codes(QcGoodsListSql({}, "%")), QStringList{});
    QCOMPARE(codes(QcGoodsListSql({}, "A1螺")), QStringList{});

    // The picker never offers a goods entered in the warehouse, but does in
    // another.
    QCOMPARE(codes(QcPickSql("C1", "00", 0, {})), (QStringList{"B2", "F1", "Q1"}));
    QCOMPARE(codes(QcPickSql("C2", {}, 0, {})), (QStringList{"A1", "B1", "B2", "S1"}));
    QCOMPARE(codes(QcPickSql("C1", {}, 0, "o'n")), QStringList{"Q1"});
    // With 1 as the third argument, "10%" finds Q1, whose spec is 10%, while "0%%" finds nothing:
    // a percent sign is matched as itself, not as a wildcard.
    QCOMPARE(codes(QcPickSql("C1", {}, 1, "10%")), QStringList{"Q1"});
    QCOMPARE(codes(QcPickSql("C1", {}, 1, "0%%")), QStringList{});

    // An appended row that was never saved is not there after a reload.
    const QVariantMap row = QcGoodsNewRow(m(), "B2", "C1", "一号库");
    QCOMPARE(row.value("Goodsname").toString(), QStringLiteral("牛奶"));
    QCOMPARE(row.value("Firquantity").toDouble(), 0.0);
    QVERIFY(!codes(QcGoodsListSql("C1", {})).contains("B2"));

    // Delete takes every batch, layer and serial number of the goods there.
    QVERIFY(DeleteQcGoods(m(), "B1", "C1").done);
    QVERIFY(DeleteQcGoods(m(), "F1", "C2").done);
    QVERIFY(DeleteQcGoods(m(), "S1", "C1").done);
    QCOMPARE(count("SELECT COUNT(*) FROM Oth_FirStock WHERE Goodsnum IN ('B1','F1','S1')"), 0);
    QCOMPARE(count("SELECT COUNT(*) FROM Oth_FirStockFz"), 0);
    QCOMPARE(codes(QcGoodsListSql({}, {})), (QStringList{"A1", "Q1"}));
}

// ------------------------------------------------------------------ failures

void TestOpeningStock::failureMidwayLeavesOpeningStock_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("broken"); // the table that fails after the first statement
    // The average entry writes its serials to Oth_FirStockFz; the layer save writes its layer
    // there; the others meet the trigger on Oth_FirStock.
    QTest::newRow("average entry with its serial numbers") << "avg"
                                                           << "Oth_FirStockFz";
    QTest::newRow("layer save and its total") << "layer"
                                              << "Oth_FirStockFz";
    QTest::newRow("layer delete and its total") << "layerdel"
                                                << "Oth_FirStock";
    QTest::newRow("delete of a goods in a warehouse") << "delete"
                                                      << "Oth_FirStock";
    QTest::newRow("batch save") << "batch"
                                << "Oth_FirStock";
}

void TestOpeningStock::failureMidwayLeavesOpeningStock()
{
    QFETCH(QString, write);
    QFETCH(QString, broken);
    // Both tables get rows first: S1 with serial N1, and an F1 layer with its total row, so every
    // write below has something to change.
    QVERIFY(SaveQcGoodsAvg(m(), {"S1", "C1", "1", "5", "", QList<QcSerial>{{"N1", ""}}}).done);
    const QcOutcome l = SaveQcGoodsBatch(m(), layer("C1", QDate(2025, 11, 3), "10", "2"));
    QVERIFY(l.done);
    auto snapshot = [this] {
        QStringList out;
        for (const QString& sql :
             {QStringLiteral("SELECT Goodsnum, Cknum, Batchnum, FirQuantity, FirSum FROM "
                             "Oth_FirStock ORDER BY Autoid"),
              QStringLiteral("SELECT Goodsnum, Cknum, Locknum, FirQuantity, FirSum FROM "
                             "Oth_FirStockFz ORDER BY Autoid")}) {
            QSqlQuery q = RunQuery(m(), sql);
            while (q.next())
                out << QStringLiteral("%1/%2/%3/%4/%5")
                           .arg(q.value(0).toString(), q.value(1).toString(), q.value(2).toString())
                           .arg(q.value(3).toDouble())
                           .arg(q.value(4).toDouble());
        }
        return out;
    };
    const QStringList before = snapshot();
    // A trigger makes the second table refuse every write: the first
    // statement of the action has run when it fails.
    const bool pg = db->backend() == Backend::PostgreSQL;
    // A PostgreSQL trigger calls a function, so qc_fail is created first, while SQLite raises in
    // the trigger body. One statement-level BEFORE trigger per operation refuses every insert,
    // update and delete on the table.
    if (pg) {
        MustExec(m(), QStringLiteral("CREATE FUNCTION qc_fail() RETURNS trigger AS $$ BEGIN "
                                     "RAISE EXCEPTION 'injected'; END $$ LANGUAGE plpgsql"));
        for (const char* op : {"INSERT", "UPDATE", "DELETE"})
            MustExec(m(), QStringLiteral("CREATE TRIGGER qc_fail_%1 BEFORE %1 ON %2 FOR EACH "
                                         "STATEMENT EXECUTE FUNCTION qc_fail()")
                              .arg(QLatin1String(op), broken));
    } else {
        for (const char* op : {"INSERT", "UPDATE", "DELETE"})
            MustExec(m(), QStringLiteral("CREATE TRIGGER qc_fail_%1 BEFORE %1 ON %2 BEGIN "
                                         "SELECT RAISE(ABORT, 'injected'); END")
                              .arg(QLatin1String(op), broken));
    }
    // A write may fail by returning done false or by throwing DbError; either counts.
    bool failed = false;
    try {
        QcOutcome o;
        if (write == "avg")
            o = SaveQcGoodsAvg(m(),
                               {"S1", "C1", "2", "5", "", QList<QcSerial>{{"A", ""}, {"B", ""}}});
        else if (write == "layer")
            o = SaveQcGoodsBatch(m(), layer("C1", QDate(2025, 12, 1), "4", "4"));
        else if (write == "layerdel")
            o = DeleteQcGoodsBatch(m(), 2, "F1", "C1", l.autoid);
        else if (write == "delete")
            o = DeleteQcGoods(m(), "S1", "C1");
        else
            o = SaveQcGoodsBatch(m(), batch("B1", "C1", "P1", "1", "1"));
        failed = !o.done;
    } catch (const DbError&) {
        failed = true;
    }
    QVERIFY(failed);
    // SQLite's DROP TRIGGER takes only the trigger's name, PostgreSQL's also needs ON and the
    // table; the triggers go before the snapshot reads again.
    for (const char* op : {"INSERT", "UPDATE", "DELETE"})
        MustExec(m(),
                 QStringLiteral("DROP TRIGGER qc_fail_%1%2")
                     .arg(QLatin1String(op), pg ? QStringLiteral(" ON ") + broken : QString()));
    // Equal snapshots show that the change made by the action's first statement was rolled back
    // together with the failed one.
    QCOMPARE(snapshot(), before);
}

void TestOpeningStock::writeAfterAnotherClientStartedIsRefused()
{
    // A row of 3 at 2 exists before the other client starts.
    QVERIFY(SaveQcGoodsAvg(m(), {"A1", "C1", "3", "2", "", {}}).done);
    // The other client starts the set while this one's dialog is open.
    const QSqlDatabase other = db->SecondConnection(QStringLiteral("qc_other"));
    QVERIFY(StartAccountSetOn(other, QDate(2026, 1, 1)).started);
    // Each kind of write runs through this connection after the start; all four must be refused
    // with Started.
    const QcOutcome writes[] = {
        SaveQcGoodsAvg(m(), {"A1", "C1", "9", "9", "", {}}),
        SaveQcGoodsBatch(m(), batch("B1", "C1", "P1", "1", "1")),
        SaveQcGoodsBatch(m(), layer("C1", QDate(2025, 11, 3), "10", "2")),
        DeleteQcGoods(m(), "A1", "C1"),
    };
    for (const QcOutcome& o : writes) {
        QVERIFY(!o.done);
        QCOMPARE(o.message, QcText::Started);
    }
    // Nothing changed: the one row still holds 3, and the layer save added no Fz row.
    QCOMPARE(count("SELECT COUNT(*) FROM Oth_FirStock"), 1);
    QCOMPARE(num("SELECT FirQuantity FROM Oth_FirStock"), 3.0);
    QCOMPARE(count("SELECT COUNT(*) FROM Oth_FirStockFz"), 0);
}

void TestOpeningStock::twoOperatorsSaveTheSameBatch()
{
    // Each operator on its own connection in its own thread, released at
    // the same moment: one batch row, the other operator told the number
    // is taken.
    QcOutcome results[2];
    // ready counts threads whose connection is open; each spins until both are, so the two saves
    // start together.
    std::atomic<int> ready{0};
    auto operatorRun = [&](int n) {
        const QString name = QStringLiteral("qc_op%1").arg(n);
        QString error;
        // Each thread opens its own named connection, since one QSqlDatabase connection is used
        // from one thread only.
        if (!Conn::OpenAccountSet(db->params, db->dbname, name, &error))
            return;
        {
            const QSqlDatabase c = QSqlDatabase::database(name, false);
            ++ready;
            while (ready.load() < 2)
                std::this_thread::yield();
            // Each thread writes only its own slot, and both threads are joined before the slots
            // are read.
            results[n] = SaveQcGoodsBatch(c, batch("B1", "C1", "P7", "1", "1"));
            ReleaseStatements(c);
        }
        // The inner block ends the local handle before Conn::Close removes the named connection.
        Conn::Close(name);
    };
    std::thread a(operatorRun, 0), b(operatorRun, 1);
    a.join();
    b.join();
    // Exactly one save succeeds, the other is told the number is taken, and only one P7 row is
    // stored.
    QCOMPARE(int(results[0].done) + int(results[1].done), 1);
    const QcOutcome& refused = results[0].done ? results[1] : results[0];
    QCOMPARE(refused.message, QcText::BatchTaken);
    QCOMPARE(count("SELECT COUNT(*) FROM Oth_FirStock WHERE Batchnum='P7'"), 1);
}

// ------------------------------------------------------------------ the start

void TestOpeningStock::startCarriesOpeningStockAndSalesCostAtIt()
{
    // Opening stock of each kind through the fixture tool, which enters it
    // as the windows do, then the start.
    const QJsonObject doc = json(R"({
      "openingStock": [
        {"Goodsnum": "A1", "Cknum": "C1", "Quantity": 30, "Price": 2},
        {"Goodsnum": "S1", "Cknum": "C1", "Price": 100, "Locknums": ["N1", "N2"]},
        {"Goodsnum": "B1", "Cknum": "C1", "Batchnum": "P1", "Quantity": 5, "Price": 4},
        {"Goodsnum": "B1", "Cknum": "C1", "Batchnum": "P2", "Quantity": 5, "Price": 6},
        {"Goodsnum": "B2", "Cknum": "C2", "Batchnum": "M1", "MakeDate": "2025-12-01",
         "Quantity": 2, "Price": 3},
        {"Goodsnum": "F1", "Cknum": "C1", "InStockDate": "2025-11-03", "Quantity": 10, "Price": 2},
        {"Goodsnum": "F1", "Cknum": "C1", "InStockDate": "2025-12-01", "Quantity": 10, "Price": 3}
      ],
      "actions": [{"do": "start", "month": "2026-01-15"}]
    })");
    // Fixture::Run reports one result per action; the opening-stock entries are not actions, so
    // the start is the only result.
    std::vector<QJsonObject> out = Fixture::Run(m(), doc);
    QCOMPARE(out.size(), size_t(1));
    QVERIFY(out[0].value("ok").toBool());

    // The lambda makes each row one |-joined string: numbers pass through QString::number, other
    // values are trimmed and cut to 10 characters, so a date-time shows only its date.
    auto rows = [this](const QString& sql) {
        QStringList r;
        QSqlQuery q = RunQuery(m(), sql);
        while (q.next()) {
            QStringList f;
            for (int i = 0; i < q.record().count(); ++i) {
                const QVariant v = q.value(i);
                f << (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Int ||
                              v.typeId() == QMetaType::LongLong
                          ? QString::number(v.toDouble())
                          : v.toString().trimmed().left(10));
            }
            r << f.join('|');
        }
        return r;
    };
    // Fields that parse as numbers are printed again the same way, so a numeric text such as 30.00
    // reads 30, as a double would.
    auto numbered = [](QStringList l) {
        // PostgreSQL returns NUMERIC as text: written the same way.
        for (QString& s : l) {
            QStringList f = s.split('|');
            for (QString& x : f) {
                bool ok = false;
                const double d = x.toDouble(&ok);
                if (ok)
                    x = QString::number(d);
            }
            s = f.join('|');
        }
        return l;
    };
    const QStringList stock =
        numbered(rows("SELECT Goodsnum, Cknum, batchnum, MakeDate, Quantity, Allsum FROM V_Stock "
                      "ORDER BY Goodsnum, Cknum, batchnum"));
    // A1 30 × 2 = 60; B1's batches 20 and 30; B2 2 × 3 = 6 with its make date; F1's layers summed
    // to 20 and 50; S1's two serials at 100 make 2 and 200.
    QCOMPARE(stock, (QStringList{"A1|C1|||30|60", "B1|C1|P1||5|20", "B1|C1|P2||5|30",
                                 "B2|C2|M1|2025-12-01|2|6", "F1|C1|||20|50", "S1|C1|||2|200"}));
    const QStringList month = numbered(
        rows("SELECT Goodsnum, batchnum, Lastquan, Lastprice, Lastsum, Mons FROM V_MonOverGoods "
             "ORDER BY Goodsnum, batchnum"));
    // Month balances carry the month 2026-01-01, taken from the start date 2026-01-15; F1's price
    // is 50 / 20 = 2.5.
    QCOMPARE(month, (QStringList{"A1||30|2|60|2026-01-01", "B1|P1|5|4|20|2026-01-01",
                                 "B1|P2|5|6|30|2026-01-01", "B2|M1|2|3|6|2026-01-01",
                                 "F1||20|2.5|50|2026-01-01", "S1||2|100|200|2026-01-01"}));
    // One query serves both Fz views; %1 adds the Mons column for the monthly one.
    const QString fz = "SELECT Goodsnum, Cknum, Locknum, InStockDate, FQuantity, FSum%1 FROM %2 "
                       "ORDER BY Goodsnum, Locknum, InStockDate";
    // The serial rows carry no date and 0 for quantity and sum, while the layers keep their entry
    // dates and their own figures.
    const QStringList fzRows{"F1|C1||2025-11-03|10|20", "F1|C1||2025-12-01|10|30", "S1|C1|N1||0|0",
                             "S1|C1|N2||0|0"};
    QCOMPARE(numbered(rows(fz.arg("", "V_StockFz"))), fzRows);
    QStringList monFz;
    for (const QString& r : fzRows)
        monFz << r + "|2026-01-01";
    QCOMPARE(numbered(rows(fz.arg(", Mons", "V_MonOverGoodsFz"))), monFz);

    // Recomputing every cost right after the start changes nothing.
    Engine::RecomputeCosts(m(), QStringLiteral("all"), [](qint64, qint64) {});
    QCOMPARE(numbered(rows("SELECT Goodsnum, Cknum, batchnum, MakeDate, Quantity, Allsum FROM "
                           "V_Stock ORDER BY Goodsnum, Cknum, batchnum")),
             stock);

    // The first sales are costed at the opening prices; the
    // first-in-first-out goods' stock falls by its sale, and a sale beyond
    // it is refused.
    const QJsonObject sales = json(R"({"actions": [
      {"do": "save", "name": "out1", "code": "XSCK",
       "header": {"Billdate": "2026-01-05", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                  "KhNum": "K1"},
       "lines": [{"Goodsnum": "A1", "Cknum": "C1", "Quantity": 3, "Price": 5},
                 {"Goodsnum": "B1", "Cknum": "C1", "Batchnum": "P2", "Quantity": 1, "Price": 9},
                 {"Goodsnum": "F1", "Cknum": "C1", "Quantity": 4, "Price": 5}]},
      {"do": "approve", "bill": "out1"},
      {"do": "save", "name": "out2", "code": "XSCK",
       "header": {"Billdate": "2026-01-06", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                  "KhNum": "K1"},
       "lines": [{"Goodsnum": "F1", "Cknum": "C1", "Quantity": 17, "Price": 5}]},
      {"do": "approve", "bill": "out2"}
    ]})");
    // Saved bills are kept in ctx.bills under the names the actions give them.
    Fixture::Context ctx;
    ctx.db = m();
    out.clear();
    // One result per action, in order: save out1, approve out1, save out2, approve out2.
    Fixture::RunActions(ctx, sales.value("actions").toArray(),
                        [&](const QJsonObject& r) { out.push_back(r); });
    QVERIFY2(out[1].value("ok").toBool(), qPrintable(out[1].value("message").toString()));
    const QString billnum = ctx.bills.at("out1").billnum;
    // A1 3 at 2 = 6 and B1 P2 1 at 6 = 6; F1's 4 are costed at the month's 2.5, giving 10, not at
    // the 2 of its oldest layer.
    QCOMPARE(numbered(rows(QStringLiteral("SELECT Goodsnum, CbPrice, CbSum FROM B_GoodsOutList "
                                          "WHERE Billnum='%1' ORDER BY Rownum")
                               .arg(billnum))),
             (QStringList{"A1|2|6", "B1|6|6", "F1|2.5|10"}));
    // F1 falls from 20 to 16, and its sum from 50 to 50 − 10 = 40.
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum='F1'"), 16.0);
    QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum='F1'"), 40.0);
    // 17 exceeds the 16 left, so approving out2 is refused, and the stock stays at 16.
    QVERIFY(!out[3].value("ok").toBool());
    QVERIFY2(
        out[3].value("message").toString().contains("库存数量不足！先进先出法商品禁止负库存！"),
        qPrintable(out[3].value("message").toString()));
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum='F1'"), 16.0);
}

// The tests run under a QCoreApplication, with no window library.
QTEST_GUILESS_MAIN(TestOpeningStock)
#include "tst_openingstock.moc"
