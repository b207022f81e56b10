#include "BillLines.h"
#include "Engine.h"
#include "EngineShop.h"
#include "LockConflicts.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QTest>

// Postings that meet other operators' work holding their rows: one that the
// server picks to give way in a deadlock goes through on its next try; one
// that finds the rows held through all its tries tells the operator so in
// words, not in SQL, and leaves nothing behind; and a posting takes the
// rows of its partners and accounts in the engine's one order, so that two
// postings queue on them instead of deadlocking.
using namespace Engine;
using namespace TestLines;

namespace {
// A row another operator's transaction holds, as a posting locks a
// balance row.
struct HeldRow
{
    const char* table = nullptr;
    const char* key = nullptr;
    const char* code = nullptr;
};

// Takes the row's balance lock in `db`'s open transaction; the server's
// error, empty when it was taken.
QString lockRow(const QSqlDatabase& db, const HeldRow& r)
{
    QSqlError e;
    // Table and key come from the test's fixed rows.
    if (!ExecSqlOn(db,
                   QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ? FOR NO KEY UPDATE")
                       .arg(QLatin1String(r.table), QLatin1String(r.key)),
                   {QString::fromLatin1(r.code)}, nullptr, &e))
        return e.text();
    return {};
}
} // namespace

Q_DECLARE_METATYPE(HeldRow)

class TestLockConflicts : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void busyThroughAllTries_data();
    void busyThroughAllTries();
    void deadlockVictimTriesAgain();
    void rowsInTheEngineOrder_data();
    void rowsInTheEngineOrder();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql) { return ScalarOn(db(), sql).toDouble(); }
    // The bills, accounts and ledger rows the actions here may change.
    QString books();
    Bill transfer(const char* from, const char* to, double sum) const
    {
        return {QStringLiteral("ZJDB"),
                {},
                {{"Billdate", "2024-01-08"}, {"DBSum", sum}, {"Banknum", from}, {"inBanknum", to}},
                {}};
    }
    // Another operator's transaction holds `held`; the saved bill is
    // approved on a connection of its own, which gives way at once when it
    // finds itself in a deadlock. Once the approval waits for the row, the
    // other takes `then` and commits. The approval's outcome, and its
    // connection's server process in `pid`.
    void approveMeetingOther(const QString& code, const QString& billnum, const HeldRow& held,
                             const HeldRow& then, Outcome* outcome, int* pid);
    std::unique_ptr<TestDb> t;
    Actor who{QStringLiteral("Admin"), [](const QString&, const QString&) { return true; }};
};

void TestLockConflicts::init()
{
    InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    SeedEngineShop(db(), 1000);
    QVERIFY(ExecSqlOn(db(), QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, "
                                           "BankBal) VALUES ('BK00002', '一般户', 1000, 1000)")));
}

void TestLockConflicts::cleanup()
{
    t.reset();
}

QString TestLockConflicts::books()
{
    QStringList out;
    for (const char* sql :
         {"SELECT Billnum || ':' || CAST(IsSh AS TEXT) FROM B_ZjDB ORDER BY Billnum",
          "SELECT Banknum || ':' || CAST(CAST(BankBal AS INTEGER) AS TEXT) FROM Z_Bank ORDER BY "
          "Banknum",
          "SELECT 'ledger:' || CAST(COUNT(*) AS TEXT) FROM V_BankAllList"}) {
        QSqlQuery q = RunQuery(db(), QString::fromUtf8(sql));
        while (q.next())
            out << q.value(0).toString();
    }
    return out.join(QLatin1Char(' '));
}

void TestLockConflicts::approveMeetingOther(const QString& code, const QString& billnum,
                                            const HeldRow& held, const HeldRow& then,
                                            Outcome* outcome, int* pid)
{
    const QString e = MeetOther(
        *t, db(), [&](const QSqlDatabase& other) { return lockRow(other, held); },
        [&](const QSqlDatabase& other) { return lockRow(other, then); },
        [&](const QSqlDatabase& c) { *outcome = ApproveBill(c, code, billnum, who); }, pid);
    QVERIFY2(e.isEmpty(), qPrintable(e));
}

void TestLockConflicts::busyThroughAllTries_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("table"); // on the server, the one whose changes give way
    QTest::addColumn<QString>("verb");
    QTest::newRow("approve") << "approve"
                             << "Z_Bank"
                             << "审核";
    QTest::newRow("save and approve") << "save and approve"
                                      << "Z_Bank"
                                      << "保存和审核";
    QTest::newRow("unapprove") << "unapprove"
                               << "Z_Bank"
                               << "反审核";
    QTest::newRow("save") << "save"
                          << "B_ZjDB"
                          << "保存";
    QTest::newRow("delete") << "delete"
                            << "B_ZjDB"
                            << "删除";
}

