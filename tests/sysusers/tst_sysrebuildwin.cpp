// The carry-over and rebuild dialogs of the client, driven by keys and
// clicks on the shown widgets, on the logged-in test account set.
#include "AcctAdmin.h"
#include "Clerk.h"
#include "DialogExec.h"
#include "Engine.h"
#include "Fixture.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SessionLock.h"
#include "SysDbOps.h"
#include "SysUserForms.h"
#include "TestDb.h"
#include "Watchdog.h"

#include <QCheckBox>
#include <QJsonDocument>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace sysusers;

// Each test runs on a fresh account set filled by load, with the client's session held as after
// login.
class TestSysRebuildWin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void carryOverByKeys();
    void carryOverRefusals_data();
    void carryOverRefusals();
    void executeButtonsActOnlyForTheirOption_data();
    void executeButtonsActOnlyForTheirOption();
    void rebuildFromTheBottomButtonEndsTheClient();
    void groupDeletes_data();
    void groupDeletes();
    void groupDeleteRefusedWhileAnotherClientIsConnected();

private:
    // Returns the current main connection, so calls after DataModuleCreate see the reopened one.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    int count(const QString& table)
    {
        // The table name is spliced into the SQL with arg; only the test's own table names are
        // passed.
        return ScalarOn(db(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
    void load();
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<SessionLock> ownLock;
    // Account sets created by a test, dropped in cleanup on PostgreSQL.
    QStringList made;
    // Counts calls of the client-end hook; a nonzero value means the operation told the client to
    // quit.
    int ended = 0;
};

void TestSysRebuildWin::init()
{
    Engine::InstallSqlFunctions();
    ui = std::make_unique<ScriptedUi>();
    t = std::make_unique<TestDb>();
    // Clears dialog handlers and records left from a previous test.
    Clerk::ResetDialogs();
    ended = 0;
    ownLock = acctadmin::TakeClientSession(t->params, t->dbname);
    QVERIFY(ownLock);
    // Release drops the main connection and the lock; retake reacquires both and succeeds only if
    // the main connection is back.
    SetOwnSession({[this] {
                       DmFrm->Close();
                       ownLock.reset();
                       return true;
                   },
                   [this](QString* error) {
                       ownLock = acctadmin::TakeClientSession(t->params, t->dbname, {}, error);
                       DmFrm->DataModuleCreate();
                       return ownLock && PubState.MainConnOk;
                   }});
    SetClientEnd([this] { ++ended; });
    load();
}

void TestSysRebuildWin::cleanup()
{
    SetOwnSession({});
    SetClientEnd({});
    Clerk::ResetDialogs();
    ownLock.reset();
    // Dropped before t is reset, since the drop needs t->params.
    if (t && t->backend() == Backend::PostgreSQL)
        for (const QString& name : made)
            Conn::DropDatabase(t->params, name);
    made.clear();
    t.reset();
    ui.reset();
}

void TestSysRebuildWin::load()
{
    // Opening stock of 10 of G1 in C1, then an approved receipt of 2 and an approved sale of 4, so
    // every table the tests count holds at least one row.
    const QByteArray json = R"({
      "options": {"IsSysStat": 1, "StatDate": "2024-01-01", "NowDate": "2024-01-01"},
      "goods": [{"Goodsnum": "G1", "Goodsname": "螺丝", "Units": "个", "Hstypenum": 0}],
      "warehouses": [{"cknum": "C1", "ckname": "一号库"}],
      "suppliers": [{"gysnum": "S1", "gysname": "甲"}],
      "customers": [{"khnum": "K1", "khname": "乙"}],
      "openingStock": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 10, "Price": 5}],
      "actions": [
        {"do": "save", "name": "in", "code": "CGRK",
         "header": {"Billdate": "2024-01-05", "InBilltype": "采购入库", "InBilltypenum": 0,
                    "GysNum": "S1"},
         "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 2, "Price": 6}]},
        {"do": "approve", "bill": "in"},
        {"do": "save", "name": "out", "code": "XSCK",
         "header": {"Billdate": "2024-01-06", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                    "KhNum": "K1"},
         "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 4, "Price": 9}]},
        {"do": "approve", "bill": "out"}]})";
    // Holds the watchdog off until load returns, covering the whole fixture run.
    const Watchdog::Pause setUp;
    // Each action returns a result object; any without ok fails the test and prints that object.
    for (const QJsonObject& r : Fixture::Run(db(), QJsonDocument::fromJson(json).object()))
        QVERIFY2(r.value("ok").toBool(), QJsonDocument(r).toJson().constData());
}

