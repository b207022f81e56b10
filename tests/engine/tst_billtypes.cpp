/*
 * Pins the engine's bill-type table and the lookups built on it. DescribeBillTypes prints one line
 * per type, and the test compares that text with the fixed listing in kExpected. It also checks
 * that FindBillType returns each type's own table entry for its exact code, and nothing for any
 * other text. For the six trade bills that carry money, it checks which funds bill that money
 * becomes. The slots read only the engine's table, share no state and can run in any order.
 */
#include "BillTypes.h"

#include <QTest>

using namespace Engine;

// What each bill type does is read from one table. The table is printed
// here in full, so that a change to any type's behaviour shows as a
// changed line and is made on purpose.
class TestBillTypes : public QObject
{
    Q_OBJECT
private slots:
    void tableIsAsExpected();
    void everyTypeFoundByItsCode();
    void moneyBillsOfTradeBills_data();
    void moneyBillsOfTradeBills();
};

namespace {
// One string per bill type, in the order DescribeBillTypes prints them. The adjacent literals of
// an entry join into one line, so each entry must match one printed line character for character.
// Field names, spellings and letter case are copied as printed: money=PaySum/BillPaynum on CGDD
// and PaySum/BillPayNum on CGRK are two different expected texts. Exactly six entries have a money
// field other than -/-, which moneyBillsOfTradeBills counts.
const char* const kExpected[] = {
    "CGDD Trade header=B_GoodsInDD lines=B_GoodsInDDList sub=-/- partner=Supplier order=1 "
    "stockSub=every money=PaySum/BillPaynum stock=None negative=0 costFromLine=0 lineSide=Single "
    "source=None saleCost=None batchInStock=- walk=None outPriceIsCost=0 writeBack=None settles=0",
    "CGRK Trade header=B_GoodsIn lines=B_GoodsInList sub=InBilltypenum/InBilltype partner=Supplier "
    "order=0 stockSub=0 money=PaySum/BillPayNum stock=In negative=0 costFromLine=0 lineSide=Single "
    "source=Always saleCost=None batchInStock=- walk=In outPriceIsCost=0 writeBack=None settles=0",
    "CGTH Trade header=B_GoodsInBack lines=B_GoodsInBackList sub=-/- partner=Supplier order=0 "
    "stockSub=every money=PaySum/BillPayNum stock=In negative=1 costFromLine=0 lineSide=Single "
    "source=Always saleCost=None batchInStock=every walk=In outPriceIsCost=0 writeBack=None "
    "settles=0",
    "STRK Trade header=B_GoodsInST lines=B_GoodsInSTList sub=STBilltypenum/STbilltype "
    "partner=Supplier order=0 stockSub=every money=-/- stock=In negative=0 costFromLine=0 "
    "lineSide=ReturnSubtype source=ReturnSide saleCost=None batchInStock=- walk=In "
    "outPriceIsCost=0 writeBack=None settles=0",
    "XSDD Trade header=B_GoodsOutDD lines=B_GoodsOutDDList sub=-/- partner=Customer order=1 "
    "stockSub=every money=GetSum/BillGetnum stock=None negative=0 costFromLine=0 lineSide=Single "
    "source=None saleCost=None batchInStock=- walk=None outPriceIsCost=0 writeBack=None settles=0",
    "XSCK Trade header=B_GoodsOut lines=B_GoodsOutList sub=OutBilltypenum/OutBilltype "
    "partner=Customer order=0 stockSub=0 money=GetSum/BillGetNum stock=Out negative=0 "
    "costFromLine=1 lineSide=Single source=Always saleCost=IssueSide batchInStock=every walk=Out "
    "outPriceIsCost=0 writeBack=Cost settles=0",
    "XSTH Trade header=B_GoodsOutBack lines=B_GoodsOutBackList sub=-/- partner=Customer order=0 "
    "stockSub=every money=GetSum/BillGetNum stock=Out negative=1 costFromLine=1 lineSide=Single "
    "source=Always saleCost=UnsourcedLines batchInStock=- walk=SalesReturn outPriceIsCost=0 "
    "writeBack=Cost settles=0",
    "WTDX Trade header=B_GoodsOutWT lines=B_GoodsOutWTList sub=WTBilltypenum/WTbilltype "
    "partner=Customer order=0 stockSub=every money=-/- stock=Out negative=0 costFromLine=1 "
    "lineSide=ReturnSubtype source=ReturnSide saleCost=IssueSide batchInStock=every walk=Out "
    "outPriceIsCost=0 writeBack=Cost settles=0",
    "QTRK Warehouse header=B_CkOthIn lines=B_CkOthInList sub=Othbilltypenum/Othbilltype "
    "partner=Either order=0 stockSub=every money=-/- stock=In negative=0 costFromLine=0 "
    "lineSide=Single source=Always saleCost=None batchInStock=- walk=In outPriceIsCost=0 "
    "writeBack=None settles=0",
    "QTCK Warehouse header=B_CkOthOut lines=B_CkOthOutList sub=Othbilltypenum/Othbilltype "
    "partner=Either order=0 stockSub=every money=-/- stock=Out negative=0 costFromLine=0 "
    "lineSide=Single source=Always saleCost=None batchInStock=every walk=Out outPriceIsCost=1 "
    "writeBack=CostAndPrice settles=0",
    "CKPD Warehouse header=B_CkPD lines=B_CkPDList sub=-/- partner=None order=0 stockSub=every "
    "money=-/- stock=Special negative=0 costFromLine=0 lineSide=CountedSurplus source=None "
    "saleCost=None batchInStock=- walk=StockTaking outPriceIsCost=1 writeBack=StockTaking "
    "settles=0",
    "CKDB Warehouse header=B_CKDB lines=B_CKDBList sub=Othbilltypenum/Othbilltype partner=None "
    "order=0 stockSub=every money=-/- stock=Special negative=0 costFromLine=0 lineSide=Single "
    "source=None saleCost=None batchInStock=every walk=Transfer outPriceIsCost=1 "
    "writeBack=Transfer settles=0",
    "SPTJ Warehouse header=B_CKTJ lines=B_CKTJList sub=-/- partner=None order=0 stockSub=every "
    "money=-/- stock=Special negative=0 costFromLine=0 lineSide=Single source=None saleCost=None "
    "batchInStock=- walk=PriceAdjust outPriceIsCost=0 writeBack=None settles=0",
    "CPRK Warehouse header=B_CkMakeIO lines=B_CkMakeIOList sub=-/- partner=None order=0 "
    "stockSub=every money=-/- stock=In negative=0 costFromLine=0 lineSide=Single source=None "
    "saleCost=None batchInStock=- walk=In outPriceIsCost=0 writeBack=None settles=0",
    "SCLL Warehouse header=B_CkMakeIO lines=B_CkMakeIOList sub=Othbilltypenum/Othbilltype "
    "partner=None order=0 stockSub=every money=-/- stock=Out negative=0 costFromLine=1 "
    "lineSide=Subtype source=ReturnSide saleCost=None batchInStock=0 walk=Out outPriceIsCost=1 "
    "writeBack=CostAndPrice settles=0",
    "ZZCX Warehouse header=B_CkZZCX lines=B_CKZZCXList sub=Othbilltypenum/Othbilltype partner=None "
    "order=0 stockSub=every money=-/- stock=Special negative=0 costFromLine=0 lineSide=Subtype "
    "source=None saleCost=None batchInStock=- walk=Assembly outPriceIsCost=1 writeBack=Assembly "
    "settles=0",
    "CGFK Funds header=B_Pay lines=B_PayList sub=PayTypenum/PayType partner=Supplier order=0 "
    "stockSub=every money=-/- stock=None negative=0 costFromLine=0 lineSide=Single source=None "
    "saleCost=None batchInStock=- walk=None outPriceIsCost=0 writeBack=None settles=1",
    "XSSK Funds header=B_Get lines=B_GetList sub=GetTypenum/GetType partner=Customer order=0 "
    "stockSub=every money=-/- stock=None negative=0 costFromLine=0 lineSide=Single source=None "
    "saleCost=None batchInStock=- walk=None outPriceIsCost=0 writeBack=None settles=1",
    "QTFK Funds header=B_ZjOthPay lines=B_ZjOthPayList sub=Othbilltypenum/Othbilltype "
    "partner=Supplier order=0 stockSub=every money=-/- stock=None negative=0 costFromLine=0 "
    "lineSide=Single source=None saleCost=None batchInStock=- walk=None outPriceIsCost=0 "
    "writeBack=None settles=0",
    "QTSK Funds header=B_ZjOthGet lines=B_ZjOthGetList sub=Othbilltypenum/Othbilltype "
    "partner=Customer order=0 stockSub=every money=-/- stock=None negative=0 costFromLine=0 "
    "lineSide=Single source=None saleCost=None batchInStock=- walk=None outPriceIsCost=0 "
    "writeBack=None settles=0",
    "FARE Funds header=B_ZjFare lines=B_ZjFareList sub=-/- partner=None order=0 stockSub=every "
    "money=-/- stock=None negative=0 costFromLine=0 lineSide=Single source=None saleCost=None "
    "batchInStock=- walk=None outPriceIsCost=0 writeBack=None settles=0",
    "ZJDB Funds header=B_ZjDB lines=- sub=-/- partner=None order=0 stockSub=every money=-/- "
    "stock=None negative=0 costFromLine=0 lineSide=Single source=None saleCost=None batchInStock=- "
    "walk=None outPriceIsCost=0 writeBack=None settles=0",
    "ZJTZ Funds header=B_ZjBankEdit lines=- sub=Othbilltypenum/Othbilltype partner=None order=0 "
    "stockSub=every money=-/- stock=None negative=0 costFromLine=0 lineSide=Single source=None "
    "saleCost=None batchInStock=- walk=None outPriceIsCost=0 writeBack=None settles=0",
    "YFTZ Funds header=B_ZjYFKEdit lines=- sub=Othbilltypenum/Othbilltype partner=Supplier order=0 "
    "stockSub=every money=-/- stock=None negative=0 costFromLine=0 lineSide=Single source=None "
    "saleCost=None batchInStock=- walk=None outPriceIsCost=0 writeBack=None settles=0",
    "YSTZ Funds header=B_ZjYSKEdit lines=- sub=Othbilltypenum/Othbilltype partner=Customer order=0 "
    "stockSub=every money=-/- stock=None negative=0 costFromLine=0 lineSide=Single source=None "
    "saleCost=None batchInStock=- walk=None outPriceIsCost=0 writeBack=None settles=0",
    "ZJHX Funds header=B_ZjHx lines=B_ZjHxList sub=Othbilltypenum/Othbilltype partner=Either "
    "order=0 stockSub=every money=-/- stock=None negative=0 costFromLine=0 lineSide=Single "
    "source=None saleCost=None batchInStock=- walk=None outPriceIsCost=0 writeBack=None settles=1",
};
} // namespace

