// Payments and receipts against open items, by keys and clicks on the
// shown windows: a negative open item (a return) is settled with its
// negative amount, typed or spread; the picker's tick box answers the
// mouse; the grid keeps its captions whatever bill it shows.
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "Engine.h"
#include "FundsBills.h"
#include "OpenItems.h"
#include "PostedBill.h"
#include "PubState.h"
#include "ScriptedUi.h"
#include "Sel_HeadBill.h"
#include "SysPub.h"
#include "TestDb.h"

#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

QVariantMap goodsLine(double quan, double price)
{
    return {{"Goodsnum", "A1"},    {"Units", "个"},           {"BasicUnits", "个"},
            {"Fzsf", 1},           {"Quantity", quan},        {"Price", price},
            {"UnitPrice", price},  {"Unitsum", quan * price}, {"BasicQuan", quan},
            {"BasicPrice", price}, {"Cknum", "CK1"},          {"Rebate", 100}};
}

} // namespace

class TestOpenItemPicker : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void negativeItemSettledByKeys_data();
    void negativeItemSettledByKeys();
    void spreadGivesANegativeItemItsAmount();
    void tickBoxAnswersTheMouse();
    void heldEnterKeepsThePickerOpen();
    void gridKeepsItsCaptions();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    QString post(const QString& code, const QVariantMap& header, const std::vector<QVariantMap>& l)
    {
        return PostApprovedBill(db(), code, header, l);
    }
    // A payment or receipt window with its partner and account typed.
    TFundsPayGetfrm* openWith(const QString& code, const QString& partner);
    // Enter in the empty grid opens the picker; its rows ticked by Space,
    // Enter takes them.
    void pickAllByKeys(TFundsPayGetfrm* f, int rows);
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
};

void TestOpenItemPicker::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterFundsGridDesigns();
    RegisterFundsBillWindows();
}

void TestOpenItemPicker::init()
{
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    const char* setup[] = {
        "UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', NowDate = '2024-01-01', "
        "IsEntmenisOne = 1, IsMustSelZh = 0 WHERE Autoid = 1",
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Py, Hstypenum, Isstop) VALUES ('A1', "
        "'可乐', '瓶', 'KL', 0, 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf) VALUES ('A1', 0, '瓶', 1)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK1', '总仓', 0, 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, py, isstop) VALUES ('SP1', '甲供应商', 'JGYS', 0)",
        "INSERT INTO Z_Kh (khnum, khname, py, isstop) VALUES ('KH1', '乙客户', 'YKH', 0)",
        "INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal, isstop) VALUES ('BK1', "
        "'基本户', 1000, 1000, 0)",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
    QVERIFY(DmFrm->OpenOptions());
    DmFrm->ADOSysCF.Set(WsOpt::IsSaveflashAdd, 0);
    QVERIFY(DmFrm->ADOSysCF.Post());
    PubState.SumDian = 2;
    // The supplier: a receipt of 480 open, a return of 30 open (-30). The
    // customer: a delivery of 100 open, a return of 20 open (-20).
    QVERIFY(
        !post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}}, {goodsLine(48, 10)}).isEmpty());
    QVERIFY(!post("CGTH", {{"GysNum", "SP1"}}, {goodsLine(3, 10)}).isEmpty());
    QVERIFY(
        !post("XSCK", {{"KhNum", "KH1"}, {"OutBilltypenum", 0}}, {goodsLine(10, 10)}).isEmpty());
    QVERIFY(!post("XSTH", {{"KhNum", "KH1"}}, {goodsLine(2, 10)}).isEmpty());
}

void TestOpenItemPicker::cleanup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TBasemdibillfrm*>(w)) {
            w->setAttribute(Qt::WA_DeleteOnClose);
            f->IsModified = 0;
            w->close();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
    Clerk::ResetDialogs();
    ui.reset();
    t.reset();
}

TFundsPayGetfrm* TestOpenItemPicker::openWith(const QString& code, const QString& partner)
{
    auto* f = qobject_cast<TFundsPayGetfrm*>(ShowFundsBill(code, QStringLiteral("test")));
    if (!f || !Clerk::Show(f))
        return nullptr;
    Clerk::TypeInto(f->IsPay() ? f->Gysname : f->khname, partner);
    Clerk::Tab();
    Clerk::TypeInto(f->bankname, QStringLiteral("基本户"));
    Clerk::Tab();
    return f;
}

