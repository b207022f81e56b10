/*
 * Tests code numbering on tables built fresh for each test. NewZlCode makes master-data codes from
 * a prefix and a number of at least five digits. NewBillnum makes bill numbers from a four-letter
 * type code, the server's day as yyyyMMdd and a four-digit sequence, and that sequence is shared
 * by every type code in one table. init renders a goods table and a bill table, the latter indexed
 * on the day and sequence expressions, for whichever backend the data module uses. The tests cover
 * gaps and odd stored numbers, the 9,999 daily limit, two threads numbering at once, and the
 * server clock's formats.
 */
#include "Connection.h"
#include "Dialogs.h"
#include "Dm.h"
#include "PubState.h"
#include "Schema.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QRegularExpression>
#include <QSet>
#include <QThread>
#include <QtTest>

using namespace Schema;

class TestNumbering : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void zlCode_data();
    void zlCode();
    void billnumSequence();
    void sharedDailySequence();
    void dayOfOddNumbers_data();
    void dayOfOddNumbers();
    void billTypeCodeIsFourLetters_data();
    void billTypeCodeIsFourLetters();
    void tenThousandthBillRefused();
    void bothSidesOfTheDailyLimit();
    void twoOperatorsAtOnce();
    void serverClock();

private:
    // Created in init and destroyed in cleanup, so each test function starts from an empty
    // database.
    std::unique_ptr<TestDb> t;
};

void TestNumbering::init()
{
    t = std::make_unique<TestDb>();
    // The DDL and the index expressions are rendered for this backend so they match what
    // NewBillnum queries on that server.
    const Backend b = DmFrm->backend();
    // The unique index makes an insert of an already used Goodsnum fail.
    const Table goods{QStringLiteral("Z_TestGoods"),
                      {{QStringLiteral("Autoid"), ColType::Identity},
                       {QStringLiteral("Goodsnum"), ColType::Code}},
                      {{QStringLiteral("UX_TestGoods"), {QStringLiteral("Goodsnum")}, true}}};
    // Billnum is unique, and the second index orders rows by day and by sequence through the same
    // expressions the numbering reads.
    const Table bills{
        QStringLiteral("B_TestBill"),
        {{QStringLiteral("Autoid"), ColType::Identity}, {QStringLiteral("Billnum"), ColType::Code}},
        {{QStringLiteral("UX_TestBill"), {QStringLiteral("Billnum")}, true},
         {QStringLiteral("IX_TestBill_Day"), {BillnumDayExpr(b), BillnumSeqExpr(b)}}}};
    // Each statement that fails is printed, since the DDL differs per backend.
    for (const QString& s : RenderTable(goods, b) + RenderTable(bills, b))
        QVERIFY2(ExecSql(s), qPrintable(s));
}

void TestNumbering::cleanup()
{
    t.reset();
}

void TestNumbering::zlCode_data()
{
    QTest::addColumn<QStringList>("existing"); // in the order they were added
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty table") << QStringList{} << "GS"
                                 << "GS00001";
    // Next code is one past the number of the last code added, with the width padded to five
    // digits.
    QTest::newRow("after two") << QStringList{"GS00001", "GS00002"} << "GS"
                               << "GS00003";
    // GS00010 was added first and GS00002 last, so the number is taken from GS00002 and gives
    // GS00003 rather than GS00011.
    QTest::newRow("last added counts") << QStringList{"GS00010", "GS00002"} << "GS"
                                       << "GS00003";
    // The last code gives GS00003, which is taken. The fallback is the highest Autoid, 3 counting
    // the KH row, plus 1, which gives GS00004.
    QTest::newRow("taken: highest Autoid + 1")
        << QStringList{"GS00003", "KH00001", "GS00002"} << "GS"
        << "GS00004";
    // The fallback's own number is taken too: it goes on past it.
    QTest::newRow("taken, and the fallback taken")
        << QStringList{"GS00003", "GS00004", "GS00002"} << "GS"
        << "GS00005";
    // The fallback of Autoid 5 + 1 gives GS00006? No: it gives GS00005, which is taken, and
    // GS00006 is taken too, so it keeps going to GS00007.
    QTest::newRow("taken, and the fallback's next two taken")
        << QStringList{"GS00003", "GS00004", "GS00005", "GS00006", "GS00002"} << "GS"
        << "GS00007";
    // GSA12 has no number after the prefix, so the highest Autoid, 2, plus 1 gives GS00003.
    QTest::newRow("hand-typed code falls back to Autoid") << QStringList{"GS00001", "GSA12"} << "GS"
                                                          << "GS00003";
    // A code with another prefix is not read for the number, so the sequence starts at 1.
    QTest::newRow("other prefix ignored") << QStringList{"KH00007"} << "GS"
                                          << "GS00001";
    // No width cap applies: 99999 + 1 is written in full as six digits.
    QTest::newRow("number grows past the width") << QStringList{"GS99999"} << "GS"
                                                 << "GS100000";
    // The stored lower-case prefix still matches, and the new code uses the prefix as passed.
    QTest::newRow("case of stored code") << QStringList{"gs00004"} << "GS"
                                         << "GS00005";
}

