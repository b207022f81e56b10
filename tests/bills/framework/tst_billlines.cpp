// The goods-line entry without a window: the key filter, typed goods, the
// unchanged line, the automatic payment and the bill stamp that guards a
// second save.
#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "GoodsLines.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QTest>

// Each slot runs against a fresh TestDb, UI script, line set and calculator, because Qt Test calls
// init before and cleanup after every test function and every data row, so nothing seeded or saved
// carries over.
class TestBillLines : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void keyFilter_data();
    void keyFilter();
    void typedGoods_data();
    void typedGoods();
    void unchangedLineIsLeftAlone();
    void autoPay_data();
    void autoPay();
    void stampChangesWithTheBill();

private:
    // The calculator and every query and save in these tests share this connection held by DmFrm.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<DataSet> lines;
    // The calculator holds a reference to *lines, so lines must be created before it and destroyed
    // after it.
    std::unique_ptr<GoodsLineCalc> calc;
};

// A1 and A2 share one name, so a name lookup has to choose between them. A1 has two units, each
// with its own bar code and JhPrice: 个 at 2 and 箱 of 12 at 20. The supplier SP1 and warehouse CK1
// are there for the save in stampChangesWithTheBill.
void TestBillLines::init()
{
    Engine::InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    // The statements are UTF-8 literals with Chinese text, hence fromUtf8; QVERIFY2 names the
    // failing statement.
    for (const char* s :
         {"INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Bar, Py, Hstypenum, Isstop) VALUES "
          "('A1', '螺丝', '个', '6901', 'LS', 0, 0)",
          "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar, JhPrice) VALUES "
          "('A1', 0, '个', 1, '6901', 2)",
          "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar, JhPrice) VALUES "
          "('A1', 1, '箱', 12, '6909', 20)",
          "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Py, Hstypenum, Isstop) VALUES "
          "('A2', '螺丝', '包', 'LS2', 0, 0)",
          "UPDATE Sys_Setup SET IsSysStat = 1, NowDate = '2024-01-01' WHERE Autoid = 1",
          "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP1', '甲')",
          "INSERT INTO Z_Ck (cknum, ckname) VALUES ('CK1', '总仓')"})
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
    lines = std::make_unique<DataSet>();
    lines->OpenMemory(GoodsLineFields());
    // The rules use the bill code CGRK, the same code the stamp test saves under, so EngineLines()
    // yields lines in the shape that save expects.
    calc = std::make_unique<GoodsLineCalc>(
        *lines,
        GoodsLineRules{QStringLiteral("CGRK"), QStringLiteral("IN"), true, true, PriceGroup::Trade,
                       false,
                       QStringList{"Goodsnum", "Cknum", "Quantity", "Units", "Price", "Rebate",
                                   "Rebatesum", "Tax", "Taxsum", "BasicUnits", "Fzsf", "BasicQuan",
                                   "BasicPrice", "UnitPrice", "Unitsum", "Batchnum", "Makedate",
                                   "OldbillNum", "OldbillRow"}});
    calc->SetDb(db());
    // Under this option the typedGoods rows expect each unit's own JhPrice: 2 for A1 in 个 and 20
    // for 箱.
    calc->priceOption = 3;
}

// Teardown runs in reverse order of creation: the calculator before the lines it refers to, and
// the database last.
void TestBillLines::cleanup()
{
    calc.reset();
    lines.reset();
    ui.reset();
    t.reset();
}

// "goods" means A1 is put on the line before the key is pressed; "cell" is the text already in the
// cell. For example, "." is taken after "1" but refused after "1.5".
void TestBillLines::keyFilter_data()
{
    QTest::addColumn<bool>("goods");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("digit in quantity") << true << "quantity"
                                       << "5"
                                       << "" << true;
    QTest::newRow("minus in price") << true << "price"
                                    << "-"
                                    << "" << false;
    QTest::newRow("exponent in amount") << true << "unitsum"
                                        << "e"
                                        << "" << false;
    QTest::newRow("second point") << true << "quantity"
                                  << "."
                                  << "1.5" << false;
    QTest::newRow("first point") << true << "quantity"
                                 << "."
                                 << "1" << true;
    QTest::newRow("number before goods") << false << "quantity"
                                         << "1"
                                         << "" << false;
    QTest::newRow("warehouse before goods") << false << "ckname"
                                            << "a"
                                            << "" << false;
    QTest::newRow("remark with goods") << true << "rem"
                                       << "a"
                                       << "" << true;
    QTest::newRow("goods code") << false << "goodsnum"
                                << "A"
                                << "" << true;
    QTest::newRow("make date") << true << "makedate"
                               << "2"
                               << "" << false;
}