// ---------------------------------------------------------------- carry-over

void TestSysRebuildWin::carryOverByKeys()
{
    const QString code = UniqueDbName(QStringLiteral("co"));
    // Recorded before the dialog runs so cleanup drops the set even if the test fails midway.
    made << code;
    // Answer 1 confirms the carry-over question.
    Clerk::Answer(*ui, 1); // the confirmation
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& f = static_cast<TSys_ZTOverfrm&>(d);
        // The dialog opens with both fields set to "New" and Label3 ending in today's date.
        QCOMPARE(f.NewNum->text(), QStringLiteral("New"));
        QCOMPARE(f.Newname->text(), QStringLiteral("New"));
        QVERIFY(f.Label3->text().endsWith(QDate::currentDate().toString("yyyy-MM-dd")));
        Clerk::TypeInto(f.NewNum, code);
        // Tab moves to Newname, Ctrl+A selects its text and the typed name replaces it.
        Clerk::Tab();
        Clerk::Key(Qt::Key_A, Qt::ControlModifier);
        Clerk::Type(QStringLiteral("二〇二五年"));
        const Watchdog::Pause working; // copying a set on a busy server
        // Alt+A triggers the execute button through its mnemonic; the pause covers the copy.
        Clerk::Key(Qt::Key_A, Qt::AltModifier);
    });
    ShowZtOver(QStringLiteral("MainFrm"));
    // Only the scripted carry-over dialog may have opened.
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
    QCOMPARE(ui->lastInfo(), CarryOverText::Done);
    QVERIFY(ui->texts(QStringLiteral("msgdlg"))
                .last()
                .startsWith(QStringLiteral(" 注意:确定要进行账套结转吗？")));
    // A successful carry-over ends the client.
    QCOMPARE(ended, 1);

    // The next login finds the old set carried over and the new one listed.
    DmFrm->DataModuleCreate();
    QVERIFY(PubState.MainConnOk);
    // The old set is marked as carried over in its setup row.
    QCOMPARE(ScalarOn(db(), "SELECT Issysover FROM Sys_Setup WHERE Autoid = 1").toInt(), 1);
    auto admin = acctadmin::AcctAdmin::Make(t->params);
    QVERIFY(admin->Connect());
    QVERIFY(admin->InCatalog(code));
    bool found = false;
    // The new code must be listed with the typed name, and the old set listed under the
    // carried-over state.
    for (const acctadmin::AcctInfo& r : admin->List())
        if (r.Dbname == code) {
            found = true;
            QCOMPARE(r.AcctName, QStringLiteral("二〇二五年"));
        } else if (r.Dbname == t->dbname) {
            QCOMPARE(r.Statename, QStringLiteral("已结转"));
        }
    QVERIFY(found);
    // Opening stock 10 × 5 + 2 × 6 − 4 sold at 62 / 12: 8 for 41.33.
    QString conn = QStringLiteral("carried");
    QString err;
    QVERIFY2(Conn::OpenAccountSet(t->params, code, conn, &err), qPrintable(err));
    {
        const QSqlDatabase n = QSqlDatabase::database(conn, false);
        // Only the carried quantity is checked, not the amount.
        QCOMPARE(ScalarOn(n, "SELECT FirQuantity FROM Oth_FirStock").toDouble(), 8.0);
        // Bills stay behind in the old set; the new one starts with opening stock only.
        QCOMPARE(ScalarOn(n, "SELECT COUNT(*) FROM B_GoodsIn").toInt(), 0);
        QCOMPARE(ScalarOn(n, "SELECT IsSysStat FROM Sys_Setup WHERE Autoid = 1").toInt(), 1);
    }
    // The inner block ends n's handle before the named connection is closed.
    Conn::Close(conn);
}

