// The trade family in bench_reports: the whole year, each summary by goods
// (the grouping with the most rows), the ranking by goods, and the price
// walk of the goods with the most receipts.
#include "Dm.h"
#include "ReportBench.h"

namespace {

const ReportBenchEntry kTrade({
    {QStringLiteral("xs_outmx"), 0, {}},
    {QStringLiteral("xs_outhz"), 0, {}},
    {QStringLiteral("xs_outbackmx"), 0, {}},
    {QStringLiteral("xs_outbackhz"), 0, {}},
    {QStringLiteral("xs_outddmx"), 0, {}},
    {QStringLiteral("xs_outddhz"), 0, {}},
    {QStringLiteral("xs_outddzx"), 0, {}},
    {QStringLiteral("xs_outwtmx"), 0, {}},
    {QStringLiteral("xs_outwthz"), 0, {}},
    {QStringLiteral("xs_outphb"), 0, {}},
    {QStringLiteral("xs_outsklist"), 0, {}},
    {QStringLiteral("xs_mlmx"), 0, {}},
    {QStringLiteral("xs_mlhz"), 0, {}},
    {QStringLiteral("xs_ygyj"), 0, {}},
    {QStringLiteral("cg_inddmx"), 0, {}},
    {QStringLiteral("cg_inddhz"), 0, {}},
    {QStringLiteral("cg_inddzx"), 0, {}},
    {QStringLiteral("cg_inmx"), 0, {}},
    {QStringLiteral("cg_inhz"), 0, {}},
    {QStringLiteral("cg_inbackmx"), 0, {}},
    {QStringLiteral("cg_inbackhz"), 0, {}},
    {QStringLiteral("cg_stmx"), 0, {}},
    {QStringLiteral("cg_sthz"), 0, {}},
    {QStringLiteral("cg_cgfklist"), 0, {}},
    {QStringLiteral("cg_jgfxlist"), 0,
     [](const QSqlDatabase& db, Reports::ConditionSet& c) {
         c.goods.code =
             ScalarOn(db, QStringLiteral("SELECT goodsnum FROM V_GoodsAllList WHERE billtypenum ="
                                         " 'CGRK' GROUP BY goodsnum ORDER BY COUNT(*) DESC"
                                         " LIMIT 1"))
                 .toString();
         c.goods.text = c.goods.code;
     }},
});

} // namespace
