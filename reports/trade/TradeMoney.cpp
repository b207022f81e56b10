// The trade reports about money and margins: what each sales and purchase
// bill has received or paid (the two overviews and the list of one bill's
// settling lines), the gross margin of the sales, salesperson performance,
// the sales ranking and the purchase price walk of one goods.
#include "TradeReports.h"

#include "SqlDialect.h"
#include "SysPub.h"

#include <QSqlQuery>

using namespace Reports;
using Trade::S;

namespace {

// An amount that is settled to the last cent counts as settled on both back
// ends, whatever the binary rounding of the sums.
const char* const kOpen = "ABS(%1) >= 0.005";
// With this tolerance a balance of 0.004 counts as settled, while 0.005 or -0.005 counts as open;
// %1 is replaced by a column name before use.
const char* const kSettled = "ABS(%1) < 0.005";

// Builds a three-item state list. The first item adds no condition, the second keeps rows whose
// col is still open and the third rows whose col is settled, for example "ABS(NoGet) >= 0.005" for
// the second item on NoGet.
ListDef stateList(const char* caption, const char* col)
{
    ListDef l;
    l.objectName = QStringLiteral("IsShSet");
    l.caption = S(caption);
    l.items = {{S("全部"), {}, {}},
               {S("未完成"), QString::fromLatin1(kOpen).arg(QLatin1String(col)), {}},
               {S("已完成"), QString::fromLatin1(kSettled).arg(QLatin1String(col)), {}}};
    return l;
}

// ---- Sales receipt and purchase payment overviews ----

// One row per approved bill with what has been received (paid) against it.
// The two halves meet in a union with typed empty values, so both back ends
// take a return row's sub-type and due date as empty.
SourceSql overviewSource(bool sales, int type)
{
    // head reads the delivery or receipt bills and back reads the matching return bills. Both
    // select the same columns in the same order, so they can be joined by UNION ALL.
    QString head, back;
    if (sales) {
        // Each settling table is summed per bill in its own subquery before the join, so a bill
        // with two receipt lines and one write-off line still gives one row. YesGet adds receipts,
        // the negated stored-value amounts and write-offs. NoGet is the total less those and the
        // discount. Example: TotSum 100, receipts 60 and discount 5 give YesGet 60 and NoGet 35.
        head = QStringLiteral(
            "SELECT h.Billnum AS Billnum, h.Billdate AS billdate, h.Outbilltype AS billtype,"
            " 'XSCK' AS billtypenum, h.Outbilltypenum AS Outbilltypenum, h.Khnum AS Khnum,"
            " h.Khname AS Khname, h.khsortnum AS KhSortnum, h.Khsortname AS KhSortname,"
            " h.TotSum AS Totsum, COALESCE(h.YhSum, 0) AS yhsum,"
            " COALESCE(g.s, 0) + COALESCE(m.s, 0) + COALESCE(x.s, 0) AS YesGet,"
            " h.TotSum - COALESCE(g.s, 0) - COALESCE(m.s, 0) - COALESCE(x.s, 0)"
            " - COALESCE(h.YhSum, 0) AS NoGet,"
            " h.Zy AS zy, h.Indate AS indate, h.GetDay AS getday, h.Ygnum AS ygnum,"
            " h.Bmnum AS bmnum, h.Ygname AS ygname, h.Bmname AS bmname, h.Czy AS czy,"
            " h.Entmen AS Entmen"
            " FROM Q_GoodsOut h"
            " LEFT JOIN (SELECT Oldbillnum, SUM(ThisGet) AS s FROM B_GetList"
            " GROUP BY Oldbillnum) g ON g.Oldbillnum = h.Billnum"
            " LEFT JOIN (SELECT Billnum, 0 - SUM(CzSum) AS s FROM B_Member"
            " GROUP BY Billnum) m ON m.Billnum = h.Billnum"
            " LEFT JOIN (SELECT Oldbillnum, SUM(ThisHx) AS s FROM B_ZjHxList"
            " GROUP BY Oldbillnum) x ON x.Oldbillnum = h.Billnum"
            " WHERE h.IsSh = 1");
        // A return row carries its total negated and a zero discount, and only receipt lines count
        // against it. Example: TotSum 30 with no receipt lines gives Totsum -30 and NoGet -30,
        // which the state list treats as open.
        back = S("SELECT h.Billnum AS Billnum, h.Billdate AS billdate, '销售退货' AS billtype,"
                 " 'XSTH' AS billtypenum, CAST(NULL AS INTEGER) AS Outbilltypenum,"
                 " h.Khnum AS Khnum, h.Khname AS Khname, h.khsortnum AS KhSortnum,"
                 " h.Khsortname AS KhSortname, 0 - h.TotSum AS Totsum, 0 AS yhsum,"
                 " COALESCE(g.s, 0) AS YesGet, 0 - h.TotSum - COALESCE(g.s, 0) AS NoGet,"
                 " h.Zy AS zy, h.Indate AS indate, CAST(NULL AS DATE) AS getday, h.Ygnum AS ygnum,"
                 " h.Bmnum AS bmnum, h.Ygname AS ygname, h.Bmname AS bmname, h.Czy AS czy,"
                 " h.Entmen AS Entmen"
                 " FROM Q_GoodsOutback h"
                 " LEFT JOIN (SELECT Oldbillnum, SUM(ThisGet) AS s FROM B_GetList"
                 " GROUP BY Oldbillnum) g ON g.Oldbillnum = h.Billnum"
                 " WHERE h.IsSh = 1");
    } else {
        // Same shape as the sales half, with payment lines and write-offs; there is no
        // stored-value part on the purchase side.
        head = QStringLiteral(
            "SELECT h.Billnum AS Billnum, h.Billdate AS billdate, h.InBilltype AS billtype,"
            " 'CGRK' AS billtypenum, h.InBilltypenum AS Inbilltypenum, h.GysNum AS gysnum,"
            " h.Gysname AS gysname, h.GysSortnum AS gysSortnum, h.GysSortname AS gysSortname,"
            " h.TotSum AS Totsum, COALESCE(h.YhSum, 0) AS yhsum,"
            " COALESCE(p.s, 0) + COALESCE(x.s, 0) AS YesPay,"
            " h.TotSum - COALESCE(p.s, 0) - COALESCE(x.s, 0) - COALESCE(h.YhSum, 0) AS NoPay,"
            " h.Zy AS zy, h.Indate AS indate, h.PayDay AS Payday, h.Ygnum AS ygnum,"
            " h.Bmnum AS bmnum, h.Ygname AS ygname, h.Bmname AS bmname, h.Czy AS czy,"
            " h.Entmen AS Entmen"
            " FROM Q_GoodsIn h"
            " LEFT JOIN (SELECT Oldbillnum, SUM(ThisPay) AS s FROM B_PayList"
            " GROUP BY Oldbillnum) p ON p.Oldbillnum = h.Billnum"
            " LEFT JOIN (SELECT Oldbillnum, SUM(ThisHx) AS s FROM B_ZjHxList"
            " GROUP BY Oldbillnum) x ON x.Oldbillnum = h.Billnum"
            " WHERE h.IsSh = 1");
        // A purchase return is negated like a sales return: NoPay is -TotSum less its payment
        // lines, and the sub-type and due date are typed empty values.
        back = S("SELECT h.Billnum AS Billnum, h.Billdate AS billdate, '采购退货' AS billtype,"
                 " 'CGTH' AS billtypenum, CAST(NULL AS INTEGER) AS Inbilltypenum,"
                 " h.GysNum AS gysnum, h.Gysname AS gysname, h.GysSortnum AS gysSortnum,"
                 " h.GysSortname AS gysSortname, 0 - h.TotSum AS Totsum, 0 AS yhsum,"
                 " COALESCE(p.s, 0) AS YesPay, 0 - h.TotSum - COALESCE(p.s, 0) AS NoPay,"
                 " h.Zy AS zy, h.Indate AS indate, CAST(NULL AS DATE) AS Payday, h.Ygnum AS ygnum,"
                 " h.Bmnum AS bmnum, h.Ygname AS ygname, h.Bmname AS bmname, h.Czy AS czy,"
                 " h.Entmen AS Entmen"
                 " FROM Q_GoodsInBack h"
                 " LEFT JOIN (SELECT Oldbillnum, SUM(ThisPay) AS s FROM B_PayList"
                 " GROUP BY Oldbillnum) p ON p.Oldbillnum = h.Billnum"
                 " WHERE h.IsSh = 1");
    }
    // type is the index chosen in the bill-type list. Indexes 1 and 2 need only the head half, and
    // that list item's own sub-type condition narrows it further. Index 3 needs only returns.
    // Index 0 and any other value read both halves.
    switch (type) {
    case 1:
    case 2:
        return {head, {}};
    case 3:
        return {back, {}};
    default:
        return {head + QStringLiteral(" UNION ALL ") + back, {}};
    }
}

// Registers the sales overview when sales is true and the purchase overview otherwise. The two
// differ only in names, partner columns and settle columns.
void addOverview(bool sales)
{
    ReportDef d =
        ReportDef::Named(sales ? ReportNames{.key = "xs_outsklist",
                                             .title = "销售收款一览表",
                                             .object = "TFindXS_XSSKListfrm",
                                             .dialogCaption = "销售收款一览表查询条件选择",
                                             .dialogObject = "TFindXS_XSSKCondfrm"}
                               : ReportNames{.key = "cg_cgfklist",
                                             .title = "采购付款一览表",
                                             .object = "TFindCG_CGFKListfrm",
                                             .dialogCaption = "采购付款一览表查询条件选择",
                                             .dialogObject = "TFindCG_CGFKCondfrm"});
    // The source SQL is rebuilt for each run from the first list's current index, so choosing
    // returns only leaves the delivery half out of the query.
    d.sourceFn = [sales](const ConditionSet& c, int, Backend) {
        return overviewSource(sales, c.List(0));
    };
    d.alias = QStringLiteral("c");
    ListDef types;
    types.objectName = QStringLiteral("Gtype");
    types.caption = S("单据类型：");
    const QString sub = sales ? QStringLiteral("Outbilltypenum") : QStringLiteral("Inbilltypenum");
    // The item order must match the cases in overviewSource. Items 1 and 2 filter by sub-type, and
    // item 3 adds no condition because overviewSource then reads only returns.
    types.items = {{S("全部"), {}, {}},
                   {sales ? S("销售出库") : S("采购入库"), sub + QStringLiteral(" = 0"), {}},
                   {sales ? S("委托结算") : S("受托结算"), sub + QStringLiteral(" = 1"), {}},
                   {sales ? S("销售退货") : S("采购退货"), {}, {}}};
    // These positions are what Filter::ListBox refers to below: 0 is the type list and 1 the state
    // list on NoGet or NoPay.
    d.lists = {types, stateList(sales ? "收款状态：" : "付款状态：", sales ? "NoGet" : "NoPay")};
    Filter billnum = Filter::Std(Box::Billnum);
    billnum.pjCol.clear(); // the bill number only
    billnum.caption = S("单据编码：");
    // This order sets the order of the condition boxes: type list, bill number, partner, state
    // list, then the common boxes appended below.
    d.filters = {Filter::ListBox(0), billnum, Filter::Std(sales ? Box::Kh : Box::Gys),
                 Filter::ListBox(1)};
    for (const Filter& f : Filter::Boxes({Box::Yg, Box::Bm, Box::Czy, Box::Entmen, Box::Dates}))
        d.filters.push_back(f);
    d.sdateCaption = S("单据日期：");
    Grouping g;
    g.orderBy = QStringLiteral("billdate");
    g.tieBreak = QStringLiteral("billtypenum, Billnum");
    // Each row opens its own bill, and the bill kind comes from billtypenum. That column is a
    // fixed code in each half of the union, so deliveries and returns open different bill kinds.
    g.drill.kind = Drill::Bill;
    g.drill.billTypeColumn = QStringLiteral("billtypenum");
    d.groupings = {g};
    d.typeLabel = S("单据类型：");
    d.buttonCaptions = {{QStringLiteral("Bsee"), S("查看原单")}};
    d.extraButtons = {{QStringLiteral("BtList"), sales ? S("收款明细") : S("付款明细")}};
    // yes and no name the settled and open columns of the chosen side, matching the aliases
    // produced by overviewSource.
    const QString yes = sales ? QStringLiteral("YesGet") : QStringLiteral("YesPay");
    const QString no = sales ? QStringLiteral("NoGet") : QStringLiteral("NoPay");
    d.layouts = {
        {0,
         d.title,
         {{QStringLiteral("billdate"), S("单据日期"), 80},
          {QStringLiteral("Billnum"), S("单据编号"), 130},
          {QStringLiteral("billtype"), S("单据类型"), 70},
          {sales ? QStringLiteral("Khname") : QStringLiteral("gysname"),
           sales ? S("客户") : S("供应商"), 120},
          {.field = QStringLiteral("Totsum"), .caption = S("单据金额"), .sum = true, .dian = "s"},
          {.field = QStringLiteral("yhsum"),
           .caption = S("优惠金额"),
           .width = 70,
           .sum = true,
           .dian = "s"},
          {.field = yes,
           .caption = sales ? S("已收金额") : S("已付金额"),
           .sum = true,
           .dian = "s"},
          {.field = no, .caption = sales ? S("未收金额") : S("未付金额"), .sum = true, .dian = "s"},
          {sales ? QStringLiteral("getday") : QStringLiteral("Payday"),
           sales ? S("收款期限") : S("付款期限"), 80},
          {QStringLiteral("ygname"), S("业务员"), 60},
          {QStringLiteral("bmname"), S("部门"), 60},
          {QStringLiteral("zy"), S("摘要"), 120},
          {QStringLiteral("czy"), S("操作员"), 60}}}};
    RegisterReport(d);
}

// ---- Gross margin ----

// The margin rate: 0 without sales and on a loss, else margin / sales.
QString marginRate(const QString& sales, const QString& cost)
{
    // Example: sales 200 and cost 150 give 50 * 100.0 / 200 = 25. Sales 100 and cost 120 give 0,
    // and sales 0 gives 0 before any division. The 100.0 keeps integer sums from dividing as
    // integers.
    return QStringLiteral("CASE WHEN %1 = 0 THEN 0 WHEN %1 - %2 <= 0 THEN 0"
                          " ELSE (%1 - %2) * 100.0 / %1 END")
        .arg(sales, cost);
}

// Condition boxes shared by the margin detail and summary reports; each of them puts its own list
// box in front.
std::vector<Filter> marginFilters()
{
    return Filter::Boxes({Box::Billnum, Box::Kh, Box::Goods, Box::Spec, Box::Ck, Box::Yg, Box::Bm,
                          Box::Czy, Box::Entmen, Box::Dates});
}

void addMargin()
{
    {
        // Margin detail: one row per approved delivery line, with the margin and margin rate
        // derived for each line.
        ReportDef d = ReportDef::Named({.key = "xs_mlmx",
                                        .title = "销售毛利明细表",
                                        .object = "TFindXS_XSMLMxListfrm",
                                        .dialogCaption = "销售毛利明细表查询条件选择",
                                        .dialogObject = "TFindXS_XSMLMxCondfrm"});
        d.source = QStringLiteral("Q_GoodsOutList");
        d.alias = QStringLiteral("Q_GoodsOutList");
        d.where = QStringLiteral("IsSh = 1");
        d.keyColumns = {QStringLiteral("goodsnum"), QStringLiteral("khnum"),
                        QStringLiteral("ygnum"), QStringLiteral("bmnum")};
        ListDef types;
        types.objectName = QStringLiteral("Gtype");
        types.caption = S("单据类型：");
        types.items = {{S("全部"), {}, {}},
                       {S("销售出库"), QStringLiteral("Outbilltypenum = 0"), {}},
                       {S("委托结算"), QStringLiteral("Outbilltypenum = 1"), {}}};
        d.lists = {types};
        d.filters = marginFilters();
        d.filters.insert(d.filters.begin(), Filter::ListBox(0));
        // Derived per line: mlsum counts a missing cost as 0, so a line with Unitsum 80 and no
        // cost shows a margin of 80. unitcbPrice scales cbPrice by fzsf, and lrl applies
        // marginRate to the same two values.
        d.derived = {{QStringLiteral("basUnitquan"), BasUnitquanExpr()},
                     {QStringLiteral("mlsum"), QStringLiteral("Unitsum - COALESCE(cbsum, 0)")},
                     {QStringLiteral("unitcbPrice"), QStringLiteral("fzsf * cbPrice")},
                     {QStringLiteral("lrl"),
                      marginRate(QStringLiteral("Unitsum"), QStringLiteral("COALESCE(cbsum, 0)"))}};
        Grouping g;
        g.orderBy = QStringLiteral("billdate");
        // Lines of one bill stay together, in row order, when several bills share a date.
        g.tieBreak = QStringLiteral("Billnum, Rownum");
        g.drill.kind = Drill::Bill;
        g.drill.billType = QStringLiteral("XSCK");
        d.groupings = {g};
        d.costKey = true;
        d.typeLabel = S("单据类型：");
        d.layouts = {
            {0,
             d.title,
             {{QStringLiteral("Billdate"), S("单据日期"), 80},
              {QStringLiteral("Billnum"), S("单据编号"), 130},
              {QStringLiteral("Khname"), S("客户"), 110},
              {QStringLiteral("Goodsnum"), S("商品编码"), 80},
              {QStringLiteral("Goodsname"), S("商品名称"), 120},
              {QStringLiteral("Units"), S("单位"), 40},
              {.field = QStringLiteral("Quantity"),
               .caption = S("数量"),
               .width = 60,
               .sum = true,
               .dian = "q"},
              {QStringLiteral("basUnitquan"), S("基本数量"), 70},
              {.field = QStringLiteral("Price"), .caption = S("单价"), .width = 60, .dian = "p"},
              {.field = QStringLiteral("Unitsum"),
               .caption = S("销售金额"),
               .sum = true,
               .dian = "s"},
              {.field = QStringLiteral("unitcbPrice"),
               .caption = S("成本单价"),
               .width = 60,
               .dian = "p"},
              {.field = QStringLiteral("cbsum"),
               .caption = S("成本金额"),
               .sum = true,
               .dian = "s"},
              {.field = QStringLiteral("mlsum"), .caption = S("毛利"), .sum = true, .dian = "s"},
              {.field = QStringLiteral("lrl"), .caption = S("毛利率%"), .width = 60, .dian = "s"},
              {QStringLiteral("Ygname"), S("业务员"), 60}}}};
        RegisterReport(d);
    }
    // Margin summary: one grouping per list item, each summing the same approved delivery lines by
    // different keys.
    ReportDef d = ReportDef::Named({.key = "xs_mlhz",
                                    .title = "销售毛利汇总表",
                                    .object = "TFindXS_XSMLHZListfrm",
                                    .dialogCaption = "销售毛利汇总查询条件选择",
                                    .dialogObject = "TFindXS_XSMLHZCondfrm"});
    d.source = QStringLiteral("Q_GoodsOutList");
    d.alias = QStringLiteral("a");
    d.where = QStringLiteral("IsSh = 1");
    ListDef groups;
    groups.objectName = QStringLiteral("Gtype");
    groups.caption = S("汇总依据：");
    groups.grouping = true;
    // Describes one summary grouping: its list caption, its GROUP BY keys, the code column used
    // for ordering and drilling, and its leading layout columns.
    struct G
    {
        const char* text;
        const char* keys;
        const char* drill;
        std::vector<LayoutCol> cols;
    };
    const std::vector<G> gs = {{.text = "商品汇总",
                                .keys = "Goodsnum, Goodsname, Spec, GoodsSortnum, GoodsSortname, "
                                        "BasicUnits, PinPai, Hw, Candi",
                                .drill = "Goodsnum",
                                .cols = {{QStringLiteral("Goodsnum"), S("商品编码"), 80},
                                         {QStringLiteral("Goodsname"), S("商品名称"), 120},
                                         {QStringLiteral("Spec"), S("规格型号"), 70},
                                         {QStringLiteral("BasicUnits"), S("基本单位"), 50}}},
                               {.text = "客户汇总",
                                .keys = "khnum, Khname, khsortnum, Khsortname",
                                .drill = "khnum",
                                .cols = {{QStringLiteral("khnum"), S("客户编码"), 80},
                                         {QStringLiteral("Khname"), S("客户名称"), 140}}},
                               {.text = "业务员汇总",
                                .keys = "Ygnum, Ygname, Bmname",
                                .drill = "Ygnum",
                                .cols = {{QStringLiteral("Ygnum"), S("业务员编码"), 80},
                                         {QStringLiteral("Ygname"), S("业务员"), 80},
                                         {QStringLiteral("Bmname"), S("部门"), 80}}},
                               {.text = "部门汇总",
                                .keys = "Bmnum, Bmname",
                                .drill = "Bmnum",
                                .cols = {{QStringLiteral("Bmnum"), S("部门编码"), 80},
                                         {QStringLiteral("Bmname"), S("部门名称"), 100}}}};
    // Index i ties together the list item, the grouping and the layout, so these three must stay
    // in the same order.
    for (size_t i = 0; i < gs.size(); ++i) {
        groups.items.push_back({S(gs[i].text), {}, {}});
        Grouping g;
        g.text = S(gs[i].text);
        g.groupBy = QLatin1String(gs[i].keys);
        // The select starts with the group keys, then sums quantity, sales, cost and margin,
        // counting missing sums as 0. The rate comes from marginRate applied to the summed values.
        g.select =
            g.groupBy +
            QStringLiteral(", COALESCE(SUM(basicquan), 0) AS xsQuan,"
                           " COALESCE(SUM(Unitsum), 0) AS xssum,"
                           " COALESCE(SUM(cbsum), 0) AS cbsum,"
                           " COALESCE(SUM(Unitsum), 0) - COALESCE(SUM(cbsum), 0) AS lrsum, ") +
            marginRate(QStringLiteral("COALESCE(SUM(Unitsum), 0)"),
                       QStringLiteral("COALESCE(SUM(cbsum), 0)")) +
            QStringLiteral(" AS lrl");
        std::vector<LayoutCol> cols = gs[i].cols;
        cols.push_back({.field = QStringLiteral("xsQuan"),
                        .caption = S("销售数量"),
                        .width = 70,
                        .sum = true,
                        .dian = "q"});
        // Only the goods grouping (i == 0) adds average prices and a secondary-unit quantity; the
        // other groupings sum quantities of different goods together.
        if (i == 0) {
            // Example: Unitsum 500 and cbsum 400 over basicquan 20 give xspjprice 25 and cbpjprice
            // 20. A zero quantity gives 0 for both.
            g.select += QStringLiteral(
                ", CASE WHEN COALESCE(SUM(basicquan), 0) = 0 THEN 0 ELSE SUM(Unitsum) /"
                " SUM(basicquan) END AS xspjprice, CASE WHEN COALESCE(SUM(basicquan), 0) = 0"
                " THEN 0 ELSE SUM(cbsum) / SUM(basicquan) END AS cbpjprice");
            // Fzquan is paired with the summed base quantity xsQuan, and the layout shows it right
            // after that quantity.
            g.unitColumns = {{QStringLiteral("Fzquan"), QStringLiteral("xsQuan")}};
            cols.push_back({QStringLiteral("Fzquan"), S("辅助数量"), 90});
            cols.push_back({.field = QStringLiteral("xspjprice"),
                            .caption = S("销售均价"),
                            .width = 70,
                            .dian = "p"});
            cols.push_back({.field = QStringLiteral("cbpjprice"),
                            .caption = S("成本均价"),
                            .width = 70,
                            .dian = "p"});
        }
        for (const LayoutCol& c : std::vector<LayoutCol>{
                 {.field = QStringLiteral("xssum"),
     .caption = S("销售金额"),
     .sum = true,
     .dian = "s"},
                 {.field = QStringLiteral("cbsum"),
                 .caption = S("成本金额"),
                 .sum = true,
                 .dian = "s"},
                 {.field = QStringLiteral("lrsum"), .caption = S("毛利"), .sum = true, .dian = "s"},
                 {.field = QStringLiteral("lrl"),
                 .caption = S("毛利率%"),
                 .width = 60,
                 .dian = "s"}})
            cols.push_back(c);
        // The code column both orders the rows and is the drill key. The detail report xs_mlmx is
        // opened with that column mapped to its lower-case spelling, for example Ygnum to ygnum.
        g.orderBy = QLatin1String(gs[i].drill);
        g.layout = int(i);
        g.drill.kind = Drill::Report;
        g.drill.report = QStringLiteral("xs_mlmx");
        g.drill.keys = {{g.orderBy, g.orderBy.toLower()}};
        d.groupings.push_back(g);
        d.layouts.push_back({int(i), g.text, cols});
    }
    d.lists = {groups};
    d.wholeRead = true; // at most a row per goods
    d.filters = marginFilters();
    d.filters.insert(d.filters.begin(), Filter::ListBox(0));
    d.costKey = true;
    d.detail = false;
    d.multiLayout = true;
    d.typeLabel = S("查询类型：");
    d.titleWithGrouping = true;
    d.printLogs = false;
    RegisterReport(d);
}

// ---- Salesperson performance ----

void addPerformance()
{
    // Performance: one row per approved delivery. The inner JOIN on per-bill line sums drops
    // deliveries that have no lines. backsum1 and cbsum1 are those lines' return and cost totals,
    // and mlsum is the bill total less the line cost.
    ReportDef d = ReportDef::Named({.key = "xs_ygyj",
                                    .title = "业务员业绩分析表",
                                    .object = "TFindXS_YGYJListfrm",
                                    .dialogCaption = " 业务员业绩分析表查询条件",
                                    .dialogObject = "TFindXS_YGYJCondfrm"});
    // One row per approved delivery with its lines' returns and cost; what
    // came from member cards is not counted as received here.
    d.source = QStringLiteral(
        "SELECT b.*, COALESCE(g.s, 0) + COALESCE(x.s, 0) AS YesGet,"
        " b.Totsum - COALESCE(g.s, 0) - COALESCE(x.s, 0) - b.yhsum AS NoGet,"
        " b.Totsum - b.cbsum1 AS mlsum"
        " FROM (SELECT h.Billnum AS Billnum, h.Pjnum AS pjnum, h.Billdate AS billdate,"
        " h.Outbilltype AS billtype, 'XSCK' AS billtypenum, h.Outbilltypenum AS Outbilltypenum,"
        " h.Khnum AS Khnum, h.Khname AS Khname, h.khsortnum AS KhSortnum,"
        " h.Khsortname AS KhSortname, h.TotSum AS Totsum, COALESCE(h.YhSum, 0) AS yhsum,"
        " h.Zy AS zy, h.Indate AS indate, h.Ygnum AS ygnum, h.Bmnum AS bmnum,"
        " h.Ygname AS ygname, h.Bmname AS bmname, h.Czy AS czy, h.Entmen AS Entmen,"
        " l.backsum1 AS backsum1, l.cbsum1 AS cbsum1"
        " FROM Q_GoodsOut h JOIN (SELECT Billnum, COALESCE(SUM(BackSum), 0) AS backsum1,"
        " COALESCE(SUM(CbSum), 0) AS cbsum1 FROM B_GoodsOutList GROUP BY Billnum) l"
        " ON l.Billnum = h.Billnum WHERE h.IsSh = 1) b"
        " LEFT JOIN (SELECT Oldbillnum, SUM(ThisGet) AS s FROM B_GetList"
        " GROUP BY Oldbillnum) g ON g.Oldbillnum = b.Billnum"
        " LEFT JOIN (SELECT Oldbillnum, SUM(ThisHx) AS s FROM B_ZjHxList"
        " GROUP BY Oldbillnum) x ON x.Oldbillnum = b.Billnum");
    d.alias = QStringLiteral("a");
    // The state list tests NoGet, which here leaves out the stored-value amounts counted in the
    // sales overview. The same bill can therefore show a different open balance in the two
    // reports.
    d.lists = {stateList("收款状态：", "NoGet")};
    // Bill number, customer and the state list come before the common boxes appended next.
    d.filters = {Filter::Std(Box::Billnum), Filter::Std(Box::Kh), Filter::ListBox(0)};
    for (const Filter& f : Filter::Boxes({Box::Yg, Box::Bm, Box::Czy, Box::Entmen, Box::Dates}))
        d.filters.push_back(f);
    Grouping g;
    // Bills without a salesperson first, then by the salesperson's code as
    // codes compare, without regard to case, alike on both back ends (an
    // expression over a code compares case by case on SQLite).
    g.orderBy = QStringLiteral("LOWER(COALESCE(ygnum, '')), billdate");
    // Bills of the same salesperson and date fall in bill-number order.
    g.tieBreak = QStringLiteral("Billnum");
    g.drill.kind = Drill::Bill;
    g.drill.billType = QStringLiteral("XSCK");
    d.groupings = {g};
    d.layouts = {
        {0,
         d.title,
         {{QStringLiteral("ygname"), S("业务员"), 60},
          {QStringLiteral("bmname"), S("部门"), 60},
          {QStringLiteral("billdate"), S("单据日期"), 80},
          {QStringLiteral("Billnum"), S("单据编号"), 130},
          {QStringLiteral("billtype"), S("单据类型"), 70},
          {QStringLiteral("Khname"), S("客户"), 120},
          {.field = QStringLiteral("Totsum"), .caption = S("单据金额"), .sum = true, .dian = "s"},
          {.field = QStringLiteral("yhsum"),
           .caption = S("优惠金额"),
           .width = 70,
           .sum = true,
           .dian = "s"},
          {.field = QStringLiteral("YesGet"), .caption = S("已收金额"), .sum = true, .dian = "s"},
          {.field = QStringLiteral("NoGet"), .caption = S("未收金额"), .sum = true, .dian = "s"},
          {.field = QStringLiteral("backsum1"), .caption = S("退货金额"), .sum = true, .dian = "s"},
          {.field = QStringLiteral("cbsum1"), .caption = S("成本金额"), .sum = true, .dian = "s"},
          {.field = QStringLiteral("mlsum"), .caption = S("毛利"), .sum = true, .dian = "s"},
          {QStringLiteral("zy"), S("摘要"), 120}}}};
    RegisterReport(d);
}

// ---- Sales ranking ----

struct RankKeys
{
    // Caption of the ranking grouping, also used as its list item and layout title.
    const char* text;
    // GROUP BY keys. The first key is the code the rows are ordered by, and keys ending in "num"
    // are treated as codes.
    const char* keys;
    const char* label; // the chart's label field
};

// Indexed by grouping 0 to 3, in the order addRanking registers its list items. rankRows and
// RankLabelField clamp the index into that range.
const RankKeys kRank[] = {
    {"商品销售排行",
     "goodsnum, Goodsname, Spec, GoodsSortnum, GoodsSortname, BasicUnits, PinPai, Hw, Candi",
     "Goodsname"},
    {"客户销售排行", "khnum, Khname, khsortnum, Khsortname", "Khname"},
    {"业务员销售排行", "ygnum, Ygname, Bmname", "Ygname"},
    {"部门销售排行", "bmnum, Bmname", "Bmname"},
};

// Computes the ranking in memory. One SQL query nets deliveries against returns per key. The
// shares of net sales and profit are then worked out in C++ from the totals over all rows.
void rankRows(const ComputedRun& r, DataSet& out)
{
    // The report's own definition supplies the filter parts, so the ranking uses the same
    // conditions as the dialog built in addRanking. The report must already be registered under
    // this key.
    const ReportDef* self = FindReport(QStringLiteral("xs_outphb"));
    const QueryParts p = FilterParts(*self, r.grouping, r.conds, Dialect::Of(r.db));
    // A grouping outside 0..3 is clamped; for example, 5 reads the department keys.
    const RankKeys& k = kRank[std::clamp(r.grouping, 0, 3)];
    const QString keys = QLatin1String(k.keys);
    // One pass: the net rows; every line falls in one row, so the rows'
    // sums are the net totals the shares are taken against. Grouped by the
    // codes, the names joined to the grouped rows.
    const GroupSplit split = SplitGroupNames(
        keys, {QStringLiteral("Q_GoodsOutList"), QStringLiteral("Q_GoodsOutbackList")});
    // When split.any is set, the inner query groups only split.innerCols and the names return in
    // the outer query through split.nameJoins. Otherwise all keys are grouped directly.
    const QString inner = split.any ? split.innerCols : keys;
    // Read without the names when the grouping and the conditions need none.
    const QString rest = inner + QStringLiteral(" basicquan Unitsum cbsum ") + p.where;
    // Delivery lines fill the first three value columns and return lines the last three, with
    // zeros elsewhere, so one GROUP BY can sum both. p.where appears in both halves, which is why
    // the binds are passed twice below.
    const QString unionAll =
        QStringLiteral(
            "SELECT %1, basicquan AS xsquan, Unitsum AS xssum, COALESCE(cbsum, 0) AS"
            " xscbsum, 0 AS backquan, 0 AS backsum, 0 AS backcbsum FROM %3 a"
            " WHERE 1=1%2 UNION ALL SELECT %1, 0, 0, 0, basicquan, Unitsum, COALESCE(cbsum, 0)"
            " FROM %4 a WHERE 1=1%2")
            .arg(inner, p.where,
                 SourceWithoutNames(QStringLiteral("Q_GoodsOutList"), rest, Dialect::Of(r.db)),
                 SourceWithoutNames(QStringLiteral("Q_GoodsOutbackList"), rest, Dialect::Of(r.db)));
    QString lines = QStringLiteral("(%1) u").arg(unionAll);
    // The codes are the keys named "...num". A code the lines carry in more
    // than one spelling is one row, shown with its first spelling by bytes
    // on both back ends.
    const auto isCode = [](const QString& k) {
        return k.endsWith(QLatin1String("num"), Qt::CaseInsensitive);
    };
    QStringList outCols, groupCols;
    if (Dialect::Of(r.db) == Backend::PostgreSQL) {
        // PostgreSQL sorts its case-blind codes slowly (each comparison
        // folds both sides to lower case): the lines are summed by the
        // keys' bytes first, and those sums, one per goods or partner in
        // the main, by the keys as they compare after.
        QStringList bytes, named;
        // Each key gets a byte-exact form for the first grouping. Codes are then regrouped as
        // CITEXT, so spellings that differ only in case merge and show their MIN. Other keys
        // regroup under the default collation.
        for (const QString& key : inner.split(QLatin1Char(','))) {
            const QString k = key.trimmed();
            const QString b = QStringLiteral("CAST(%1 AS TEXT) COLLATE \"C\"").arg(k);
            bytes << b;
            named << b + QStringLiteral(" AS ") + k;
            if (isCode(k)) {
                groupCols << QStringLiteral("CAST(%1 AS CITEXT)").arg(k);
                outCols << QStringLiteral("CAST(MIN(%1) AS CITEXT) AS %1").arg(k);
            } else {
                groupCols << QStringLiteral("%1 COLLATE \"default\"").arg(k);
                outCols << groupCols.last() + QStringLiteral(" AS ") + k;
            }
        }
        lines =
            QStringLiteral("(SELECT %1, SUM(xsquan) AS xsquan, SUM(xssum) AS xssum,"
                           " SUM(xscbsum) AS xscbsum, SUM(backquan) AS backquan,"
                           " SUM(backsum) AS backsum, SUM(backcbsum) AS backcbsum FROM (%2) v"
                           " GROUP BY %3) u")
                .arg(named.join(QStringLiteral(", ")), unionAll, bytes.join(QStringLiteral(", ")));
    } else {
        // SQLite branch: the lines are grouped on the stored columns. A code shows the smallest
        // spelling by bytes in its group, for example "A01" before "a01", marked NOCASE.
        for (const QString& key : inner.split(QLatin1Char(','))) {
            const QString k = key.trimmed();
            groupCols << QStringLiteral("u.") + k;
            outCols << (isCode(k)
                            ? QStringLiteral("MIN(u.%1 COLLATE BINARY) COLLATE NOCASE AS %1").arg(k)
                            : k);
        }
    }
    const QString outKeys = outCols.join(QStringLiteral(", ")),
                  groupKeys = groupCols.join(QStringLiteral(", "));
    // Net values per row: delivered minus returned for quantity, amount and cost, and lrsum is net
    // amount less net cost. Example: delivered 1000 at cost 700 and returned 100 at cost 70 give
    // xssum 900, cbsum 630, lrsum 270 and delivered 1000.
    QString sql =
        QStringLiteral(
            "SELECT %1, SUM(xsquan) - SUM(backquan) AS xsQuan, SUM(xssum) - SUM(backsum) AS xssum,"
            " SUM(xscbsum) - SUM(backcbsum) AS cbsum,"
            " SUM(xssum) - SUM(backsum) - (SUM(xscbsum) - SUM(backcbsum)) AS lrsum,"
            " SUM(xssum) AS delivered FROM %2 GROUP BY %3")
            .arg(outKeys, lines, groupKeys);
    // Ordered by the first code as codes compare, without regard to case,
    // alike on both back ends (an expression over a code compares case by
    // case on SQLite); no code before an empty one.
    const QString first = keys.section(QLatin1Char(','), 0, 0).trimmed();
    // NULL and empty codes both sort as '' first. Among them, a false "IS NOT NULL" sorts before a
    // true one, so NULL rows come before empty-string rows.
    const QString order =
        QStringLiteral(" ORDER BY LOWER(COALESCE(t.%1, '')), t.%1 IS NOT NULL").arg(first);
    // With the names split off, the outer select takes only the value columns from t and the names
    // from the joins.
    if (split.any)
        sql = QStringLiteral("SELECT %1, t.xsQuan, t.xssum, t.cbsum, t.lrsum, t.delivered"
                             " FROM (%2) t%3")
                  .arg(split.outerCols, sql, split.nameJoins) +
              order;
    else
        sql = QStringLiteral("SELECT * FROM (%1) t").arg(sql) + order;
    // Read before the rows: the connection runs nothing else while they are.
    Engine::UnitLadders ladders(r.db);
    // Unit ladders are needed only for the goods grouping's Fzquan column.
    if (r.grouping == 0)
        ladders.Load();
    // The binds are passed twice, one set for each half of the union.
    QSqlQuery q = RunQuery(r.db, sql, p.binds + p.binds);
    // keys has one entry more than it has commas: 9 for goods, 2 for departments.
    const int nKeys = int(keys.count(QLatin1Char(','))) + 1;
    QStringList fields;
    for (const QString& f : keys.split(QLatin1Char(',')))
        fields << f.trimmed();
    // Output columns are the keys, four values, three ratios and, for goods only, Fzquan. The row
    // lists below are built in this same order.
    fields << QStringLiteral("xsQuan") << QStringLiteral("xssum") << QStringLiteral("cbsum")
           << QStringLiteral("lrsum") << QStringLiteral("xsbl") << QStringLiteral("lrl")
           << QStringLiteral("lrb");
    if (r.grouping == 0)
        fields << QStringLiteral("Fzquan");
    // Gives -1 for the other groupings, where it is never read.
    const int goodsAt = int(fields.indexOf(QStringLiteral("goodsnum")));
    // Holds the read key and value columns, plus the gross delivered amount, which only guards the
    // rate and is not output.
    struct Row
    {
        QVariantList v;
        double delivered;
    };
    std::vector<Row> rows;
    double net = 0, profit = 0;
    while (q.next()) {
        Row row;
        for (int i = 0; i < nKeys; ++i)
            row.v << q.value(i);
        // The four values at nKeys to nKeys+3 are xsQuan, xssum, cbsum and lrsum; delivered is the
        // next column.
        for (int i = nKeys; i < nKeys + 4; ++i)
            row.v << q.value(i).toDouble();
        row.delivered = q.value(nKeys + 4).toDouble();
        // Fzquan is appended last, built from the goods code and the net quantity.
        if (r.grouping == 0)
            row.v << ladders.QuanText(q.value(goodsAt).toString(), q.value(nKeys));
        // The totals of net amount and profit over all rows must be known before any share can be
        // taken, hence the two passes.
        net += row.v[nKeys + 1].toDouble();
        profit += row.v[nKeys + 3].toDouble();
        rows.push_back(std::move(row));
    }
    out.OpenMemory(fields);
    for (Row& row : rows) {
        const double amount = row.v[nKeys + 1].toDouble();
        const double lr = row.v[nKeys + 3].toDouble();
        // Share of net sales (0 when they are 0); profit rate (0 without net
        // or delivered sales); share of net profit (0 when it is 0, and for
        // a row at a loss).
        const double xsbl = net == 0 ? 0 : amount * 100 / net;
        // Example: overall net 1000, row amount 250, row profit 50 and total profit 200 give xsbl
        // 25, lrl 20 and lrb 25. A row with profit -10 gets lrb 0 even though it lowers the total.
        const double lrl = amount == 0 || row.delivered == 0 ? 0 : lr * 100 / amount;
        const double lrb = profit == 0 || lr < 0 ? 0 : lr * 100 / profit;
        // Keeps only the keys and the four values, dropping delivered, then appends the ratios and
        // the Fzquan text in field order.
        QVariantList v = row.v.mid(0, nKeys + 4);
        v << xsbl << lrl << lrb;
        if (r.grouping == 0)
            v << row.v.last();
        out.AppendRow(v);
    }
    // The net totals are stored as properties on the data set alongside its rows.
    out.setProperty("netSum", net);
    out.setProperty("netProfit", profit);
}

// Ranking report: four groupings over the same conditions, with rows computed by rankRows.
void addRanking()
{
    ReportDef d = ReportDef::Named({.key = "xs_outphb",
                                    .title = "销售排行榜",
                                    .object = "TFindXS_OutPHBListfrm",
                                    .dialogCaption = "销售排行榜条件选择",
                                    .dialogObject = "TFindXS_OutPHBCondfrm"});
    d.where = QStringLiteral("IsSh = 1");
    ListDef groups;
    groups.objectName = QStringLiteral("Gtype");
    groups.caption = S("查询类型：");
    groups.grouping = true;
    // The list item, grouping and layout share index i, which is also the kRank index that
    // rankRows reads.
    for (int i = 0; i < 4; ++i) {
        const RankKeys& k = kRank[i];
        groups.items.push_back({S(k.text), {}, {}});
        Grouping g;
        g.text = S(k.text);
        g.layout = i;
        d.groupings.push_back(g);
        std::vector<LayoutCol> cols;
        // The leading columns show the code and names from the matching kRank entry.
        switch (i) {
        case 0:
            cols = {{QStringLiteral("goodsnum"), S("商品编码"), 80},
                    {QStringLiteral("Goodsname"), S("商品名称"), 120},
                    {QStringLiteral("Spec"), S("规格型号"), 70},
                    {QStringLiteral("BasicUnits"), S("基本单位"), 50}};
            break;
        case 1:
            cols = {{QStringLiteral("khnum"), S("客户编码"), 80},
                    {QStringLiteral("Khname"), S("客户名称"), 140}};
            break;
        case 2:
            cols = {{QStringLiteral("ygnum"), S("业务员编码"), 80},
                    {QStringLiteral("Ygname"), S("业务员"), 80},
                    {QStringLiteral("Bmname"), S("部门"), 80}};
            break;
        default:
            cols = {{QStringLiteral("bmnum"), S("部门编码"), 80},
                    {QStringLiteral("Bmname"), S("部门名称"), 100}};
        }
        cols.push_back({.field = QStringLiteral("xsQuan"),
                        .caption = S("销售数量"),
                        .width = 70,
                        .sum = true,
                        .dian = "q"});
        // Fzquan exists only in the goods grouping's rows, matching the field list in rankRows.
        if (i == 0)
            cols.push_back({QStringLiteral("Fzquan"), S("辅助数量"), 90});
        for (const LayoutCol& c : std::vector<LayoutCol>{{.field = QStringLiteral("xssum"),
                                  .caption = S("销售金额"),
                                  .sum = true,
                                  .dian = "s"},
                                                         {.field = QStringLiteral("cbsum"),
                                                         .caption = S("成本金额"),
                                                         .sum = true,
                                                         .dian = "s"},
                                                         {.field = QStringLiteral("lrsum"),
                                                         .caption = S("利润金额"),
                                                         .sum = true,
                                                         .dian = "s"},
                                                         {.field = QStringLiteral("lrl"),
                                                         .caption = S("利润率%"),
                                                         .width = 60,
                                                         .dian = "s"},
                                                         {.field = QStringLiteral("xsbl"),
                                                         .caption = S("销售比例%"),
                                                         .width = 60,
                                                         .dian = "s"},
                                                         {.field = QStringLiteral("lrb"),
                                                         .caption = S("利润比例%"),
                                                         .width = 60,
                                                         .dian = "s"}})
            cols.push_back(c);
        d.layouts.push_back({i, g.text, cols});
    }
    d.lists = {groups};
    d.filters = {Filter::ListBox(0)};
    for (const Filter& f : Filter::Boxes({Box::Billnum, Box::Kh, Box::Goods, Box::Spec, Box::Ck,
                                          Box::Yg, Box::Bm, Box::Czy, Box::Entmen, Box::Dates}))
        d.filters.push_back(f);
    d.compute = rankRows;
    d.costKey = true;
    d.multiLayout = true;
    d.detail = false;
    d.typeLabel = S("查询类型：");
    d.titleWithGrouping = true;
    d.exportToday = true;
    d.printLogs = false;
    d.buttonCaptions = {{QStringLiteral("BMxSee"), QString()}, {QStringLiteral("Bsee"), QString()}};
    d.extraButtons = {{QStringLiteral("BChart"), S("图形")}};
    RegisterReport(d);
}

// ---- Purchase price analysis ----

void priceWalk(const ComputedRun& r, DataSet& out)
{
    // Output columns in the order each appended row fills them. Column 1 also carries the heading
    // and closing text lines.
    const QStringList fields = {
        QStringLiteral("billdate"), QStringLiteral("Billnum"),    QStringLiteral("Othbilltype"),
        QStringLiteral("gysnum"),   QStringLiteral("gysname"),    QStringLiteral("gyssortname"),
        QStringLiteral("Inquan"),   QStringLiteral("basicunits"), QStringLiteral("infzquan"),
        QStringLiteral("InPrice"),  QStringLiteral("InSum"),      QStringLiteral("upbl")};
    out.OpenMemory(fields);
    // Appends a text-only row: every column is null except the bill-number column, which holds the
    // text.
    const auto line = [&](const QString& text) {
        QVariantList v;
        for (int i = 0; i < fields.size(); ++i)
            v << QVariant();
        v[1] = text;
        out.AppendRow(v);
    };
    line(S("商品:") + r.conds.goods.text.trimmed());
    // Reads only purchase receipts (CGRK) of the chosen goods; incbPrice and Incbsum supply the
    // price and amount columns.
    QString sql = QStringLiteral(
        "SELECT Billdate, billnum, Othbilltype, gysnum, Gysname, GysSortname, Inquan,"
        " basicunits, incbPrice, Incbsum, Fn_GetFzQuan(Goodsnum, Inquan) AS InFzquan"
        " FROM Q_GoodsAllList WHERE Goodsnum = ? AND billtypenum = 'CGRK'");
    // The goods code is always bound and the supplier only when one is chosen, so the bind list
    // grows in step with the placeholders.
    QVariantList binds{r.conds.goods.code.trimmed()};
    const QString gys = r.conds.gys.code.trimmed();
    if (!gys.isEmpty()) {
        sql += QStringLiteral(" AND gysnum = ?");
        binds << gys;
    }
    // Rows come in date, entry-time and bill-number order, so each price is compared with the
    // purchase just before it.
    sql += QStringLiteral(" AND Billdate >= ? AND Billdate <= ? ORDER BY ") +
           Dialect::OrderBy(Dialect::Of(r.db), QStringLiteral("Billdate, Indate, billnum"));
    binds << r.conds.sdate << r.conds.edate;
    QSqlQuery q = RunQuery(r.db, sql, binds);
    double quan = 0, sum = 0, previous = 0;
    bool any = false;
    while (q.next()) {
        // Column 8 is incbPrice, 6 is Inquan, 9 is Incbsum and 10 is the secondary quantity.
        const double p = q.value(8).toDouble();
        double change = 0;
        // The first row and any unchanged price show 0%. Example: 10 then 12 gives 20%, 10 then 8
        // gives -20%, and 0 then 5 gives 100%.
        if (any && p - previous != 0)
            change = previous == 0 ? 100 : RoundDian((p - previous) / previous * 100, 4);
        quan += q.value(6).toDouble();
        sum += q.value(9).toDouble();
        out.AppendRow({q.value(0), q.value(1).toString().trimmed(), q.value(2), q.value(3),
                       q.value(4), q.value(5), q.value(6), q.value(7), q.value(10), p, q.value(9),
                       QString::number(change, 'g', 15) + QLatin1Char('%')});
        // previous is updated on every row, so each change is measured against the preceding
        // purchase, not the first one.
        previous = p;
        any = true;
    }
    if (!any) {
        line(S("该商品没有进货记录"));
        return;
    }
    // Weighted average: total amount over total quantity, rounded to 2 places. For example, 300
    // over 25 gives 12, and a zero total quantity gives 0.
    const double average = quan == 0 ? 0 : RoundDian(sum / quan, 2);
    line(S("平均进价：") + QString::number(average, 'g', 15));
}

// Purchase price walk of one goods, optionally narrowed to one supplier, over the chosen dates,
// which start at the beginning of the year.
void addPriceAnalysis()
{
    ReportDef d = ReportDef::Named({.key = "cg_jgfxlist",
                                    .title = "采购价格分析表",
                                    .object = "TFindCG_JGFXListfrm",
                                    .dialogCaption = "采购价格分析查询条件选择",
                                    .dialogObject = "TFindCG_JGFXCondfrm"});
    d.filters = Filter::Boxes({Box::Goods, Box::Gys, Box::Dates});
    d.dateBar = DateBar::StartOfYear;
    // A run is refused with a message when no goods code is given or a goods sort is chosen
    // instead, since priceWalk binds exactly one code.
    d.check = [](const QSqlDatabase&, const ConditionSet& c) {
        return c.goods.code.trimmed().isEmpty() || c.goods.sortMode ? S("必须选择一个商品！")
                                                                    : QString();
    };
    d.compute = priceWalk;
    // One empty grouping; the rows keep priceWalk's order and get neither row numbers nor a
    // footer.
    d.groupings = {Grouping{}};
    d.unsorted = true;
    d.rowNumbers = false;
    d.footer = false;
    d.buttonCaptions = {{QStringLiteral("Bref"), QString()},
                        {QStringLiteral("Btal"), QString()},
                        {QStringLiteral("BMxSee"), QString()},
                        {QStringLiteral("Bsee"), QString()}};
    d.layouts = {
        {0,
         d.title,
         {{QStringLiteral("billdate"), S("进货日期"), 80},
          {QStringLiteral("Billnum"), S("单据编号"), 150},
          {QStringLiteral("Othbilltype"), S("进货类型"), 70},
          {QStringLiteral("gysname"), S("供应商"), 120},
          {.field = QStringLiteral("Inquan"), .caption = S("数量"), .width = 60, .dian = "q"},
          {QStringLiteral("basicunits"), S("单位"), 40},
          {QStringLiteral("infzquan"), S("辅助数量"), 80},
          {.field = QStringLiteral("InPrice"), .caption = S("进价"), .width = 70, .dian = "p"},
          {.field = QStringLiteral("InSum"), .caption = S("金额"), .dian = "s"},
          {QStringLiteral("upbl"), S("涨跌幅度"), 70}}}};
    RegisterReport(d);
}

} // namespace

