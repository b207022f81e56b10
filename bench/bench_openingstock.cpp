// The opening stock of a large account set: 50,000 goods in 4 warehouses,
// about 250,000 opening rows (a tenth of the goods batch-costed with three
// batches each, 2,000 first-in-first-out goods with three receipt layers,
// 1,000 serial goods with five numbers; every tenth goods has no opening
// stock in the last warehouse). It times the list "期初库存" at "全部仓库" and
// the picker of one warehouse up to their first screen, and the start of
// the account set over it. Runs on the embedded back end, or on PostgreSQL
// when VELMORA_TEST_PG is set.
#include "AcctState.h"
#include "BenchMain.h"
#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "OpeningStock.h"
#include "PubState.h"
#include "TestDb.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Number of goods, 50,000 unless VELMORA_BENCH_ROWS gives a positive count.
int goodsCount()
{
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_ROWS");
    return n > 0 ? n : 50000;
}

// Rows read from each opened list, standing for the first visible screen.
constexpr int kFirstScreen = 30;

std::unique_ptr<TestDb> t;

// Built once and reused by all three benchmarks; main's callback resets it after the run.
TestDb& world()
{
    if (t)
        return *t;
    t = std::make_unique<TestDb>();
    PubState.QuanDian = 2;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    MustExec(db, QStringLiteral("CREATE TABLE T_BenchN (i INTEGER PRIMARY KEY)"));
    {
        TxGuard tx(db);
        for (int i = 1, n = goodsCount(); i <= n; ++i)
            MustExec(db, QStringLiteral("INSERT INTO T_BenchN (i) VALUES (?)"), {i});
        // Four warehouses, CK1 to CK4; CK4 is the one left partly empty below.
        for (int c = 1; c <= 4; ++c)
            MustExec(db, QStringLiteral("INSERT INTO Z_Ck (cknum, ckname, isstop) VALUES (?,?,0)"),
                     {QStringLiteral("CK%1").arg(c), QStringLiteral("仓库%1").arg(c)});
        // Method by number: i % 10 == 1 batch, i % 25 == 2 first in first
        // out, i % 50 == 3 serial, the others moving average.
        MustExec(db,
                 QStringLiteral(
                     "INSERT INTO Z_Goods (Goodsnum, Goodsname, spec, GoodsSortnum, Goodssortname,"
                     " Units, Hstypenum, Hstype, IsLocknumRun, Py, Isstop, Sel)"
                     " SELECT 'GS' || CAST(100000 + i AS TEXT), '商品' || CAST(i AS TEXT),"
                     " '规格', '01', '类别', '个',"
                     " CASE WHEN i % 10 = 1 THEN 1 WHEN i % 25 = 2 THEN 2 ELSE 0 END, '',"
                     " CASE WHEN i % 50 = 3 THEN 1 ELSE 0 END, 'SP' || CAST(i AS TEXT), 0, 0"
                     " FROM T_BenchN"));
        // Every goods gets a base unit and an auxiliary unit of 12 per box, so the lists have a
        // conversion to show.
        MustExec(db,
                 QStringLiteral(
                     "INSERT INTO Z_GoodsUnits (GoodsId, Goodsnum, Unitstypenum, Unitstype,"
                     " Units, Fzsf) SELECT Autoid, Goodsnum, 0, '基本单位', '个', 1 FROM Z_Goods"));
        MustExec(db, QStringLiteral(
                         "INSERT INTO Z_GoodsUnits (GoodsId, Goodsnum, Unitstypenum, Unitstype,"
                         " Units, Fzsf) SELECT Autoid, Goodsnum, 1, '辅助单位1', '箱', 12"
                         " FROM Z_Goods"));
        // Goods × warehouse pairs, leaving out CK4 for goods whose Autoid is a multiple of ten.
        // The CASE order above keeps the methods apart: i % 10 = 1 never has i % 25 = 2, and
        // serial goods (i % 50 = 3) stay moving average.
        const QString inWarehouse = QStringLiteral(
            " FROM Z_Goods g CROSS JOIN Z_Ck c WHERE NOT (c.cknum = 'CK4' AND g.Autoid % 10 = 0)");
        // Moving average (serial goods too) and the total rows of the
        // first-in-first-out goods.
        MustExec(db, QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum,"
                                    " FirQuantity, FirPrice, FirSum) SELECT g.Goodsnum, c.cknum,"
                                    " '', 15, 2, 30") +
                         inWarehouse + QStringLiteral(" AND g.Hstypenum <> 1"));
        // Batch goods get three batches of 5 at price 2, the same 15 per key as the single row of
        // the others.
        for (int b = 1; b <= 3; ++b)
            MustExec(db, QStringLiteral("INSERT INTO Oth_FirStock (Goodsnum, Cknum, Batchnum,"
                                        " FirQuantity, FirPrice, FirSum) SELECT g.Goodsnum,"
                                        " c.cknum, 'P%1', 5, 2, 10")
                                 .arg(b) +
                             inWarehouse + QStringLiteral(" AND g.Hstypenum = 1"));
        // First-in-first-out goods get three layers of 5 in successive months, matching their
        // total row of 15.
        for (int l = 1; l <= 3; ++l)
            MustExec(db, QStringLiteral("INSERT INTO Oth_FirStockFz (Goodsnum, Cknum,"
                                        " InStockDate, FirQuantity, FirPrice, FirSum)"
                                        " SELECT g.Goodsnum, c.cknum, '2025-1%1-01', 5, 2, 10")
                                 .arg(l - 1) +
                             inWarehouse + QStringLiteral(" AND g.Hstypenum = 2"));
        // Five serial numbers per key, made unique by appending the warehouse and the index to the
        // goods number.
        for (int s = 1; s <= 5; ++s)
            MustExec(db, QStringLiteral("INSERT INTO Oth_FirStockFz (Goodsnum, Cknum, Locknum)"
                                        " SELECT g.Goodsnum, c.cknum,"
                                        " g.Goodsnum || c.cknum || '-%1'")
                                 .arg(s) +
                             inWarehouse + QStringLiteral(" AND g.IsLocknumRun = 1"));
        tx.Commit();
    }
    MustExec(db, QStringLiteral("ANALYZE"));
    return *t;
}

