// The business analysis family: the daily and monthly sales statistics, the
// monthly business amounts and operating condition, and the two itemised
// statements.
#include "DataSet.h"
#include "Dm.h"
#include "FundsCommon.h"
#include "MonthSums.h"
#include "PubState.h"
#include "ReportEngine.h"
#include "SqlDialect.h"
#include "Statements.h"

#include <QMap>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>

using namespace Reports;

namespace {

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

// A statement of a year and a span of its months, one row per month with
// business, with the year-and-month bar of its window and running when
// opened.
ReportDef yearMonthDef(const ReportNames& names, ComputeFn rows)
{
    ReportDef d = ReportDef::Named(names);
    d.dateBar = DateBar::YearMonths;
    d.compute = std::move(rows);
    d.groupings = {Grouping{}};
    d.costKey = true;
    d.runAtOnce = true;
    d.buttonCaptions = {{QStringLiteral("Bfind"), QString()},
                        {QStringLiteral("Bref"), QString()},
                        {QStringLiteral("BMxSee"), QString()},
                        {QStringLiteral("Bsee"), QString()}};
    return d;
}

void addMonthAmounts()
{
    ReportDef d = yearMonthDef(
        {.key = "tj_monywje", .title = "月度业务金额表", .object = "TFindTj_MonywjeListfrm"},
        monthRows);
    d.unsorted = true;
    d.countText.clear();
    d.printLogs = false;
    std::vector<LayoutCol> cols{{QStringLiteral("Mons"), S("月份"), 90}};
    const QStringList& names = Engine::MonthBusinessColumnNames();
    for (int i = 0; i < names.size(); ++i)
        cols.push_back({.field = names[i],
                        .caption = S(kAmountCaptions[i]),
                        .sum = true,
                        .dian = QStringLiteral("s")});
    d.layouts = {{0, d.title, cols}};
    RegisterReport(d);
}

// ---- Daily and monthly sales statistics ----

// Approved sales delivery lines (every sub-type: a consignment settlement is
// a sale) beside approved sales return lines, each with the columns the
// boxes bind to and its quantity, amount and cost in its own three columns.
// The names of partner, goods, warehouse, salesperson and department are
// joined only when a box binds to one of them: a year's lines are read
// with their headers alone otherwise.
SourceSql salesLines(const ReportDef& self, const ConditionSet& c, int grouping, Backend be)
{
    const QString ym = Dialect::YearMonth(be, QStringLiteral("Billdate"));
    const QString boxes = FilterParts(self, grouping, c, be).where;
    const QString out = SourceWithoutNames(QStringLiteral("Q_GoodsOutList"), boxes, be);
    const QString back = SourceWithoutNames(QStringLiteral("Q_GoodsOutbackList"), boxes, be);
    // Both branches alike: with the names when either needs them.
    const bool named = !out.startsWith(QLatin1Char('(')) || !back.startsWith(QLatin1Char('('));
    const QString nameCols =
        named
            ? QStringLiteral(", khname, khsortnum, goodsname, goodssortnum, ckname, Ygname, Bmname")
            : QString();
    // The line's own codes only when a box binds to them: the amounts alone
    // are read from the lines' index.
    QString lineCols;
    for (const char* col : {"goodsnum", "cknum"}) {
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QLatin1String(col)),
                                      QRegularExpression::CaseInsensitiveOption);
        if (named || word.match(boxes).hasMatch())
            lineCols += QStringLiteral(", ") + QLatin1String(col);
    }
    auto branch = [&](const char* view, bool sales) {
        static const char* const own[] = {"COALESCE(basicquan, 0)", "COALESCE(Unitsum, 0)",
                                          "COALESCE(cbsum, 0)"};
        static const char* const names[] = {"xsq", "xss", "xsc", "bq", "bs", "bc"};
        QStringList values;
        for (int i = 0; i < 6; ++i)
            values << QStringLiteral("%1 AS %2")
                          .arg((i < 3) == sales ? QLatin1String(own[i % 3]) : QLatin1String("0"),
                               QLatin1String(names[i]));
        return QStringLiteral("SELECT Billdate, %1 AS ym, khnum, Ygnum, Bmnum, Czy, Entmen, "
                              "%2%3 FROM %4 v WHERE IsSh = 1")
            .arg(ym, values.join(QStringLiteral(", ")), lineCols + nameCols,
                 named ? QLatin1String(view) : (sales ? out : back));
    };
    return {branch("Q_GoodsOutList", true) + QStringLiteral(" UNION ALL ") +
                branch("Q_GoodsOutbackList", false),
            {}};
}
void addSalesStatistics()
{
    const QString sums = QStringLiteral(
        "SUM(xsq) AS xsquan, SUM(xss) AS xssum, SUM(xsc) AS xscbsum, SUM(bq) AS backquan,"
        " SUM(bs) AS backsum, SUM(bc) AS backcbsum, SUM(xss) - SUM(bs) AS sjsum,"
        " SUM(xsc) - SUM(bc) AS sjcbsum, CASE WHEN SUM(xsc) - SUM(bc) < 0 THEN 0"
        " ELSE (SUM(xss) - SUM(bs)) - (SUM(xsc) - SUM(bc)) END AS lrsum");
    const std::vector<LayoutCol> amounts{{.field = QStringLiteral("xsquan"),
                                          .caption = S("销售数量"),
                                          .width = 70,
                                          .sum = true,
                                          .dian = QStringLiteral("q")},
                                         {.field = QStringLiteral("xssum"),
                                          .caption = S("销售金额"),
                                          .sum = true,
                                          .dian = QStringLiteral("s")},
                                         {.field = QStringLiteral("xscbsum"),
                                          .caption = S("销售成本"),
                                          .sum = true,
                                          .dian = QStringLiteral("s")},
                                         {.field = QStringLiteral("backquan"),
                                          .caption = S("退货数量"),
                                          .width = 70,
                                          .sum = true,
                                          .dian = QStringLiteral("q")},
                                         {.field = QStringLiteral("backsum"),
                                          .caption = S("退货金额"),
                                          .sum = true,
                                          .dian = QStringLiteral("s")},
                                         {.field = QStringLiteral("backcbsum"),
                                          .caption = S("退货成本"),
                                          .sum = true,
                                          .dian = QStringLiteral("s")},
                                         {.field = QStringLiteral("sjsum"),
                                          .caption = S("实际销售金额"),
                                          .width = 90,
                                          .sum = true,
                                          .dian = QStringLiteral("s")},
                                         {.field = QStringLiteral("sjcbsum"),
                                          .caption = S("实际销售成本"),
                                          .width = 90,
                                          .sum = true,
                                          .dian = QStringLiteral("s")},
                                         {.field = QStringLiteral("lrsum"),
                                          .caption = S("毛利"),
                                          .sum = true,
                                          .dian = QStringLiteral("s")}};
    for (const bool monthly : {false, true}) {
        ReportDef d =
            ReportDef::Named(monthly ? ReportNames{.key = "tj_yearxstj",
                                                   .title = "月度销售统计表",
                                                   .object = "TFindTj_YearXSTJListfrm",
                                                   .dialogCaption = "月度销售统计查询条件选择",
                                                   .dialogObject = "TFindTj_YearXSTJCondfrm"}
                                     : ReportNames{.key = "tj_monxstj",
                                                   .title = "日销售统计表",
                                                   .caption = "日销售统计查询表",
                                                   .object = "TFindTj_MonXSTJListfrm",
                                                   .dialogCaption = "日销售统计查询条件选择",
                                                   .dialogObject = "TFindTj_MonXSTJCondfrm"});
        d.sourceFn = [key = d.key](const ConditionSet& c, int grouping, Backend be) {
            return salesLines(*FindReport(key), c, grouping, be);
        };
        d.alias = QStringLiteral("A");
        d.wholeRead = true;
        for (Box b :
             {Box::Kh, Box::Goods, Box::Ck, Box::Yg, Box::Bm, Box::Czy, Box::Entmen, Box::Dates})
            d.filters.push_back(Filter::Std(b));
        if (monthly)
            d.dateBar = DateBar::YearMonths;
        Grouping g;
        if (monthly) {
            g.groupBy = QStringLiteral("ym");
            g.select = QStringLiteral("CAST(SUBSTR(ym, 1, 4) AS INTEGER) AS years, "
                                      "CAST(SUBSTR(ym, 6, 2) AS INTEGER) AS Yues, ") +
                       sums;
            g.orderBy = QStringLiteral("ym");
        } else {
            g.groupBy = QStringLiteral("Billdate");
            g.select = QStringLiteral("Billdate, ") + sums;
            g.orderBy = QStringLiteral("Billdate");
        }
        d.groupings = {g};
        d.costKey = true;
        d.detail = false;
        d.countText.clear();
        d.buttonCaptions = {{QStringLiteral("BMxSee"), QString()}};
        std::vector<LayoutCol> cols;
        if (monthly) {
            cols.push_back({QStringLiteral("years"), S("年份"), 50});
            cols.push_back({QStringLiteral("Yues"), S("月份"), 40});
        } else {
            cols.push_back({QStringLiteral("Billdate"), S("日期"), 80});
        }
        cols.insert(cols.end(), amounts.begin(), amounts.end());
        d.layouts = {{0, d.title, cols}};
        RegisterReport(d);
    }
}

