// A line drawn from its source bill and then lowered, by keys in the
// bill's window: the settlement of a consignment, a sales return from a
// delivery, a consignment return. The line is saved with the cost of the
// quantity it takes, and that cost is what the ledger, the stock value,
// the sales ranking and the closed month read.
#include "BillLines.h"
#include "Clerk.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "Engine.h"
#include "MonthClose.h"
#include "PubState.h"
#include "ReportEngine.h"
#include "ReportFamilies.h"
#include "ScriptedUi.h"
#include "SysPub.h"
#include "TestDb.h"
#include "TradeBills.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <cmath>

namespace {

QString today()
{
    return QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
}

// The figures a case must reach, worked by hand. The stock comes in as 40
// at 3.60 (144.00); the source takes its whole line out at that cost.
struct CostCase
{
    QString code;          // the bill written in the window
    int sub;               // its sub-type
    QString source;        // the source bill, posted as set-up
    int sourceSub;         // the source's sub-type
    double sourceQuan;     // the source line's quantity, at a price of 6
    QString typed;         // the quantity the clerk types over the proposed one
    double lineCost;       // the saved line's CbSum
    double ledgerCost;     // the bill's ledger row's OutCbSum (0: none)
    double stockValue;     // V_Stock's Allsum after the approval
    double rankCost;       // the sales ranking's cbsum of the goods
    double rankProfit;     // and its lrsum
    double monthCost;      // the closed month's V_MonXsSum.Xscbsum
    double monthBackCost;  // its backCbsum
    double monthSalesCost; // its V_MonJyzk.Xscb
};

} // namespace
Q_DECLARE_METATYPE(CostCase)

class TestSourceCost : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void lowerTakenLineKeepsItsCost_data();
    void lowerTakenLineKeepsItsCost();

private:
    QSqlDatabase db() const { return DmFrm->ADOConnMain; }
    double num(const QString& sql, const Binds& b = {})
    {
        return ScalarOn(db(), sql, b).toDouble();
    }
    QString post(const QString& code, const QVariantMap& header, const TestLines::Lines& lines);
    std::unique_ptr<TestDb> t;
    std::unique_ptr<ScriptedUi> ui;
};

void TestSourceCost::initTestCase()
{
    Engine::InstallSqlFunctions();
    RegisterTradeGridDesigns();
    RegisterTradeBillWindows();
    RegisterAllReports();
}

void TestSourceCost::init()
{
    t = std::make_unique<TestDb>();
    ui = std::make_unique<ScriptedUi>();
    const QString month = QDate::currentDate().toString(QStringLiteral("yyyy-MM-01"));
    QVERIFY(ExecSqlOn(db(),
                      QStringLiteral("UPDATE Sys_Setup SET IsSysStat = 1, StatDate = ?, NowDate = "
                                     "?, IsEntmenisOne = 1 WHERE Autoid = 1"),
                      {month, month}));
    const char* setup[] = {
        "INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Bar, Py, Hstypenum, Hstype, Isstop) "
        "VALUES ('A2', '可乐', '瓶', '6902', 'KL', 0, '移动加权平均', 0)",
        "INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, Bar, JhPrice, xsPrice) "
        "VALUES ('A2', 0, '瓶', 1, '6902', 3.6, 6)",
        "INSERT INTO Z_Ck (cknum, ckname, Cktypenum, isstop) VALUES ('CK1', '总仓', 0, 0)",
        "INSERT INTO Z_Gys (gysnum, gysname, py, isstop) VALUES ('SP1', '甲供应商', 'JGYS', 0)",
        "INSERT INTO Z_Kh (khnum, khname, py, isstop) VALUES ('KH1', '乙客户', 'YKH', 0)",
    };
    for (const char* s : setup)
        QVERIFY2(ExecSqlOn(db(), QString::fromUtf8(s)), s);
    QVERIFY(DmFrm->OpenOptions());
    DmFrm->ADOSysCF.Set(WsOpt::IsSaveflashAdd, 0);
    DmFrm->ADOSysCF.Set(WsOpt::IsOutPriceMinHint, 0);
    QVERIFY(DmFrm->ADOSysCF.Post());
    PubState.SumDian = 2;
}

