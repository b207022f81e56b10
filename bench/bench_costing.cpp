// Recosting a year of a busy shop: 2,000 goods in 5 warehouses, 100 goods
// ledger rows per stock key over 2024 (1,000,000 rows by default), half of
// them outgoing, from purchase receipts and other receipts in, sales
// deliveries and consignment deliveries out, with the outgoing bill lines
// the costs are written back to. Every out-cost is stored as 0 first, so
// the walk writes each outgoing row, its bill line and each stock row.
//
// Beside the product's full recost ("all"), the bare SQLite C API reads the
// same rows in key order, computes the same moving averages and writes the
// same out-costs, line costs and stock rows, once committing per key (as the
// product did before it committed in batches) and once in one transaction:
// the yardstick (goal: the product within twice the one-transaction pass). The peak resident memory
// printed is the process's high-water mark over the product's runs alone (the
// runs of the passes are interleaved).
//
// VELMORA_BENCH_ROWS sets the number of ledger rows (rounded to whole
// stock-key timelines). With VELMORA_TEST_PG set the product's pass runs
// on PostgreSQL; the bare pass is always SQLite.
#include "BenchMain.h"
#include "Connection.h"
#include "Cost.h"
#include "CostingWorld.h"
#include "Engine.h"
#include "Fixture.h"
#include "Schema.h"
#include "TestDb.h"

#include <QFile>
#include <QJsonArray>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <sqlite3.h>

namespace {

using namespace costworld;

long g_peakKb = 0;
double g_productTotal = 0, g_bareTotal = 0, g_bareOneTxTotal = 0;

double outCostTotal(const QSqlDatabase& db)
{
    return ScalarOn(db, QStringLiteral("SELECT SUM(Outcbsum) FROM V_GoodsAllList")).toDouble();
}

void BM_ProductRecost(benchmark::State& state)
{
    Engine::InstallSqlFunctions();
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const int keys = keyCount();
    loadWorld(db, keys);
    qint64 lastTotal = 0;
    ResetPeakMemory();
    for (auto _ : state) {
        Engine::RunCostRecalc(db, QStringLiteral("all"),
                              [&lastTotal](qint64, qint64 total) { lastTotal = total; });
    }
    g_peakKb = std::max(g_peakKb, long(PeakMemoryMb() * 1024));
    g_productTotal = outCostTotal(db);
    state.counters["rows"] = double(keys) * kPerKey;
    state.counters["keys"] = double(lastTotal);
    state.SetLabel(TestDb::UsingPg() ? "PostgreSQL" : "SQLite");
}

// The bare passes' account set, built once and walked by both.
struct BareWorld
{
    TestDb t{false};
    QString path;
    BareWorld()
    {
        path = t.root + QStringLiteral("/bare.db");
        const int keys = keyCount();
        buildBareSet(path, [keys](const QSqlDatabase& db) { loadWorld(db, keys); });
    }
};

// Made by the first bare pass; removed after the last run, while the
// application is still there.
std::unique_ptr<BareWorld> g_bareWorld;

BareWorld& bareWorld()
{
    if (!g_bareWorld)
        g_bareWorld = std::make_unique<BareWorld>();
    return *g_bareWorld;
}

// `oneTx`: the whole pass in one transaction instead of one per key.
void bareSqlite(benchmark::State& state, bool oneTx)
{
    const QString path = bareWorld().path;
    const int keys = keyCount();
    Bare b;
    if (sqlite3_open(path.toUtf8().constData(), &b.h) != SQLITE_OK)
        qFatal("bare: cannot open %s", qPrintable(path));
    b.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    for (auto _ : state) {
        if (oneTx)
            b.exec("BEGIN IMMEDIATE");
        bareRecost(b, !oneTx);
        if (oneTx)
            b.exec("COMMIT");
    }
    sqlite3_stmt* total = b.prepare("SELECT SUM(Outcbsum) FROM V_GoodsAllList");
    if (sqlite3_step(total) != SQLITE_ROW)
        qFatal("bare total: %s", sqlite3_errmsg(b.h));
    (oneTx ? g_bareOneTxTotal : g_bareTotal) = sqlite3_column_double(total, 0);
    sqlite3_finalize(total);
    state.counters["rows"] = double(keys) * kPerKey;
}

void BM_BareSqlite(benchmark::State& state)
{
    bareSqlite(state, false);
}

void BM_BareSqliteOneTx(benchmark::State& state)
{
    bareSqlite(state, true);
}

} // namespace

BENCHMARK(BM_ProductRecost)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BareSqlite)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BareSqliteOneTx)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    const BenchRun run = RunBenchmarks(
        argc, argv, [] { g_bareWorld.reset(); }, RatioRepetitions);
    const auto& f = run.figures;
    const double product = f.count("BM_ProductRecost") ? f.at("BM_ProductRecost").seconds : 0;
    const double bare = f.count("BM_BareSqlite") ? f.at("BM_BareSqlite").seconds : 0;
    const double oneTx = f.count("BM_BareSqliteOneTx") ? f.at("BM_BareSqliteOneTx").seconds : 0;
    if (product > 0 && bare > 0 && oneTx > 0)
        std::printf("%d ledger rows, medians of the runs: product %.2f s (peak RSS %.0f MB), bare "
                    "SQLite %.2f s with a "
                    "commit per key, %.2f s in one transaction; the product takes %.2f times the "
                    "one-transaction pass (goal: at most 2 on SQLite); out-cost totals %.2f, %.2f "
                    "and %.2f\n",
                    keyCount() * kPerKey, product, g_peakKb / 1024.0, bare, oneTx, product / oneTx,
                    g_productTotal, g_bareTotal, g_bareOneTxTotal);
    return run.ExitCode();
}