// Lists the settling lines of one bill for the given bill-kind code. An unknown code gets an empty
// in-memory set with the same column names.
void Trade::BillPayments(const QSqlDatabase& db, const QString& code, const QString& billnum,
                         DataSet& out)
{
    const QString b = billnum.trimmed();
    const bool sales = code == QLatin1String("XSCK") || code == QLatin1String("XSTH");
    const bool purchase = code == QLatin1String("CGRK") || code == QLatin1String("CGTH");
    const QString amount = sales ? QStringLiteral("Getsum") : QStringLiteral("paysum");
    if (!sales && !purchase) {
        // A column set with no rows; amount is paysum here because sales is false.
        out.OpenMemory({QStringLiteral("billnum"), QStringLiteral("billtype"),
                        QStringLiteral("billtypenum"), amount, QStringLiteral("dates"),
                        QStringLiteral("Rem")});
        return;
    }
    // Every settling line is a row: two equal lines both count.
    QStringList parts;
    QVariantList binds;
    // Sales bills get their receipt lines plus the stored-value lines under the same bill number,
    // negated as in the overview. Each ? gets its own copy of b.
    if (sales) {
        parts << S("SELECT l.Billnum AS billnum, '收款单' AS billtype, 'XSSK' AS billtypenum,"
                   " l.ThisGet AS Getsum, h.ShDate AS dates, h.Zy AS Rem FROM B_GetList l"
                   " LEFT JOIN B_Get h ON h.Billnum = l.Billnum WHERE l.Oldbillnum = ?")
              << S("SELECT Billnum, '储值结算', '', 0 - CzSum, Indate, Rem FROM B_Member"
                   " WHERE Billnum = ?");
        binds << b << b;
    } else {
        parts << S("SELECT l.Billnum AS billnum, '付款单' AS billtype, 'CGFK' AS billtypenum,"
                   " l.ThisPay AS paysum, h.ShDate AS dates, h.Zy AS Rem FROM B_PayList l"
                   " LEFT JOIN B_Pay h ON h.Billnum = l.Billnum WHERE l.Oldbillnum = ?");
        binds << b;
    }
    // Write-off lines are listed only for deliveries and receipts, not returns, matching the
    // overview, where only the head half joins B_ZjHxList.
    if (code == QLatin1String("XSCK") || code == QLatin1String("CGRK")) {
        parts << S("SELECT l.Billnum, '核销单', 'ZJHX', l.ThisHx, h.ShDate, h.Zy"
                   " FROM B_ZjHxList l LEFT JOIN B_ZjHx h ON h.Billnum = l.Billnum"
                   " WHERE l.Oldbillnum = ?");
        binds << b;
    }
    // Lines without a date go last; the others follow date order, then bill number.
    out.OpenWhole(db,
                  QStringLiteral("SELECT * FROM (%1) s ORDER BY CASE WHEN dates IS NULL THEN 1 ELSE"
                                 " 0 END, dates, billnum")
                      .arg(parts.join(QStringLiteral(" UNION ALL "))),
                  binds);
}

