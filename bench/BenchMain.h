#pragma once

// The main of the benchmarks that set the product beside a bare pass: runs
// the registered benchmarks with the console reporter and keeps each one's
// real time and counters, so that main can print their ratio.
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <functional>
#include <map>
#include <string>

struct PassFigures
{
    double seconds = 0;
    std::map<std::string, double> counters;
};

// Keyed by the benchmark function's name ("BM_BareSqlite"). `tearDown` runs
// while the application object still exists: account sets close there.
inline std::map<std::string, PassFigures> RunBenchmarks(int& argc, char** argv,
                                                        const std::function<void()>& tearDown = {})
{
    class Keeper : public benchmark::ConsoleReporter
    {
    public:
        std::map<std::string, PassFigures> figures;
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& r : runs) {
                PassFigures& f = figures[r.run_name.function_name];
                f.seconds = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
                for (const auto& [name, c] : r.counters)
                    f.counters[name] = c.value;
            }
            ConsoleReporter::ReportRuns(runs);
        }
    };
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    Keeper keeper;
    benchmark::RunSpecifiedBenchmarks(&keeper);
    benchmark::Shutdown();
    if (tearDown)
        tearDown();
    return keeper.figures;
}