// ---- Monthly operating condition ----

// Half away from zero, as the database's Round.
double roundAway(double v, int n)
{
    const double p = std::pow(10.0, n);
    return std::round(v * p) / p;
}

// The sums of one month: the goods ledger's and the accounts ledger's rows
// by the kind their bill number starts with (the month-end close's price
// adjustment rows, "SPTJ-月结自动生成", count as price adjustments).
enum OperatingSum {
    Xssr,
    Xscb,
    Qtrk,
    Sptj,
    Ckdb,
    Ckpd,
    Pdout,
    Qtck, // goods ledger
    OthGet,
    Sfin,
    Sfout,
    Zjin,
    Zjout,
    OthPay,
    Fare, // accounts ledger
    OperatingSums
};

void operatingRows(const ComputedRun& r, DataSet& out)
{
    out.OpenMemory({QStringLiteral("Years"), QStringLiteral("Months"), QStringLiteral("xssr"),
                    QStringLiteral("xscb"), QStringLiteral("lr"), QStringLiteral("ckin"),
                    QStringLiteral("ckout"), QStringLiteral("othget"), QStringLiteral("othpay"),
                    QStringLiteral("cwin"), QStringLiteral("cwout"), QStringLiteral("fareout"),
                    QStringLiteral("Allin"), QStringLiteral("Allout")});
    const QDate from = r.conds.sdate, to = r.conds.edate;
    if (!from.isValid() || !to.isValid() || to < from)
        return;
    // Each ledger summed by kind and day, the kinds spread into the sums
    // here: a condition per sum and row would cost far more than the sums.
    // A row's kind is the type code its bill number starts with. A bill's
    // rows carry that code as their type, read by day from an index that
    // carries the amounts; the month-end close's price adjustments carry no
    // type, and are grouped by the start of their number.
    const QString kinds = QStringLiteral("'XSCK', 'XSTH', 'QTRK', 'SPTJ', 'CKDB', 'CKPD', 'QTCK'");
    const QString goodsSums =
        QStringLiteral("Billdate, SUM(Outsum), SUM(insum), SUM(Outcbsum), SUM(incbsum)");
    // PostgreSQL groups its case-blind codes slowly (each comparison folds
    // both sides to lower case): there the type is grouped by its bytes,
    // and the kinds, upper-cased here, put together below. There too the
    // test that the number starts with the type is grouped on, its rows
    // dropped here: as a condition it hid from the planner how many rows
    // pass it, and a year's rows were sorted on disk rather than summed in
    // memory.
    const bool pg = Dialect::Of(r.db) == Backend::PostgreSQL;
    const QString type = pg ? QStringLiteral("CAST(billtypenum AS TEXT) COLLATE \"C\"")
                            : QStringLiteral("billtypenum");
    const QString ownType = QStringLiteral("SUBSTR(Billnum, 1, 4) = billtypenum");
    const QString goods =
        QStringLiteral(
            "SELECT %3, %1, 0, %4 FROM V_GoodsAllList WHERE billtypenum IN (%2)%5"
            " AND Billdate >= ? AND Billdate <= ? GROUP BY %3, Billdate%6 UNION ALL"
            " SELECT SUBSTR(Billnum, 1, 4), %1, 1, 1 = 1 FROM V_GoodsAllList WHERE billtypenum = ''"
            " AND SUBSTR(Billnum, 1, 4) IN (%2) AND Billdate >= ? AND Billdate <= ?"
            " GROUP BY SUBSTR(Billnum, 1, 4), Billdate")
            .arg(goodsSums, kinds, type, pg ? ownType : QStringLiteral("1 = 1"),
                 pg ? QString() : QStringLiteral(" AND ") + ownType,
                 pg ? QStringLiteral(", 8") : QString());
    const QString money = QStringLiteral(
        "SELECT SUBSTR(Billnum, 1, 4), Billdate, SUM(GetSum), SUM(PaySum), 0, 1 = 1"
        " FROM V_BankAllList"
        " WHERE SUBSTR(Billnum, 1, 4) IN ('QTSK', 'YSTZ', 'YFTZ', 'ZJTZ', 'QTFK', 'FARE')"
        " AND Billdate >= ? AND Billdate <= ? GROUP BY SUBSTR(Billnum, 1, 4), Billdate");
    // Each statement's columns: the kind, the day, the sums, the branch of
    // the statement and whether the row counts. The rows are added in the
    // order of branch, kind and day, whatever order they come in: the
    // months' sums are then the same however the server grouped them.
    struct Row
    {
        int branch;
        QString kind;
        QDate day;
        std::array<double, 4> sums;
    };
    QMap<QString, std::array<double, OperatingSums>> months;
    auto read = [&](const QString& sql, const Binds& binds, int nSums,
                    const std::function<void(const QString& kind, const Row& row,
                                             std::array<double, OperatingSums>& m)>& add) {
        std::vector<Row> rows;
        QSqlQuery q = RunQuery(r.db, sql, binds);
        while (q.next()) {
            if (!q.value(nSums + 3).toBool())
                continue;
            Row row{q.value(nSums + 2).toInt(), q.value(0).toString(), q.value(1).toDate(), {}};
            for (int i = 0; i < nSums; ++i)
                row.sums[size_t(i)] = q.value(2 + i).toDouble();
            rows.push_back(row);
        }
        q.finish();
        std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
            return std::tie(a.branch, a.kind, a.day) < std::tie(b.branch, b.kind, b.day);
        });
        for (const Row& row : rows)
            add(row.kind.trimmed().toUpper(), row,
                months[row.day.toString(QStringLiteral("yyyy-MM"))]);
    };
    read(goods, {from, to, from, to}, 4, [](const QString& k, const Row& row, auto& m) {
        const double out = row.sums[0], in = row.sums[1];
        const double outCost = row.sums[2], inCost = row.sums[3];
        if (k == QLatin1String("XSCK") || k == QLatin1String("XSTH")) {
            m[Xssr] += out - in;
            m[Xscb] += outCost - inCost;
        } else if (k == QLatin1String("QTRK")) {
            m[Qtrk] += inCost;
        } else if (k == QLatin1String("SPTJ")) {
            m[Sptj] += inCost;
        } else if (k == QLatin1String("CKDB")) {
            m[Ckdb] += inCost - outCost;
        } else if (k == QLatin1String("CKPD")) {
            m[Ckpd] += inCost;
            m[Pdout] += outCost;
        } else if (k == QLatin1String("QTCK")) {
            m[Qtck] += outCost;
        }
    });
    read(money, {from, to}, 2, [](const QString& k, const Row& row, auto& m) {
        const double get = row.sums[0], pay = row.sums[1];
        if (k == QLatin1String("QTSK")) {
            m[OthGet] += get;
        } else if (k == QLatin1String("YSTZ") || k == QLatin1String("YFTZ")) {
            m[Sfin] += pay;
            m[Sfout] += get;
        } else if (k == QLatin1String("ZJTZ")) {
            m[Zjin] += get;
            m[Zjout] += pay;
        } else if (k == QLatin1String("QTFK")) {
            m[OthPay] += pay;
        } else if (k == QLatin1String("FARE")) {
            m[Fare] += pay;
        }
    });
    const int n = PubState.SumDian;
    for (auto it = months.cbegin(); it != months.cend(); ++it) {
        const auto& v = it.value();
        auto R = [n](double x) { return roundAway(x, n); };
        out.AppendRow(
            {it.key().left(4).toInt(), it.key().mid(5, 2).toInt(), R(v[Xssr]), R(v[Xscb]),
             R(v[Xssr] - v[Xscb]), R(v[Qtrk] + v[Sptj] + v[Ckdb] + v[Ckpd]), R(v[Qtck] + v[Pdout]),
             R(v[OthGet]), R(v[OthPay]), R(v[Sfin] + v[Zjin]), R(v[Sfout] + v[Zjout]), R(v[Fare]),
             R(v[Xssr] + v[Qtrk] + v[Sptj] + v[Ckdb] + v[Ckpd] + v[OthGet] + v[Sfin] + v[Zjin]),
             R(v[Xscb] + v[Qtck] + v[Pdout] + v[OthPay] + v[Fare])});
    }
}

