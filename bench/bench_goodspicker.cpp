// The goods picker on a large account set: 50,000 goods, each with a base
// unit and a carton, stocked in 20 warehouses (a million stock rows). It
// times the picker's opening query (all goods of the root category with
// their stock in all warehouses, and in one) and one find-box query, each
// up to the first screen of rows. Runs on the embedded back end, or on
// PostgreSQL when VELMORA_TEST_PG is set.
#include "BenchMain.h"
#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "GoodsOps.h"
#include "PubState.h"
#include "TestDb.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// 50,000 goods unless VELMORA_BENCH_ROWS says otherwise (the sanitizer run
// takes a small set).
int goodsCount()
{
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_ROWS");
    return n > 0 ? n : 50000;
}

constexpr int kWarehouses = 20;
constexpr int kFirstScreen = 30;

std::unique_ptr<TestDb> t;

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
        for (int c = 1; c <= kWarehouses; ++c)
            MustExec(db, QStringLiteral("INSERT INTO Z_Ck (cknum, ckname, isstop) VALUES (?,?,0)"),
                     {QStringLiteral("CK%1").arg(c, 2, 10, QLatin1Char('0')),
                      QStringLiteral("仓库%1").arg(c)});
        MustExec(db,
                 QStringLiteral(
                     "INSERT INTO Z_Goods (Goodsnum, Goodsname, spec, GoodsSortnum, Goodssortname,"
                     " Units, Bar, fzunits, Hstypenum, Hstype, Py, candi, hw, Isstop, Sel)"
                     " SELECT 'GS' || CAST(100000 + i AS TEXT), '商品' || CAST(i AS TEXT),"
                     " '规格' || CAST(i % 13 AS TEXT), '0' || CAST(i % 5 + 1 AS TEXT),"
                     " '类别' || CAST(i % 5 + 1 AS TEXT), '个', '69' || CAST(1000000 + i AS TEXT),"
                     " '1箱=12个', 0, '移动加权平均法', 'SP' || CAST(i AS TEXT), '产地',"
                     " 'A-' || CAST(i % 50 AS TEXT), 0, 0 FROM T_BenchN"));
        MustExec(db, QStringLiteral(
                         "INSERT INTO Z_GoodsUnits (GoodsId, Goodsnum, Unitstypenum, Unitstype,"
                         " Units, Fzsf, Bar, JhPrice, xsPrice) SELECT Autoid, Goodsnum, 0,"
                         " '基本单位', '个', 1, Bar, 1, 2 FROM Z_Goods"));
        MustExec(db, QStringLiteral(
                         "INSERT INTO Z_GoodsUnits (GoodsId, Goodsnum, Unitstypenum, Unitstype,"
                         " Units, Fzsf, Bar, JhPrice, xsPrice) SELECT Autoid, Goodsnum, 1,"
                         " '辅助单位1', '箱', 12, '', 12, 24 FROM Z_Goods"));
        MustExec(db, QStringLiteral(
                         "INSERT INTO V_Stock (Goodsnum, Cknum, batchnum, Quantity, Price, Allsum)"
                         " SELECT g.Goodsnum, c.cknum, '', g.Autoid % 37 + 1, 1, g.Autoid % 37 + 1"
                         " FROM Z_Goods g CROSS JOIN Z_Ck c"));
        tx.Commit();
    }
    MustExec(db, QStringLiteral("ANALYZE"));
    return *t;
}

// Opens the query as the picker does and reads the first screen of rows.
void openFirstScreen(benchmark::State& state, const PagedQuery& q)
{
    int rows = 0;
    for (auto _ : state) {
        DataSet ds;
        ds.OpenPaged(DmFrm->ADOConnMain, q);
        rows = ds.RecordCount();
        for (int r = 0; r < qMin(kFirstScreen, rows); ++r)
            benchmark::DoNotOptimize(ds.Value(r, QStringLiteral("FzQuan")));
    }
    state.counters["rows"] = rows;
}

void BM_PickerOpenAllWarehouses(benchmark::State& state)
{
    world();
    openFirstScreen(state, GoodsPickSql(QString(), QStringLiteral("00"), 0, QString()));
}

void BM_PickerOpenOneWarehouse(benchmark::State& state)
{
    world();
    openFirstScreen(state, GoodsPickSql(QStringLiteral("CK07"), QStringLiteral("00"), 0, {}));
}

void BM_PickerFindBox(benchmark::State& state)
{
    world();
    openFirstScreen(state,
                    GoodsPickSql(QString(), QStringLiteral("00"), 0, QStringLiteral("商品1234")));
}

} // namespace

BENCHMARK(BM_PickerOpenAllWarehouses)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PickerOpenOneWarehouse)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PickerFindBox)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    Engine::InstallSqlFunctions();
    benchmark::Initialize(&argc, argv);
    std::printf("back end: %s\n", TestDb::UsingPg() ? "PostgreSQL" : "SQLite");
    const BenchRun run = RunRegistered([] { t.reset(); });
    return run.ExitCode();
}
