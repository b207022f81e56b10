/*
 * Tests the fixture loader three ways: the built fixture tool run as a separate process on a fresh
 * account set of the test back end; the in-process Fixture::Run refusing malformed JSON with an
 * exact error text; and settlement, member and opening-balance steps whose effects are read back
 * with SQL. toolArgs builds the command line for the two tests that start the tool. Expect gives,
 * in step order, the JSON line each action of the shipped example must print. Tests that call the
 * engine in process install its SQL functions before opening a TestDb, and then use that
 * database's main connection.
 */
#include "Connection.h"
#include "Cost.h"
#include "Engine.h"
#include "Fixture.h"
#include "SourcePath.h"
#include "TestDb.h"

#include <QJsonDocument>
#include <QProcess>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryFile>
#include <QTest>

// The fixture tool run as a program on the shipped example, on the back end
// the tests run on, the loader's refusals of malformed files, and two
// clients draining the cost queue at once.
class TestFixture : public QObject
{
    Q_OBJECT
private slots:
    void exampleRunsOnThisBackend();
    void malformedFileRefused_data();
    void malformedFileRefused();
    void secondDrainWaitsForTheFirst();
    void settlingLinesCompletedFromOpenItems();
    void memberSectionsAndSteps();
    void partnerOpeningsCarriedByTheStart();
};

namespace {
// The fixture tool's arguments for an existing account set of the test's
// back end.
QStringList toolArgs(const TestDb& t, const QString& dbname, QProcessEnvironment& env)
{
    // The command line starts with the back end flag and its connection value, then names the
    // account set; callers add their own flags or file after it.
    QStringList args;
    // On the server back end the tool gets "host:user", and the password goes into the child's
    // environment rather than onto the command line.
    if (TestDb::UsingPg()) {
        args << QStringLiteral("--pg") << t.params.Server + QLatin1Char(':') + t.params.User;
        // An empty password leaves the environment as it is, so any PGPASSWORD already in the
        // system environment still reaches the tool.
        if (!t.params.Password.isEmpty())
            env.insert(QStringLiteral("PGPASSWORD"), t.params.Password);
    } else {
        // On the embedded back end only the Server value is passed.
        args << QStringLiteral("--sqlite") << t.params.Server;
    }
    // --db comes last here, so a caller's --new or fixture file follows the database name.
    return args << QStringLiteral("--db") << dbname;
}

// One expected result line of the example run; the table below holds one per step, in the order
// the tool prints them.
struct Expect
{
    // The action the step reports in its "do" field.
    const char* what;
    bool ok;
    // Checked as a substring, so the test does not depend on the exact wording around the
    // quantities or the prefix.
    const char* message; // a part of the message; nullptr for none
    // Only the first of the two deletes in a row expects this flag; the second then succeeds.
    bool cancelled;
};
} // namespace

