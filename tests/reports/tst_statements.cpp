#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "ReportSeed.h"
#include "Statements.h"
#include "TestDb.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <memory>

// The itemised statements without windows, over March 2024 of a trading
// shop (seeds/trade.json: consignments out and in with a return of each,
// sales returns, goods in two warehouses): what each item is made of, and
// that the totals are what the statements say they are.
class TestStatements : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void consignmentsLeftOpen_data();
    void consignmentsLeftOpen();
    void assetTotalsAddTheirItems_data();
    void assetTotalsAddTheirItems();
    void conditionTotalsAddTheRoundedItems();
    void operatingConditionByTheNumbersType();
    void cleanupTestCase();

private:
    std::unique_ptr<TestDb> m_db;
    std::vector<Reports::StatementItem> m_assets;
};

namespace {

const Reports::StatementItem* find(const std::vector<Reports::StatementItem>& items,
                                   const QString& code)
{
    for (const Reports::StatementItem& i : items)
        if (i.code == code)
            return &i;
    return nullptr;
}

} // namespace

void TestStatements::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterAllReports();
    m_db = std::make_unique<TestDb>();
    LoadReportSeed(m_db->dm->ADOConnMain, "trade");
    if (QTest::currentTestFailed())
        return;
    m_assets = Reports::AssetsLiabilitiesItems(m_db->dm->ADOConnMain, QDate(2024, 3, 1),
                                               QDate(2024, 3, 31), 2);
}

void TestStatements::cleanupTestCase()
{
    m_db.reset();
}

void TestStatements::consignmentsLeftOpen_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("start");
    QTest::addColumn<double>("end");
    // Out: four wrenches and a box of twelve screws; the wrenches came back,
    // the box (12 at the average cost 840 / 360) is still out.
    QTest::newRow("consigned out, at cost") << "WTDX" << 0.0 << 28.0;
    // In: three wrenches at 18, one sent back.
    QTest::newRow("held for a supplier, at its price") << "STRK" << 0.0 << 36.0;
}

void TestStatements::consignmentsLeftOpen()
{
    QFETCH(QString, code);
    QFETCH(double, start);
    QFETCH(double, end);
    const Reports::StatementItem* i = find(m_assets, code);
    QVERIFY(i);
    QCOMPARE(i->start, start);
    QCOMPARE(i->end, end);
    QCOMPARE(i->change, end - start);
}

void TestStatements::assetTotalsAddTheirItems_data()
{
    QTest::addColumn<QString>("total");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("level"); // 2: the breakdown rows of the first item
    QTest::newRow("assets") << "ZCZE" << QStringList{"CKZZ", "WTDX", "ZHZZ", "YSZK"} << 1;
    QTest::newRow("liabilities") << "FZZE" << QStringList{"STRK", "YFZK", "HYCZ"} << 1;
    QTest::newRow("stock by warehouse") << "CKZZ" << QStringList{"CKMX"} << 2;
    QTest::newRow("money by account") << "ZHZZ" << QStringList{"ZHMX"} << 2;
}

void TestStatements::assetTotalsAddTheirItems()
{
    QFETCH(QString, total);
    QFETCH(QStringList, items);
    QFETCH(int, level);
    const Reports::StatementItem* t = find(m_assets, total);
    QVERIFY(t);
    double start = 0, end = 0;
    int n = 0;
    for (const Reports::StatementItem& i : m_assets)
        if (items.contains(i.code) && i.level == level) {
            start += i.start;
            end += i.end;
            ++n;
        }
    QVERIFY(n >= items.size());
    // The totals add the unrounded items: within a cent per item.
    QVERIFY2(std::abs(t->start - start) <= 0.01 * n, qPrintable(QString::number(start)));
    QVERIFY2(std::abs(t->end - end) <= 0.01 * n, qPrintable(QString::number(end)));
    QVERIFY(std::abs(t->end) > 0);
}

void TestStatements::conditionTotalsAddTheRoundedItems()
{
    const std::vector<Reports::StatementItem> items = Reports::BusinessConditionItems(
        m_db->dm->ADOConnMain, QDate(2024, 3, 1), QDate(2024, 3, 31), 2);
    QCOMPARE(int(items.size()), 22);
    double income = 0, expense = 0;
    for (const Reports::StatementItem& i : items) {
        if (i.side == Reports::ItemSide::Income)
            income += i.end;
        if (i.side == Reports::ItemSide::Expense)
            expense += i.end;
        // Every item is shown rounded to the cent.
        QCOMPARE(std::round(i.end * 100) / 100, i.end);
    }
    QCOMPARE(find(items, QStringLiteral("SRZE"))->end, std::round(income * 100) / 100);
    QCOMPARE(find(items, QStringLiteral("ZCZE"))->end, std::round(expense * 100) / 100);
    QVERIFY(find(items, QStringLiteral("XSSR"))->end > 0);
    const double profit =
        find(items, QStringLiteral("XSSR"))->end - find(items, QStringLiteral("XSCB"))->end;
    QVERIFY(std::abs(find(items, QStringLiteral("XSLR"))->end - profit) <= 0.01);
}

// The monthly operating condition counts a goods-ledger row by the type its
// bill number starts with: a row whose number starts with another type
// counts nowhere; a row without a type (the close's price adjustments)
// counts by the start of its number.
void TestStatements::operatingConditionByTheNumbersType()
{
    const QSqlDatabase db = m_db->dm->ADOConnMain;
    auto march = [&db] {
        Reports::ReportRequest r;
        r.key = QStringLiteral("tj_monjyzk");
        r.conds.sdate = QDate(2024, 1, 1);
        r.conds.edate = QDate(2024, 12, 31);
        const std::unique_ptr<DataSet> rows = Reports::RunReport(db, r);
        QVariantMap m;
        for (int i = 0; i < rows->RecordCount(); ++i)
            if (rows->Value(i, QStringLiteral("Months")).toInt() == 3)
                for (int f = 0; f < rows->FieldCount(); ++f)
                    m.insert(rows->FieldName(f), rows->Value(i, f));
        return m;
    };
    const QVariantMap before = march();
    QVERIFY(before.value(QStringLiteral("xssr")).toDouble() > 0);
    const QString goods =
        ScalarOn(db, QStringLiteral("SELECT MIN(goodsnum) FROM V_GoodsAllList")).toString();
    const QString row = QStringLiteral(
        "INSERT INTO V_GoodsAllList (Billdate, Billnum, billtypenum, cknum, goodsnum, batchnum, "
        "insum, incbsum, Outsum, Outcbsum) VALUES ('2024-03-15', ?, ?, 'CK1', ?, '', 0, ?, ?, ?)");
    MustExec(db, row, {QStringLiteral("QTCK-X1"), QStringLiteral("XSCK"), goods, 0, 1000, 500});
    MustExec(db, row, {QStringLiteral("SPTJ-X2"), QString(""), goods, 7, 0, 0});
    const QVariantMap after = march();
    MustExec(db, QStringLiteral("DELETE FROM V_GoodsAllList WHERE Billnum IN ('QTCK-X1', "
                                "'SPTJ-X2')"));
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        const bool adjusted =
            it.key() == QLatin1String("ckin") || it.key() == QLatin1String("Allin");
        QVERIFY2(std::abs(after.value(it.key()).toDouble() - it.value().toDouble() -
                          (adjusted ? 7 : 0)) < 0.005,
                 qPrintable(it.key()));
    }
}

QTEST_GUILESS_MAIN(TestStatements)
#include "tst_statements.moc"
