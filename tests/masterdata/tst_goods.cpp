/*
 * Checks goods master data from the plain rules up to the windows: the unit ladder
 * (CheckGoodsUnits), bar code uniqueness, price propagation between unit slots, SaveGoods and
 * DeleteGoods with their in-use locks, the add/edit dialog, the list, the goods, unit and search
 * pickers, reference prices and customer agreement prices. Goods are made through addGoods, which
 * goes through SaveGoods so unit rows and the derived Z_Goods columns are produced the way the
 * application makes them. Stock, ledger, opening and bill rows are inserted with raw SQL just to
 * make a goods count as used. init gives each test a fresh database, Admin rights, two decimals
 * for quantities and prices, an empty multi-pick state and the units the tests pick. Modal dialogs
 * are played by the SetDialogRunner lambda, which casts the dialog, acts on it and returns the
 * exec result.
 */
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Engine.h"
#include "GoodsForms.h"
#include "GoodsOps.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

// The goods windows and the work beneath them: units, bar codes, prices,
// the "in use" locks, the pickers and the agreement prices.
class TestGoods : public QObject
{
    Q_OBJECT
private slots:
    // Runs once for the whole run, before the first init creates a database.
    void initTestCase() { Engine::InstallSqlFunctions(); }
    void init();
    void cleanup();

    void unitLadderChecks_data();
    void unitLadderChecks();
    void barCodeTakenOnlyWhenNotEmpty_data();
    void barCodeTakenOnlyWhenNotEmpty();
    void pricePropagation_data();
    void pricePropagation();

    void saveCreatesGoodsWithUnitsClosingGaps();
    void editKeepsPriceMemoryOfKeptUnits();
    void editOfGoodsInUse_data();
    void editOfGoodsInUse();
    void deleteRemovesUnitsOrIsRefusedWhileInUse();
    void saveRefusesBarCodeOfOtherGoods();

    void dialogAddsGoodsWithTwoAuxiliaryUnits();
    void dialogDefaultsFoundByCodeOrNameDeactivatedToo();
    void dialogCloseAsksToSaveChanges_data();
    void dialogCloseAsksToSaveChanges();
    void dialogPropagatesBasePriceWithOption();
    void dialogLocksCodeAndMethodOfGoodsInUse();
    void listDeleteAsksAndRefusesGoodsInUse();
    void listReadsNoPictures();

    void pickerStockPerWarehouse();
    void pickerMultiSelectAndCancel();
    void pickerFindsByBaseBarCodeAndSkipsDeactivated();
    void unitPickerSwitchesLineUnit();
    void searchWithFirstCodeAndMethod();

    void referencePriceSaveAndPropagation();
    void referencePriceBarCodeRules();
    void agreementPricesWithRebate100();
    void agreementPriceNeedsEditRight();
    void agreementWindowAddsEditsAndDeletes();

private:
    // A fresh database per test; reset in cleanup after deferred deletions have run.
    std::unique_ptr<TestDb> db;
    // Queues message-box answers and records the texts shown, read back through texts() and
    // lastInfo().
    std::unique_ptr<ScriptedUi> ui;
    // A goods saved through SaveGoods: units "name:factor:bar" per slot.
    QString addGoods(const QString& code, const QString& name, const QStringList& units,
                     double xsPrice = 0, int stop = 0);
};

namespace {

// Returns the first column of the first row as an int; besides COUNT(*) it also reads single
// values such as Hstypenum or a SUM.
int count(const QString& sql, const Binds& b = {})
{
    return ScalarOn(DmFrm->ADOConnMain, sql, b).toInt();
}

// Turns "name:factor:bar" strings into up to four unit slots, slot 0 being the base unit; entries
// past the fourth are dropped. A missing factor becomes 1 on the base slot and 0 on auxiliary
// ones: "个" in slot 0 gives 个, 1, no bar; "箱:12:691" gives 箱, 12, bar 691; "" gives an empty slot
// with factor 0; ":1:" gives a base slot with no unit name.
GoodsUnitSlots unitSlots(const QStringList& units)
{
    GoodsUnitSlots s;
    for (int i = 0; i < units.size() && i < 4; ++i) {
        const QStringList p = units.at(i).split(QLatin1Char(':'));
        s[size_t(i)].units = p.value(0);
        s[size_t(i)].fzsf = p.value(1).isEmpty() ? (i == 0 ? 1 : 0) : p.value(1).toDouble();
        s[size_t(i)].bar = p.value(2);
    }
    return s;
}

// Writes a system option and posts it at once; a failed post fails the test.
void setOption(WsOpt o, const QVariant& v)
{
    DmFrm->ADOSysCF.Set(o, v);
    QVERIFY(DmFrm->ADOSysCF.Post());
}

// The Autoid of a goods row, looked up by its code.
qint64 autoidOf(const QString& code)
{
    return ScalarOn(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT Autoid FROM Z_Goods WHERE Goodsnum=?"), {code})
        .toLongLong();
}

// Adds an active warehouse with only code and name.
void addWarehouse(const QString& code, const QString& name)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Ck (cknum, ckname, isstop) VALUES (?,?,0)"),
             {code, name});
}

// Adds a stock row with an empty batch, unit price 1 and Allsum equal to the quantity.
void addStock(const QString& goods, const QString& ck, double quan)
{
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Price, "
                            "Allsum) VALUES (?,?,'',?,1,?)"),
             {goods, ck, quan, quan});
}

// Runs a query with its binds and collects one column, trimmed, in row order.
QStringList codesOf(const SqlWithBinds& q, const QString& col = QStringLiteral("Goodsnum"))
{
    QSqlQuery r = RunQuery(DmFrm->ADOConnMain, q.sql, q.binds);
    QStringList out;
    while (r.next())
        out << r.value(col).toString().trimmed();
    return out;
}

// Every row of a paged query, read page by page with a small page so that
// the cut between pages is crossed.
QStringList codesOf(const PagedQuery& q, const QString& col = QStringLiteral("Goodsnum"))
{
    DataSet ds;
    ds.OpenPaged(DmFrm->ADOConnMain, q, 1);
    QStringList out;
    for (int r = 0; r < ds.RecordCount(); ++r)
        out << ds.Value(r, col).toString().trimmed();
    return out;
}

} // namespace

// Quantity and price decimals are fixed at 2, and the multi-pick codes left in PubState by a
// picker are emptied so a count read later belongs to this test.
void TestGoods::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    PubState.UserMod = 0;
    PubState.QuanDian = 2;
    PubState.PriceDian = 2;
    PubState.SelCodes.clear();
    PubState.SelCodeCount = 0;
    // Units the tests pick, beside those the set ships with.
    for (const char* w : {"个", "箱", "盒", "件", "包"})
        MustExec(DmFrm->ADOConnMain,
                 QStringLiteral("INSERT INTO Z_Wordbook (Typenum, Words) SELECT '01', ? WHERE NOT "
                                "EXISTS (SELECT 1 FROM Z_Wordbook WHERE Typenum = '01' AND "
                                "Words = ?)"),
                 {QString::fromUtf8(w), QString::fromUtf8(w)});
}

void TestGoods::cleanup()
{
    // Runs pending deleteLater deletions while the database still exists, so windows closed by a
    // test are gone before db is reset.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Drops the runner so a lambda holding references to the finished test's locals is not called
    // again.
    SetDialogRunner({});
    db.reset();
    ui.reset();
}

