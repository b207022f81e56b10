// The stock-taking of a whole warehouse: 2,000 goods filled into a bill as
// the goods picker's select-all does it, each line with its book quantity
// and cost; then that bill saved and approved, beside 100 bills of 20 lines
// over the same goods, so that a cost growing with the bill's size shows.
#include "BenchMain.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "Engine.h"
#include "GoodsLines.h"
#include "TestDb.h"
#include "WarehouseBills.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The number of goods, which is also the line count of the whole-warehouse bill and the figure
// reported in each benchmark's "lines" counter.
constexpr int kGoods = 2000;
// 100 bills of 20 lines make 2,000 lines, the same as kGoods. lossBill(b * 20, 20) for b from 0 to
// 99 covers goods 0 to 1999, each exactly once, so both save-and-approve benchmarks write the same
// lines in different bill sizes.
constexpr int kSmall = 100, kSmallLines = 20;
// Built once by world() and dropped by the teardown that main passes to RunRegistered.
std::unique_ptr<TestDb> t;
const Engine::Actor kWho{QStringLiteral("Admin"), {}};

QString goods(int i)
{
    // The number is padded to five digits, so goods(7) gives "GS00007" and goods(1999) gives
    // "GS01999". Text order then matches number order, and selectAll's ORDER BY returns the goods
    // in index order.
    return QStringLiteral("GS%1").arg(i, 5, 10, QLatin1Char('0'));
}

// 2,000 goods, each with 1,000 pieces at 2.5 in the warehouse CK1.
void world()
{
    // Every benchmark calls world(), but only the first call builds the data. Later benchmarks
    // reuse the database as earlier ones left it, including every bill they saved.
    if (t)
        return;
    Engine::InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    const QSqlDatabase db = DmFrm->ADOConnMain;
    {
        // All 4,000 master rows are inserted under one guard and committed together at the end.
        TxGuard tx(db);
        // Marks the books as started and sets the period dates. The receipt and stock-taking dates
        // used below are later than these dates.
        MustExec(db, QStringLiteral("UPDATE Sys_Setup SET IsSysStat = 1, StatDate = "
                                    "'2024-01-01', NowDate = '2024-01-01' WHERE Autoid = 1"));
        MustExec(db, QStringLiteral("INSERT INTO Z_Ck (cknum, ckname) VALUES ('CK1', '总仓库')"));
        MustExec(db, QStringLiteral("INSERT INTO Z_Gys (gysnum, gysname) VALUES ('SP1', '甲')"));
        for (int i = 0; i < kGoods; ++i) {
            MustExec(db,
                     QStringLiteral("INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) "
                                    "VALUES (?, ?, '个', 0)"),
                     {goods(i), QStringLiteral("商品%1").arg(i)});
            MustExec(db,
                     QStringLiteral("INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, "
                                    "Fzsf) VALUES (?, 0, '个', 1)"),
                     {goods(i)});
        }
        tx.Commit();
    }
    // A purchase receipt covering all goods: each line holds 1,000 pieces at 2.5, so Unitsum is
    // 1000 × 2.5 = 2500. The receipt is saved and then approved, so every good has stock in CK1
    // before any benchmark runs.
    Engine::Bill in{QStringLiteral("CGRK"),
                    {},
                    {{"Billdate", "2024-01-02"}, {"GysNum", "SP1"}, {"InBilltypenum", 0}},
                    {}};
    for (int i = 0; i < kGoods; ++i)
        in.lines.push_back({{"Goodsnum", goods(i)},
                            {"Cknum", "CK1"},
                            {"Units", "个"},
                            {"Fzsf", 1},
                            {"Quantity", 1000},
                            {"Price", 2.5},
                            {"UnitPrice", 2.5},
                            {"Unitsum", 2500},
                            {"BasicQuan", 1000},
                            {"BasicPrice", 2.5}});
    // in.billnum starts empty, and the approval reads it after SaveBill has run.
    Engine::SaveBill(db, in, kWho);
    Engine::ApproveBill(db, QStringLiteral("CGRK"), in.billnum, kWho);
}

// The codes the goods picker's select-all gives for the warehouse.
QStringList selectAll()
{
    QStringList codes;
    // The join with V_Stock, limited to CK1, keeps only goods with a stock row in that warehouse.
    // After world() has run, that is all 2,000 goods.
    QSqlQuery q = RunQuery(DmFrm->ADOConnMain,
                           QStringLiteral("SELECT g.Goodsnum FROM Z_Goods g JOIN V_Stock s ON "
                                          "s.Goodsnum = g.Goodsnum AND s.Cknum = ? ORDER BY "
                                          "g.Goodsnum"),
                           {QStringLiteral("CK1")});
    while (q.next())
        codes << q.value(0).toString();
    return codes;
}

