// Several operators posting for one customer at once: 1, 2, 4 and 8
// clients, each a thread with its own connection, save and approve sales
// deliveries of 20 lines to the one customer (the option "save and
// approve", IsSaveAndSH, on), all at the same moment. The figure is the
// bills per second of all clients together, from the first bill to the
// last client's end; no posting may fail.
//
// On PostgreSQL when VELMORA_TEST_PG is set (the server's own durability
// settings count: run it against a server with fsync and synchronous
// commit on), else on SQLite, whose writers take turns. VELMORA_BENCH_BILLS
// sets the bills of a run, shared among the clients (320 by default). Each
// run gives beside its rate the processor time of this process and, on the
// server, of the clients' server processes, and the load average at its
// end. On the server a sampler looks at the clients' sessions every 2 ms
// (pg_stat_activity) and the program prints, per client count, where their
// time went: running in the server, waiting for a lock or for the log's
// write to disk, or waiting for the client.
#include "BenchMain.h"
#include "Connection.h"
#include "Engine.h"
#include "EngineShop.h"
#include "Fixture.h"
#include "TestDb.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

constexpr int kLines = 20, kGoods = 300, kWarehouses = 5;

int billCount()
{
    const int n = qEnvironmentVariableIntValue("VELMORA_BENCH_BILLS");
    return n > 0 ? n : 320;
}

// Bill i of a run: 20 lines of goods spread over the shop, to the one
// customer.
Engine::Bill makeBill(int i)
{
    Engine::Bill b;
    b.code = QStringLiteral("XSCK");
    b.header = QVariantMap{{"Billdate", "2024-01-05"},
                           {"OutBilltype", "销售出库"},
                           {"OutBilltypenum", 0},
                           {"KhNum", EngineShop::KhNum(0)}};
    for (int j = 0; j < kLines; ++j)
        b.lines.push_back(EngineShop::Line(EngineShop::GoodsNum((i * 7 + j * 3) % kGoods),
                                           EngineShop::CkNum((i + j) % kWarehouses),
                                           1 + (i + j) % 9, 15 + j % 5));
    return b;
}

// Processor seconds of a process of this machine (utime + stime); 0 when
// it cannot be read.
double processSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray s = f.readAll();
    // The fields after the command name, which ends with the last ')'.
    const QList<QByteArray> fields = s.mid(s.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble()) / double(sysconf(_SC_CLK_TCK));
}

double processorSecondsOfThisProcess()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double loadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    return f.open(QIODevice::ReadOnly) ? f.readAll().split(' ').value(0).toDouble() : 0;
}

// The shop, made once for every run; each run posts new bills into it.
struct Shop
{
    std::unique_ptr<TestDb> t;
    int posted = 0; // bills posted so far, so that each run's are new
};
Shop& shop()
{
    static Shop s;
    if (!s.t) {
        Engine::InstallSqlFunctions();
        s.t = std::make_unique<TestDb>();
        Fixture::LoadWorld(DmFrm->ADOConnMain, EngineShop::World(kGoods, kWarehouses, 0, 1));
    }
    return s;
}

// Per client count: each run's figures, and where the clients' server
// sessions were (sample counts by state and wait).
struct RunFigures
{
    double billsPerS, clientCpu, serverCpu, load;
};
std::map<int, std::vector<RunFigures>> g_runs;
std::map<int, std::map<QString, qint64>> g_waits;

