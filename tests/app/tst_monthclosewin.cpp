/*
 * Drives the month-end close dialog, TSys_MonBeoverfrm, with keys and clicks against a fresh test
 * database for each test. It checks the dialog's messages, the business date it writes into the
 * options, and the stock and cost rows it produces. Before each test, init installs the SQL
 * functions and creates the database and the scripted UI. load then fills the database from a JSON
 * fixture: one good, one warehouse, one customer, 10 opening units at 5, the system started in
 * January 2024, and the given bill actions. Answers to confirmations are queued on the scripted UI
 * before the click that asks them. Nested dialogs are handled by callbacks registered with
 * Clerk::OnNextDialog.
 */
#include "BaseMdiFindGo.h"
#include "Clerk.h"
#include "DialogExec.h"
#include "Engine.h"
#include "Fixture.h"
#include "MonthCloseDlg.h"
#include "ScriptedUi.h"
#include "TestDb.h"
#include "Watchdog.h"

#include <QApplication>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

// The month-end close dialog and its price entry, driven by keys and clicks.
class TestMonthCloseWin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void closeAndReverseByKeys();
    void unapprovedBillsOpenTheList();
    void missingPriceEntered();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql) { return ScalarOn(db(), sql).toDouble(); }
    void load(const QString& actions, const QString& options = {});
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
};

void TestMonthCloseWin::init()
{
    Engine::InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    Clerk::ResetDialogs();
}

void TestMonthCloseWin::cleanup()
{
    // The list of unapproved bills opens as a top-level window outside the dialog, so it is
    // deleted here before the database goes away.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<TBaseMdifindGofrm*>(w))
            delete w;
    Clerk::ResetDialogs();
    ui.reset();
    t.reset();
}

void TestMonthCloseWin::load(const QString& actions, const QString& options)
{
    // %1 is appended inside the options object, which is why a caller's options string starts with
    // a comma. %2 is the JSON array of bill actions.
    const QString json = QStringLiteral(
                             R"({"options": {"IsSysStat": 1, "StatDate": "2024-01-01",
                    "NowDate": "2024-01-01" %1},
       "goods": [{"Goodsnum": "G1", "Goodsname": "螺丝", "Units": "个", "Hstypenum": 0}],
       "warehouses": [{"cknum": "C1", "ckname": "一号库"}],
       "customers": [{"khnum": "K1", "khname": "乙"}],
       "openingStock": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 10, "Price": 5}],
       "actions": %2})")
                             .arg(options, actions);
    // The watchdog is paused while the fixture is built, so slow setup is not taken for a freeze.
    const Watchdog::Pause setUp;
    Fixture::Run(db(), QJsonDocument::fromJson(json.toUtf8()).object());
    DmFrm->OpenOptions();
}

void TestMonthCloseWin::closeAndReverseByKeys()
{
    // An approved sale of 4 of the 10 opening units. The close meets no unapproved bill, and
    // February opens at 10 - 4 = 6 units.
    load(QStringLiteral(R"([{"do": "save", "name": "o", "code": "XSCK",
        "header": {"Billdate": "2024-01-10", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                   "KhNum": "K1"},
        "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 4, "Price": 9}]},
       {"do": "approve", "bill": "o"}])"));
    {
        TSys_MonBeoverfrm f;
        QVERIFY(Clerk::Show(&f));
        QCOMPARE(f.Label2->text(), QStringLiteral("当前业务期间：2024年01月"));
        QVERIFY(f.jz->isChecked());
        // The answer is queued before the key that raises the confirmation box.
        ui->answer(1); // the confirmation
        QVERIFY(Clerk::TabTo(f.Btent));
        Clerk::Key(Qt::Key_Space);
        QCOMPARE(ui->texts(QStringLiteral("msgbox")),
                 QStringList{QStringLiteral(
                     "确认要对“2024-01月”的数据进行结账处理吗？月结后无法再录入该月数据！")});
        // The warning that other users must have left comes first, ahead of the confirmation.
        QCOMPARE(ui->texts().first(), QStringLiteral("结账前请确认其他用户已退出本系统！"));
        QCOMPARE(ui->lastInfo(), QStringLiteral("结账完成！ 当前业务月度期间：2024-02"));
        QCOMPARE(f.result(), int(QDialog::Accepted));
    }
    QCOMPARE(num("SELECT Lastquan FROM V_MonOverGoods WHERE Mons = '2024-02-01'"), 6.0);
    // Closing moves the business date to the first day of the next month. Reversing later moves it
    // back.
    QCOMPARE(DmFrm->ADOSys.Date(Opt::NowDate), QDate(2024, 2, 1));
    {
        ui->clear();
        TSys_MonBeoverfrm f;
        QVERIFY(Clerk::Show(&f));
        QCOMPARE(f.Label2->text(), QStringLiteral("当前业务期间：2024年02月"));
        // Right arrow moves the radio choice from close (jz) to reverse (fjz).
        QVERIFY(Clerk::TabTo(f.jz));
        Clerk::Key(Qt::Key_Right);
        QVERIFY(f.fjz->isChecked());
        ui->answer(1);
        QVERIFY(Clerk::TabTo(f.Btent));
        Clerk::Key(Qt::Key_Space);
        QCOMPARE(ui->lastInfo(), QStringLiteral("反结账完成！ 当前业务月度期间：2024-01"));
    }
    QCOMPARE(DmFrm->ADOSys.Date(Opt::NowDate), QDate(2024, 1, 1));
    {
        // The start month: refused, the dialog stays.
        ui->clear();
        TSys_MonBeoverfrm f;
        QVERIFY(Clerk::Show(&f));
        QVERIFY(Clerk::TabTo(f.jz));
        Clerk::Key(Qt::Key_Right);
        QVERIFY(Clerk::TabTo(f.Btent));
        Clerk::Key(Qt::Key_Space);
        QCOMPARE(ui->lastInfo(), QStringLiteral("当前月度期间已是启用月度，无法反结账！"));
        QVERIFY(f.isVisible());
    }
}

