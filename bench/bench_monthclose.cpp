// The month-end close of a busy month: the world of bench_costing with its
// 1,000,000 goods-ledger rows all dated in the open month (a year of a busy
// shop in one month), every stock key in the cost queue as a month of
// approvals leaves it, and 2,000 customers and 500 suppliers with 100,000
// accounts-ledger rows for the partner summaries. No key ends negative, so
// the close asks no question.
//
// The yardstick is a bare SQLite C-API pass of the close's essential writes
// in one transaction: bench_costing's one-transaction recost, then one
// statement per marked table setting IsSetAcc = 1 on the month's rows.
// Goals on SQLite: the close within 3 times the yardstick, and the peak
// resident memory of the process during the close under 300 MB.
//
// Printed besides: wall and CPU time of the close, the share of each phase
// (as the close reports its progress), and on SQLite the longest stretch
// between two commits before the final transaction (a bound of the longest
// transaction there) and the length of the final transaction.
//
// VELMORA_BENCH_ROWS sets the number of goods-ledger rows (and the
// accounts-ledger rows in proportion). With VELMORA_TEST_PG set the close
// runs on PostgreSQL; the yardstick is always SQLite.
#include "BenchMain.h"
#include "CostingWorld.h"
#include "Engine.h"
#include "Fixture.h"
#include "MonthClose.h"
#include "Schema.h"
#include "TestDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlDriver>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

using namespace costworld;

const QDate kMonth(2024, 1, 1);

QDate monthDate(int i)
{
    return kMonth.addDays(i * 31 / kPerKey);
}

int partnerRows()
{
    return std::max(100, keyCount() * kPerKey / 10);
}

// Customers, suppliers and an account, with the accounts-ledger rows of
// the month: sales on credit and receipts of customers, purchases of
// suppliers.
void buildPartners(const QSqlDatabase& db)
{
    QJsonArray kh, gys;
    for (int i = 0; i < 2000; ++i)
        kh.append(QJsonObject{{"khnum", QStringLiteral("KH%1").arg(i, 5, 10, QLatin1Char('0'))},
                              {"khname", QStringLiteral("客户%1").arg(i)}});
    for (int i = 0; i < 500; ++i)
        gys.append(QJsonObject{{"gysnum", QStringLiteral("SP%1").arg(i, 5, 10, QLatin1Char('0'))},
                               {"gysname", QStringLiteral("供应商%1").arg(i)}});
    Fixture::LoadWorld(
        db, QJsonObject{{"customers", kh},
                        {"suppliers", gys},
                        {"accounts", QJsonArray{QJsonObject{{"Banknum", "B1"},
                                                            {"Bankname", QStringLiteral("基本户")},
                                                            {"QcBankBal", 100000}}}}});
    const QString head = QStringLiteral(
        "INSERT INTO V_BankAllList (Billdate, Billnum, Billtype, billtypenum, Gysnum, Khnum, "
        "banknum, Isgoods, PaySum, GetSum, YhSum, IsYu, IsNoAccount, czy, entmen, indate, "
        "shdate, IsSetAcc) VALUES ");
    const QString row = QStringLiteral("(?,?,?,?,?,?,?,?,?,?,0,0,?,'Admin','Admin',?,?,0)");
    TxGuard tx(db);
    const int n = partnerRows();
    QString sql;
    Binds binds;
    int inBatch = 0;
    auto flush = [&] {
        if (inBatch == 0)
            return;
        MustExec(db, sql, binds);
        sql.clear();
        binds.clear();
        inBatch = 0;
    };
    for (int i = 0; i < n; ++i) {
        const QString date = kMonth.addDays(i % 31).toString(Qt::ISODate);
        const QString stamp = date + QStringLiteral(" 11:00:00");
        const int kind = i % 10; // 0-5 sales, 6-7 receipts, 8-9 purchases
        const double amount = 50 + i % 400;
        const QString khnum = QStringLiteral("KH%1").arg(i % 2000, 5, 10, QLatin1Char('0'));
        const QString gysnum = QStringLiteral("SP%1").arg(i % 500, 5, 10, QLatin1Char('0'));
        Binds v;
        if (kind < 6)
            v = {date,
                 QStringLiteral("XSCK-%1").arg(i),
                 QStringLiteral("销售出库"),
                 QStringLiteral("XSCK"),
                 QString(),
                 khnum,
                 QString(),
                 1,
                 amount,
                 0.0,
                 1};
        else if (kind < 8)
            v = {date,
                 QStringLiteral("XSSK-%1").arg(i),
                 QStringLiteral("收款单"),
                 QStringLiteral("XSSK"),
                 QString(),
                 khnum,
                 QStringLiteral("B1"),
                 0,
                 0.0,
                 amount,
                 0};
        else
            v = {date,
                 QStringLiteral("CGRK-%1").arg(i),
                 QStringLiteral("采购入库"),
                 QStringLiteral("CGRK"),
                 gysnum,
                 QString(),
                 QString(),
                 1,
                 0.0,
                 amount,
                 1};
        v << stamp << stamp;
        sql += (inBatch ? QStringLiteral(",") : head) + row;
        binds << v;
        if (++inBatch == kRowsPerInsert)
            flush();
    }
    flush();
    tx.Commit();
}