// A stock-taking's lines filled as the window fills them from the picker,
// shown in a grid with its footer.
struct Count
{
    DataSet lines;
    // calc is built from lines, so lines must be declared before it; members are constructed in
    // declaration order.
    GoodsLineCalc calc{lines, WarehouseBillSpec(QStringLiteral("CKPD")).lines};
    DbGrid grid;
    Count()
    {
        // The in-memory set takes calc's fields. The header warehouse set next is what fill passes
        // to FillGoods for every line.
        lines.OpenMemory(calc.Fields());
        calc.SetDb(DmFrm->ADOConnMain);
        calc.headerCk = QStringLiteral("CK1");
        calc.headerCkname = QStringLiteral("总仓库");
        grid.SetDataSet(&lines);
        // With sums active, RecalcFooter in fill totals every line, and that cost is part of what
        // is timed.
        grid.SetSumListActive(true);
    }
    void fill(const QStringList& codes)
    {
        // Each code costs one AppendLine and one FillGoods, so this loop grows with the number of
        // codes selectAll returns.
        for (const QString& c : codes)
            calc.FillGoods(calc.AppendLine(), c, calc.headerCk, calc.headerCkname);
        // The footer is recalculated once, after all lines are in, not once per line.
        grid.RecalcFooter();
    }
};

void BM_FillStockTaking(benchmark::State& state)
{
    world();
    for (auto _ : state) {
        // A new Count in each iteration starts from an empty set and grid, so building the window
        // is timed along with the fill.
        Count c;
        c.fill(selectAll());
        // Using the record count keeps the compiler from discarding the filled lines.
        benchmark::DoNotOptimize(c.lines.RecordCount());
    }
    // A fixed figure equal to the goods count, not a measured one.
    state.counters["lines"] = kGoods;
}
BENCHMARK(BM_FillStockTaking)->Unit(benchmark::kMillisecond)->Iterations(2);

// A stock-taking of goods first..first+n, each found one piece short.
Engine::Bill lossBill(int first, int n)
{
    // A stock-taking bill whose header names CK1 as its warehouse.
    Engine::Bill b{QStringLiteral("CKPD"), {}, {{"Billdate", "2024-01-05"}, {"Cknum", "CK1"}}, {}};
    // Covers goods first to first+n-1. Each line has a book quantity of 1,000 and a counted
    // quantity of 999, so MoreQuan is -1 and MoreUnitsum is -1 × 2.5 = -2.5.
    for (int i = first; i < first + n; ++i)
        b.lines.push_back({{"Goodsnum", goods(i)},
                           {"Cknum", "CK1"},
                           {"Units", "个"},
                           {"Fzsf", 1},
                           {"Quantity", 1000},
                           {"Price", 2.5},
                           {"UnitPrice", 2.5},
                           {"Unitsum", 2500},
                           {"BasicQuan", 1000},
                           {"BasicPrice", 2.5},
                           {"PdQuan", 999},
                           {"PdBasicQuan", 999},
                           {"MoreQuan", -1},
                           {"MoreBasicQuan", -1},
                           {"PdPrice", 2.5},
                           {"PdBasicPrice", 2.5},
                           {"MoreUnitsum", -2.5}});
    return b;
}

void saveApprove(Engine::Bill b)
{
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // A refused save or approval stops the whole process, so no timing is ever reported for a bill
    // that was not written.
    if (!Engine::SaveBill(db, b, kWho).ok ||
        !Engine::ApproveBill(db, QStringLiteral("CKPD"), b.billnum, kWho).ok)
        std::abort();
}

void BM_SaveApproveWholeWarehouse(benchmark::State& state)
{
    world();
    for (auto _ : state)
        saveApprove(lossBill(0, kGoods));
    state.counters["lines"] = kGoods;
}
BENCHMARK(BM_SaveApproveWholeWarehouse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveApprove100Small(benchmark::State& state)
{
    world();
    for (auto _ : state)
        for (int b = 0; b < kSmall; ++b)
            saveApprove(lossBill(b * kSmallLines, kSmallLines));
    // 100 × 20 = 2,000, the same count as the whole-warehouse benchmark.
    state.counters["lines"] = kSmall * kSmallLines;
}
BENCHMARK(BM_SaveApprove100Small)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// The two save-and-approve figures compare directly: the whole warehouse
// should take at most 1.5 times the 100 small bills.
int main(int argc, char** argv)
{
    // Set before QApplication is created, so the grid widgets work without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Called before benchmark::Initialize reads the arguments.
    DefaultRepetitions(argc, argv, RatioRepetitions);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The lambda frees the test database once the registered benchmarks have run.
    const BenchRun run = RunRegistered([] { t.reset(); });
    const double whole = run.Seconds("BM_SaveApproveWholeWarehouse"),
                 small = run.Seconds("BM_SaveApprove100Small");
    // The ratio is printed only when both figures are positive, which also keeps the division from
    // dividing by zero.
    if (whole > 0 && small > 0)
        std::printf("median of the runs: the whole warehouse %.0f ms, 100 small bills %.0f ms, "
                    "ratio %.2f (goal: at most 1.5)\n",
                    whole * 1e3, small * 1e3, whole / small);
    // The exit code comes from the run, not from the printed ratio.
    return run.ExitCode();
}