void TestFixture::exampleRunsOnThisBackend()
{
    TestDb t(false);
    // A fresh name, so the tool can create the set itself; the set is dropped again at the end.
    const QString name = UniqueDbName(QStringLiteral("fx"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // --new makes the tool create the account set before it loads the example shipped with the
    // sources.
    const QStringList args = toolArgs(t, name, env)
                             << QStringLiteral("--new")
                             << SourcePath(QStringLiteral("engine/tools/example.json"));
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(BuiltProgram(QStringLiteral("velmora_fixture")), args);
    // Two minutes at most; a hung tool fails the test instead of blocking the run.
    QVERIFY(p.waitForFinished(120000));
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // On a non-zero exit the tool's stderr becomes the failure text.
    QVERIFY2(p.exitCode() == 0, qPrintable(err));

    // Twenty-one steps; a step whose message is null is not checked for text, only for its result
    // and cancelled flag.
    const Expect expect[] = {
        {"save", true, nullptr, false},
        {"approve", true, nullptr, false},
        {"save", true, nullptr, false},
        // Two lines of 6 against a stock of 10: refused as one shortage.
        {"approve", false, "库存数量：10, 出库数量:12", false},
        {"save", true, nullptr, false},
        {"approve", true, nullptr, false},
        // Taking the receipt back would leave the sold screws below zero.
        {"unapprove", false, "库存数量不足！", false},
        {"save", true, nullptr, false},
        {"approve", true, nullptr, false},
        {"delete", false, "该单据已审核，无法删除！", false},
        {"save", true, nullptr, false},
        {"delete", false, nullptr, true},
        {"delete", true, nullptr, false},
        {"save", true, nullptr, false},
        {"approve", true, nullptr, false},
        {"save", true, nullptr, false},
        {"approve", true, nullptr, false},
        // The delivery drew on the order.
        {"unapprove", false, "该订单已被销售出库单调用执行，无法反审核！", false},
        {"unapprove", true, nullptr, false},
        {"stop", true, nullptr, false},
        {"unapprove", true, nullptr, false},
    };
    // Trimmed first, so a trailing newline does not add an empty last line that would break the
    // count.
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    // A missing or extra output line fails here, before any step is compared.
    QCOMPARE(lines.size(), int(std::size(expect)));
    for (int i = 0; i < lines.size(); ++i) {
        // A line that is not JSON gives an empty object, which then fails the step-number check.
        const QJsonObject o = QJsonDocument::fromJson(lines[i]).object();
        const Expect& e = expect[i];
        // Failure text: the one-based step number followed by the raw line the tool printed.
        const QByteArray where = "step " + QByteArray::number(i + 1) + ": " + lines[i];
        // Steps are numbered from 1 with no gaps, so a skipped or repeated step fails here.
        QCOMPARE(o.value("step").toInt(), i + 1);
        QVERIFY2(o.value("do").toString() == QLatin1String(e.what), where);
        QVERIFY2(o.value("ok").toBool() == e.ok, where);
        // Every bill number the tool reports must begin with the bill code the same line reports.
        QVERIFY2(o.value("billnum").toString().startsWith(o.value("code").toString()), where);
        if (e.message)
            QVERIFY2(o.value("message").toString().contains(QString::fromUtf8(e.message)), where);
        QVERIFY2(o.value("cancelled").toBool() == e.cancelled, where);
    }

    // The books the example leaves behind.
    QString error;
    // The finished set is opened under its own connection name, leaving the test's main connection
    // alone.
    QVERIFY2(Conn::OpenAccountSet(t.params, name, QStringLiteral("fxcheck"), &error),
             qPrintable(error));
    {
        // The second argument false only looks up the connection just opened; it does not open it
        // again.
        const QSqlDatabase db = QSqlDatabase::database(QStringLiteral("fxcheck"), false);
        // Reads a single value as a number; the SQL text is passed as UTF-8.
        auto num = [&](const char* sql) { return ScalarOn(db, QString::fromUtf8(sql)).toDouble(); };
        // 2 boxes of 12 in, 10 sold, one box moved on.
        QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001' AND Cknum = "
                     "'CK00001'"),
                 2.0);
        // The box moved on from CK00001 holds its 12 in CK00002.
        QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00001' AND Cknum = "
                     "'CK00002'"),
                 12.0);
        // Opening 4, 6 in, 6 out.
        QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002'"), 4.0);
        // Opening 50 + 270 received − 100 paid.
        QCOMPARE(num("SELECT YfSum FROM Z_Gys WHERE gysnum = 'SP00001'"), 220.0);
        // Balances left by the example's payments and receipts.
        QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'"), 900.0);
        QCOMPARE(num("SELECT YsSum FROM Z_Kh WHERE khnum = 'KH00001'"), 320.0);
        // One goods receipt remains once the example's steps have run.
        QCOMPARE(num("SELECT COUNT(*) FROM B_GoodsIn"), 1.0);
        // The order is stopped, unapproved, and counts nothing delivered.
        QCOMPARE(num("SELECT Isstop + IsSh FROM B_GoodsOutDD"), 1.0);
        QCOMPARE(num("SELECT OverQuan FROM B_GoodsOutDDList"), 0.0);
    }
    // The check connection is closed before the set is dropped, so the drop does not meet a
    // session still open on it.
    Conn::Close(QStringLiteral("fxcheck"));
    Conn::DropDatabase(t.params, name);
}