// Every stock key in the cost queue.
void queueAll(const QSqlDatabase& db)
{
    MustExec(db,
             QStringLiteral("INSERT INTO Oth_GoodsEdit (goodsnum, cknum, batchnum, indate) "
                            "SELECT Goodsnum, Cknum, batchnum, ? FROM V_Stock"),
             {QStringLiteral("2024-01-31 18:00:00")});
}

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Commits seen on the SQLite handle of the close's connection.
struct CommitWatch
{
    QElapsedTimer clock;
    qint64 last = 0, longest = 0, longestBefore = 0;
    bool on = false;
    static int hook(void* self)
    {
        auto* w = static_cast<CommitWatch*>(self);
        if (w->on) {
            const qint64 now = w->clock.nsecsElapsed();
            w->longest = std::max(w->longest, now - w->last);
            w->last = now;
        }
        return 0;
    }
};

struct Figures
{
    double wall = 0, cpu = 0, peak = 0;
    double phase[6] = {}; // balances, drain, checks, opening rows, summaries, final
    double longestBefore = 0, finalTx = 0;
    bool done = false;
} g_close;
double g_yardstick = 0;

void BM_MonthClose(benchmark::State& state)
{
    Engine::InstallSqlFunctions();
    TestDb t;
    const QSqlDatabase db = DmFrm->ADOConnMain;
    const int keys = keyCount();
    loadWorld(db, keys, monthDate);
    buildPartners(db);
    queueAll(db);

    CommitWatch watch;
    sqlite3* handle = nullptr;
    if (t.backend() == Backend::SQLite) {
        handle = *static_cast<sqlite3* const*>(db.driver()->handle().data());
        sqlite3_commit_hook(handle, &CommitWatch::hook, &watch);
    }
    Engine::CloseQuestions ask;
    ask.confirm = [](const QString&) { return true; };
    QElapsedTimer clock;
    qint64 marks[7] = {};
    int lastPhase = -1;
    ask.progress = [&](const QString&, int percent) {
        static const int starts[] = {0, 5, 10, 20, 30, 80, 100};
        for (int p = 0; p < 7; ++p)
            if (percent == starts[p] && p > lastPhase) {
                marks[p] = clock.nsecsElapsed();
                lastPhase = p;
                if (p == 5) {
                    // The final transaction starts: what came before is
                    // the preparation.
                    watch.longestBefore = watch.longest;
                    watch.last = marks[p];
                }
            }
    };
    for (auto _ : state) {
        ResetPeakMemory();
        const double cpu0 = cpuSeconds();
        clock.start();
        watch.clock = clock;
        watch.on = true;
        const Engine::CloseResult r = Engine::CloseMonth(db, QStringLiteral("Admin"), 2, ask);
        const qint64 end = clock.nsecsElapsed();
        watch.on = false;
        g_close.wall = end / 1e9;
        g_close.cpu = cpuSeconds() - cpu0;
        g_close.peak = PeakMemoryMb();
        g_close.done = r.kind == Engine::CloseResult::Done;
        if (!g_close.done)
            state.SkipWithError(r.message.toUtf8().constData());
        if (lastPhase < 6)
            marks[6] = end;
        for (int p = 0; p < 6; ++p)
            g_close.phase[p] = (marks[p + 1] - marks[p]) / 1e9;
        if (handle) {
            g_close.longestBefore = watch.longestBefore / 1e9;
            g_close.finalTx = (watch.last - marks[5]) / 1e9;
        }
    }
    if (handle)
        sqlite3_commit_hook(handle, nullptr, nullptr);
    state.counters["rows"] = double(keys) * kPerKey;
    state.SetLabel(TestDb::UsingPg() ? "PostgreSQL" : "SQLite");
}