// Each non-empty unit gets the sales price (prices[1]) xsPrice times its factor, a factor of 0
// counting as 1: xsPrice 2 with "箱:12" gives the box 24. sameNameAccepted skips the same-name
// question. A failed save is only logged as a warning, and the returned code is then whatever the
// outcome holds. stop deactivates the goods afterwards with raw SQL.
QString TestGoods::addGoods(const QString& code, const QString& name, const QStringList& units,
                            double xsPrice, int stop)
{
    GoodsSaveRequest r;
    r.code = code;
    r.name = name;
    r.units = unitSlots(units);
    for (GoodsUnit& u : r.units)
        if (!u.units.isEmpty())
            u.prices[1] = xsPrice * (u.fzsf == 0 ? 1 : u.fzsf);
    r.sameNameAccepted = true;
    const GoodsSaveOutcome o = SaveGoods(r);
    if (o.kind != GoodsSaveOutcome::Saved)
        qWarning() << o.message;
    if (stop)
        MustExec(DmFrm->ADOConnMain, QStringLiteral("UPDATE Z_Goods SET Isstop=1 WHERE Goodsnum=?"),
                 {o.code});
    return o.code;
}

// Each row gives the unit strings for unitSlots and the expected message; an empty message means
// the ladder is accepted.
void TestGoods::unitLadderChecks_data()
{
    struct Row
    {
        const char* name;
        QStringList units;
        const char* message;
    };
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<QString>("message");
    const Row rows[] = {
        {"no base unit", {":1:", "箱:12:"}, "必须选择一个基本计量单位！"},
        {"auxiliary equal to base", {"个", "个:12"}, "辅助单位1的计量单位不能与基本单位相同！"},
        {"auxiliary twice", {"个", "箱:12", "箱:24"}, "所选计量单位已存在！"},
        {"factor 1", {"个", "箱:1"}, "辅助单位1的换算率不能与基本单位换算率相同！"},
        {"factor 0", {"个", "箱:0"}, "辅助单位1的换算率不能小于等于0同时不能为空！"},
        {"negative factor", {"个", "", "箱:-2"}, "辅助单位2的换算率不能小于等于0同时不能为空！"},
        {"bar equal to base",
         {"个:1:690", "箱:12:690"},
         "辅助单位1的条形码与基本单位重复，条形码禁止重复，请重新录入！"},
        {"bar of unit 3 equal to unit 1",
         {"个:1:690", "箱:12:691", "盒:6:692", "件:2:691"},
         "辅助单位3的条形码与辅助单位1的条码重复，条形码禁止重复，请重新录入！"},
        {"bar of unit 2 equal to unit 1",
         {"个", "箱:12:691", "盒:6:691"},
         "辅助单位2的条形码与辅助单位1的条码重复，条形码禁止重复，请重新录入！"},
        {"empty bar codes never clash", {"个:1:", "箱:12:", "盒:6:"}, ""},
        {"different bar codes", {"个:1:690", "箱:12:691", "盒:6:692", "件:2:693"}, ""},
        {"gap between auxiliary units", {"个", "箱:12", "", "盒:6"}, ""},
    };
    for (const Row& r : rows)
        QTest::newRow(r.name) << r.units << QString::fromUtf8(r.message);
}

// CheckGoodsUnits works on the slots alone and reads no database.
void TestGoods::unitLadderChecks()
{
    QFETCH(QStringList, units);
    QFETCH(QString, message);
    QCOMPARE(CheckGoodsUnits(unitSlots(units)), message);
}

// A1 carries bar 690 on its base unit and 691 on its box; A2 has no bar codes, so its empty bars
// must not make an empty input count as taken.
void TestGoods::barCodeTakenOnlyWhenNotEmpty_data()
{
    QTest::addColumn<QString>("bar");
    QTest::addColumn<QString>("goods");
    QTest::addColumn<bool>("taken");
    QTest::newRow("empty is never taken") << ""
                                          << "NEW" << false;
    // A blank-only bar is treated as empty.
    QTest::newRow("blank is never taken") << "  "
                                          << "NEW" << false;
    QTest::newRow("carried by another goods") << "690"
                                              << "NEW" << true;
    // The goods argument excludes its own units: 690 is free for A1 itself.
    QTest::newRow("carried by its own unit") << "690"
                                             << "A1" << false;
    // Auxiliary bars count too, not just the base bar stored on Z_Goods.
    QTest::newRow("auxiliary bar of another goods") << "691"
                                                    << "NEW" << true;
    QTest::newRow("free") << "999"
                          << "NEW" << false;
}

void TestGoods::barCodeTakenOnlyWhenNotEmpty()
{
    QFETCH(QString, bar);
    QFETCH(QString, goods);
    QFETCH(bool, taken);
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个:1:690", "箱:12:691"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个:1:", "箱:12:"});
    QCOMPARE(BarTakenByOtherGoods(bar, goods), taken);
}

// Worked values: base 10 with factor 2.5 gives 25; base 2.5 gives 30, 1.25 and 7.5 for factors 12,
// 0.5 and 3; a factor 24 typed against a remembered 2.5 gives 60.
void TestGoods::pricePropagation_data()
{
    QTest::addColumn<QStringList>("units");
    QTest::addColumn<int>("slot");            // 0: a base price typed; 1-3: a factor typed
    QTest::addColumn<double>("base");         // the price typed, or the remembered sales price
    QTest::addColumn<QList<double>>("sales"); // sales price of slots 0..3 afterwards
    QTest::newRow("rate 2.5 at base 10 gives 25")
        << QStringList{"个", "箱:2.5"} << 0 << 10.0 << QList<double>{10, 25, 0, 0};
    QTest::newRow("every auxiliary unit, exactly") << QStringList{"个", "箱:12", "盒:0.5", "件:3"}
                                                   << 0 << 2.5 << QList<double>{2.5, 30, 1.25, 7.5};
    // Slot 2 has no unit, so it stays 0 while slot 3 (件, factor 3) gets 2 × 3 = 6.
    QTest::newRow("a slot without unit keeps nothing")
        << QStringList{"个", "箱:12", "", "件:3"} << 0 << 2.0 << QList<double>{2, 24, 0, 6};
    // "箱:" has factor 0, so the box price is not touched.
    QTest::newRow("unit without factor is left alone")
        << QStringList{"个", "箱:"} << 0 << 4.0 << QList<double>{4, 0, 0, 0};
    QTest::newRow("factor typed takes the remembered price")
        << QStringList{"个", "箱:24"} << 1 << 2.5 << QList<double>{0, 60, 0, 0};
    // A remembered 0 is not multiplied through, so typing a factor never writes a zero price over
    // nothing.
    QTest::newRow("remembered 0 is not propagated")
        << QStringList{"个", "箱:24"} << 1 << 0.0 << QList<double>{0, 0, 0, 0};
}

// Slot 0 runs the base-price path for price column 1 (sales); slots 1 to 3 run the factor path
// with a remembered price given for column 1 only.
void TestGoods::pricePropagation()
{
    QFETCH(QStringList, units);
    QFETCH(int, slot);
    QFETCH(double, base);
    QFETCH(QList<double>, sales);
    GoodsUnitSlots u = unitSlots(units);
    if (slot == 0) {
        // The typed base price is kept on slot 0 as well, which is why the expected list starts
        // with it.
        PropagateBasePrice(u, 1, base);
    } else {
        std::array<double, GoodsPriceCount> remembered{};
        remembered[1] = base;
        PropagateFactor(u, slot, remembered);
        // Only the sales column had a remembered price.
        QCOMPARE(u[size_t(slot)].prices[0], 0.0);
    }
    // In the factor case slot 0 is expected to stay 0: typing a factor changes only the slot it
    // was typed on.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(u[size_t(i)].prices[1], sales.at(i));
}