// A malformed fixture document and the exact error text Fixture::Run must throw for it.
struct BadFile
{
    QByteArray json;
    QString error;
};
// Lets a BadFile be stored in a QTest data column.
Q_DECLARE_METATYPE(BadFile)

void TestFixture::malformedFileRefused_data()
{
    QTest::addColumn<BadFile>("c");
    // Section names are checked against a fixed set; "goodz" is not in it.
    QTest::newRow("unknown section") << BadFile{R"({"goodz": []})", "unknown section \"goodz\""};
    // A key carrying SQL is refused as an unknown column, and the error repeats the key word for
    // word.
    QTest::newRow("column that is no column")
        << BadFile{R"({"warehouses": [{"cknum": "C1", "ckname; DROP TABLE Z_Ck": "x"}]})",
                   "Z_Ck has no column ckname; DROP TABLE Z_Ck"};
    QTest::newRow("option that is no option")
        << BadFile{R"({"options": {"NoSuch": 1}})", "no option NoSuch"};
    // Step numbers in errors count from 1.
    QTest::newRow("unknown action")
        << BadFile{R"({"actions": [{"do": "post"}]})", "step 1: unknown action \"post\""};
    // A step may name a bill only after an earlier save gave that bill a name.
    QTest::newRow("bill never saved") << BadFile{R"({"actions": [{"do": "approve", "bill": "x"}]})",
                                                 "unknown bill x (give its \"code\")"};
    // NowDate is present but null, which counts as missing.
    QTest::newRow("opening stock without open month") << BadFile{
        R"({"options": {"IsSysStat": 1, "NowDate": null}, "openingStock": [{"Goodsnum": "G"}]})",
        "opening stock needs the option NowDate"};
    // Opening stock is checked against the goods the file defines; G is not among them.
    QTest::newRow("opening stock of goods that do not exist, in the opening phase")
        << BadFile{R"({"openingStock": [{"Goodsnum": "G", "Cknum": "C"}]})",
                   "opening stock of unknown goods G"};
    // The net opening must equal the due less the advance: 300 − 1000 = −700, not the 300 given.
    QTest::newRow("net opening that disagrees with the openings") << BadFile{
        R"({"suppliers": [{"Gysnum": "S", "Qcyf": 300, "Qcyuf": 1000, "QcGysBal": 300}]})",
        "QcGysBal must be Qcyf less Qcyuf"};
}

