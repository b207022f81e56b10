// The business analysis family: the monthly business amounts.
#include "DataSet.h"
#include "MonthSums.h"
#include "ReportEngine.h"

using namespace Reports;

namespace {

QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// The captions of the month-end close's 26 amounts, in its column order.
const char* const kAmountCaptions[] = {
    "采购入库", "受托入库", "采购退货", "销售出库", "委托代销", "销售退货", "其他入库",
    "其他出库", "盘盈",     "盘亏",     "调拨差价", "商品调价", "生产领料", "产品入库",
    "收款",     "付款",     "其他收款", "其他付款", "费用支出", "往来核销", "应付增加",
    "应付减少", "应收增加", "应收减少", "账户增加", "账户减少"};

// One row per month of the range with any business: the month's 26 amounts
// as the month-end close counts them. The range runs from the first day of
// its start month to the last day of its end month; a start after the end
// gives no rows.
void monthRows(const ComputedRun& r, DataSet& out)
{
    const QStringList& names = Engine::MonthBusinessColumnNames();
    QStringList fields{QStringLiteral("Years"), QStringLiteral("Months"), QStringLiteral("Mons")};
    fields += names;
    out.OpenMemory(fields);
    if (!r.conds.sdate.isValid() || !r.conds.edate.isValid() || r.conds.edate < r.conds.sdate)
        return;
    for (const Engine::MonthBusiness& m :
         Engine::MonthBusinessAmounts(r.db, r.conds.sdate, r.conds.edate)) {
        QVariantList row{m.year, m.month, QStringLiteral("%1年%2月").arg(m.year).arg(m.month)};
        for (double a : m.amounts)
            row << a;
        out.AppendRow(row);
    }
}

void addMonthAmounts()
{
    ReportDef d;
    d.key = QStringLiteral("tj_monywje");
    d.title = S("月度业务金额表");
    d.caption = d.title;
    d.objectName = QStringLiteral("TFindTj_MonywjeListfrm");
    d.dateBar = DateBar::Hidden;
    d.compute = monthRows;
    d.groupings = {Grouping{}};
    d.costKey = true;
    d.unsorted = true;
    d.runAtOnce = true;
    d.countText.clear();
    d.printLogs = false;
    d.buttonCaptions = {{QStringLiteral("Bfind"), QString()},
                        {QStringLiteral("Bref"), QString()},
                        {QStringLiteral("BMxSee"), QString()},
                        {QStringLiteral("Bsee"), QString()}};
    std::vector<LayoutCol> cols{{QStringLiteral("Mons"), S("月份"), 90}};
    const QStringList& names = Engine::MonthBusinessColumnNames();
    for (int i = 0; i < names.size(); ++i)
        cols.push_back({names[i], S(kAmountCaptions[i]), 80, true, QStringLiteral("s")});
    d.layouts = {{0, d.title, cols}};
    RegisterReport(d);
}

} // namespace

void RegisterAnalysisReports()
{
    addMonthAmounts();
}