// autoCode on an empty table gives GS00001. The empty third slot is closed up: 件 is stored as
// Unitstypenum 2, "辅助单位2". Z_Goods takes its Units and Bar from the base slot, fzunits is built as
// "1箱=24瓶,1件=48瓶", and the costing method, the pinyin initials of the name and the category are
// filled with their defaults.
void TestGoods::saveCreatesGoodsWithUnitsClosingGaps()
{
    GoodsSaveRequest r;
    r.autoCode = true;
    r.name = QStringLiteral("矿泉水");
    r.units = unitSlots({"瓶:1:6901", "箱:24:6902", "", "件:48:"});
    r.units[1].prices[1] = 60;
    r.values = {{"spec", "550ml"}, {"Minstock", 10}, {"Maxstock", 100}};
    const GoodsSaveOutcome o = SaveGoods(r);
    QCOMPARE(int(o.kind), int(GoodsSaveOutcome::Saved));
    QCOMPARE(o.code, QStringLiteral("GS00001"));
    QSqlQuery g = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Units, Bar, fzunits, Hstype, Py, Goodssortname "
                                          "FROM Z_Goods WHERE Goodsnum=?"),
                           {o.code});
    QVERIFY(g.next());
    QCOMPARE(g.value(0).toString(), QStringLiteral("瓶"));
    QCOMPARE(g.value(1).toString(), QStringLiteral("6901"));
    QCOMPARE(g.value(2).toString(), QStringLiteral("1箱=24瓶,1件=48瓶"));
    QCOMPARE(g.value(3).toString(), QStringLiteral("移动加权平均法"));
    QCOMPARE(g.value(4).toString(), QStringLiteral("KQS"));
    QCOMPARE(g.value(5).toString(), QStringLiteral("未分类"));
    QSqlQuery u = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Unitstypenum, Unitstype, Units, Fzsf, xsPrice, "
                                          "JhPrice FROM Z_GoodsUnits WHERE Goodsnum=? ORDER BY "
                                          "Unitstypenum"),
                           {o.code});
    QStringList got;
    while (u.next()) {
        QVERIFY(!u.value(5).isNull()); // an empty price is 0, not null
        got << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(u.value(0).toInt())
                   .arg(u.value(1).toString(), u.value(2).toString())
                   .arg(u.value(3).toDouble())
                   .arg(u.value(4).toDouble());
    }
    QCOMPARE(got,
             (QStringList{"0 基本单位 瓶 1 0", "1 辅助单位1 箱 24 60", "2 辅助单位2 件 48 0"}));
    // The add is logged with Rem "新增商品：" followed by the name.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Sys_logs WHERE Rem='新增商品：矿泉水'")),
             1);
}

// Starts from 个, 箱:12 and 盒:6 at xsPrice 1, so sales prices 1, 12 and 6. The memory columns are
// set from the slot number: last purchase slot + 5, last sale slot + 7, JfSum slot + 1, giving 5 7
// 1 on the base unit and 6 8 2 on the box.
void TestGoods::editKeepsPriceMemoryOfKeptUnits()
{
    const QString code =
        addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个", "箱:12", "盒:6"}, 1);
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE Z_GoodsUnits SET LastInPrice=Unitstypenum+5, "
                            "LastOutPrice=Unitstypenum+7, JfSum=Unitstypenum+1 WHERE Goodsnum=?"),
             {code});
    const qint64 id = autoidOf(code);
    GoodsSaveRequest r;
    r.adding = false;
    r.autoid = id;
    r.loaded = ReadMasterRow(GoodsKind(), id);
    r.code = code;
    r.name = QStringLiteral("甲");
    // The box's price changes, the carton goes, a bag comes in the carton's slot.
    r.units = ReadGoodsUnits(code);
    r.units[1].prices[1] = 13;
    // The "x" entry fills slot 0 so that "包:3" is parsed as an auxiliary unit and lands in slot 1
    // of the temporary array.
    r.units[2] = unitSlots({"x", "包:3"})[1];
    // unitsChanged makes SaveGoods rewrite the unit rows; without it the changed slots would not
    // be compared.
    r.unitsChanged = true;
    QCOMPARE(int(SaveGoods(r).kind), int(GoodsSaveOutcome::Saved));
    QSqlQuery u = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Units, Unitstypenum, xsPrice, LastInPrice, "
                                          "LastOutPrice, JfSum FROM Z_GoodsUnits WHERE Goodsnum=? "
                                          "ORDER BY Unitstypenum"),
                           {code});
    QStringList got;
    while (u.next())
        got << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(u.value(0).toString())
                   .arg(u.value(1).toInt())
                   .arg(u.value(2).toDouble())
                   .arg(u.value(3).toDouble())
                   .arg(u.value(4).toDouble())
                   .arg(u.value(5).toDouble());
    // The kept units keep their memory and the box takes its new price 13; the bag starts from
    // zeros, so nothing is inherited from the carton it replaced.
    QCOMPARE(got, (QStringList{"个 0 1 5 7 1", "箱 1 13 6 8 2", "包 2 0 0 0 0"}));
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT fzunits FROM Z_Goods WHERE Goodsnum=?"), {code})
                 .toString(),
             QStringLiteral("1箱=12个,1包=3个"));
}

// Each of the four uses is tried against five changes: the code, the costing method, a factor and
// a unit removal are refused once the goods is used, while a new unit, a new bar and a new price
// are accepted.
void TestGoods::editOfGoodsInUse_data()
{
    QTest::addColumn<QString>("use");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("saved");
    const QStringList uses{"stock", "ledger", "opening", "unapproved bill"};
    for (const QString& use : uses) {
        const QByteArray u = use.toUtf8();
        QTest::newRow(u + ", code") << use << "code" << false;
        QTest::newRow(u + ", costing method") << use << "method" << false;
        QTest::newRow(u + ", unit factor") << use << "factor" << false;
        QTest::newRow(u + ", unit removed") << use << "remove" << false;
        QTest::newRow(u + ", new unit, bar and price") << use << "add" << true;
    }
    // Goods that are not used can change code and lose a unit.
    QTest::newRow("not used, code") << ""
                                    << "code" << true;
    QTest::newRow("not used, unit removed") << ""
                                            << "remove" << true;
}

