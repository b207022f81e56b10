// The returns, the orders and the consignment windows driven as a clerk
// drives them: boxes typed with the keyboard, buttons pressed with the
// space bar, source lines drawn through the picker; save, approve,
// unapprove and the refusals of the engine as the windows show them.
#include "BillDispatch.h"
#include "BillLines.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DialogExec.h"
#include "Dm.h"
#include "PickerForms.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "SysSetForms.h"
#include "TestDb.h"
#include "TradeBills.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {
using TestLines::Lines;
using TestLines::with;

// A line of the test's goods in its one unit, in the test's warehouse.
QVariantMap line(const char* goods, double quan, double price, bool stock = true)
{
    // Builds one test line of the given goods, quantity and price through TestLines::line, adding
    // BasicUnits set to the same unit. With stock true the line sits in warehouse CK1. With stock
    // false it has no warehouse, which is how the order lines are posted. For example, line("A2",
    // 20, 10) gives 20 of A2 at 10 in CK1.
    return TestLines::with(TestLines::line(goods, quan, price, stock ? "CK1" : nullptr, "把"),
                           {{"BasicUnits", "把"}});
}

// Today's date as yyyy-MM-dd. post() uses it as every posted bill's Billdate, and the picker's
// start date of 2000-01-01 always falls before it.
QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// Fails a test whose event loop stops answering (a modal dialog nobody
// answers, an endless loop).
class Watchdog
{
public:
    // The single-shot timer starts at construction with a default of 60 seconds. When it fires,
    // qFatal ends the whole test process, so one frozen row cannot hang the run.
    explicit Watchdog(int ms = 60000)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [] { qFatal("the window froze"); });
        m_timer.start(ms);
    }

private:
    // Held by value, so the timer stops and is destroyed when the Watchdog leaves scope at the end
    // of the test function that declared it.
    QTimer m_timer;
};
} // namespace

// A Qt Test object. Each private slot is a test or its _data table, and init and cleanup run
// around every row, so each row starts on a fresh database and a fresh scripted UI.
class TestReturnsOrders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void windowsOpenAtBothSizes_data();
    void windowsOpenAtBothSizes();
    void returnRoad_data();
    void returnRoad();
    void consignmentRoad_data();
    void consignmentRoad();
    void settlementCheckedAtApproval_data();
    void settlementCheckedAtApproval();
    void orderLife_data();
    void orderLife();
    void orderStateRefusals_data();
    void orderStateRefusals();
    void generateAsksAboutUnsavedBill_data();
    void generateAsksAboutUnsavedBill();
    void orderEntry_data();
    void orderEntry();
    void dispatcherOpensEveryNewType();
    void remindersOpenOrders_data();
    void remindersOpenOrders();
    void roadByKeyboard_data();
    void roadByKeyboard();

private:
    // The connection held by DmFrm. The windows and the set-up queries use the same connection, so
    // what a window saves is what num() and text() read.
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    // The same single-value query as num(), read as text; the bill numbers stored in header
    // columns are compared with it.
    QString text(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toString();
    }
    // Passes the action to RunAction and hands back its bool; every caller wraps it in QVERIFY.
    static bool act(const std::function<void()>& f) { return RunAction(f); }
    // Saved and approved through the engine (set-up).
    QString post(const QString& code, const QVariantMap& header, const Lines& lines);
    // A clerk's keys: the text typed into a box, then Tab.
    static void type(QWidget* box, const QString& text);
    // The space bar on a button.
    static void press(QAbstractButton* b);
    // The source-line picker ticks every line of its first bill.
    static void pickAllSourceLines();
    // Activates the window and waits until Qt reports it active, so the key events that follow
    // reach it; a null window fails at once.
    static void show(QWidget* w);
    // Created in init before the UI script and destroyed in cleanup after it, once the bill
    // windows are closed.
    std::unique_ptr<TestDb> t;
    // Queued answers are set with answer() before the press that raises a question; lastInfo()
    // carries the message a refused save or approval left.
    std::unique_ptr<ScriptedUi> ui;
};

// Runs once before all rows: the SQL functions, the grid designs and the bill windows are
// registered here. BillWindowExists and OpenBillByType in the tests depend on these registrations.
void TestReturnsOrders::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterTradeGridDesigns();
    RegisterTradeBillWindows();
}

// Every row gets a fresh TestDb and the same master data: goods A2 with one unit, warehouse CK1,
// supplier SP1, customer KH1, and bank BK1 opening at 1000. That 1000 is the base of the later
// balance checks, such as 1020, 980, 900 and 1100.
void TestReturnsOrders::init()
{
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    // The Py codes JGYS and YKH are what type() enters in the partner boxes; on Tab the windows
    // resolve them to SP1 and KH1.
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01', "
        "IsEntmenisOne = 1 WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Bar, Py, Hstypenum, Hstype, Isstop) "
        "VALUES ('A2', '扳手', '把', '6902', 'BS', 0, '移动加权平均', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar, JhPrice, xsPrice) "
        "VALUES ('A2', 0, '把', 1, '6902', 10, 30)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK1', '总仓', 0, 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, py, isstop) VALUES ('SP1', '甲供应商', 'JGYS', 0)",
        "INSERT INTO Z_Kh (khnum, khname, py, isstop) VALUES ('KH1', '乙客户', 'YKH', 0)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal, isstop) VALUES ('BK1', "
        "'基本户', 1000, 1000, 0)",
    };
    // Each statement must succeed; its own text is the failure message.
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
    // The options are opened after the rows exist. The two flags are set to 0 and stored with Post
    // before any window opens.
    QVERIFY(DmFrm->OpenOptions());
    DmFrm->ADOSysCF.Set(WsOpt::IsSaveflashAdd, 0);
    DmFrm->ADOSysCF.Set(WsOpt::IsOutPriceMinHint, 0);
    QVERIFY(DmFrm->ADOSysCF.Post());
    // Set for every row, since PubState is shared by all windows.
    PubState.SumDian = 2;
}

// The dialog runner is cleared first, so a picker script from one row cannot answer the next row's
// dialogs. Each bill window has IsModified set to 0 before close, so closing meets no
// unsaved-changes question.
void TestReturnsOrders::cleanup()
{
    SetDialogRunner({});
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TBasemdibillfrm*>(w)) {
            f->IsModified = 0;
            f->close();
        }
    // Runs the deletions queued by the closes now, while the database and the UI script still
    // exist.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The UI script goes before the database, the reverse of the order in init.
    ui.reset();
    t.reset();
}

// Sets up a bill without a window. Today's Billdate is merged into the header, and the engine
// saves, then approves, as Admin. The bill number comes from b.billnum as SaveBill leaves it. Any
// failure logs the engine's message and returns an empty string, which every caller checks with
// QVERIFY.
QString TestReturnsOrders::post(const QString& code, const QVariantMap& header, const Lines& lines)
{
    Engine::Bill b{code, {}, with({{"Billdate", today()}}, header), lines};
    // As the windows write them: no rebate is 100%, except on the
    // consignment lines, which have none.
    if (code != QLatin1String("STRK") && code != QLatin1String("WTDX"))
        for (QVariantMap& l : b.lines)
            l.insert(QStringLiteral("Rebate"), 100);
    // An actor named Admin whose rights check returns true for any pair, so no right is refused
    // during set-up.
    const Engine::Actor who{QStringLiteral("Admin"),
                            [](const QString&, const QString&) { return true; }};
    Engine::Outcome o = Engine::SaveBill(db(), b, who);
    // Approval is tried only after a successful save, so o holds the first failure.
    if (o.ok)
        o = Engine::ApproveBill(db(), code, b.billnum, who);
    if (!o.ok)
        qWarning() << code << o.message;
    return o.ok ? b.billnum : QString();
}