void TestSysRebuildWin::carryOverRefusals_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("userMod");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("focus");
    // Each row gives the code and name typed, the UserMod set, the expected refusal and the
    // objectName expected to hold focus; "=own" and "=fresh" are resolved in the test, and an
    // empty refusal means the checks pass and the confirmation is declined.
    QTest::newRow("operator") << "New"
                              << "New" << 1 << CarryOverText::NoRight << "";
    QTest::newRow("no code") << "  "
                             << "New" << 0 << CarryOverText::BadCode << "NewNum";
    QTest::newRow("chinese code") << "新帐套"
                                  << "New" << 0 << CarryOverText::BadCode << "NewNum";
    QTest::newRow("no name") << "New"
                             << " " << 0 << CarryOverText::NoName << "Newname";
    QTest::newRow("own code") << "=own"
                              << "New" << 0 << CarryOverText::CodeTaken << "NewNum";
    QTest::newRow("declined") << "=fresh"
                              << "New" << 0 << ""
                              << "";
}

void TestSysRebuildWin::carryOverRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(int, userMod);
    QFETCH(QString, refusal);
    QFETCH(QString, focus);
    // UserMod 1 is refused as lacking rights; it is set back to 0 after the dialog.
    PubState.UserMod = userMod;
    if (code == QLatin1String("=own"))
        code = t->dbname.toUpper();
    if (code == QLatin1String("=fresh")) {
        // An unused name that passes every check and reaches the confirmation.
        code = UniqueDbName(QStringLiteral("co"));
        made << code;
    }
    Clerk::Answer(*ui, 0); // a confirmation, if it comes, is declined
    QString focused;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& f = static_cast<TSys_ZTOverfrm&>(d);
        Clerk::TypeInto(f.NewNum, code);
        Clerk::TypeInto(f.Newname, name);
        Clerk::Click(f.Btent);
        // Read inside the handler, while the dialog still shows, to see where the refusal put
        // focus.
        if (QWidget* w = Clerk::Focused())
            focused = w->objectName();
    });
    ShowZtOver(QStringLiteral("MainFrm"));
    PubState.UserMod = 0;
    if (refusal.isEmpty()) {
        // The declined row shows only the confirmation and no info message.
        QVERIFY(ui->texts(QStringLiteral("msgdlg")).size() == 1);
        QVERIFY(ui->texts().isEmpty());
    } else {
        QCOMPARE(ui->lastInfo(), refusal);
        QVERIFY(ui->texts(QStringLiteral("msgdlg")).isEmpty());
        if (!focus.isEmpty())
            QCOMPARE(focused, focus);
    }
    // Whatever the row, nothing changed: the client runs on, the set is not marked carried over.
    QCOMPARE(ended, 0);
    QVERIFY(DmFrm->ADOConnMain.isOpen());
    QCOMPARE(ScalarOn(db(), "SELECT Issysover FROM Sys_Setup WHERE Autoid = 1").toInt(), 0);
    auto admin = acctadmin::AcctAdmin::Make(t->params);
    QVERIFY(admin->Connect());
    // made is non-empty only in the "declined" row; its database must not have been created.
    if (!made.isEmpty())
        QVERIFY(!admin->DatabaseExists(made.last()));
}

// ---------------------------------------------------------------- rebuild