void TestGoods::editOfGoodsInUse()
{
    QFETCH(QString, use);
    QFETCH(QString, change);
    QFETCH(bool, saved);
    const QString code = addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个", "箱:12"});
    const QSqlDatabase d = DmFrm->ADOConnMain;
    if (use == QLatin1String("stock"))
        addStock(code, QStringLiteral("CK1"), 5);
    else if (use == QLatin1String("ledger"))
        MustExec(d,
                 QStringLiteral("INSERT INTO V_GoodsAllList (Billnum, billtypenum, cknum, "
                                "goodsnum, batchnum) VALUES ('X1','CGRK','CK1',?,'')"),
                 {code});
    else if (use == QLatin1String("opening"))
        MustExec(d,
                 QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum, "
                                "FirQuantity) VALUES (?,'CK1','',3)"),
                 {code});
    else if (use == QLatin1String("unapproved bill"))
        MustExec(d,
                 QStringLiteral("INSERT INTO B_GoodsOutDDList (Billnum, Rownum, Goodsnum) "
                                "VALUES ('XSDD202401010001',1,?)"),
                 {code});
    // GoodsInUse has to detect every one of the four uses, and none at all when nothing was
    // inserted.
    QCOMPARE(GoodsInUse(code), !use.isEmpty());
    const qint64 id = autoidOf(code);
    GoodsSaveRequest r;
    r.adding = false;
    r.autoid = id;
    r.loaded = ReadMasterRow(GoodsKind(), id);
    r.code = code;
    r.name = QStringLiteral("甲");
    r.units = ReadGoodsUnits(code);
    r.unitsChanged = true;
    if (change == QLatin1String("code"))
        r.code = QStringLiteral("B1");
    else if (change == QLatin1String("method"))
        r.hstypenum = 1;
    else if (change == QLatin1String("factor"))
        r.units[1].fzsf = 10;
    else if (change == QLatin1String("remove"))
        r.units[1] = GoodsUnit{};
    else if (change == QLatin1String("add")) {
        r.units[2] = unitSlots({"x", "盒:6:777"})[1];
        r.units[0].bar = QStringLiteral("778");
        r.units[1].prices[0] = 9;
    }
    const GoodsSaveOutcome o = SaveGoods(r);
    QCOMPARE(o.kind == GoodsSaveOutcome::Saved, saved);
    if (!saved) {
        QVERIFY(o.message.startsWith(QStringLiteral("该商品已被使用")));
        // Nothing of the refused save stays.
        QCOMPARE(
            count(QStringLiteral("SELECT COUNT(*) FROM Z_GoodsUnits WHERE Goodsnum=?"), {code}), 2);
        // Reads Hstypenum itself: 0 means the method stayed as addGoods stored it.
        QCOMPARE(count(QStringLiteral("SELECT Hstypenum FROM Z_Goods WHERE Autoid=?"), {id}), 0);
    } else if (change == QLatin1String("code")) {
        // A code change moves the unit rows to the new code, leaving none under the old one.
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_GoodsUnits WHERE Goodsnum='B1'")), 2);
        QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_GoodsUnits WHERE Goodsnum='A1'")), 0);
    }
}

// A is not referenced; B appears on a purchase bill line, which makes it used.
void TestGoods::deleteRemovesUnitsOrIsRefusedWhileInUse()
{
    const QString a = addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个", "箱:12"});
    const QString b = addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个", "箱:12"});
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO B_GoodsInList (Billnum, Rownum, Goodsnum) VALUES "
                            "('CGRK202401010001',1,?)"),
             {b});
    // Deleting a goods removes its unit rows with it.
    QVERIFY(DeleteGoods(autoidOf(a)).done);
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_GoodsUnits WHERE Goodsnum=?"), {a}), 0);
    const ActionOutcome o = DeleteGoods(autoidOf(b));
    QVERIFY(!o.done);
    QCOMPARE(o.message,
             QStringLiteral("该商品数据已被使用，无法删除！可通过禁用方式，使其不再显示！"));
    // The refused delete leaves B's two unit rows in place.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_GoodsUnits WHERE Goodsnum=?"), {b}), 2);
    // It can still be deactivated.
    QVERIFY(DeactivateMaster(GoodsKind(), autoidOf(b)).done);
}

// A1's base bar 690 is reused on A2's box.
void TestGoods::saveRefusesBarCodeOfOtherGoods()
{
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个:1:690"});
    GoodsSaveRequest r;
    r.code = QStringLiteral("A2");
    r.name = QStringLiteral("乙");
    r.units = unitSlots({"个:1:", "箱:12:690"});
    const GoodsSaveOutcome o = SaveGoods(r);
    QCOMPARE(int(o.kind), int(GoodsSaveOutcome::Refused));
    // The message names the slot whose bar clashed, and nothing of A2 was written.
    QCOMPARE(o.message, QStringLiteral("辅助单位1条形码与其他商品条码重复！"));
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Z_Goods")), 1);
    // Two goods whose base units carry no bar code are fine.
    r.units = unitSlots({"个:1:", "箱:12:"});
    QCOMPARE(int(SaveGoods(r).kind), int(GoodsSaveOutcome::Saved));
}

// The runner first checks that auto-numbering is on by default in add mode and cancels otherwise.
void TestGoods::dialogAddsGoodsWithTwoAuxiliaryUnits()
{
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_goodsaddfrm&>(d);
        if (!f.Autonum->isChecked())
            return 0;
        f.Goodsname->setText(QStringLiteral("可乐"));
        f.ApplyUnit(0, QStringLiteral("瓶"));
        f.ApplyUnit(1, QStringLiteral("箱"));
        f.ApplyUnit(2, QStringLiteral("包"));
        // Grid cells are set by column name; the typed factor and bar go into the unit slot of
        // that row.
        f.unitRows->SetValue(1, QStringLiteral("Fzsf"), QStringLiteral("24"));
        f.unitRows->SetValue(2, QStringLiteral("Fzsf"), QStringLiteral("6"));
        f.unitRows->SetValue(1, QStringLiteral("Bar"), QStringLiteral("6902"));
        f.Btadd->click();
        return 1;
    });
    // Returns the code of the saved goods, GS00001 on an empty table, or an empty string when the
    // dialog is cancelled.
    const QString code =
        EditGoods(nullptr, -1, EditKind::Add, QStringLiteral("TZ_Goodsfrm"), true, "00");
    QCOMPARE(code, QStringLiteral("GS00001"));
    const GoodsUnitSlots u = ReadGoodsUnits(code);
    QCOMPARE(u[0].units, QStringLiteral("瓶"));
    QCOMPARE(u[1].fzsf, 24.0);
    QCOMPARE(u[1].bar, QStringLiteral("6902"));
    QCOMPARE(u[2].units, QStringLiteral("包"));
    QVERIFY(u[3].units.isEmpty());
    // A unit already in the grid is refused.
    bool refused = false;
    SetDialogRunner([&refused](QDialog& d) {
        auto& f = static_cast<TZ_goodsaddfrm&>(d);
        f.ApplyUnit(0, QStringLiteral("个"));
        // RunAction reports false for an action that was refused; the second slot staying empty
        // shows the unit was not applied.
        refused = !RunAction([&f] { f.ApplyUnit(1, QStringLiteral("个")); }) &&
                  f.Units()[1].units.isEmpty();
        return 0;
    });
    // The runner returns 0, so nothing is saved and EditGoods returns an empty code.
    QVERIFY(EditGoods(nullptr, -1, EditKind::Add, QString(), true, "00").isEmpty());
    QVERIFY(refused);
    QCOMPARE(ui->lastInfo(), QStringLiteral("所选计量单位已存在！"));
}

