/*
 * Tests PrintData on one shared test database: RoundHalfAway on its own, and Read and Layout for
 * each bill code. Bills are either saved through the engine or written straight into the tables by
 * insert(). initTestCase must run first: it installs the engine's SQL functions, opens the TestDb
 * and adds the master rows (goods, warehouses, supplier, customer, banks, department, employee)
 * that the reads join to, and cleanupTestCase releases the database. Because the cases share that
 * state, each writes bills under its own numbers, either fixed strings or newNumber(), and none
 * alters a master row. The checks cover which tables are bound, field names and positions, joined
 * names, line order, the splitting of lines into two tables, and rounding to the Decimals given.
 */
#include "Engine.h"
#include "PrintData.h"
#include "TestDb.h"

#include <QTest>
#include <cmath>

using namespace PrintData;

class TestPrintData : public QObject
{
    Q_OBJECT
private slots:
    void roundsHalfAwayFromZero_data();
    void roundsHalfAwayFromZero();

    void initTestCase();
    void cleanupTestCase();
    void everyTypeReadsAnEmptyOrUnknownNumber();
    void setsAndFieldsPerType_data();
    void setsAndFieldsPerType();
    void memberReceiptBindsNothing();
    void purchaseAndSalesBillsFromTheEngine();
    void generatedPaymentAndFundsTransfer();
    void transferLinesPrintTheOutWarehouse();
    void missingMasterRowsLeaveNamesEmpty();
    void linesComeInRowOrder();
    void productionKindMustMatch();
    void lineGroups_data();
    void lineGroups();
    void roundedColumns_data();
    void roundedColumns();

private:
    // Every read, insert and engine call in the cases goes through this one connection.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    void insert(const QString& table, const QVariantMap& cols);
    // A bill number no other case uses: the cases share one account set.
    QString newNumber() { return QStringLiteral("B-%1").arg(++m_numbers); }
    // Owns the test database for the whole run; cleanupTestCase resets it.
    std::unique_ptr<TestDb> t;
    // Counter behind newNumber; it starts at 0, so the first number is B-1.
    int m_numbers = 0;
    // Acting user for engine saves and approvals; its name is what the saved bills show as entmen.
    Engine::Actor who{QStringLiteral("Admin"), {}};
};

// The decimal figure, not its binary neighbour, decides: 1.005 and 2.675
// are just below the half in binary.
void TestPrintData::roundsHalfAwayFromZero_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("half up") << 2.5 << 0 << 3.0;
    QTest::newRow("negative half away") << -2.5 << 0 << -3.0;
    QTest::newRow("1.005 to 2") << 1.005 << 2 << 1.01;
    QTest::newRow("-1.005 to 2") << -1.005 << 2 << -1.01;
    QTest::newRow("2.675 to 2") << 2.675 << 2 << 2.68;
    QTest::newRow("0.285 to 2") << 0.285 << 2 << 0.29;
    QTest::newRow("below half") << 1.2344 << 3 << 1.234;
    // 9.995 to two places carries through both nines, so 9.99 plus the half becomes 10.00.
    QTest::newRow("carry over nines") << 9.995 << 2 << 10.0;
    QTest::newRow("carry into new digit") << 99.5 << 0 << 100.0;
    // A value with fewer digits than the requested places comes back unchanged.
    QTest::newRow("already short") << 1.2 << 4 << 1.2;
    QTest::newRow("whole number") << 42.0 << 2 << 42.0;
    // Exactly half of the last place, 0.00005 at four places, rounds up to 0.0001 rather than down
    // to zero.
    QTest::newRow("tiny to zero places") << 0.00005 << 4 << 0.0001;
    // 12345678.125 is exact in binary, and it must still round up to .13 with eight integer digits
    // in front.
    QTest::newRow("large amount") << 12345678.125 << 2 << 12345678.13;
    QTest::newRow("zero") << 0.0 << 2 << 0.0;
}

void TestPrintData::roundsHalfAwayFromZero()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    // QCOMPARE on doubles is fuzzy, so the result must match within Qt's tolerance, not bit for
    // bit.
    QCOMPARE(RoundHalfAway(value, decimals), expected);
}

// One account set for every case (building one is slow on a server); each
// case writes bills of its own numbers and changes no master row.
void TestPrintData::initTestCase()
{
    Engine::InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    // Sets the stat and current dates in Sys_Setup row 1, then adds two goods, each with a single
    // base unit of factor 1, two warehouses, a supplier, a customer, two bank accounts, and a
    // department with one employee. GS00002 has no spec or brand. The cases join on these numbers.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01' "
        "WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, spec, Goodssortname, Units, Pinpai, Hstypenum) "
        "VALUES ('GS00001', '螺丝', 'M6', '五金', '个', '恒力', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 0, "
        "'个', 1)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) "
        "VALUES ('GS00002', '扳手', '把', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00002', 0, "
        "'把', 1)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00001', '一号库', 0)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00002', '二号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, Gyssortname) VALUES ('SP00001', '甲供应商', '本地')",
        "INSERT INTO Z_Kh (khnum, khname, khsortname) VALUES ('KH00001', '乙客户', '零售')",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00001', '基本户', "
        "1000, 1000)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00002', '备用金', "
        "0, "
        "0)",
        "INSERT INTO Z_Bm (bmnum, bmname) VALUES ('BM001', '采购部')",
        "INSERT INTO Z_Yg (ygnum, ygname, bmnum) VALUES ('YG001', '张三', 'BM001')",
    };
    // Each statement is its own failure message, so a failing setup names its SQL.
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
}