void addMonthOperating()
{
    ReportDef d = yearMonthDef(
        {.key = "tj_monjyzk", .title = "月度经营状况表", .object = "TFindTj_MonjyzkListfrm"},
        operatingRows);
    d.rowNumbers = false;
    auto col = [](const char* f, const char* c) {
        return LayoutCol{
            .field = QLatin1String(f), .caption = S(c), .sum = true, .dian = QStringLiteral("s")};
    };
    d.layouts = {{0,
                  d.title,
                  {{QStringLiteral("Years"), S("年份"), 50},
                   {QStringLiteral("Months"), S("月份"), 40},
                   col("xssr", "销售|销售收入"),
                   col("xscb", "销售|销售成本"),
                   col("lr", "销售|毛利"),
                   col("ckin", "库存|库存收入"),
                   col("ckout", "库存|库存支出"),
                   col("othget", "资金|其他收入"),
                   col("othpay", "资金|其他支出"),
                   col("cwin", "资金|调账收入"),
                   col("cwout", "资金|调账支出"),
                   col("fareout", "资金|费用支出"),
                   col("Allin", "合计|总收入"),
                   col("Allout", "合计|总支出")}}};
    RegisterReport(d);
}

// ---- The itemised statements ----

// A row opens the report its item names, with the item's warehouse or
// account; the partner summaries count every partner, stopped ones too.
bool statementDrill(const DataSet& rows, int row, QString& report, ConditionSet& c)
{
    report = rows.Value(row, QStringLiteral("drill")).toString().trimmed();
    if (report.isEmpty())
        return false;
    const QString key = rows.Value(row, QStringLiteral("drillkey")).toString().trimmed();
    const QString code = rows.Value(row, QStringLiteral("itemsmxtype")).toString().trimmed();
    c.keys.clear();
    if (key.compare(QLatin1String("cknum"), Qt::CaseInsensitive) == 0) {
        c.ck.code = code;
        c.ck.text = rows.Value(row, QStringLiteral("itemsname"))
                        .toString()
                        .section(S("其中："), 1)
                        .trimmed();
    } else if (!key.isEmpty()) {
        c.keys.push_back({key, code});
    }
    c.checks[QStringLiteral("IsStopSee")] = true;
    return true;
}

