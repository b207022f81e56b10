// The account-set carry-over through the administration library, on the
// back end the environment selects: a started set with stock and balances
// carried into a new set, the refusals, and failures that leave nothing.

#include "AcctWorld.h"
#include "Engine.h"
#include "Fixture.h"

#include <QJsonDocument>
#include <QTest>

#include <stdexcept>

using namespace acctadmin;

Q_DECLARE_METATYPE(acctadmin::Status)

class TstCarryOver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void carriesStockAndBalancesIntoANewSet();
    void refusals_data();
    void refusals();
    void failureLeavesNothing();
};

namespace {

const QDate kDay(2024, 3, 15);

// A month of a small shop: goods of each costing method, a supplier paid in
// part at once, a customer on credit, one goods sold out.
const QByteArray kBooks = R"({
  "options": {"IsSysStat": 1, "StatDate": "2024-01-01", "NowDate": "2024-01-01"},
  "goods": [{"Goodsnum": "GS1", "Goodsname": "螺丝", "Units": "个", "Hstypenum": 0},
            {"Goodsnum": "GS2", "Goodsname": "胶水", "Units": "瓶", "Hstypenum": 1},
            {"Goodsnum": "GS3", "Goodsname": "电池", "Units": "节", "Hstypenum": 2},
            {"Goodsnum": "GS4", "Goodsname": "垫片", "Units": "个", "Hstypenum": 0}],
  "warehouses": [{"cknum": "CK1", "ckname": "一号库"}],
  "suppliers": [{"gysnum": "SP1", "gysname": "甲", "Qcyf": 50}],
  "customers": [{"khnum": "KH1", "khname": "乙"}],
  "accounts": [{"Banknum": "BK1", "Bankname": "基本户", "QcBankBal": 1000}],
  "openingStock": [
    {"Goodsnum": "GS1", "Cknum": "CK1", "Quantity": 3, "Price": 8},
    {"Goodsnum": "GS2", "Cknum": "CK1", "Quantity": 4, "Price": 5, "Batchnum": "B1",
     "MakeDate": "2023-12-01"},
    {"Goodsnum": "GS3", "Cknum": "CK1", "Quantity": 2, "Price": 7, "InStockDate": "2023-12-20"},
    {"Goodsnum": "GS4", "Cknum": "CK1", "Quantity": 1, "Price": 3}],
  "actions": [
    {"do": "save", "name": "in", "code": "CGRK",
     "header": {"Billdate": "2024-01-05", "InBilltype": "采购入库", "InBilltypenum": 0,
                "GysNum": "SP1", "PaySum": 20, "Banknum": "BK1"},
     "lines": [{"Goodsnum": "GS1", "Cknum": "CK1", "Quantity": 5, "Price": 10}]},
    {"do": "approve", "bill": "in"},
    {"do": "save", "name": "out", "code": "XSCK",
     "header": {"Billdate": "2024-01-06", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                "KhNum": "KH1"},
     "lines": [{"Goodsnum": "GS1", "Cknum": "CK1", "Quantity": 2, "Price": 15},
               {"Goodsnum": "GS4", "Cknum": "CK1", "Quantity": 1, "Price": 5}]},
    {"do": "approve", "bill": "out"}
  ]})";

// A started set with the month's books.
AcctInfo booksSet(AcctWorld& w)
{
    const AcctInfo row = w.Create();
    const QString conn = QStringLiteral("books-%1").arg(row.Autoid);
    if (!w.OpenClient(row.Dbname, conn))
        qFatal("open books");
    const QSqlDatabase db = QSqlDatabase::database(conn, false);
    for (const QJsonObject& r : Fixture::Run(db, QJsonDocument::fromJson(kBooks).object()))
        if (!r.value("ok").toBool())
            qFatal("fixture: %s", QJsonDocument(r).toJson().constData());
    Conn::Close(conn);
    w.conns.removeAll(conn);
    return row;
}

QString dateText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString().left(10);
}

// The old set after a refused or failed carry-over: still open for work.
void oldUntouched(AcctWorld& w, const AcctInfo& row)
{
    QCOMPARE(w.Scalar(row.Dbname, "SELECT Issysover FROM Sys_Setup WHERE Autoid = 1").toInt(), 0);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM B_GoodsIn").toInt(), 1);
    QCOMPARE(w.Scalar(row.Dbname, "SELECT COUNT(*) FROM V_Stock").toInt(), 4);
    const AcctInfo after = w.Row(row.Autoid);
    QCOMPARE(after.Statenum, row.Statenum);
    QCOMPARE(after.Statename, row.Statename);
}

} // namespace

void TstCarryOver::initTestCase()
{
    Engine::InstallSqlFunctions();
}

