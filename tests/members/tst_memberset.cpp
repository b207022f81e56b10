// The member settings as a clerk sets them: the default card type, the
// three obligations and the share, the refusal of a missing share, and
// "恢复默认"; the batch card form opens and makes nothing.
#include "Clerk.h"
#include "DialogExec.h"
#include "Dm.h"
#include "MemberSet.h"
#include "MemberSettings.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "TestDb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Returns the value ScalarOn gives for column col of Sys_Setup as trimmed text, so stored flags
// and numbers are compared as strings such as "0" or "1".
QString stored(const char* col)
{
    return ScalarOn(DmFrm->ADOConnMain,
                    QStringLiteral("SELECT %1 FROM Sys_Setup").arg(QLatin1String(col)))
        .toString()
        .trimmed();
}
} // namespace

// Each slot runs against the fresh TestDb and ScriptedUi that init creates and cleanup drops, so
// no slot sees another slot's settings or messages.
class TestMemberSet : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void save_data();
    void save();
    void restoreDefaults();
    void batchFormMakesNothing();

private:
    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
};

// The two card types are inserted in this order. The slots rely on it: 金卡 is item 1 and 银卡 item 2
// of the type list, after the empty item 0, and 金卡 is saved with typeId 1 and 银卡 with typeId 2.
void TestMemberSet::init()
{
    ui = std::make_unique<ScriptedUi>();
    db = std::make_unique<TestDb>();
    PubState.Username = QStringLiteral("Admin");
    for (const char* t : {"金卡", "银卡"})
        MustExec(DmFrm->ADOConnMain,
                 QStringLiteral("INSERT INTO Z_Membertype (Membertype) VALUES (?)"),
                 {QString::fromUtf8(t)});
}

// Drops any dialog handler still queued with Clerk::OnNextDialog so it cannot answer a later
// slot's dialog. The database goes before the scripted UI, the reverse of the order init made
// them.
void TestMemberSet::cleanup()
{
    Clerk::ResetDialogs();
    db.reset();
    ui.reset();
}

void TestMemberSet::save_data()
{
    // type is how many Down presses follow Home in the type list, so 0 leaves the empty first
    // item. An empty message means the save succeeds and the dialog closes.
    QTest::addColumn<int>("type"); // item of the list, 0 none
    QTest::addColumn<bool>("noPoints");
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("typeName");
    // An empty share and a share of "0" are both refused with the same message once the no-points
    // box is ticked.
    QTest::newRow("share missing") << 1 << true << ""
                                   << "消费折扣不积分时必须录入折扣率"
                                   << "";
    QTest::newRow("share 0") << 1 << true << "0"
                             << "消费折扣不积分时必须录入折扣率"
                             << "";
    // Two Down presses from Home land on 银卡, so its name and the number "2" are expected to be
    // stored with a share of 85.
    QTest::newRow("type and share") << 2 << true << "85"
                                    << ""
                                    << "银卡";
    QTest::newRow("no type stores empty name and number") << 0 << false << ""
                                                          << ""
                                                          << "";
}

