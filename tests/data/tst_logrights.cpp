/*
 * Tests the activity log and the per-user rights check against a fresh test database. WriteLog
 * must store one Sys_logs row that carries the current user, the machine's address and name from
 * PubState, and a server timestamp, and it must stay silent when there is no data module. The
 * rights cases are table-driven. Each case seeds at most one Sys_UserMod row, sets
 * PubState.Username, runs CheckRight inside RunAction, and then checks that the action's result,
 * the UI messages and HasRight all agree.
 */
#include "Dialogs.h"
#include "Dm.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QRegularExpression>
#include <QtTest>

class TestLogRights : public QObject
{
    Q_OBJECT
private slots:
    void logRowKeepsQuotes();
    void logNeverFails();
    void checkRight_data();
    void checkRight();
};

void TestLogRights::logRowKeepsQuotes()
{
    // Username is never set in this test, yet the row must say Admin, so that is the user in
    // effect once TestDb has built the database.
    TestDb t;
    PubState.PcIp = QStringLiteral("192.168.1.9");
    PubState.PcName = QStringLiteral("shop-pc");
    // The remark holds single quotes and a trailing comment marker, and it must come back byte for
    // byte, which shows it is bound as a value and not spliced into the SQL.
    WriteLog(2, QStringLiteral("销售出库单"), QStringLiteral("审核"),
             QStringLiteral("O'Neil's XSCK'--"));
    QSqlQuery q =
        OpenSql(QStringLiteral("SELECT Username, Edittype, Modtype, Modname, Rem, Indate, "
                               "Pcip, Pcname FROM Sys_logs"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("Admin"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("审核"));
    QCOMPARE(q.value(2).toInt(), 2);
    QCOMPARE(q.value(3).toString(), QStringLiteral("销售出库单"));
    QCOMPARE(q.value(4).toString(), QStringLiteral("O'Neil's XSCK'--"));
    // Depending on the driver, Indate arrives as a date-time or as text, so both forms are brought
    // to one text shape before the pattern check.
    const QString indate =
        q.value(5).toDateTime().isValid()
            ? q.value(5).toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
            : q.value(5).toString();
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"))
                .match(indate)
                .hasMatch());
    QCOMPARE(q.value(6).toString(), QStringLiteral("192.168.1.9"));
    QCOMPARE(q.value(7).toString(), QStringLiteral("shop-pc"));
    // Exactly one row must exist, so a single call must not write twice.
    QVERIFY(!q.next());
}

void TestLogRights::logNeverFails()
{
    ScriptedUi ui;
    // DmFrm is global, so it is saved and put back before the check to keep a failure here from
    // leaving later tests without a data module.
    TDmFrm* saved = DmFrm;
    SetDmFrm(nullptr);
    WriteLog(0, QString(), QStringLiteral("登录系统"), QStringLiteral("x"));
    SetDmFrm(saved);
    // An empty call list shows that the failed write raised no dialog and did not escape as an
    // error.
    QVERIFY(ui.calls.isEmpty());
}

namespace {
// Describes one rights case; checkRight turns it into database rows and an expected outcome.
struct RightCase
{
    const char* name;
    QString user;
    // When non-empty, the row is stored under Admin for any spelling of admin and under bob
    // otherwise, with this value as Modtype.
    QString storedKey; // empty: no row
    // Stored in the IsRun column; Isdel is always stored as the allowed mark.
    QString mark;
    QString askedKey;
    Right right;
    // Expected result of both CheckRight and HasRight, and whether the denial message appears.
    bool allowed;
};

// The cases pin down the rules: only the exact name Admin skips the table, a missing row allows,
// blanks around the denial mark are ignored, both key and user name match without regard to case,
// and a denial in IsRun does not affect Isdel.
QList<RightCase> rightCases()
{
    const QString no = QStringLiteral("ㄨ");
    return {
        {"Admin passes a denial", "Admin", "CGRK", no, "CGRK", Right::IsRun, true},
        {"lower-case admin goes through the table", "admin", "CGRK", no, "CGRK", Right::IsRun,
         false},
        {"missing row allows", "bob", "", "", "CGRK", Right::Isadd, true},
        {"denied", "bob", "CGRK", no, "CGRK", Right::IsRun, false},
        {"denied with blanks", "bob", "CGRK", QStringLiteral("  ㄨ "), "CGRK", Right::IsRun, false},
        {"allowed mark", "bob", "CGRK", QStringLiteral("√"), "CGRK", Right::IsRun, true},
        {"not applicable passes", "bob", "CGRK", QStringLiteral("○"), "CGRK", Right::IsRun, true},
        {"key without regard to case", "bob", "zj_Hx", no, "zj_hx", Right::IsRun, false},
        {"user name without regard to case", "BOB", "CGRK", no, "CGRK", Right::IsRun, false},
        {"other right of the row", "bob", "CGRK", no, "CGRK", Right::Isdel, true},
    };
}
} // namespace

// Rows carry only an index, and checkRight rebuilds the full case from rightCases(), so no column
// is needed per field.
void TestLogRights::checkRight_data()
{
    QTest::addColumn<int>("index");
    const QList<RightCase> all = rightCases();
    for (int i = 0; i < all.size(); ++i)
        QTest::newRow(all[i].name) << i;
}

void TestLogRights::checkRight()
{
    QFETCH(int, index);
    const RightCase c = rightCases().at(index);
    const QString &user = c.user, &storedKey = c.storedKey, &mark = c.mark, &askedKey = c.askedKey;
    const Right right = c.right;
    const bool allowed = c.allowed;
    TestDb t;
    ScriptedUi ui;
    // bob exists in every case, so the BOB and missing-row cases are tested against a real user.
    QVERIFY(ExecSql(QStringLiteral("INSERT INTO Sys_Users (Username, Usermod) VALUES ('bob', 1)")));
    if (!storedKey.isEmpty()) {
        // For example, user admin stores its row under Admin, so the case shows that the
        // lower-case name is looked up in the table rather than exempted. BOB stores its row under
        // bob.
        const QString owner = user.compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0
                                  ? QStringLiteral("Admin")
                                  : QStringLiteral("bob");
        // Clearing the pair first leaves the insert below as the only row for that user and key.
        QVERIFY(ExecSql(QStringLiteral("DELETE FROM Sys_UserMod WHERE Username=? AND Modtype=?"),
                        {owner, storedKey}));
        QVERIFY(ExecSql(QStringLiteral("INSERT INTO Sys_UserMod (Username, Modtype, IsRun, Isdel) "
                                       "VALUES (?, ?, ?, ?)"),
                        {owner, storedKey, mark, QStringLiteral("√")}));
    }
    PubState.Username = user;
    bool after = false;
    // RunAction reports false when the action is aborted, and after stays false only if CheckRight
    // stops the action instead of returning.
    const bool ok = RunAction([&] {
        CheckRight(askedKey, right);
        after = true;
    });
    QCOMPARE(ok, allowed);
    QCOMPARE(after, allowed);
    // A denial must show the one no-rights message and nothing else, and an allowed action shows
    // none.
    QCOMPARE(ui.texts(),
             allowed ? QStringList{} : QStringList{QStringLiteral("您无权操作该功能！")});
    QCOMPARE(HasRight(askedKey, right), allowed);
}

QTEST_MAIN(TestLogRights)
#include "tst_logrights.moc"