void TestPrintData::cleanupTestCase()
{
    t.reset();
}

// Table and column names come from the tests' own texts; values are bound.
void TestPrintData::insert(const QString& table, const QVariantMap& cols)
{
    // The columns, placeholders and binds are built in one pass over the map, in its key order, so
    // each name lines up with its value.
    QStringList names, marks;
    Binds binds;
    for (auto it = cols.begin(); it != cols.end(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        binds << it.value();
    }
    MustExec(db(),
             QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
             binds);
}

// Builds a goods line in one unit with factor 1, so the basic quantity and price equal the given
// ones and Unitsum is quan × price. For example, goodsLine("GS00002", 2, 25.5, "CK00002") has
// Unitsum 51, as checked later. The warehouse defaults to CK00001.
static QVariantMap goodsLine(const char* goods, double quan, double price,
                             const char* ck = "CK00001")
{
    return {{"Goodsnum", goods},  {"Cknum", ck},        {"Units", "个"},
            {"BasicUnits", "个"}, {"Fzsf", 1},          {"Quantity", quan},
            {"Price", price},     {"UnitPrice", price}, {"Unitsum", quan * price},
            {"BasicQuan", quan},  {"BasicPrice", price}};
}

// Every query is valid on both back ends; a number that matches nothing
// gives the type's sets with their fields and no rows.
void TestPrintData::everyTypeReadsAnEmptyOrUnknownNumber()
{
    const QStringList codes = BillCodes();
    // The number of bill codes is fixed at 26, so adding or dropping a type means changing this
    // count.
    QCOMPARE(codes.size(), 26);
    for (const QString& code : codes) {
        QVERIFY2(Engine::FindBillType(code), qPrintable(code));
        QVERIFY2(!TemplateBaseName(code).isEmpty(), qPrintable(code));
        // Tries both an empty number and one that matches no bill.
        for (const QString& number : {QString(), QStringLiteral("NO-SUCH-BILL")}) {
            BillData d;
            try {
                d = Read(db(), code, number, Decimals{});
            } catch (const DbError& e) {
                QFAIL(qPrintable(code + QStringLiteral(": ") + e.error.text() + e.sql));
            }
            QCOMPARE(d.code, code);
            QVERIFY(d.main.bound);
            // Billnum is the first main field for every type.
            QCOMPARE(d.main.fields.value(0), QStringLiteral("Billnum"));
            QVERIFY(d.main.rows.empty());
            QVERIFY(d.list.rows.empty());
            QVERIFY(d.list2.rows.empty());
            // The detail table has fields exactly when it is bound.
            QCOMPARE(d.list.fields.isEmpty(), !d.list.bound);
        }
    }
}

void TestPrintData::setsAndFieldsPerType_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("hasLines");
    QTest::addColumn<bool>("hasLines2");
    // Field counts of the three sets, then fields that must stand in a given
    // place ("set:index:name"; index -1 means "not there").
    QTest::addColumn<QList<int>>("counts");
    QTest::addColumn<QStringList>("places");
    // "list:14:Quantity" asks that list.fields[14] be Quantity, and "list:-1:cknum" asks that
    // FieldIndex find no cknum.
    QTest::newRow("XSDD") << "XSDD" << true << false << QList<int>{23, 29, 0}
                          << QStringList{"list:14:Quantity", "list:-1:cknum", "list:-1:Makedate",
                                         "main:16:bankname"};
    QTest::newRow("XSCK") << "XSCK" << true << false << QList<int>{30, 33, 0}
                          << QStringList{"main:4:khname",  "main:5:khsortname", "list:14:cknum",
                                         "list:15:ckname", "list:18:Quantity",  "list:32:Custum4"};
    QTest::newRow("CGDD") << "CGDD" << true << false << QList<int>{22, 29, 0}
                          << QStringList{"main:15:bankname", "main:3:gysname"};
    QTest::newRow("CGRK") << "CGRK" << true << false << QList<int>{26, 34, 0}
                          << QStringList{"list:17:Makedate", "list:18:oldbillnum",
                                         "list:19:Quantity", "main:19:bankname"};
    QTest::newRow("WTDX") << "WTDX" << true << false << QList<int>{19, 29, 0}
                          << QStringList{"list:-1:Rebate", "list:-1:Taxsum"};
    QTest::newRow("STRK") << "STRK" << true << false << QList<int>{19, 29, 0}
                          << QStringList{"main:2:StBilltype"};
    QTest::newRow("QTCK") << "QTCK" << true << false << QList<int>{21, 24, 0}
                          << QStringList{"main:3:gysnum", "main:7:khname"};
    QTest::newRow("CKDB") << "CKDB" << true << false << QList<int>{20, 26, 0}
                          << QStringList{"main:8:inckname", "list:18:Inprice", "list:19:Inunitsum",
                                         "list:20:Quantity"};
    QTest::newRow("CKPD") << "CKPD" << true << false << QList<int>{19, 28, 0}
                          << QStringList{"list:21:Pdquan", "list:24:MoreUnitsum"};
    QTest::newRow("SPTJ") << "SPTJ" << true << false << QList<int>{18, 27, 0}
                          << QStringList{"list:21:NewPrice", "list:23:Moresum"};
    // ZZCX and ZJHX are the only rows with a bound second detail table.
    QTest::newRow("ZZCX") << "ZZCX" << true << true << QList<int>{18, 24, 24}
                          << QStringList{"main:3:OthBilltypenum", "list2:0:Goodsnum"};
    QTest::newRow("XSSK") << "XSSK" << true << false << QList<int>{20, 10, 0}
                          << QStringList{"list:5:YesGet", "list:8:ThisGet", "list:9:rem"};
    QTest::newRow("CGFK") << "CGFK" << true << false << QList<int>{20, 10, 0}
                          << QStringList{"list:7:oldYhSum", "main:18:paysum"};
    QTest::newRow("QTSK") << "QTSK" << true << false << QList<int>{19, 3, 0}
                          << QStringList{"main:3:Khname", "list:0:Getitems"};
    QTest::newRow("FARE") << "FARE" << true << false << QList<int>{15, 3, 0}
                          << QStringList{"list:0:fareitems"};
    // ZJDB and ZJTZ have no lines at all: the list table is unbound and has no fields.
    QTest::newRow("ZJDB") << "ZJDB" << false << false << QList<int>{17, 0, 0}
                          << QStringList{"main:5:inbankname", "main:16:dbsum"};
    QTest::newRow("ZJTZ") << "ZJTZ" << false << false << QList<int>{16, 0, 0}
                          << QStringList{"main:15:tzsum"};
    // oldyhsum is absent from list but sits at place 7 of list2.
    QTest::newRow("ZJHX") << "ZJHX" << true << true << QList<int>{21, 9, 10}
                          << QStringList{"list:-1:oldyhsum", "list2:7:oldyhsum", "list2:8:ThisHx"};
}