// Compares the printed table with kExpected. It checks the row count, then each row in turn, then
// the sizes again, so a changed type fails on its own line rather than only as an unequal list.
void TestBillTypes::tableIsAsExpected()
{
    // SkipEmptyParts drops the empty piece after a trailing newline, and any blank line, so only
    // real rows are counted and compared.
    const QStringList actual = DescribeBillTypes().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList expected;
    for (const char* line : kExpected)
        expected << QString::fromUtf8(line);
    // The count is checked against a literal 26 before the comparison with kExpected. Adding or
    // removing a type therefore means changing both this number and the listing.
    QCOMPARE(actual.size(), 26);
    // When anything differs, the whole new table is printed in one block so it can be read as a
    // whole, or copied into kExpected once the change is meant.
    if (actual != expected)
        qInfo().noquote() << "The bill-type table now reads:\n" + actual.join(QLatin1Char('\n'));
    // Rows are compared only up to the shorter list, so the first type whose line changed is the
    // one reported. The size check afterwards catches types that are missing or added at the end.
    for (int i = 0; i < qMin(actual.size(), expected.size()); ++i)
        QCOMPARE(actual[i], expected[i]);
    QCOMPARE(actual.size(), expected.size());
}

// Each type in AllBillTypes, looked up by its own code, must return the same pointer. This is
// identity, not equality: a second entry with the same code, found first, would fail here.
void TestBillTypes::everyTypeFoundByItsCode()
{
    QCOMPARE(AllBillTypes().size(), size_t(26));
    for (const BillType* t : AllBillTypes())
        QCOMPARE(FindBillType(QLatin1String(t->code)), t);
    // Codes are compared exactly.
    QVERIFY(!FindBillType(QStringLiteral("cgrk")));
    // No trimming is done: trailing whitespace makes the code unknown.
    QVERIFY(!FindBillType(QStringLiteral("CGRK ")));
    // A four-letter code that is not in the table finds nothing, so lookup does not fall back to a
    // nearby or default type.
    QVERIFY(!FindBillType(QStringLiteral("JFDH")));
    // A null string finds nothing rather than matching an entry.
    QVERIFY(!FindBillType(QString()));
}