// Focuses the box and, for a line edit, selects its text so the typed text replaces it. Each
// character is sent as a key event carrying that text with Key_unknown, then Tab leaves the box.
// The window resolves the text on leaving; for example, JGYS becomes CurGysnum SP1.
void TestReturnsOrders::type(QWidget* box, const QString& text)
{
    box->setFocus();
    if (auto* e = qobject_cast<QLineEdit*>(box))
        e->selectAll();
    // Each character as a key press with its text (an input method gives
    // the Chinese ones the same way).
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, QString(c), Qt::NoModifier);
    QTest::keyClick(box, Qt::Key_Tab);
}

// Fails unless the button is both enabled and visible, naming it by object name. Then it focuses
// the button and clicks Space, which presses and releases it as a clerk's space bar does.
void TestReturnsOrders::press(QAbstractButton* b)
{
    QVERIFY2(b->isEnabled() && b->isVisible(), qPrintable(b->objectName()));
    b->setFocus();
    QTest::keyClick(b, Qt::Key_Space);
}

// Installs a dialog runner that stays until cleanup, so it must be set before the press that opens
// the picker. Any dialog other than TSel_Oldbillfrm gets 0. The picker searches from 2000-01-01,
// takes its first bill, loads its lines, ticks all of them and confirms with 1. With no bill found
// it also returns 0.
void TestReturnsOrders::pickAllSourceLines()
{
    SetDialogRunner([](QDialog& d) {
        auto* f = qobject_cast<TSel_Oldbillfrm*>(&d);
        if (!f)
            return 0;
        // Every bill in the tests is dated today, so this start date lets the search find them.
        f->sdate->setDate(QDate(2000, 1, 1));
        QTest::keyClick(f->btfind, Qt::Key_Space);
        if (f->AdoMain->RecordCount() == 0)
            return 0;
        // Lines are loaded for the first record only, so a row that posted two matching sources
        // would draw from just one of them.
        f->MainGrid->SetCurrentRecord(0);
        f->LoadLines();
        QTest::keyClick(f->Allsel, Qt::Key_Space);
        QTest::keyClick(f->Btent, Qt::Key_Space);
        return 1;
    });
}

// Used on each window before keys are sent to it.
void TestReturnsOrders::show(QWidget* w)
{
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
}

// ---------------------------------------------------------------- windows

void TestReturnsOrders::windowsOpenAtBothSizes_data()
{
    // One row per new bill type: its code, the title its billtypelab must show, and the boxes that
    // must stay visible at both window sizes.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("boxes"); // object names shown
    QTest::newRow("purchase return")
        << "CGTH"
        << "采购退货单" << QStringList{"Gysname", "ckname", "sfksum", "bankname"};
    QTest::newRow("purchase order")
        << "CGDD"
        << "采购订单" << QStringList{"Gysname", "sfksum", "dhdate", "dhadd"};
    QTest::newRow("consignment-in") << "STRK"
                                    << "受托入库单" << QStringList{"billtype", "Gysname", "ckname"};
    QTest::newRow("sales return") << "XSTH"
                                  << "销售退货单"
                                  << QStringList{"khname", "ckname", "sfksum", "bankname"};
    QTest::newRow("sales order") << "XSDD"
                                 << "销售订单"
                                 << QStringList{"khname", "sfksum", "fhdate", "fhadd"};
    QTest::newRow("consignment-out") << "WTDX"
                                     << "委托代销单" << QStringList{"billtype", "khname", "ckname"};
}

// Each window opens from the dispatcher without a number, under the
// watchdog, at the standard bill size and at a small one.
void TestReturnsOrders::windowsOpenAtBothSizes()
{
    // A new bill is opened by type through the dispatcher, found among the top-level windows by
    // its Spec code, and checked for its title and Add mode. It is then resized to the standard
    // and the small size, where each listed box must still be visible.
    QFETCH(QString, code);
    QFETCH(QString, title);
    QFETCH(QStringList, boxes);
    Watchdog dog;
    // The type must be registered before it can be opened; initTestCase registers the trade
    // windows.
    QVERIFY(BillWindowExists(code));
    // An empty bill number opens the window on a new bill, hence Add mode below.
    QVERIFY(act([&] { OpenBillByType(code, QString(), false); }));
    TBasemdibillywfrm* f = nullptr;
    // When several windows match the code, the last one found is kept; the count further down
    // proves there is only one.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<TBasemdibillywfrm*>(w); b && b->Spec().code == code)
            f = b;
    QVERIFY(f);
    QCOMPARE(f->billtypelab->text(), title);
    QCOMPARE(f->BillMode, BillMode::Add);
    // 1000×640 and 640×420. The short wait lets the layout act on the resize before visibility is
    // read.
    for (const QSize size : {QSize(1000, 640), QSize(640, 420)}) {
        f->resize(size);
        QTest::qWait(10);
        for (const QString& name : boxes) {
            auto* box = f->findChild<QWidget*>(name);
            QVERIFY2(box && box->isVisible(), qPrintable(name));
        }
    }
    // A second opening brings the same window back.
    QVERIFY(act([&] { OpenBillByType(code, QString(), false); }));
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<TBasemdibillywfrm*>(w); b && b->Spec().code == code)
            ++windows;
    QCOMPARE(windows, 1);
}

// ---------------------------------------------------------------- returns

void TestReturnsOrders::returnRoad_data()
{
    // Each row gives the source bill's code and the exact refusal expected when that source is
    // unapproved while the return holds it.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("refusal"); // of the source's unapproval
    QTest::newRow("purchase return")
        << "CGTH"
        << "CGRK" << QStringLiteral("该采购单已执行退货操作，无法反审核！");
    QTest::newRow("sales return") << "XSTH"
                                  << "XSCK"
                                  << QStringLiteral("该销售单已执行退货操作，无法反审核！");
}