void TestNumbering::zlCode()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, prefix);
    QFETCH(QString, expected);
    for (const QString& c : existing)
        QVERIFY(ExecSql(QStringLiteral("INSERT INTO Z_TestGoods (Goodsnum) VALUES (?)"), {c}));
    QCOMPARE(NewZlCode(QStringLiteral("Z_TestGoods"), QStringLiteral("Goodsnum"), prefix),
             expected);
}

// Numbering and insert run in one transaction on the main connection, so a refused number leaves
// no row.
static void saveBill(const QString& code)
{
    RunInTransaction(DmFrm->ADOConnMain, [&] {
        const QString n = NewBillnum(code, QStringLiteral("B_TestBill"));
        MustExec(DmFrm->ADOConnMain, QStringLiteral("INSERT INTO B_TestBill (Billnum) VALUES (?)"),
                 {n});
    });
}

void TestNumbering::billnumSequence()
{
    // GetServerDate returns yyyy-MM-dd, so removing the dashes gives the yyyyMMdd day taken from
    // the server.
    const QString day = GetServerDate().remove('-');
    // NewBillnum only computes a number, so the table stays empty after this call.
    QCOMPARE(NewBillnum(QStringLiteral("CGRK"), QStringLiteral("B_TestBill")),
             QStringLiteral("CGRK") + day + QStringLiteral("0001"));
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO B_TestBill (Billnum) VALUES (?)"),
                    {QStringLiteral("CGRK") + day + QStringLiteral("0009")}));
    // A bill of another day does not count.
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO B_TestBill (Billnum) VALUES (?)"),
                    {QStringLiteral("CGRK201001010777")}));
    // The 0009 bill gives 0010, so gaps below the highest are not filled, and the 2010 bill's 0777
    // is ignored.
    QCOMPARE(NewBillnum(QStringLiteral("CGRK"), QStringLiteral("B_TestBill")),
             QStringLiteral("CGRK") + day + QStringLiteral("0010"));
}

void TestNumbering::sharedDailySequence()
{
    const QString day = GetServerDate().remove('-');
    // SCLL takes 0001, so CPRK gets 0002 from the same table's daily sequence.
    saveBill(QStringLiteral("SCLL"));
    QCOMPARE(NewBillnum(QStringLiteral("CPRK"), QStringLiteral("B_TestBill")),
             QStringLiteral("CPRK") + day + QStringLiteral("0002"));
}