void TestPrintData::setsAndFieldsPerType()
{
    QFETCH(QString, code);
    QFETCH(bool, hasLines);
    QFETCH(bool, hasLines2);
    QFETCH(QList<int>, counts);
    QFETCH(QStringList, places);
    const BillData d = Layout(code);
    QVERIFY(d.main.bound);
    QCOMPARE(d.list.bound, hasLines);
    QCOMPARE(d.list2.bound, hasLines2);
    QCOMPARE(d.main.alias, QStringLiteral("主项数据"));
    QCOMPARE(d.list.alias, QStringLiteral("明细数据"));
    QCOMPARE(d.list2.alias, QStringLiteral("明细数据2"));
    QCOMPARE(d.main.fields.size(), counts[0]);
    QCOMPARE(d.list.fields.size(), counts[1]);
    QCOMPARE(d.list2.fields.size(), counts[2]);
    for (const QString& p : places) {
        const QStringList parts = p.split(QLatin1Char(':'));
        // Any prefix other than main or list selects list2.
        const Table& set = parts[0] == "main" ? d.main : parts[0] == "list" ? d.list : d.list2;
        const int at = parts[1].toInt();
        // Names are delivered as spelled (a template matches them without
        // regard to case, but the designer shows them).
        if (at < 0)
            QVERIFY2(set.FieldIndex(parts[2]) < 0, qPrintable(p));
        else
            QVERIFY2(set.fields.value(at) == parts[2],
                     qPrintable(p + " got " + set.fields.value(at)));
    }
}

void TestPrintData::memberReceiptBindsNothing()
{
    // HYGL, an unknown code and an empty code all give a result with nothing bound and no rows,
    // and none of them may throw.
    for (const QString& code : {QStringLiteral("HYGL"), QStringLiteral("XXXX"), QString()}) {
        const BillData d = Read(db(), code, QStringLiteral("ANY"), Decimals{});
        QVERIFY(!d.main.bound && !d.list.bound && !d.list2.bound);
        QVERIFY(d.main.fields.isEmpty() && d.main.rows.empty());
    }
    // HYGL still has a template name even though it binds no tables.
    QCOMPARE(TemplateBaseName(QStringLiteral("HYGL")), QStringLiteral("HYPrint"));
    QCOMPARE(TemplateBaseName(QStringLiteral("CGRK")), QStringLiteral("GoodsIn"));
    QVERIFY(TemplateBaseName(QStringLiteral("XXXX")).isEmpty());
}

