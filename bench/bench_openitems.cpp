// The open-items service on a large account set: 100,000 sales bills over
// 200 customers in the accounts ledger, one customer holding 10,000 open
// items (deliveries, returns, other receivables and adjustments, half of
// them partly received); the other customers' deliveries are half received
// too, so the receipts hold about 50,000 lines. It times the source-bill
// picker's rows of that customer up to the first screen, beside a bare
// pass that reads the same customer's ledger rows into the same list with
// nothing summed (the floor of the back end and the driver), and the
// approval of a receipt settling 1,000 of them with its re-check of the
// open amounts. Runs on the embedded back end, or on PostgreSQL when
// VELMORA_TEST_PG is set.
#include "BenchMain.h"
#include "DataSet.h"
#include "Dm.h"
#include "Engine.h"
#include "OpenItems.h"
#include "PubState.h"
#include "TestDb.h"

#include <QSqlQuery>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

int billCount()
{
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_ROWS");
    return n > 0 ? n : 100000;
}

constexpr int kCustomers = 200;
constexpr int kFirstScreen = 30;
const QString kBig = QStringLiteral("KHBIG");

std::unique_ptr<TestDb> t;

TestDb& world()
{
    if (t)
        return *t;
    Engine::InstallSqlFunctions();
    t = std::make_unique<TestDb>();
    const QSqlDatabase db = DmFrm->ADOConnMain;
    MustExec(db, QStringLiteral("CREATE TABLE T_BenchN (i INTEGER PRIMARY KEY)"));
    TxGuard tx(db);
    const int n = billCount();
    const int big = qMin(10000, n / 10);
    for (int i = 1; i <= n; ++i)
        MustExec(db, QStringLiteral("INSERT INTO T_BenchN (i) VALUES (?)"), {i});
    MustExec(db, QStringLiteral("UPDATE Sys_Setup SET IsSysStat = 1, StatDate = '2024-01-01', "
                                "NowDate = '2024-01-01', IsFbank = 1 WHERE Autoid = 1"));
    MustExec(db,
             QStringLiteral("INSERT INTO Z_Kh (khnum, khname) SELECT 'KH' || CAST(i AS "
                            "TEXT), '客户' || CAST(i AS TEXT) FROM T_BenchN WHERE i <= ?"),
             {kCustomers});
    MustExec(db, QStringLiteral("INSERT INTO Z_Kh (khnum, khname) VALUES (?, '大客户')"), {kBig});
    MustExec(db, QStringLiteral("INSERT INTO Z_Bank (Banknum, Bankname, QcBankBal, BankBal) "
                                "VALUES ('BK1', '基本户', 0, 0)"));
    // Every other customer's deliveries.
    MustExec(db,
             QStringLiteral("INSERT INTO V_BankAllList (Billdate, Billnum, Billtype, billtypenum, "
                            "Othbilltype, Othbilltypenum, Khnum, banknum, Isgoods, YhSum, PaySum, "
                            "GetSum, IsYu, IsNoAccount) SELECT '2024-01-05', 'XSCK' || "
                            "CAST(10000000 + i AS TEXT), '销售出库单', 'XSCK', '销售出库', 0, "
                            "'KH' || CAST(i % ? + 1 AS TEXT), '', 1, 0, 100, 0, 0, 0 FROM "
                            "T_BenchN WHERE i > ?"),
             {kCustomers, big});
    // The big customer's: deliveries, then every tenth a return, another
    // receivable or an adjustment.
    MustExec(db,
             QStringLiteral(
                 "INSERT INTO V_BankAllList (Billdate, Billnum, Billtype, billtypenum, "
                 "Othbilltype, Othbilltypenum, Khnum, banknum, Isgoods, YhSum, PaySum, GetSum, "
                 "IsYu, IsNoAccount) SELECT '2024-01-05', CASE WHEN i % 10 = 1 THEN 'XSTH' WHEN "
                 "i % 10 = 2 THEN 'QTSK' WHEN i % 10 = 3 THEN 'YSTZ' ELSE 'XSCK' END || "
                 "CAST(10000000 + i AS TEXT), '', CASE WHEN i % 10 = 1 THEN 'XSTH' WHEN i % 10 = "
                 "2 THEN 'QTSK' WHEN i % 10 = 3 THEN 'YSTZ' ELSE 'XSCK' END, '', 1, ?, '', 1, 0, "
                 "CASE WHEN i % 10 = 1 THEN 0 ELSE 100 END, CASE WHEN i % 10 = 1 THEN 40 ELSE 0 "
                 "END, 0, 0 FROM T_BenchN WHERE i <= ?"),
             {kBig, big});
    MustExec(db,
             QStringLiteral("INSERT INTO B_GoodsOut (Billnum, Billdate, KhNum, IsSh, Banknum) "
                            "SELECT billnum, Billdate, Khnum, 1, '' FROM V_BankAllList WHERE "
                            "billtypenum = 'XSCK' AND Khnum = ?"),
             {kBig});
    // Half of them partly received by one earlier receipt.
    MustExec(db,
             QStringLiteral("INSERT INTO B_Get (Billnum, Billdate, KhNum, GetTypenum, GetSum, "
                            "IsSh, Banknum) VALUES ('XSSK-OLD', '2024-01-06', ?, 0, 0, 0, "
                            "'BK1')"),
             {kBig});
    MustExec(db,
             QStringLiteral("INSERT INTO B_GetList (Billnum, Rownum, Oldbillnum, ThisGet) SELECT "
                            "'XSSK-OLD', i, billnum, CASE WHEN GetSum > 0 THEN -10 ELSE 30 END "
                            "FROM V_BankAllList JOIN T_BenchN ON i = CAST(SUBSTR(billnum, 5) AS "
                            "INTEGER) - 10000000 WHERE Khnum = ? AND i % 2 = 0"),
             {kBig});
    // Every other customer's receipt of half its deliveries.
    MustExec(
        db,
        QStringLiteral("INSERT INTO B_Get (Billnum, Billdate, KhNum, GetTypenum, GetSum, IsSh, "
                       "Banknum) SELECT 'XSSK-' || khnum, '2024-01-06', khnum, 0, 0, 0, 'BK1' "
                       "FROM Z_Kh WHERE khnum <> ?"),
        {kBig});
    MustExec(db,
             QStringLiteral("INSERT INTO B_GetList (Billnum, Rownum, Oldbillnum, ThisGet) SELECT "
                            "'XSSK-' || Khnum, 1, billnum, 50 FROM V_BankAllList WHERE Khnum <> ? "
                            "AND CAST(SUBSTR(billnum, 5) AS INTEGER) % 2 = 0"),
             {kBig});
    Engine::C_UpDateBal(db, QString(), kBig, QString(), 0);
    tx.Commit();
    // The server's planner statistics, as its autovacuum keeps them for a
    // set of this size.
    if (db.driverName() == QLatin1String("QPSQL"))
        MustExec(db, QStringLiteral("ANALYZE"));
    return *t;
}

