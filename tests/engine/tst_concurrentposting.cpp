#include "BillLines.h"
#include "BillTypes.h"
#include "Engine.h"
#include "LockConflicts.h"
#include "MonthClose.h"
#include "Race.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QTest>

// Several operators posting at once for one customer, one supplier and two
// accounts: approvals, saves with approval and unapprovals of sales
// deliveries and paid purchase receipts, beside goods lent out to the
// customer and the supplier together and funds moved between the accounts
// both ways, each operator on a connection of its own, also while a closing
// mark left by a dead close is in the period row. Every action goes through
// without a deadlock on the server, and the books come out as the same
// bills posted one after another give them.
using namespace Engine;
using namespace TestLines;

namespace {
constexpr int kOperators = 6;
constexpr double kBankStart = 100000;
constexpr double kStockStart = 1000;
const char* const kGoods[] = {"GS00001", "GS00002", "GS00003"};

// What one operator's actions left: the refusals, as the operator saw them.
struct Done
{
    QString message; // the connection could not be opened
    QStringList failures;
    int pid = 0; // the connection's server process
};

// A bill's lines: the three goods, starting from another one for each
// operator, so that the postings reach the stock rows in different orders.
Lines linesFor(int op, double quan, double price)
{
    Lines out;
    for (int k = 0; k < 3; ++k)
        out.push_back(line(kGoods[(op + k) % 3], quan + k, price));
    return out;
}
} // namespace

class TestConcurrentPosting : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void onePartnerManyOperators_data();
    void onePartnerManyOperators();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    // The expected books change by what the bill's approval posts (sign 1)
    // or its unapproval takes back (sign -1).
    void expect(const QString& code, const Lines& lines, double paid, int sign);
    std::unique_ptr<TestDb> t;
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
    double m_khbal = 0, m_gysbal = 0, m_bank = kBankStart, m_bank2 = kBankStart;
    std::map<QString, double> m_stock;
    int m_ledgerRows = 0;
};

void TestConcurrentPosting::init()
{
    InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01', "
        "IsSaveAndSH = 1 WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00001', '螺丝', "
        "'个', 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00002', '扳手', "
        "'个', 0)",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) VALUES ('GS00003', '钻头', "
        "'个', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00001', 0, "
        "'个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00002', 0, "
        "'个', 1)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('GS00003', 0, "
        "'个', 1)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK00001', '一号库', 0)",
        "INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP00001', '甲供应商')",
        "INSERT INTO Z_Kh (khnum, khname) VALUES ('KH00001', '乙客户')",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00001', '基本户', "
        "100000, 100000)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) VALUES ('BK00002', '一般户', "
        "100000, 100000)",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
    m_khbal = m_gysbal = 0;
    m_bank = m_bank2 = kBankStart;
    m_stock.clear();
    m_ledgerRows = 0;
}

void TestConcurrentPosting::cleanup()
{
    t.reset();
}

void TestConcurrentPosting::expect(const QString& code, const Lines& lines, double paid, int sign)
{
    if (code == QLatin1String("ZJDB")) {
        // `paid` leaves the first account for the second; a negative sum
        // goes the other way.
        m_bank -= sign * paid;
        m_bank2 += sign * paid;
        return;
    }
    const bool in = code == QLatin1String("CGRK");
    double total = 0;
    for (const QVariantMap& l : lines) {
        total += l.value(QStringLiteral("Unitsum")).toDouble();
        m_stock[l.value(QStringLiteral("Goodsnum")).toString()] +=
            sign * (in ? 1 : -1) * l.value(QStringLiteral("Quantity")).toDouble();
    }
    m_ledgerRows += sign * int(lines.size());
    if (code == QLatin1String("QTCK"))
        return; // goods lent out owe no money
    (in ? m_gysbal : m_khbal) += sign * (total - paid);
    m_bank -= sign * paid;
}

