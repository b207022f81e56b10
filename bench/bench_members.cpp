// "重算会员余额" on a large member book: 20,000 cards, 1,000,000 member-ledger
// rows (top-ups, payments, points, receipts) and 200,000 approved member
// deliveries (every tenth with a return), set up by direct inserts. Times
// the recomputation of every card's totals. Runs on the embedded back end,
// or on PostgreSQL when VELMORA_TEST_PG is set; VELMORA_BENCH_ROWS scales
// the ledger (cards and deliveries follow).
#include "BenchMain.h"
#include "Dm.h"
#include "Members.h"
#include "TestDb.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

// Falls back to 1,000,000 ledger rows when VELMORA_BENCH_ROWS is unset, unparsable or not
// positive, because qEnvironmentVariableIntValue then yields 0 or less.
int ledgerRows()
{
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_ROWS");
    return n > 0 ? n : 1000000;
}

// Shared world, built on the first call to world() and kept for every iteration; main hands
// RunBenchmarks a callback that resets it.
std::unique_ptr<TestDb> t;

TestDb& world()
{
    if (t)
        return *t;
    t = std::make_unique<TestDb>();
    const QSqlDatabase db = DmFrm->ADOConnMain;
    // Cards and deliveries scale with the ledger: at 1,000,000 rows that gives 1,000,000 / 50 =
    // 20,000 cards and 1,000,000 / 5 = 200,000 deliveries.
    const int rows = ledgerRows(), cards = rows / 50, bills = rows / 5;
    // Numbers 1..rows serve as the row source, so each table below fills with one INSERT ...
    // SELECT instead of a loop.
    MustExec(db, QStringLiteral("CREATE TABLE T_BenchN (i INTEGER PRIMARY KEY)"));
    // One transaction around the whole load keeps a million single-row inserts from each
    // committing on their own.
    TxGuard tx(db);
    for (int i = 1; i <= rows; ++i)
        MustExec(db, QStringLiteral("INSERT INTO T_BenchN (i) VALUES (?)"), {i});
    MustExec(db,
             QStringLiteral("INSERT INTO Z_Member (Cardnum, Ztnum, ztname) SELECT 'HY' || "
                            "CAST(i AS TEXT), 1, '正常' FROM T_BenchN WHERE i <= ?"),
             {cards});
    // Row i goes to card i % cards + 1, about 50 rows a card, and i % 4 picks the kind. For
    // example, i = 7 goes to HY8 as a receipt with GetSum 100, and i = 8 goes to HY9 as a top-up
    // of 100.
    MustExec(
        db,
        QStringLiteral("INSERT INTO B_Member (Cardnum, Cztypenum, Cztype, GetSum, CzSum, JfSum, "
                       "Indate) SELECT 'HY' || CAST(i % ? + 1 AS TEXT), CASE i % 4 WHEN 0 THEN "
                       "'czadd' WHEN 1 THEN 'czdel' WHEN 2 THEN 'jfadd' ELSE 'sk' END, '', "
                       "CASE WHEN i % 4 = 3 THEN 100 ELSE 0 END, CASE i % 4 WHEN 0 THEN 100 "
                       "WHEN 1 THEN -30 ELSE 0 END, CASE WHEN i % 4 = 2 THEN 5 ELSE 0 END, "
                       "'2024-01-05 10:00:00' FROM T_BenchN WHERE i <= ?"),
        {cards, rows});
    MustExec(
        db,
        QStringLiteral("INSERT INTO B_GoodsOut (Billnum, Billdate, KhNum, TotSum, IsSh, ShDate, "
                       "IsHy, Cardnum) SELECT 'XSCK' || CAST(10000000 + i AS TEXT), "
                       "'2024-01-05', 'KH1', 80, 1, '2024-01-05 11:00:00', 1, 'HY' || CAST(i "
                       "% ? + 1 AS TEXT) FROM T_BenchN WHERE i <= ?"),
        {cards, bills});
    // Only i % 10 = 0 gets a return, so at the default there are 20,000 returns of 20 against
    // deliveries of 80.
    MustExec(db,
             QStringLiteral("INSERT INTO B_GoodsOutBack (Billnum, Billdate, KhNum, TotSum, IsSh, "
                            "IsHy, Cardnum) SELECT 'XSTH' || CAST(10000000 + i AS TEXT), "
                            "'2024-01-06', 'KH1', 20, 1, 1, 'HY' || CAST(i % ? + 1 AS TEXT) FROM "
                            "T_BenchN WHERE i <= ? AND i % 10 = 0"),
             {cards, bills});
    tx.Commit();
    // Refreshes the planner statistics after the bulk load so the timed query does not plan
    // against empty tables.
    if (TestDb::UsingPg())
        MustExec(db, QStringLiteral("ANALYZE"));
    return *t;
}

void BM_RecomputeAllCards(benchmark::State& state)
{
    // Calling world() outside the timed loop keeps the setup out of the measured time.
    const QSqlDatabase db = world().dm->ADOConnMain;
    for (auto _ : state)
        Engine::Members::RecomputeAllCards(db);
    state.counters["cards"] = ledgerRows() / 50;
    state.counters["ledgerRows"] = ledgerRows();
}
// Three fixed iterations in wall time, since the work happens inside the database rather than in
// this thread's CPU.
BENCHMARK(BM_RecomputeAllCards)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    const BenchRun run = RunBenchmarks(argc, argv, [] { t.reset(); });
    const auto& f = run.figures;
    const auto r = f.find("BM_RecomputeAllCards");
    // Prints only when the benchmark produced a figure, for example when it was not filtered out.
    if (r != f.end())
        std::printf("%s: 重算会员余额 %.2f s (goal: under 10 s)\n",
                    TestDb::UsingPg() ? "PostgreSQL" : "SQLite", r->second.seconds);
    return run.ExitCode();
}