// Saves and approves a purchase receipt through the engine, then reads it with two places for each
// kind. Totsum is 3 × 10 + 2 × 25.5 = 81.
void TestPrintData::purchaseAndSalesBillsFromTheEngine()
{
    Engine::Bill in{QStringLiteral("CGRK"),
                    {},
                    {{"Billdate", "2024-01-05"},
                     {"InBilltype", "采购入库"},
                     {"InBilltypenum", 0},
                     {"GysNum", "SP00001"},
                     {"Ygnum", "YG001"},
                     {"Bmnum", "BM001"},
                     {"Zy", "first delivery"}},
                    {goodsLine("GS00001", 3, 10), goodsLine("GS00002", 2, 25.5, "CK00002")}};
    QVERIFY(Engine::SaveBill(db(), in, who).ok);
    QVERIFY(Engine::ApproveBill(db(), "CGRK", in.billnum, who).ok);

    const BillData r = Read(db(), "CGRK", in.billnum, Decimals{2, 2, 2});
    QCOMPARE(r.billnum, in.billnum);
    QCOMPARE(int(r.main.rows.size()), 1);
    QCOMPARE(r.main.Value(0, "Billnum").toString(), in.billnum);
    // Billdate comes back as a QDate, not the text it was saved as.
    QCOMPARE(r.main.Value(0, "Billdate"), QVariant(QDate(2024, 1, 5)));
    QCOMPARE(r.main.Value(0, "gysname").toString(), QStringLiteral("甲供应商"));
    QCOMPARE(r.main.Value(0, "gyssortname").toString(), QStringLiteral("本地"));
    QCOMPARE(r.main.Value(0, "ygname").toString(), QStringLiteral("张三"));
    QCOMPARE(r.main.Value(0, "bmname").toString(), QStringLiteral("采购部"));
    QCOMPARE(r.main.Value(0, "bankname").toString(), QString()); // no account on the bill
    QCOMPARE(r.main.Value(0, "zy").toString(), QStringLiteral("first delivery"));
    QCOMPARE(r.main.Value(0, "Totsum").toDouble(), 81.0);
    // entmen is the acting user's name.
    QCOMPARE(r.main.Value(0, "entmen").toString(), QStringLiteral("Admin"));
    QCOMPARE(int(r.list.rows.size()), 2);
    QCOMPARE(r.list.Value(0, "Goodsname").toString(), QStringLiteral("螺丝"));
    QCOMPARE(r.list.Value(0, "spec").toString(), QStringLiteral("M6"));
    QCOMPARE(r.list.Value(0, "goodsSortname").toString(), QStringLiteral("五金"));
    QCOMPARE(r.list.Value(0, "pinpai").toString(), QStringLiteral("恒力"));
    QCOMPARE(r.list.Value(0, "ckname").toString(), QStringLiteral("一号库"));
    // Each line joins its own warehouse: the second line was saved against CK00002.
    QCOMPARE(r.list.Value(1, "ckname").toString(), QStringLiteral("二号库"));
    QCOMPARE(r.list.Value(1, "Unitsum").toDouble(), 51.0);
    QCOMPARE(r.list.Value(1, "Price").toDouble(), 25.5);

    // This sales issue is saved but never approved, and Read still finds it.
    Engine::Bill out{QStringLiteral("XSCK"),
                     {},
                     {{"Billdate", "2024-01-06"},
                      {"OutBilltype", "销售出库"},
                      {"OutBilltypenum", 0},
                      {"KhNum", "KH00001"},
                      {"Ygnum", "YG001"}},
                     {goodsLine("GS00001", 2, 15)}};
    QVERIFY(Engine::SaveBill(db(), out, who).ok);
    const BillData s = Read(db(), "XSCK", out.billnum, Decimals{});
    QCOMPARE(s.main.Value(0, "khname").toString(), QStringLiteral("乙客户"));
    QCOMPARE(s.main.Value(0, "khsortname").toString(), QStringLiteral("零售"));
    QCOMPARE(s.main.Value(0, "outbilltype").toString(), QStringLiteral("销售出库"));
    // Quansum is 2 for the single line of quantity 2.
    QCOMPARE(s.main.Value(0, "Quansum").toDouble(), 2.0);
    QCOMPARE(int(s.list.rows.size()), 1);
    // The line amount is 2 × 15 = 30.
    QCOMPARE(s.list.Value(0, "Unitsum").toDouble(), 30.0);
    // Another type's number gives nothing.
    QVERIFY(Read(db(), "XSCK", in.billnum, Decimals{}).main.rows.empty());
}