void TestGoods::dialogDefaultsFoundByCodeOrNameDeactivatedToo()
{
    // The default supplier may have been deactivated since: the goods keeps
    // it. A name that is no warehouse empties its box.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname, isstop) VALUES ('SP7', "
                            "'旧供应商', 1)"));
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_goodsaddfrm&>(d);
        f.Goodsname->setText(QStringLiteral("胶水"));
        f.ApplyUnit(0, QStringLiteral("瓶"));
        // The supplier code is typed in lowercase with spaces, yet it still resolves to SP7 and
        // its name, although that supplier is deactivated.
        f.MrGys->setText(QStringLiteral(" sp7 "));
        f.Mrckname->setText(QStringLiteral("无此库"));
        f.Btadd->click();
        return 1;
    });
    const QString code =
        EditGoods(nullptr, -1, EditKind::Add, QStringLiteral("TZ_Goodsfrm"), true, "00");
    QVERIFY2(!code.isEmpty(), qPrintable(ui->lastInfo()));
    // COALESCE lets the check pass whether the unmatched warehouse was stored as NULL or as an
    // empty string.
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT Mrgysnum, Mrgys, COALESCE(Mrcknum, ''), "
                                          "COALESCE(Mrckname, '') FROM Z_Goods WHERE Goodsnum=?"),
                           {code});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("SP7"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("旧供应商"));
    QCOMPARE(q.value(2).toString(), QString());
    QCOMPARE(q.value(3).toString(), QString());
}

// answer is the reply queued for the save question, or -1 when the question must not appear; saved
// and closed are the expected results.
void TestGoods::dialogCloseAsksToSaveChanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("answer"); // -1: no question expected
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("closed");
    QTest::newRow("unchanged closes without asking") << ""
                                                     << "" << -1 << false << true;
    QTest::newRow("changed, not saved") << "雪碧"
                                        << "瓶" << 0 << false << true;
    QTest::newRow("changed, saved") << "雪碧"
                                    << "瓶" << 1 << true << true;
    // With a name but no base unit the save fails, so the dialog refuses to close even though the
    // answer was to save.
    QTest::newRow("changed, save refused keeps it open") << "雪碧"
                                                         << "" << 1 << false << false;
}

// The runner edits the new-goods dialog and then tries to close it, recording whether close() let
// it go.
void TestGoods::dialogCloseAsksToSaveChanges()
{
    QFETCH(QString, name);
    QFETCH(QString, unit);
    QFETCH(int, answer);
    QFETCH(bool, saved);
    QFETCH(bool, closed);
    if (answer >= 0)
        ui->answer(answer);
    bool wasClosed = false;
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TZ_goodsaddfrm&>(d);
        if (!name.isEmpty())
            f.Goodsname->setText(name);
        if (!unit.isEmpty())
            f.ApplyUnit(0, unit);
        // close() runs the save question; its result tells whether the dialog actually closed.
        wasClosed = f.close();
        return 0;
    });
    EditGoods(nullptr, -1, EditKind::Add, QStringLiteral("TZ_Goodsfrm"), true, "00");
    QCOMPARE(
        ui->texts(QStringLiteral("msgbox")).contains(QStringLiteral("商品资料已修改是否保存！")),
        answer >= 0);
    QCOMPARE(wasClosed, closed);
    // For the unchanged row the name is empty, so the count checks that no goods was created at
    // all.
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT COUNT(*) FROM Z_Goods WHERE Goodsname=?"), {name})
                 .toInt(),
             saved ? 1 : 0);
}

// With WsOpt::bit1 set to 1, a goods of 个, 箱:2.5 and 盒:10 is edited. LastOutPrice is set to slot +
// 1, so 1, 2 and 3, summing to 6.
void TestGoods::dialogPropagatesBasePriceWithOption()
{
    setOption(WsOpt::bit1, 1);
    const QString code =
        addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个", "箱:2.5", "盒:10"});
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE Z_GoodsUnits SET LastOutPrice=Unitstypenum+1 WHERE "
                            "Goodsnum=?"),
             {code});
    DataSet list;
    list.Open(QStringLiteral("SELECT * FROM Z_Goods ORDER BY Goodsnum"));
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_goodsaddfrm&>(d);
        // A sales price typed on the base row goes to the auxiliary rows.
        f.unitRows->SetValue(0, QStringLiteral("xsPrice"), QStringLiteral("10"));
        // Typing 10 on the base row gives 10 × 2.5 = 25 and 10 × 10 = 100 on the auxiliary rows.
        if (f.Units()[1].prices[1] != 25 || f.Units()[2].prices[1] != 100)
            return 0;
        // A new factor takes the remembered base price.
        f.unitRows->SetValue(2, QStringLiteral("Fzsf"), QStringLiteral("4"));
        // The box's new factor 4 times the base price 10 gives 40.
        if (f.Units()[2].prices[1] != 40)
            return 0;
        f.Btadd->click();
        return 1;
    });
    // Opens record 0 of the list, A1, in edit mode and returns its code after the save.
    QCOMPARE(EditGoods(&list, 0, EditKind::Edit, QStringLiteral("TZ_Goodsfrm"), false, {}), code);
    const GoodsUnitSlots u = ReadGoodsUnits(code);
    QCOMPARE(u[1].prices[1], 25.0);
    QCOMPARE(u[2].prices[1], 40.0);
    // The price memory of every unit stayed.
    QCOMPARE(count(QStringLiteral("SELECT SUM(LastOutPrice) FROM Z_GoodsUnits WHERE Goodsnum=?"),
                   {code}),
             6);
}

// A1 has stock and A2 has none; record 0 of the list is A1.
void TestGoods::dialogLocksCodeAndMethodOfGoodsInUse()
{
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个"});
    addStock(QStringLiteral("A1"), QStringLiteral("CK1"), 1);
    DataSet list;
    list.Open(QStringLiteral("SELECT * FROM Z_Goods ORDER BY Goodsnum"));
    QList<bool> states;
    SetDialogRunner([&states](QDialog& d) {
        auto& f = static_cast<TZ_goodsaddfrm&>(d);
        // For used goods the code and costing-method boxes start disabled.
        states << f.Goodsnum->isEnabled() << f.HsType->isEnabled();
        f.btdown->click(); // unchanged: moves without asking
        // Moving down to A2, which is not used, enables them again, and the down button turns off
        // on the last record.
        states << f.Goodsnum->isEnabled() << f.HsType->isEnabled() << f.btdown->isEnabled();
        return 0;
    });
    EditGoods(&list, 0, EditKind::Edit, QStringLiteral("TZ_Goodsfrm"), false, {});
    // Order of the flags: code and method on A1, then code, method and the down button on A2.
    QCOMPARE(states, (QList<bool>{false, false, true, true, false}));
    // No message box appeared, since nothing had changed before the move.
    QVERIFY(ui->texts(QStringLiteral("msgbox")).isEmpty());
}

void TestGoods::listDeleteAsksAndRefusesGoodsInUse()
{
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个"});
    addStock(QStringLiteral("A1"), QStringLiteral("CK1"), 1);
    QPointer<TZ_Goodsfrm> list = OpenGoodsList();
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    // The status line counts the goods listed under the current category.
    QCOMPARE(list->statusText->text(), QStringLiteral("全部商品 ：共 2 条商品资料"));
    list->grid->SetCurrentRecord(0);
    ui->answer(1);
    list->Bdel->click();
    // The delete question comes first, quoting the goods name with spaces around it.
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).value(0),
             QStringLiteral("确认删除商品: \" 甲 \" 吗？"));
    // The question was answered yes, but A1 has stock, so the delete is refused after it.
    QCOMPARE(ui->lastInfo(),
             QStringLiteral("该商品数据已被使用，无法删除！可通过禁用方式，使其不再显示！"));
    list->grid->SetCurrentRecord(1);
    ui->answer(1);
    list->Bdel->click();
    // The unused goods is deleted and leaves the list.
    QCOMPARE(list->ADOQuery1->RecordCount(), 1);
    ui->answer(1);
    // Deactivating the last goods also removes it from the list: deactivated goods are not listed.
    list->isstop->click();
    QCOMPARE(list->ADOQuery1->RecordCount(), 0);
    list->close();
}