void TestMonthCloseWin::unapprovedBillsOpenTheList()
{
    // The same sale, saved but not approved.
    load(QStringLiteral(R"([{"do": "save", "name": "o", "code": "XSCK",
        "header": {"Billdate": "2024-01-10", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                   "KhNum": "K1"},
        "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 4, "Price": 9}]}])"));
    TSys_MonBeoverfrm f;
    QVERIFY(Clerk::Show(&f));
    Clerk::Click(f.Btent);
    QCOMPARE(ui->lastInfo(), QStringLiteral("所选月度有未审核的单据，无法结账，点击确定查看！"));
    TBaseMdifindGofrm* list = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* l = qobject_cast<TBaseMdifindGofrm*>(w))
            list = l;
    QVERIFY(list);
    // No confirmation box appeared: the unapproved check comes first, and the date stays in
    // January.
    QVERIFY(ui->texts(QStringLiteral("msgbox")).isEmpty());
    QCOMPARE(DmFrm->ADOSys.Date(Opt::NowDate), QDate(2024, 1, 1));
}

void TestMonthCloseWin::missingPriceEntered()
{
    // The sale takes 14 of the 10 units in stock. The approval's one question is answered yes.
    load(QStringLiteral(R"([{"do": "save", "name": "o", "code": "XSCK",
        "header": {"Billdate": "2024-01-10", "OutBilltype": "销售出库", "OutBilltypenum": 0,
                   "KhNum": "K1"},
        "lines": [{"Goodsnum": "G1", "Cknum": "C1", "Quantity": 14, "Price": 9}]},
       {"do": "approve", "bill": "o", "answers": [true]}])"),
         QStringLiteral(R"(, "IsFStock": 1, "IsFStockOver": 1)"));
    QString typed;
    int shown = 0;
    // Shared steps for the price dialog. It checks that G1 is the one good lacking a cost, types
    // typed into the grid, commits it with Enter and clicks Btadd. shown counts its runs.
    auto enter = [&](QDialog& d) {
        ++shown;
        auto& f = static_cast<TOth_MonGoodsCBInfrm&>(d);
        QCOMPARE(f.Label1->text(), QStringLiteral("下列商品缺少成本价格，必须录入否则无法结账 "));
        QCOMPARE(f.grid->rowCount(), 1);
        QCOMPARE(f.grid->item(0, 0)->text(), QStringLiteral("G1"));
        // A sign, an exponent and a second point are not taken.
        Clerk::Type(typed);
        Clerk::Enter();
        Clerk::Click(f.Btadd);
    };
    // First 0: refused, the dialog stays; then cancelled.
    Clerk::OnNextDialog([&](QDialog& d) {
        typed = QStringLiteral("0");
        enter(d);
        QCOMPARE(ui->lastInfo(), QStringLiteral("第1行商品成本价格不能小于等于0！"));
        Clerk::Click(static_cast<TOth_MonGoodsCBInfrm&>(d).Btclose);
    });
    TSys_MonBeoverfrm f;
    QVERIFY(Clerk::Show(&f));
    ui->answer(1);
    Clerk::Click(f.Btent);
    // Cancelling the price dialog stops the close, so the date is still January.
    QCOMPARE(ui->lastInfo(), QStringLiteral("有商品缺少成本价格，无法完成成本核算！终止结账！"));
    QCOMPARE(DmFrm->ADOSys.Date(Opt::NowDate), QDate(2024, 1, 1));

    // With the sign, the exponent and the second point filtered out, -e2.5.0 leaves 2.50, the 2.5
    // that Oth_GoodsMoncb holds at the end.
    Clerk::OnNextDialog([&](QDialog& d) {
        typed = QStringLiteral("-e2.5.0");
        enter(d);
    });
    // 14 out of 10 at 5, costed at 2.5: next month opens at -4 units worth
    // 15, a negative price. Cancelling its adjustment does not stop the close.
    bool adjustAsked = false;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto& f = static_cast<TOth_MonGoodsCBInfrm&>(d);
        adjustAsked = f.Label1->text() == QStringLiteral("下列商品成本价格存在异常，请进行调价 ") &&
                      f.grid->rowCount() == 1 &&
                      f.grid->item(0, 4)->text() == QStringLiteral("一号库");
        Clerk::Click(f.Btclose);
    });
    ui->answer(1);
    Clerk::Click(f.Btent);
    // Two runs: the refused 0 and the accepted 2.5. The adjustment dialog goes through its own
    // callback, not enter.
    QCOMPARE(shown, 2);
    QVERIFY(adjustAsked);
    QCOMPARE(ui->lastInfo(), QStringLiteral("结账完成！ 当前业务月度期间：2024-02"));
    QCOMPARE(num("SELECT cbprice FROM Oth_GoodsMoncb"), 2.5);
    // Every dialog that opened was taken by a registered callback.
    QVERIFY(Clerk::UnexpectedDialogs().isEmpty());
}

QTEST_MAIN(TestMonthCloseWin)
#include "tst_monthclosewin.moc"