void TestSourceCost::cleanup()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TBasemdibillfrm*>(w)) {
            f->IsModified = 0;
            f->close();
        }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(Clerk::UnexpectedDialogs(), QStringList());
    Clerk::ResetDialogs();
    ui.reset();
    t.reset();
}

QString TestSourceCost::post(const QString& code, const QVariantMap& header,
                             const TestLines::Lines& lines)
{
    Engine::Bill b{code, {}, TestLines::with({{"Billdate", today()}}, header), lines};
    if (code != QLatin1String("WTDX"))
        for (QVariantMap& l : b.lines)
            l.insert(QStringLiteral("Rebate"), 100);
    const Engine::Actor who{QStringLiteral("Admin"),
                            [](const QString&, const QString&) { return true; }};
    Engine::Outcome o = Engine::SaveBill(db(), b, who);
    if (o.ok)
        o = Engine::ApproveBill(db(), code, b.billnum, who);
    if (!o.ok)
        qWarning() << code << o.message;
    return o.ok ? b.billnum : QString();
}

void TestSourceCost::lowerTakenLineKeepsItsCost_data()
{
    QTest::addColumn<CostCase>("c");
    // 10 of 30 settled: cost 10 × 3.6 = 36, sales 60, profit 24. Nothing
    // moves in stock: 30 went out with the consignment, 10 at 3.6 stay.
    QTest::newRow("settlement") << CostCase{"XSCK", 1,  "WTDX", 0,  30, "10", 36,
                                            0,      36, 36,     24, 36, 0,    36};
    // 4 of 24 back: cost 14.4; 16 + 4 = 20 on hand at 3.6 = 72. Net sales
    // 20 × 6 = 120 at a cost of 86.4 − 14.4 = 72.
    QTest::newRow("sales return") << CostCase{"XSTH", 0,  "XSCK", 0,  24,   "4",  14.4,
                                              -14.4,  72, 72.0,   48, 86.4, 14.4, 72};
    // 10 of 30 back from the customer: cost 36; 10 + 10 on hand at 3.6 =
    // 72. No sale.
    QTest::newRow("consignment return")
        << CostCase{"WTDX", 1, "WTDX", 0, 30, "10", 36, -36, 72, 0, 0, 0, 0, 0};
}