void TestFixture::malformedFileRefused()
{
    QFETCH(BadFile, c);
    // The engine's SQL functions are installed before the database opens.
    Engine::InstallSqlFunctions();
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // Run must throw; if it returns normally, QFAIL ends the row.
    try {
        Fixture::Run(db, QJsonDocument::fromJson(c.json).object());
        QFAIL("not refused");
    } catch (const Fixture::Error& e) {
        // The whole error text is compared, not a part of it.
        QCOMPARE(e.text, c.error);
    }
    // Nothing of a refused file stays behind.
    QCOMPARE(ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM Z_Ck")).toInt(), 0);
}

// Another client (the fixture tool, a second process) asks to drain while
// this one walks a key: it waits for the lock and finds the queue empty
// when it gets it, instead of walking the same keys at the same time.
void TestFixture::secondDrainWaitsForTheFirst()
{
    // The world below, loaded in process, leaves cost keys queued for the drain.
    Engine::InstallSqlFunctions();
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // One purchase of 10 at 10 into C1, then its approval.
    const QByteArray world = R"({
      "options": {"IsSysStat": 1, "StatDate": "2024-01-01", "NowDate": "2024-01-01",
                  "IsFStock": 0},
      "goods": [{"Goodsnum": "G1", "Goodsname": "g", "Units": "个", "Hstypenum": 0}],
      "warehouses": [{"cknum": "C1", "ckname": "c"}],
      "suppliers": [{"gysnum": "S1", "gysname": "s"}],
      "actions": [
        {"do": "save", "name": "in1", "code": "CGRK",
         "header": {"Billdate": "2024-01-05", "InBilltype": "采购入库", "InBilltypenum": 0,
                    "GysNum": "S1"},
         "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 10, "Price": 10}]},
        {"do": "approve", "bill": "in1"}
      ]})";
    Fixture::Run(db, QJsonDocument::fromJson(world).object());
    // The approval has queued at least one key for recosting.
    QVERIFY(ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM Oth_GoodsEdit")).toInt() > 0);

    // The tool's input is a file holding only a cost recompute action.
    QTemporaryFile drain;
    QVERIFY(drain.open());
    drain.write(R"({"actions": [{"do": "recompute costs"}]})");
    // Closing the file writes its contents, so the tool reads the whole action.
    drain.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The tool runs on this test's own database, and the file name comes after the database flags.
    const QStringList args = toolArgs(t, t.dbname, env) << drain.fileName();
    QProcess other;
    other.setProcessEnvironment(env);
    bool stillWaiting = false;
    // The hook runs as this client walks each key. On the first call it starts the tool, which
    // then asks to drain while this walk holds the queue.
    Engine::SetCostKeyHook([&](const QString&, const QString&) {
        // A tool already running is left alone, so the hook never starts it twice while it is
        // still running.
        if (other.state() != QProcess::NotRunning)
            return;
        other.start(BuiltProgram(QStringLiteral("velmora_fixture")), args);
        // On its own the tool is done in well under this.
        stillWaiting = other.waitForStarted() && !other.waitForFinished(3000);
    });
    const Engine::CostRunStats first = Engine::RunCostRecalc(db, QStringLiteral("edit"), {});
    // One key is walked, so the hook ran once.
    QCOMPARE(first.keysWalked, 1);
    QVERIFY(stillWaiting);
    // After the first drain ends the tool gets the lock and finishes.
    QVERIFY(other.waitForFinished(60000));
    // The hook is cleared so it does not fire in later recalculations.
    Engine::SetCostKeyHook({});
    QVERIFY2(other.exitCode() == 0, other.readAllStandardError().constData());
    const QJsonObject o = QJsonDocument::fromJson(other.readAllStandardOutput().trimmed()).object();
    QVERIFY(o.value("ok").toBool());
    // The tool found nothing left to walk.
    QCOMPARE(o.value("keys").toInt(), 0);
}

// A payment line naming only its source is completed as the picker fills a
// window's line; a write-off line names its list too.
void TestFixture::settlingLinesCompletedFromOpenItems()
{
    // The purchase is 10 at 10 = 100, less a discount of 4. The payment of 70 splits into 50
    // against that receipt and 20 against the supplier's opening due of 20.
    Engine::InstallSqlFunctions();
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const char* json = R"({
      "options": {"IsSysStat": 1, "StatDate": "2024-01-01", "NowDate": "2024-01-01"},
      "goods": [{"Goodsnum": "G1", "Goodsname": "螺丝", "Units": "个", "Hstypenum": 0}],
      "warehouses": [{"Cknum": "C1", "Ckname": "总仓"}],
      "suppliers": [{"Gysnum": "S1", "Gysname": "甲", "Qcyf": 20}],
      "accounts": [{"Banknum": "B1", "Bankname": "基本户", "QcBankBal": 500}],
      "actions": [
        {"do": "save", "code": "CGRK", "name": "in1",
         "header": {"Billdate": "2024-01-05", "GysNum": "S1", "InBilltypenum": 0, "YhSum": 4},
         "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 10, "Price": 10}]},
        {"do": "approve", "bill": "in1"},
        {"do": "save", "code": "CGFK", "name": "pay1",
         "header": {"Billdate": "2024-01-06", "GysNum": "S1", "PayTypenum": 0, "PaySum": 70,
                    "Banknum": "B1"},
         "lines": [{"Oldbillnum": "in1", "ThisPay": 50}, {"Oldbillnum": "QC-S1", "ThisPay": 20}]}
      ]})";
    // Three results: the purchase's save, its approval, and the payment's save.
    const std::vector<QJsonObject> out = Fixture::Run(db, QJsonDocument::fromJson(json).object());
    QCOMPARE(int(out.size()), 3);
    // The payment's save must succeed; its message is shown if it does not.
    QVERIFY2(out[2].value(QStringLiteral("ok")).toBool(),
             qPrintable(out[2].value(QStringLiteral("message")).toString()));
    // The first payment line, by row number: the one naming the receipt.
    const QSqlRecord l = [&] {
        QSqlQuery q = OpenSqlOn(db, QStringLiteral("SELECT * FROM B_PayList ORDER BY Rownum"));
        q.next();
        return q.record();
    }();
    QCOMPARE(l.value(QStringLiteral("Oldbilltypenum")).toString(), QStringLiteral("CGRK"));
    QCOMPARE(l.value(QStringLiteral("Oldbilltype")).toString(), QStringLiteral("采购入库单"));
    QCOMPARE(l.value(QStringLiteral("OldTotSum")).toDouble(), 100.0);
    QCOMPARE(l.value(QStringLiteral("OldYhSum")).toDouble(), 4.0);
    // The amount still unpaid on the receipt is its total less the discount: 100 − 4 = 96.
    QCOMPARE(l.value(QStringLiteral("NoPay")).toDouble(), 96.0);
    // The second line names the supplier's opening due, and its source type is filled in as
    // opening data.
    QCOMPARE(ScalarOn(db, QStringLiteral("SELECT Oldbilltype FROM B_PayList WHERE Rownum = 2"))
                 .toString(),
             QStringLiteral("期初数据"));
}