// Chart label column for a grouping, clamped into 0..3 as rankRows does.
QString Trade::RankLabelField(int grouping)
{
    return QLatin1String(kRank[std::clamp(grouping, 0, 3)].label);
}

// Index 1 gives the net amount, 2 the profit, and any other index the net quantity.
QString Trade::RankValueField(int valueIndex)
{
    switch (valueIndex) {
    case 1:
        return QStringLiteral("xssum");
    case 2:
        return QStringLiteral("lrsum");
    default:
        return QStringLiteral("xsQuan");
    }
}

// Collects labels and values from the ranking rows. For a pie it drops rows with zero or negative
// values and adds percents and the index of the largest slice.
Trade::RankChartData Trade::RankChart(const DataSet& rows, int grouping, int valueIndex, bool pie)
{
    RankChartData d;
    const QString label = RankLabelField(grouping);
    const QString value = RankValueField(valueIndex);
    double total = 0;
    for (int r = 0; r < rows.RecordCount(); ++r) {
        const double v = rows.Value(r, value).toDouble();
        // Pie slices must be positive, while bars keep every row, including losses.
        if (pie && v <= 0)
            continue;
        d.labels << rows.Value(r, label).toString().trimmed();
        d.values << v;
        total += v;
    }
    if (!pie)
        return d;
    for (int i = 0; i < d.values.size(); ++i) {
        // Example: values 30, 50 and 20 give percents 30, 50 and 20 and pulled 1.
        d.percents << (total == 0 ? 0 : d.values[i] * 100 / total);
        // The strict comparison keeps the earlier index when two values tie.
        if (d.pulled < 0 || d.values[i] > d.values[d.pulled])
            d.pulled = i;
    }
    return d;
}

// Registers seven reports: the two overviews, the margin detail and summary, performance, the
// ranking and the price analysis.
void RegisterTradeMoneyReports()
{
    addOverview(true);
    addOverview(false);
    addMargin();
    addPerformance();
    addRanking();
    addPriceAnalysis();
}