// Opens the paged query and reads up to kFirstScreen values of the field so the timing covers
// fetching the visible rows. DoNotOptimize keeps those reads from being dropped, and the row count
// kept is the one from the last iteration.
void openFirstScreen(benchmark::State& state, const PagedQuery& q, const QString& field)
{
    int rows = 0;
    for (auto _ : state) {
        DataSet ds;
        ds.OpenPaged(DmFrm->ADOConnMain, q);
        rows = ds.RecordCount();
        for (int r = 0; r < qMin(kFirstScreen, rows); ++r)
            benchmark::DoNotOptimize(ds.Value(r, field));
    }
    state.counters["rows"] = rows;
}

void BM_OpeningListAllWarehouses(benchmark::State& state)
{
    world();
    openFirstScreen(state, QcGoodsListSql(QString(), QString()), QStringLiteral("FirFzquan"));
}

// CK4 is picked because it lacks the goods with Autoid a multiple of ten.
void BM_OpeningPickerOneWarehouse(benchmark::State& state)
{
    world();
    openFirstScreen(state, QcPickSql(QStringLiteral("CK4"), QStringLiteral("00"), 0, QString()),
                    QStringLiteral("Goodsname"));
}

void BM_StartOverOpeningStock(benchmark::State& state)
{
    world();
    const QSqlDatabase db = DmFrm->ADOConnMain;
    double rows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Clearing the started flag outside the timing lets every iteration start the account set
        // again over the same opening stock.
        MustExec(db, QStringLiteral("UPDATE Sys_Setup SET IsSysStat=0 WHERE Autoid=1"));
        state.ResumeTiming();
        if (!StartAccountSetOn(db, QDate(2026, 1, 1)).started)
            state.SkipWithError("not started");
        state.PauseTiming();
        // Counting the resulting stock rows stays untimed and only feeds the counter.
        rows = ScalarOn(db, QStringLiteral("SELECT COUNT(*) FROM V_Stock")).toDouble();
        state.ResumeTiming();
    }
    state.counters["stockRows"] = rows;
}

} // namespace

BENCHMARK(BM_OpeningListAllWarehouses)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_OpeningPickerOneWarehouse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StartOverOpeningStock)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv)
{
    // The Qt application object and the SQL functions are set up before any benchmark builds the
    // world.
    QCoreApplication app(argc, argv);
    Engine::InstallSqlFunctions();
    benchmark::Initialize(&argc, argv);
    std::printf("back end: %s\n", TestDb::UsingPg() ? "PostgreSQL" : "SQLite");
    const BenchRun run = RunRegistered([] { t.reset(); });
    return run.ExitCode();
}