void TestOpenItemPicker::pickAllByKeys(TFundsPayGetfrm* f, int rows)
{
    Clerk::OnNextDialog([rows](QDialog&) {
        for (int i = 0; i < rows; ++i) {
            Clerk::Key(Qt::Key_Space);
            Clerk::Key(Qt::Key_Down);
        }
        Clerk::Enter();
    });
    QVERIFY(Clerk::TabTo(f->DBGridEh1));
    Clerk::Enter();
    QCOMPARE(f->ADOList->RecordCount(), rows);
}

void TestOpenItemPicker::negativeItemSettledByKeys_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("partner");
    QTest::addColumn<QStringList>("typed"); // each line's amount, in the picker's order
    QTest::addColumn<double>("amount");     // the bill's amount
    QTest::addColumn<QString>("balanceSql");
    QTest::addColumn<QString>("how"); // how the cell's editor is opened
    for (const char* how : {"typing", "double click", "F2"}) {
        QTest::addRow("payment: a receipt and a return, %s", how)
            << "CGFK"
            << "JGYS" << QStringList{"480", "-30"} << 450.0
            << "SELECT GysBal FROM Z_Gys WHERE Gysnum = 'SP1'" << QString::fromLatin1(how);
        QTest::addRow("receipt: a delivery and a return, %s", how)
            << "XSSK"
            << "YKH" << QStringList{"100", "-20"} << 80.0
            << "SELECT KhBal FROM Z_Kh WHERE Khnum = 'KH1'" << QString::fromLatin1(how);
    }
}

// Both open items picked and settled in full: the return's amount typed
// with its minus sign; the bill saved and approved leaves nothing open.
void TestOpenItemPicker::negativeItemSettledByKeys()
{
    QFETCH(QString, code);
    QFETCH(QString, partner);
    QFETCH(QStringList, typed);
    QFETCH(double, amount);
    QFETCH(QString, balanceSql);
    QFETCH(QString, how);
    TFundsPayGetfrm* f = openWith(code, partner);
    QVERIFY(f);
    pickAllByKeys(f, 2);
    const QString field = f->IsPay() ? QStringLiteral("ThisPay") : QStringLiteral("ThisGet");
    const QString open = f->IsPay() ? QStringLiteral("Nopay") : QStringLiteral("NoGet");
    DbGrid* g = f->DBGridEh1;
    for (int row = 0; row < 2; ++row) {
        if (how == QLatin1String("double click")) {
            QVERIFY(Clerk::DoubleClickCell(g, row, field));
        } else {
            QVERIFY(Clerk::ClickCell(g, row, field));
            if (how == QLatin1String("F2"))
                Clerk::Key(Qt::Key_F2);
        }
        Clerk::Type(typed[row]);
        Clerk::Enter();
        QCOMPARE(f->ADOList->Value(row, field).toDouble(), typed[row].toDouble());
        QCOMPARE(f->ADOList->Value(row, field).toDouble(), f->ADOList->Value(row, open).toDouble());
    }
    QCOMPARE(ui->lastInfo(), QString());
    Clerk::Click(f->btsk);
    QCOMPARE(f->sfksum->text().toDouble(), amount);
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(code), qPrintable(ui->lastInfo()));
    Clerk::Key(Qt::Key_F9);
    QTRY_COMPARE(f->BillIsSh, 1);
    QCOMPARE(num(balanceSql), 0.0);
    const Engine::OpenMode mode = f->IsPay() ? Engine::OpenMode::YFK : Engine::OpenMode::YSK;
    QCOMPARE(
        Engine::OpenItems(db(), mode, f->IsPay() ? QStringLiteral("SP1") : QStringLiteral("KH1"))
            .size(),
        size_t(0));
}

// "分摊" spreads the amount over the lines: the return takes its whole
// negative amount, the receipt what the amount and the return pay.
void TestOpenItemPicker::spreadGivesANegativeItemItsAmount()
{
    TFundsPayGetfrm* f = openWith(QStringLiteral("CGFK"), QStringLiteral("JGYS"));
    QVERIFY(f);
    pickAllByKeys(f, 2);
    Clerk::TypeInto(f->sfksum, QStringLiteral("450"));
    Clerk::Click(f->btft);
    QCOMPARE(ui->lastInfo(), QString());
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("ThisPay")).toDouble(), 480.0);
    QCOMPARE(f->ADOList->Value(1, QStringLiteral("ThisPay")).toDouble(), -30.0);
    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    QVERIFY2(f->CurBillnum.startsWith(QLatin1String("CGFK")), qPrintable(ui->lastInfo()));
}