void TestSourceCost::lowerTakenLineKeepsItsCost()
{
    QFETCH(CostCase, c);
    QVERIFY(!post("CGRK", {{"GysNum", "SP1"}, {"InBilltypenum", 0}},
                  {TestLines::line("A2", 40, 3.6, "CK1", "瓶")})
                 .isEmpty());
    const QString sourceSub = c.source == QLatin1String("WTDX") ? QStringLiteral("WTBilltypenum")
                                                                : QStringLiteral("OutBilltypenum");
    const QString src = post(c.source, {{"KhNum", "KH1"}, {sourceSub, c.sourceSub}},
                             {TestLines::line("A2", c.sourceQuan, 6, "CK1", "瓶")});
    QVERIFY(!src.isEmpty());

    TBasemdibillywfrm* f = nullptr;
    if (c.code == QLatin1String("XSCK"))
        f = ShowBillGoodsOut(QStringLiteral("t"));
    else if (c.code == QLatin1String("XSTH"))
        f = ShowBillGoodsOutBack(QStringLiteral("t"));
    else
        f = ShowBillGoodsOutWT(QStringLiteral("t"));
    QVERIFY(f);
    QVERIFY(Clerk::Show(f));
    if (c.sub != 0) {
        // The sub-type box stands before the partner: Shift+Tab back to it.
        for (int i = 0; i < 10 && Clerk::Focused() != f->billtype; ++i)
            Clerk::Key(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(Clerk::Focused(), f->billtype);
        Clerk::Key(Qt::Key_Down);
        QCOMPARE(f->Subtype(), c.sub);
    }
    QVERIFY(Clerk::TabTo(f->khname));
    Clerk::Type(QStringLiteral("KH1"));
    Clerk::Enter();
    QCOMPARE(f->CurKhnum, QStringLiteral("KH1"));

    // The source picker: every line of the first bill ticked, then taken.
    Clerk::OnNextDialog([](QDialog&) {
        Clerk::Key(Qt::Key_D, Qt::AltModifier);
        Clerk::Key(Qt::Key_A, Qt::AltModifier);
    });
    Clerk::Click(f->btSeldd);
    QCOMPARE(f->ADOList->RecordCount(), 1);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("OldbillNum")).toString(), src);
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), c.sourceQuan);

    // The clerk lowers the quantity over the proposed one.
    DbGrid* g = f->DBGridEh1;
    QVERIFY(Clerk::ClickCell(g, 0, QStringLiteral("Quantity")));
    Clerk::Type(c.typed);
    Clerk::Enter();
    QCOMPARE(f->ADOList->Value(0, QStringLiteral("Quantity")).toDouble(), c.typed.toDouble());

    Clerk::Key(Qt::Key_S, Qt::ControlModifier);
    QTRY_COMPARE(f->BillMode, BillMode::Browse);
    const QString n = f->CurBillnum;
    QVERIFY2(n.startsWith(c.code), qPrintable(ui->lastInfo()));
    const QString lines = QLatin1String(Engine::FindBillType(c.code)->lines);
    QCOMPARE(num("SELECT CbSum FROM " + lines + " WHERE Billnum = ?", {n}), c.lineCost);
    Clerk::Key(Qt::Key_F9);
    QTRY_COMPARE(f->BillIsSh, 1);
    QCOMPARE(num("SELECT CbSum FROM " + lines + " WHERE Billnum = ?", {n}), c.lineCost);

    QCOMPARE(num("SELECT COALESCE(SUM(OutCbSum), 0) FROM V_GoodsAllList WHERE Billnum = ?", {n}),
             c.ledgerCost);
    QVERIFY(std::abs(num("SELECT SUM(Allsum) FROM V_Stock WHERE Goodsnum = 'A2'") - c.stockValue) <
            1e-6);

    // The sales ranking by goods over this month.
    Reports::ReportRequest req;
    req.key = QStringLiteral("xs_outphb");
    req.grouping = 0;
    req.conds.sdate = QDate::currentDate().addDays(1 - QDate::currentDate().day());
    req.conds.edate = QDate::currentDate();
    const std::unique_ptr<DataSet> rank = Reports::RunReport(db(), req);
    QCOMPARE(rank->RecordCount(), c.rankCost != 0 ? 1 : 0);
    if (c.rankCost != 0) {
        QCOMPARE(rank->Value(0, QStringLiteral("cbsum")).toDouble(), c.rankCost);
        QCOMPARE(rank->Value(0, QStringLiteral("lrsum")).toDouble(), c.rankProfit);
    }

    // The month closed: its summaries keep this cost.
    Engine::CloseQuestions yes;
    yes.confirm = [](const QString&) { return true; };
    const Engine::CloseResult closed = Engine::CloseMonth(db(), QStringLiteral("Admin"), 2, yes);
    QVERIFY2(closed.kind == Engine::CloseResult::Done, qPrintable(closed.message));
    const QString mons = QDate::currentDate().toString(QStringLiteral("yyyy-MM"));
    QCOMPARE(num("SELECT COALESCE(Xscbsum, 0) FROM V_MonXsSum WHERE MonsQJ = ?", {mons}),
             c.monthCost);
    QCOMPARE(num("SELECT COALESCE(backCbsum, 0) FROM V_MonXsSum WHERE MonsQJ = ?", {mons}),
             c.monthBackCost);
    QCOMPARE(num("SELECT COALESCE(Xscb, 0) FROM V_MonJyzk WHERE MonsQJ = ?", {mons}),
             c.monthSalesCost);
    QCOMPARE(num("SELECT CbSum FROM " + lines + " WHERE Billnum = ?", {n}), c.lineCost);
}

QTEST_MAIN(TestSourceCost)
#include "tst_sourcecost.moc"
