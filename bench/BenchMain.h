#pragma once

// What every benchmark's main shares: runs the registered benchmarks with
// the console reporter, keeps each one's real time and counters (so that
// main can print a ratio), and turns a failed run or an escaped error into
// a non-zero exit, so that a figure is never printed over statements that
// did not run.
#include "TestDb.h"

#include <QCoreApplication>
#include <QFile>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct PassFigures
{
    double seconds = 0;    // wall time
    double cpuSeconds = 0; // processor time of this process
    std::map<std::string, double> counters;
};

// Figures keyed by the benchmark function's name ("BM_BareSqlite"). Run
// with repetitions, a benchmark's figures are the median of its runs.
struct BenchRun
{
    std::map<std::string, PassFigures> figures;
    bool failed = false;
    int ExitCode() const { return failed ? 1 : 0; }
    const PassFigures* find(const std::string& name) const
    {
        const auto it = figures.find(name);
        return it == figures.end() ? nullptr : &it->second;
    }
    double Seconds(const std::string& name) const
    {
        const PassFigures* f = find(name);
        return f ? f->seconds : 0;
    }
    double Counter(const std::string& name, const std::string& counter) const
    {
        const PassFigures* f = find(name);
        if (!f)
            return 0;
        const auto it = f->counters.find(counter);
        return it == f->counters.end() ? 0 : it->second;
    }
};

// The peak resident memory from now on: Linux resets the high-water mark
// when asked.
inline void ResetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
inline double PeakMemoryMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Run-to-run noise on a shared machine is far larger than the differences
// a ratio goal is about: a benchmark that sets two passes beside each other
// runs each of them this many times and compares the medians.
inline constexpr int RatioRepetitions = 5;

// Gives `--benchmark_repetitions=n` unless the command line names a number
// of repetitions itself (the sanitizer run asks for fewer), and runs the
// passes' repetitions interleaved in random order unless the command line
// chooses: the machine's speed drifts over minutes, and passes run one
// after the other would each meet another speed. Call before
// benchmark::Initialize.
inline void DefaultRepetitions(int& argc, char**& argv, int n)
{
    static std::vector<char*> args;
    static std::string repetitions, interleaved = "--benchmark_enable_random_interleaving=true";
    const auto given = [&](const char* flag) {
        for (int i = 1; i < argc; ++i)
            if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0)
                return true;
        return false;
    };
    args.assign(argv, argv + argc);
    if (!given("--benchmark_repetitions")) {
        repetitions = "--benchmark_repetitions=" + std::to_string(n);
        args.push_back(repetitions.data());
    }
    if (!given("--benchmark_enable_random_interleaving"))
        args.push_back(interleaved.data());
    args.push_back(nullptr);
    argc = int(args.size()) - 1;
    argv = args.data();
}

// Runs the registered benchmarks (benchmark::Initialize done, the
// application object alive). An error escaping a benchmark (DbError) ends
// the run with its message; `tearDown` runs while the application object
// still exists, so account sets close there.
inline BenchRun RunRegistered(const std::function<void()>& tearDown = {})
{
    class Keeper : public benchmark::ConsoleReporter
    {
    public:
        BenchRun run;
        std::map<std::string, bool> median;
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& r : runs) {
                if (r.error_occurred) {
                    run.failed = true;
                    continue;
                }
                const std::string name = r.run_name.function_name;
                const bool isMedian =
                    r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
                // A single run counts until its median comes; other
                // aggregates (mean, stddev) are only shown.
                if (r.run_type == Run::RT_Aggregate && !isMedian)
                    continue;
                if (!isMedian && median[name])
                    continue;
                median[name] = median[name] || isMedian;
                PassFigures& f = run.figures[name];
                f.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
                f.cpuSeconds =
                    r.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
                for (const auto& [counter, c] : r.counters)
                    f.counters[counter] = c.value;
            }
            ConsoleReporter::ReportRuns(runs);
        }
    };
    Keeper keeper;
    try {
        benchmark::RunSpecifiedBenchmarks(&keeper);
    } catch (const std::exception& e) {
        std::fflush(stdout);
        std::fprintf(stderr, "benchmark stopped: %s\n", e.what());
        keeper.run.failed = true;
    }
    benchmark::Shutdown();
    if (tearDown)
        tearDown();
    if (keeper.run.failed)
        std::fprintf(stderr, "a benchmark failed: its figures mean nothing\n");
    return keeper.run;
}

// The main of a benchmark without windows: an application object, the
// flags, the run. `repetitions` is the default number of runs of each
// benchmark (RatioRepetitions for a ratio goal).
inline BenchRun RunBenchmarks(int& argc, char** argv, const std::function<void()>& tearDown = {},
                              int repetitions = 1)
{
    if (repetitions > 1)
        DefaultRepetitions(argc, argv, repetitions);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    return RunRegistered(tearDown);
}
