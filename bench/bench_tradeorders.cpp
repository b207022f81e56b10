// (a) A new receipt filled from an approved order of 200 lines, as
// "生成采购单" opens it: the order's open lines read, the lines filled and
// recomputed, the totals shown in the window.
// (b) Approving a 200-line consignment settlement (each line drawn from its
// own consignment line, checked again and counted at approval) beside an
// ordinary 200-line receipt of the same goods.
#include "BenchMain.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "Engine.h"
#include "PubState.h"
#include "SysPub.h"
#include "TestDb.h"
#include "TradeBills.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// Every bill built here has this many lines, and the receipt benchmark checks the filled window
// against the same count.
constexpr int kLines = 200;
// It is created once by world and freed in the cleanup passed to RunRegistered.
std::unique_ptr<TestDb> t;
// Bill numbers of the approved order and consignment bills, set by world.
QString g_order, g_consignment;
// The actor's permission check answers true for any pair of strings.
const Engine::Actor g_who{QStringLiteral("Admin"),
                          [](const QString&, const QString&) { return true; }};

// Goods codes run from GS00000 to GS00199 for the 200 lines.
QString goods(int i)
{
    return QStringLiteral("GS%1").arg(i, 5, 10, QLatin1Char('0'));
}

QVariantMap line(int i, double quan, bool stock)
{
    // Every line is priced at 3.5, so Unitsum for a quantity of 5 is 17.5; Cknum is added only for
    // lines that touch stock, and order lines go without it.
    QVariantMap l{
        {"Goodsnum", goods(i)}, {"Units", "个"},     {"BasicUnits", "个"}, {"Fzsf", 1},
        {"Quantity", quan},     {"Price", 3.5},      {"UnitPrice", 3.5},   {"Unitsum", quan * 3.5},
        {"BasicQuan", quan},    {"BasicPrice", 3.5}, {"Rebate", 100}};
    if (stock)
        l.insert(QStringLiteral("Cknum"), QStringLiteral("CK1"));
    return l;
}

// Saves the bill and, unless approve is false, approves it under the number the save returned; any
// failure ends the process through qFatal, so a caller always gets a bill number.
QString post(Engine::Bill b, bool approve = true)
{
    Engine::Outcome o = Engine::SaveBill(DmFrm->ADOConnMain, b, g_who);
    if (o.ok && approve)
        o = Engine::ApproveBill(DmFrm->ADOConnMain, b.code, o.billnum, g_who);
    if (!o.ok)
        qFatal("%s", qPrintable(o.message));
    return o.billnum;
}