// Other operators keep what a funds transfer needs through all its tries:
// on the server every try gives way, on the embedded back end another
// connection holds the file. The operator reads that the accounts are busy,
// in the action's own verb; nothing of the action stays.
void TestLockConflicts::busyThroughAllTries()
{
    QFETCH(QString, action);
    QFETCH(QString, table);
    QFETCH(QString, verb);
    Bill b = transfer("BK00001", "BK00002", 30);
    if (action == QLatin1String("approve") || action == QLatin1String("unapprove") ||
        action == QLatin1String("delete"))
        QVERIFY(SaveBill(db(), b, who).ok);
    if (action == QLatin1String("unapprove"))
        QVERIFY(ApproveBill(db(), QStringLiteral("ZJDB"), b.billnum, who).ok);
    const QString before = books();
    Outcome o;
    {
        const BusyDatabase busy(*t, db(), table);
        QVERIFY2(busy.error.isEmpty(), qPrintable(busy.error));
        if (action == QLatin1String("approve"))
            o = ApproveBill(db(), QStringLiteral("ZJDB"), b.billnum, who);
        else if (action == QLatin1String("save and approve"))
            o = SaveAndApproveBill(db(), b, who);
        else if (action == QLatin1String("unapprove"))
            o = UnapproveBill(db(), QStringLiteral("ZJDB"), b.billnum, who);
        else if (action == QLatin1String("save"))
            o = SaveBill(db(), b, who);
        else
            o = DeleteBill(db(), QStringLiteral("ZJDB"), b.billnum, who);
    }
    QVERIFY(!o.ok);
    QCOMPARE(o.message, QStringLiteral("单据所用的往来单位、账户或商品正被其他用户处理，单据未能") +
                            verb + QStringLiteral("，请稍后再试！"));
    QCOMPARE(books(), before);
}

// Another transaction holds the second account of a transfer and reaches
// for the first, which the posting holds already: the server ends the
// deadlock by failing the posting, which goes through on its next try.
void TestLockConflicts::deadlockVictimTriesAgain()
{
    if (!TestDb::UsingPg())
        QSKIP("row locks are the server's");
    Bill b = transfer("BK00001", "BK00002", 30);
    QVERIFY(SaveBill(db(), b, who).ok);
    const qint64 deadlocks = ServerDeadlocks(db());
    Outcome o;
    int pid = 0;
    approveMeetingOther(QStringLiteral("ZJDB"), b.billnum, {"Z_Bank", "Banknum", "BK00002"},
                        {"Z_Bank", "Banknum", "BK00001"}, &o, &pid);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 970.0);
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00002'"), 1030.0);
    // The conflict did happen: the posting went through on a retry.
    QCOMPARE(ServerDeadlocks(db(), {pid}), deadlocks + 1);
}

void TestLockConflicts::rowsInTheEngineOrder_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("header");
    QTest::addColumn<HeldRow>("first");
    QTest::addColumn<HeldRow>("second");
    QTest::newRow("transfer into the account of the lower code")
        << "ZJDB"
        << QVariantMap{{"Billdate", "2024-01-08"},
                       {"DBSum", 30},
                       {"Banknum", "BK00002"},
                       {"inBanknum", "BK00001"}}
        << HeldRow{"Z_Bank", "Banknum", "BK00001"} << HeldRow{"Z_Bank", "Banknum", "BK00002"};
    QTest::newRow("goods borrowed naming a customer and a supplier")
        << "QTRK"
        << QVariantMap{{"Billdate", "2024-01-08"},
                       {"Othbilltypenum", 2},
                       {"Othbilltype", "借入"},
                       {"Gysnum", "SP00001"},
                       {"Khnum", "KH00001"}}
        << HeldRow{"Z_Gys", "gysnum", "SP00001"} << HeldRow{"Z_Kh", "khnum", "KH00001"};
}

// Another operator's posting holds the first of two balance rows a posting
// needs, so the posting waits; the other then takes the second, as a
// posting in the engine's order does. A posting that took the second
// before the first would hold it now: the two would deadlock, and the
// server would count it, even though the posting goes through on a retry.
void TestLockConflicts::rowsInTheEngineOrder()
{
    if (!TestDb::UsingPg())
        QSKIP("row locks are the server's");
    QFETCH(QString, code);
    QFETCH(QVariantMap, header);
    QFETCH(HeldRow, first);
    QFETCH(HeldRow, second);
    Bill b{code, {}, header, {}};
    if (code == QLatin1String("QTRK"))
        b.lines = {line("GS00001", 5, 10)};
    const Outcome saved = SaveBill(db(), b, who);
    QVERIFY2(saved.ok, qPrintable(saved.message));
    const qint64 deadlocks = ServerDeadlocks(db());
    Outcome o;
    int pid = 0;
    approveMeetingOther(code, b.billnum, first, second, &o, &pid);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(o.ok, qPrintable(o.message));
    QCOMPARE(ServerDeadlocks(db(), {pid}), deadlocks);
}

QTEST_MAIN(TestLockConflicts)
#include "tst_lockconflicts.moc"