const QStringList kPickerFields = {QStringLiteral("IsSel"), QStringLiteral("oldbillnum"),
                                   QStringLiteral("oldbilldate"), QStringLiteral("oldbilltype"),
                                   QStringLiteral("NoGet")};

// Reads the first screen of the list as the picker's grid shows it.
int firstScreen(const DataSet& d)
{
    for (int r = 0; r < kFirstScreen && r < d.RecordCount(); ++r)
        benchmark::DoNotOptimize(d.Value(r, 1));
    return d.RecordCount();
}

// The picker's rows for the big customer up to its first screen.
void BM_PickerFirstScreen(benchmark::State& state)
{
    const QSqlDatabase db = world().dm->ADOConnMain;
    int rows = 0;
    for (auto _ : state) {
        const std::vector<Engine::OpenItem> items =
            Engine::OpenItems(db, Engine::OpenMode::YSK, kBig);
        DataSet d;
        d.OpenMemory(kPickerFields);
        for (const Engine::OpenItem& it : items)
            d.AppendRow(
                {0, it.oldbillnum, it.oldbilldate, it.oldbilltype, Engine::FromMicros(it.open)});
        rows = firstScreen(d);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_PickerFirstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// The bare pass: the customer's ledger rows read by its index into the same
// list, nothing summed, checked or sorted.
void BM_BarePass(benchmark::State& state)
{
    const QSqlDatabase db = world().dm->ADOConnMain;
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q = RunQuery(db,
                               QStringLiteral("SELECT Billnum, Billdate, billtypenum, PaySum - "
                                              "GetSum FROM V_BankAllList WHERE Khnum = ? AND "
                                              "IsYu = 0 AND IsNoAccount = 0"),
                               {kBig});
        DataSet d;
        d.OpenMemory(kPickerFields);
        while (q.next())
            d.AppendRow({0, q.value(0).toString(), q.value(1).toDate(), q.value(2).toString(),
                         q.value(3).toDouble()});
        rows = firstScreen(d);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BarePass)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

// Approving a receipt that settles 1,000 deliveries in part.
void BM_ApproveReceipt(benchmark::State& state)
{
    const QSqlDatabase db = world().dm->ADOConnMain;
    const Engine::Actor who{QStringLiteral("Admin"),
                            [](const QString&, const QString&) { return true; }};
    std::vector<QVariantMap> lines;
    double total = 0;
    for (const Engine::OpenItem& it : Engine::OpenItems(db, Engine::OpenMode::YSK, kBig)) {
        if (it.oldbilltypenum != QLatin1String("XSCK") || lines.size() == 1000)
            continue;
        lines.push_back({{"Oldbillnum", it.oldbillnum},
                         {"Oldbilltypenum", it.oldbilltypenum},
                         {"NoGet", Engine::FromMicros(it.open)},
                         {"ThisGet", 5.0}});
        total += 5;
    }
    Engine::Bill b{QStringLiteral("XSSK"),
                   {},
                   {{"Billdate", "2024-01-07"},
                    {"KhNum", kBig},
                    {"GetTypenum", 0},
                    {"GetSum", total},
                    {"YhSum", 0.0},
                    {"Banknum", "BK1"}},
                   lines};
    const Engine::Outcome saved = Engine::SaveBill(db, b, who);
    if (!saved.ok) {
        state.SkipWithError(saved.message.toStdString().c_str());
        return;
    }
    for (auto _ : state) {
        const Engine::Outcome o = Engine::ApproveBill(db, QStringLiteral("XSSK"), b.billnum, who);
        state.PauseTiming();
        if (!o.ok) {
            state.SkipWithError(o.message.toStdString().c_str());
            break;
        }
        Engine::UnapproveBill(db, QStringLiteral("XSSK"), b.billnum, who);
        state.ResumeTiming();
    }
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_ApproveReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    const BenchRun run = RunBenchmarks(
        argc, argv, [] { t.reset(); }, RatioRepetitions);
    const auto& f = run.figures;
    const auto picker = f.find("BM_PickerFirstScreen"), bare = f.find("BM_BarePass");
    if (picker != f.end() && bare != f.end() && bare->second.seconds > 0)
        std::printf("%s: picker %.1f ms, bare pass %.1f ms, the picker is %.2f times the bare "
                    "pass\n",
                    TestDb::UsingPg() ? "PostgreSQL" : "SQLite", picker->second.seconds * 1e3,
                    bare->second.seconds * 1e3, picker->second.seconds / bare->second.seconds);
    return run.ExitCode();
}