// Card types and cards written with the world; a delivery paid from the
// card with its password; member steps, their refusals as results.
void TestFixture::memberSectionsAndSteps()
{
    // The card is credited 110 for 100 received. The sale pays 30 from the card, a points
    // adjustment and a report of loss are refused, the card is topped up and changed to M9, and
    // the members are recomputed.
    Engine::InstallSqlFunctions();
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const char* json = R"({
      "options": {"IsSysStat": 1, "StatDate": "2024-01-01", "NowDate": "2024-01-01"},
      "goods": [{"Goodsnum": "G1", "Goodsname": "螺丝", "Units": "个", "Hstypenum": 0}],
      "warehouses": [{"Cknum": "C1", "Ckname": "总仓"}],
      "customers": [{"khnum": "K1", "khname": "乙"}],
      "accounts": [{"Banknum": "B1", "Bankname": "基本户", "QcBankBal": 0}],
      "openingStock": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 10, "Price": 5}],
      "cardTypes": [
        {"Membertype": "金卡", "IsJf": 1, "IsJfcs": 1, "JFCSFen": 1},
        {"Membertype": "储值卡", "IsCZ": 1, "IsCZZS": 1, "IsJf": 1, "IsJfcs": 1, "JFCSFen": 2,
         "IsJFAutoup": 1, "JfupFen": 10, "JfUpMembertype": "金卡",
         "tiers": [{"czsum": 100, "zssum": 10}]}
      ],
      "members": [
        {"Cardnum": "M1", "Membertype": "储值卡", "Hyname": "张三", "Linkkhnum": "K1",
         "received": 100, "credited": 110, "Banknum": "B1", "password": "1"}
      ],
      "actions": [
        {"do": "save", "code": "XSCK", "name": "out1", "cardPassword": "1",
         "header": {"Billdate": "2024-01-05", "KhNum": "K1", "GetSum": 30, "IsCzGet": 1},
         "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 3, "Price": 10}]},
        {"do": "approve", "bill": "out1"},
        {"do": "adjust points", "card": "M1", "amount": -5},
        {"do": "top up", "card": "M1", "received": 50, "Banknum": "B1"},
        {"do": "report lost", "card": "M1", "password": "2"},
        {"do": "change card", "card": "M1", "new": "M9", "password": "1"},
        {"do": "recompute members"}
      ]})";
    // One result per action, all seven kept, refusals included.
    const std::vector<QJsonObject> out = Fixture::Run(db, QJsonDocument::fromJson(json).object());
    QCOMPARE(int(out.size()), 7);
    // The third step (points would go below zero) and the fifth (wrong password) are refused; the
    // rest succeed.
    const bool ok[] = {true, true, false, true, false, true, true};
    for (int i = 0; i < 7; ++i)
        QVERIFY2(
            out[i].value(QStringLiteral("ok")).toBool() == ok[i],
            qPrintable(QString::number(i) + out[i].value(QStringLiteral("message")).toString()));
    // The refused points adjustment reports its own message as the step's result.
    QCOMPARE(out[2].value(QStringLiteral("message")).toString(),
             QStringLiteral("调整后积分不能小于0！"));
    // The balance moved to the new card: 110 credited, less 30 paid from the card, plus 50 topped
    // up.
    QCOMPARE(
        ScalarOn(db, QStringLiteral("SELECT Czsum FROM Z_Member WHERE Cardnum = 'M9'")).toDouble(),
        130.0);
    QCOMPARE(
        ScalarOn(db, QStringLiteral("SELECT Jfsum FROM Z_Member WHERE Cardnum = 'M9'")).toDouble(),
        2.0);
    // The account opened at 0 and took the 100 received and then the 50 top-up.
    QCOMPARE(
        ScalarOn(db, QStringLiteral("SELECT BankBal FROM Z_Bank WHERE Banknum = 'B1'")).toDouble(),
        150.0);
}

