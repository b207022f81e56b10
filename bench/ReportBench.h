#pragma once

// Entries of bench_reports: each report family lists its reports in a file
// of its own (bench/reports_<family>.cpp) with a static ReportBenchEntry,
// so that nobody edits a central list.

#include "ReportConditions.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

struct ReportBench
{
    QString key;
    int grouping = 0; // the heaviest grouping or mode
    // Fills conditions beyond the whole year (e.g. the busiest goods).
    std::function<void(const QSqlDatabase&, Reports::ConditionSet&)> setup;
};

std::vector<ReportBench>& ReportBenches();

struct ReportBenchEntry
{
    explicit ReportBenchEntry(std::vector<ReportBench> entries)
    {
        for (ReportBench& e : entries)
            ReportBenches().push_back(std::move(e));
    }
};
