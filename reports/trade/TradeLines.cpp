// The line lists of the eight trade bill kinds (sales deliveries, returns,
// orders and consignments out; purchase receipts, returns, orders and
// consignments in), their summaries by goods, partner, salesperson,
// department or warehouse, and the execution reports of the orders.
#include "TradeReports.h"

using namespace Reports;
using Trade::S;

namespace {

// What a kind's summary adds to the quantity and amount of each group.
enum class Sums {
    Plain,  // returns: nothing more
    Back,   // deliveries and receipts: what has been returned of them
    Over,   // orders: what has been delivered or received against them
    Remain, // consignments: settled, returned and still out or held
};

// One entry of kKinds per bill kind. addKind reads its fields to build the kind's detail and
// summary, and addExecution reuses the two order entries for their execution reports.
struct TradeKind
{
    ReportNames mx, hz; // the line list and the summary
    // The source view of every report built from the kind; it is also set as the report's alias.
    const char* view = "";
    // The bill type set on the drill of the detail and execution reports' rows.
    const char* billCode = "";
    bool sales = false;    // customer (else supplier)
    bool warehouse = true; // lines carry a warehouse
    Sums sums = Sums::Plain;
    // Copied into the where of both the detail and the summary. Only the two consignment kinds set
    // it.
    const char* fixedWhere = nullptr; // the sub-type the reports count
    // The detail's type list and the summary's bill-type list: column and
    // item texts (item i > 0 is "column = i - 1"); null for none.
    const char* typeCol = nullptr;
    // Read by typeList: entry 0 is the item with no condition, and entries 1 and 2 bind the type
    // column to 0 and 1. They are used only when typeCol is set.
    const char* mxTypes[3] = {};
    const char* hzTypes[3] = {};
    // Only the two return kinds set 0 here; the detail's approval state is always set to 1 in
    // addKind.
    int hzDefaultSh = 1; // the summary's approval state (the details: 已审核)
    // When false, the discount and tax columns are left out of the detail and out of the summary's
    // goods grouping. Only the two consignment kinds clear it.
    bool hasTax = true;
};

// RegisterTradeLineReports addresses entries 2 and 4 by index as the sales and purchase order
// kinds, so reordering this table would attach the execution reports to other views.
const TradeKind kKinds[] = {
    {.mx = {.key = "xs_outmx",
            .title = "销售单明细表",
            .caption = "商品销售明细表",
            .object = "TFindXS_OutMxListfrm",
            .dialogCaption = "销售单明细表查询条件选择",
            .dialogObject = "TFindXS_OutMxCondfrm"},
     .hz = {.key = "xs_outhz",
            .title = "销售单汇总表",
            .caption = "商品销售汇总表",
            .object = "TFindXS_OutHzListfrm",
            .dialogCaption = "销售单汇总表查询条件选择",
            .dialogObject = "TFindXS_OutHzCondfrm"},
     .view = "Q_GoodsOutList",
     .billCode = "XSCK",
     .sales = true,
     .sums = Sums::Back,
     .typeCol = "Outbilltypenum",
     .mxTypes = {"全部", "销售出库", "委托结算"},
     .hzTypes = {"全部", "销售出库", "委托确认"}},
    {.mx = {.key = "xs_outbackmx",
            .title = "销售退货明细表",
            .caption = "销售退货单明细表",
            .object = "TFindXS_OutBackMxListfrm",
            .dialogCaption = "销售退货单明细表查询条件",
            .dialogObject = "TFindXS_OutBackMxCondfrm"},
     .hz = {.key = "xs_outbackhz",
            .title = "销售退货汇总表",
            .object = "TFindXS_OutBackHzListfrm",
            .dialogCaption = "销售退货汇总表查询条件",
            .dialogObject = "TFindXS_OutBackHzCondfrm"},
     .view = "Q_GoodsOutbackList",
     .billCode = "XSTH",
     .sales = true,
     .hzDefaultSh = 0},
    {.mx = {.key = "xs_outddmx",
            .title = "销售订单明细表",
            .object = "TFindXS_OutDDMxListfrm",
            .dialogCaption = "销售订单明细表条件选择",
            .dialogObject = "TFindXS_OutDDMxCondfrm"},
     .hz = {.key = "xs_outddhz",
            .title = "销售订单汇总表",
            .caption = "销售订单汇总查询",
            .object = "TFindXS_OutDDHzListfrm",
            .dialogCaption = "销售订单汇总查询条件选择",
            .dialogObject = "TFindXS_OutDDHzCondfrm"},
     .view = "Q_GoodsOutDDList",
     .billCode = "XSDD",
     .sales = true,
     .warehouse = false,
     .sums = Sums::Over},
    {.mx = {.key = "xs_outwtmx",
            .title = "委托代销明细表",
            .object = "TFindXS_OutWTMxListfrm",
            .dialogCaption = "委托代销明细表查询条件",
            .dialogObject = "TFindXS_OutWTMxCondfrm"},
     .hz = {.key = "xs_outwthz",
            .title = "委托代销汇总表",
            .object = "TFindXS_OutWTHzListFrm",
            .dialogCaption = "委托代销汇总表查询条件",
            .dialogObject = "TFindXS_OutWTHzCondfrm"},
     .view = "Q_GoodsOutWtList",
     .billCode = "WTDX",
     .sales = true,
     .sums = Sums::Remain,
     .fixedWhere = "WTBilltypenum = 0",
     .hasTax = false},
    {.mx = {.key = "cg_inddmx",
            .title = "采购订单明细表",
            .object = "TFindCG_InDDMxListfrm",
            .dialogCaption = "采购订单明细查询条件选择",
            .dialogObject = "TFindCG_InDDMxCondfrm"},
     .hz = {.key = "cg_inddhz",
            .title = "采购订单汇总表",
            .object = "TFindCG_InDDHzListfrm",
            .dialogCaption = "采购订单汇总表查询条件选择",
            .dialogObject = "TFindCG_InDDHzCondfrm"},
     .view = "Q_GoodsInDDList",
     .billCode = "CGDD",
     .warehouse = false,
     .sums = Sums::Over},
    {.mx = {.key = "cg_inmx",
            .title = "采购单明细表",
            .object = "TFindCG_InMxListfrm",
            .dialogCaption = "采购单明细查询条件选择",
            .dialogObject = "TFindCG_InMxCondfrm"},
     .hz = {.key = "cg_inhz",
            .title = "采购单汇总表",
            .object = "TFindCG_InHzListfrm",
            .dialogCaption = "采购单汇总查询条件选择",
            .dialogObject = "TFindCG_InHzCondfrm"},
     .view = "Q_GoodsInList",
     .billCode = "CGRK",
     .sums = Sums::Back,
     .typeCol = "InBilltypenum",
     .mxTypes = {"全部", "采购入库", "受托结算"},
     .hzTypes = {"全部", "采购入库", "受托确认"}},
    {.mx = {.key = "cg_inbackmx",
            .title = "采购退货明细表",
            .object = "TFindCG_InbackMxListfrm",
            .dialogCaption = "采购退货明细查询条件选择",
            .dialogObject = "TFindCG_InbackMxCondfrm"},
     .hz = {.key = "cg_inbackhz",
            .title = "采购退货汇总表",
            .object = "TFindCG_InbackhzListfrm",
            .dialogCaption = "采购退货汇总查询条件选择",
            .dialogObject = "TFindCG_InbackhzCondfrm"},
     .view = "Q_GoodsInBackList",
     .billCode = "CGTH",
     .hzDefaultSh = 0},
    {.mx = {.key = "cg_stmx",
            .title = "受托入库明细表",
            .object = "TFindCG_STMxListfrm",
            .dialogCaption = "受托入库明细查询条件选择",
            .dialogObject = "TFindCG_STMxCondfrm"},
     .hz = {.key = "cg_sthz",
            .title = "受托入库汇总表",
            .object = "TFindCG_STHzListfrm",
            .dialogCaption = "受托入库汇总查询条件选择",
            .dialogObject = "TFindCG_STHzCondfrm"},
     .view = "Q_GoodsInSTList",
     .billCode = "STRK",
     .sums = Sums::Remain,
     .fixedWhere = "STBilltypenum = 0",
     .hasTax = false},
};

// Builds a three-item list. Item 0 adds no condition, and items 1 and 2 add "typeCol = ?" bound to
// 0 and 1. For the sales delivery kind, item 2 yields "Outbilltypenum = ?" with 1. It needs a
// non-null typeCol and three texts; both callers check typeCol first.
ListDef typeList(const TradeKind& k, const char* obj, const char* const* texts)
{
    ListDef l;
    l.objectName = QLatin1String(obj);
    l.caption = S("单据类型：");
    // The first item carries no condition, so choosing it lists every bill type.
    l.items.push_back({S(texts[0]), {}, {}});
    for (int i = 1; i < 3; ++i)
        l.items.push_back(
            {S(texts[i]), QLatin1String(k.typeCol) + QStringLiteral(" = ?"), {i - 1}});
    return l;
}

// The remaining-only box of the consignment reports: in a line list a line
// with nothing left is hidden, in a summary a group with nothing left.
Filter remainBox(bool summary)
{
    Filter f;
    f.box = Box::Check;
    f.name = QStringLiteral("nosee");
    f.caption = S("委托剩余数量为0时不显示");
    // In a summary the sum is tested after grouping, which drops a whole group whose remaining
    // base quantity is not above zero. The expression is the same as groupSums' lastquan.
    if (summary) {
        f.whenChecked = QStringLiteral(
            "SUM(basicquan - COALESCE(backquan, 0) * fzsf - COALESCE(overquan, 0) * fzsf) > 0");
        f.afterGrouping = true;
    } else {
        // This matches the detail's derived Lastquan, so a checked box hides exactly the lines
        // whose shown remaining quantity is 0. Lines with a negative remainder stay visible here,
        // whereas the summary's > 0 test drops such groups.
        f.whenChecked = QStringLiteral("(quantity - COALESCE(overquan, 0) - COALESCE(backquan, 0)) "
                                       "<> 0");
    }
    return f;
}

// The boxes of a kind's dialogs, in the order of the Parts.
std::vector<Filter> kindFilters(const TradeKind& k, bool summary, bool withSh = true)
{
    // The resulting order is: bill number, the partner box chosen by k.sales, goods, spec, the
    // optional warehouse, approval and remaining boxes, then the five fixed boxes. Callers insert
    // list boxes in front, shifting every position by one or two.
    std::vector<Filter> f;
    f.push_back(Filter::Std(Box::Billnum));
    f.push_back(Filter::Std(k.sales ? Box::Kh : Box::Gys));
    f.push_back(Filter::Std(Box::Goods));
    f.push_back(Filter::Std(Box::Spec));
    // Order kinds carry no warehouse, so they get no warehouse box.
    if (k.warehouse)
        f.push_back(Filter::Std(Box::Ck));
    // addExecution passes false; its report's where already fixes IsSh = 1.
    if (withSh)
        f.push_back(Filter::Std(Box::Sh));
    // Only the two consignment kinds get the remaining-only box.
    if (k.sums == Sums::Remain)
        f.push_back(remainBox(summary));
    for (Box b : {Box::Yg, Box::Bm, Box::Czy, Box::Entmen, Box::Dates})
        f.push_back(Filter::Std(b));
    return f;
}

// The partner key column. It matches the lower-cased drill key that addKind builds from the
// summary's partner grouping.
QString partnerCode(const TradeKind& k)
{
    return k.sales ? QStringLiteral("khnum") : QStringLiteral("gysnum");
}

// Builds the detail's single layout from left to right: the bill columns, the type column if any,
// the partner, the goods columns, the warehouse if any, the quantity and money columns, tax
// columns when hasTax, the extra columns chosen by sums, and the staff and note columns.
std::vector<LayoutCol> detailCols(const TradeKind& k)
{
    std::vector<LayoutCol> c = {{QStringLiteral("Billdate"), S("单据日期"), 80},
                                {QStringLiteral("Billnum"), S("单据编号"), 130}};
    // Only kinds with a type list show the bill-type column. Sales kinds read OutBilltype and
    // purchase kinds read InBilltype.
    if (k.typeCol)
        c.push_back({k.sales ? QStringLiteral("OutBilltype") : QStringLiteral("InBilltype"),
                     S("单据类型"), 70});
    c.push_back(k.sales ? LayoutCol{QStringLiteral("Khname"), S("客户"), 110}
                        : LayoutCol{QStringLiteral("Gysname"), S("供应商"), 110});
    for (const LayoutCol& x :
         std::vector<LayoutCol>{{QStringLiteral("Goodsnum"), S("商品编码"), 80},
                                {QStringLiteral("Goodsname"), S("商品名称"), 120},
                                {QStringLiteral("Spec"), S("规格型号"), 70}})
        c.push_back(x);
    if (k.warehouse)
        c.push_back({QStringLiteral("Ckname"), S("仓库"), 70});
    // basUnitquan has no column in the view; it is the derived expression that addKind registers
    // for every detail.
    for (const LayoutCol& x : std::vector<LayoutCol>{
             {QStringLiteral("Units"), S("单位"), 40},
             {.field = QStringLiteral("Quantity"),
             .caption = S("数量"),
             .width = 60,
             .sum = true,
             .dian = "q"},
             {.field = QStringLiteral("Price"), .caption = S("单价"), .width = 60, .dian = "p"},
             {.field = QStringLiteral("Unitsum"), .caption = S("金额"), .sum = true, .dian = "s"},
             {QStringLiteral("basUnitquan"), S("基本数量"), 70}})
        c.push_back(x);
    if (k.hasTax) {
        c.push_back({.field = QStringLiteral("Rebatesum"),
                     .caption = S("折扣金额"),
                     .width = 70,
                     .sum = true,
                     .dian = "s"});
        c.push_back({.field = QStringLiteral("Taxsum"),
                     .caption = S("税额"),
                     .width = 70,
                     .sum = true,
                     .dian = "s"});
    }
    // The extra columns follow the kind's Sums value, mirroring the sums that groupSums adds to
    // the summary.
    switch (k.sums) {
    case Sums::Back:
        c.push_back({.field = QStringLiteral("BackQuan"),
                     .caption = S("已退货|数量"),
                     .width = 60,
                     .sum = true,
                     .dian = "q"});
        c.push_back({.field = QStringLiteral("BackSum"),
                     .caption = S("已退货|金额"),
                     .width = 70,
                     .sum = true,
                     .dian = "s"});
        break;
    case Sums::Over:
        c.push_back({.field = QStringLiteral("OverQuan"),
                     .caption = S("已执行|数量"),
                     .width = 60,
                     .sum = true,
                     .dian = "q"});
        c.push_back({.field = QStringLiteral("OverSum"),
                     .caption = S("已执行|金额"),
                     .width = 70,
                     .sum = true,
                     .dian = "s"});
        break;
    // Lastquan and Lastsum are derived in addKind only for Remain kinds; these columns rely on
    // those entries.
    case Sums::Remain:
        c.push_back({.field = QStringLiteral("OverQuan"),
                     .caption = S("已结算|数量"),
                     .width = 60,
                     .sum = true,
                     .dian = "q"});
        c.push_back({.field = QStringLiteral("OverSum"),
                     .caption = S("已结算|金额"),
                     .width = 70,
                     .sum = true,
                     .dian = "s"});
        c.push_back({.field = QStringLiteral("BackQuan"),
                     .caption = S("已退货|数量"),
                     .width = 60,
                     .sum = true,
                     .dian = "q"});
        c.push_back({.field = QStringLiteral("BackSum"),
                     .caption = S("已退货|金额"),
                     .width = 70,
                     .sum = true,
                     .dian = "s"});
        c.push_back({.field = QStringLiteral("Lastquan"),
                     .caption = S("剩余|数量"),
                     .width = 60,
                     .sum = true,
                     .dian = "q"});
        c.push_back({.field = QStringLiteral("Lastsum"),
                     .caption = S("剩余|金额"),
                     .width = 70,
                     .sum = true,
                     .dian = "s"});
        break;
    case Sums::Plain:
        break;
    }
    for (const LayoutCol& x : std::vector<LayoutCol>{{QStringLiteral("Ygname"), S("业务员"), 60},
                                                     {QStringLiteral("Bmname"), S("部门"), 60},
                                                     {QStringLiteral("Zy"), S("摘要"), 120},
                                                     {QStringLiteral("Czy"), S("操作员"), 60},
                                                     {QStringLiteral("Entmen"), S("审核人"), 60}})
        c.push_back(x);
    return c;
}

// The goods grouping selects and groups by all these columns, but only five of them appear in its
// layout.
const char* const kGoodsKeys =
    "Goodsnum, Goodsname, Spec, GoodsSortnum, GoodsSortname, BasicUnits, PinPai, Candi, Hw";

// A single summary grouping: its list text, its select and group-by keys, its order column and
// leading layout columns. groupSums later appends the sum columns.
struct GroupDef
{
    const char* text;
    QString keys;  // group columns; the first is the drill key
    QString order; // order column
    std::vector<LayoutCol> cols;
};

// Goods must stay first, since addKind passes i == 0 to groupSums as the goods flag and only that
// grouping gets the unit columns. Kinds with a warehouse get five groupings; the order kinds get
// four.
std::vector<GroupDef> groupDefs(const TradeKind& k)
{
    std::vector<GroupDef> g;
    g.push_back({.text = "商品汇总",
                 .keys = QLatin1String(kGoodsKeys),
                 .order = QStringLiteral("Goodsnum"),
                 .cols = {{QStringLiteral("Goodsnum"), S("商品编码"), 80},
                          {QStringLiteral("Goodsname"), S("商品名称"), 120},
                          {QStringLiteral("Spec"), S("规格型号"), 70},
                          {QStringLiteral("GoodsSortname"), S("商品类别"), 80},
                          {QStringLiteral("BasicUnits"), S("基本单位"), 50}}});
    // Sales kinds group by customer, purchase kinds by supplier. The order column equals the
    // partner key returned by partnerCode.
    if (k.sales)
        g.push_back({.text = "客户汇总",
                     .keys = QStringLiteral("khnum, Khname, khsortnum, Khsortname"),
                     .order = QStringLiteral("khnum"),
                     .cols = {{QStringLiteral("khnum"), S("客户编码"), 80},
                              {QStringLiteral("Khname"), S("客户名称"), 140},
                              {QStringLiteral("Khsortname"), S("客户类别"), 80}}});
    else
        g.push_back({.text = "供应商汇总",
                     .keys = QStringLiteral("gysnum, Gysname, GysSortnum, GysSortname"),
                     .order = QStringLiteral("gysnum"),
                     .cols = {{QStringLiteral("gysnum"), S("供应商编码"), 80},
                              {QStringLiteral("Gysname"), S("供应商名称"), 140},
                              {QStringLiteral("GysSortname"), S("供应商类别"), 80}}});
    g.push_back({.text = "业务员汇总",
                 .keys = QStringLiteral("Ygnum, Ygname, Bmnum, Bmname"),
                 .order = QStringLiteral("Ygnum"),
                 .cols = {{QStringLiteral("Ygnum"), S("业务员编码"), 80},
                          {QStringLiteral("Ygname"), S("业务员"), 80},
                          {QStringLiteral("Bmname"), S("部门"), 80}}});
    g.push_back({.text = "部门汇总",
                 .keys = QStringLiteral("Bmnum, Bmname"),
                 .order = QStringLiteral("Bmnum"),
                 .cols = {{QStringLiteral("Bmnum"), S("部门编码"), 80},
                          {QStringLiteral("Bmname"), S("部门名称"), 100}}});
    if (k.warehouse)
        g.push_back({.text = "仓库汇总",
                     .keys = QStringLiteral("Cknum, Ckname"),
                     .order = QStringLiteral("Cknum"),
                     .cols = {{QStringLiteral("Cknum"), S("仓库编码"), 80},
                              {QStringLiteral("Ckname"), S("仓库名称"), 100}}});
    return g;
}

// The sums of a summary's group (select list after the key columns) and
// their layout columns.
void groupSums(const TradeKind& k, bool goods, QString& sel, std::vector<LayoutCol>& cols,
               std::vector<Engine::UnitColumn>& units)
{
    // Appends ", expr AS as" to the select list and pushes a matching layout column, so the select
    // and the layout grow in step. For example, add(X, "Unitsum", ...) turns "keys" into "keys, X
    // AS Unitsum".
    const auto add = [&](const QString& expr, const QString& as, const char* caption,
                         const char* dian, bool sum = true, int width = 70) {
        sel += QStringLiteral(", ") + expr + QStringLiteral(" AS ") + as;
        cols.push_back({.field = as,
                        .caption = S(caption),
                        .width = width,
                        .sum = sum,
                        .dian = QLatin1String(dian)});
    };
    // The text of the quantity column just added.
    const auto fz = [&](const QString& as, const char* caption) {
        // This must be called right after the add of the quantity it belongs to, because it pairs
        // the new column with cols.back().field.
        units.push_back({as, cols.back().field});
        // The new column is pushed only to the layout, not to sel, and it is not summed.
        cols.push_back({as, S(caption), 90});
    };
    // Each row's returned and executed quantities are multiplied by fzsf before summing, as in
    // lastquan below. Quantity minus backquan minus overquan therefore equals lastquan for a
    // group.
    const QString back = QStringLiteral("SUM(COALESCE(backquan, 0) * fzsf)");
    const QString over = QStringLiteral("SUM(COALESCE(overquan, 0) * fzsf)");
    add(QStringLiteral("COALESCE(SUM(basicquan), 0)"), QStringLiteral("Quantity"), "数量", "q");
    // Only the goods grouping gets the unit-text columns, since the other groupings mix goods.
    if (goods)
        fz(QStringLiteral("Fzquan"), "辅助数量");
    add(QStringLiteral("COALESCE(SUM(Unitsum), 0)"), QStringLiteral("Unitsum"), "金额", "s");
    if (goods) {
        // A zero base quantity gives 0 instead of dividing by zero. For example, Unitsum 300 over
        // basicquan 20 gives 15. The average is not totalled, because its sum flag is false.
        add(QStringLiteral("CASE WHEN COALESCE(SUM(basicquan), 0) = 0 THEN 0 ELSE "
                           "SUM(Unitsum) / SUM(basicquan) END"),
            QStringLiteral("pj"), "平均单价", "p", false);
        if (k.hasTax) {
            add(QStringLiteral("COALESCE(SUM(Rebatesum), 0)"), QStringLiteral("Rebatesum"),
                "折扣金额", "s");
            // Return kinds (Plain) show the discount but no tax in their goods summary.
            if (k.sums != Sums::Plain)
                add(QStringLiteral("COALESCE(SUM(Taxsum), 0)"), QStringLiteral("Taxsum"), "税额",
                    "s");
        }
        // Only the consignment-out kind, the sales kind with Remain, gets the cost column.
        if (k.sums == Sums::Remain && k.sales)
            add(QStringLiteral("COALESCE(SUM(cbsum), 0)"), QStringLiteral("cbsum"), "成本金额",
                "s");
    }
    switch (k.sums) {
    case Sums::Plain:
        break;
    case Sums::Back:
        add(QStringLiteral("COALESCE(%1, 0)").arg(back), QStringLiteral("backquan"), "已退货|数量",
            "q");
        if (goods)
            fz(QStringLiteral("backFzquan"), "已退货|辅助数量");
        add(QStringLiteral("COALESCE(SUM(backsum), 0)"), QStringLiteral("backsum"), "已退货|金额",
            "s");
        break;
    case Sums::Over:
        // The alias case differs between kinds (Overquan here, overquan under Remain). It is
        // passed as is to both the select and the layout field.
        add(QStringLiteral("COALESCE(%1, 0)").arg(over), QStringLiteral("Overquan"), "已执行|数量",
            "q");
        if (goods)
            fz(QStringLiteral("OverFzquan"), "已执行|辅助数量");
        add(QStringLiteral("COALESCE(SUM(oversum), 0)"), QStringLiteral("oversum"), "已执行|金额",
            "s");
        break;
    case Sums::Remain: {
        // Worked example: basicquan 100, backquan 2, overquan 5 and fzsf 10 give 100 - 20 - 50 =
        // 30. This is the same expression as remainBox's summary test.
        const QString last = QStringLiteral("SUM(basicquan - COALESCE(backquan, 0) * fzsf - "
                                            "COALESCE(overquan, 0) * fzsf)");
        add(QStringLiteral("COALESCE(%1, 0)").arg(over), QStringLiteral("overquan"), "已结算|数量",
            "q");
        if (goods)
            fz(QStringLiteral("overFzquan"), "已结算|辅助数量");
        add(QStringLiteral("COALESCE(SUM(oversum), 0)"), QStringLiteral("oversum"), "已结算|金额",
            "s");
        add(QStringLiteral("COALESCE(%1, 0)").arg(back), QStringLiteral("backquan"), "已退货|数量",
            "q");
        if (goods)
            fz(QStringLiteral("backFzquan"), "已退货|辅助数量");
        add(QStringLiteral("COALESCE(SUM(backsum), 0)"), QStringLiteral("backsum"), "已退货|金额",
            "s");
        add(QStringLiteral("COALESCE(%1, 0)").arg(last), QStringLiteral("lastquan"), "剩余|数量",
            "q");
        if (goods)
            fz(QStringLiteral("lastFzquan"), "剩余|辅助数量");
        // The money remainder per row is Unitsum minus the returned and settled sums. For example,
        // 1000 - 100 - 300 gives 600.
        add(QStringLiteral("COALESCE(SUM(Unitsum - COALESCE(backsum, 0) - COALESCE(oversum, 0)), "
                           "0)"),
            QStringLiteral("lastsum"), "剩余|金额", "s");
        // The cost remainder multiplies backquan and overquan by cbprice without fzsf. For
        // example, cbsum 500, backquan 2, overquan 5 and cbprice 10 give 430.
        if (goods && k.sales)
            add(QStringLiteral("SUM(cbsum - COALESCE(backquan, 0) * cbprice - "
                               "COALESCE(overquan, 0) * cbprice)"),
                QStringLiteral("lastcbsum"), "剩余|成本", "s");
        break;
    }
    }
}

// Registers the detail under k.mx and the summary under k.hz. Every summary grouping drills into
// the detail by k.mx.key, so both reports must come from the same entry.
void addKind(const TradeKind& k)
{
    const QString code = partnerCode(k);
    // Detail.
    {
        ReportDef d = ReportDef::Named(k.mx);
        d.source = QLatin1String(k.view);
        d.alias = QLatin1String(k.view);
        // The consignment kinds restrict both reports to the same sub-type.
        if (k.fixedWhere)
            d.where = QLatin1String(k.fixedWhere);
        // The warehouse key is added only for kinds with a warehouse. Each summary grouping's
        // lower-cased drill key is one of these columns.
        d.keyColumns = {QStringLiteral("goodsnum"), code, QStringLiteral("ygnum"),
                        QStringLiteral("bmnum")};
        if (k.warehouse)
            d.keyColumns << QStringLiteral("cknum");
        d.derived = {{QStringLiteral("basUnitquan"), BasUnitquanExpr()}};
        // Lastsum is forced to 0 whenever the remaining quantity is 0. For example, quantity 10,
        // overquan 10, Unitsum 100 and oversum 99.99 give 0, not 0.01.
        if (k.sums == Sums::Remain) {
            d.derived.push_back(
                {QStringLiteral("Lastquan"),
                 QStringLiteral("quantity - COALESCE(overquan, 0) - COALESCE(backquan, 0)")});
            d.derived.push_back(
                {QStringLiteral("Lastsum"),
                 QStringLiteral("CASE WHEN quantity - COALESCE(overquan, 0) - COALESCE(backquan, "
                                "0) = 0 THEN 0 ELSE Unitsum - COALESCE(oversum, 0) - "
                                "COALESCE(backsum, 0) END")});
        }
        d.filters = kindFilters(k, false);
        // The type list becomes lists[0], and its list box is put first among the filters so that
        // ListBox(0) points at it.
        if (k.typeCol) {
            d.lists = {typeList(k, "Gtype", k.mxTypes)};
            d.filters.insert(d.filters.begin(), Filter::ListBox(0));
            d.typeLabel = S("单据类型：");
        }
        // The detail always defaults to the approved state, whatever hzDefaultSh says.
        d.defaultSh = 1;
        Grouping g;
        g.orderBy = QStringLiteral("billdate");
        // Rows of the same bill date are ordered by bill number and then by row number, which
        // keeps a bill's lines together and in order.
        g.tieBreak = QStringLiteral("Billnum, Rownum");
        g.drill.kind = Drill::Bill;
        g.drill.billType = QLatin1String(k.billCode);
        d.groupings = {g};
        // There is one layout, index 0, titled with the report title.
        d.layouts = {{0, d.title, detailCols(k)}};
        RegisterReport(d);
    }
    // Summary.
    {
        ReportDef d = ReportDef::Named(k.hz);
        d.source = QLatin1String(k.view);
        d.alias = QLatin1String(k.view);
        if (k.fixedWhere)
            d.where = QLatin1String(k.fixedWhere);
        // This list picks the grouping. Item i, grouping i and layout i all come from defs[i].
        ListDef groups;
        groups.objectName = QStringLiteral("Gtype");
        groups.caption = S("汇总依据：");
        groups.grouping = true;
        const std::vector<GroupDef> defs = groupDefs(k);
        for (size_t i = 0; i < defs.size(); ++i) {
            const GroupDef& gd = defs[i];
            groups.items.push_back({S(gd.text), {}, {}});
            Grouping g;
            g.text = S(gd.text);
            g.select = gd.keys;
            std::vector<LayoutCol> cols = gd.cols;
            // Only index 0, the goods grouping, gets the unit columns and the goods-only sums.
            groupSums(k, i == 0, g.select, cols, g.unitColumns);
            g.groupBy = gd.keys;
            g.orderBy = gd.order;
            // The layout index must match the index used at the push into d.layouts below.
            g.layout = int(i);
            g.drill.kind = Drill::Report;
            g.drill.report = QLatin1String(k.mx.key);
            // The drill passes the order column under its lower-case name; for example, Goodsnum
            // becomes goodsnum and khnum stays khnum. This matches the detail's key columns.
            g.drill.keys = {{gd.order, gd.order.toLower()}};
            d.groupings.push_back(g);
            d.layouts.push_back({int(i), g.text, cols});
        }
        d.lists = {groups};
        d.filters = kindFilters(k, true);
        // The grouping list's box comes first. The type list, when present, becomes lists[1], and
        // its box goes second.
        d.filters.insert(d.filters.begin(), Filter::ListBox(0));
        if (k.typeCol) {
            d.lists.push_back(typeList(k, "billtype", k.hzTypes));
            d.filters.insert(d.filters.begin() + 1, Filter::ListBox(1));
            d.othTypeLabel = S("单据类型：");
        }
        d.defaultSh = k.hzDefaultSh;
        // At most a row per goods: one pass gives the rows, count and totals.
        d.wholeRead = true;
        d.detail = false;
        d.multiLayout = true;
        d.typeLabel = S("查询类型：");
        d.titleWithGrouping = true;
        // This is set for the kinds with a type list (deliveries and receipts) and for the two
        // order kinds.
        d.exportToday = k.typeCol != nullptr || k.sums == Sums::Over;
        d.printLogs = false;
        RegisterReport(d);
    }
}

// The execution report of an order kind: approved order lines by state.
void addExecution(const TradeKind& k, const ReportNames& n, const char* dateCol)
{
    // Lists only approved order lines. The state list and the overdue hook narrow them further,
    // and rows drill into the order bill.
    ReportDef d = ReportDef::Named(n);
    d.source = QLatin1String(k.view);
    d.alias = QLatin1String(k.view);
    d.where = QStringLiteral("IsSh = 1");
    d.keyColumns = {QStringLiteral("goodsnum"), partnerCode(k)};
    const QString notStopped = QStringLiteral("Isstop = 0");
    ListDef states;
    states.objectName = QStringLiteral("Gtype");
    states.caption = S("执行状态：");
    // The items are indexed 0 to 4, and index 3 is the overdue state. That item adds only Isstop =
    // 0 here; its date test comes from whereHook, which checks for index 3.
    states.items = {{S("全部"), {}, {}},
                    {S("未执行完成"), notStopped + QStringLiteral(" AND Overquan < Quantity"), {}},
                    {S("已执行完成"), notStopped + QStringLiteral(" AND Overquan >= Quantity"), {}},
                    {S("超期未完成"), notStopped, {}},
                    {S("终止执行"), QStringLiteral("Isstop = 1"), {}}};
    d.lists = {states};
    // Overdue: a promised date before the server's date; the quantity is
    // not weighed, so a line delivered in full but late is listed too.
    const QString col = QLatin1String(dateCol);
    // The hook uses the server date when it is valid and the local date otherwise. It adds nothing
    // for the other states.
    d.whereHook = [col](const ConditionSet& c, int, QueryParts& p) {
        if (c.List(0) == 3)
            p.And(col + QStringLiteral(" IS NOT NULL AND ") + col + QStringLiteral(" < ?"),
                  {c.serverDate.isValid() ? c.serverDate : QDate::currentDate()});
    };
    // No approval box is offered, because the where already fixes IsSh = 1.
    d.filters = kindFilters(k, false, false);
    d.filters.insert(d.filters.begin(), Filter::ListBox(0));
    // Rounds a base quantity to a whole number and appends the unit text. For example, 12.6 with
    // basicUnits "X" gives "13X", and a null unit gives "13".
    const QString basic =
        QStringLiteral("CAST(CAST(ROUND(%1, 0) AS INTEGER) AS TEXT) || COALESCE(basicUnits, '')");
    // For example, quantity 10 with overquan 4 gives noquan 6. If overquan is null, noquan equals
    // quantity.
    d.derived = {{QStringLiteral("zt"), S("CASE WHEN Isstop = 0 THEN '正常' ELSE '终止' END")},
                 {QStringLiteral("basUnitquan"), BasUnitquanExpr()},
                 {QStringLiteral("noquan"), QStringLiteral("quantity - COALESCE(overquan, 0)")},
                 {QStringLiteral("overbasicquan"),
                  basic.arg(QStringLiteral("COALESCE(overquan, 0) * fzsf"))},
                 {QStringLiteral("nosum"), QStringLiteral("unitsum - COALESCE(oversum, 0)")},
                 {QStringLiteral("nobasicquan"),
                  basic.arg(QStringLiteral("(quantity - COALESCE(overquan, 0)) * fzsf"))}};
    Grouping g;
    g.orderBy = QStringLiteral("billdate");
    g.tieBreak = QStringLiteral("Billnum, Rownum");
    g.drill.kind = Drill::Bill;
    g.drill.billType = QLatin1String(k.billCode);
    d.groupings = {g};
    d.typeLabel = S("查询类型：");
    // The order's promised-date column, passed as dateCol, sits right after the partner column.
    std::vector<LayoutCol> cols = {
        {QStringLiteral("Billdate"), S("单据日期"), 80},
        {QStringLiteral("Billnum"), S("单据编号"), 130},
        {QStringLiteral("zt"), S("状态"), 40},
        {k.sales ? QStringLiteral("Khname") : QStringLiteral("Gysname"),
         k.sales ? S("客户") : S("供应商"), 110},
        {col, k.sales ? S("交货日期") : S("到货日期"), 80},
        {QStringLiteral("Goodsnum"), S("商品编码"), 80},
        {QStringLiteral("Goodsname"), S("商品名称"), 120},
        {QStringLiteral("Spec"), S("规格型号"), 70},
        {QStringLiteral("Units"), S("单位"), 40},
        {.field = QStringLiteral("Quantity"),
         .caption = S("订货|数量"),
         .width = 60,
         .sum = true,
         .dian = "q"},
        {.field = QStringLiteral("Unitsum"), .caption = S("订货|金额"), .sum = true, .dian = "s"},
        {QStringLiteral("basUnitquan"), S("订货|基本数量"), 70},
        {.field = QStringLiteral("OverQuan"),
         .caption = S("已执行|数量"),
         .width = 60,
         .sum = true,
         .dian = "q"},
        {.field = QStringLiteral("OverSum"), .caption = S("已执行|金额"), .sum = true, .dian = "s"},
        {QStringLiteral("overbasicquan"), S("已执行|基本数量"), 70},
        {.field = QStringLiteral("noquan"),
         .caption = S("未执行|数量"),
         .width = 60,
         .sum = true,
         .dian = "q"},
        {.field = QStringLiteral("nosum"), .caption = S("未执行|金额"), .sum = true, .dian = "s"},
        {QStringLiteral("nobasicquan"), S("未执行|基本数量"), 70},
        {QStringLiteral("Ygname"), S("业务员"), 60},
        {QStringLiteral("Zy"), S("摘要"), 120}};
    d.layouts = {{0, d.title, cols}};
    RegisterReport(d);
}

// The consignment-out execution report: its dialog and an empty window.
void addConsignmentExecution()
{
    // Offers the full dialog, but the window always opens empty: the compute hook ignores its
    // input and opens an in-memory set with only a Billnum column.
    ReportDef d = ReportDef::Named({.key = "xs_outwtzx",
                                    .title = "委托代销执行情况表",
                                    .object = "TFindXS_OutWTZxListfrm",
                                    .dialogCaption = "委托代销执行情况表查询条件",
                                    .dialogObject = "TFindXS_OutWTZxCondfrm"});
    // Both partner boxes are listed, unlike kindFilters, which picks one by k.sales.
    d.filters = Filter::Boxes({Box::Billnum, Box::Kh, Box::Gys, Box::Goods, Box::Spec, Box::Ck,
                               Box::Sh, Box::Yg, Box::Bm, Box::Czy, Box::Entmen, Box::Dates});
    // inQuery is cleared on every box. The compute hook below does not read the ComputedRun it
    // receives.
    for (Filter& f : d.filters)
        f.inQuery = false;
    d.defaultSh = 1;
    d.compute = [](const ComputedRun&, DataSet& out) {
        out.OpenMemory({QStringLiteral("Billnum")});
    };
    d.groupings = {Grouping{}};
    d.layouts = {{0, d.title, {{QStringLiteral("Billnum"), S("单据编号"), 130}}}};
    RegisterReport(d);
}

} // namespace

// Every Chinese literal in the report definitions passes through here and is read as UTF-8.
QString Trade::S(const char* s)
{
    return QString::fromUtf8(s);
}

void RegisterTradeLineReports()
{
    // Registers a detail and a summary for each of the eight kinds, then the three execution
    // reports.
    for (const TradeKind& k : kKinds)
        addKind(k);
    // Entry 2 is the sales order kind. fhDate is the promised-date column its overdue test
    // compares with the current date.
    addExecution(kKinds[2],
                 {.key = "xs_outddzx",
                  .title = "销售订单执行情况表",
                  .object = "TFindXS_OutDDZxListfrm",
                  .dialogCaption = "销售订单执行情况条件选择",
                  .dialogObject = "TFindXS_OutDDZxCondfrm"},
                 "fhDate");
    // Entry 4 is the purchase order kind, and DhDate is its promised-date column.
    addExecution(kKinds[4],
                 {.key = "cg_inddzx",
                  .title = "采购订单执行情况表",
                  .object = "TFindCG_InDDzxListfrm",
                  .dialogCaption = "采购订单执行情况查询条件",
                  .dialogObject = "TFindCG_InDDzxcondfrm"},
                 "DhDate");
    addConsignmentExecution();
}
