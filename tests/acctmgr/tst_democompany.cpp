// The demo company of the sample account set, on the back end the
// environment selects: its master data, its start, and books that agree
// with what the engine itself recomputes from them.

#include "AcctState.h"
#include "AcctTemplates.h"
#include "AcctWorld.h"
#include "Cost.h"
#include "DemoCompany.h"
#include "Dm.h"
#include "Engine.h"
#include "OpenItems.h"

#include <QElapsedTimer>
#include <QSqlRecord>
#include <QTest>
#include <cmath>

using namespace acctadmin;

namespace {

// A stored date or date-time as the days and the time after the first day
// of `month` ("+27" for a date, "+27 10:00:00" for a time of the 28th), so
// that rows of demos of two months compare.
QString sinceMonth(const QVariant& v, const QDate& month)
{
    const QString text = v.typeId() == QMetaType::QDateTime
                             ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                             : v.toString();
    return QStringLiteral("+%1%2").arg(month.daysTo(StoredDate(v))).arg(text.mid(10));
}

// Rows of a query as "a|b|c" texts, numbers rounded to cents; with a month,
// dates and times as days and time after its first day.
QStringList rowsOf(const QSqlDatabase& db, const QString& sql, const QDate& month = {})
{
    QStringList out;
    QSqlQuery q = RunQuery(db, sql);
    while (q.next()) {
        QStringList cols;
        for (int i = 0; i < q.record().count(); ++i) {
            const QVariant v = q.value(i);
            // Numbers as cents, whichever type the driver gives them.
            bool isNum = false;
            const double d = v.toDouble(&isNum);
            if (isNum)
                cols << QString::number(std::round(d * 100) / 100, 'f', 2);
            else if (month.isValid() && StoredDate(v).isValid())
                cols << sinceMonth(v, month);
            else
                cols << v.toString().trimmed();
        }
        out << cols.join(QLatin1Char('|'));
    }
    return out;
}

double num(const QSqlDatabase& db, const QString& sql, const Binds& b = {})
{
    return ScalarOn(db, sql, b).toDouble();
}

} // namespace

class TstDemoCompany : public QObject
{
    Q_OBJECT

    // One sample set for the cases that only read it, made as the manager
    // makes it and open as a client would.
    std::unique_ptr<AcctWorld> m_world;
    qint64 m_madeIn = 0;
    QSqlDatabase sample()
    {
        if (!m_world) {
            m_world = std::make_unique<AcctWorld>();
            QElapsedTimer timer;
            timer.start();
            const AcctInfo r = m_world->Create(Template::Sample);
            m_madeIn = timer.elapsed();
            if (!m_world->OpenClient(r.Dbname, QStringLiteral("demo")))
                qFatal("cannot open the sample");
        }
        return QSqlDatabase::database(QStringLiteral("demo"), false);
    }

    // A demo of a leap February long past, made once for the cases that
    // compare it with the sample: whatever the clock stamps falls outside it.
    const QDate m_pastMonth{2024, 2, 1};
    std::unique_ptr<AcctWorld> m_pastWorld;
    QSqlDatabase pastDemo()
    {
        if (!m_pastWorld) {
            m_pastWorld = std::make_unique<AcctWorld>();
            const AcctInfo r = m_pastWorld->Create(Template::Empty);
            if (!m_pastWorld->OpenClient(r.Dbname, QStringLiteral("past")))
                qFatal("cannot open the set of the past demo");
            QString error;
            if (!DemoCompany::FillDemoCompany(QSqlDatabase::database(QStringLiteral("past"), false),
                                              m_pastMonth, &error))
                qFatal("past demo: %s", qPrintable(error));
        }
        return QSqlDatabase::database(QStringLiteral("past"), false);
    }

private slots:
    void initTestCase() { Engine::InstallSqlFunctions(); }
    void cleanupTestCase()
    {
        if (m_world)
            qInfo("sample set made in %lld ms", m_madeIn);
        m_world.reset();
        m_pastWorld.reset();
    }