ReportDef statementDef(const ReportNames& names)
{
    ReportDef d = ReportDef::Named(names);
    d.dateCheckText = S("查询起始日期不能大于结束日期！");
    d.fixedSize = true;
    d.costKey = true;
    d.unsorted = true;
    d.runAtOnce = true;
    d.footer = false;
    d.printLogs = false;
    d.detail = false;
    Grouping g;
    g.drill.kind = Drill::Report;
    g.drill.byRow = statementDrill;
    d.groupings = {g};
    return d;
}

void addBusinessCondition()
{
    ReportDef d = statementDef(
        {.key = "tj_jyzk", .title = "经营状况分析表", .object = "TFindTj_JyzkfxListfrm"});
    d.buttonCaptions = {{QStringLiteral("Bfind"), QString()},
                        {QStringLiteral("Bref"), QString()},
                        {QStringLiteral("Btal"), QString()},
                        {QStringLiteral("BMxSee"), QString()},
                        {QStringLiteral("Bsee"), QString()}};
    d.compute = [](const ComputedRun& r, DataSet& out) {
        const std::vector<StatementItem> items =
            BusinessConditionItems(r.db, r.conds.sdate, r.conds.edate, PubState.SumDian);
        out.OpenMemory({QStringLiteral("pxnum"), QStringLiteral("itemstype"),
                        QStringLiteral("itemsmxtype"), QStringLiteral("itemsname"),
                        QStringLiteral("Nowsum"), QStringLiteral("cj"), QStringLiteral("drill"),
                        QStringLiteral("drillkey")});
        for (const StatementItem& i : items)
            out.AppendRow({i.position, i.code, i.detailCode, i.caption,
                           i.hasFigure ? QVariant(i.end) : QVariant(), i.level, i.drill,
                           i.drillKey});
    };
    d.rowColours = [](const DataSet& rows, int row) {
        RowColours c;
        const int px = rows.Value(row, QStringLiteral("pxnum")).toInt();
        if (px == 1 || px == 11)
            c.background = 0xFEF4B4;
        else if (px == 10 || px == 20)
            c.background = 0xE1FEAB;
        return c;
    };
    d.layouts = {{0,
                  d.title,
                  {{QStringLiteral("itemsname"), S("项目"), 280},
                   {.field = QStringLiteral("Nowsum"),
                    .caption = S("本期金额"),
                    .width = 120,
                    .dian = QStringLiteral("s")}}}};
    RegisterReport(d);
}

