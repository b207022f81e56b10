// A grid over 100,000 rows: opening it (query, count, footer totals and the
// first screen), scrolling it from the first row to the last a page at a
// time with every page painted, and one title-click sort.
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "GridLayout.h"
#include "PubState.h"
#include "TestDb.h"

#include <QApplication>
#include <QScrollBar>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// 100,000 rows unless VELMORA_BENCH_ROWS says otherwise (the sanitizer run
// takes a small list).
int rowCount()
{
    // qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so those
    // cases and any negative value keep the default.
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_ROWS");
    return n > 0 ? n : 100000;
}

// One account set with the rows, built once for all benchmarks and closed
// by main before the program's exit handlers run (the connection registry
// it closes into does not outlive them).
std::unique_ptr<TestDb> t;

TestDb& world()
{
    // Only the first call builds the table; each benchmark calls world() before its timing loop,
    // so building the rows is never timed.
    if (!t) {
        t = std::make_unique<TestDb>();
        const QSqlDatabase db = DmFrm->ADOConnMain;
        MustExec(db, QStringLiteral(
                         "CREATE TABLE T_BenchList (Autoid INTEGER PRIMARY KEY AUTOINCREMENT, "
                         "Goodsnum TEXT COLLATE NOCASE, Goodsname TEXT, Spec TEXT, Units TEXT, "
                         "Quantity REAL, Price REAL, Amount REAL, Rem TEXT)"));
        // All the inserts below go in one transaction, ended by the Commit after the loop.
        TxGuard tx(db);
        for (int i = 0, rows = rowCount(); i < rows; ++i) {
            // Quantity runs from 1 to 17 and Price from 3.25 to 7.25; for i = 20, q = 20 % 17 + 1
            // = 4 and p = 3.25 + 0 = 3.25, so Amount is 13.
            const double q = (i % 17) + 1, p = 3.25 + i % 5;
            MustExec(db,
                     QStringLiteral("INSERT INTO T_BenchList (Goodsnum, Goodsname, Spec, Units, "
                                    "Quantity, Price, Amount, Rem) VALUES (?,?,?,?,?,?,?,?)"),
                     {QStringLiteral("GS%1").arg(i, 6, 10, QLatin1Char('0')),
                      QStringLiteral("商品名称%1").arg(i % 997),
                      QStringLiteral("规格%1").arg(i % 13), QStringLiteral("个"), q, p, q * p,
                      QString()});
        }
        tx.Commit();
        // The decimal places are set before any grid is opened, so every benchmark's columns are
        // formatted alike.
        PubState.QuanDian = 2;
        PubState.PriceDian = 2;
        PubState.SumDian = 2;
        // The design is registered under "zl" and "bench", the same two keys LoadGridCols uses in
        // OpenGrid; each column gives field, title and width, and the numeric ones carry further
        // flags.
        RegisterGridDesign({QStringLiteral("zl"),
                            QStringLiteral("资料"),
                            QStringLiteral("bench"),
                            QStringLiteral("基准"),
                            0,
                            QStringLiteral("列表"),
                            true,
                            {{QStringLiteral("Goodsnum"), QStringLiteral("商品编码"), 90},
                             {QStringLiteral("Goodsname"), QStringLiteral("商品名称"), 160},
                             {QStringLiteral("Spec"), QStringLiteral("规格型号"), 80},
                             {QStringLiteral("Units"), QStringLiteral("单位"), 40},
                             {QStringLiteral("Quantity"), QStringLiteral("数量"), 80, true, false,
                              true, QStringLiteral("q")},
                             {QStringLiteral("Price"), QStringLiteral("单价"), 80, true, false,
                              false, QStringLiteral("p")},
                             {QStringLiteral("Amount"), QStringLiteral("金额"), 100, true, false,
                              true, QStringLiteral("s")}}});
    }
    return *t;
}

// Building one performs the whole open: columns loaded, data set bound, query opened, window
// shown, pending events handled and the first screen painted.
struct OpenGrid
{
    DataSet ds;
    DbGrid grid;
    OpenGrid()
    {
        LoadGridCols(&grid, QStringLiteral("zl"), QStringLiteral("bench"), true, 0);
        grid.SetDataSet(&ds);
        ds.Open(QStringLiteral("SELECT * FROM T_BenchList ORDER BY Autoid"));
        grid.resize(900, 600);
        grid.show();
        QApplication::processEvents();
        // grab() paints the viewport into a pixmap, so the first screen is really drawn;
        // DoNotOptimize keeps that work from being dropped.
        benchmark::DoNotOptimize(grid.viewport()->grab());
    }
};

void BM_GridOpen(benchmark::State& state)
{
    world();
    for (auto _ : state) {
        OpenGrid g;
        benchmark::DoNotOptimize(g.grid.FooterValue(1));
        // FetchedCount is the number of rows the data set had read by the end of the open, shown
        // beside the timing.
        state.counters["rows_read_at_open"] = g.ds.FetchedCount();
    }
}

void BM_GridScrollEndToEnd(benchmark::State& state)
{
    world();
    for (auto _ : state) {
        // The open is paused out of the timing, so only the scrolling and painting count.
        state.PauseTiming();
        OpenGrid g;
        state.ResumeTiming();
        QScrollBar* v = g.grid.verticalScrollBar();
        int pages = 0;
        // The loop stops at the last multiple of pageStep not above maximum; with maximum 1000 and
        // step 30 it ends at 990, and the setValue after it paints 1000.
        for (int y = 0; y <= v->maximum(); y += v->pageStep()) {
            v->setValue(y);
            benchmark::DoNotOptimize(g.grid.viewport()->grab());
            ++pages;
        }
        v->setValue(v->maximum());
        benchmark::DoNotOptimize(g.grid.viewport()->grab());
        state.counters["pages"] = pages;
        state.counters["rows"] = g.ds.RecordCount();
    }
}

void BM_GridTitleSort(benchmark::State& state)
{
    world();
    for (auto _ : state) {
        state.PauseTiming();
        OpenGrid g;
        // Title sorting is switched on while timing is paused, so only the sort on Amount and its
        // repaint are timed.
        g.grid.SetTitleSort(true);
        state.ResumeTiming();
        g.grid.GridTitleSort(g.grid.ColumnByField(QStringLiteral("Amount")));
        benchmark::DoNotOptimize(g.grid.viewport()->grab());
    }
}

} // namespace

// Fixed iteration counts run each benchmark exactly that many times.
BENCHMARK(BM_GridOpen)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_GridScrollEndToEnd)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridTitleSort)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // app is still alive here, as it is only destroyed when main returns.
    t.reset();
    return 0;
}
