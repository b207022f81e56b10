// A clerk's month on the sample company, through the windows by keys: an
// order to a receipt, an order to a delivery, returns, money against open
// items, an expense, and the month's close, its reversal and a second close.
// Each stretch compares the books with figures worked by hand from the
// sample's own (the table in `expected`).
#include "Base.h"
#include "BaseMdiBillCw.h"
#include "BaseMdiFindGo.h"
#include "BillDispatch.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "DemoCompany.h"
#include "DialogExec.h"
#include "Dm.h"
#include "Engine.h"
#include "GridDesignsAll.h"
#include "ImportSheet.h"
#include "MainMenu.h"
#include "MonthCloseDlg.h"
#include "PubState.h"
#include "ReportFamilies.h"
#include "ScriptedUi.h"
#include "Sel_HeadBill.h"
#include "SysPub.h"
#include "TestDb.h"
#include "TradeBills.h"
#include "WarehouseBills.h"
#include "Watchdog.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <tuple>

namespace {

// The sample's month, as the program prepares it on first start: the month
// before this one. The clerk's bills are dated today, in the month after it.
QDate sampleMonth()
{
    return DemoCompany::StartMonth(QDate::currentDate());
}

// What the books hold after each stretch, worked by hand from the sample's
// figures (可乐 GS00002 in 总仓库 CK00001: 144 cans at 2.10, 302.40;
// 朝阳便利店 KH00001 owes 2,900.66; 北京恒源食品 SP00001 is owed 3,447.00).
struct Expected
{
    const char* what;
    const char* sql;
    double value;
};
const std::map<QString, std::vector<Expected>>& expected()
{
    static const std::map<QString, std::vector<Expected>> table = {
        {QStringLiteral("sample"),
         {{"可乐 in 总仓库",
           "SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 144},
          {"its value",
           "SELECT Allsum FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 302.4},
          {"朝阳便利店 owes", "SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH00001'", 2900.66},
          {"北京恒源 is owed", "SELECT YfSum FROM Z_Gys WHERE Gysnum = 'SP00001'", 3447},
          {"北京启明 owes", "SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH00005'", 442.9},
          {"东城文具店 owes", "SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH00004'", 792.12},
          {"可乐 in 门市仓库",
           "SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00002'", 68},
          {"工商银行基本户", "SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'", 98989.44},
          {"HY0002 stored value", "SELECT Czsum FROM Z_Member WHERE Cardnum = 'HY0002'", 175}}},
        // Ordered 60 at 2.40 and received in full: 144 + 60 = 204 cans worth
        // 302.40 + 144.00 = 446.40; the supplier is owed 3,447 + 144.
        {QStringLiteral("receipt"),
         {{"可乐 in 总仓库",
           "SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 204},
          {"its value",
           "SELECT Allsum FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 446.4},
          {"北京恒源 is owed", "SELECT YfSum FROM Z_Gys WHERE Gysnum = 'SP00001'", 3591},
          {"the order received",
           "SELECT OverQuan FROM B_GoodsInDDList l JOIN B_GoodsInDD h ON h.Billnum = l.Billnum "
           "WHERE h.GysNum = 'SP00001' AND h.Billdate = CURRENT_DATE",
           60}}},
        // Ordered 30 at 3.50 and delivered in full at the average cost
        // 446.40 / 204: 174 cans worth 446.40 - 30 x 2.188235 = 380.75; the
        // customer owes 2,900.66 + 105.00.
        {QStringLiteral("delivery"),
         {{"可乐 in 总仓库",
           "SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 174},
          {"its value",
           "SELECT Allsum FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 380.75},
          {"朝阳便利店 owes", "SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH00001'", 3005.66},
          {"the order delivered",
           "SELECT OverQuan FROM B_GoodsOutDDList l JOIN B_GoodsOutDD h ON h.Billnum = l.Billnum "
           "WHERE h.KhNum = 'KH00001' AND h.Billdate = CURRENT_DATE",
           30}}},
        // 5 cans back from the customer at 3.50 (17.50 less owed), 10 cans
        // back to the supplier at 2.40 (24.00 less owed): 174 + 5 - 10.
        {QStringLiteral("returns"),
         {{"可乐 in 总仓库",
           "SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 169},
          {"朝阳便利店 owes", "SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH00001'", 2988.16},
          {"北京恒源 is owed", "SELECT YfSum FROM Z_Gys WHERE Gysnum = 'SP00001'", 3567}}},
        // 20 cans out on consignment to 北京启明科技 KH00005 at 3.50, 8 of
        // them settled: the stock goes with the consignment (169 - 20), the
        // settlement moves none and charges 8 x 3.50 = 28.00.
        {QStringLiteral("consignment"),
         {{"可乐 in 总仓库",
           "SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 149},
          {"北京启明 owes", "SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH00005'", 470.9}}},
        // 10 cans to 门市仓库 (68 + 10), 2 cans found missing (139 - 2), and
        // the 137 left revalued at 2.50: 342.50.
        {QStringLiteral("warehouse"),
         {{"可乐 in 门市仓库",
           "SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00002'", 78},
          {"可乐 in 总仓库",
           "SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 137},
          {"its value",
           "SELECT Allsum FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 342.5}}},
        // 105.00 received from 朝阳便利店 against the delivery, 144.00 paid
        // to 北京恒源 against the receipt, both through 工商银行基本户
        // (98,989.44), and 30.00 of freight paid from it.
        {QStringLiteral("money"),
         {{"朝阳便利店 owes", "SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH00001'", 2883.16},
          {"北京恒源 is owed", "SELECT YfSum FROM Z_Gys WHERE Gysnum = 'SP00001'", 3423},
          {"工商银行基本户", "SELECT BankBal FROM Z_Bank WHERE Banknum = 'BK00001'", 98920.44},
          {"received against the delivery",
           "SELECT SUM(l.ThisGet) FROM B_GetList l JOIN B_Get h ON h.Billnum = l.Billnum JOIN "
           "B_GoodsOut o ON o.Billnum = l.Oldbillnum WHERE h.Khnum = 'KH00001' AND h.Issh = 1 AND "
           "o.Billdate = CURRENT_DATE",
           105}}},
        // 10 cans to 东城文具店 KH00004 at 3.50, paid from its card HY0002
        // (175.00 stored, no password): 140.00 left on the card, nothing
        // owed, 127 cans at 2.50 left.
        {QStringLiteral("member"),
         {{"HY0002 stored value", "SELECT Czsum FROM Z_Member WHERE Cardnum = 'HY0002'", 140},
          {"东城文具店 owes", "SELECT YsSum FROM Z_Kh WHERE Khnum = 'KH00004'", 792.12},
          {"可乐 in 总仓库",
           "SELECT Quantity FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 127},
          {"its value",
           "SELECT Allsum FROM V_Stock WHERE Goodsnum = 'GS00002' AND Cknum = 'CK00001'", 317.5}}},
        // The sample's month closed: the next opens with what it left, 144
        // cans of 可乐 in 总仓库.
        {QStringLiteral("closed"),
         {{"the period", "SELECT COUNT(*) FROM Sys_Setup WHERE NowDate = :next", 1},
          {"可乐 carried",
           "SELECT Lastquan FROM V_MonOverGoods WHERE Mons = :next AND Goodsnum = 'GS00002' "
           "AND Cknum = 'CK00001'",
           144}}},
        // This month closed after it: 127 cans at 2.50 carried into the
        // month after.
        {QStringLiteral("this month closed"),
         {{"the period", "SELECT COUNT(*) FROM Sys_Setup WHERE NowDate = :after", 1},
          {"可乐 carried",
           "SELECT Lastquan FROM V_MonOverGoods WHERE Mons = :after AND Goodsnum = 'GS00002' "
           "AND Cknum = 'CK00001'",
           127},
          {"its value",
           "SELECT Lastsum FROM V_MonOverGoods WHERE Mons = :after AND Goodsnum = 'GS00002' "
           "AND Cknum = 'CK00001'",
           317.5}}},
        {QStringLiteral("reopened"),
         {{"the period", "SELECT COUNT(*) FROM Sys_Setup WHERE NowDate = :start", 1},
          {"nothing carried", "SELECT COUNT(*) FROM V_MonOverGoods WHERE Mons = :next", 0}}},
    };
    return table;
}

} // namespace

class TestClerkMonth : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestDb> db;
    std::unique_ptr<ScriptedUi> ui;
    std::unique_ptr<QMdiArea> area;
    QSqlDatabase main() const { return db->dm->ADOConnMain; }

    // The month's stretches in their order: each starts from the books the
    // ones before it leave.
    using Stretch = void (TestClerkMonth::*)();
    static const QList<Stretch>& month()
    {
        static const QList<Stretch> order{&TestClerkMonth::purchaseOrderToReceipt,
                                          &TestClerkMonth::salesOrderToDelivery,
                                          &TestClerkMonth::returns,
                                          &TestClerkMonth::consignmentAndSettlement,
                                          &TestClerkMonth::transferStockTakingPriceAdjustment,
                                          &TestClerkMonth::receiptsPaymentsAndAnExpense,
                                          &TestClerkMonth::memberCardPaysADelivery,
                                          &TestClerkMonth::reportsExportAndPdf,
                                          &TestClerkMonth::monthCloseReversalAndSecondClose};
        return order;
    }
    int started = 0; // the stretches of the month begun so far

    // At the start of each stretch: the stretches before it that have not
    // run yet (it runs alone, or after others were left out) run first, as
    // its set-up. False when one of them failed. A stretch begun is not
    // run again, failed or not.
    bool reach(Stretch stretch)
    {
        const int at = int(month().indexOf(stretch));
        while (started < at) {
            ui->clear();
            (this->*month().at(started))();
            if (QTest::currentTestFailed())
                return false;
        }
        started = std::max(started, at + 1);
        return true;
    }

    double num(const QString& sql) { return ScalarOn(main(), sql).toDouble(); }

    // The books against the table's rows of a stretch.
    void check(const QString& stretch)
    {
        const QDate start = sampleMonth();
        const auto month = [](const QDate& d) {
            return QLatin1Char('\'') + d.toString(Qt::ISODate) + QLatin1Char('\'');
        };
        for (const Expected& e : expected().at(stretch)) {
            const double got =
                num(QString::fromUtf8(e.sql)
                        .replace(QLatin1String(":start"), month(start))
                        .replace(QLatin1String(":next"), month(start.addMonths(1)))
                        .replace(QLatin1String(":after"), month(start.addMonths(2))));
            QVERIFY2(qAbs(got - e.value) < 0.005,
                     qPrintable(QStringLiteral("%1, %2: %3, not %4")
                                    .arg(stretch, QString::fromUtf8(e.what))
                                    .arg(got)
                                    .arg(e.value)));
        }
    }

    // A new bill of the type, in the MDI area, shown and active, its cursor
    // in the goods cell of its empty line.
    template <class Bill = TBasemdibillywfrm> Bill* open(const QString& code)
    {
        OpenBillByType(code, QString(), false);
        QMdiSubWindow* sub = area->activeSubWindow();
        auto* f = sub ? qobject_cast<Bill*>(sub->widget()) : nullptr;
        if (!f || !Clerk::Show(f))
            return nullptr;
        // A window of the type already open shows its last bill: 新增.
        if (f->BillMode != BillMode::Add)
            Clerk::Click(f->Badd);
        return f->BillMode == BillMode::Add ? f : nullptr;
    }

    // The bill window of this type that came up last.
    TBasemdibillywfrm* shown(const QString& code)
    {
        for (QMdiSubWindow* s : area->subWindowList(QMdiArea::ActivationHistoryOrder))
            if (auto* b = qobject_cast<TBasemdibillywfrm*>(s->widget());
                b && b->isVisible() && b->Spec().code == code)
                return b;
        return nullptr;
    }

    // A box by keys: Tab to it, the text typed, Enter.
    void typeBox(QWidget* box, const QString& text)
    {
        QVERIFY(Clerk::TabTo(box));
        Clerk::Type(text);
        Clerk::Enter();
    }

    // Ctrl+S, then F9: saved and approved.
    void saveAndApprove(TBasemdibillfrm* f)
    {
        Clerk::Key(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY2(f->BillMode == BillMode::Browse,
                     qPrintable(f->Spec().code + QLatin1Char(' ') +
                                ui->texts().join(QLatin1Char('/')) +
                                ui->texts(QStringLiteral("msgbox")).join(QLatin1Char('/')) +
                                ui->texts(QStringLiteral("msgdlg")).join(QLatin1Char('/'))));
        QVERIFY2(!f->CurBillnum.isEmpty(), qPrintable(ui->lastInfo()));
        Clerk::Key(Qt::Key_F9);
        QTRY_VERIFY2(f->BillIsSh == 1,
                     qPrintable(f->Spec().code + QLatin1Char(' ') +
                                ui->texts().join(QLatin1Char('/')) +
                                ui->texts(QStringLiteral("msgbox")).join(QLatin1Char('/')) +
                                ui->texts(QStringLiteral("msgdlg")).join(QLatin1Char('/'))));
    }

private slots:
    void initTestCase()
    {
        Engine::InstallSqlFunctions();
        RegisterAllGridDesigns();
        RegisterAllReports();
        RegisterReportGridDesigns();
        client::InstallBillWindows();
        db = std::make_unique<TestDb>();
        ui = std::make_unique<ScriptedUi>();
        {
            const Watchdog::Pause building;
            QString error;
            QVERIFY2(DemoCompany::FillDemoCompany(main(), sampleMonth(), &error),
                     qPrintable(error));
        }
        QVERIFY(db->dm->OpenOptions());
        area = std::make_unique<QMdiArea>();
        area->resize(1600, 920);
        area->show();
        QVERIFY(QTest::qWaitForWindowExposed(area.get()));
        SetMdiArea(area.get());
        check(QStringLiteral("sample"));
    }

    void cleanupTestCase()
    {
        Clerk::ResetDialogs();
        SetDialogRunner({});
        for (QMdiSubWindow* s : area->subWindowList())
            if (auto* b = qobject_cast<TBasemdibillfrm*>(s->widget()))
                b->IsModified = 0;
        SetMdiArea(nullptr);
        area.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ui.reset();
        db.reset();
    }

    void init() { ui->clear(); }
    void cleanup() { QCOMPARE(Clerk::UnexpectedDialogs(), QStringList()); }

    // A purchase order of 60 cans at 2.40, then its receipt by 生成采购单.
    void purchaseOrderToReceipt()
    {
        QVERIFY(reach(&TestClerkMonth::purchaseOrderToReceipt));
        TBasemdibillywfrm* f = open(QStringLiteral("CGDD"));
        QVERIFY(f);
        typeBox(f->Gysname, QStringLiteral("SP00001"));
        QCOMPARE(f->CurGysnum, QStringLiteral("SP00001"));
        QVERIFY(Clerk::TabTo(f->DBGridEh1));
        QVERIFY(Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("GS00002"),
                                  {{QStringLiteral("Quantity"), QStringLiteral("60")},
                                   {QStringLiteral("Price"), QStringLiteral("2.4")}}));
        saveAndApprove(f);
        auto* order = qobject_cast<TradeOrderBill*>(f);
        QVERIFY(order);
        Clerk::Click(order->BtCGD);
        TBasemdibillywfrm* r = nullptr;
        QTRY_VERIFY((r = shown(QStringLiteral("CGRK"))) != nullptr);
        QVERIFY(Clerk::Show(r));
        QCOMPARE(r->ADOList->RecordCount(), 1);
        // The warehouse from its picker (Enter in the empty box) goes into
        // the lines that have none.
        Clerk::PickByTyping(QStringLiteral("总仓库"));
        QVERIFY(Clerk::TabTo(r->ckname));
        Clerk::Enter();
        QCOMPARE(r->CurCknum, QStringLiteral("CK00001"));
        saveAndApprove(r);
        check(QStringLiteral("receipt"));
    }

    // A sales order of 30 cans at 3.50, then its delivery by 生成销售单.
    void salesOrderToDelivery()
    {
        QVERIFY(reach(&TestClerkMonth::salesOrderToDelivery));
        TBasemdibillywfrm* f = open(QStringLiteral("XSDD"));
        QVERIFY(f);
        typeBox(f->khname, QStringLiteral("KH00001"));
        QCOMPARE(f->CurKhnum, QStringLiteral("KH00001"));
        QVERIFY(Clerk::TabTo(f->DBGridEh1));
        QVERIFY(Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("GS00002"),
                                  {{QStringLiteral("Quantity"), QStringLiteral("30")},
                                   {QStringLiteral("Price"), QStringLiteral("3.5")}}));
        saveAndApprove(f);
        if (QTest::currentTestFailed())
            return;
        auto* order = qobject_cast<TradeOrderBill*>(f);
        QVERIFY(order);
        Clerk::Click(order->BtCGD);
        TBasemdibillywfrm* d = nullptr;
        QTRY_VERIFY((d = shown(QStringLiteral("XSCK"))) != nullptr);
        QVERIFY(Clerk::Show(d));
        QCOMPARE(d->ADOList->RecordCount(), 1);
        Clerk::PickByTyping(QStringLiteral("总仓库"));
        QVERIFY(Clerk::TabTo(d->ckname));
        Clerk::Enter();
        QCOMPARE(d->CurCknum, QStringLiteral("CK00001"));
        saveAndApprove(d);
        check(QStringLiteral("delivery"));
    }

    // Returns typed in: 5 cans from the customer, 10 to the supplier.
    void returns()
    {
        QVERIFY(reach(&TestClerkMonth::returns));
        for (const auto& [code, partner, quantity, price] :
             {std::tuple{"XSTH", "KH00001", "5", "3.5"},
              std::tuple{"CGTH", "SP00001", "10", "2.4"}}) {
            TBasemdibillywfrm* f = open(QLatin1String(code));
            QVERIFY(f);
            const bool sales = QLatin1String(code) == QLatin1String("XSTH");
            typeBox(sales ? f->khname : f->Gysname, QLatin1String(partner));
            QCOMPARE(sales ? f->CurKhnum : f->CurGysnum, QLatin1String(partner));
            typeBox(f->ckname, QStringLiteral("CK00001"));
            QCOMPARE(f->CurCknum, QStringLiteral("CK00001"));
            QVERIFY(Clerk::TabTo(f->DBGridEh1));
            QVERIFY(Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("GS00002"),
                                      {{QStringLiteral("Quantity"), QLatin1String(quantity)},
                                       {QStringLiteral("Price"), QLatin1String(price)}}));
            saveAndApprove(f);
            if (QTest::currentTestFailed())
                return;
        }
        check(QStringLiteral("returns"));
    }

    // A consignment of 20 cans, then 8 of them settled by 委托结算 from
    // the consignment (the line taken, its quantity lowered).
    void consignmentAndSettlement()
    {
        QVERIFY(reach(&TestClerkMonth::consignmentAndSettlement));
        TBasemdibillywfrm* w = open(QStringLiteral("WTDX"));
        QVERIFY(w);
        typeBox(w->khname, QStringLiteral("KH00005"));
        typeBox(w->ckname, QStringLiteral("CK00001"));
        QCOMPARE(w->CurCknum, QStringLiteral("CK00001"));
        QVERIFY(Clerk::TabTo(w->DBGridEh1));
        QVERIFY(Clerk::LineByKeys(w->DBGridEh1, QStringLiteral("GS00002"),
                                  {{QStringLiteral("Quantity"), QStringLiteral("20")},
                                   {QStringLiteral("Price"), QStringLiteral("3.5")}}));
        saveAndApprove(w);
        if (QTest::currentTestFailed())
            return;
        const QString consignment = w->CurBillnum;

        TBasemdibillywfrm* f = open(QStringLiteral("XSCK"));
        QVERIFY(f);
        // 委托结算: the sub-type box clicked, one down.
        Clerk::Click(f->billtype);
        QTest::keyClick(f->billtype, Qt::Key_Escape);
        QTest::keyClick(f->billtype, Qt::Key_Down);
        QCOMPARE(f->Subtype(), 1);
        Clerk::TypeInto(f->khname, QStringLiteral("KH00005"), true);
        QCOMPARE(f->CurKhnum, QStringLiteral("KH00005"));
        Clerk::OnNextDialog([](QDialog&) {
            Clerk::Key(Qt::Key_D, Qt::AltModifier);
            Clerk::Key(Qt::Key_A, Qt::AltModifier);
        });
        Clerk::Click(f->btSeldd);
        QCOMPARE(f->ADOList->RecordCount(), 1);
        QCOMPARE(f->ADOList->Value(0, QStringLiteral("OldbillNum")).toString(), consignment);
        QVERIFY(Clerk::ClickCell(f->DBGridEh1, 0, QStringLiteral("Quantity")));
        Clerk::Type(QStringLiteral("8"));
        Clerk::Enter();
        saveAndApprove(f);
        if (QTest::currentTestFailed())
            return;
        check(QStringLiteral("consignment"));
        // The settled line costs what it takes of the consignment's line.
        QCOMPARE(num(QStringLiteral("SELECT ROUND(l.CbSum - 8 * c.CbPrice, 6) FROM "
                                    "B_GoodsOutList l, B_GoodsOutWTList c WHERE l.Billnum = '%1' "
                                    "AND c.Billnum = '%2'")
                         .arg(f->CurBillnum, consignment)),
                 0.0);
    }

    // A transfer to the shop's warehouse, a stock-taking and a price
    // adjustment of what is left.
    void transferStockTakingPriceAdjustment()
    {
        QVERIFY(reach(&TestClerkMonth::transferStockTakingPriceAdjustment));
        for (const auto& [code, field, value] :
             {std::tuple{"CKDB", "Quantity", "10"}, std::tuple{"CKPD", "PdQuan", "137"},
              std::tuple{"SPTJ", "NewPrice", "2.5"}}) {
            TBasemdibillywfrm* f = open(QLatin1String(code));
            QVERIFY(f);
            typeBox(f->ckname, QStringLiteral("CK00001"));
            QCOMPARE(f->CurCknum, QStringLiteral("CK00001"));
            if (auto* d = qobject_cast<TBill_CKDBfrm*>(f)) {
                // The in-warehouse comes next.
                QCOMPARE(Clerk::Focused(), d->InCkname);
                Clerk::Type(QStringLiteral("CK00002"));
                Clerk::Enter();
                QCOMPARE(d->CurInCknum, QStringLiteral("CK00002"));
            }
            QVERIFY(Clerk::TabTo(f->DBGridEh1));
            QVERIFY(Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("GS00002"),
                                      {{QLatin1String(field), QLatin1String(value)}}));
            saveAndApprove(f);
            if (QTest::currentTestFailed())
                return;
        }
        check(QStringLiteral("warehouse"));
    }

    // Money against open items: the picker lists the partner's open bills;
    // Down to this month's and Space ticks it, Enter takes it. Then an
    // expense of 30.00 freight.
    void receiptsPaymentsAndAnExpense()
    {
        QVERIFY(reach(&TestClerkMonth::receiptsPaymentsAndAnExpense));
        const struct
        {
            const char* code;
            const char* partner;
            const char* amount;
            const char* source; // the open bill's table
        } money[] = {{"XSSK", "KH00001", "105", "B_GoodsOut"},
                     {"CGFK", "SP00001", "144", "B_GoodsIn"}};
        for (const auto& m : money) {
            const bool receipt = QLatin1String(m.code) == QLatin1String("XSSK");
            const QString open_ =
                ScalarOn(main(),
                         QStringLiteral("SELECT Billnum FROM %1 WHERE %2 = ? AND "
                                        "Billdate = CURRENT_DATE")
                             .arg(QLatin1String(m.source),
                                  receipt ? QStringLiteral("KhNum") : QStringLiteral("GysNum")),
                         {QLatin1String(m.partner)})
                    .toString()
                    .trimmed();
            QVERIFY(!open_.isEmpty());
            auto* f = open<TBasemdibillcwfrm>(QLatin1String(m.code));
            QVERIFY(f);
            Clerk::TypeInto(receipt ? f->khname : f->Gysname, QLatin1String(m.partner), true);
            QCOMPARE(receipt ? f->CurKhnum : f->CurGysnum, QLatin1String(m.partner));
            Clerk::TypeInto(f->bankname, QStringLiteral("BK00001"), true);
            QCOMPARE(f->CurBanknum, QStringLiteral("BK00001"));
            Clerk::TypeInto(f->sfksum, QLatin1String(m.amount));
            int listed = -1;
            Clerk::OnNextDialog([&](QDialog& d) {
                auto* picker = qobject_cast<TSel_headbillfrm*>(&d);
                QVERIFY(picker);
                for (int r = 0; r < picker->ADOQuery1->RecordCount(); ++r)
                    if (picker->ADOQuery1->Value(r, QStringLiteral("oldbillnum"))
                            .toString()
                            .trimmed() == open_)
                        listed = r;
                QVERIFY(listed >= 0);
                picker->DBGridEh1->setFocus();
                picker->DBGridEh1->SetCurrentRecord(0);
                for (int r = 0; r < listed; ++r)
                    Clerk::Key(Qt::Key_Down);
                Clerk::Key(Qt::Key_Space);
                Clerk::Enter();
            });
            Clerk::Click(f->DBGridEh1->viewport());
            Clerk::Enter();
            QVERIFY(listed >= 0);
            QCOMPARE(f->ADOList->RecordCount(), 1);
            QCOMPARE(f->ADOList->Value(0, QStringLiteral("Oldbillnum")).toString().trimmed(),
                     open_);
            // This payment typed into the line.
            QVERIFY(Clerk::ClickCell(
                f->DBGridEh1, 0, receipt ? QStringLiteral("ThisGet") : QStringLiteral("ThisPay")));
            Clerk::Type(QLatin1String(m.amount));
            Clerk::Enter();
            saveAndApprove(f);
            if (QTest::currentTestFailed())
                return;
        }
        auto* fare = open<TBasemdibillcwfrm>(QStringLiteral("FARE"));
        QVERIFY(fare);
        Clerk::TypeInto(fare->bankname, QStringLiteral("BK00001"), true);
        // Enter in the empty grid: the expense items, the first taken.
        Clerk::OnNextDialog([](QDialog& d) {
            for (int i = 0; i < 3 && d.isVisible(); ++i)
                Clerk::Enter();
        });
        Clerk::Click(fare->DBGridEh1->viewport());
        Clerk::Enter();
        QCOMPARE(fare->ADOList->RecordCount(), 1);
        QCOMPARE(fare->ADOList->Value(0, QStringLiteral("Fareitems")).toString().trimmed(),
                 QStringLiteral("运输费"));
        QVERIFY(Clerk::ClickCell(fare->DBGridEh1, 0, QStringLiteral("Unitsum")));
        Clerk::Type(QStringLiteral("30"));
        Clerk::Enter();
        saveAndApprove(fare);
        if (QTest::currentTestFailed())
            return;
        check(QStringLiteral("money"));
    }

    // A delivery paid from the customer's member card.
    void memberCardPaysADelivery()
    {
        QVERIFY(reach(&TestClerkMonth::memberCardPaysADelivery));
        TBasemdibillywfrm* f = open(QStringLiteral("XSCK"));
        QVERIFY(f);
        auto* m = qobject_cast<SalesMemberBill*>(f);
        QVERIFY(m);
        Clerk::TypeInto(f->khname, QStringLiteral("KH00004"), true);
        QCOMPARE(f->CurKhnum, QStringLiteral("KH00004"));
        QVERIFY(m->Czsumlab->isVisible());
        Clerk::TypeInto(f->ckname, QStringLiteral("CK00001"), true);
        QCOMPARE(f->CurCknum, QStringLiteral("CK00001"));
        Clerk::TypeInto(f->sfksum, QStringLiteral("35"));
        QVERIFY(Clerk::TabTo(m->IsCzGet));
        Clerk::Key(Qt::Key_Space);
        QVERIFY(m->IsCzGet->isChecked());
        QVERIFY(Clerk::TabTo(f->DBGridEh1));
        QVERIFY(Clerk::LineByKeys(f->DBGridEh1, QStringLiteral("GS00002"),
                                  {{QStringLiteral("Quantity"), QStringLiteral("10")},
                                   {QStringLiteral("Price"), QStringLiteral("3.5")}}));
        saveAndApprove(f);
        if (QTest::currentTestFailed())
            return;
        check(QStringLiteral("member"));
    }

    // The sales detail of this month: 可乐 went out 30 (the order's
    // delivery), 8 (the settlement) and 10 (the card's delivery), 48 cans
    // for 168.00; a row opens its bill; the list goes to a workbook and,
    // from its print preview, to a PDF whose text reads as printed.
    void reportsExportAndPdf()
    {
        QVERIFY(reach(&TestClerkMonth::reportsExportAndPdf));
        Reports::ConditionSet c;
        c.sdate = sampleMonth().addMonths(1);
        c.edate = c.sdate.addMonths(1).addDays(-1);
        TBaseMdifindGofrm* w = OpenReportList(QStringLiteral("xs_outmx"), c);
        QVERIFY(w);
        QVERIFY(Clerk::Show(w));
        double quantity = 0, amount = 0;
        int row = -1;
        for (int r = 0; r < w->Adofind->RecordCount(); ++r)
            if (w->Adofind->Value(r, QStringLiteral("Goodsnum")).toString().trimmed() ==
                QLatin1String("GS00002")) {
                quantity += w->Adofind->Value(r, QStringLiteral("Quantity")).toDouble();
                amount += w->Adofind->Value(r, QStringLiteral("Unitsum")).toDouble();
                row = r;
            }
        QCOMPARE(quantity, 48.0);
        QCOMPARE(amount, 168.0);
        // Its last row opens its bill.
        const QString bill = w->Adofind->Value(row, QStringLiteral("Billnum")).toString().trimmed();
        QVERIFY(Clerk::DoubleClickCell(w->DBGridEh1, row, QStringLiteral("Goodsname")));
        auto* opened = qobject_cast<TBasemdibillfrm*>(area->activeSubWindow()->widget());
        QVERIFY(opened);
        QCOMPARE(opened->CurBillnum, bill);
        QVERIFY(Clerk::Show(w));

        QTemporaryDir dir;
        ui->saveFileAnswer = dir.filePath(QStringLiteral("sales.xlsx"));
        Clerk::Click(w->Bout);
        QStringList sheets;
        QString error;
        QVERIFY2(ReadSheetNames(ui->saveFileAnswer, &sheets, &error), qPrintable(error));
        SheetCells cells;
        QVERIFY2(ReadSheet(ui->saveFileAnswer, 0, &cells, &error), qPrintable(error));
        QStringList texts;
        for (const QString& v : std::as_const(cells.cells))
            texts << v;
        QVERIFY(texts.contains(QStringLiteral("可乐")));
        QVERIFY(texts.contains(bill));

        const QString pdf = dir.filePath(QStringLiteral("sales.pdf"));
        Clerk::OnNextDialog([&](QDialog& d) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(&d);
            QVERIFY(preview);
            preview->printer()->setOutputFormat(QPrinter::PdfFormat);
            preview->printer()->setOutputFileName(pdf);
            auto* pages = preview->findChild<QPrintPreviewWidget*>();
            QVERIFY(pages);
            pages->print();
            d.reject();
        });
        Clerk::Click(w->Bprint);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            return;
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
                   {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString read = QString::fromUtf8(text.readAllStandardOutput());
        const QString range =
            QStringLiteral("日期范围：%1至%2")
                .arg(c.sdate.toString(Qt::ISODate), c.edate.toString(Qt::ISODate));
        for (const QString& shown : {QStringLiteral("销售单明细表"), range,
                                     QStringLiteral("朝阳便利店"), QStringLiteral("可乐")})
            QVERIFY2(read.contains(shown), qPrintable(read));
        w->close();
    }

    // The sample's month closed, the close reversed, closed again; then
    // this month.
    void monthCloseReversalAndSecondClose()
    {
        QVERIFY(reach(&TestClerkMonth::monthCloseReversalAndSecondClose));
        for (const bool close : {true, false, true}) {
            ui->clear();
            TSys_MonBeoverfrm d;
            QVERIFY(Clerk::Show(&d));
            if (!close) {
                QVERIFY(Clerk::TabTo(d.jz));
                Clerk::Key(Qt::Key_Right);
                QVERIFY(d.fjz->isChecked());
            }
            ui->answer(1);
            QVERIFY(Clerk::TabTo(d.Btent));
            Clerk::Key(Qt::Key_Space);
            QCOMPARE(
                ui->lastInfo(),
                (close ? QStringLiteral("结账完成！ 当前业务月度期间：")
                       : QStringLiteral("反结账完成！ 当前业务月度期间：")) +
                    sampleMonth().addMonths(close ? 1 : 0).toString(QStringLiteral("yyyy-MM")));
            check(close ? QStringLiteral("closed") : QStringLiteral("reopened"));
        }
        ui->clear();
        TSys_MonBeoverfrm d;
        QVERIFY(Clerk::Show(&d));
        ui->answer(1);
        QVERIFY(Clerk::TabTo(d.Btent));
        Clerk::Key(Qt::Key_Space);
        QCOMPARE(ui->lastInfo(),
                 QStringLiteral("结账完成！ 当前业务月度期间：") +
                     sampleMonth().addMonths(2).toString(QStringLiteral("yyyy-MM")));
        check(QStringLiteral("this month closed"));
    }
};

QTEST_MAIN(TestClerkMonth)
#include "tst_clerkmonth.moc"
