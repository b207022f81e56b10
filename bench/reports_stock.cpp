// The stock family and the bill query centre in bench_reports: the whole
// year, the heaviest grouping or mode, the busiest goods for its ledger.
#include "Dm.h"
#include "ReportBench.h"

namespace {

void batches(const QSqlDatabase&, Reports::ConditionSet& c)
{
    c.checks[QStringLiteral("IsBatchList")] = true;
    c.checks[QStringLiteral("IsStopSee")] = true;
}

const ReportBenchEntry kStock({
    {QStringLiteral("bill_alllist"), 0, {}},
    {QStringLiteral("ck_jsstock"), 0, batches},
    {QStringLiteral("ck_goodsiohz"), 0, {}},
    {QStringLiteral("ck_ywiohz"), 0, {}},
    {QStringLiteral("ck_jsstockfb"), 0, batches},
    {QStringLiteral("ck_goodsiomx"), 0,
     [](const QSqlDatabase& db, Reports::ConditionSet& c) {
         c.goods.code = ScalarOn(db, QStringLiteral("SELECT goodsnum FROM V_GoodsAllList GROUP BY "
                                                    "goodsnum ORDER BY COUNT(*) DESC LIMIT 1"))
                            .toString();
     }},
    {QStringLiteral("ck_othout"), 0, {}},
    {QStringLiteral("ck_othin"), 0, {}},
    {QStringLiteral("ck_db"), 0, {}},
    {QStringLiteral("ck_pd"), 0, {}},
    {QStringLiteral("ck_tj"), 0, {}},
    {QStringLiteral("ck_makeout"), 0, {}},
    {QStringLiteral("ck_makein"), 0, {}},
    {QStringLiteral("ck_zzcx"), 0, {}},
});

} // namespace