// The list reads whether a goods has a picture, never the picture: a big
// one costs the list nothing. "查看图片" is enabled by what the list holds.
void TestGoods::listReadsNoPictures()
{
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个"});
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    QVERIFY(buf.open(QIODevice::WriteOnly) && picture.save(&buf, "PNG"));
    // Only A1 gets a picture.
    MustExec(DmFrm->ADOConnMain, "UPDATE Z_Goods SET Photo = ? WHERE Goodsnum = 'A1'", {png});
    QPointer<TZ_Goodsfrm> list = OpenGoodsList();
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    // The list's field names are checked: neither picture column is read.
    for (const QString& f : list->ADOQuery1->Fields())
        QVERIFY2(f.compare(QLatin1String("Photo"), Qt::CaseInsensitive) != 0 &&
                     f.compare(QLatin1String("Photo2"), Qt::CaseInsensitive) != 0,
                 qPrintable(f));
    // A HasPhoto column takes the picture's place and drives the button.
    QVERIFY(list->ADOQuery1->FieldIndex(QStringLiteral("HasPhoto")) >= 0);
    // Visiting the second row first checks the button on a move between rows, not just on the
    // first selection.
    for (int r : {1, 0}) {
        list->grid->SetCurrentRecord(r);
        const bool has =
            list->ADOQuery1->Value(r, QStringLiteral("Goodsnum")).toString() == QLatin1String("A1");
        QCOMPARE(list->btPhoto->isEnabled(), has);
    }
    list->close();
}

// A1 has 30 in CK1 and 4 in CK2; A2 has 2.5 in CK1 and none in CK2.
void TestGoods::pickerStockPerWarehouse()
{
    addWarehouse(QStringLiteral("CK1"), QStringLiteral("总仓"));
    addWarehouse(QStringLiteral("CK2"), QStringLiteral("门店"));
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个", "箱:12"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个"});
    addStock(QStringLiteral("A1"), QStringLiteral("CK1"), 30);
    addStock(QStringLiteral("A1"), QStringLiteral("CK2"), 4);
    addStock(QStringLiteral("A2"), QStringLiteral("CK1"), 2.5);
    struct Seen
    {
        QString ck;
        QStringList rows;
    };
    QList<Seen> seen;
    auto rowsOf = [](TSel_goodsfrm& f) {
        QStringList r;
        for (int i = 0; i < f.ADOQuery1->RecordCount(); ++i)
            r << QStringLiteral("%1 %2 %3")
                     .arg(f.ADOQuery1->Value(i, QStringLiteral("Goodsnum")).toString())
                     .arg(f.ADOQuery1->Value(i, QStringLiteral("Quantity")).toDouble())
                     .arg(f.ADOQuery1->Value(i, QStringLiteral("FzQuan")).toString());
        return r;
    };
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TSel_goodsfrm&>(d);
        // The picker opens on the warehouse passed to SelectGoods, CK2, showing its name.
        seen << Seen{f.FindCk->currentText(), rowsOf(f)};
        // Index 0 is the all-warehouses entry, summing stock over every warehouse.
        f.FindCk->setCurrentIndex(0);
        seen << Seen{f.FindCk->currentText(), rowsOf(f)};
        // Index 1 selects CK1 before the pick; that warehouse is what PubState keeps afterwards.
        f.FindCk->setCurrentIndex(1);
        f.grid->SetCurrentRecord(1);
        f.Btsel->click();
        return 1;
    });
    QString name, code;
    SelectGoods(QStringLiteral("CK2"), 0, 0, name, code);
    QCOMPARE(seen.size(), 2);
    QCOMPARE(seen[0].ck, QStringLiteral("门店"));
    // Goods without stock in the warehouse are still listed with 0.
    QCOMPARE(seen[0].rows, (QStringList{"A1 4 4个", "A2 0 0个"}));
    QCOMPARE(seen[1].ck, QStringLiteral("全部仓库"));
    // FzQuan splits the quantity over the units: 34 = 2 × 12 + 10 gives "2箱10个", while A2 has no
    // auxiliary unit and stays "2.5个".
    QCOMPARE(seen[1].rows, (QStringList{"A1 34 2箱10个", "A2 2.5 2.5个"}));
    QCOMPARE(code, QStringLiteral("A2"));
    QCOMPARE(name, QStringLiteral("乙"));
    // The warehouse selected in the picker when Btsel was clicked is handed back through PubState.
    QCOMPARE(PubState.PickCknum, QStringLiteral("CK1"));
    QCOMPARE(PubState.PickCkname, QStringLiteral("总仓"));
}

void TestGoods::pickerMultiSelectAndCancel()
{
    for (int i = 1; i <= 4; ++i)
        addGoods(QStringLiteral("A%1").arg(i), QStringLiteral("商品%1").arg(i), {"个"});
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSel_goodsfrm&>(d);
        // In this mode the multi-select and select-all buttons must be visible; the runner cancels
        // otherwise.
        if (!f.BtMore->isVisibleTo(&f) || !f.CbAllSel->isVisibleTo(&f))
            return 0;
        // Rows are ticked out of order through the Sel column.
        f.ADOQuery1->SetValue(3, QStringLiteral("Sel"), 1);
        f.ADOQuery1->SetValue(1, QStringLiteral("Sel"), 1);
        f.BtMore->click();
        return 1;
    });
    QString name, code;
    SelectGoods(QString(), 1, 1, name, code);
    // Multi-select leaves the single code empty.
    QVERIFY(code.isEmpty());
    // The ticked codes come back in list order, not in the order they were ticked.
    QCOMPARE(PubState.SelCodes, (QStringList{"A2", "A4"}));
    QCOMPARE(PubState.SelCodeCount, 2);
    // "全选" ticks every listed row.
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSel_goodsfrm&>(d);
        // The filter keeps all four goods, so select-all ticks four rows.
        f.Findtj->setText(QStringLiteral("商品"));
        f.CbAllSel->click();
        f.BtMore->click();
        return 1;
    });
    SelectGoods(QString(), 1, 1, name, code);
    QCOMPARE(PubState.SelCodeCount, 4);
    // Nothing ticked: no codes. Cancelled: nothing at all.
    SetDialogRunner([](QDialog& d) {
        static_cast<TSel_goodsfrm&>(d).BtMore->click();
        return 1;
    });
    SelectGoods(QString(), 1, 0, name, code);
    // Clicking BtMore with nothing ticked yields a count of 0.
    QCOMPARE(PubState.SelCodeCount, 0);
    // A stale warehouse is planted to show that cancelling clears it.
    PubState.PickCknum = QStringLiteral("old");
    SetDialogRunner([](QDialog& d) {
        static_cast<TSel_goodsfrm&>(d).Btclose->click();
        return 0;
    });
    SelectGoods(QString(), 0, 0, name, code);
    // Cancelling empties the code, the name and the picked warehouse.
    QVERIFY(code.isEmpty() && name.isEmpty());
    QVERIFY(PubState.PickCknum.isEmpty());
}