// A supplier and a customer with opening dues and advances, entered before
// the start: after a start step their net balances are what the windows
// would give (due less advance).
void TestFixture::partnerOpeningsCarriedByTheStart()
{
    // Openings are entered while the system is not yet started, and the single start step then
    // carries them.
    Engine::InstallSqlFunctions();
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const char* json = R"({
      "options": {"IsSysStat": 0},
      "suppliers": [{"Gysnum": "S1", "Gysname": "甲", "Qcyf": 300, "Qcyuf": 1000}],
      "customers": [{"Khnum": "K1", "Khname": "乙", "Qcys": 300, "Qcyus": 1000}],
      "actions": [{"do": "start", "month": "2024-01-01"}]})";
    // Only the start step yields a result.
    const std::vector<QJsonObject> out = Fixture::Run(db, QJsonDocument::fromJson(json).object());
    QCOMPARE(int(out.size()), 1);
    QVERIFY2(out[0].value(QStringLiteral("ok")).toBool(),
             qPrintable(out[0].value(QStringLiteral("message")).toString()));
    // Joins a row's values as numbers separated by spaces; no row gives an empty string, which
    // fails the comparison.
    auto row = [&](const char* sql) {
        QSqlQuery q = OpenSqlOn(db, QString::fromUtf8(sql));
        QStringList r;
        if (q.next())
            for (int i = 0; i < q.record().count(); ++i)
                r << QString::number(q.value(i).toDouble());
        return r.join(QLatin1Char(' '));
    };
    // Net opening and balance are both 300 due less 1000 advanced: −700.
    QCOMPARE(row("SELECT QcGysBal, YfSum, Yufsum, GysBal FROM Z_Gys WHERE Gysnum = 'S1'"),
             QStringLiteral("-700 300 1000 -700"));
    QCOMPARE(row("SELECT QcKhBal, YsSum, Yussum, KhBal FROM Z_Kh WHERE Khnum = 'K1'"),
             QStringLiteral("-700 300 1000 -700"));
}

// One test binary per class, with its own main.
QTEST_MAIN(TestFixture)
#include "tst_fixture.moc"