// Every row gives a key of exactly one character, and at(0) needs the key to be non-empty.
void TestBillLines::keyFilter()
{
    QFETCH(bool, goods);
    QFETCH(QString, field);
    QFETCH(QString, key);
    QFETCH(QString, cell);
    QFETCH(bool, accepted);
    const int row = calc->AppendLine();
    if (goods)
        lines->SetValue(row, QStringLiteral("Goodsnum"), QStringLiteral("A1"));
    QCOMPARE(calc->AcceptKey(row, field, key.at(0), cell), accepted);
}

// The typed text is matched as a code, name, pinyin or bar code. A2 has no Z_GoodsUnits row, and
// its row expects a price of 0. A text that matches nothing, including one with quotes, must leave
// the code empty.
void TestBillLines::typedGoods_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<QString>("units");
    QTest::addColumn<double>("price");
    QTest::newRow("code") << "A1"
                          << "A1"
                          << "个" << 2.0;
    QTest::newRow("name: the first goods of it") << "螺丝"
                                                 << "A1"
                                                 << "个" << 2.0;
    QTest::newRow("pinyin") << "LS2"
                            << "A2"
                            << "包" << 0.0;
    QTest::newRow("bar code") << "6901"
                              << "A1"
                              << "个" << 2.0;
    QTest::newRow("carton bar code") << "6909"
                                     << "A1"
                                     << "箱" << 20.0;
    QTest::newRow("nothing") << "zzz"
                             << ""
                             << "" << 0.0;
    QTest::newRow("quote") << "A1' OR '1'='1"
                           << ""
                           << "" << 0.0;
}

void TestBillLines::typedGoods()
{
    QFETCH(QString, typed);
    QFETCH(QString, goods);
    QFETCH(QString, units);
    QFETCH(double, price);
    const int row = calc->AppendLine();
    lines->SetValue(row, QStringLiteral("Goodsnum"), typed);
    // The flag marks Goodsnum as typed rather than filled in. After a match the test expects
    // RecalcLine to have cleared it.
    calc->goodsTyped = true;
    calc->RecalcLine(row, QStringLiteral("Goodsnum"), true);
    QCOMPARE(lines->Value(row, QStringLiteral("Goodsnum")).toString(), goods);
    // When nothing matches, only the emptied code is checked; units and price are left unchecked.
    if (goods.isEmpty())
        return;
    QCOMPARE(lines->Value(row, QStringLiteral("Units")).toString(), units);
    QCOMPARE(lines->Value(row, QStringLiteral("Price")).toDouble(), price);
    // Unitsum is expected to equal Price, so a found goods comes in at a quantity of 1. For
    // example, bar code 6909 gives 箱 at 20 and an amount of 20.
    QCOMPARE(lines->Value(row, QStringLiteral("Unitsum")).toDouble(), price);
    QVERIFY(!calc->goodsTyped);
}

void TestBillLines::unchangedLineIsLeftAlone()
{
    const int row = calc->AppendLine();
    // FillGoods sets the code, the warehouse number and the warehouse name; only the name is
    // checked here.
    calc->FillGoods(row, QStringLiteral("A1"), QStringLiteral("CK1"), QStringLiteral("总仓"));
    QCOMPARE(lines->Value(row, QStringLiteral("Ckname")).toString(), QStringLiteral("总仓"));
    lines->SetValue(row, QStringLiteral("Quantity"), 3);
    // Left without an edit the line keeps what it shows; with one it is
    // recomputed.
    calc->RecalcLine(row, QStringLiteral("quantity"), false);
    // Unitsum is still the 1 × 2 set by FillGoods, although the quantity now reads 3.
    QCOMPARE(lines->Value(row, QStringLiteral("Unitsum")).toDouble(), 2.0);
    calc->RecalcLine(row, QStringLiteral("quantity"), true);
    // With the edit flag set, the amount is recomputed as 3 × 2 = 6.
    QCOMPARE(lines->Value(row, QStringLiteral("Unitsum")).toDouble(), 6.0);
    // An amount on a line of quantity 0 changes nothing.
    lines->SetValue(row, QStringLiteral("Quantity"), 0);
    // The quantity of 0 is recalculated first, so the line is at 0 before the amount is typed.
    calc->RecalcLine(row, QStringLiteral("quantity"), true);
    lines->SetValue(row, QStringLiteral("Unitsum"), 9);
    calc->RecalcLine(row, QStringLiteral("unitsum"), true);
    // The price stays 2 and does not become 9 / 0.
    QCOMPARE(lines->Value(row, QStringLiteral("Price")).toDouble(), 2.0);
    // TotalQuan totals the line's quantity, which is 0 here.
    QCOMPARE(calc->TotalQuan(), 0.0);
}