void TestGoods::pickerFindsByBaseBarCodeAndSkipsDeactivated()
{
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个:1:6901", "箱:12:6909"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个:1:6902"});
    // A3 carries a bar starting with 690 but is deactivated.
    addGoods(QStringLiteral("A3"), QStringLiteral("丙"), {"个:1:6903"}, 0, 1);
    // Search type 2 matches the base bar by its start: 690 finds 6901 and 6902; A3 is left out as
    // deactivated.
    QCOMPARE(codesOf(GoodsPickSql({}, "00", 2, QStringLiteral("690"))), (QStringList{"A1", "A2"}));
    // The carton's bar code is not the goods' bar code.
    QCOMPARE(codesOf(GoodsPickSql({}, "00", 2, QStringLiteral("6909"))), QStringList{});
    // Search type 0 finds "a" in the codes A1 and A2 although they are uppercase.
    QCOMPARE(codesOf(GoodsPickSql({}, "00", 0, QStringLiteral("a"))), (QStringList{"A1", "A2"}));
    // A typed "%" matches nothing, so it is not treated as a wildcard.
    QCOMPARE(codesOf(GoodsPickSql({}, "00", 0, QStringLiteral("%"))), QStringList{});
}

// A1 has 个 (bar 6901) and 箱:12 (bar 6912) with base sales price 2. The bill lines are an in-memory
// DataSet with one line in 个.
void TestGoods::unitPickerSwitchesLineUnit()
{
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个:1:6901", "箱:12:6912"}, 2);
    DataSet lines;
    lines.OpenMemory({QStringLiteral("Goodsnum"), QStringLiteral("Units"), QStringLiteral("Fzsf"),
                      QStringLiteral("bar")});
    lines.AppendRow({QStringLiteral("A1"), QStringLiteral("个"), 1.0, QStringLiteral("6901")});
    QStringList titles;
    int pick = 0;
    SetDialogRunner([&](QDialog& d) {
        auto& f = static_cast<TSel_UnitsFrm&>(d);
        // The visible column titles are collected fresh on each opening, so each check sees the
        // last dialog only.
        titles.clear();
        for (int c = 0; c < f.grid->ColumnCount(); ++c)
            if (f.grid->ColumnVisible(c))
                titles << f.grid->Column(c).Title;
        f.grid->SetCurrentRecord(pick);
        f.Btsel->click();
        return 1;
    });
    // The unit the line has: nothing changes.
    QVERIFY(
        !SelectUnits(QStringLiteral("A1"), QStringLiteral("个"), QStringLiteral("IN"), &lines, 0));
    // A purchase ("IN") picker shows the unit columns and two purchase price columns.
    QCOMPARE(titles,
             (QStringList{"单位类型", "单位", "换算率", "条形码", "进货参考价", "最后进货价"}));
    pick = 1;
    QVERIFY(
        SelectUnits(QStringLiteral("A1"), QStringLiteral("个"), QStringLiteral("OUT"), &lines, 0));
    // A sales ("OUT") picker shows twelve visible columns.
    QCOMPARE(titles.size(), 12);
    // Picking the box rewrites the line's unit, factor and bar.
    QCOMPARE(lines.Value(0, QStringLiteral("Units")).toString(), QStringLiteral("箱"));
    QCOMPARE(lines.Value(0, QStringLiteral("Fzsf")).toDouble(), 12.0);
    QCOMPARE(lines.Value(0, QStringLiteral("bar")).toString(), QStringLiteral("6912"));
}

void TestGoods::searchWithFirstCodeAndMethod()
{
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个"});
    // A2 is deactivated.
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个"}, 0, 1);
    addGoods(QStringLiteral("A3"), QStringLiteral("丙"), {"个"});
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE Z_Goods SET Hstypenum=1, Hstype='分批计价法' WHERE "
                            "Goodsnum='A3'"));
    int method = 0;
    SetDialogRunner([&method](QDialog& d) {
        auto& f = static_cast<TFindgj_Goodsfrm&>(d);
        f.sGoodsnum->setText(QStringLiteral("A2"));
        // Index 0 leaves the costing method out of the search.
        f.HsType->setCurrentIndex(method);
        f.Btent->click();
        return 1;
    });
    // Deactivated goods are found by the search.
    QCOMPARE(codesOf(FindGoodsWhere(QStringLiteral("goods"))), (QStringList{"A2", "A3"}));
    // Index 3 keeps only A3, the one goods switched to 分批计价法.
    method = 3;
    QCOMPARE(codesOf(FindGoodsWhere(QStringLiteral("goods"))), QStringList{"A3"});
}

void TestGoods::referencePriceSaveAndPropagation()
{
    // Same option as in the dialog test.
    setOption(WsOpt::bit1, 1);
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个", "箱:24"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个"}, 0, 1);
    QPointer<TZ_GoodsPricefrm> list = OpenGoodsPriceList();
    // Deactivated goods are not listed.
    QCOMPARE(list->ADOQuery1->RecordCount(), 2);
    list->grid->SetCurrentRecord(0);
    // The answer is queued before the edit, for the question about propagating to the auxiliary
    // units.
    ui->answer(1); // propagate
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TZ_GoodsPriceEditfrm&>(d);
        f.prices[1]->setText(QStringLiteral("2.50"));
        f.prices[0]->setText(QStringLiteral("")); // empty becomes 0 and is not propagated
        f.bar->setText(QStringLiteral("6901"));
        f.Btadd->click();
        return 1;
    });
    list->Bedit->click();
    const GoodsUnitSlots u = ReadGoodsUnits(QStringLiteral("A1"));
    // 2.50 on the base unit times the box factor 24 gives 60.
    QCOMPARE(u[1].prices[1], 60.0);
    // The emptied purchase price is stored as 0 on the base unit and stays 0 on the box.
    QCOMPARE(u[1].prices[0], 0.0);
    QCOMPARE(u[0].bar, QStringLiteral("6901"));
    // The base unit's bar is also copied to the goods' own Bar column.
    QCOMPARE(
        ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT Bar FROM Z_Goods WHERE Goodsnum='A1'"))
            .toString(),
        QStringLiteral("6901"));
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).value(0),
             QStringLiteral("该商品含有辅助单位，是否由当前基本单位自动计算辅助单位价格？"));
    // The edited grid row shows the new price without a refresh.
    QCOMPARE(
        list->ADOQuery1->Value(list->grid->CurrentRecord(), QStringLiteral("xsPrice")).toDouble(),
        2.5);
    list->close();
}

void TestGoods::referencePriceBarCodeRules()
{
    // A1's units have no bar codes; A2's base unit carries 6902.
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个:1:", "箱:24:"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个:1:6902"});
    const qint64 box =
        ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT Autoid FROM Z_GoodsUnits WHERE Goodsnum='A1' AND "
                                "Unitstypenum=1"))
            .toLongLong();
    const qint64 a2 =
        ScalarOn(DmFrm->ADOConnMain,
                 QStringLiteral("SELECT Autoid FROM Z_GoodsUnits WHERE Goodsnum='A2'"))
            .toLongLong();
    UnitPriceEdit e;
    e.unitAutoid = box;
    e.bar = QStringLiteral("6902");
    // A1's box may not take A2's bar code.
    QCOMPARE(SaveUnitPrices(e).message, QStringLiteral("条形码与其他商品条码重复，请重新录入！"));
    // Clearing a bar code while other units have none is fine.
    e.unitAutoid = a2;
    e.bar.clear();
    QVERIFY(SaveUnitPrices(e).done);
    // The unit row is removed behind the editor's back.
    MustExec(DmFrm->ADOConnMain, QStringLiteral("DELETE FROM Z_GoodsUnits WHERE Autoid=?"), {a2});
    // Saving prices for a unit row that no longer exists is refused with the
    // deleted-by-another-user message.
    QCOMPARE(SaveUnitPrices(e).message,
             QStringLiteral("所选商品价格资料被其他用户删除，无法修改，请重新选择！"));
}