// The yardstick's account set, built as the close's.
void BM_BareSqliteClose(benchmark::State& state)
{
    Engine::InstallSqlFunctions();
    TestDb t{false};
    const QString path = t.root + QStringLiteral("/bare.db");
    QStringList marked;
    buildBareSet(path, [&marked](const QSqlDatabase& db) {
        loadWorld(db, keyCount(), monthDate);
        buildPartners(db);
        QSqlQuery q =
            RunQuery(db, QStringLiteral("SELECT Tabname FROM Sys_Table WHERE MonsJz = 1"));
        while (q.next())
            if (const Schema::Table* tab =
                    Schema::FindTable(Schema::Db::AccountSet, q.value(0).toString()))
                marked << tab->name;
    });
    Bare b;
    sqlite3_open(path.toUtf8().constData(), &b.h);
    b.exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;");
    for (auto _ : state) {
        b.exec("BEGIN IMMEDIATE");
        bareRecost(b, false);
        for (const QString& table : marked)
            b.exec(QStringLiteral("UPDATE %1 SET IsSetAcc = 1 WHERE Billdate >= '2024-01-01' AND "
                                  "Billdate < '2024-02-01'")
                       .arg(table)
                       .toUtf8()
                       .constData());
        b.exec("COMMIT");
    }
    state.counters["marked tables"] = marked.size();
}

} // namespace

BENCHMARK(BM_MonthClose)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_BareSqliteClose)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

int main(int argc, char** argv)
{
    const BenchRun run = RunBenchmarks(argc, argv, {}, RatioRepetitions);
    const auto& f = run.figures;
    g_yardstick = f.count("BM_BareSqliteClose") ? f.at("BM_BareSqliteClose").seconds : 0;
    if (!g_close.done)
        return run.ExitCode();
    const Figures& c = g_close;
    static const char* names[] = {"balances",     "drain",     "checks",
                                  "opening rows", "summaries", "final transaction"};
    std::printf("%d goods-ledger rows, %d accounts-ledger rows (%s): close %.2f s wall, %.2f s "
                "CPU, peak RSS during the close %.0f MB (goal: under 300 MB)\n",
                keyCount() * kPerKey, partnerRows(), TestDb::UsingPg() ? "PostgreSQL" : "SQLite",
                c.wall, c.cpu, c.peak);
    for (int p = 0; p < 6; ++p)
        std::printf("  %-18s %7.2f s  %5.1f %%\n", names[p], c.phase[p],
                    c.wall > 0 ? 100.0 * c.phase[p] / c.wall : 0.0);
    if (c.finalTx > 0 || c.longestBefore > 0)
        std::printf("  longest stretch between two commits before the final transaction %.3f s; "
                    "final transaction %.3f s\n",
                    c.longestBefore, c.finalTx);
    // The ratio sets the medians of the runs side by side; the phases above
    // are those of the last run.
    const double closeMedian = run.Seconds("BM_MonthClose");
    if (g_yardstick > 0 && closeMedian > 0 && !TestDb::UsingPg())
        std::printf("  medians of the runs: close %.2f s, bare SQLite yardstick %.2f s; the close "
                    "takes %.2f times it (goal: at most 3 on SQLite)\n",
                    closeMedian, g_yardstick, closeMedian / g_yardstick);
    return run.ExitCode();
}