void TstCarryOver::carriesStockAndBalancesIntoANewSet()
{
    AcctWorld w;
    const AcctInfo old = booksSet(w);
    const QString name = w.NewName();
    QList<int> steps;
    int id = 0;
    const OpResult r = w.admin->CarryOver(
        old, {name, QStringLiteral("二〇二四"), kDay, [&](int s) { steps << s; }}, &id);
    QVERIFY2(r.ok(), qPrintable(r.detail));
    QCOMPARE(steps, (QList<int>{1, 2, 3, 4, 5}));

    // The new set: registered, started for the carry-over month.
    const AcctInfo fresh = w.Row(id);
    QCOMPARE(fresh.Dbname, name);
    QCOMPARE(fresh.AcctName, QStringLiteral("二〇二四"));
    QCOMPARE(fresh.Groupname, old.Groupname);
    QVERIFY(fresh.Indexnum > old.Indexnum);
    QCOMPARE(w.Scalar(name, "SELECT IsSysStat FROM Sys_Setup WHERE Autoid = 1").toInt(), 1);
    QCOMPARE(dateText(w.Scalar(name, "SELECT StatDate FROM Sys_Setup WHERE Autoid = 1")),
             QStringLiteral("2024-03-01"));
    QCOMPARE(dateText(w.Scalar(name, "SELECT NowDate FROM Sys_Setup WHERE Autoid = 1")),
             QStringLiteral("2024-03-01"));
    QCOMPARE(w.Scalar(name, "SELECT Issysover FROM Sys_Setup WHERE Autoid = 1").toInt(), 0);

    // No business, ledger or log rows; the master data stays.
    for (const char* t : {"B_GoodsIn", "B_GoodsInList", "B_GoodsOut", "B_Pay", "V_GoodsAllList",
                          "V_BankAllList", "Oth_GoodsEdit", "Sys_logs"})
        QVERIFY2(w.Scalar(name, QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(t)))
                         .toInt() == 0,
                 t);
    QCOMPARE(w.Scalar(name, "SELECT COUNT(*) FROM Z_Goods").toInt(),
             w.Scalar(old.Dbname, "SELECT COUNT(*) FROM Z_Goods").toInt());

    // Opening stock: the old stock on hand per key, a sold-out goods left
    // out. GS1: 3 × 8 + 5 × 10 = 74 for 8, 2 sold at 9.25: 6 for 55.5.
    struct Row
    {
        const char* goods;
        const char* batch;
        const char* makeDate;
        double quantity, price, amount;
    };
    const Row expected[] = {{"GS1", "", "", 6, 9.25, 55.5},
                            {"GS2", "B1", "2023-12-01", 4, 5, 20},
                            {"GS3", "", "", 2, 7, 14}};
    QCOMPARE(w.Scalar(name, "SELECT COUNT(*) FROM Oth_FirStock").toInt(), 3);
    QCOMPARE(w.Scalar(name, "SELECT COUNT(*) FROM V_Stock").toInt(), 3);
    for (const Row& e : expected) {
        const Binds key{QString::fromLatin1(e.goods), QStringLiteral("CK1"),
                        QString::fromLatin1(e.batch)};
        const QString where = QStringLiteral(" FROM Oth_FirStock WHERE Goodsnum = ? AND Cknum = ? "
                                             "AND Batchnum = ?");
        QCOMPARE(w.Scalar(name, "SELECT FirQuantity" + where, key).toDouble(), e.quantity);
        QCOMPARE(w.Scalar(name, "SELECT FirPrice" + where, key).toDouble(), e.price);
        QCOMPARE(w.Scalar(name, "SELECT FirSum" + where, key).toDouble(), e.amount);
        QCOMPARE(dateText(w.Scalar(name, "SELECT MakeDate" + where, key)),
                 QLatin1String(e.makeDate));
        // Stock on hand and the month's opening row follow the start.
        QCOMPARE(w.Scalar(name,
                          "SELECT Allsum FROM V_Stock WHERE Goodsnum = ? AND Cknum = ? AND "
                          "batchnum = ?",
                          key)
                     .toDouble(),
                 e.amount);
        QCOMPARE(dateText(w.Scalar(name,
                                   "SELECT Mons FROM V_MonOverGoods WHERE Goodsnum = ? AND "
                                   "Cknum = ? AND batchnum = ?",
                                   key)),
                 QStringLiteral("2024-03-01"));
    }
    // The first-in-first-out goods opens with one layer of the carry-over day.
    QCOMPARE(w.Scalar(name, "SELECT COUNT(*) FROM Oth_FirStockFz").toInt(), 1);
    QCOMPARE(w.Scalar(name, "SELECT Goodsnum FROM Oth_FirStockFz").toString(),
             QStringLiteral("GS3"));
    QCOMPARE(dateText(w.Scalar(name, "SELECT InStockDate FROM Oth_FirStockFz")),
             QStringLiteral("2024-03-15"));
    QCOMPARE(w.Scalar(name, "SELECT FirQuantity FROM Oth_FirStockFz").toDouble(), 2.0);
    QCOMPARE(w.Scalar(name, "SELECT FirSum FROM Oth_FirStockFz").toDouble(), 14.0);

    // Openings from the running balances: supplier 50 + 50 − 20 paid,
    // customer 30 + 5 on credit, account 1000 − 20.
    QCOMPARE(w.Scalar(name, "SELECT QcYf FROM Z_Gys WHERE gysnum = 'SP1'").toDouble(), 80.0);
    QCOMPARE(w.Scalar(name, "SELECT QcGysbal FROM Z_Gys WHERE gysnum = 'SP1'").toDouble(), 80.0);
    QCOMPARE(w.Scalar(name, "SELECT gysbal FROM Z_Gys WHERE gysnum = 'SP1'").toDouble(), 80.0);
    QCOMPARE(w.Scalar(name, "SELECT QcYs FROM Z_Kh WHERE khnum = 'KH1'").toDouble(), 35.0);
    QCOMPARE(w.Scalar(name, "SELECT khbal FROM Z_Kh WHERE khnum = 'KH1'").toDouble(), 35.0);
    QCOMPARE(w.Scalar(name, "SELECT QcBankBal FROM Z_Bank WHERE Banknum = 'BK1'").toDouble(),
             980.0);
    QCOMPARE(w.Scalar(name, "SELECT Bankbal FROM Z_Bank WHERE Banknum = 'BK1'").toDouble(), 980.0);

    // The old set is carried over, its books kept for queries.
    QCOMPARE(w.Scalar(old.Dbname, "SELECT Issysover FROM Sys_Setup WHERE Autoid = 1").toInt(), 1);
    QCOMPARE(w.Scalar(old.Dbname, "SELECT COUNT(*) FROM B_GoodsIn").toInt(), 1);
    const AcctInfo after = w.Row(old.Autoid);
    QCOMPARE(after.Statenum, 2);
    QCOMPARE(after.Statename, QStringLiteral("已结转"));
}