// A return drawn from a receipt or delivery, its refund paid at once.
void TestReturnsOrders::returnRoad()
{
    QFETCH(QString, code);
    QFETCH(QString, source);
    QFETCH(QString, refusal);
    Watchdog dog;
    // The purchase return draws from a stock-in; the sales return draws from a delivery.
    const bool purchase = code == QLatin1String("CGTH");
    // A stock-in of 20 at 10 is posted first in both rows. It is the purchase return's source, and
    // it supplies the stock for the sales row's delivery of 8 at 30.
    const QString stockIn =
        post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}}, {line("A2", 20, 10)});
    QVERIFY(!stockIn.isEmpty());
    const QString src =
        purchase ? stockIn
                 : post("XSCK", {{"KhNum", "KH1"}, {"OutBilltypenum", 0}}, {line("A2", 8, 30)});
    QVERIFY(!src.isEmpty());
    // Stock read after the sources are posted; the checks below are made relative to this value.
    const double stockBefore = num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2'");

    // static_cast gives both branches of the conditional one pointer type.
    TBasemdibillywfrm* f = purchase ? static_cast<TBasemdibillywfrm*>(ShowBillGoodsInBack("t"))
                                    : ShowBillGoodsOutBack("t");
    show(f);
    // The lines and the refund are drawn in red.
    QVERIFY(f->DBGridEh1->RedDrawing());
    QVERIFY(f->sfksum->styleSheet().contains(QStringLiteral("red")));
    QVERIFY(f->CaptionOf(f->sfksum)->styleSheet().contains(QStringLiteral("red")));
    QCOMPARE(f->CaptionOf(f->sfksum)->text(), QStringLiteral("退款金额："));

    type(purchase ? f->Gysname : f->khname, purchase ? "JGYS" : "YKH");
    QCOMPARE(purchase ? f->CurGysnum : f->CurKhnum, QString(purchase ? "SP1" : "KH1"));
    // The picker script is installed before btSeldd opens the picker.
    pickAllSourceLines();
    press(f->btSeldd);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("OldbillNum")).toString(), src);
    // The open quantity is proposed; the clerk returns 3 of it.
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), purchase ? 20.0 : 8.0);
    f->ADOList->SetValue(0, QStringLiteral("Quantity"), 3);
    // Leaving the quantity cell recalculates the line, so the total is 3 × 10 = 30 for the
    // purchase and 3 × 30 = 90 for the sales row.
    QVERIFY(act([&] { f->CellLeft(0, QStringLiteral("quantity")); }));
    const double total = f->Calc->TotalSum();
    QCOMPARE(total, purchase ? 30.0 : 90.0);
    // A refund of 20 is paid at once into BK1, typed by its name.
    type(f->sfksum, "20");
    type(f->bankname, "基本户");
    QCOMPARE(f->CurBanknum, QStringLiteral("BK1"));
    press(f->Bsave);
    // On a refused save the window stays in Add mode and lastInfo carries the reason.
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    const QString n = f->CurBillnum;
    QVERIFY(n.startsWith(code));
    press(f->bsh);
    QVERIFY2(f->BillIsSh == 1, qPrintable(ui->lastInfo()));

    // Stock back or out, the source's counter, the refund bill negated.
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2'"),
             stockBefore + (purchase ? -3.0 : 3.0));
    const QString srcLines = purchase ? "B_GoodsInList" : "B_GoodsOutList";
    // The source line's BackQuan records the 3 returned.
    QCOMPARE(num(QStringLiteral("SELECT BackQuan FROM %1 WHERE Billnum = ?").arg(srcLines), {src}),
             3.0);
    // The header stores the number of the money bill created at approval: a payment for CGTH, a
    // receipt for XSTH.
    const QString hdr = purchase ? "B_GoodsInBack" : "B_GoodsOutBack";
    const QString moneyCol = purchase ? "BillPayNum" : "BillGetNum";
    const QString money =
        text(QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?").arg(moneyCol, hdr), {n});
    QVERIFY(money.startsWith(purchase ? "CGFK" : "XSSK"));
    // The refund is stored as a negative amount of 20.
    QCOMPARE(num(purchase ? "SELECT PaySum FROM B_Pay WHERE Billnum = ?"
                          : "SELECT GetSum FROM B_Get WHERE Billnum = ?",
                 {money}),
             -20.0);
    // The supplier's refund comes into the account; the customer's leaves it.
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'"), purchase ? 1020.0 : 980.0);

    // The source stays approved while the return holds it.
    const Engine::Actor who{QStringLiteral("Admin"),
                            [](const QString&, const QString&) { return true; }};
    // The engine refuses to unapprove the source while the approved return counts against it, with
    // the exact message from the data row.
    QCOMPARE(Engine::UnapproveBill(db(), source, src, who).message, refusal);

    // Unapproved: everything back, the money bill's number empty text.
    ui->answer(1);
    press(f->Bfsh);
    QVERIFY2(f->BillIsSh == 0, qPrintable(ui->lastInfo()));
    // Unapproval reverses each effect: stock returns to its earlier value, BackQuan to 0, and BK1
    // to 1000.
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2'"), stockBefore);
    QCOMPARE(num(QStringLiteral("SELECT BackQuan FROM %1 WHERE Billnum = ?").arg(srcLines), {src}),
             0.0);
    const QVariant after = ScalarOn(
        db(), QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?").arg(moneyCol, hdr), {n});
    // The money bill column is cleared to empty text, not NULL.
    QVERIFY(!after.isNull());
    QCOMPARE(after.toString(), QString());
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'"), 1000.0);
    // With the return unapproved, the source can be unapproved again.
    QVERIFY(Engine::UnapproveBill(db(), source, src, who).ok);
}

// ---------------------------------------------------------------- consignment

void TestReturnsOrders::consignmentRoad_data()
{
    // Each row gives the refusals of the consignment bill's unapproval while a settlement, or a
    // return, still holds it.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("settleRefusal");
    QTest::addColumn<QString>("backRefusal");
    QTest::newRow("consignment-in")
        << "STRK"
        << QStringLiteral("该受托单已执行受托结算操作，无法反审核！必须删除调用单后才能处理！")
        << QStringLiteral("该受托单已执行受托退货操作，无法反审核！必须删除调用单后才能处理！");
    QTest::newRow("consignment-out")
        << "WTDX"
        << QStringLiteral("该委托代销单已执行委托结算操作，无法反审核！必须删除调用单后才能处理！")
        << QStringLiteral("该委托代销单已执行委托退货操作，无法反审核！必须删除调用单后才能处理！");
}

// Goods placed on consignment, settled in part through a receipt or
// delivery of the settlement sub-type, the rest returned in part; each step
// in its window.
void TestReturnsOrders::consignmentRoad()
{
    QFETCH(QString, code);
    QFETCH(QString, settleRefusal);
    QFETCH(QString, backRefusal);
    Watchdog dog;
    // STRK is the supplier side, settled through a receipt; WTDX is the customer side, settled
    // through a delivery.
    const bool in = code == QLatin1String("STRK");
    // A stock-in of 20 is posted first, so WTDX has stock to send out.
    QVERIFY(
        !post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}}, {line("A2", 20, 10)}).isEmpty());
    // The consignment bill has one line of 10: from SP1 at 10, or to KH1 at 30.
    const QString src =
        in ? post("STRK", {{"GysNum", "SP1"}, {"STBilltypenum", 0}}, {line("A2", 10, 10)})
           : post("WTDX", {{"KhNum", "KH1"}, {"WTBilltypenum", 0}}, {line("A2", 10, 30)});
    QVERIFY(!src.isEmpty());
    const double stock = num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2'");
    // Consignment moves stock: 20 + 10 = 30 received, or 20 − 10 = 10 sent out.
    QCOMPARE(stock, in ? 30.0 : 10.0);
    const QString srcLines = in ? "B_GoodsInSTList" : "B_GoodsOutWTList";
    // Reads a counter column of the consignment bill's line in its line table.
    auto counter = [&](const char* c) {
        return num(
            QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?").arg(QLatin1String(c), srcLines),
            {src});
    };

    // Settled: 4 of the 10, through the receipt or delivery window.
    TBasemdibillywfrm* s =
        in ? static_cast<TBasemdibillywfrm*>(ShowBillGoodsIn("t")) : ShowBillGoodsOut("t");
    show(s);
    // Down in the type box moves to sub-type 1, the settlement sub-type of the receipt or delivery
    // window.
    s->billtype->setFocus();
    QTest::keyClick(s->billtype, Qt::Key_Down);
    QCOMPARE(s->Subtype(), 1);
    type(in ? s->Gysname : s->khname, in ? "JGYS" : "YKH");
    pickAllSourceLines();
    press(s->btSeldd);
    QCOMPARE(s->ADOList->RecordCount(), 1);
    s->ADOList->SetValue(0, QStringLiteral("Quantity"), 4);
    QVERIFY(act([&] { s->CellLeft(0, QStringLiteral("quantity")); }));
    press(s->Bsave);
    QVERIFY2(s->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    press(s->bsh);
    QVERIFY2(s->BillIsSh == 1, qPrintable(ui->lastInfo()));
    const QString settlement = s->CurBillnum;
    // OverQuan counts what has been settled: 4 of the 10.
    QCOMPARE(counter("OverQuan"), 4.0);
    // No stock moves; the partner owes or is owed.
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2'"), stock);
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Billnum = ?", {settlement}), 0.0);
    // SP1's payable is 200 from the stock-in (20 × 10) plus 4 × 10 settled, giving 240. KH1's
    // receivable is 4 × 30 = 120.
    if (in)
        QCOMPARE(num("SELECT YfSum FROM Z_Gys WHERE Gysnum = 'SP1'"), 240.0);
    else
        QCOMPARE(num("SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH1'"), 120.0);
    if (!in)
        // The consignment line's cost goes with the settled goods.
        QCOMPARE(num("SELECT CbPrice FROM B_GoodsOutList WHERE Billnum = ?", {settlement}),
                 num("SELECT CbPrice FROM B_GoodsOutWTList WHERE Billnum = ?", {src}));

    // Returned: 3 of what is left, in the consignment window's return
    // sub-type, drawn in red.
    TBasemdibillywfrm* f =
        in ? static_cast<TBasemdibillywfrm*>(ShowBillGoodsInST("t")) : ShowBillGoodsOutWT("t");
    show(f);
    // In sub-type 0 the window is not red and offers no source selection.
    QVERIFY(!f->DBGridEh1->RedDrawing());
    QVERIFY(!f->btSeldd->isEnabled());
    f->billtype->setFocus();
    QTest::keyClick(f->billtype, Qt::Key_Down);
    QCOMPARE(f->Subtype(), 1);
    // The return sub-type draws in red, takes source lines, and locks the warehouse box.
    QVERIFY(f->DBGridEh1->RedDrawing());
    QVERIFY(!f->ckname->isEnabled());
    type(in ? f->Gysname : f->khname, in ? "JGYS" : "YKH");
    pickAllSourceLines();
    press(f->btSeldd);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    // The open quantity: 10 less the 4 settled.
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), 6.0);
    // More than is open is refused at save.
    f->ADOList->SetValue(0, QStringLiteral("Quantity"), 7);
    QVERIFY(act([&] { f->CellLeft(0, QStringLiteral("quantity")); }));
    press(f->Bsave);
    QCOMPARE(ui->lastInfo(),
             QStringLiteral("无法保存单据,第1行商品\"扳手\"退货数量大于原单可退数量！"));
    f->ADOList->SetValue(0, QStringLiteral("Quantity"), 3);
    QVERIFY(act([&] { f->CellLeft(0, QStringLiteral("quantity")); }));
    press(f->Bsave);
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    press(f->bsh);
    QVERIFY2(f->BillIsSh == 1, qPrintable(ui->lastInfo()));
    // Returning consigned goods reverses their movement: 3 leave a STRK stock of 30, and 3 come
    // back to a WTDX stock of 10.
    QCOMPARE(counter("BackQuan"), 3.0);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2'"), stock + (in ? -3.0 : 3.0));

    // The consignment bill is held by both; the settlement is named first
    // only when there is no return.
    const Engine::Actor who{QStringLiteral("Admin"),
                            [](const QString&, const QString&) { return true; }};
    // With both a settlement and a return holding the consignment bill, the return's refusal is
    // the one reported.
    QCOMPARE(Engine::UnapproveBill(db(), code, src, who).message, backRefusal);
    ui->answer(1);
    press(f->Bfsh);
    QVERIFY2(f->BillIsSh == 0, qPrintable(ui->lastInfo()));
    QCOMPARE(counter("BackQuan"), 0.0);
    // Once the return is unapproved, the settlement's refusal takes its place.
    QCOMPARE(Engine::UnapproveBill(db(), code, src, who).message, settleRefusal);
    ui->answer(1);
    press(s->Bfsh);
    QVERIFY2(s->BillIsSh == 0, qPrintable(ui->lastInfo()));
    QCOMPARE(counter("OverQuan"), 0.0);
    // With nothing holding it, the consignment bill unapproves, and only the stock-in's 20
    // remains.
    QVERIFY(Engine::UnapproveBill(db(), code, src, who).ok);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2'"), 20.0);
}