// One row per trade bill that carries money. Purchase orders, receipts and returns pay through
// CGFK; sales orders, deliveries and returns collect through XSSK.
void TestBillTypes::moneyBillsOfTradeBills_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("moneyBill");
    QTest::newRow("purchase order") << "CGDD"
                                    << "CGFK";
    QTest::newRow("purchase") << "CGRK"
                              << "CGFK";
    QTest::newRow("purchase return") << "CGTH"
                                     << "CGFK";
    QTest::newRow("sales order") << "XSDD"
                                 << "XSSK";
    QTest::newRow("sale") << "XSCK"
                          << "XSSK";
    QTest::newRow("sales return") << "XSTH"
                                  << "XSSK";
}

// Money paid or received at once on these bills (and only these) becomes a
// payment or a receipt.
void TestBillTypes::moneyBillsOfTradeBills()
{
    QFETCH(QString, code);
    QFETCH(QString, moneyBill);
    // Every code in the data rows is listed in kExpected, and everyTypeFoundByItsCode checks that
    // lookup finds each listed type. The result is therefore dereferenced directly.
    const BillType& t = *FindBillType(code);
    // MoneyBillType yields the funds bill type, and its code is compared as Latin-1 text with the
    // row's expected code.
    QCOMPARE(QLatin1String(MoneyBillType(t).code), moneyBill);
    // Both the money flag and the funds-bill link are set on each of these types, not just one of
    // them.
    QVERIFY(t.money && t.moneyBill);
    // Counts every type in the table with money set. The count must equal the six data rows, so
    // any other type that gains money fails every row of this test.
    int withMoney = 0;
    for (const BillType* b : AllBillTypes())
        withMoney += b->money ? 1 : 0;
    QCOMPARE(withMoney, 6);
}

// Runs the test class without a GUI application object, since only the engine's table is read.
QTEST_GUILESS_MAIN(TestBillTypes)
#include "tst_billtypes.moc"