template <class Field> double median(const std::vector<RunFigures>& runs, Field field)
{
    std::vector<double> v;
    for (const RunFigures& r : runs)
        v.push_back(field(r));
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void BM_OneCustomer(benchmark::State& state)
{
    const int clients = int(state.range(0));
    Shop& s = shop();
    const bool pg = TestDb::UsingPg();
    const int perClient = std::max(1, billCount() / clients);
    for (auto _ : state) {
        // The bills of this run, made before the clock starts.
        std::vector<std::vector<Engine::Bill>> bills(clients);
        for (int c = 0; c < clients; ++c)
            for (int i = 0; i < perClient; ++i)
                bills[c].push_back(makeBill(s.posted + c * perClient + i));
        s.posted += clients * perClient;
        QSemaphore ready, go;
        std::atomic<bool> stop{false};
        std::vector<QString> failures(clients);
        std::vector<qint64> serverPids(clients, 0);
        std::vector<double> serverSeconds(clients, 0);
        const Engine::Actor who{QStringLiteral("Admin"), {}};
        auto client = [&](int c) {
            const QString name = QStringLiteral("client%1").arg(c);
            QString error;
            if (!Conn::OpenAccountSet(s.t->params, s.t->dbname, name, &error)) {
                failures[c] = error;
                ready.release();
                return;
            }
            {
                const QSqlDatabase db = QSqlDatabase::database(name, false);
                if (pg)
                    serverPids[c] =
                        ScalarOn(db, QStringLiteral("SELECT pg_backend_pid()")).toLongLong();
                ready.release();
                go.acquire();
                for (Engine::Bill& b : bills[c]) {
                    const Engine::Outcome o = Engine::PostBill(db, b, who);
                    if (!o.ok) {
                        failures[c] = o.message;
                        break;
                    }
                }
                // The session's time, read while it still runs: its process
                // ends with the connection, and a client that finishes
                // early would otherwise count nothing.
                if (pg)
                    serverSeconds[c] = processSeconds(serverPids[c]);
            }
            Conn::Close(name);
        };
        std::vector<QThread*> threads;
        for (int c = 0; c < clients; ++c) {
            threads.push_back(QThread::create(client, c));
            threads.back()->start();
        }
        ready.acquire(clients);
        // The sampler looks at the clients' sessions until they are done.
        std::map<QString, qint64> waits;
        QThread* sampler = nullptr;
        if (pg) {
            sampler = QThread::create([&] {
                const QString name = QStringLiteral("sampler");
                QString error;
                if (!Conn::OpenAccountSet(s.t->params, s.t->dbname, name, &error))
                    return;
                {
                    const QSqlDatabase db = QSqlDatabase::database(name, false);
                    QString pids;
                    for (qint64 p : serverPids)
                        pids +=
                            (pids.isEmpty() ? QString() : QStringLiteral(",")) + QString::number(p);
                    while (!stop.load()) {
                        QSqlQuery q =
                            RunQuery(db,
                                     QStringLiteral("SELECT state, COALESCE(wait_event_type, ''), "
                                                    "COALESCE(wait_event, '') FROM "
                                                    "pg_stat_activity WHERE pid = ANY(CAST(? AS "
                                                    "int[]))"),
                                     {QStringLiteral("{") + pids + QStringLiteral("}")});
                        while (q.next()) {
                            const QString st = q.value(0).toString();
                            const QString type = q.value(1).toString();
                            QString what;
                            if (st == QLatin1String("active"))
                                what = type.isEmpty()
                                           ? QStringLiteral("running in the server")
                                           : type + QLatin1Char(':') + q.value(2).toString();
                            else if (st == QLatin1String("idle in transaction"))
                                what = QStringLiteral("client, inside its transaction");
                            else
                                what = QStringLiteral("client, between transactions");
                            ++waits[what];
                        }
                        q.finish();
                        QThread::usleep(2000);
                    }
                }
                Conn::Close(name);
            });
            sampler->start();
        }
        double serverBefore = 0;
        for (qint64 p : serverPids)
            serverBefore += processSeconds(p);
        const double cpuBefore = processorSecondsOfThisProcess();
        QElapsedTimer clock;
        clock.start();
        go.release(clients);
        for (QThread* t : threads)
            t->wait();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const double cpu = processorSecondsOfThisProcess() - cpuBefore;
        double server = -serverBefore;
        for (double t : serverSeconds)
            server += t;
        stop = true;
        if (sampler) {
            sampler->wait();
            delete sampler;
        }
        for (QThread* t : threads)
            delete t;
        state.SetIterationTime(seconds);
        for (const QString& f : failures)
            if (!f.isEmpty()) {
                state.SkipWithError(qPrintable(f));
                return;
            }
        state.counters["bills_per_s"] = double(clients * perClient) / seconds;
        state.counters["client_cpu_s"] = cpu;
        if (pg)
            state.counters["server_cpu_s"] = server;
        state.counters["load"] = loadAverage();
        g_runs[clients].push_back(
            {double(clients * perClient) / seconds, cpu, server, state.counters["load"]});
        for (const auto& [what, n] : waits)
            g_waits[clients][what] += n;
    }
    state.SetLabel(pg ? "PostgreSQL" : "SQLite");
}

} // namespace

BENCHMARK(BM_OneCustomer)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseManualTime();

int main(int argc, char** argv)
{
    QString settings;
    const BenchRun run = RunBenchmarks(
        argc, argv,
        [&] {
            Shop& s = shop();
            if (TestDb::UsingPg())
                settings = ScalarOn(DmFrm->ADOConnMain,
                                    QStringLiteral("SELECT string_agg(name || '=' || setting, ', ' "
                                                   "ORDER BY name) FROM pg_settings WHERE name IN "
                                                   "('fsync', 'synchronous_commit', "
                                                   "'full_page_writes')"))
                               .toString();
            s.t.reset();
        },
        RatioRepetitions);
    // The medians of each client count's runs, and where the time went.
    if (!settings.isEmpty())
        std::printf("server: %s\n", qPrintable(settings));
    std::printf("clients  bills/s  client cpu s  server cpu s  load  (medians of %zu runs)\n",
                g_runs.empty() ? size_t(0) : g_runs.begin()->second.size());
    for (const auto& [clients, runs] : g_runs)
        std::printf("%7d  %7.1f  %12.2f  %12.2f  %4.2f\n", clients,
                    median(runs, [](const RunFigures& r) { return r.billsPerS; }),
                    median(runs, [](const RunFigures& r) { return r.clientCpu; }),
                    median(runs, [](const RunFigures& r) { return r.serverCpu; }),
                    median(runs, [](const RunFigures& r) { return r.load; }));
    if (g_runs.count(1) && g_runs.count(4)) {
        auto rate = [](const RunFigures& r) { return r.billsPerS; };
        std::printf("4 clients post %.2f times what one client posts (goal: more than 1.5)\n",
                    median(g_runs[4], rate) / median(g_runs[1], rate));
    }
    for (const auto& [clients, waits] : g_waits) {
        qint64 total = 0;
        for (const auto& [what, n] : waits)
            total += n;
        std::printf("%d client(s), where the sessions were (%lld samples):\n", clients,
                    (long long)total);
        for (const auto& [what, n] : waits)
            std::printf("  %5.1f%%  %s\n", 100.0 * double(n) / double(total), qPrintable(what));
    }
    return run.ExitCode();
}