void TestReturnsOrders::settlementCheckedAtApproval_data()
{
    // A twice row saves two settlements of 6 against one line of 10. Otherwise a single settlement
    // is saved and its consignment bill is unapproved before approval.
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("twice"); // else: the source unapproved under a saved settlement
    QTest::addColumn<QString>("refusal");
    // Expected refusals: the source line is no longer found, or the quantity exceeds what can
    // still be settled.
    const QString gone = QStringLiteral("第1行商品:\"扳手\"未找到原始单据");
    const QString more =
        QStringLiteral("无法审核单据,第1行商品\"扳手\"确认数量大于委托代销原单可确认数量！");
    QTest::newRow("consignment-in settled twice") << "STRK" << true << more;
    QTest::newRow("consignment-out settled twice") << "WTDX" << true << more;
    QTest::newRow("consignment-in unapproved under a settlement") << "STRK" << false << gone;
    QTest::newRow("consignment-out unapproved under a settlement") << "WTDX" << false << gone;
}

// Settlements saved while the consignment line allowed them are checked
// again when approved: two of 6 against a line of 10 (the second refused),
// and one whose consignment bill was unapproved after it was saved.
void TestReturnsOrders::settlementCheckedAtApproval()
{
    QFETCH(QString, code);
    QFETCH(bool, twice);
    QFETCH(QString, refusal);
    Watchdog dog;
    const bool in = code == QLatin1String("STRK");
    QVERIFY(
        !post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}}, {line("A2", 20, 10)}).isEmpty());
    const QString src =
        in ? post("STRK", {{"GysNum", "SP1"}, {"STBilltypenum", 0}}, {line("A2", 10, 10)})
           : post("WTDX", {{"KhNum", "KH1"}, {"WTBilltypenum", 0}}, {line("A2", 10, 30)});
    QVERIFY(!src.isEmpty());
    TBasemdibillywfrm* s =
        in ? static_cast<TBasemdibillywfrm*>(ShowBillGoodsIn("t")) : ShowBillGoodsOut("t");
    show(s);
    QStringList saved;
    // Settlements are only saved here, so each save sees the full 10 open; the second one is
    // started with Badd in the same window.
    for (int i = 0; i < (twice ? 2 : 1); ++i) {
        if (i > 0)
            press(s->Badd);
        s->billtype->setFocus();
        QTest::keyClick(s->billtype, Qt::Key_Down);
        type(in ? s->Gysname : s->khname, in ? "JGYS" : "YKH");
        pickAllSourceLines();
        press(s->btSeldd);
        QCOMPARE(s->ADOList->RecordCount(), 1);
        s->ADOList->SetValue(0, QStringLiteral("Quantity"), 6);
        QVERIFY(act([&] { s->CellLeft(0, QStringLiteral("quantity")); }));
        press(s->Bsave);
        QVERIFY2(s->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
        saved << s->CurBillnum;
    }
    const Engine::Actor who{QStringLiteral("Admin"),
                            [](const QString&, const QString&) { return true; }};
    // OpenBillByType brings the first settlement back into s, and approving it raises OverQuan to
    // 6. The last one is then loaded, and approving it would make 12 against 10.
    if (twice) {
        QVERIFY(act([&] { OpenBillByType(in ? "CGRK" : "XSCK", saved.first(), false); }));
        press(s->bsh);
        QVERIFY2(s->BillIsSh == 1, qPrintable(ui->lastInfo()));
        QVERIFY(act([&] { OpenBillByType(in ? "CGRK" : "XSCK", saved.last(), false); }));
    } else {
        // The consignment bill is unapproved behind the saved settlement.
        QVERIFY(Engine::UnapproveBill(db(), code, src, who).ok);
    }
    // Cleared so that lastInfo holds only the approval's message.
    ui->clear();
    press(s->bsh);
    QCOMPARE(ui->lastInfo(), refusal);
    QCOMPARE(s->BillIsSh, 0);
    QCOMPARE(s->CurBillnum, saved.last());
    const QString srcLines = in ? "B_GoodsInSTList" : "B_GoodsOutWTList";
    // Only an approved first settlement leaves a count: 6 in the twice rows, 0 otherwise.
    QCOMPARE(num(QStringLiteral("SELECT OverQuan FROM %1 WHERE Billnum = ?").arg(srcLines), {src}),
             twice ? 6.0 : 0.0);
}