// A click on a row's tick box ticks it, a second click unticks it; the
// ticked rows become the bill's lines.
void TestOpenItemPicker::tickBoxAnswersTheMouse()
{
    TFundsPayGetfrm* f = openWith(QStringLiteral("CGFK"), QStringLiteral("JGYS"));
    QVERIFY(f);
    int afterOne = -1, afterTwo = -1, afterDouble = -1;
    Clerk::OnNextDialog([&](QDialog& d) {
        auto* p = qobject_cast<TSel_headbillfrm*>(&d);
        QVERIFY(p);
        QVERIFY(Clerk::ClickCell(p->DBGridEh1, 1, QStringLiteral("IsSel")));
        afterOne = p->ADOQuery1->Value(1, QStringLiteral("IsSel")).toInt();
        QVERIFY(Clerk::ClickCell(p->DBGridEh1, 1, QStringLiteral("IsSel")));
        afterTwo = p->ADOQuery1->Value(1, QStringLiteral("IsSel")).toInt();
        QVERIFY(Clerk::ClickCell(p->DBGridEh1, 1, QStringLiteral("IsSel")));
        // A double click elsewhere on a row ticks it too; a second one
        // keeps the tick.
        for (int i = 0; i < 2; ++i)
            QVERIFY(Clerk::DoubleClickCell(p->DBGridEh1, 0, QStringLiteral("oldbillnum")));
        afterDouble = p->ADOQuery1->Value(0, QStringLiteral("IsSel")).toInt();
        Clerk::Click(p->Btsel);
    });
    QVERIFY(Clerk::TabTo(f->DBGridEh1));
    Clerk::Enter();
    QCOMPARE(afterOne, 1);
    QCOMPARE(afterTwo, 0);
    QCOMPARE(afterDouble, 1);
    QCOMPARE(f->ADOList->RecordCount(), 2);
    QCOMPARE(f->ADOList->Value(1, QStringLiteral("Nopay")).toDouble(), -30.0);
}

// Enter held down in the empty grid opens the picker once; its repeats do
// not take the picker's bills before the clerk ticked any.
void TestOpenItemPicker::heldEnterKeepsThePickerOpen()
{
    TFundsPayGetfrm* f = openWith(QStringLiteral("CGFK"), QStringLiteral("JGYS"));
    QVERIFY(f);
    bool open = false;
    Clerk::OnNextDialog([&open](QDialog& d) {
        // As the window system sends it: to the window, which hands it to
        // its focused widget.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"),
                         true);
        QApplication::sendEvent(d.windowHandle(), &repeat);
        QCoreApplication::processEvents();
        open = d.isVisible();
        Clerk::Key(Qt::Key_Space);
        Clerk::Enter();
    });
    QVERIFY(Clerk::TabTo(f->DBGridEh1));
    Clerk::Enter();
    QVERIFY(open);
    QCOMPARE(f->ADOList->RecordCount(), 1);
}

// "前单" from a new payment to a saved advance payment (a bill without
// lines) and back: the grid shows its layout's captions each time.
void TestOpenItemPicker::gridKeepsItsCaptions()
{
    QVERIFY(!post("CGFK",
                  {{"GysNum", "SP1"},
                   {"PayTypenum", 1},
                   {"PayType", "预付款"},
                   {"PaySum", 50},
                   {"Banknum", "BK1"}},
                  {})
                 .isEmpty());
    TFundsPayGetfrm* f = openWith(QStringLiteral("CGFK"), QStringLiteral("JGYS"));
    QVERIFY(f);
    DbGrid* g = f->DBGridEh1;
    auto captions = [g] {
        QStringList c;
        for (int i = 0; i < g->ColumnCount(); ++i)
            if (g->ColumnVisible(i))
                c << g->model()->headerData(i, Qt::Horizontal).toString();
        return c;
    };
    const QStringList designed = captions();
    QVERIFY2(designed.contains(QStringLiteral("本次付款*")), qPrintable(designed.join(',')));
    f->IsModified = 0;
    Clerk::Click(f->Btup);
    QTRY_VERIFY(!f->CurBillnum.isEmpty());
    QCOMPARE(f->Subtype(), 1);
    QCOMPARE(f->ADOList->RecordCount(), 0);
    QCOMPARE(captions(), designed);
    // And back to a new payment.
    Clerk::Key(Qt::Key_N, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Add);
    QCOMPARE(captions(), designed);
}

QTEST_MAIN(TestOpenItemPicker)
#include "tst_openitempicker.moc"