void addAssetsLiabilities()
{
    ReportDef d = statementDef(
        {.key = "tj_zcfz", .title = "资产负债分析表", .object = "TFindTj_zcfzListfrm"});
    d.buttonCaptions = {{QStringLiteral("Bfind"), QString()},
                        {QStringLiteral("Bref"), QString()},
                        {QStringLiteral("Btal"), QString()},
                        {QStringLiteral("Bsee"), QString()}};
    d.countText.clear();
    d.compute = [](const ComputedRun& r, DataSet& out) {
        const std::vector<StatementItem> items =
            AssetsLiabilitiesItems(r.db, r.conds.sdate, r.conds.edate, PubState.SumDian);
        out.OpenMemory({QStringLiteral("itemstype"), QStringLiteral("itemsmxtype"),
                        QStringLiteral("itemsname"), QStringLiteral("Qcsum"),
                        QStringLiteral("Qmsum"), QStringLiteral("Addsum"), QStringLiteral("cj"),
                        QStringLiteral("drill"), QStringLiteral("drillkey")});
        for (const StatementItem& i : items)
            out.AppendRow({i.code, i.detailCode, i.caption, i.start, i.end, i.change, i.level,
                           i.drill, i.drillKey});
    };
    d.rowColours = [](const DataSet& rows, int row) {
        RowColours c;
        const int cj = rows.Value(row, QStringLiteral("cj")).toInt();
        if (cj == 1)
            c.background = 0xFCF7C2;
        else if (cj == 3)
            c.background = 0xD9FFCE;
        return c;
    };
    d.layouts = {{0,
                  d.title,
                  {{QStringLiteral("itemsname"), S("项目"), 240},
                   {.field = QStringLiteral("Qcsum"),
                    .caption = S("期初金额"),
                    .width = 110,
                    .dian = QStringLiteral("s")},
                   {.field = QStringLiteral("Addsum"),
                    .caption = S("本期增减"),
                    .width = 110,
                    .dian = QStringLiteral("s")},
                   {.field = QStringLiteral("Qmsum"),
                    .caption = S("期末金额"),
                    .width = 110,
                    .dian = QStringLiteral("s")}}}};
    RegisterReport(d);
}

} // namespace

void RegisterAnalysisReports()
{
    addSalesStatistics();
    addMonthAmounts();
    addMonthOperating();
    addBusinessCondition();
    addAssetsLiabilities();
}