// ---------------------------------------------------------------- orders

void TestReturnsOrders::orderLife_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("purchase order") << "CGDD";
    QTest::newRow("sales order") << "XSDD";
}

// An approved order turns into a receipt or delivery twice (the second
// time with what is left), refuses its unapproval while received, is
// stopped, refuses to stop or generate again, and unapproves once the
// receipts are gone.
void TestReturnsOrders::orderLife()
{
    QFETCH(QString, code);
    Watchdog dog;
    const bool purchase = code == QLatin1String("CGDD");
    // A stock-in of 50 gives the delivery side enough stock for the 10 ordered.
    QVERIFY(
        !post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}}, {line("A2", 50, 10)}).isEmpty());
    // The order is approved with 10 at 12, no warehouse, and a Zy text that must reach each
    // generated bill.
    const QString o = post(code,
                           purchase ? QVariantMap{{"GysNum", "SP1"}, {"Zy", "急单"}}
                                    : QVariantMap{{"Khnum", "KH1"}, {"Zy", "急单"}},
                           {line("A2", 10, 12, false)});
    QVERIFY(!o.isEmpty());
    const QString orderLines = purchase ? "B_GoodsInDDList" : "B_GoodsOutDDList";
    auto open = [&] {
        return purchase ? static_cast<TradeOrderBill*>(ShowBillGoodsInDD("t", o, 1))
                        : static_cast<TradeOrderBill*>(ShowBillGoodsOutDD("t", o, 1));
    };
    // Finds the visible receipt or delivery window that BtCGD opened.
    auto follow = [&]() -> TBasemdibillywfrm* {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<TBasemdibillywfrm*>(w);
                b && b->isVisible() && b->Spec().code == (purchase ? "CGRK" : "XSCK"))
                return b;
        return nullptr;
    };
    QStringList made;
    // Two passes, taking 4 and then the remaining 6 of the 10.
    for (double take : {4.0, 6.0}) {
        TradeOrderBill* f = open();
        show(f);
        QCOMPARE(f->BillIsSh, 1);
        press(f->BtCGD);
        TBasemdibillywfrm* r = follow();
        QVERIFY2(r, qPrintable(ui->lastInfo()));
        // The purchase order's window closes; the sales order's stays.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(f != nullptr && f->isVisible(), !purchase);
        QCOMPARE(r->BillMode, BillMode::Add);
        QCOMPARE(r->Subtype(), 0);
        QCOMPARE(purchase ? r->CurGysnum : r->CurKhnum, QString(purchase ? "SP1" : "KH1"));
        QCOMPARE(r->zy->text(), QStringLiteral("急单"));
        QCOMPARE(r->ADOList->RecordCount(), 1);
        QCOMPARE(r->ADOList->Value(0, QStringLiteral("OldbillNum")).toString(), o);
        // The proposed quantity is what is still open: 10 on the first pass, 10 − 4 = 6 on the
        // second.
        QCOMPARE(r->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(),
                 10.0 - made.size() * 4);
        // No warehouse until the clerk picks one.
        QVERIFY(r->ADOList->Value(0, QStringLiteral("Cknum")).toString().isEmpty());
        r->ADOList->SetValue(0, QStringLiteral("Cknum"), QStringLiteral("CK1"));
        r->ADOList->SetValue(0, QStringLiteral("Quantity"), take);
        QVERIFY(act([&] { r->CellLeft(0, QStringLiteral("quantity")); }));
        // The order window may have been active, so the generated bill is activated again before
        // its buttons are pressed.
        show(r);
        press(r->Bsave);
        QVERIFY2(r->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
        press(r->bsh);
        QVERIFY2(r->BillIsSh == 1, qPrintable(ui->lastInfo()));
        made << r->CurBillnum;
        // The order line's OverQuan grows from 4 to 10.
        QCOMPARE(
            num(QStringLiteral("SELECT OverQuan FROM %1 WHERE Billnum = ?").arg(orderLines), {o}),
            made.size() == 1 ? 4.0 : 10.0);
    }
    TradeOrderBill* f = open();
    show(f);
    // Fully received: nothing to generate.
    press(f->BtCGD);
    QCOMPARE(ui->lastInfo(), purchase ? QStringLiteral("该订单所有商品已完成采购入库！")
                                      : QStringLiteral("该订单所有商品已完成销售出库！"));
    // Received: no unapproval; stopping still works, once.
    ui->answer(1);
    press(f->Bfsh);
    QCOMPARE(ui->lastInfo(), purchase
                                 ? QStringLiteral("该订单已被采购入库调用执行，无法反审核！")
                                 : QStringLiteral("该订单已被销售出库单调用执行，无法反审核！"));
    // Stopping is confirmed with yes; the stop stamp shows and Isstop is stored as 1.
    ui->answer(1);
    press(f->btddStop);
    QVERIFY(f->zzimg->isVisible());
    QCOMPARE(num(QStringLiteral("SELECT Isstop FROM B_%1 WHERE Billnum = ?")
                     .arg(purchase ? "GoodsInDD" : "GoodsOutDD"),
                 {o}),
             1.0);
    // A stopped order refuses both a second stop and generation, with the same message.
    press(f->btddStop);
    QCOMPARE(ui->lastInfo(), QStringLiteral("该单据已终止执行！"));
    press(f->BtCGD);
    QCOMPARE(ui->lastInfo(), QStringLiteral("该单据已终止执行！"));
    // The stop stamp comes back with the order.
    press(f->Badd);
    QVERIFY(!f->zzimg->isVisible());
    QVERIFY(act([&] { OpenBillByType(code, o, false); }));
    QVERIFY(f->zzimg->isVisible());

    // Once the receipts are unapproved, so can the order be; the price
    // memory of the order stays.
    const Engine::Actor who{QStringLiteral("Admin"),
                            [](const QString&, const QString&) { return true; }};
    // The receipts are unapproved through the engine, which releases the order.
    for (const QString& r : made)
        QVERIFY(Engine::UnapproveBill(db(), purchase ? "CGRK" : "XSCK", r, who).ok);
    ui->answer(1);
    press(f->Bfsh);
    QVERIFY2(f->BillIsSh == 0, qPrintable(ui->lastInfo()));
    // The last-price record keeps the order's price of 12 after the order is unapproved.
    QCOMPARE(num(purchase ? "SELECT LastInPrice FROM Oth_IOPrice WHERE Gysnum = 'SP1'"
                          : "SELECT LastOutPrice FROM Oth_IOPrice WHERE Khnum = 'KH1'"),
             12.0);
}

