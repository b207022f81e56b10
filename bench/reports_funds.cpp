// The funds family in bench_reports: the whole year; the ledgers and the
// statements of the busiest customer, supplier and account.
#include "Dm.h"
#include "ReportBench.h"

namespace {

// Returns the value of column that occurs in the most V_BankAllList rows, leaving out nulls and
// blanks. Which value wins a tie is up to the database. The zj_bankmx setup treats an empty result
// as a set with no money rows.
QString busiest(const QSqlDatabase& db, const char* column)
{
    // The column comes from the fixed list below.
    return ScalarOn(db, QStringLiteral("SELECT %1 FROM V_BankAllList WHERE %1 IS NOT NULL AND "
                                       "%1 <> '' GROUP BY %1 ORDER BY COUNT(*) DESC LIMIT 1")
                            .arg(QLatin1String(column)))
        .toString();
}

// Sets the customer condition to the busiest customer code.
void customer(const QSqlDatabase& db, Reports::ConditionSet& c)
{
    c.kh.code = busiest(db, "Khnum");
}

void supplier(const QSqlDatabase& db, Reports::ConditionSet& c)
{
    c.gys.code = busiest(db, "Gysnum");
    // Besides the supplier code, this calls SetList(0, 1), which the customer setup does not.
    c.SetList(0, 1);
}

// Each entry holds a report key, a number and an optional setup; {} runs the report with its
// default conditions. zj_wldz appears twice, with 0 and with 2, once with the customer setup and
// once with the supplier setup.
const ReportBenchEntry kFunds({
    {QStringLiteral("zj_yskhz"), 0, {}},
    {QStringLiteral("zj_yfkhz"), 0, {}},
    {QStringLiteral("zj_yskmx"), 0, customer},
    {QStringLiteral("zj_yfkmx"), 0,
     [](const QSqlDatabase& db, Reports::ConditionSet& c) { c.gys.code = busiest(db, "Gysnum"); }},
    {QStringLiteral("zj_bankmx"), 0,
     [](const QSqlDatabase& db, Reports::ConditionSet& c) {
         c.bank.code = busiest(db, "banknum");
         if (c.bank.code.isEmpty()) // a set without money rows: its first account
             c.bank.code = ScalarOn(db, QStringLiteral("SELECT Banknum FROM Z_Bank ORDER BY "
                                                       "Banknum LIMIT 1"))
                               .toString();
     }},
    {QStringLiteral("zj_bankhz"), 0, {}},
    {QStringLiteral("zj_get"), 0, {}},
    {QStringLiteral("zj_pay"), 0, {}},
    {QStringLiteral("zj_iomx"), 0, {}},
    {QStringLiteral("zj_wldz"), 0,
     [](const QSqlDatabase& db, Reports::ConditionSet& c) {
         // Reuses the customer setup and also turns on the goodsMx check.
         customer(db, c);
         c.checks[QStringLiteral("goodsMx")] = true;
     }},
    {QStringLiteral("zj_wldz"), 2,
     [](const QSqlDatabase& db, Reports::ConditionSet& c) {
         supplier(db, c);
         c.checks[QStringLiteral("goodsMx")] = true;
     }},
    {QStringLiteral("zj_othio"), 0, {}},
    {QStringLiteral("zj_zjdb"), 0, {}},
    {QStringLiteral("zj_hx"), 0, {}},
    {QStringLiteral("zj_cwtz"), 0, {}},
    {QStringLiteral("zj_faremx"), 0, {}},
    {QStringLiteral("zj_farehz"), 1, {}},
    {QStringLiteral("tj_monywje"), 0, {}},
    {QStringLiteral("tj_monxstj"), 0, {}},
    {QStringLiteral("tj_yearxstj"), 0, {}},
    {QStringLiteral("tj_monjyzk"), 0, {}},
    {QStringLiteral("tj_jyzk"), 0, {}},
    {QStringLiteral("tj_zcfz"), 0, {}},
});

} // namespace
