#pragma once

// The main of the benchmarks that set the product beside a bare pass: runs
// the registered benchmarks with the console reporter and keeps each one's
// real time and counters (the median of its repetitions when repeated), so
// that main can print their ratio. Run-to-run noise is large on a shared
// machine: ratio benchmarks repeat five times (kRatioRepetitions).
#include <QCoreApplication>
#include <benchmark/benchmark.h>
#include <map>
#include <string>

inline constexpr int kRatioRepetitions = 5;

struct PassFigures
{
    double seconds = 0;
    std::map<std::string, double> counters;
};

// Keyed by the benchmark function's name ("BM_BareSqlite").
inline std::map<std::string, PassFigures> RunBenchmarks(int& argc, char** argv)
{
    class Keeper : public benchmark::ConsoleReporter
    {
    public:
        std::map<std::string, PassFigures> figures;
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const Run& r : runs) {
                // Repeated benchmarks: the median of the repetitions is the
                // figure (it comes after them); mean and spread are shown only.
                if (r.run_type == Run::RT_Aggregate && r.aggregate_name != "median")
                    continue;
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
    return keeper.figures;
}