void TestSysRebuildWin::executeButtonsActOnlyForTheirOption_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("button");
    // Each row pairs an option with a button that belongs to another option, or chooses nothing
    // and clicks Btent; none may act.
    QTest::newRow("rb3 with the button of RbAll") << "rb3"
                                                  << "FlatSpeedButton5";
    QTest::newRow("RbAll with the button of rb3") << "RbAll"
                                                  << "FlatSpeedButton4";
    QTest::newRow("nothing chosen, bottom button") << ""
                                                   << "Btent";
}

void TestSysRebuildWin::executeButtonsActOnlyForTheirOption()
{
    QFETCH(QString, option);
    QFETCH(QString, button);
    Clerk::OnNextDialog([&](QDialog& d) {
        if (!option.isEmpty())
            Clerk::Click(d.findChild<QRadioButton*>(option));
        Clerk::Click(d.findChild<QPushButton*>(button));
    });
    ShowSysRebuild(QStringLiteral("MainFrm"));
    QVERIFY(ui->texts(QStringLiteral("msgdlg")).isEmpty());
    QVERIFY(ui->texts().isEmpty());
    QCOMPARE(ended, 0);
    // The receipt from load is still there.
    QCOMPARE(count(QStringLiteral("B_GoodsIn")), 1);
}

void TestSysRebuildWin::rebuildFromTheBottomButtonEndsTheClient()
{
    // "返回期初状态" chosen with the arrow keys, "执行(&A)" by Alt+A.
    Clerk::Answer(*ui, 1);
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& f = static_cast<TSys_rebuildfrm&>(d);
        // fpb1 is hidden when the dialog opens.
        QVERIFY(f.fpb1->isHidden());
        // From rb1, two Down presses move the checked option to RbQc.
        Clerk::Click(f.rb1);
        Clerk::Key(Qt::Key_Down);
        Clerk::Key(Qt::Key_Down);
        QVERIFY(f.RbQc->isChecked());
        const Watchdog::Pause working;
        Clerk::Key(Qt::Key_A, Qt::AltModifier);
    });
    ShowSysRebuild(QStringLiteral("MainFrm"));
    QCOMPARE(ui->texts(QStringLiteral("msgdlg")).last(),
             QStringLiteral("警告：您将清除业务资料，保留基本资料，确认？"));
    // The info follows the confirmation once the rebuild is done.
    QCOMPARE(ui->lastInfo(), QStringLiteral("清理完成，请重新登录！！！"));
    QCOMPARE(ended, 1);
    DmFrm->DataModuleCreate();
    QVERIFY(PubState.MainConnOk);
    // Business data and the goods list are emptied while goods and opening stock stay, and
    // IsSysStat goes back to 0.
    QCOMPARE(count(QStringLiteral("B_GoodsIn")), 0);
    QCOMPARE(count(QStringLiteral("V_GoodsAllList")), 0);
    QCOMPARE(count(QStringLiteral("Z_Goods")), 1);
    QCOMPARE(count(QStringLiteral("Oth_FirStock")), 1);
    QCOMPARE(ScalarOn(db(), "SELECT IsSysStat FROM Sys_Setup WHERE Autoid = 1").toInt(), 0);
}