void world()
{
    // World is built once; later benchmarks reuse it because t is already set.
    if (t)
        return;
    Engine::InstallSqlFunctions();
    RegisterTradeGridDesigns();
    t = std::make_unique<TestDb>();
    const QSqlDatabase db = DmFrm->ADOConnMain;
    {
        // All master data goes in under one transaction.
        TxGuard tx(db);
        MustExec(db, QStringLiteral("UPDATE Sys_Setup SET IsSysStat = 1, StatDate = "
                                    "'2024-01-01', NowDate = '2024-01-01' WHERE Autoid = 1"));
        MustExec(db, QStringLiteral("INSERT INTO Z_Ck (cknum, ckname, Cktypenum) VALUES ('CK1', "
                                    "'总仓', 0)"));
        MustExec(db, QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP1', '甲')"));
        // Each of the 200 goods gets a goods row and a unit row with factor 1 and JhPrice 3.5.
        for (int i = 0; i < kLines; ++i) {
            MustExec(db,
                     QStringLiteral("INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, "
                                    "Hstypenum) VALUES (?, ?, '个', 0)"),
                     {goods(i), QStringLiteral("商品%1").arg(i)});
            MustExec(db,
                     QStringLiteral("INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, "
                                    "Fzsf, JhPrice) VALUES (?, 0, '个', 1, 3.5)"),
                     {goods(i)});
        }
        tx.Commit();
    }
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    Engine::Bill order{QStringLiteral("CGDD"), {}, {{"Billdate", day}, {"GysNum", "SP1"}}, {}};
    Engine::Bill st{QStringLiteral("STRK"),
                    {},
                    {{"Billdate", day}, {"GysNum", "SP1"}, {"STBilltypenum", 0}},
                    {}};
    for (int i = 0; i < kLines; ++i) {
        order.lines.push_back(line(i, 5, false));
        // A consignment line holds far more than the 1 that each settlement line draws, so
        // repeated settlement iterations do not run it down.
        QVariantMap l = line(i, 1000000, true);
        l.remove(QStringLiteral("Rebate")); // consignment lines have none
        st.lines.push_back(l);
    }
    // Both bills are approved, since post approves by default.
    g_order = post(order);
    g_consignment = post(st);
    DmFrm->OpenOptions();
    PubState.SumDian = 2;
}

void BM_ReceiptFromOrder(benchmark::State& state)
{
    world();
    // The window is opened once. Each iteration calls ShowBillGoodsIn again with the order number,
    // and the check below reads f, so the refill is expected to land in this same window.
    TBill_GoodsInFrm* f = ShowBillGoodsIn(QStringLiteral("bench"));
    for (auto _ : state) {
        f->IsModified = 0;
        ShowBillGoodsIn(QStringLiteral("bench"), g_order, 1);
        // Queued work is allowed to finish inside the timed part, before the row count is checked.
        QCoreApplication::processEvents();
        // A row count other than 200 means the fill failed, and the run is reported as an error.
        if (f->ADOList->RecordCount() != kLines)
            state.SkipWithError("the receipt was not filled");
        // Reading the total keeps the recomputation from being optimised away.
        benchmark::DoNotOptimize(f->Calc->TotalSum());
    }
    state.counters["lines"] = kLines;
    f->IsModified = 0;
    f->close();
    // The closed window deletes itself later; let it go now, or the next run
    // would be handed the dying window back.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Saves (untimed) and approves (timed) one 200-line bill per iteration.
void approveEach(benchmark::State& state, bool settlement)
{
    world();
    const QString day = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    for (auto _ : state) {
        state.PauseTiming();
        // InBilltypenum is 1 for a settlement and 0 for an ordinary receipt; the rest of the bill
        // is the same.
        Engine::Bill b{
            QStringLiteral("CGRK"),
            {},
            {{"Billdate", day}, {"GysNum", "SP1"}, {"InBilltypenum", settlement ? 1 : 0}},
            {}};
        for (int i = 0; i < kLines; ++i) {
            QVariantMap l = line(i, 1, true);
            if (settlement) {
                // Line i points at row i + 1 of the consignment bill, because rows are numbered
                // from 1.
                l.insert(QStringLiteral("OldbillNum"), g_consignment);
                l.insert(QStringLiteral("OldbillRow"), i + 1);
            }
            b.lines.push_back(l);
        }
        // The bill is saved without approval while timing is paused, so only the approval below is
        // measured.
        const QString n = post(b, false);
        state.ResumeTiming();
        const Engine::Outcome o =
            Engine::ApproveBill(DmFrm->ADOConnMain, QStringLiteral("CGRK"), n, g_who);
        if (!o.ok)
            state.SkipWithError(qPrintable(o.message));
    }
    state.counters["lines"] = kLines;
}

void BM_ApproveReceipt(benchmark::State& state)
{
    approveEach(state, false);
}

void BM_ApproveSettlement(benchmark::State& state)
{
    approveEach(state, true);
}

} // namespace

BENCHMARK(BM_ReceiptFromOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApproveReceipt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ApproveSettlement)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // The platform has to be set before QApplication is constructed, because the platform plugin
    // is chosen at construction.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    DefaultRepetitions(argc, argv, RatioRepetitions);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The cleanup closes every top-level window and then frees the test database.
    const BenchRun run = RunRegistered([] {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        t.reset();
    });
    // For example, 0.30 s for a receipt and 0.42 s for a settlement print a ratio of 1.40, within
    // the 1.50 goal.
    const double receipt = run.Seconds("BM_ApproveReceipt");
    const double settlement = run.Seconds("BM_ApproveSettlement");
    // The ratio is printed only when both timings are positive, which avoids dividing by zero when
    // a benchmark did not run.
    if (receipt > 0 && settlement > 0)
        std::printf("median of the runs: settlement / receipt approval: %.2f (goal: at most "
                    "1.50)\n",
                    settlement / receipt);
    return run.ExitCode();
}