void TestReturnsOrders::orderStateRefusals_data()
{
    // Each row names the order's state before the press, whether generate or stop is pressed, and
    // the exact refusal; the generate text differs between purchase and sales.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("state"); // new, unapproved
    QTest::addColumn<bool>("generate");
    QTest::addColumn<QString>("refusal");
    for (const char* c : {"CGDD", "XSDD"}) {
        const QString gen = qstrcmp(c, "CGDD") == 0 ? "生成采购单" : "生成销售单";
        QTest::addRow("%s stop unsaved", c) << c << "new" << false << "单据未保存，无法终止执行！";
        QTest::addRow("%s stop unapproved", c)
            << c << "unapproved" << false << "单据未审核，无法终止执行！";
        QTest::addRow("%s generate unsaved", c)
            << c << "new" << true << QStringLiteral("单据未保存，无法") + gen + "！";
        QTest::addRow("%s generate unapproved", c)
            << c << "unapproved" << true << QStringLiteral("单据未审核，无法") + gen + "！";
        QTest::addRow("%s generate unapproved elsewhere", c)
            << c << "unapproved elsewhere" << true
            << QStringLiteral("该单据已被其他用户反审核，无法") + gen + "！";
        QTest::addRow("%s stop deleted elsewhere", c)
            << c << "deleted elsewhere" << false
            << "该单据已被其他用户删除,无法终止执行！请选择其他单据处理！";
    }
}

void TestReturnsOrders::orderStateRefusals()
{
    QFETCH(QString, code);
    QFETCH(QString, state);
    QFETCH(bool, generate);
    QFETCH(QString, refusal);
    Watchdog dog;
    const bool purchase = code == QLatin1String("CGDD");
    const QVariantMap partner =
        purchase ? QVariantMap{{"GysNum", "SP1"}} : QVariantMap{{"Khnum", "KH1"}};
    QString o;
    // In the new state nothing is posted, and the empty number opens the window on a new bill.
    if (state != QLatin1String("new")) {
        o = post(code, partner, {line("A2", 10, 12, false)});
        QVERIFY(!o.isEmpty());
    }
    TradeOrderBill* f = purchase ? static_cast<TradeOrderBill*>(ShowBillGoodsInDD("t", o))
                                 : static_cast<TradeOrderBill*>(ShowBillGoodsOutDD("t", o));
    show(f);
    const Engine::Actor who{QStringLiteral("Admin"),
                            [](const QString&, const QString&) { return true; }};
    // The unapproved state is unapproved through the engine, then reloaded, so the window shows it
    // as unapproved.
    if (state == QLatin1String("unapproved")) {
        QVERIFY(Engine::UnapproveBill(db(), code, o, who).ok);
        QVERIFY(act([&] { OpenBillByType(code, o, false); }));
    } else if (state == QLatin1String("unapproved elsewhere")) {
        QVERIFY(Engine::UnapproveBill(db(), code, o, who).ok);
    } else if (state == QLatin1String("deleted elsewhere")) {
        QVERIFY(Engine::UnapproveBill(db(), code, o, who).ok);
        QVERIFY(Engine::DeleteBill(db(), code, o, who).ok);
    }
    ui->clear();
    // Exactly one button is pressed per row; lastInfo must hold only its refusal.
    press(generate ? f->BtCGD : f->btddStop);
    QCOMPARE(ui->lastInfo(), refusal);
    QVERIFY(f->isVisible());
    // After the refusal the window shows the order as unapproved.
    if (state == QLatin1String("unapproved elsewhere"))
        QCOMPARE(f->BillIsSh, 0);
    // After a deletion elsewhere, the number box shows its new-bill text.
    if (state == QLatin1String("deleted elsewhere"))
        QCOMPARE(f->Billnum->text(), QStringLiteral("自动编号"));
}

void TestReturnsOrders::generateAsksAboutUnsavedBill_data()
{
    // The answer is queued for the save question; kept is how many bills that answer stores;
    // filled says whether the order's line replaces the entered one.
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("answer"); // 1 yes, 2 no, 0 cancel
    QTest::addColumn<int>("kept");   // receipts or deliveries stored afterwards
    QTest::addColumn<bool>("filled");
    for (const char* c : {"CGDD", "XSDD"}) {
        QTest::addRow("%s yes", c) << c << 1 << 1 << true;
        QTest::addRow("%s no", c) << c << 2 << 0 << true;
        QTest::addRow("%s cancel", c) << c << 0 << 0 << false;
    }
}

// The receipt or delivery window holds unsaved changes when the order
// generates: it is asked first, and a cancel leaves both windows as they
// were.
void TestReturnsOrders::generateAsksAboutUnsavedBill()
{
    QFETCH(QString, code);
    QFETCH(int, answer);
    QFETCH(int, kept);
    QFETCH(bool, filled);
    Watchdog dog;
    const bool purchase = code == QLatin1String("CGDD");
    QVERIFY(
        !post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}}, {line("A2", 50, 10)}).isEmpty());
    // Stored bills are counted before anything is generated; the stock-in posted above is part of
    // this count in the purchase rows.
    const QString stored = purchase ? "B_GoodsIn" : "B_GoodsOut";
    const double before = num(QStringLiteral("SELECT COUNT(*) FROM %1").arg(stored));
    const QString o =
        post(code, purchase ? QVariantMap{{"GysNum", "SP1"}} : QVariantMap{{"Khnum", "KH1"}},
             {line("A2", 10, 12, false)});
    QVERIFY(!o.isEmpty());
    // A bill being entered in the receipt or delivery window.
    TBasemdibillywfrm* r =
        purchase ? static_cast<TBasemdibillywfrm*>(ShowBillGoodsIn("t")) : ShowBillGoodsOut("t");
    show(r);
    type(purchase ? r->Gysname : r->khname, purchase ? "JGYS" : "YKH");
    type(r->ckname, "总仓");
    const int row = r->NewLine();
    r->SetLineGoods(row, QStringLiteral("A2"));
    r->ADOList->SetValue(row, QStringLiteral("Quantity"), 2);
    QVERIFY(act([&] { r->CellLeft(row, QStringLiteral("quantity")); }));
    QCOMPARE(r->IsModified, 1);

    TradeOrderBill* f = purchase ? static_cast<TradeOrderBill*>(ShowBillGoodsInDD("t", o))
                                 : static_cast<TradeOrderBill*>(ShowBillGoodsOutDD("t", o));
    show(f);
    ui->clear();
    // The answer must be queued before BtCGD, since the question is raised during the press.
    ui->answer(answer);
    press(f->BtCGD);
    // Exactly one message dialog is expected: the save question.
    QCOMPARE(ui->texts(QStringLiteral("msgdlg")),
             QStringList{QStringLiteral("数据已修改，是否保存数据？")});
    // Yes stores the entered bill (one more); no and cancel store none.
    QCOMPARE(num(QStringLiteral("SELECT COUNT(*) FROM %1").arg(stored)), before + kept);
    // After yes or no, the window holds the order's line of 10. After cancel it still holds the
    // hand-entered 2.
    QCOMPARE(r->ADOList->Value(0, QStringLiteral("OldbillNum")).toString() == o, filled);
    QCOMPARE(r->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), filled ? 10.0 : 2.0);
    // Cancelled, the order window stays open too.
    if (!filled)
        QVERIFY(f->isVisible());
}