void TestMemberSet::save()
{
    QFETCH(int, type);
    QFETCH(bool, noPoints);
    QFETCH(QString, share);
    QFETCH(QString, message);
    QFETCH(QString, typeName);
    // A type was the default before.
    Members::MemberSettings before;
    before.typeName = QStringLiteral("金卡");
    before.typeId = 1;
    QVERIFY(Members::SaveMemberSettings(before).ok);
    // Set inside the handler: true when Btadd hid the dialog, false when the save was refused and
    // the dialog stayed open.
    bool closed = false;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto* types = d.findChild<QComboBox*>(QStringLiteral("MrMemberType"));
        // The dialog proposes the default type that was saved just before, 金卡 at item 1.
        QCOMPARE(types->currentText(), QStringLiteral("金卡"));
        types->setFocus();
        // Backspace in the list must not clear the chosen type; the index stays 1.
        Clerk::Key(Qt::Key_Backspace); // does nothing
        QCOMPARE(types->currentIndex(), 1);
        Clerk::Key(Qt::Key_Home);
        for (int i = 0; i < type; ++i)
            Clerk::Key(Qt::Key_Down);
        auto* ywy = d.findChild<QCheckBox*>(QStringLiteral("Ishymastywy"));
        ywy->setFocus();
        // Space ticks the salesman box, which starts unticked, so a save that succeeds stores "1".
        Clerk::Key(Qt::Key_Space);
        auto* zk = d.findChild<QCheckBox*>(QStringLiteral("IsHyZKNoJF"));
        auto* lu = d.findChild<QLineEdit*>(QStringLiteral("HyzkNojflu"));
        // The share box stays disabled until the no-points box is ticked.
        QVERIFY(!lu->isEnabled());
        if (noPoints) {
            Clerk::Click(zk);
            QVERIFY(lu->isEnabled());
            Clerk::TypeInto(lu, share);
        }
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btadd")));
        // On a refused save the dialog stays open with focus back on the share box, and Btclose
        // then shuts it without saving.
        closed = !d.isVisible();
        if (!closed) {
            QCOMPARE(QApplication::focusWidget(), lu);
            Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
        }
    });
    ShowMemberSet();
    // A save that succeeds is expected to show no info message, so lastInfo matches the empty
    // message.
    QCOMPARE(ui->lastInfo(), message);
    QCOMPARE(closed, message.isEmpty());
    // A refused save writes nothing: the earlier default 金卡 and the unticked salesman flag "0" are
    // still stored.
    if (!message.isEmpty()) {
        QCOMPARE(stored("MrMemberType"), QStringLiteral("金卡"));
        QCOMPARE(stored("Ishymastywy"), QStringLiteral("0"));
        return;
    }
    QCOMPARE(stored("MrMemberType"), typeName);
    // The type number is stored only with a type name; with no type both columns are empty.
    QCOMPARE(stored("MrMemberTypenum"), typeName.isEmpty() ? QString() : QStringLiteral("2"));
    QCOMPARE(stored("Ishymastywy"), QStringLiteral("1"));
    QCOMPARE(stored("IsHyZKNoJF"), noPoints ? QStringLiteral("1") : QStringLiteral("0"));
    // The share is compared as an integer and is 0 whenever the no-points box was left unticked.
    QCOMPARE(
        ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT HyzkNojflu FROM Sys_Setup")).toInt(),
        noPoints ? share.toInt() : 0);
    // The open row every part reads has them too.
    QCOMPARE(Members::ReadMemberSettings().typeName, typeName);
}

void TestMemberSet::restoreDefaults()
{
    Members::MemberSettings s;
    s.typeName = QStringLiteral("银卡");
    s.typeId = 2;
    s.mustSalesman = true;
    s.noPointsBelowShare = true;
    s.share = 70;
    QVERIFY(Members::SaveMemberSettings(s).ok);
    bool closed = false;
    Clerk::OnNextDialog([&](QDialog& d) {
        // Before the reset the dialog shows the stored share 70.
        QCOMPARE(d.findChild<QLineEdit*>(QStringLiteral("HyzkNojflu"))->text(),
                 QStringLiteral("70"));
        // btdefault both resets and closes the dialog. The settings read back are the defaults: no
        // type, id 0, salesman off, person data on, no-points off, share 0.
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("btdefault")));
        closed = !d.isVisible();
    });
    ShowMemberSet();
    QVERIFY(closed);
    QCOMPARE(ui->lastInfo(), QStringLiteral("恢复默认完成！"));
    const Members::MemberSettings r = Members::ReadMemberSettings();
    QCOMPARE(r.typeName, QString());
    QCOMPARE(r.typeId, 0);
    QVERIFY(!r.mustSalesman);
    QVERIFY(r.mustPersonData);
    QVERIFY(!r.noPointsBelowShare);
    QCOMPARE(r.share, 0);
}

// The batch card form is opened, Btadd is clicked with nothing entered, and the form is closed.
// Z_Member must still hold no rows.
void TestMemberSet::batchFormMakesNothing()
{
    QString title;
    Clerk::OnNextDialog([&title](QDialog& d) {
        title = d.windowTitle();
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btadd")));
        Clerk::Click(d.findChild<QPushButton*>(QStringLiteral("Btclose")));
    });
    ShowMemberPLAdd();
    QCOMPARE(title, QStringLiteral("批量制卡"));
    QCOMPARE(ScalarOn(DmFrm->ADOConnMain, QStringLiteral("SELECT COUNT(*) FROM Z_Member")).toInt(),
             0);
}

QTEST_MAIN(TestMemberSet)
#include "tst_memberset.moc"