void TestGoods::agreementPricesWithRebate100()
{
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个", "盒:10", "箱:100"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个"});
    // One agreement row is added per unit of each goods, three for A1; the return value counts
    // rows added.
    QCOMPARE(AddAgreementGoods(QStringLiteral("K1"), {QStringLiteral("A1")}), 3);
    // Adding the same goods again adds nothing.
    QCOMPARE(AddAgreementGoods(QStringLiteral("K1"), {QStringLiteral("A1")}), 0);
    // New rows start at price 0 with a rebate of 100.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Oth_IOPrice WHERE Khnum='K1' AND "
                                  "LastOutRebate=100 AND LastOutPrice=0")),
             3);
    // The carton has no entry for another customer's sake only.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("DELETE FROM Oth_IOPrice WHERE Khnum='K1' AND Units='箱'"));
    // Price 3 on the base unit with the last argument true is propagated: 盒 gets 3 × 10 = 30.
    SetAgreementPrice(QStringLiteral("K1"), QStringLiteral("A1"), QStringLiteral("个"), 3, true);
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT LastOutPrice FROM Oth_IOPrice WHERE Khnum='K1' AND "
                                     "Units='盒'"))
                 .toDouble(),
             30.0);
    // Propagation updates existing rows and recreates none: the deleted carton row stays gone.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Oth_IOPrice WHERE Khnum='K1'")), 2);
    // A sales line takes the agreed price at full price.
    Engine::LastPriceRebate = 55;
    // The agreed price is returned and LastPriceRebate is overwritten with 100, replacing the 55
    // planted before.
    QCOMPARE(Engine::GetDefaultPrice(DmFrm->ADOConnMain, QStringLiteral("OUT"),
                                     QStringLiteral("K1"), QStringLiteral("A1"),
                                     QStringLiteral("盒"), 1),
             30.0);
    QCOMPARE(Engine::LastPriceRebate, 100.0);
    // A row written without its rebate reads as 100 too.
    MustExec(DmFrm->ADOConnMain,
             QStringLiteral("UPDATE Oth_IOPrice SET LastOutRebate=NULL WHERE Khnum='K1'"));
    Engine::GetDefaultPrice(DmFrm->ADOConnMain, QStringLiteral("OUT"), QStringLiteral("K1"),
                            QStringLiteral("A1"), QStringLiteral("个"), 1);
    QCOMPARE(Engine::LastPriceRebate, 100.0);
    // Deleting the 盒 row leaves 个 as the only unit listed for K1.
    QVERIFY(DeleteAgreementPrice(QStringLiteral("K1"), QStringLiteral("A1"), QStringLiteral("盒"))
                .done);
    QCOMPARE(codesOf(AgreementPriceSql(QStringLiteral("K1"), "00", {}), QStringLiteral("Units")),
             QStringList{"个"});
}

void TestGoods::agreementPriceNeedsEditRight()
{
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个"});
    AddAgreementGoods(QStringLiteral("K1"), {QStringLiteral("A1")});
    // An operator with UserMod 1 and a rights row for the agreement-price module.
    ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username, UserPsd, Usermodname, Usermod, Isstop)"
                           " VALUES ('czy1', '', '操作员', 1, 0)"));
    // IsEdit holds 'ㄨ' while every other right holds '√'; only the edit right differs.
    QVERIFY(ExecSql(QStringLiteral(
        "INSERT INTO Sys_UserMod (Username, Modtype, IsRun, Isadd, IsEdit, Isdel, Isfind, "
        "IsPrint, IsOut, IsIn, IsTabrow, Issh) VALUES ('czy1','goodspricexy','√','√','ㄨ','√',"
        "'√','√','√','√','√','√')")));
    PubState.Username = QStringLiteral("czy1");
    PubState.UserMod = 1;
    // RunAction returns false because the price change is refused for lack of the edit right.
    QVERIFY(!RunAction([] {
        SetAgreementPrice(QStringLiteral("K1"), QStringLiteral("A1"), QStringLiteral("个"), 9,
                          false);
    }));
    QCOMPARE(ui->lastInfo(), QStringLiteral("您无权操作该功能！"));
    // The refused change wrote no price 9.
    QCOMPARE(count(QStringLiteral("SELECT COUNT(*) FROM Oth_IOPrice WHERE LastOutPrice=9")), 0);
}

void TestGoods::agreementWindowAddsEditsAndDeletes()
{
    setOption(WsOpt::bit1, 1);
    addGoods(QStringLiteral("A1"), QStringLiteral("甲"), {"个", "箱:12"});
    addGoods(QStringLiteral("A2"), QStringLiteral("乙"), {"个"});
    QPointer<TZ_GoodsPriceXYfrm> w = OpenKhPriceList();
    w->Badd->click();
    // Adding without a customer is refused with an info message.
    QCOMPARE(ui->lastInfo(), QStringLiteral("请先选择一个客户！"));
    w->SetCustomer(QStringLiteral("K1"), QStringLiteral("客户一"));
    SetDialogRunner([](QDialog& d) {
        auto& f = static_cast<TSel_goodsfrm&>(d);
        // Ticking A1 and A2 in the picker adds A1's two units and A2's one unit, three rows.
        f.ADOQuery1->SetValue(0, QStringLiteral("Sel"), 1);
        f.ADOQuery1->SetValue(1, QStringLiteral("Sel"), 1);
        f.BtMore->click();
        return 1;
    });
    w->Badd->click();
    QCOMPARE(w->ADOQuery1->RecordCount(), 3);
    // The window consumes the picked codes and resets the count, so a later picker starts clean.
    QCOMPARE(PubState.SelCodeCount, 0);
    // A base price typed in the grid, the question answered OK.
    ui->answer(1);
    // Setting the base price 2 in the grid, with the question answered yes, writes 2 × 12 = 24 to
    // the box row in the database and in the grid.
    w->ADOQuery1->SetValue(0, QStringLiteral("LastOutPrice"), QStringLiteral("2"));
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain,
                      QStringLiteral("SELECT LastOutPrice FROM Oth_IOPrice WHERE Khnum='K1' AND "
                                     "Goodsnum='A1' AND Units='箱'"))
                 .toDouble(),
             24.0);
    QCOMPARE(w->ADOQuery1->Value(1, QStringLiteral("LastOutPrice")).toDouble(), 24.0);
    w->grid->SetCurrentRecord(2);
    ui->answer(1);
    w->Bdel->click();
    // The delete question names both the goods and the unit of the selected row.
    QCOMPARE(ui->texts(QStringLiteral("msgbox")).last(),
             QStringLiteral("确认删除商品:\"乙\" 单位：\"个\" 的客户协议价格吗?"));
    // Deleting 乙's 个 row leaves A1's two rows.
    QCOMPARE(w->ADOQuery1->RecordCount(), 2);
    w->close();
}

QTEST_MAIN(TestGoods)
#include "tst_goods.moc"