void TestConcurrentPosting::onePartnerManyOperators_data()
{
    QTest::addColumn<bool>("deadMark");
    QTest::newRow("open period") << false;
    QTest::newRow("after a close killed after its mark") << true;
}

// Each round, each operator at once approves a sales delivery and a paid
// purchase receipt saved before, saves and approves one of each in one
// step, and unapproves one of each approved before: all for the one
// customer, the one supplier and the one account. Each also lends goods to
// the customer and the supplier on one bill, and moves funds between the
// two accounts, half the operators one way, half the other: a posting that
// took partners or accounts in an order of its own would deadlock with
// another, which the server counts even when a retry hides it.
void TestConcurrentPosting::onePartnerManyOperators()
{
    QFETCH(bool, deadMark);
    const QVariantMap kh{{"Billdate", "2024-01-05"}, {"KhNum", "KH00001"}, {"OutBilltypenum", 0}};
    const QVariantMap gys{{"Billdate", "2024-01-05"}, {"GysNum", "SP00001"}, {"InBilltypenum", 0}};
    const QVariantMap lent{{"Billdate", "2024-01-05"},
                           {"Gysnum", "SP00001"},
                           {"Khnum", "KH00001"},
                           {"Othbilltypenum", 2},
                           {"Othbilltype", "借出"}};
    auto moved = [](bool back, double sum) {
        return QVariantMap{{"Billdate", "2024-01-05"},
                           {"DBSum", sum},
                           {"Banknum", back ? "BK00002" : "BK00001"},
                           {"inBanknum", back ? "BK00001" : "BK00002"}};
    };
    auto paid = [&](double sum) { return with(gys, {{"PaySum", sum}, {"Banknum", "BK00001"}}); };
    {
        Lines start;
        for (const char* g : kGoods)
            start.push_back(line(g, kStockStart, 10));
        Bill b{QStringLiteral("CGRK"), {}, gys, start};
        Outcome o = SaveBill(db(), b, who);
        QVERIFY2(o.ok, qPrintable(o.message));
        o = ApproveBill(db(), QStringLiteral("CGRK"), b.billnum, who);
        QVERIFY2(o.ok, qPrintable(o.message));
        expect(QStringLiteral("CGRK"), start, 0, 1);
    }
    struct Planned
    {
        QString code;
        QVariantMap header;
        Lines lines;
        double paid = 0;
        QString billnum; // saved beforehand
    };
    const int rounds = deadMark ? 3 : 4;
    const qint64 deadlocks = t->backend() == Backend::PostgreSQL ? ServerDeadlocks(db()) : 0;
    QList<int> pids;
    for (int round = 0; round < rounds; ++round) {
        // Each operator's bills of the round: approve, post, unapprove;
        // post a loan of goods and a move of funds.
        std::vector<std::array<Planned, 8>> plans(kOperators);
        for (int op = 0; op < kOperators; ++op) {
            const double q = 1 + op + round;
            auto& p = plans[op];
            p[0] = {QStringLiteral("XSCK"), kh, linesFor(op, q, 15)};
            p[1] = {QStringLiteral("CGRK"), paid(5 + op), linesFor(op + 1, q, 10), 5.0 + op};
            p[2] = {QStringLiteral("XSCK"), kh, linesFor(op + 2, q + 1, 15)};
            p[3] = {QStringLiteral("CGRK"), paid(3 + op), linesFor(op, q + 2, 10), 3.0 + op};
            p[4] = {QStringLiteral("XSCK"), kh, linesFor(op + 1, q + 3, 15)};
            p[5] = {QStringLiteral("CGRK"), paid(7), linesFor(op + 2, q, 10), 7};
            p[6] = {QStringLiteral("QTCK"), lent, linesFor(op + 1, 1, 10)};
            // Of the operators that reach the move at the same moment,
            // some move funds one way and some the other.
            const bool back = op / 2 % 2 != 0;
            p[7] = {QStringLiteral("ZJDB"), moved(back, 2 + op), {}, (back ? -1 : 1) * (2.0 + op)};
            for (int k : {0, 1, 4, 5}) {
                Bill b{p[k].code, {}, p[k].header, p[k].lines};
                Outcome o = SaveBill(db(), b, who);
                QVERIFY2(o.ok, qPrintable(o.message));
                p[k].billnum = b.billnum;
                if (k >= 4) {
                    o = ApproveBill(db(), p[k].code, b.billnum, who);
                    QVERIFY2(o.ok, qPrintable(o.message));
                    expect(p[k].code, p[k].lines, p[k].paid, 1);
                }
            }
            for (int k : {0, 1, 2, 3, 6, 7})
                expect(p[k].code, p[k].lines, p[k].paid, 1);
            for (int k : {4, 5})
                expect(p[k].code, p[k].lines, p[k].paid, -1);
        }
        // A close that set its mark and died: nobody holds the close lock.
        if (deadMark)
            QVERIFY(SetClosingMark(db(), QDate(2024, 1, 1)));
        bool finished = false;
        const std::vector<Done> done = RaceOnConnections<Done>(
            t->params, t->dbname, kOperators,
            [&](const QSqlDatabase& c, int op) {
                Done d;
                if (t->backend() == Backend::PostgreSQL)
                    d.pid = BackendPid(c);
                auto& p = plans[op];
                // Half the operators go through their bills the other way.
                std::array<int, 8> order{0, 1, 2, 3, 4, 5, 6, 7};
                if (op % 2)
                    std::reverse(order.begin(), order.end());
                for (int k : order) {
                    Outcome o;
                    if (k <= 1) {
                        o = ApproveBill(c, p[k].code, p[k].billnum, who);
                    } else if (k <= 3 || k >= 6) {
                        Bill b{p[k].code, {}, p[k].header, p[k].lines};
                        o = PostBill(c, b, who);
                    } else {
                        o = UnapproveBill(c, p[k].code, p[k].billnum, who);
                    }
                    if (!o.ok)
                        d.failures << QStringLiteral("round %1, operator %2, %3 %4: %5")
                                          .arg(round)
                                          .arg(op)
                                          .arg(k)
                                          .arg(p[k].code, o.message.left(160));
                }
                return d;
            },
            &finished);
        QVERIFY(finished);
        QStringList failures;
        for (const Done& d : done) {
            failures << d.message << d.failures;
            pids << d.pid;
        }
        failures.removeAll(QString());
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
        if (deadMark)
            QVERIFY(!ReadAcctPeriod(db()).closingMonth.isValid());
    }
    if (t->backend() == Backend::PostgreSQL)
        QCOMPARE(ServerDeadlocks(db(), pids), deadlocks);
    // The books of the same bills posted one after another.
    QCOMPARE(num("SELECT khbal FROM Z_Kh WHERE khnum = 'KH00001'"), m_khbal);
    QCOMPARE(num("SELECT YsSum FROM Z_Kh WHERE khnum = 'KH00001'"), m_khbal);
    QCOMPARE(num("SELECT gysbal FROM Z_Gys WHERE gysnum = 'SP00001'"), m_gysbal);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), m_bank);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00002'"), m_bank2);
    QCOMPARE(num("SELECT COALESCE(SUM(GetSum - PaySum), 0) FROM V_BankAllList WHERE banknum = "
                 "'BK00001' AND Isgoods = 0") +
                 kBankStart,
             m_bank);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList"), double(m_ledgerRows));
    for (const char* g : kGoods) {
        QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = ?", {g}), m_stock[g]);
        QCOMPARE(num("SELECT Allsum FROM V_Stock WHERE Goodsnum = ?", {g}), m_stock[g] * 10);
    }
}

QTEST_MAIN(TestConcurrentPosting)
#include "tst_concurrentposting.moc"