// Approving a receipt with a paid amount and a bank account makes the engine create a payment
// bill. Its number is read back from BillPayNum on the receipt header.
void TestPrintData::generatedPaymentAndFundsTransfer()
{
    Engine::Bill in{QStringLiteral("CGRK"),
                    {},
                    {{"Billdate", "2024-01-05"},
                     {"InBilltype", "采购入库"},
                     {"InBilltypenum", 0},
                     {"GysNum", "SP00001"},
                     {"PaySum", 30},
                     {"Banknum", "BK00001"}},
                    {goodsLine("GS00001", 5, 10)}};
    QVERIFY(Engine::SaveBill(db(), in, who).ok);
    QVERIFY(Engine::ApproveBill(db(), "CGRK", in.billnum, who).ok);
    const QString pay =
        ScalarOn(db(), "SELECT BillPayNum FROM B_GoodsIn WHERE Billnum = ?", {in.billnum})
            .toString();
    const BillData p = Read(db(), "CGFK", pay, Decimals{});
    QCOMPARE(int(p.main.rows.size()), 1);
    QCOMPARE(p.main.Value(0, "gysname").toString(), QStringLiteral("甲供应商"));
    QCOMPARE(p.main.Value(0, "bankname").toString(), QStringLiteral("基本户"));
    QCOMPARE(p.main.Value(0, "paysum").toDouble(), 30.0);
    QCOMPARE(int(p.list.rows.size()), 1);
    // The payment line points back to the receipt by its number and its date.
    QCOMPARE(p.list.Value(0, "oldbillnum").toString(), in.billnum);
    QCOMPARE(p.list.Value(0, "Thispay").toDouble(), 30.0);
    QCOMPARE(p.list.Value(0, "oldbilldate"), QVariant(QDate(2024, 1, 5)));

    // A funds transfer is header only, and both bank names come from the two account numbers on
    // it.
    Engine::Bill b{QStringLiteral("ZJDB"),
                   {},
                   {{"Billdate", "2024-01-08"},
                    {"DBSum", 300},
                    {"Banknum", "BK00001"},
                    {"inBanknum", "BK00002"}},
                   {}};
    const Engine::Outcome o = Engine::SaveBill(db(), b, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    const BillData z = Read(db(), "ZJDB", b.billnum, Decimals{});
    QCOMPARE(int(z.main.rows.size()), 1);
    QCOMPARE(z.main.Value(0, "bankname").toString(), QStringLiteral("基本户"));
    QCOMPARE(z.main.Value(0, "inbankname").toString(), QStringLiteral("备用金"));
    QCOMPARE(z.main.Value(0, "dbsum").toDouble(), 300.0);
    QVERIFY(!z.list.bound && !z.list2.bound);
}

// Stock is first received into CK00001 through an approved receipt, so the transfer below has
// goods to move.
void TestPrintData::transferLinesPrintTheOutWarehouse()
{
    Engine::Bill in{QStringLiteral("CGRK"),
                    {},
                    {{"Billdate", "2024-01-05"},
                     {"InBilltype", "采购入库"},
                     {"InBilltypenum", 0},
                     {"GysNum", "SP00001"}},
                    {goodsLine("GS00001", 5, 10)}};
    QVERIFY(Engine::SaveBill(db(), in, who).ok);
    QVERIFY(Engine::ApproveBill(db(), "CGRK", in.billnum, who).ok);
    QVariantMap line = goodsLine("GS00001", 4, 10);
    // The transfer line is saved without a warehouse, yet the read line shows CK00001, the
    // header's out warehouse.
    line.remove("Cknum");
    // The in-side figures carry more places than Decimals{2, 2, 2} keeps, which shows whether they
    // get rounded.
    line.insert("InPrice", 10.123456);
    line.insert("InBasicPrice", 10);
    line.insert("InUnitsum", 40.4938);
    Engine::Bill b{QStringLiteral("CKDB"),
                   {},
                   {{"Billdate", "2024-01-07"},
                    {"Othbilltype", "同价调拨"},
                    {"Othbilltypenum", 0},
                    {"Cknum", "CK00001"},
                    {"Incknum", "CK00002"}},
                   {line}};
    const Engine::Outcome o = Engine::SaveBill(db(), b, who);
    QVERIFY2(o.ok, qPrintable(o.message));
    const BillData d = Read(db(), "CKDB", b.billnum, Decimals{2, 2, 2});
    QCOMPARE(d.main.Value(0, "ckname").toString(), QStringLiteral("一号库"));
    QCOMPARE(d.main.Value(0, "inckname").toString(), QStringLiteral("二号库"));
    QCOMPARE(int(d.list.rows.size()), 1);
    QCOMPARE(d.list.Value(0, "cknum").toString(), QStringLiteral("CK00001"));
    QCOMPARE(d.list.Value(0, "ckname").toString(), QStringLiteral("一号库"));
    // The in-side figures are delivered as stored.
    QCOMPARE(d.list.Value(0, "Inprice").toDouble(), 10.123456);
    QCOMPARE(d.list.Value(0, "Inunitsum").toDouble(), 40.4938);
}

void TestPrintData::missingMasterRowsLeaveNamesEmpty()
{
    // The header and lines are written directly, with numbers that match no master row, apart from
    // the second line's goods and warehouse.
    insert("B_GoodsOut", {{"Billnum", "XSCK-1"},
                          {"Billdate", "2024-01-09"},
                          {"KhNum", "KH-GONE"},
                          {"Ygnum", "YG-GONE"},
                          {"Bmnum", "BM-GONE"},
                          {"Banknum", "BK-GONE"}});
    insert("B_GoodsOutList", {{"Billnum", "XSCK-1"},
                              {"Rownum", 1},
                              {"Goodsnum", "GS-GONE"},
                              {"Cknum", "CK-GONE"},
                              {"Batchnum", ""},
                              {"Quantity", 1}});
    insert("B_GoodsOutList", {{"Billnum", "XSCK-1"},
                              {"Rownum", 2},
                              {"Goodsnum", "GS00001"},
                              {"Cknum", "CK00001"},
                              {"Batchnum", ""},
                              {"Quantity", 2}});
    const BillData d = Read(db(), "XSCK", "XSCK-1", Decimals{});
    QCOMPARE(int(d.main.rows.size()), 1);
    // The joined names of missing masters must be empty strings, not invalid variants, since
    // QVariant(QString()) differs from QVariant().
    for (const char* f : {"khname", "khsortname", "ygname", "bmname", "bankname"}) {
        QCOMPARE(d.main.Value(0, f), QVariant(QString()));
    }
    // The stored number itself still comes through unchanged.
    QCOMPARE(d.main.Value(0, "khnum").toString(), QStringLiteral("KH-GONE"));
    QCOMPARE(int(d.list.rows.size()), 2);
    QCOMPARE(d.list.Value(0, "Goodsname"), QVariant(QString()));
    QCOMPARE(d.list.Value(0, "ckname"), QVariant(QString()));
    QCOMPARE(d.list.Value(0, "Goodsnum").toString(), QStringLiteral("GS-GONE"));
    // The second line, whose masters exist, is still joined normally.
    QCOMPARE(d.list.Value(1, "Goodsname").toString(), QStringLiteral("螺丝"));
    // A date never given stays empty.
    QVERIFY(!d.main.Value(0, "shdate").isValid());
    // An unset date is an invalid variant, unlike the empty strings of missing names.
    QVERIFY(!d.list.Value(0, "Makedate").isValid());
}

void TestPrintData::linesComeInRowOrder()
{
    // Lines are stored in the order 3, 1, 2, with Rem set to each line's row number, so Rem shows
    // the order in which lines are delivered.
    insert("B_CkOthIn", {{"Billnum", "QTRK-1"}, {"Billdate", "2024-01-09"}});
    for (int row : {3, 1, 2})
        insert("B_CkOthInList", {{"Billnum", "QTRK-1"},
                                 {"Rownum", row},
                                 {"Goodsnum", "GS00001"},
                                 {"Cknum", "CK00001"},
                                 {"Batchnum", ""},
                                 {"Rem", QString::number(row)}});
    // Another bill's lines stay out.
    insert("B_CkOthInList", {{"Billnum", "QTRK-2"},
                             {"Rownum", 0},
                             {"Goodsnum", "GS00001"},
                             {"Cknum", "CK00001"},
                             {"Batchnum", ""}});
    const BillData d = Read(db(), "QTRK", "QTRK-1", Decimals{});
    QStringList order;
    for (int i = 0; i < int(d.list.rows.size()); ++i)
        order << d.list.Value(i, "rem").toString();
    // The braced list is wrapped in parentheses so that its commas do not split the macro
    // arguments.
    QCOMPARE(order, (QStringList{"1", "2", "3"}));
}

// One production table holds both kinds, told apart by Billtype. A row stored as OUT reads as
// SCLL, while CPRK finds no rows yet keeps its sets bound.
void TestPrintData::productionKindMustMatch()
{
    insert("B_CkMakeIO", {{"Billnum", "SCLL-1"}, {"Billdate", "2024-01-09"}, {"Billtype", "OUT"}});
    insert("B_CkMakeIOList", {{"Billnum", "SCLL-1"},
                              {"Rownum", 1},
                              {"Goodsnum", "GS00001"},
                              {"Cknum", "CK00001"},
                              {"Batchnum", ""}});
    const BillData out = Read(db(), "SCLL", "SCLL-1", Decimals{});
    QCOMPARE(int(out.main.rows.size()), 1);
    QCOMPARE(int(out.list.rows.size()), 1);
    const BillData in = Read(db(), "CPRK", "SCLL-1", Decimals{});
    QVERIFY(in.main.rows.empty());
    QVERIFY(in.list.rows.empty());
    QVERIFY(in.list.bound);
}

void TestPrintData::lineGroups_data()
{
    QTest::addColumn<QString>("code");
    // Each stored line's Rem is its 1-based row number, so list and list2 name the rows that reach
    // each table.
    QTest::addColumn<QList<int>>("tabtypes"); // of the stored lines, by row
    QTest::addColumn<QStringList>("list");    // Rem of the lines delivered
    QTest::addColumn<QStringList>("list2");
    // Assembly: the product first, then the components.
    QTest::newRow("ZZCX both") << "ZZCX" << QList<int>{2, 1, 2} << QStringList{"2"}
                               << QStringList{"1", "3"};
    // For ZZCX, Tabtype 1 goes to list and Tabtype 2 to list2: types 2, 1, 2 put row 2 in list and
    // rows 1 and 3 in list2. With only a Tabtype 1 line, list2 is bound but empty.
    QTest::newRow("ZZCX product only")
        << "ZZCX" << QList<int>{1} << QStringList{"1"} << QStringList{};
    // Write-off: the bills written off first, then the advances used.
    QTest::newRow("ZJHX both") << "ZJHX" << QList<int>{1, 2, 2} << QStringList{"2", "3"}
                               << QStringList{"1"};
    // ZJHX splits the other way: Tabtype 2 goes to list and Tabtype 1 to list2, so types 1, 2, 2
    // give list rows 2 and 3 and list2 row 1.
    QTest::newRow("ZJHX no advances")
        << "ZJHX" << QList<int>{2} << QStringList{"1"} << QStringList{};
}

void TestPrintData::lineGroups()
{
    QFETCH(QString, code);
    QFETCH(QList<int>, tabtypes);
    QFETCH(QStringList, list);
    QFETCH(QStringList, list2);
    const Engine::BillType* bt = Engine::FindBillType(code);
    const QString n = newNumber();
    // The header and lines go into the tables that the engine's bill type names, under a fresh
    // number.
    insert(bt->header, {{"Billnum", n}, {"Billdate", "2024-01-09"}});
    for (int i = 0; i < tabtypes.size(); ++i) {
        QVariantMap line{{"Billnum", n},
                         {"Rownum", i + 1},
                         {"Tabtype", tabtypes[i]},
                         {"Rem", QString::number(i + 1)}};
        // Only ZZCX lines are goods lines, which need goods, warehouse and batch.
        if (code == "ZZCX")
            line.insert({{"Goodsnum", "GS00001"}, {"Cknum", "CK00001"}, {"Batchnum", ""}});
        insert(bt->lines, line);
    }
    const BillData d = Read(db(), code, n, Decimals{});
    auto rems = [](const Table& t) {
        QStringList r;
        for (int i = 0; i < int(t.rows.size()); ++i)
            r << t.Value(i, "rem").toString();
        return r;
    };
    QVERIFY(d.list.bound && d.list2.bound);
    QCOMPARE(rems(d.list), list);
    QCOMPARE(rems(d.list2), list2);
}

void TestPrintData::roundedColumns_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("inLine");    // the column is a line column
    QTest::addColumn<QString>("column"); // stored column
    QTest::addColumn<QString>("field");  // delivered field
    QTest::addColumn<double>("stored");
    QTest::addColumn<QList<int>>("decimals"); // quan, price, sum
    QTest::addColumn<double>("expected");
    // qps means whole quantities, four-place prices and two-place amounts.
    const QList<int> qps{0, 4, 2};
    QTest::newRow("quantity to whole") << "CGRK" << true << "Quantity"
                                       << "Quantity" << 2.5 << qps << 3.0;
    QTest::newRow("negative quantity") << "CGRK" << true << "Quantity"
                                       << "Quantity" << -2.5 << qps << -3.0;
    QTest::newRow("price to 4") << "CGRK" << true << "Price"
                                << "Price" << 1.23455 << qps << 1.2346;
    QTest::newRow("unit price to 4") << "CGRK" << true << "UnitPrice"
                                     << "UnitPrice" << 0.00005 << qps << 0.0001;
    QTest::newRow("amount 1.005") << "CGRK" << true << "Unitsum"
                                  << "Unitsum" << 1.005 << qps << 1.01;
    // -0.004 to two places must come back as plain 0; the signbit check rejects -0.0.
    QTest::newRow("small negative amount") << "CGRK" << true << "Unitsum"
                                           << "Unitsum" << -0.004 << qps << 0.0;
    // BasicQuan follows the amount places (2), not the quantity places (3): 2.675 becomes 2.68.
    QTest::newRow("base quantity to amount decimals")
        << "CGRK" << true << "BasicQuan"
        << "Basicquan" << 2.675 << QList<int>{3, 4, 2} << 2.68;
    QTest::newRow("base price to amount decimals") << "CGRK" << true << "BasicPrice"
                                                   << "BasicPrice" << 1.125 << qps << 1.13;
    // Rebate is delivered unrounded.
    QTest::newRow("rebate as stored") << "CGRK" << true << "Rebate"
                                      << "Rebate" << 99.999 << qps << 99.999;
    QTest::newRow("header quantity") << "CGRK" << false << "QuanSum"
                                     << "Quansum" << 0.5 << qps << 1.0;
    QTest::newRow("header amount") << "CGRK" << false << "TotSum"
                                   << "Totsum" << -10.005 << qps << -10.01;
    // For XSSK, YesGet follows the price places (2), while NoGet below follows the amount places
    // (0): 10.5 becomes 11.
    QTest::newRow("received to price decimals")
        << "XSSK" << true << "YesGet"
        << "YesGet" << 10.125 << QList<int>{0, 2, 0} << 10.13;
    QTest::newRow("not received to amount decimals")
        << "XSSK" << true << "NoGet"
        << "NoGet" << 10.5 << QList<int>{0, 2, 0} << 11.0;
    QTest::newRow("paid rebate to price decimals")
        << "CGFK" << true << "OldYhSum"
        << "oldYhSum" << 0.555 << QList<int>{0, 2, 4} << 0.56;
    // For CKPD, the counted quantity follows the amount places: at three places, 1.2345 becomes
    // 1.235.
    QTest::newRow("counted quantity to amount decimals")
        << "CKPD" << true << "PdQuan"
        << "Pdquan" << 1.2345 << QList<int>{0, 4, 3} << 1.235;
    QTest::newRow("counted total to amount decimals")
        << "CKPD" << false << "PdQuanSum"
        << "Pdquansum" << 7.25 << QList<int>{0, 4, 1} << 7.3;
    QTest::newRow("new price to amount decimals")
        << "SPTJ" << true << "NewPrice"
        << "NewPrice" << 3.14159 << QList<int>{2, 4, 2} << 3.14;
    // The transfer's in price is delivered as stored, matching transferLinesPrintTheOutWarehouse.
    QTest::newRow("transfer in price as stored") << "CKDB" << true << "InPrice"
                                                 << "Inprice" << 1.23456 << qps << 1.23456;
    // For ZJHX the line is stored with Tabtype 1 and read from list2.
    QTest::newRow("advance rebate to amount decimals") << "ZJHX" << true << "OldYhSum"
                                                       << "oldyhsum" << -0.125 << qps << -0.13;
    QTest::newRow("transfer amount") << "ZJDB" << false << "DBSum"
                                     << "dbsum" << 100.005 << qps << 100.01;
    QTest::newRow("other payment line") << "QTFK" << true << "Unitsum"
                                        << "Unitsum" << 0.125 << QList<int>{0, 0, 2} << 0.13;
}

