/*
 * Checks the SMS layer without the centre's window: ComposeSmsText on rows of prefix and suffix,
 * the outbox driver that writes each message as a line of the file named by VELMORA_SMS_OUTBOX,
 * and SendSms over a scripted driver. ScriptedSms records each phone and text it is handed and
 * answers from its code table. A test can therefore fail chosen numbers, then read back each
 * recipient's status and the B_SMs rows.
 */
#include "Sms.h"
#include "TestDb.h"

#include <QFile>
#include <QTest>
#include <map>

// The SMS layer: the composed text, the outbox driver, and a sending on a
// scripted driver with its log.
using namespace Members;

namespace {
// Answers each number from a table of codes (0 for numbers not listed).
class ScriptedSms : public SmsDriver
{
public:
    // Keyed by the phone as the driver receives it; an empty key scripts the answer for a
    // recipient without a number.
    std::map<QString, int> codes;
    int login = 0;
    QStringList sent;
    int SkInit(const QString&, const QString&, const QString&) override { return login; }
    int SkMultiSend(const QString& phone, const QString& text) override
    {
        sent << phone + QLatin1Char('|') + text;
        const auto it = codes.find(phone);
        return it == codes.end() ? 0 : it->second;
    }
    QString SkSwapUserInfo() override { return QStringLiteral("info"); }
    void SkLogout() override {}
};
} // namespace

class TestSms : public QObject
{
    Q_OBJECT
private slots:
    void composedText_data();
    void composedText();
    void outboxDriver();
    void partialFailureLogsTheSuccesses();
};

void TestSms::composedText_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("text");
    // Each part is trimmed and the non-empty ones are joined with commas: " P ", " C ", " S " give
    // "P,C,S"; a prefix of spaces counts as none.
    QTest::newRow("all three") << " P "
                               << " S "
                               << "P,C,S";
    QTest::newRow("no prefix") << "  "
                               << "S"
                               << "C,S";
    QTest::newRow("no suffix") << "P"
                               << ""
                               << "P,C";
}

void TestSms::composedText()
{
    QFETCH(QString, prefix);
    QFETCH(QString, suffix);
    QFETCH(QString, text);
    QCOMPARE(ComposeSmsText(prefix, QStringLiteral(" C "), suffix), text);
}

void TestSms::outboxDriver()
{
    TestDb t(false);
    const QString path = t.root + QStringLiteral("/out/sms.txt");
    qputenv("VELMORA_SMS_OUTBOX", path.toUtf8());
    OutboxSmsDriver d;
    // A blank name is refused with 7011 and a non-blank one accepted with 0.
    QCOMPARE(d.SkInit({}, QStringLiteral(" "), QStringLiteral("x")), 7011);
    QCOMPARE(d.SkInit({}, QStringLiteral("shop"), QStringLiteral("x")), 0);
    // An empty number or empty text answers -2 and writes nothing, so only two lines are read back
    // below.
    QCOMPARE(d.SkMultiSend(QStringLiteral(""), QStringLiteral("hi")), -2);
    QCOMPARE(d.SkMultiSend(QStringLiteral("138"), QStringLiteral("")), -2);
    QCOMPARE(d.SkMultiSend(QStringLiteral("13800000000"), QStringLiteral("您好\n再见")), 0);
    QCOMPARE(d.SkMultiSend(QStringLiteral("13900000000"), QStringLiteral("二")), 0);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    // The line break becomes a space, keeping each message on one line after its tab-separated
    // fields.
    QVERIFY(lines[0].endsWith(QStringLiteral("\t13800000000\t您好 再见")));
    QCOMPARE(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // The user info counts the lines written so far.
    QVERIFY(d.SkSwapUserInfo().contains(QStringLiteral("2 条")));
    // An outbox whose mode was widened is owner-only again after a send.
    QVERIFY(f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                             QFile::ReadOther));
    QCOMPARE(d.SkMultiSend(QStringLiteral("13700000000"), QStringLiteral("三")), 0);
    QCOMPARE(QFile(path).permissions() &
                 (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
             QFile::Permissions());
    QVERIFY(d.SkSwapUserInfo().contains(QStringLiteral("3 条")));
    d.SkLogout();
    // Once logged out, a send answers 7777.
    QCOMPARE(d.SkMultiSend(QStringLiteral("13800000000"), QStringLiteral("x")), 7777);
    qunsetenv("VELMORA_SMS_OUTBOX");
}

void TestSms::partialFailureLogsTheSuccesses()
{
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    ScriptedSms d;
    d.codes[QStringLiteral("2")] = 7020;
    d.codes[QStringLiteral("")] = -2;
    // The kinds are out of order (0, 1, 3, 2), so the log must take each recipient's own kind and
    // not its position.
    std::vector<SmsRecipient> list(4);
    list[0] = {0, QStringLiteral("M1"), QStringLiteral("张三"), QStringLiteral("1")};
    list[1] = {1, QStringLiteral("K1"), QStringLiteral("乙"), QStringLiteral("2")};
    list[2] = {3, QStringLiteral("Y1"), QStringLiteral("丁"), QStringLiteral(" 3 ")};
    list[3] = {2, QStringLiteral("S1"), QStringLiteral("甲"), QString()};
    // Counts the successes: "1" answers 0, "2" answers 7020, " 3 " goes out trimmed as "3" and
    // answers 0, and the empty number answers -2, so 2.
    QCOMPARE(SendSms(db, d, list, QStringLiteral("T"), QStringLiteral("Admin")), 2);
    QCOMPARE(list[1].status, QStringLiteral("失败(费用不足)"));
    QCOMPARE(list[3].status, QStringLiteral("失败(号码为空 或 发送内容为空)"));
    QCOMPARE(list[2].status, QStringLiteral("成功"));
    QCOMPARE(d.sent[2], QStringLiteral("3|T"));
    QSqlQuery q =
        RunQuery(db, QStringLiteral("SELECT stype, stypenum, xmnum FROM B_SMs ORDER BY Autoid"));
    QStringList rows;
    while (q.next())
        rows << q.value(0).toString() + q.value(1).toString() + q.value(2).toString();
    // Only successes are logged, as kind name, kind number and code: kind 0 is written 会员 and kind
    // 3 员工.
    QCOMPARE(rows, (QStringList{QStringLiteral("会员0M1"), QStringLiteral("员工3Y1")}));
    // Every recipient is sent again; every success logged again.
    QCOMPARE(SendSms(db, d, list, QStringLiteral("T"), QStringLiteral("Admin")), 2);
    QCOMPARE(ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM B_SMs")).toInt(), 4);
}

QTEST_GUILESS_MAIN(TestSms)
#include "tst_sms.moc"