// The day's highest sequence is taken from the end of the day index; a day
// holding numbers of another shape is counted as the cast reads them.
void TestNumbering::dayOfOddNumbers_data()
{
    QTest::addColumn<QStringList>("tails"); // after code and day
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("embeddedOnly"); // the server refuses to cast letters
    // The highest of 0002, 0010 and 0009 is 0010, so the next is 0011.
    QTest::newRow("highest as text is highest")
        << QStringList{"0002", "0010", "0009"} << "0011" << false;
    // Only four characters after the day are read, so 00123 counts as 0012 and gives 0013.
    QTest::newRow("digits past the sequence are not read")
        << QStringList{"0005", "00123"} << "0013" << false;
    // A leading blank still casts to 999, so the next is 1000.
    QTest::newRow("a blank before the sequence") << QStringList{"0005", " 999"} << "1000" << false;
    // The tail 7 reads as 7, and the result is padded back to 0008.
    QTest::newRow("a short sequence") << QStringList{"0005", "7"} << "0008" << false;
    // The cast reads 31 from 31AB, so the next is 0032.
    QTest::newRow("letters after digits") << QStringList{"0012", "31AB"} << "0032" << true;
}

void TestNumbering::dayOfOddNumbers()
{
    QFETCH(QStringList, tails);
    QFETCH(QString, expected);
    QFETCH(bool, embeddedOnly);
    if (embeddedOnly && DmFrm->backend() == Backend::PostgreSQL)
        QSKIP("the server's cast refuses letters");
    const QString day = GetServerDate().remove('-');
    for (const QString& tail : tails)
        QVERIFY(ExecSql(QStringLiteral("INSERT INTO B_TestBill (Billnum) VALUES (?)"),
                        {QStringLiteral("XSCK") + day + tail}));
    // Another day's higher numbers do not count.
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO B_TestBill (Billnum) VALUES (?)"),
                    {QStringLiteral("XSCK201001019999")}));
    // XSTH has never been used, but it shares the XSCK bills' sequence for the day.
    QCOMPARE(NewBillnum(QStringLiteral("XSTH"), QStringLiteral("B_TestBill")),
             QStringLiteral("XSTH") + day + expected);
}

void TestNumbering::billTypeCodeIsFourLetters_data()
{
    struct Case
    {
        const char* name;
        const char* code;
        bool accepted;
    };
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("accepted");
    // Only exactly four letters of either case pass. Surrounding blanks are not trimmed, and
    // digits or wrong lengths are refused.
    for (const Case& c :
         {Case{"four capitals", "CGRK", true}, Case{"four small letters", "cgrk", true},
          Case{"three letters", "CGR", false}, Case{"five letters", "CGRKX", false},
          Case{"a digit", "CG1K", false}, Case{"empty", "", false},
          Case{"blank around", " CGRK", false}})
        QTest::newRow(c.name) << QString::fromLatin1(c.code) << c.accepted;
}

void TestNumbering::billTypeCodeIsFourLetters()
{
    QFETCH(QString, code);
    QFETCH(bool, accepted);
    if (accepted) {
        // An accepted code, lower case included, starts the number unchanged.
        QVERIFY(NewBillnum(code, QStringLiteral("B_TestBill")).startsWith(code));
    } else {
        // A refused code throws std::invalid_argument rather than returning a number.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 NewBillnum(code, QStringLiteral("B_TestBill")));
    }
}

void TestNumbering::tenThousandthBillRefused()
{
    ScriptedUi ui;
    const QString day = GetServerDate().remove('-');
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO B_TestBill (Billnum) VALUES (?)"),
                    {QStringLiteral("XSCK") + day + QStringLiteral("9999")}));
    // With 9999 already used, the next sequence would need five digits, so the save is aborted
    // with one message naming the limit.
    QVERIFY(!RunAction([] { saveBill(QStringLiteral("XSCK")); }));
    QCOMPARE(ui.calls.size(), 1);
    QVERIFY(ui.lastInfo().contains(QStringLiteral("9999")));
    QSqlQuery q = OpenSql(QStringLiteral("SELECT COUNT(*) FROM B_TestBill"));
    q.next();
    // Only the seeded row remains, so the refused save wrote nothing.
    QCOMPARE(q.value(0).toInt(), 1);
}

