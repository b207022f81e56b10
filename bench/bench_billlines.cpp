// One line of a 200-line goods bill recomputed after its quantity changed,
// and the bill's totals: the work behind leaving a cell of a bill window.
// Measured on the line calculation alone and with a grid (footer totals on)
// showing the lines, as the window has them.
#include "BenchMain.h"
#include "DataSet.h"
#include "DbGrid.h"
#include "Dm.h"
#include "Engine.h"
#include "GoodsLines.h"
#include "PubState.h"
#include "TestDb.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// The number of goods that world() creates and of lines the bill holds; editOneLine takes its row
// as n % kLines, so every edit lands on one of these 200 rows.
constexpr int kLines = 200;
std::unique_ptr<TestDb> t;

// Builds the account set once: both benchmarks call it, and the check on t skips the work after
// the first call until main's teardown resets t.
void world()
{
    if (t)
        return;
    Engine::InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // All 400 inserts run as one transaction, committed after the loop.
    TxGuard tx(db);
    for (int i = 0; i < kLines; ++i) {
        // The goods number is i padded to five digits, e.g. i = 7 gives "GS00007"; the Bill
        // constructor builds the same string, so FillGoods finds each of these goods.
        const QString g = QStringLiteral("GS%1").arg(i, 5, 10, QLatin1Char('0'));
        MustExec(db,
                 QStringLiteral("INSERT INTO Z_Goods (Goodsnum, Goodsname, Units, Hstypenum) "
                                "VALUES (?, ?, '个', 0)"),
                 {g, QStringLiteral("商品%1").arg(i)});
        // The purchase price is 2.5 plus i % 7, so it cycles from 2.5 to 8.5; e.g. i = 10 gives
        // 2.5 + 3 = 5.5.
        MustExec(db,
                 QStringLiteral("INSERT INTO Z_GoodsUnits (Goodsnum, Unitstypenum, Units, Fzsf, "
                                "JhPrice) VALUES (?, 0, '个', 1, ?)"),
                 {g, 2.5 + i % 7});
    }
    tx.Commit();
}

GoodsLineRules rules()
{
    return {QStringLiteral("CGRK"), QStringLiteral("IN"), true, true, PriceGroup::Trade, false, {}};
}

// A bill of 200 filled lines.
struct Bill
{
    DataSet lines;
    // Declared after lines, so lines is constructed before calc receives it.
    GoodsLineCalc calc{lines, rules()};
    Bill()
    {
        // The memory data set must be opened with the line fields before AppendLine adds rows to
        // it.
        lines.OpenMemory(GoodsLineFields());
        calc.SetDb(DmFrm->ADOConnMain);
        calc.priceOption = 3;
        for (int i = 0; i < kLines; ++i) {
            const int row = calc.AppendLine();
            calc.FillGoods(row, QStringLiteral("GS%1").arg(i, 5, 10, QLatin1Char('0')),
                           QStringLiteral("CK1"), QStringLiteral("总仓"));
            lines.SetValue(row, QStringLiteral("Rebate"), 95);
            lines.SetValue(row, QStringLiteral("Tax"), 13);
        }
    }
    // Changes one cell and recomputes its line, then asks for both totals. E.g. n = 205 edits row
    // 5 and sets its quantity to 1 + 205 % 9 = 8. DoNotOptimize keeps the totals from being
    // dropped as unused.
    void editOneLine(int n)
    {
        const int row = n % kLines;
        lines.SetValue(row, QStringLiteral("Quantity"), 1 + n % 9);
        calc.RecalcLine(row, QStringLiteral("quantity"), true);
        benchmark::DoNotOptimize(calc.TotalQuan());
        benchmark::DoNotOptimize(calc.TotalSum());
    }
};

void BM_RecalcLineAndTotals(benchmark::State& state)
{
    world();
    Bill b;
    int n = 0;
    // n is pre-incremented, so the first edit touches row 1 and row 0 first comes up at n = 200.
    for (auto _ : state)
        b.editOneLine(++n);
    state.counters["lines"] = kLines;
}

// The same edit, with a grid bound to the bill's lines; only Quantity and Unitsum carry a summed
// footer.
void BM_RecalcLineAndTotalsInGrid(benchmark::State& state)
{
    world();
    Bill b;
    DbGrid grid;
    grid.SetDataSet(&b.lines);
    for (const char* f :
         {"Goodsnum", "Goodsname", "Quantity", "Price", "Rebate", "Tax", "Unitsum"}) {
        GridColumn c;
        c.FieldName = QLatin1String(f);
        c.Title = c.FieldName;
        if (c.FieldName == QLatin1String("Quantity") || c.FieldName == QLatin1String("Unitsum"))
            c.FooterType = TFooterValueType::Sum;
        grid.AddColumn(c);
    }
    grid.SetSumListActive(true);
    grid.resize(900, 500);
    grid.show();
    int n = 0;
    for (auto _ : state) {
        b.editOneLine(++n);
        grid.RecalcFooter();
        // Lets the grid's pending update and paint events run inside the timed loop, so their cost
        // is measured too.
        QCoreApplication::processEvents();
    }
    state.counters["lines"] = kLines;
}

} // namespace

BENCHMARK(BM_RecalcLineAndTotals)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalcLineAndTotalsInGrid)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    // Must be set before QApplication is built, so the grid can show without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    PubState.SumDian = 2;
    benchmark::Initialize(&argc, argv);
    // The lambda releases the account set after the registered benchmarks.
    const BenchRun run = RunRegistered([] { t.reset(); });
    return run.ExitCode();
}