void TestBillLines::autoPay_data()
{
    QTest::addColumn<double>("total");
    QTest::addColumn<QString>("discount");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<int>("dian");
    QTest::addColumn<QString>("text");
    QTest::newRow("discount 50 of 1000") << 1000.0 << "50" << true << 2 << "950.00";
    QTest::newRow("hidden discount") << 1000.0 << "50" << false << 2 << "1000.00";
    QTest::newRow("empty discount") << 12.346 << "" << true << 2 << "12.35";
    QTest::newRow("no decimals") << 7.4 << "0" << true << 0 << "7";
}

void TestBillLines::autoPay()
{
    QFETCH(double, total);
    QFETCH(QString, discount);
    QFETCH(bool, visible);
    QFETCH(int, dian);
    QFETCH(QString, text);
    // AutoPayText is static and needs neither the line set nor the database.
    QCOMPARE(GoodsLineCalc::AutoPayText(total, discount, visible, dian), text);
}

void TestBillLines::stampChangesWithTheBill()
{
    const int row = calc->AppendLine();
    calc->FillGoods(row, QStringLiteral("A1"), QStringLiteral("CK1"), QStringLiteral("总仓"));
    // The stamp is left empty for the first save. The save fills in b.billnum, which the stamp
    // reads below.
    Engine::Bill b{QStringLiteral("CGRK"),
                   {},
                   {{"Billdate", "2024-01-05"},
                    {"InBilltype", "采购入库"},
                    {"InBilltypenum", 0},
                    {"GysNum", "SP1"},
                    {"Banknum", ""}},
                   calc->EngineLines()};
    const Engine::Actor who{QStringLiteral("Admin"), {}};
    const Engine::Outcome saved = Engine::SaveBill(db(), b, who);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    // An unknown bill number yields an empty stamp, not an error.
    QVERIFY(Engine::BillStamp(db(), QStringLiteral("CGRK"), QStringLiteral("nope")).isEmpty());
    const QString first = Engine::BillStamp(db(), QStringLiteral("CGRK"), b.billnum);
    QVERIFY(!first.isEmpty());
    // Reading the stamp twice gives the same value; only a save changes it.
    QCOMPARE(Engine::BillStamp(db(), QStringLiteral("CGRK"), b.billnum), first);
    // A save with the stamp it loaded goes through and changes the stamp.
    b.stamp = first;
    b.lines[0][QStringLiteral("Quantity")] = 2;
    const Engine::Outcome o = Engine::SaveBill(db(), b, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    const QString second = Engine::BillStamp(db(), QStringLiteral("CGRK"), b.billnum);
    QVERIFY(second != first);
    // The old stamp is refused, and nothing changes.
    b.lines[0][QStringLiteral("Quantity")] = 5;
    // b.stamp still holds the first stamp, which no longer matches the bill after the second save.
    const Engine::Outcome stale = Engine::SaveBill(db(), b, who);
    QVERIFY(!stale.ok);
    QCOMPARE(stale.message, QStringLiteral("该数据之前已被其他用户修改或删除，无法修改保存！"));
    // The stamp is still the second one, so the refused save wrote nothing.
    QCOMPARE(Engine::BillStamp(db(), QStringLiteral("CGRK"), b.billnum), second);
}

// QTEST_MAIN generates main(). The moc include is needed because the Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestBillLines)
#include "tst_billlines.moc"