// The 9,999th bill of a day takes the last number; the one after it is
// refused and writes nothing.
void TestNumbering::bothSidesOfTheDailyLimit()
{
    ScriptedUi ui;
    const QString day = GetServerDate().remove('-');
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO B_TestBill (Billnum) VALUES (?)"),
                    {QStringLiteral("XSCK") + day + QStringLiteral("9998")}));
    QVERIFY(RunAction([] { saveBill(QStringLiteral("XSCK")); }));
    QCOMPARE(ui.calls.size(), 0);
    QSqlQuery last = OpenSql(QStringLiteral("SELECT MAX(Billnum) FROM B_TestBill"));
    QVERIFY(last.next());
    QCOMPARE(last.value(0).toString(), QStringLiteral("XSCK") + day + QStringLiteral("9999"));
    // The result set is freed before the next transaction on the same connection.
    last.finish();
    QVERIFY(!RunAction([] { saveBill(QStringLiteral("XSCK")); }));
    QCOMPARE(ui.calls.size(), 1);
    QSqlQuery q = OpenSql(QStringLiteral("SELECT COUNT(*) FROM B_TestBill"));
    QVERIFY(q.next());
    // The seeded row and the 9999 bill remain, and the refused third save added no row.
    QCOMPARE(q.value(0).toInt(), 2);
}

void TestNumbering::twoOperatorsAtOnce()
{
    const int perOperator = 25;
    const ConnParams params = t->params;
    const QString dbname = t->dbname;
    QStringList errors;
    QMutex mutex;
    // Each thread opens its own named connection, because a Qt database connection may be used
    // only by the thread that made it. Errors from every thread are collected under the mutex.
    auto operatorWork = [&](const QString& code, const QString& connName) {
        QString error;
        if (!Conn::OpenAccountSet(params, dbname, connName, &error)) {
            QMutexLocker l(&mutex);
            errors << error;
            return;
        }
        {
            QSqlDatabase db = QSqlDatabase::database(connName, false);
            for (int i = 0; i < perOperator; ++i) {
                try {
                    RunInTransaction(
                        db,
                        [&] {
                            const QString n = NewBillnumOn(db, code, QStringLiteral("B_TestBill"));
                            MustExec(db,
                                     QStringLiteral("INSERT INTO B_TestBill (Billnum) VALUES (?)"),
                                     {n});
                        },
                        20);
                } catch (const SilentAbort&) {
                    QMutexLocker l(&mutex);
                    errors << QStringLiteral("aborted");
                } catch (const std::exception& e) {
                    QMutexLocker l(&mutex);
                    errors << QString::fromUtf8(e.what());
                }
            }
        }
        Conn::Close(connName);
    };
    // Two bill types that share one header table and so one daily sequence.
    QThread* a = QThread::create(operatorWork, QStringLiteral("SCLL"), QStringLiteral("op-a"));
    QThread* b = QThread::create(operatorWork, QStringLiteral("CPRK"), QStringLiteral("op-b"));
    a->start();
    b->start();
    QVERIFY(a->wait(120000));
    QVERIFY(b->wait(120000));
    delete a;
    delete b;
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
    QSqlQuery q = OpenSql(QStringLiteral("SELECT Billnum FROM B_TestBill"));
    QSet<QString> seqs;
    int rows = 0;
    while (q.next()) {
        ++rows;
        // Both type codes share the day, so the last four characters are the shared sequence.
        seqs.insert(q.value(0).toString().right(4));
    }
    QCOMPARE(rows, 2 * perOperator);
    // Fifty rows with fifty distinct sequences, including 0001 and 0050, show that neither
    // operator reused a number taken by the other.
    QCOMPARE(seqs.size(), 2 * perOperator); // no sequence given twice
    QVERIFY(seqs.contains(QStringLiteral("0001")));
    QVERIFY(seqs.contains(QStringLiteral("%1").arg(2 * perOperator, 4, 10, QLatin1Char('0'))));
}

void TestNumbering::serverClock()
{
    static const QRegularExpression date(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    static const QRegularExpression time(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    QVERIFY(date.match(GetServerDate()).hasMatch());
    QVERIFY(time.match(GetServerTime()).hasMatch());
    // The first ten characters of the time are its yyyy-MM-dd date, which must equal the server
    // date.
    QCOMPARE(GetServerTime().left(10), GetServerDate());
}

QTEST_MAIN(TestNumbering)
#include "tst_numbering.moc"