void TestReturnsOrders::orderEntry_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("backspaceClears");
    QTest::newRow("arrival date") << "CGDD" << false;
    QTest::newRow("delivery date") << "XSDD" << true;
}

// An order entered in its window. Its date is chosen from the calendar:
// digits do nothing; the sales order's Backspace empties it, the purchase
// order's does nothing.
void TestReturnsOrders::orderEntry()
{
    QFETCH(QString, code);
    QFETCH(bool, backspaceClears);
    Watchdog dog;
    TradeOrderBill* f = code == QLatin1String("CGDD")
                            ? static_cast<TradeOrderBill*>(ShowBillGoodsInDD("t"))
                            : static_cast<TradeOrderBill*>(ShowBillGoodsOutDD("t"));
    show(f);
    // The date the box shows before any is chosen; the sales order's Backspace returns to it.
    const QDate none = f->PayDay->date();
    const QDate d(2030, 5, 6);
    f->PayDay->setDate(d);
    f->PayDay->setFocus();
    // Typed digits leave the chosen date unchanged.
    QTest::keyClicks(f->PayDay, QStringLiteral("1999"));
    QCOMPARE(f->PayDay->date(), d);
    QTest::keyClick(f->PayDay, Qt::Key_Backspace);
    QCOMPARE(f->PayDay->date(), backspaceClears ? none : d);
    // The order entered and approved: the date, the place, the prepayment
    // as an advance bill of type 1.
    const bool purchase = code == QLatin1String("CGDD");
    // The date is chosen again, since the sales row's Backspace cleared it.
    f->PayDay->setDate(d);
    type(purchase ? f->Gysname : f->khname, purchase ? "JGYS" : "YKH");
    type(f->Place, "二号码头");
    const int row = f->NewLine();
    f->SetLineGoods(row, QStringLiteral("A2"));
    f->ADOList->SetValue(row, QStringLiteral("Quantity"), 5);
    f->ADOList->SetValue(row, QStringLiteral("Price"), 12);
    // Leaving the price cell recalculates the line: 5 × 12 = 60.
    QVERIFY(act([&] { f->CellLeft(row, QStringLiteral("price")); }));
    // A prepayment of 100 is made from BK1.
    type(f->sfksum, "100");
    type(f->bankname, "基本户");
    press(f->Bsave);
    QVERIFY2(f->BillMode == BillMode::Browse, qPrintable(ui->lastInfo()));
    press(f->bsh);
    QVERIFY2(f->BillIsSh == 1, qPrintable(ui->lastInfo()));
    const QString n = f->CurBillnum;
    const QString hdr = purchase ? "B_GoodsInDD" : "B_GoodsOutDD";
    // The place and the due date are stored on the header; only the first ten characters of the
    // date are compared.
    QCOMPARE(text(QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?")
                      .arg(purchase ? "DhAdd" : "fhAdd", hdr),
                  {n}),
             QStringLiteral("二号码头"));
    QCOMPARE(text(QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?")
                      .arg(purchase ? "DhDate" : "fhDate", hdr),
                  {n})
                 .left(10),
             QStringLiteral("2030-05-06"));
    QCOMPARE(num(QStringLiteral("SELECT TotSum FROM %1 WHERE Billnum = ?").arg(hdr), {n}), 60.0);
    const QString money = text(QStringLiteral("SELECT %1 FROM %2 WHERE Billnum = ?")
                                   .arg(purchase ? "BillPaynum" : "BillGetnum", hdr),
                               {n});
    // The prepayment becomes a payment or receipt of type 1.
    QCOMPARE(num(purchase ? "SELECT PayTypenum FROM B_Pay WHERE Billnum = ?"
                          : "SELECT GetTypenum FROM B_Get WHERE Billnum = ?",
                 {money}),
             1.0);
    // BK1 pays out 100 on the purchase side (900) and takes in 100 on the sales side (1100).
    QCOMPARE(num("SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK1'"), purchase ? 900.0 : 1100.0);
    // No goods move.
    QCOMPARE(num("SELECT COUNT(*) FROM V_GoodsAllList WHERE Billnum = ?", {n}), 0.0);
}

// ---------------------------------------------------------------- dispatcher

// Every new type opens through the dispatcher (reports, finder, reminders):
// normally, and view only without the right to run the window.
void TestReturnsOrders::dispatcherOpensEveryNewType()
{
    Watchdog dog;
    // A stock-in of 50 gives the purchase return and the consignment-out line of 1 something to
    // draw on.
    QVERIFY(
        !post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}}, {line("A2", 50, 10)}).isEmpty());
    struct Made
    {
        const char* code;
        QString billnum;
    };
    // One approved bill of each new type, each with one unit at 1; the two orders have no
    // warehouse.
    const std::vector<Made> bills = {
        {"CGDD", post("CGDD", {{"GysNum", "SP1"}}, {line("A2", 1, 1, false)})},
        {"XSDD", post("XSDD", {{"Khnum", "KH1"}}, {line("A2", 1, 1, false)})},
        {"CGTH", post("CGTH", {{"GysNum", "SP1"}}, {line("A2", 1, 1)})},
        {"XSTH", post("XSTH", {{"KhNum", "KH1"}}, {line("A2", 1, 1)})},
        {"STRK", post("STRK", {{"GysNum", "SP1"}, {"STBilltypenum", 0}}, {line("A2", 1, 1)})},
        {"WTDX", post("WTDX", {{"KhNum", "KH1"}, {"WTBilltypenum", 0}}, {line("A2", 1, 1)})},
    };
    // Each bill is opened by number through the dispatcher. The matching window must show that
    // number, its approval stamp, and an enabled unapproval button.
    for (const Made& m : bills) {
        QVERIFY2(!m.billnum.isEmpty(), m.code);
        QVERIFY(BillWindowExists(QLatin1String(m.code)));
        QVERIFY(act([&] { OpenBillByType(QLatin1String(m.code), m.billnum, false); }));
        TBasemdibillfrm* f = nullptr;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* b = qobject_cast<TBasemdibillfrm*>(w);
                b && b->Spec().code == QLatin1String(m.code))
                f = b;
        QVERIFY2(f && f->CurBillnum == m.billnum, m.code);
        QVERIFY(f->shimg->isVisible());
        QVERIFY(f->Bfsh->isEnabled());
    }
    // Without the right to run: view only.
    LoginOperatorWithoutAdd(QStringLiteral("CGDD"));
    QVERIFY(ExecSqlOn(db(), QStringLiteral("UPDATE Sys_UserMod SET IsRun = 'ㄨ' WHERE Username = "
                                           "'czy1' AND Modtype = 'CGDD'")));
    // The bill still opens, but as view only: ShowBillGoodsInDD without a number returns the
    // window already open on it, and its unapproval button is disabled.
    QVERIFY(act([&] { OpenBillByType(QStringLiteral("CGDD"), bills[0].billnum, false); }));
    TBasemdibillfrm* f = ShowBillGoodsInDD("t");
    QCOMPARE(f->CurBillnum, bills[0].billnum);
    QVERIFY(!f->Bfsh->isEnabled());
}