void TestPrintData::roundedColumns()
{
    QFETCH(QString, code);
    QFETCH(bool, inLine);
    QFETCH(QString, column);
    QFETCH(QString, field);
    QFETCH(double, stored);
    QFETCH(QList<int>, decimals);
    QFETCH(double, expected);
    const Engine::BillType* bt = Engine::FindBillType(code);
    const QString n = newNumber();
    QVariantMap header{{"Billnum", n}, {"Billdate", "2024-01-09"}};
    QVariantMap line{{"Billnum", n}, {"Rownum", 1}};
    // Funds lines get no goods or batch; every other line does.
    if (bt->family != Engine::Family::Funds)
        line.insert({{"Goodsnum", "GS00001"}, {"Batchnum", ""}});
    // Only CGRK and CKPD lines get a warehouse.
    if (code == "CGRK" || code == "CKPD")
        line.insert("Cknum", "CK00001");
    // Tabtype 1 sends the ZJHX line to list2, which is where the check reads it.
    if (code == "ZJHX")
        line.insert("Tabtype", 1);
    (inLine ? line : header).insert(column, stored);
    insert(bt->header, header);
    // Types without a lines table, such as ZJDB, get only a header.
    if (bt->lines)
        insert(bt->lines, line);

    const BillData d = Read(db(), code, n, Decimals{decimals[0], decimals[1], decimals[2]});
    // For ZJHX, list2 is used only for a line column; a header column still reads main.
    const Table& set = code == "ZJHX" ? d.list2 : inLine ? d.list : d.main;
    const Table& read = inLine ? set : d.main;
    QCOMPARE(int(read.rows.size()), 1);
    const QVariant v = read.Value(0, field);
    // The value must come back as a double, whatever the stored column type.
    QCOMPARE(v.typeId(), int(QMetaType::Double));
    QCOMPARE(v.toDouble(), expected);
    // -0.0 compares equal to 0.0, so signbit is what catches a negative zero, as in the -0.004
    // row.
    QVERIFY2(!std::signbit(v.toDouble()) || expected < 0, "negative zero");
}

QTEST_GUILESS_MAIN(TestPrintData)
#include "tst_printdata.moc"