    void sampleHoldsTheCompany_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<int>("expected");
        QTest::newRow("goods") << "SELECT COUNT(*) FROM Z_Goods" << 30;
        QTest::newRow("goods with a category and a bar code")
            << "SELECT COUNT(*) FROM Z_Goods g JOIN Z_Sort s ON s.Modname = 'GS' AND s.Sortnum = "
               "g.GoodsSortnum AND s.Sortname = g.Goodssortname WHERE g.Bar <> '' AND "
               "g.GoodsSortnum <> '00'"
            << 30;
        QTest::newRow("each goods its base unit, carrying the goods' bar code")
            << "SELECT COUNT(*) FROM Z_GoodsUnits u JOIN Z_Goods g ON g.Autoid = u.GoodsId AND "
               "g.Goodsnum = u.Goodsnum WHERE u.Unitstypenum = 0 AND u.Fzsf = 1 AND u.Bar = g.Bar "
               "AND u.Units = g.Units"
            << 30;
        QTest::newRow("unit rows without their goods") << "SELECT COUNT(*) FROM Z_GoodsUnits u "
                                                          "WHERE NOT EXISTS (SELECT 1 FROM "
                                                          "Z_Goods g WHERE g.Autoid = u.GoodsId)"
                                                       << 0;
        QTest::newRow("bar codes taken twice")
            << "SELECT COUNT(*) FROM (SELECT Bar FROM Z_GoodsUnits GROUP BY Bar HAVING COUNT(*) "
               "> 1 OR Bar = '') x"
            << 0;
        QTest::newRow("auxiliary units") << "SELECT COUNT(*) FROM Z_GoodsUnits WHERE "
                                            "Unitstypenum = 1 AND Fzsf > 1 AND Unitstype = "
                                            "'辅助单位1'"
                                         << 26;
        QTest::newRow("purchase below sales reference price")
            << "SELECT COUNT(*) FROM Z_GoodsUnits WHERE JhPrice > 0 AND JhPrice < PfPrice AND "
               "PfPrice < xsPrice"
            << 56;
        QTest::newRow("goods categories") << "SELECT COUNT(*) FROM Z_Sort WHERE Modname = 'GS' "
                                             "AND Sortnum <> '00'"
                                          << 7;
        QTest::newRow("category levels follow their codes")
            << "SELECT COUNT(*) FROM Z_Sort c JOIN Z_Sort p ON p.Modname = c.Modname AND "
               "p.Sortnum = c.Fnum WHERE c.Cj <> p.Cj + 1"
            << 0;
        QTest::newRow("customers") << "SELECT COUNT(*) FROM Z_Kh" << 6;
        QTest::newRow("customers in a category") << "SELECT COUNT(*) FROM Z_Kh k JOIN Z_Sort s "
                                                    "ON s.Modname = 'KH' AND s.Sortnum = "
                                                    "k.khsortnum"
                                                 << 6;
        QTest::newRow("suppliers") << "SELECT COUNT(*) FROM Z_Gys" << 4;
        QTest::newRow("employees in a department") << "SELECT COUNT(*) FROM Z_Yg y JOIN Z_Bm b "
                                                      "ON b.bmnum = y.bmnum AND b.bmname = "
                                                      "y.bmname"
                                                   << 5;
        QTest::newRow("warehouses") << "SELECT COUNT(*) FROM Z_Ck WHERE Cktypenum = 0" << 2;
        QTest::newRow("cash and bank account") << "SELECT COUNT(*) FROM Z_Bank" << 2;
        QTest::newRow("a purchase order partly received")
            << "SELECT COUNT(*) FROM B_GoodsInDDList l JOIN B_GoodsInDD h ON h.Billnum = "
               "l.Billnum WHERE h.IsSh = 1 AND l.OverQuan > 0 AND l.OverQuan < l.Quantity"
            << 1;
        QTest::newRow("a sales order partly delivered, another stopped")
            << "SELECT COUNT(*) FROM B_GoodsOutDD h WHERE h.IsSh = 1 AND (h.Isstop = 1 OR "
               "EXISTS (SELECT 1 FROM B_GoodsOutDDList l WHERE l.Billnum = h.Billnum AND "
               "l.OverQuan > 0 AND l.OverQuan < l.Quantity))"
            << 2;
        QTest::newRow("returns against receipts and deliveries")
            << "SELECT (SELECT COUNT(*) FROM B_GoodsInList WHERE BackQuan > 0) + (SELECT "
               "COUNT(*) FROM B_GoodsOutList WHERE BackQuan > 0)"
            << 2;
        QTest::newRow("consignment in and out, partly settled and partly returned")
            << "SELECT (SELECT COUNT(*) FROM B_GoodsInSTList WHERE OverQuan > 0 AND BackQuan > 0 "
               "AND OverQuan + BackQuan < Quantity) + (SELECT COUNT(*) FROM B_GoodsOutWTList "
               "WHERE OverQuan > 0 AND BackQuan > 0 AND OverQuan + BackQuan < Quantity)"
            << 2;
        // Made through the engine, whose header totals are the lines' own.
        QTest::newRow("a transfer and a stock-taking, their totals their lines'")
            << "SELECT (SELECT COUNT(*) FROM B_CKDB h WHERE h.InTotsum <> 0 AND ABS(h.InTotsum - "
               "(SELECT SUM(l.InUnitsum) FROM B_CKDBList l WHERE l.Billnum = h.Billnum)) < "
               "0.00005) + (SELECT COUNT(*) FROM B_CkPD h WHERE h.PdQuanSum <> 0 AND "
               "ABS(h.PdQuanSum - (SELECT SUM(l.PdQuan) FROM B_CkPDList l WHERE l.Billnum = "
               "h.Billnum)) < 0.00005 AND ABS(h.MoreQuanSum - (SELECT SUM(l.MoreQuan) FROM "
               "B_CkPDList l WHERE l.Billnum = h.Billnum)) < 0.00005 AND ABS(h.MoreTotSum - "
               "(SELECT SUM(l.MoreUnitsum) FROM B_CkPDList l WHERE l.Billnum = h.Billnum)) < "
               "0.00005)"
            << 2;
        QTest::newRow("a default supplier for every goods")
            << "SELECT COUNT(*) FROM Z_Goods g JOIN Z_Gys s ON s.gysnum = g.Mrgysnum" << 30;
    }

    void sampleHoldsTheCompany()
    {
        QFETCH(QString, sql);
        QFETCH(int, expected);
        QCOMPARE(ScalarOn(sample(), sql).toInt(), expected);
    }

    // Started in last month, with that month's bills approved, their money
    // settled in part, and the stock, costs and balances the engine keeps.
    void sampleBooksAgreeWithTheEngine()
    {
        const QSqlDatabase db = sample();
        const QDate month = DemoCompany::StartMonth(QDate::currentDate());

        const AccountSetState state = ReadAccountSetState(db);
        QVERIFY(state.started);
        QCOMPARE(state.statDate, month);
        QCOMPARE(state.nowDate, month);
        QVERIFY(!state.carriedOver);

        // Bills: approved, dated within the month, as the plan has them.
        const DemoCompany::Plan plan = DemoCompany::MakePlan(month);
        int receipts = 0, deliveries = 0;
        for (const Engine::Bill& b : plan.bills) {
            receipts += b.code == QLatin1String("CGRK");
            deliveries += b.code == QLatin1String("XSCK");
        }
        for (const DemoCompany::CycleBill& c : plan.cycle) {
            receipts += c.bill.code == QLatin1String("CGRK");
            deliveries += c.bill.code == QLatin1String("XSCK");
        }
        QVERIFY(receipts >= 8);
        QVERIFY(deliveries >= 30);
        // The member step adds member deliveries (IsHy 1) of its own.
        for (const char* t : {"B_GoodsIn", "B_GoodsOut"}) {
            const QString table = QLatin1String(t);
            const QString own =
                table == QLatin1String("B_GoodsOut") ? QStringLiteral(" AND IsHy = 0") : QString();
            QCOMPARE(num(db, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE 1=1%2").arg(table, own)),
                     double(table == QLatin1String("B_GoodsIn") ? receipts : deliveries));
            QCOMPARE(num(db,
                         QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IsSh = 1 AND Entmen = "
                                        "'Admin' AND Billdate >= ? AND Billdate < ?%2")
                             .arg(table, own),
                         {month, month.addMonths(1)}),
                     double(table == QLatin1String("B_GoodsIn") ? receipts : deliveries));
        }
        // Some money moved at once (generated payment and receipt bills),
        // some is owed.
        QVERIFY(num(db, "SELECT COUNT(*) FROM B_GoodsIn WHERE PaySum > 0 AND BillPayNum <> ''") >
                0);
        QVERIFY(num(db, "SELECT COUNT(*) FROM B_GoodsIn WHERE PaySum = 0") > 0);
        QVERIFY(num(db, "SELECT COUNT(*) FROM B_GoodsOut WHERE GetSum > 0 AND BillGetNum <> ''") >
                0);
        QVERIFY(num(db, "SELECT COUNT(*) FROM B_GoodsOut WHERE GetSum = 0") > 0);
        // Money received goes to an account, unless it came from a card.
        QCOMPARE(num(db, "SELECT COUNT(*) FROM B_GoodsOut WHERE GetSum > 0 AND Banknum = '' AND "
                         "IsCzGet = 0"),
                 0.0);

        // Stock per goods and warehouse: what the bills bought less what they
        // sold, what the goods ledger says, and never below nothing.
        // (Settlements move no stock; returns and consignment do.)
        const QString fromBills = QStringLiteral(
            "SELECT Goodsnum, Cknum, SUM(q) FROM (SELECT l.Goodsnum, l.Cknum, l.BasicQuan AS q "
            "FROM B_GoodsInList l JOIN B_GoodsIn h ON h.Billnum = l.Billnum WHERE "
            "h.InBilltypenum = 0 UNION ALL SELECT l.Goodsnum, l.Cknum, -l.BasicQuan FROM "
            "B_GoodsOutList l JOIN B_GoodsOut h ON h.Billnum = l.Billnum WHERE h.OutBilltypenum = "
            "0 UNION ALL SELECT Goodsnum, Cknum, -BasicQuan FROM B_GoodsInBackList UNION ALL "
            "SELECT Goodsnum, Cknum, BasicQuan FROM B_GoodsOutBackList UNION ALL SELECT "
            "l.Goodsnum, l.Cknum, CASE WHEN h.STBilltypenum = 0 THEN l.BasicQuan ELSE "
            "-l.BasicQuan END FROM B_GoodsInSTList l JOIN B_GoodsInST h ON h.Billnum = l.Billnum "
            "UNION ALL SELECT l.Goodsnum, l.Cknum, CASE WHEN h.WTBilltypenum = 0 THEN -l.BasicQuan "
            "ELSE l.BasicQuan END FROM B_GoodsOutWTList l JOIN B_GoodsOutWT h ON h.Billnum = "
            "l.Billnum UNION ALL SELECT l.Goodsnum, h.Cknum, -l.BasicQuan FROM B_CKDBList "
            "l JOIN B_CKDB h ON h.Billnum = l.Billnum UNION ALL SELECT l.Goodsnum, h.Incknum, "
            "l.BasicQuan FROM B_CKDBList l JOIN B_CKDB h ON h.Billnum = l.Billnum UNION ALL "
            "SELECT Goodsnum, Cknum, MoreBasicQuan FROM B_CkPDList UNION ALL SELECT Goodsnum, "
            "Cknum, -BasicQuan FROM B_CkOthOutList) x GROUP BY Goodsnum, Cknum ORDER BY Goodsnum, "
            "Cknum");
        const QString fromLedger =
            QStringLiteral("SELECT goodsnum, cknum, SUM(inquan - Outquan) FROM V_GoodsAllList "
                           "GROUP BY goodsnum, cknum ORDER BY goodsnum, cknum");
        const QString stock = QStringLiteral(
            "SELECT Goodsnum, Cknum, Quantity FROM V_Stock ORDER BY Goodsnum, Cknum");
        const QStringList expected = rowsOf(db, fromBills);
        QCOMPARE(expected.size(), 60); // every goods in both warehouses
        QCOMPARE(rowsOf(db, fromLedger), expected);
        QCOMPARE(rowsOf(db, stock), expected);
        // The warehouse's own movements: a transfer out and in, a loss
        // found by the stock-taking, a gift.
        QCOMPARE(num(db, "SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum = 'CKDB'"), 2.0);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum = 'CKPD' AND "
                         "Outquan = 1"),
                 1.0);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum = 'QTCK' AND "
                         "Othbilltype = '赠出'"),
                 1.0);
        // The trade cycle's returns and consignment bills, one line each,
        // and the member step's return.
        QCOMPARE(num(db, "SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum IN ('CGTH', "
                         "'XSTH', 'STRK', 'WTDX')"),
                 7.0);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM V_GoodsAllList WHERE billtypenum NOT IN ('CGRK', "
                         "'XSCK', 'CKDB', 'CKPD', 'QTCK', 'CGTH', 'XSTH', 'STRK', 'WTDX')"),
                 0.0);
        QVERIFY(num(db, "SELECT MIN(Quantity) FROM V_Stock") >= 0);
        QVERIFY(num(db, "SELECT COUNT(*) FROM V_Stock WHERE Quantity > 0") > 50);
        // Sales were priced above their cost, which the engine set.
        QCOMPARE(num(db, "SELECT COUNT(*) FROM B_GoodsOutList WHERE CbPrice <= 0 OR BasicPrice <= "
                         "CbPrice"),
                 0.0);

        // What the engine makes of the same books again changes nothing:
        // stock rows, every cost, and the stored balances.
        const QString costs = QStringLiteral(
            "SELECT Billnum, Rownum, CbPrice, CbSum FROM B_GoodsOutList ORDER BY Billnum, Rownum");
        const QString stockValue = QStringLiteral(
            "SELECT Goodsnum, Cknum, Quantity, Allsum FROM V_Stock ORDER BY Goodsnum, Cknum");
        const QString gys =
            QStringLiteral("SELECT gysnum, YfSum, YufSum, gysbal FROM Z_Gys ORDER BY gysnum");
        const QString kh =
            QStringLiteral("SELECT khnum, YsSum, YusSum, khbal FROM Z_Kh ORDER BY khnum");
        const QString bank = QStringLiteral("SELECT Banknum, BankBal FROM Z_Bank ORDER BY Banknum");
        const QStringList before[] = {rowsOf(db, costs), rowsOf(db, stockValue), rowsOf(db, gys),
                                      rowsOf(db, kh), rowsOf(db, bank)};
        RunInTransaction(db, [&] {
            Engine::RecomputeCosts(db, QStringLiteral("all"));
            for (const QString& r : rowsOf(db, stock)) {
                const QStringList k = r.split(QLatin1Char('|'));
                Engine::C_UpDateStock(db, k[0], k[1], QString(""), QVariant());
            }
            for (const QString& r : rowsOf(db, gys))
                Engine::C_UpDateBal(db, r.section(QLatin1Char('|'), 0, 0), QString(), QString(), 0);
            for (const QString& r : rowsOf(db, kh))
                Engine::C_UpDateBal(db, QString(), r.section(QLatin1Char('|'), 0, 0), QString(), 0);
            for (const QString& r : rowsOf(db, bank))
                Engine::C_UpDateBal(db, QString(), QString(), r.section(QLatin1Char('|'), 0, 0), 0);
        });
        const QStringList after[] = {rowsOf(db, costs), rowsOf(db, stockValue), rowsOf(db, gys),
                                     rowsOf(db, kh), rowsOf(db, bank)};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(after[i], before[i]);

        // The balances moved away from the openings.
        QVERIFY(num(db, "SELECT COUNT(*) FROM Z_Gys WHERE gysbal <> QcGysBal") >= 2);
        QVERIFY(num(db, "SELECT COUNT(*) FROM Z_Kh WHERE khbal <> Qckhbal") >= 3);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM Z_Bank WHERE BankBal <> QcBankBal"), 2.0);
        QVERIFY(num(db, "SELECT MIN(BankBal) FROM Z_Bank") > 0);
        // The month's money: payments and receipts by hand settling bills,
        // an advance written off, an expense, a transfer to the till.
        QVERIFY(num(db, "SELECT COUNT(*) FROM B_Pay WHERE IsOldBill = 0 AND IsSh = 1") >= 2);
        QVERIFY(num(db, "SELECT COUNT(*) FROM B_Get WHERE IsOldBill = 0 AND IsSh = 1") >= 3);
        for (const char* t : {"B_ZjHx", "B_ZjFare", "B_ZjDB"})
            QCOMPARE(
                num(db,
                    QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IsSh = 1").arg(QLatin1String(t))),
                1.0);
        // Each partner's open items agree with its stored balance.
        auto openSum = [&](Engine::OpenMode m, const QString& code) {
            Engine::Micros sum = 0;
            for (const Engine::OpenItem& it : Engine::OpenItems(db, m, code))
                sum += it.open;
            return sum;
        };
        for (const QString& r : rowsOf(db, gys)) {
            const QString code = r.section(QLatin1Char('|'), 0, 0);
            QCOMPARE(Engine::FromMicros(openSum(Engine::OpenMode::YFK, code) -
                                        openSum(Engine::OpenMode::YUFK, code)),
                     num(db, "SELECT gysbal FROM Z_Gys WHERE gysnum = ?", {code}));
        }
        for (const QString& r : rowsOf(db, kh)) {
            const QString code = r.section(QLatin1Char('|'), 0, 0);
            QCOMPARE(Engine::FromMicros(openSum(Engine::OpenMode::YSK, code) -
                                        openSum(Engine::OpenMode::YUSK, code)),
                     num(db, "SELECT khbal FROM Z_Kh WHERE khnum = ?", {code}));
        }
        // The walk-in customer pays in full: it owes nothing.
        QCOMPARE(num(db, "SELECT khbal FROM Z_Kh WHERE khname = '门市散客'"), 0.0);
        // Nothing is left for the cost recomputation of the first report.
        QCOMPARE(num(db, "SELECT COUNT(*) FROM Oth_GoodsEdit"), 0.0);
    }

    // The member step: two card types, five cards, member deliveries (one
    // paid from stored value, one in part) and a return refunded to a card;
    // each card's totals are those of its ledger rows and its bills.
    void sampleMembersAgreeWithTheirLedger()
    {
        const QSqlDatabase db = sample();
        QCOMPARE(num(db, "SELECT COUNT(*) FROM Z_Membertype"), 2.0);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM Z_Member"), 5.0);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM Z_Member WHERE Czsum > 0"), 3.0);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM B_GoodsOut WHERE IsHy = 1 AND IsSh = 1"), 3.0);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM B_GoodsOutBack WHERE IsHy = 1 AND IsCzGet = 1 AND "
                         "IsSh = 1"),
                 1.0);
        // A stored-value delivery makes no receipt bill.
        QCOMPARE(num(db, "SELECT COUNT(*) FROM B_GoodsOut WHERE IsCzGet = 1 AND BillGetNum <> ''"),
                 0.0);
        const QStringList cards = rowsOf(
            db, QStringLiteral("SELECT Cardnum, Czsum, CzAllsum, Czusesum, Jfsum, JfAllsum, "
                               "Jfusesum, SkAllSum, XFAllsum, Xfcssum FROM Z_Member ORDER BY "
                               "Cardnum"));
        QCOMPARE(cards.size(), 5);
        for (const QString& row : cards) {
            const QStringList c = row.split(QLatin1Char('|'));
            const QString card = c[0];
            auto sum = [&](const char* expr) {
                return QString::number(
                    std::round(num(db,
                                   QStringLiteral("SELECT COALESCE(SUM(%1), 0) FROM B_Member "
                                                  "WHERE Cardnum = ?")
                                       .arg(QLatin1String(expr)),
                                   {card}) *
                               100) /
                        100,
                    'f', 2);
            };
            QCOMPARE(c[1], sum("CzSum"));
            QCOMPARE(c[2], sum("CASE WHEN CzSum > 0 THEN CzSum ELSE 0 END"));
            QCOMPARE(c[3], sum("CASE WHEN CzSum < 0 THEN -CzSum ELSE 0 END"));
            QCOMPARE(c[4], sum("JfSum"));
            QCOMPARE(c[5], sum("CASE WHEN JfSum > 0 THEN JfSum ELSE 0 END"));
            QCOMPARE(c[6], sum("CASE WHEN JfSum < 0 THEN -JfSum ELSE 0 END"));
            QCOMPARE(c[7], sum("CASE WHEN LOWER(Cztypenum) = 'sk' THEN GetSum ELSE 0 END"));
            const double sold =
                num(db,
                    "SELECT COALESCE(SUM(TotSum), 0) FROM B_GoodsOut WHERE Cardnum = ? AND "
                    "IsHy = 1 AND IsSh = 1",
                    {card}) -
                num(db,
                    "SELECT COALESCE(SUM(TotSum), 0) FROM B_GoodsOutBack WHERE Cardnum = ? "
                    "AND IsHy = 1 AND IsSh = 1",
                    {card});
            QCOMPARE(c[8], QString::number(std::round(sold * 100) / 100, 'f', 2));
            QCOMPARE(c[9].toDouble(),
                     num(db,
                         "SELECT COUNT(*) FROM B_GoodsOut WHERE Cardnum = ? AND IsHy = 1 AND "
                         "IsSh = 1",
                         {card}));
        }
        // HY0001: 500 received with 50 bonus, 41 spent, 7 refunded.
        QCOMPARE(num(db, "SELECT Czsum FROM Z_Member WHERE Cardnum = 'HY0001'"), 516.0);
    }

    // Every card is issued, and the money of its deposit received and
    // credited, within the demo's month and no later than the card's first
    // member sale, and its ledger in the order a card report lists it never
    // spends stored value not yet received: in the sample the manager
    // builds today and in a demo of a month long past.
    void cardsComeBeforeTheirSales_data()
    {
        QTest::addColumn<bool>("past");
        QTest::newRow("the sample of last month") << false;
        QTest::newRow("a demo of a leap February") << true;
    }

    void cardsComeBeforeTheirSales()
    {
        QFETCH(bool, past);
        const QSqlDatabase db = past ? pastDemo() : sample();
        const QDate month = past ? m_pastMonth : DemoCompany::StartMonth(QDate::currentDate());
        // What a card report of the month lists of the issue and the money:
        // the card's issue date, its ledger rows of the issue (会员开卡, the
        // stored value credited, the money received) and the receipts
        // (会员收款) in the accounts ledger.
        const QString dated = QStringLiteral(
            "SELECT 'Z_Member', 'crdate', crdate FROM Z_Member WHERE Cardnum = ? UNION ALL SELECT "
            "'B_Member', Cztype, Indate FROM B_Member WHERE Cardnum = ? AND Billnum = '' UNION "
            "ALL SELECT 'V_BankAllList', Billtype, Billdate FROM V_BankAllList WHERE Cardnum = ? "
            "AND billtypenum = 'HYSK'");
        QStringList late;
        int deposits = 0;
        for (const QString& card : rowsOf(db, "SELECT Cardnum FROM Z_Member ORDER BY Cardnum")) {
            const QDate firstSale = StoredDate(ScalarOn(
                db, "SELECT MIN(Billdate) FROM B_GoodsOut WHERE Cardnum = ? AND IsHy = 1", {card}));
            const QDate last = firstSale.isValid() ? firstSale : month.addMonths(1).addDays(-1);
            // The card's stored value as its ledger lists it, day by day:
            // never spent before it was received.
            double stored = 0;
            QSqlQuery v = RunQuery(
                db,
                "SELECT Cztype, CzSum, Indate FROM B_Member WHERE Cardnum = ? ORDER BY Indate, "
                "Autoid",
                {card});
            while (v.next())
                if ((stored += v.value(1).toDouble()) < -0.005)
                    late << QStringLiteral("%1 %2 %3 leaves %4 stored")
                                .arg(card, v.value(0).toString(), v.value(2).toString())
                                .arg(stored);
            QSqlQuery q = RunQuery(db, dated, {card, card, card});
            while (q.next()) {
                const QString what =
                    q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
                const QDate d = StoredDate(q.value(2));
                deposits += q.value(1).toString() == QStringLiteral("会员收款");
                if (d < month || d > last)
                    late << QStringLiteral("%1 %2 %3, its first sale %4")
                                .arg(card, what, d.toString(Qt::ISODate),
                                     firstSale.isValid() ? firstSale.toString(Qt::ISODate)
                                                         : QStringLiteral("none"));
            }
        }
        QVERIFY2(late.isEmpty(), qPrintable(late.join(QLatin1Char('\n'))));
        // 500, 200 and 100 received: a ledger row and a receipt each.
        QCOMPARE(deposits, 6);
    }

    // The member rows that the card types, the issues and their deposits
    // write are the same in any month, each date counted from the month's
    // first day: none comes from the day the demo is built. (The member
    // sales' own rows carry their approval's moment, as every approval
    // does, and the card passwords a fresh salt.)
    void memberRowsFollowTheMonth_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("card types") << "SELECT Membertype, Creatdate, Czy FROM Z_Membertype "
                                       "ORDER BY Autoid";
        QTest::newRow("cards") << "SELECT Cardnum, Membertype, Hyname, Linkkhnum, crdate, czy, "
                                  "Ztnum, IsYxq, YxSdate, YxEdate, Czsum, CzAllsum, SkAllSum, "
                                  "Jfsum, XFAllsum, Xfcssum FROM Z_Member ORDER BY Cardnum";
        QTest::newRow("card ledger of the issues")
            << "SELECT Cardnum, Cztypenum, Cztype, GetSum, CzSum, JfSum, banknum, Rem, Czy, "
               "Indate FROM B_Member WHERE Billnum = '' ORDER BY Autoid";
        QTest::newRow("member receipts") << "SELECT Billdate, Billtype, Othbilltype, Cardnum, "
                                            "banknum, zy, indate, shdate, GetSum FROM "
                                            "V_BankAllList WHERE billtypenum = 'HYSK' ORDER BY "
                                            "Autoid";
        QTest::newRow("member log") << "SELECT Username, Edittype, Rem, Indate FROM Sys_logs "
                                       "WHERE Modname = '会员资料' ORDER BY Autoid";
    }

    void memberRowsFollowTheMonth()
    {
        QFETCH(QString, sql);
        const QStringList past = rowsOf(pastDemo(), sql, m_pastMonth);
        QVERIFY(!past.isEmpty());
        QCOMPARE(rowsOf(sample(), sql, DemoCompany::StartMonth(QDate::currentDate())), past);
    }

    // An empty account set holds the factory rows only.
    void emptySetHasNoDemo()
    {
        AcctWorld w;
        const AcctInfo row = w.Create(Template::Empty);
        for (const char* t : {"Z_Goods", "Z_GoodsUnits", "Z_Kh", "Z_Gys", "Z_Yg", "Z_Bm", "Z_Ck",
                              "B_GoodsIn", "B_GoodsOut", "V_GoodsAllList", "V_Stock"})
            QVERIFY2(w.Scalar(row.Dbname,
                              QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)))
                             .toInt() == 0,
                     t);
        QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM Z_Sort").toInt(), 3);
        QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM Z_Bank").toInt(), 1);
        QCOMPARE(w.Scalar(row.Dbname, "SELECT IsSysStat FROM Sys_Setup").toInt(), 0);
        QVERIFY(w.Scalar(row.Dbname, "SELECT faren FROM Sys_Setup").toString().isEmpty());
    }

    // The same month gives the same company; each month its own dates, and
    // every month (February too) takes the whole plan.
    void planFollowsTheMonth_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("month");
        QTest::newRow("mid-month") << QDate(2026, 12, 13) << QDate(2026, 11, 1);
        QTest::newRow("first of January") << QDate(2027, 1, 1) << QDate(2026, 12, 1);
        QTest::newRow("after a short February") << QDate(2027, 3, 31) << QDate(2027, 2, 1);
        QTest::newRow("after a leap February") << QDate(2024, 3, 1) << QDate(2024, 2, 1);
    }

    void planFollowsTheMonth()
    {
        QFETCH(QDate, today);
        QFETCH(QDate, month);
        QCOMPARE(DemoCompany::StartMonth(today), month);
        const DemoCompany::Plan a = DemoCompany::MakePlan(month);
        QCOMPARE(DemoCompany::Describe(DemoCompany::MakePlan(month.addDays(9))),
                 DemoCompany::Describe(a));
        QVERIFY(DemoCompany::Describe(DemoCompany::MakePlan(month.addMonths(1))) !=
                DemoCompany::Describe(a));
        for (const Engine::Bill& b : a.bills) {
            const QDate d = b.header.value(QStringLiteral("Billdate")).toDate();
            QVERIFY(d >= month && d < month.addMonths(1));
            QVERIFY(!b.lines.empty());
        }
    }

    // The sample template carries the demo in its name, the empty one not.
    void templateNamesTellTheDemoApart()
    {
        const QString empty = AcctTemplates::Name(Template::Empty, Backend::SQLite);
        const QString sample = AcctTemplates::Name(Template::Sample, Backend::SQLite);
        QVERIFY(AcctTemplates::IsTemplateName(empty));
        QVERIFY(AcctTemplates::IsTemplateName(sample));
        QVERIFY(empty.endsWith(AcctTemplates::Fingerprint(Backend::SQLite)));
        QVERIFY(!sample.endsWith(AcctTemplates::Fingerprint(Backend::SQLite)));
        QCOMPARE(AcctTemplates::Name(Template::Sample, Backend::SQLite), sample);
    }

    // A demo that cannot be written leaves nothing of itself behind: here a
    // goods code it needs is taken already.
    void failedDemoLeavesNothing()
    {
        AcctWorld w;
        const AcctInfo row = w.Create(Template::Empty);
        QVERIFY(w.Exec(row.Dbname,
                       "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units) VALUES ('GS00001', "
                       "'x', '个')"));
        QVERIFY(w.OpenClient(row.Dbname, QStringLiteral("fail")));
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("fail"), false);
        QString error;
        QVERIFY(!DemoCompany::FillDemoCompany(db, QDate(2026, 11, 1), &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(num(db, "SELECT COUNT(*) FROM Z_Goods"), 1.0);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM Z_Kh"), 0.0);
        QCOMPARE(num(db, "SELECT COUNT(*) FROM Z_Sort"), 3.0);
        QCOMPARE(num(db, "SELECT IsSysStat FROM Sys_Setup"), 0.0);
    }

    // A demo of a fixed month written into a fresh set: the whole plan goes
    // through the engine, February's short month too. The month lies in the
    // past: the money bills that approvals make are dated today, which must
    // not fall before the set's open month.
    void demoOfAFixedMonth()
    {
        AcctWorld w;
        const AcctInfo row = w.Create(Template::Empty);
        QVERIFY(w.OpenClient(row.Dbname, QStringLiteral("fixed")));
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("fixed"), false);
        QString error;
        QVERIFY2(DemoCompany::FillDemoCompany(db, QDate(2026, 2, 14), &error), qPrintable(error));
        QCOMPARE(ReadAccountSetState(db).nowDate, QDate(2026, 2, 1));
        QCOMPARE(StoredDate(ScalarOn(db, "SELECT MAX(Billdate) FROM B_GoodsOut")),
                 QDate(2026, 2, 28));
        QCOMPARE(num(db, "SELECT COUNT(*) FROM B_GoodsOut WHERE IsSh = 0"), 0.0);
    }
};

QTEST_MAIN(TstDemoCompany)
#include "tst_democompany.moc"
