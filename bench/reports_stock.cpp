// The stock family and the bill query centre in bench_reports.
#include "ReportBench.h"

namespace {
const ReportBenchEntry kStock({
    {QStringLiteral("bill_alllist"), 0, {}},
});
} // namespace