void TestSysRebuildWin::groupDeletes_data()
{
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("emptied");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<bool>("ends");
    // Tables that load fills; rest gives those not emptied by a row, which must still hold rows
    // afterwards.
    const QStringList all{"B_GoodsIn", "B_GoodsOut", "V_Stock",       "Oth_FirStock",
                          "Z_Goods",   "Z_Kh",       "V_GoodsAllList"};
    auto rest = [&all](const QStringList& emptied) {
        QStringList k;
        for (const QString& t : all)
            if (!emptied.contains(t))
                k << t;
        return k;
    };
    const QStringList purchases{"B_GoodsIn"};
    QTest::newRow("purchase receipts")
        << QStringList{"cCGRK"} << "FlatSpeedButton3" << purchases << rest(purchases) << false;
    const QStringList stock{"V_Stock"};
    QTest::newRow("stock") << QStringList{"stock"} << "FlatSpeedButton3" << stock << rest(stock)
                           << false;
    const QStringList unstart{"B_GoodsIn", "B_GoodsOut", "V_Stock", "V_GoodsAllList"};
    // Only this row ends the client.
    QTest::newRow("business and stock, back to opening")
        << QStringList{"fqy"} << "FlatSpeedButton3" << unstart << rest(unstart) << true;
    const QStringList opening{"Oth_FirStock"};
    QTest::newRow("opening stock")
        << QStringList{"cQcgoods"} << "FlatSpeedButton2" << opening << rest(opening) << false;
    // The fixture has no consignment openings, so every table keeps its rows.
    QTest::newRow("consignment openings delete nothing")
        << QStringList{"cQcwt", "cQcst"} << "FlatSpeedButton2" << QStringList{} << all << false;
    const QStringList master{"Z_Goods", "Z_Kh"};
    QTest::newRow("goods and customers")
        << QStringList{"cgoods", "cKh"} << "FlatSpeedButton1" << master << rest(master) << false;
}

void TestSysRebuildWin::groupDeletes()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, button);
    QFETCH(QStringList, emptied);
    QFETCH(QStringList, kept);
    QFETCH(bool, ends);
    Clerk::OnNextDialog([&](QDialog& d) {
        for (const QString& b : boxes) {
            // Tabbed to and ticked with the space bar.
            QVERIFY(Clerk::TabTo(d.findChild<QCheckBox*>(b), 60));
            // Space ticks the focused check box.
            Clerk::Key(Qt::Key_Space);
        }
        QVERIFY(Clerk::TabTo(d.findChild<QPushButton*>(button), 60));
        // Space also activates the focused button.
        Clerk::Key(Qt::Key_Space);
    });
    ShowSysRebuild(QStringLiteral("MainFrm"));
    // No confirmation is asked.
    QVERIFY(ui->texts(QStringLiteral("msgdlg")).isEmpty());
    QCOMPARE(ended, ends ? 1 : 0);
    if (ends) {
        QCOMPARE(ui->lastInfo(), QStringLiteral("完成，请重新登录软件！"));
        // Going back to opening clears IsSysStat but leaves NowDate set.
        QCOMPARE(ScalarOn(db(), "SELECT IsSysStat FROM Sys_Setup WHERE Autoid = 1").toInt(), 0);
        QVERIFY(!ScalarOn(db(), "SELECT NowDate FROM Sys_Setup WHERE Autoid = 1").isNull());
    } else {
        QVERIFY(ui->texts().isEmpty());
    }
    for (const QString& table : emptied)
        QVERIFY2(count(table) == 0, qPrintable(table));
    for (const QString& table : kept)
        QVERIFY2(count(table) > 0, qPrintable(table));
}

void TestSysRebuildWin::groupDeleteRefusedWhileAnotherClientIsConnected()
{
    // A second client holds its own lock and connection on the same set.
    std::unique_ptr<SessionLock> otherLock = acctadmin::TakeClientSession(t->params, t->dbname);
    QSqlDatabase other = t->SecondConnection(QStringLiteral("other"));
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& f = static_cast<TSys_rebuildfrm&>(d);
        Clerk::Click(f.cCGRK);
        Clerk::Click(f.FlatSpeedButton3);
    });
    ShowSysRebuild(QStringLiteral("MainFrm"));
    QCOMPARE(ui->lastInfo(),
             QStringLiteral("当前数据库有1个用户正在连接使用，请全部用户退出后再执行重建操作！"));
    // The refused delete leaves the receipt and the other client's connection open.
    QCOMPARE(count(QStringLiteral("B_GoodsIn")), 1);
    QVERIFY(other.isOpen());
}

QTEST_MAIN(TestSysRebuildWin)
#include "tst_sysrebuildwin.moc"