void TstCarryOver::refusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("otherClient");
    QTest::addColumn<Status>("status");
    QTest::newRow("empty") << "" << false << Status::InvalidName;
    QTest::newRow("starts with a digit") << "1New" << false << Status::InvalidName;
    QTest::newRow("not letters and digits") << "New-1" << false << Status::InvalidName;
    QTest::newRow("in the catalog") << "=taken" << false << Status::NameInCatalog;
    QTest::newRow("on the server") << "=server" << false << Status::NameOnServer;
    QTest::newRow("another client connected") << "=new" << true << Status::InUse;
}

void TstCarryOver::refusals()
{
    QFETCH(QString, code);
    QFETCH(bool, otherClient);
    QFETCH(Status, status);
    AcctWorld w;
    const AcctInfo old = booksSet(w);
    const QString name = w.CaseName(code);
    std::unique_ptr<SessionLock> session;
    if (otherClient) {
        session = TakeClientSession(w.db.params, old.Dbname);
        QVERIFY(w.OpenClient(old.Dbname, QStringLiteral("other")));
    }
    // The catalog of a server is shared with other tests: rows are counted
    // by name.
    const int rows = w.RowsNamed(name);
    const OpResult r = w.admin->CarryOver(old, {name, QStringLiteral("New"), kDay, {}});
    QCOMPARE(r.status, status);
    if (otherClient)
        QCOMPARE(r.users, 1);
    QCOMPARE(w.RowsNamed(name), rows);
    if (code == QLatin1String("=new"))
        QVERIFY(!w.admin->DatabaseExists(name));
    oldUntouched(w, old);
}

// A failure at each step in turn, on one set: every one leaves no new set
// and the old set as it was, and the next try starts from there.
void TstCarryOver::failureLeavesNothing()
{
    AcctWorld w;
    const AcctInfo old = booksSet(w);
    const QString name = w.NewName();
    for (int failAt = 1; failAt <= CarryOverSteps; ++failAt) {
        const OpResult r = w.admin->CarryOver(old, {name, QStringLiteral("New"), kDay, [&](int s) {
                                                        if (s == failAt)
                                                            throw std::runtime_error("injected");
                                                    }});
        QCOMPARE(r.status, Status::Failed);
        QVERIFY(r.detail.contains(QStringLiteral("injected")));
        QVERIFY2(!w.admin->InCatalog(name), qPrintable(QString::number(failAt)));
        QVERIFY2(!w.admin->DatabaseExists(name), qPrintable(QString::number(failAt)));
        QCOMPARE(w.RowsNamed(name), 0);
        oldUntouched(w, old);
    }
    // The old set can still be carried over.
    QVERIFY(w.admin->CarryOver(old, {name, QStringLiteral("New"), kDay, {}}).ok());
}

QTEST_MAIN(TstCarryOver)
#include "tst_carryover.moc"