void TestReturnsOrders::remindersOpenOrders_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("purchase orders due") << "CGDD";
    QTest::newRow("sales orders due") << "XSDD";
}

// The reminders' order tabs open the order under the cursor with
// "查看单据", now that the order windows exist (hooked as the program
// hooks them).
void TestReturnsOrders::remindersOpenOrders()
{
    QFETCH(QString, code);
    Watchdog dog;
    const bool purchase = code == QLatin1String("CGDD");
    // The due date is yesterday, so the order is already due when the reminders open.
    const QString due = QDate::currentDate().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    const QString o = post(code,
                           purchase ? QVariantMap{{"GysNum", "SP1"}, {"DhDate", due}}
                                    : QVariantMap{{"Khnum", "KH1"}, {"fhDate", due}},
                           {line("A2", 5, 12, false)});
    QVERIFY(!o.isEmpty());
    // The reminders open bills through a shared hook; both functions are set here and reset to
    // empty at the end, so no later row inherits them.
    TOth_Remindfrm::BillOpener().canOpen = [](const QString& type) {
        return BillWindowExists(type);
    };
    TOth_Remindfrm::BillOpener().open = [](const QString& type, const QString& billnum) {
        OpenBillByType(type, billnum, false);
    };
    TOth_Remindfrm* w = OpenRemind(QStringLiteral("test"));
    show(w);
    // The tab for purchase or sales orders is chosen by its RemindTab value.
    w->tab1->setCurrentIndex(int(purchase ? RemindTab::InOrders : RemindTab::OutOrders));
    QVERIFY(w->btsee->isEnabled());
    press(w->btsee);
    // Without a number, ShowBill…DD returns the window that btsee just opened, which must show the
    // due order as approved.
    TBasemdibillfrm* f =
        purchase ? static_cast<TBasemdibillfrm*>(ShowBillGoodsInDD("t")) : ShowBillGoodsOutDD("t");
    QCOMPARE(f->CurBillnum, o);
    QCOMPARE(f->BillIsSh, 1);
    TOth_Remindfrm::BillOpener() = {};
    w->close();
}

// ---------------------------------------------------------------- keyboard

void TestReturnsOrders::roadByKeyboard_data()
{
    QTest::addColumn<QString>("code");
    // The expected change of A2 in CK1: returns and consignment move 2, and orders move none.
    QTest::addColumn<double>("stockChange"); // of A2 in CK1 after approval
    QTest::newRow("purchase return") << "CGTH" << -2.0;
    QTest::newRow("purchase order") << "CGDD" << 0.0;
    QTest::newRow("consignment-in") << "STRK" << 2.0;
    QTest::newRow("sales return") << "XSTH" << 2.0;
    QTest::newRow("sales order") << "XSDD" << 0.0;
    QTest::newRow("consignment-out") << "WTDX" << -2.0;
}

// Each window's whole road by keyboard alone: the partner and the warehouse
// typed, a line by Enter in the empty goods cell and the picker, a wrong
// second line removed, save (Ctrl+S) and approval (F9) by their keys.
void TestReturnsOrders::roadByKeyboard()
{
    QFETCH(QString, code);
    QFETCH(double, stockChange);
    QVERIFY(
        !post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}}, {line("A2", 20, 10)}).isEmpty());
    // Stock of A2 in CK1 only, the warehouse typed below.
    const double before =
        num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2' AND Cknum = 'CK1'");
    TBasemdibillywfrm* f = nullptr;
    // The window is chosen by code; any other code opens the consignment-out window.
    if (code == QLatin1String("CGTH"))
        f = ShowBillGoodsInBack(QStringLiteral("t"));
    else if (code == QLatin1String("CGDD"))
        f = ShowBillGoodsInDD(QStringLiteral("t"));
    else if (code == QLatin1String("STRK"))
        f = ShowBillGoodsInST(QStringLiteral("t"));
    else if (code == QLatin1String("XSTH"))
        f = ShowBillGoodsOutBack(QStringLiteral("t"));
    else if (code == QLatin1String("XSDD"))
        f = ShowBillGoodsOutDD(QStringLiteral("t"));
    else
        f = ShowBillGoodsOutWT(QStringLiteral("t"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    // CGTH, CGDD and STRK take a supplier; the others take a customer.
    const bool purchase = code.startsWith(QLatin1String("CG")) || code == QLatin1String("STRK");
    QLineEdit* partner = purchase ? f->Gysname : f->khname;
    // The partner is typed by its number and confirmed with Enter, unlike type(), which enters the
    // Py code and presses Tab.
    QVERIFY(Clerk::TabTo(partner));
    Clerk::Type(purchase ? QStringLiteral("SP1") : QStringLiteral("KH1"));
    Clerk::Enter();
    QCOMPARE(purchase ? f->CurGysnum : f->CurKhnum, QString(purchase ? "SP1" : "KH1"));
    // Only windows that show a warehouse box get CK1 typed; the order windows list no such box.
    if (f->ckname->isVisible()) {
        QVERIFY(Clerk::TabTo(f->ckname));
        Clerk::Type(QStringLiteral("CK1"));
        Clerk::Enter();
        QCOMPARE(f->CurCknum, QStringLiteral("CK1"));
    }
    DbGrid* g = f->DBGridEh1;
    QVERIFY(Clerk::TabTo(g));
    // Tabbing into the grid must land on the goods number field.
    QCOMPARE(Clerk::CurrentField(g).toLower(), QStringLiteral("goodsnum"));
    // The first line is 2 at 12; Down and a second line of 5 make two rows.
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2"),
                              {{QStringLiteral("Quantity"), QStringLiteral("2")},
                               {QStringLiteral("Price"), QStringLiteral("12")}}));
    Clerk::Key(Qt::Key_Down);
    QVERIFY(Clerk::LineByKeys(g, QStringLiteral("A2"),
                              {{QStringLiteral("Quantity"), QStringLiteral("5")}}));
    QCOMPARE(f->ADOList->RecordCount(), 2);
    // The yes answer is queued for Ctrl+Delete's question; the current second line is removed,
    // leaving one.
    Clerk::Answer(*ui, 1);
    Clerk::Key(Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    // Ctrl+S saves and F9 approves; QTRY_COMPARE waits until the window's state changes.
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(code), qPrintable(ui->lastInfo()));
    Clerk::Key(Qt::Key_F9);
    QTRY_COMPARE(f->BillIsSh, 1);
    QCOMPARE(num("SELECT Quantity FROM V_Stock WHERE Goodsnum = 'A2' AND Cknum = 'CK1'"),
             before + stockChange);
    // The saved bill must appear once, approved, in Q_BillAllList.
    QCOMPARE(num("SELECT COUNT(*) FROM Q_BillAllList WHERE Billnum = ? AND IsSh = 1", {n}), 1.0);
}

// QTEST_MAIN supplies main: it builds the application object the windows need and runs the slots
// in declaration order.
QTEST_MAIN(TestReturnsOrders)
#include "tst_returnsorders.moc"
