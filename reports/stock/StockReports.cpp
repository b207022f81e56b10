// The stock family: stock on hand, the goods ledger, the in/out summaries,
// stock by warehouse, and the queries of the other warehouse bills.
#include "GoodsIoMx.h"
#include "ReportEngine.h"
#include "Schema.h"

#include <QSqlQuery>

using namespace Reports;

namespace {

// Built once, when the file's statics are set up, and put into every line list as the derived
// column basUnitquan by lineList.
const QString kBasUnitquan = BasUnitquanExpr();

// The captions and type names in this file are UTF-8 Chinese text, so they go through fromUtf8.
// QLatin1String is kept for the ASCII object names, views and SQL.
QString S(const char* s)
{
    return QString::fromUtf8(s);
}

// The object name is ASCII and taken as Latin-1, and the caption is UTF-8. The items are moved in.
// Only the stock-on-hand query list passes grouping as true; there its two items line up with the
// two groupings built in addStockOnHand.
ListDef list(const char* obj, const char* caption, std::vector<ListItem> items,
             bool grouping = false)
{
    ListDef l;
    l.objectName = QLatin1String(obj);
    l.caption = S(caption);
    l.items = std::move(items);
    l.grouping = grouping;
    return l;
}

// The columns every warehouse-bill line list shows.
std::vector<LayoutCol> lineCols(std::vector<LayoutCol> extra)
{
    // Quantities carry the tag "q", prices "p" and amounts "s" all through this file. Quantity and
    // amount are summed, but the price is not, since a sum of unit prices means nothing.
    std::vector<LayoutCol> c = {
        {QStringLiteral("Billdate"), S("单据日期"), 80},
        {QStringLiteral("Billnum"), S("单据编号"), 130},
        {QStringLiteral("Goodsnum"), S("商品编码"), 80},
        {QStringLiteral("Goodsname"), S("商品名称"), 120},
        {QStringLiteral("Spec"), S("规格型号"), 70},
        {QStringLiteral("Ckname"), S("仓库"), 70},
        {QStringLiteral("Units"), S("单位"), 40},
        {.field = QStringLiteral("Quantity"),
         .caption = S("数量"),
         .width = 60,
         .sum = true,
         .dian = QStringLiteral("q")},
        {.field = QStringLiteral("Price"),
         .caption = S("单价"),
         .width = 60,
         .dian = QStringLiteral("p")},
        {.field = QStringLiteral("Unitsum"),
         .caption = S("金额"),
         .sum = true,
         .dian = QStringLiteral("s")},
        {QStringLiteral("basUnitquan"), S("基本数量"), 70},
        {QStringLiteral("batchnum"), S("批号"), 60},
    };
    // The caller's columns go after 批号 and before the staff columns. For example, the transfer
    // list's 调入仓库 lands between 批号 and 业务员.
    c.insert(c.end(), extra.begin(), extra.end());
    // Appended last, so every warehouse-bill list ends with the same five columns: 业务员, 部门, 摘要,
    // 操作员, 审核人.
    for (const LayoutCol& t : std::vector<LayoutCol>{{QStringLiteral("Ygname"), S("业务员"), 60},
                                                     {QStringLiteral("Bmname"), S("部门"), 60},
                                                     {QStringLiteral("Zy"), S("摘要"), 120},
                                                     {QStringLiteral("Czy"), S("操作员"), 60},
                                                     {QStringLiteral("Entmen"), S("审核人"), 60}})
        c.push_back(t);
    return c;
}

// A line list of one warehouse bill kind, opening its bill.
ReportDef lineList(const ReportNames& names, const char* view, const char* billCode)
{
    ReportDef d = ReportDef::Named(names);
    // Source and alias are both the view's name, so filters and derived expressions refer to the
    // view by that name.
    d.source = QLatin1String(view);
    d.alias = QLatin1String(view);
    // The derived list is assigned here. Callers that need further derived columns (dboversum,
    // iotype) push_back onto it so basUnitquan is kept.
    d.derived = {{QStringLiteral("basUnitquan"), kBasUnitquan}};
    d.defaultSh = 1;
    Grouping g;
    g.orderBy = QStringLiteral("billdate");
    // Lines of one date sort by bill number, then by row number, so a bill's lines stay together
    // in their own order.
    g.tieBreak = QStringLiteral("Billnum, Rownum");
    g.drill.kind = Drill::Bill;
    // Each row opens its bill through the bill type code passed in, such as "QTCK" or "CKDB".
    g.drill.billType = QLatin1String(billCode);
    d.groupings = {g};
    return d;
}

// An item built without a where clause, like 全部, carries an empty condition and no binds. The
// where text is ASCII SQL, hence Latin-1.
ListItem item(const char* text, const char* where = "", QVariantList binds = {})
{
    return {S(text), QLatin1String(where), std::move(binds)};
}

// Builds and registers two reports from one loop: 其他出库 on the first pass and 其他入库 on the second.
// Each has its own view, bill code and type list.
void addOtherInOut()
{
    for (const bool out : {true, false}) {
        // Only the out report sets a separate caption. The in report leaves .caption unset in its
        // names.
        ReportDef d = out ? lineList({.key = "ck_othout",
                                      .title = "其他出库查询表",
                                      .caption = "其他出库查询",
                                      .object = "TFindCk_OthOutListfrm",
                                      .dialogCaption = "其他出库查询条件选择",
                                      .dialogObject = "TFindCk_OthOutCondfrm"},
                                     "Q_CkOthOutList", "QTCK")
                          : lineList({.key = "ck_othin",
                                      .title = "其他入库查询表",
                                      .object = "TFindCk_OthInListfrm",
                                      .dialogCaption = "其它入库查询条件选择",
                                      .dialogObject = "TFindCk_OthInCondfrm"},
                                     "Q_CkOthInList", "QTRK");
        // Row 0 holds the out-side type names and row 1 the in-side names. The item at position i
        // binds i as Othbilltypenum. For example, 借出 is i = 2, which gives "Othbilltypenum = ?"
        // bound to 2.
        const char* names[2][5] = {{"其他出库", "赠出", "借出", "借入还出", "生产领料"},
                                   {"其他入库", "赠入", "借入", "借出还入", "产品入库"}};
        // 全部 comes first, so list position p maps to Othbilltypenum p - 1 for p from 1 to 5.
        std::vector<ListItem> items{item("全部")};
        for (int i = 0; i < 5; ++i)
            items.push_back({S(names[out ? 0 : 1][i]), QStringLiteral("Othbilltypenum = ?"), {i}});
        d.lists = {list("Gtype", out ? "出库类型：" : "入库类型：", items)};
        d.filters =
            Filter::Boxes({Box::List, Box::Billnum, Box::Kh, Box::Gys, Box::Goods, Box::Spec,
                           Box::Ck, Box::Sh, Box::Yg, Box::Bm, Box::Czy, Box::Entmen, Box::Dates});
        d.keyColumns = {QStringLiteral("goodsnum"), QStringLiteral("Billnum")};
        // The out report orders by bill date and then indate; the in report keeps bill date alone.
        // In both, ties still fall to Billnum and Rownum.
        if (out) {
            d.groupings[0].orderBy = QStringLiteral("billdate, indate");
            d.typeLabel = S("查询类型：");
        }
        // The three columns added here sit between 批号 and the staff columns.
        d.layouts = {{0, d.title,
                      lineCols({{QStringLiteral("Othbilltype"), S("类型"), 70},
                                {QStringLiteral("Khname"), S("客户"), 100},
                                {QStringLiteral("Gysname"), S("供应商"), 100}})}};
        RegisterReport(d);
    }
}

// Registers six line lists: transfers, stock takes, price adjustments, production issues, product
// receipts, and assembly and disassembly.
void addWarehouseBills()
{
    // Builds the shared filter set. The bill number box comes first, then the goods box when asked
    // for, then specification through dates. The assembly list calls it without the goods box.
    const auto common = [](bool goods) {
        std::vector<Filter> f = Filter::Boxes({Box::Billnum});
        if (goods)
            f.push_back(Filter::Std(Box::Goods));
        for (const Filter& x : Filter::Boxes({Box::Spec, Box::Ck, Box::Sh, Box::Yg, Box::Bm,
                                              Box::Czy, Box::Entmen, Box::Dates}))
            f.push_back(x);
        return f;
    };
    {
        ReportDef d = lineList({.key = "ck_db",
                                .title = "仓库调拨查询表",
                                .object = "TFindCk_dbListfrm",
                                .dialogCaption = "仓库调拨查询条件选择",
                                .dialogObject = "TFindCk_dbCondfrm"},
                               "Q_CkDBList", "CKDB");
        // The transfer type number splits the list: 0 is a same-price transfer and 1 a
        // different-price one. 全部 adds no condition.
        d.lists = {list("Gtype", "调拨类型：",
                        {item("全部"), item("同价调拨", "Othbilltypenum = 0"),
                         item("异价调拨", "Othbilltypenum = 1")})};
        d.filters = common(true);
        // Inserted after common() has run, so the type list box comes before the bill number box.
        d.filters.insert(d.filters.begin(), Filter::ListBox(0));
        // The shared warehouse box reads as the out-warehouse on this list.
        for (Filter& f : d.filters)
            if (f.box == Box::Ck)
                f.caption = S("调出仓库：");
        // A second warehouse picker for the receiving warehouse. It uses the same "ck" picker but
        // binds the incknum and Inckname columns.
        Filter in;
        in.box = Box::Pick;
        in.name = QStringLiteral("inck");
        in.caption = S("调入仓库：");
        in.picker = QStringLiteral("ck");
        in.Cols(QStringLiteral("incknum"), QStringLiteral("Inckname"));
        // Below the out-warehouse box.
        for (size_t i = 0; i < d.filters.size(); ++i)
            if (d.filters[i].box == Box::Ck) {
                // Placed right after the out-warehouse box. The loop stops at the first warehouse
                // box, so the picker is inserted once.
                d.filters.insert(d.filters.begin() + long(i) + 1, in);
                break;
            }
        // Only different-price transfers get a price difference, computed as the in amount less
        // the out amount. For example, out 100 and in 120 gives 20. Same-price lines give NULL, so
        // they show empty rather than 0.
        d.derived.push_back({QStringLiteral("dboversum"),
                             QStringLiteral("CASE WHEN Othbilltypenum = 1 THEN InUnitsum - "
                                            "Unitsum ELSE NULL END")});
        d.layouts = {{0, d.title,
                      lineCols({{QStringLiteral("Othbilltype"), S("调拨类型"), 70},
                                {QStringLiteral("Inckname"), S("调入仓库"), 70},
                                {.field = QStringLiteral("InPrice"),
                                 .caption = S("调入单价"),
                                 .width = 60,
                                 .dian = "p"},
                                {.field = QStringLiteral("InUnitsum"),
                                 .caption = S("调入金额"),
                                 .sum = true,
                                 .dian = "s"},
                                {.field = QStringLiteral("dboversum"),
                                 .caption = S("调拨差价"),
                                 .width = 70,
                                 .sum = true,
                                 .dian = "s"}})}};
        RegisterReport(d);
    }
    {
        ReportDef d = lineList({.key = "ck_pd",
                                .title = "库存盘点查询表",
                                .object = "TFindCk_pdListfrm",
                                .dialogCaption = "库存盘点查询条件选择",
                                .dialogObject = "TFindCk_pdCondfrm"},
                               "Q_CkPdlist", "CKPD");
        // The sign of MoreQuan picks the side. Lines with MoreQuan of 0 match neither item and
        // show only under 全部.
        d.lists = {list(
            "Gtype", "盘点类型：",
            {item("全部"), item("盘盈入库", "MoreQuan > 0"), item("盘亏出库", "MoreQuan < 0")})};
        d.filters = common(true);
        d.filters.insert(d.filters.begin(), Filter::ListBox(0));
        d.layouts = {{0, d.title,
                      lineCols({{.field = QStringLiteral("PdQuan"),
                                 .caption = S("盘点数量"),
                                 .width = 60,
                                 .sum = true,
                                 .dian = "q"},
                                {.field = QStringLiteral("MoreQuan"),
                                 .caption = S("盈亏数量"),
                                 .width = 60,
                                 .sum = true,
                                 .dian = "q"},
                                {.field = QStringLiteral("MoreUnitsum"),
                                 .caption = S("盈亏金额"),
                                 .sum = true,
                                 .dian = "s"}})}};
        RegisterReport(d);
    }
    {
        // Price adjustments have no type list, so they get no list box.
        ReportDef d = lineList({.key = "ck_tj",
                                .title = "商品调价查询表",
                                .object = "TFindCk_TJListfrm",
                                .dialogCaption = "商品调价查询条件选择",
                                .dialogObject = "TFindCk_TJCondfrm"},
                               "Q_CkTJList", "SPTJ");
        d.filters = common(true);
        d.layouts = {{0, d.title,
                      lineCols({{.field = QStringLiteral("NewPrice"),
                                 .caption = S("新单价"),
                                 .width = 60,
                                 .dian = "p"},
                                {.field = QStringLiteral("NewUnitsum"),
                                 .caption = S("新金额"),
                                 .sum = true,
                                 .dian = "s"},
                                {.field = QStringLiteral("MoreSum"),
                                 .caption = S("调价差额"),
                                 .sum = true,
                                 .dian = "s"}})}};
        RegisterReport(d);
    }
    {
        // Production issues share the view Q_CkMakeIOList with product receipts. The fixed where
        // keeps only the 'OUT' lines.
        ReportDef d = lineList({.key = "ck_makeout",
                                .title = "生产领料查询表",
                                .object = "TFindCk_MakeOutListfrm",
                                .dialogCaption = "生产领料查询条件选择",
                                .dialogObject = "TFindCk_MakeOutCondfrm"},
                               "Q_CkMakeIOList", "SCLL");
        d.where = QStringLiteral("Billtype = 'OUT'");
        // This list has no 全部 item: position 0 is 生产领料 (type 0) and position 1 is 生产退料 (type 1).
        d.lists = {
            list("Gtype", "领用方式：",
                 {item("生产领料", "Othbilltypenum = 0"), item("生产退料", "Othbilltypenum = 1")})};
        d.filters = common(true);
        d.filters.insert(d.filters.begin(), Filter::ListBox(0));
        d.typeLabel = S("查询类型：");
        d.layouts = {{0, d.title, lineCols({})}};
        RegisterReport(d);
    }
    {
        ReportDef d = lineList({.key = "ck_makein",
                                .title = "产品入库查询表",
                                .object = "TFindCk_MakeInListfrm",
                                .dialogCaption = "产品入库查询条件选择",
                                .dialogObject = "TFindCk_MakeInCondfrm"},
                               "Q_CkMakeIOList", "CPRK");
        // The 'IN' lines of the same view as the production-issue list.
        d.where = QStringLiteral("Billtype = 'IN'");
        d.filters = common(true);
        d.layouts = {{0, d.title, lineCols({})}};
        RegisterReport(d);
    }
    {
        ReportDef d = lineList({.key = "ck_zzcx",
                                .title = "组装拆卸查询表",
                                .object = "TFindCk_ZZCXListfrm",
                                .dialogCaption = "组装拆卸查询条件选择",
                                .dialogObject = "TFindCk_ZZCXCondfrm"},
                               "Q_CkZZCXList", "ZZCX");
        // The items of both lists carry no where clauses. The hook below reads their positions:
        // c.List(0) picks the bill kind and c.List(1) the direction.
        d.lists = {list("billtype", "单据类型：", {item("全部"), item("组装单"), item("拆卸单")}),
                   list("Gtype", "组拆类型：", {item("商品入库"), item("商品出库")})};
        d.filters = common(false);
        d.filters.insert(d.filters.begin(), Filter::ListBox(1));
        // Inserting box 1 and then box 0 at the front leaves box 0 first and box 1 second.
        d.filters.insert(d.filters.begin(), Filter::ListBox(0));
        // One direction of movement: what came into stock (assembled main
        // goods, disassembled parts) or what left it.
        d.whereHook = [](const ConditionSet& c, int, QueryParts& p) {
            // Position 0 of the second list is 商品入库.
            const bool in = c.List(1) == 0;
            // As in the iotype labels, Othbilltypenum 0 is assembly and 1 is disassembly. Stock
            // comes in on Tabtype 1 of an assembly but on Tabtype 2 of a disassembly, so each
            // direction pairs opposite tab types.
            const QString assembly = in ? QStringLiteral("(Othbilltypenum = 0 AND Tabtype = 1)")
                                        : QStringLiteral("(Othbilltypenum = 0 AND Tabtype = 2)");
            const QString parts = in ? QStringLiteral("(Othbilltypenum = 1 AND Tabtype = 2)")
                                     : QStringLiteral("(Othbilltypenum = 1 AND Tabtype = 1)");
            // 组装单 (1) gives the assembly pair alone and 拆卸单 (2) the disassembly pair alone. 全部
            // gives both joined by OR. For example, 拆卸单 with 商品出库 gives "(Othbilltypenum = 1 AND
            // Tabtype = 1)".
            switch (c.List(0)) {
            case 1:
                p.And(assembly);
                break;
            case 2:
                p.And(parts);
                break;
            default:
                // The outer parentheses keep the OR from mixing with the other conditions that are
                // ANDed onto the query.
                p.And(QLatin1Char('(') + assembly + QStringLiteral(" OR ") + parts +
                      QLatin1Char(')'));
            }
        };
        // Labels each line by its bill kind and tab type with the same four pairs the hook tests.
        // Any other pair gives NULL.
        d.derived.push_back(
            {QStringLiteral("iotype"),
             S("CASE WHEN Othbilltypenum = 0 AND Tabtype = 1 THEN '组装入库' WHEN "
               "Othbilltypenum = 0 AND Tabtype = 2 THEN '组装出库' WHEN Othbilltypenum = 1 AND "
               "Tabtype = 1 THEN '拆卸出库' WHEN Othbilltypenum = 1 AND Tabtype = 2 THEN "
               "'拆卸入库' END")});
        d.typeLabel = S("单据类型：");
        d.othTypeLabel = S("组拆类型：");
        d.layouts = {{0, d.title, lineCols({{QStringLiteral("iotype"), S("组拆类型"), 70}})}};
        RegisterReport(d);
    }
}

// ---- Stock on hand ----

// "显示禁用商品": without it disabled goods are left out.
Filter stoppedGoodsBox()
{
    // Checked, the box adds nothing, so disabled goods show as well.
    Filter f;
    f.box = Box::Check;
    f.name = QStringLiteral("IsStopSee");
    f.caption = S("显示禁用商品");
    f.whenUnchecked = QStringLiteral("Isstop = 0");
    return f;
}

// "显示批次明细": the source splits batches.
Filter batchDetailBox()
{
    Filter f;
    f.box = Box::Check;
    f.name = QStringLiteral("IsBatchList");
    f.caption = S("显示批次明细");
    // The box adds no condition of its own. stockSource, stockCountSource and the distribution's
    // compute read its state through Check to change their grouping.
    f.inQuery = false;
    return f;
}

// Mode is the grouping: 0 per warehouse, 1 merged. The statement has no placeholders, so it
// returns no binds.
SourceSql stockSource(const ConditionSet& c, int mode, Backend)
{
    const bool perCk = mode == 0;
    const bool batches = c.Check(QStringLiteral("IsBatchList"));
    // The same key list serves as GROUP BY and ORDER BY, which is why the groupings can set
    // sourceOrdered.
    QString keys = perCk ? QStringLiteral("s.Goodsnum, s.Cknum") : QStringLiteral("s.Goodsnum");
    if (batches)
        keys += QStringLiteral(", s.batchnum");
    // Merged, a quantity summing to 0 shows price 0; per warehouse, none.
    const QString price =
        QStringLiteral("CASE WHEN SUM(s.Quantity) <> 0 THEN SUM(s.Allsum) / SUM(s.Quantity) %1 END")
            .arg(perCk ? QString() : QStringLiteral("ELSE 0"));
    // One statement grouped in the order of the stock key's index, with the
    // goods' (and the warehouse's) columns alongside: the rows come out in
    // the report's order as the index is read, without a sort of them all.
    QString sql =
        QStringLiteral(
            "SELECT s.Goodsnum AS Goodsnum%1, %2 AS batchnum, SUM(s.Quantity) AS Quantity,"
            " %3 AS price, SUM(s.Allsum) AS AllSum, MAX(g.Goodsname) AS Goodsname,"
            " MAX(g.Goodssortname) AS GoodsSortname, MAX(g.GoodsSortnum) AS GoodsSortnum,"
            " MAX(g.spec) AS Spec, MAX(g.Units) AS Units, MAX(g.Hstype) AS HsType,"
            " MAX(g.Hstypenum) AS HsTypenum, MAX(g.Pinpai) AS Pinpai, MAX(g.candi) AS Candi,"
            " MAX(g.hw) AS Hw, MAX(g.IsLocknumRun) AS IsLocknumRun, MAX(g.Py) AS Py,"
            " MAX(g.Bzq) AS Bzq, MAX(g.Bxq) AS Bxq, MAX(g.Isstop) AS Isstop, MAX(g.rem) AS rem%4"
            " FROM V_Stock s JOIN Z_Goods g ON g.Goodsnum = s.Goodsnum%5 GROUP BY %6"
            " ORDER BY %7")
            .arg(perCk ? QStringLiteral(", s.Cknum AS Cknum") : QString(),
                 batches ? QStringLiteral("s.batchnum") : QStringLiteral("''"), price,
                 perCk ? QStringLiteral(", MAX(c.ckname) AS Ckname, MAX(c.Cktype) AS Cktype")
                       : QString(),
                 perCk ? QStringLiteral(" LEFT JOIN Z_Ck c ON c.cknum = s.Cknum") : QString(), keys,
                 keys);
    // The second member is empty because nothing in the text is bound.
    return {sql, {}};
}

// The rows of stockSource for their count and totals: the stock key with
// its sums and the columns the boxes bind to. One row per stock row when
// the key is the stock's own (per warehouse, by batch); otherwise grouped
// by the key first, the goods' columns joined to the groups.
SourceSql stockCountSource(const ConditionSet& c, int mode, Backend)
{
    const bool perCk = mode == 0;
    // The count source must group by the same key as stockSource, or the count and totals would
    // not match the rows shown.
    const bool batches = c.Check(QStringLiteral("IsBatchList"));
    const QString filterCols =
        QStringLiteral("g.Goodsname AS Goodsname, g.GoodsSortnum AS GoodsSortnum, g.spec AS Spec,"
                       " g.Py AS Py, g.Isstop AS Isstop%1")
            .arg(perCk ? QStringLiteral(", c.ckname AS Ckname") : QString());
    // The merged mode has no warehouse in its key, so it needs no warehouse name. listChange also
    // empties the warehouse box in that mode.
    const QString ckJoin =
        perCk ? QStringLiteral(" LEFT JOIN Z_Ck c ON c.cknum = s.Cknum") : QString();
    if (perCk && batches)
        return {QStringLiteral("SELECT s.Goodsnum AS Goodsnum, s.Cknum AS Cknum,"
                               " s.batchnum AS batchnum, s.Quantity AS Quantity,"
                               " s.Allsum AS AllSum, %1 FROM V_Stock s"
                               " JOIN Z_Goods g ON g.Goodsnum = s.Goodsnum%2")
                    .arg(filterCols, ckJoin),
                {}};
    // The inner query reads V_Stock without an alias, so the keys are bare column names.
    QString keys = perCk ? QStringLiteral("Goodsnum, Cknum") : QStringLiteral("Goodsnum");
    if (batches)
        keys += QStringLiteral(", batchnum");
    // s.* gives the key columns with their two sums; filterCols adds the goods columns the boxes
    // filter on.
    return {QStringLiteral("SELECT s.*, %1 FROM (SELECT %2, SUM(Quantity) AS Quantity,"
                           " SUM(Allsum) AS AllSum FROM V_Stock GROUP BY %2) s"
                           " JOIN Z_Goods g ON g.Goodsnum = s.Goodsnum%3")
                .arg(filterCols, keys, ckJoin),
            {}};
}

// Shared by stock on hand and the distribution table, whose rows both carry Isstop. Rows alternate
// two backgrounds by parity. A disabled goods (Isstop = 1) also gets its own text colour.
RowColours stripedRedStopped(const DataSet& rows, int row)
{
    RowColours c;
    c.background = row % 2 == 0 ? 0xFFFFFF : 0xF5F5F5;
    if (rows.Value(row, QStringLiteral("Isstop")).toInt() == 1)
        c.text = 0xFF0000;
    return c;
}

// Only the per-warehouse layout has a 仓库 column, because the merged source has no Ckname.
std::vector<LayoutCol> stockCols(bool perCk)
{
    std::vector<LayoutCol> c = {{QStringLiteral("Goodsnum"), S("商品编码"), 80},
                                {QStringLiteral("Goodsname"), S("商品名称"), 130},
                                {QStringLiteral("Spec"), S("规格型号"), 70},
                                {QStringLiteral("GoodsSortname"), S("商品类别"), 80}};
    if (perCk)
        c.push_back({QStringLiteral("Ckname"), S("仓库"), 80});
    for (const LayoutCol& x :
         std::vector<LayoutCol>{{QStringLiteral("batchnum"), S("批号"), 60},
                                {QStringLiteral("Units"), S("单位"), 40},
                                {.field = QStringLiteral("Quantity"),
                                .caption = S("库存数量"),
                                .width = 70,
                                .sum = true,
                                .dian = QStringLiteral("q")},
                                {QStringLiteral("Fzquan"), S("辅助数量"), 90},
                                {.field = QStringLiteral("price"),
                                .caption = S("成本单价"),
                                .width = 70,
                                .dian = QStringLiteral("p")},
                                {.field = QStringLiteral("AllSum"),
                                .caption = S("库存金额"),
                                .width = 90,
                                .sum = true,
                                .dian = QStringLiteral("s")},
                                {QStringLiteral("fzUnits"), S("单位换算"), 100},
                                {QStringLiteral("HsType"), S("计价方式"), 80},
                                {QStringLiteral("Pinpai"), S("品牌"), 60},
                                {QStringLiteral("Hw"), S("货位"), 60}})
        c.push_back(x);
    return c;
}

void addStockOnHand()
{
    ReportDef d = ReportDef::Named({.key = "ck_jsstock",
                                    .title = "即时库存查询",
                                    .object = "TFindCk_JsStockGofrm",
                                    .dialogCaption = "即时库存查询条件选择",
                                    .dialogObject = "TFindCK_JsStockCondfrm"});
    // Rows come from stockSource. The count and totals come from stockCountSource, which reads the
    // same key without the goods' display columns.
    d.sourceFn = stockSource;
    d.countSourceFn = stockCountSource;
    d.alias = QStringLiteral("T1");
    d.keyColumns = {QStringLiteral("goodsnum")};
    // The unit-conversion text is computed per row by the database function from the goods code.
    d.derived = {{QStringLiteral("fzUnits"), QStringLiteral("Fn_GetFzUnits(Goodsnum)")}};
    // 辅助数量 is derived from the row's Quantity.
    d.unitColumns = {{QStringLiteral("Fzquan"), QStringLiteral("Quantity")}};
    // Position 0, 分仓查询, and position 1, 合仓查询, are the same numbers as the modes of the two
    // groupings and layouts built below.
    d.lists = {list("findtype", "查询方式：", {item("分仓查询"), item("合仓查询")}, true)};
    Filter quan = Filter::Std(Box::QuanCmp);
    // The quantity comparison is made on the summed Quantity column of the source.
    quan.codeCol = QStringLiteral("Quantity");
    quan.caption = S("库存数量：");
    const Filter stop = stoppedGoodsBox();
    const Filter batch = batchDetailBox();
    Filter quick = Filter::Std(Box::QuickFind);
    quick.shownInDialog = false;
    // ListBox(0) refers to the first entry of d.lists, the query-mode list.
    d.filters = {Filter::ListBox(0),
                 Filter::Std(Box::Ck),
                 Filter::Std(Box::Goods),
                 Filter::Std(Box::Spec),
                 quan,
                 stop,
                 batch,
                 quick};
    d.dateBar = DateBar::Hidden;
    // A warehouse condition cannot apply to merged rows, which carry no warehouse. Choosing 合仓查询
    // therefore disables the warehouse box and empties it.
    d.listChange = [](const ConditionSet& c) {
        // Merged: no warehouse.
        const bool merged = c.List(0) == 1;
        return std::vector<PanelState>{{.box = Box::Ck, .enabled = !merged, .emptied = merged}};
    };
    // Each mode gets a grouping and a layout, at the same index as the mode.
    for (int mode : {0, 1}) {
        Grouping g;
        g.text = mode == 0 ? S("分仓查询") : S("合仓查询");
        // These match the ORDER BY of stockSource for the same mode, which lets sourceOrdered
        // trust the source's order.
        g.orderBy = mode == 0 ? QStringLiteral("Goodsnum, Cknum") : QStringLiteral("Goodsnum");
        g.tieBreak = QStringLiteral("batchnum");
        g.sourceOrdered = true;
        g.layout = mode;
        g.drill.kind = Drill::Report;
        g.drill.report = QStringLiteral("ck_goodsiomx");
        // The drill passes the goods code as the key goodsnum. Per warehouse it also passes cknum,
        // and goodsOf and warehouseOf take these keys before any box.
        g.drill.keys = {{QStringLiteral("Goodsnum"), QStringLiteral("goodsnum")}};
        if (mode == 0)
            g.drill.keys.push_back({QStringLiteral("Cknum"), QStringLiteral("cknum")});
        g.drill.serverMonth = true;
        g.drill.dropWarehouse = true;
        d.groupings.push_back(g);
        d.layouts.push_back({mode, g.text, stockCols(mode == 0)});
    }
    d.costKey = true;
    d.multiLayout = true;
    d.keepColFlag = true;
    d.detail = false;
    d.typeLabel = S("查询类型：");
    d.warehouseLabel = 2;
    d.titleWithGrouping = true;
    d.exportToday = true;
    d.printLogs = false;
    d.rowColours = stripedRedStopped;
    d.buttonCaptions = {{QStringLiteral("BMxSee"), S("收发明细")}};
    RegisterReport(d);
}

// ---- Goods in/out summaries ----

struct Kind
{
    // The kind's columns are named prefix + "quan" and prefix + "sum", both in the source and in
    // the layout.
    const char* prefix;
    // Already quoted, so it drops straight into the SQL. On PostgreSQL it is wrapped in LOWER.
    const char* billtype; // the bill type as SQL text
    const char* more;     // a further condition on the other kind columns, or empty
    // True sums the ledger's in columns (InQ, InS); false sums its out columns (OutQ, OutS).
    bool inSide;
};

// The kinds of business of the in/out business summary. Returns of
// consignment out and of production are posted on the out side, returns of
// consignment in on the in side (negative): each pair sums its posting side.
const Kind kKinds[] = {
    {"cgin", "'CGRK'", "", true},
    {"stin", "'STRK'", "Othbilltypenum = 0", true},
    {"qtin", "'QTRK'", "", true},
    {"XSbackin", "'XSTH'", "", false},
    {"wtbackin", "'WTDX'", "Othbilltypenum = 1", false},
    {"pdin", "'CKPD'", "Othbilltype = '盘盈入库'", true},
    {"dbin", "'CKDB'", "Othbilltype IN ('同价调拨-入库', '异价调拨-入库')", true},
    {"zcin", "'ZZCX'", "Othbilltype LIKE '%入库'", true},
    {"cpin", "'CPRK'", "", true},
    {"scbackin", "'SCLL'", "Othbilltypenum = 1", false},
    {"xsOut", "'XSCK'", "", false},
    {"wtOut", "'WTDX'", "Othbilltypenum = 0", false},
    {"qtOut", "'QTCK'", "", false},
    {"cgbackOut", "'CGTH'", "", true},
    {"stbackOut", "'STRK'", "Othbilltypenum = 1", true},
    {"pdOut", "'CKPD'", "Othbilltype = '盘亏出库'", false},
    {"dbOut", "'CKDB'", "Othbilltype IN ('同价调拨-出库', '异价调拨-出库')", false},
    {"zcOut", "'ZZCX'", "Othbilltype LIKE '%出库'", false},
    {"scOut", "'SCLL'", "Othbilltypenum = 0", false},
};

// Goods not disabled with opening, receipts, issues and closing over the
// range, optionally in one warehouse; with `kinds` also one pair per kind
// of business.
SourceSql ioSource(const ConditionSet& c, bool kinds, Backend backend)
{
    // Placeholders are filled in text order, so binds are appended in the order the pieces of sql
    // gain their ? marks: g2's warehouse, then the opening pass, then the range pass.
    QVariantList binds;
    // Only a picked warehouse code limits the sums. A typed name with no code leaves all
    // warehouses in.
    const bool oneCk = !c.ck.code.trimmed().isEmpty();
    const bool pg = backend == Backend::PostgreSQL;
    // Each of the three ledger and opening reads takes this condition, and each needs its own
    // bind, so ck() is called once per piece.
    const QString w = oneCk ? QStringLiteral(" AND cknum = ?") : QString();
    auto ck = [&] {
        if (oneCk)
            binds << c.ck.code.trimmed();
    };
    // The opening is the opening stock plus ins less outs before the start, and the closing adds
    // the range's ins less outs. For example, opening 10, earlier in 5 and out 3, range in 4 and
    // out 6 gives FirQuan 12 and overquan 10. COALESCE counts a missing side as 0. The raw g3.InQ
    // and g3.OutQ stay NULL when a goods has no range rows.
    QString sql = QStringLiteral(
        "SELECT g1.*, COALESCE(g2.Firquan, 0) + COALESCE(gf.FirInQ, 0) - COALESCE(gf.FirOutQ, 0)"
        " AS FirQuan, COALESCE(g2.Firsum, 0) + COALESCE(gf.FirInS, 0) - COALESCE(gf.FirOutS, 0)"
        " AS Firsum, COALESCE(g3.InQ, 0) AS InQuan, COALESCE(g3.InS, 0) AS Insum,"
        " COALESCE(g3.OutQ, 0) AS OutQuan, COALESCE(g3.OutS, 0) AS Outsum,"
        " COALESCE(g2.Firquan, 0) + COALESCE(gf.FirInQ, 0) - COALESCE(gf.FirOutQ, 0)"
        " + COALESCE(g3.InQ, 0) - COALESCE(g3.OutQ, 0) AS overquan,"
        " COALESCE(g2.Firsum, 0) + COALESCE(gf.FirInS, 0) - COALESCE(gf.FirOutS, 0)"
        " + COALESCE(g3.InS, 0) - COALESCE(g3.OutS, 0) AS oversum,"
        " g3.InQ AS InQ, g3.OutQ AS OutQ");
    // By kind, the per-kind pairs from g3 are added to the select.
    if (kinds)
        for (const Kind& k : kKinds)
            sql += QStringLiteral(", g3.%1quan AS %1quan, g3.%1sum AS %1sum")
                       .arg(QLatin1String(k.prefix));
    // g1 keeps only goods with Isstop = 0, so a disabled goods drops out even when it holds stock.
    sql += QStringLiteral(
               " FROM (SELECT Goodsname, Goodsnum, spec AS Spec, Units, GoodsSortnum,"
               " Goodssortname AS GoodsSortname, Hstype, Hstypenum, fzunits AS FzUnits, hw AS Hw,"
               " Pinpai, candi AS Candi, rem, Bar, Isstop FROM Z_Goods WHERE Isstop = 0) g1"
               " LEFT JOIN (SELECT Goodsnum, SUM(FirQuantity) AS Firquan, SUM(FirSum) AS Firsum"
               " FROM Oth_FirStock WHERE 1=1%1 GROUP BY Goodsnum) g2 ON g2.Goodsnum = g1.Goodsnum")
               .arg(w);
    // Binds the warehouse of the opening-stock subquery.
    ck();
    // The opening and the range are two passes with four plain sums each:
    // a condition on the date inside every sum cost more than a second
    // pass. SQLite is kept from reading the ledger by its date index (a
    // lookup of the row for each entry) with a unary plus: the per-goods
    // index carries the date and every sum.
    const QString date = pg ? QStringLiteral("Billdate") : QStringLiteral("+Billdate");
    // Most ranges start at the books' start, where no row lies before it:
    // the opening pass is skipped when the date index finds none. On SQLite
    // a NULL lower bound on the index's first column ends the scan before
    // it starts; on PostgreSQL the test is made once, before the scan.
    const QString anyBefore =
        QStringLiteral("EXISTS (SELECT 1 FROM V_GoodsAllList WHERE Billdate < ?)");
    // On SQLite the CASE gives '' when a row lies before the start and NULL when none does.
    // goodsnum >= '' holds for any code, while goodsnum >= NULL matches no row, so the opening
    // pass reads nothing.
    const QString gate = pg ? QStringLiteral(" AND ") + anyBefore
                            : QStringLiteral(" AND goodsnum >= (SELECT CASE WHEN %1 THEN ''"
                                             " END)")
                                  .arg(anyBefore);
    // The ledger rows `from` reads summed per goods, and with `byKind` per
    // kind of business, as InQ, InS, OutQ and OutS. Per goods and kind an
    // index gives the rows in order, and comparing neighbours costs less
    // than sorting or hashing them. PostgreSQL compares and hashes its
    // case-blind codes slowly (each time folding both to lower case): there
    // the rows are grouped by the codes folded once, compared as bytes, in
    // the order of an index on them (see Schema::FoldedLedgerCode); the
    // folded goods code comes out as `goodsfold`.
    auto ledgerSums = [pg](const QString& from, bool byKind) {
        // The four plain sums of every pass. The range and opening results are read by these
        // names.
        const QString sums = QStringLiteral("SUM(inquan) AS InQ, SUM(incbsum) AS InS,"
                                            " SUM(Outquan) AS OutQ, SUM(Outcbsum) AS OutS");
        // Per goods and kind, on PostgreSQL the bill type comes out as
        // lower case text (see kindIs).
        if (byKind && pg) {
            // Both the goods code and the bill type are grouped folded, so the kinds compare
            // against lower-case text.
            const QString goods = Schema::FoldedLedgerCode("goodsnum"),
                          type = Schema::FoldedLedgerCode("billtypenum");
            return QStringLiteral("SELECT %1 AS goodsfold, %2 AS billtypenum, Othbilltypenum,"
                                  " Othbilltype, %3%4 GROUP BY %1, %2, Othbilltypenum, Othbilltype")
                .arg(goods, type, sums, from);
        }
        // On SQLite by kind, the groups keep the raw codes.
        if (byKind)
            return QStringLiteral("SELECT goodsnum, billtypenum, Othbilltypenum, Othbilltype,"
                                  " %1%2 GROUP BY goodsnum, V_GoodsAllList.billtypenum,"
                                  " Othbilltypenum, Othbilltype")
                .arg(sums, from);
        // SQLite per goods: a single GROUP BY on the code.
        if (!pg)
            return QStringLiteral("SELECT goodsnum, %1%2 GROUP BY goodsnum").arg(sums, from);
        // One group per goods already: the folded code merges the spellings.
        const QString goods = Schema::FoldedLedgerCode("goodsnum");
        // The folded code is cast back to the case-blind type, so the join to g1.Goodsnum still
        // compares without case.
        return QStringLiteral("SELECT CAST(goodsfold AS CITEXT) AS goodsnum, InQ, InS, OutQ, OutS"
                              " FROM (SELECT %1 AS goodsfold, %2%3 GROUP BY %1) b")
            .arg(goods, sums, from);
    };
    // Per goods on SQLite; on PostgreSQL the sums come one row per goods.
    const auto perGoods = [pg](const QString& sums, const QString& as) {
        if (pg)
            return QStringLiteral("SELECT goodsnum, InQ AS %1InQ, InS AS %1InS, OutQ AS %1OutQ,"
                                  " OutS AS %1OutS FROM (%2) s")
                .arg(as, sums);
        return QStringLiteral("SELECT goodsnum, SUM(InQ) AS %1InQ, SUM(InS) AS %1InS,"
                              " SUM(OutQ) AS %1OutQ, SUM(OutS) AS %1OutS FROM (%2) s"
                              " GROUP BY goodsnum")
            .arg(as, sums);
    };
    // Without ledger rows before the start, gf has no row for a goods, and the COALESCEs above
    // count its opening movement as 0.
    sql += QStringLiteral(" LEFT JOIN (%1) gf ON gf.goodsnum = g1.Goodsnum")
               .arg(perGoods(
                   ledgerSums(
                       QStringLiteral(" FROM V_GoodsAllList WHERE %1 < ?%2%3").arg(date, w, gate),
                       false),
                   QStringLiteral("Fir")));
    // Fills the three placeholders of the opening pass in text order: its date bound, its
    // warehouse and the gate's date bound. Both dates are the start, so rows on the start date
    // fall into the range, not the opening.
    binds << c.sdate;
    ck();
    binds << c.sdate;
    // Both ends are inclusive, so a row dated on the end date counts in the range.
    const QString range =
        QStringLiteral(" FROM V_GoodsAllList WHERE %1 >= ? AND %1 <= ?%2").arg(date, w);
    if (!kinds) {
        sql += QStringLiteral(" LEFT JOIN (%1) g3 ON g3.goodsnum = g1.Goodsnum")
                   .arg(perGoods(ledgerSums(range, false), QString()));
    } else {
        // The ledger summed per goods and kind of business first (an index
        // gives the rows in that order), then spread into one pair of
        // columns per kind: the kinds' conditions are weighed once per
        // group, not once per ledger row.
        //
        // Each kind's condition is weighed twice for every group, about 40
        // times for each of a year's 65,000 groups. PostgreSQL compares a
        // case-blind code by folding both sides to lower case, each time:
        // there the groups carry their bill type folded once, and the
        // kinds compare it as plain text with the folded code (the same
        // folding the case-blind comparison makes).
        const auto kindIs = [pg](const Kind& k) {
            // On PostgreSQL the folded bill type is compared with the literal lowered once in the
            // statement.
            QString w = (pg ? QStringLiteral("billtypenum = LOWER(%1)")
                            : QStringLiteral("billtypenum = %1"))
                            .arg(S(k.billtype));
            // An empty more string adds no further condition.
            if (*k.more)
                w += QStringLiteral(" AND ") + S(k.more);
            return w;
        };
        // Each kind adds two sums whose CASE has no ELSE. A goods without rows of that kind gets
        // NULL rather than 0, which leaves its unit text empty.
        QString kindSums;
        for (const Kind& k : kKinds)
            kindSums +=
                QStringLiteral(", SUM(CASE WHEN %1 THEN %2 END) AS %3quan,"
                               " SUM(CASE WHEN %1 THEN %4 END) AS %3sum")
                    .arg(kindIs(k), k.inSide ? QStringLiteral("InQ") : QStringLiteral("OutQ"),
                         QLatin1String(k.prefix),
                         k.inSide ? QStringLiteral("InS") : QStringLiteral("OutS"));
        // On PostgreSQL the groups are merged per goods by its folded code,
        // in the index's order, and carry it back as a case-blind code.
        const QString goods =
            pg ? QStringLiteral("CAST(goodsfold AS CITEXT)") : QStringLiteral("goodsnum");
        // Groups are merged per goods by the folded code on PostgreSQL and by the raw code
        // elsewhere.
        const QString by = pg ? QStringLiteral("goodsfold") : QStringLiteral("goodsnum");
        sql += QStringLiteral(" LEFT JOIN (SELECT %3 AS goodsnum, SUM(InQ) AS InQ, SUM(InS) AS InS,"
                              " SUM(OutQ) AS OutQ, SUM(OutS) AS OutS%1 FROM (%2) k"
                              " GROUP BY %4) g3 ON g3.goodsnum = g1.Goodsnum")
                   .arg(kindSums, ledgerSums(range, true), goods, by);
    }
    // The range pass's two dates, then its warehouse: the last placeholders in the text.
    binds << c.sdate << c.edate;
    ck();
    // The third member, the PostgreSQL settings, starts empty and is filled below only for the
    // by-kind read.
    SourceSql out{sql, binds, {}};
    // By kind, the year's read on a million ledger rows: its 40 sums
    // compile for longer than the compiled code saves (about a tenth of
    // the read). Read in the folded index's order, the groups come out
    // whole from one pass: parallel workers each hand over some 22,000
    // partial groups of four sums, to be merged in order again, and the
    // read took about 40% longer than a serial one.
    if (kinds && pg)
        out.pgSettings = {{QStringLiteral("jit"), QStringLiteral("off")},
                          {QStringLiteral("max_parallel_workers_per_gather"), QStringLiteral("0")}};
    return out;
}

std::vector<LayoutCol> ioCols()
{
    return {{QStringLiteral("Goodsnum"), S("商品编码"), 80},
            {QStringLiteral("Goodsname"), S("商品名称"), 130},
            {QStringLiteral("Spec"), S("规格型号"), 70},
            {QStringLiteral("Units"), S("单位"), 40},
            {.field = QStringLiteral("FirQuan"),
             .caption = S("期初|数量"),
             .width = 70,
             .sum = true,
             .dian = QStringLiteral("q")},
            {QStringLiteral("FirFzquan"), S("期初|辅助数量"), 80},
            {.field = QStringLiteral("Firsum"),
             .caption = S("期初|金额"),
             .sum = true,
             .dian = QStringLiteral("s")},
            {.field = QStringLiteral("InQuan"),
             .caption = S("入库|数量"),
             .width = 70,
             .sum = true,
             .dian = QStringLiteral("q")},
            {QStringLiteral("inFzquan"), S("入库|辅助数量"), 80},
            {.field = QStringLiteral("Insum"),
             .caption = S("入库|金额"),
             .sum = true,
             .dian = QStringLiteral("s")},
            {.field = QStringLiteral("OutQuan"),
             .caption = S("出库|数量"),
             .width = 70,
             .sum = true,
             .dian = QStringLiteral("q")},
            {QStringLiteral("outFzquan"), S("出库|辅助数量"), 80},
            {.field = QStringLiteral("Outsum"),
             .caption = S("出库|金额"),
             .sum = true,
             .dian = QStringLiteral("s")},
            {.field = QStringLiteral("overquan"),
             .caption = S("结存|数量"),
             .width = 70,
             .sum = true,
             .dian = QStringLiteral("q")},
            {QStringLiteral("OverFzquan"), S("结存|辅助数量"), 80},
            {.field = QStringLiteral("oversum"),
             .caption = S("结存|金额"),
             .sum = true,
             .dian = QStringLiteral("s")}};
}

// The same definition serves both summaries. kinds decides whether the source adds the per-kind
// pairs, and the layout gets those columns in addIoSummaries.
ReportDef ioSummary(const ReportNames& names, bool kinds)
{
    ReportDef d = ReportDef::Named(names);
    // The grouping mode is ignored: both summaries have one grouping.
    d.sourceFn = [kinds](const ConditionSet& c, int, Backend b) { return ioSource(c, kinds, b); };
    d.alias = QStringLiteral("G");
    d.wholeRead = true;
    d.keyColumns = {QStringLiteral("goodsnum")};
    Filter ck = Filter::Std(Box::Ck);
    ck.inQuery = false; // the source reads it: it limits the sums, not the goods
    Filter dates = Filter::Std(Box::Dates);
    // The source binds the start and end dates itself, so the date box adds no condition of its
    // own.
    dates.inQuery = false;
    d.filters = {dates, Filter::Std(Box::Goods), Filter::Std(Box::Spec), ck};
    // By kind, a kind without rows has no texts either.
    d.unitColumns = {{QStringLiteral("FirFzquan"), QStringLiteral("FirQuan")},
                     {QStringLiteral("inFzquan"), QStringLiteral("InQuan"),
                      kinds ? QStringLiteral("InQ") : QString()},
                     {QStringLiteral("outFzquan"), QStringLiteral("OutQuan"),
                      kinds ? QStringLiteral("OutQ") : QString()},
                     {QStringLiteral("OverFzquan"), QStringLiteral("overquan")}};
    Grouping g;
    // The rows come in goods-number order.
    g.orderBy = QStringLiteral("Goodsnum");
    g.drill.kind = Drill::Report;
    g.drill.report = QStringLiteral("ck_goodsiomx");
    // The drill passes only the goods code. The ledger then covers all warehouses unless the
    // dialog names one.
    g.drill.keys = {{QStringLiteral("Goodsnum"), QStringLiteral("goodsnum")}};
    d.groupings = {g};
    d.costKey = true;
    d.detail = false;
    d.runAtOnce = true;
    d.layouts = {{0, d.title, ioCols()}};
    return d;
}

void addIoSummaries()
{
    ReportDef hz = ioSummary({.key = "ck_goodsiohz",
                              .title = "商品收发汇总表",
                              .object = "TFindCk_GoodsIoHzGofrm",
                              .dialogCaption = "商品收发汇总表条件选择",
                              .dialogObject = "TFindCk_GoodsIOHzCondfrm"},
                             false);
    // Only the goods summary sets this label; the business summary keeps the default.
    hz.warehouseLabel = 1;
    RegisterReport(hz);

    ReportDef yw = ioSummary({.key = "ck_ywiohz",
                              .title = "收发业务汇总表",
                              .object = "TFindCk_YWIOHzListfrm",
                              .dialogCaption = "收发业务汇总表条件查询",
                              .dialogObject = "TFindCk_YWIOHzCondfrm"},
                             true);
    // Each kind gets its own 辅助数量 text, derived from that kind's quantity and empty where the
    // quantity is NULL.
    for (const Kind& k : kKinds) {
        const QString p = QLatin1String(k.prefix);
        yw.unitColumns.push_back(
            {p + QStringLiteral("fzquan"), p + QStringLiteral("quan"), p + QStringLiteral("quan")});
    }
    // Index for index, these captions must follow kKinds: a kind added there needs its caption at
    // the same position. The loop below runs over kKinds and reads this array by the same index.
    static const char* captions[] = {"采购入库", "受托入库", "其他入库",     "销售退货", "委托退货",
                                     "盘盈入库", "调拨入库", "组装拆卸入库", "产品入库", "生产退料",
                                     "销售出库", "委托代销", "其他出库",     "采购退货", "受托退货",
                                     "盘亏出库", "调拨出库", "组装拆卸出库", "生产领料"};
    for (size_t i = 0; i < std::size(kKinds); ++i) {
        const QString p = QLatin1String(kKinds[i].prefix);
        // The kind's quantity and amount are appended after the totals, in kKinds order.
        yw.layouts[0].cols.push_back({.field = p + QStringLiteral("quan"),
                                      .caption = S(captions[i]) + S("|数量"),
                                      .width = 60,
                                      .sum = true,
                                      .dian = "q"});
        yw.layouts[0].cols.push_back({.field = p + QStringLiteral("sum"),
                                      .caption = S(captions[i]) + S("|金额"),
                                      .width = 70,
                                      .sum = true,
                                      .dian = "s"});
    }
    RegisterReport(yw);
}

// ---- Goods ledger ----

QString goodsOf(const QSqlDatabase& db, const ConditionSet& c, QString* refusal)
{
    // A drill-down's goodsnum key wins over the dialog, and the key's column name is matched
    // without case.
    for (const KeyCondition& k : c.keys)
        if (k.column.compare(QLatin1String("goodsnum"), Qt::CaseInsensitive) == 0)
            return k.value.toString();
    // A picked code is used as it stands, without a lookup.
    if (!c.goods.code.trimmed().isEmpty())
        return c.goods.code.trimmed();
    // With no code and no name the ledger cannot run. refusal is set and an empty code is
    // returned.
    if (c.goods.text.trimmed().isEmpty()) {
        *refusal = S("必须选择一种商品！");
        return {};
    }
    // A typed name is resolved by exact match. When several goods share a name, the lowest code is
    // taken.
    QSqlQuery q = RunQuery(db,
                           QStringLiteral("SELECT Goodsnum FROM Z_Goods WHERE Goodsname = ?"
                                          " ORDER BY Goodsnum"),
                           {c.goods.text.trimmed()});
    if (!q.next()) {
        *refusal = S("数据库中无此种商品！");
        return {};
    }
    return q.value(0).toString();
}

// The warehouse: a drill-down's key, a picked code, or a typed name
// resolved to its code.
QString warehouseOf(const QSqlDatabase& db, const ConditionSet& c, QString* refusal)
{
    // The same precedence as goodsOf: a drill key first, then a picked code, then a typed name.
    for (const KeyCondition& k : c.keys)
        if (k.column.compare(QLatin1String("cknum"), Qt::CaseInsensitive) == 0)
            return k.value.toString();
    if (!c.ck.code.trimmed().isEmpty())
        return c.ck.code.trimmed();
    // No warehouse is not a refusal. The empty code means all warehouses in C_GoodsIoMx.
    if (c.ck.text.trimmed().isEmpty())
        return {};
    // An exact name match; the lowest code wins when names repeat.
    QSqlQuery q =
        RunQuery(db, QStringLiteral("SELECT cknum FROM Z_Ck WHERE ckname = ? ORDER BY cknum"),
                 {c.ck.text.trimmed()});
    if (!q.next()) {
        *refusal = S("数据库中无此仓库!");
        return {};
    }
    return q.value(0).toString();
}

void addGoodsLedger()
{
    ReportDef d = ReportDef::Named(
        {.key = "ck_goodsiomx", .title = "商品收发明细表", .object = "TFindCK_GoodsIOMxGofrm"});
    // These are the key names the stock and distribution drills pass, so a drilled row opens on
    // its own goods and warehouse.
    d.keyColumns = {QStringLiteral("goodsnum"), QStringLiteral("cknum")};
    d.filters = Filter::Boxes({Box::Dates, Box::Goods, Box::Ck});
    d.dateCheckText = S("查询起始日期不能大于结束日期！");
    // The warehouse is resolved only when the goods resolved, so the goods' refusal is the one
    // shown. An empty result lets the run go on.
    d.check = [](const QSqlDatabase& db, const ConditionSet& c) {
        QString refusal;
        goodsOf(db, c, &refusal);
        if (refusal.isEmpty())
            warehouseOf(db, c, &refusal);
        return refusal;
    };
    // Resolves the goods and warehouse by the same rules as check, then fills out with the ledger
    // rows.
    d.compute = [](const ComputedRun& r, DataSet& out) {
        QString refusal;
        const QString goods = goodsOf(r.db, r.conds, &refusal);
        const QString ck = warehouseOf(r.db, r.conds, &refusal);
        C_GoodsIoMx(r.db, r.conds.sdate, r.conds.edate, goods, ck, out);
    };
    Grouping g;
    // Each row opens its own bill, using the bill type taken from the row's billtypenum column.
    g.drill.kind = Drill::Bill;
    g.drill.billTypeColumn = QStringLiteral("billtypenum");
    d.groupings = {g};
    d.costKey = true;
    // Rows keep the order C_GoodsIoMx gives them: opening, ledger rows, closing.
    d.unsorted = true;
    d.runAtOnce = true;
    d.countText.clear();
    d.printLogs = false;
    d.buttonCaptions = {{QStringLiteral("BMxSee"), S("查看单据")},
                        {QStringLiteral("Bsee"), QString()},
                        {QStringLiteral("Bfind"), QString()}};
    // The opening and closing rows are marked by the same Billtype texts C_GoodsIoMx writes. Other
    // rows keep the default colours.
    d.rowColours = [](const DataSet& rows, int row) {
        RowColours c;
        const QString t = rows.Value(row, QStringLiteral("Billtype")).toString().trimmed();
        if (t == S("期末结存") || t == S("期初库存"))
            c.background = 0xFEF8C2;
        return c;
    };
    d.layouts = {
        {0,
         d.title,
         {{QStringLiteral("Billdate"), S("日期"), 80},
          {QStringLiteral("Billnum"), S("单据编号"), 130},
          {QStringLiteral("Billtype"), S("单据类型"), 80},
          {QStringLiteral("Othbilltype"), S("业务类型"), 90},
          {QStringLiteral("batchnum"), S("批号"), 60},
          {.field = QStringLiteral("Inquan"),
           .caption = S("入库|数量"),
           .width = 60,
           .sum = true,
           .dian = "q"},
          {QStringLiteral("Infzquan"), S("入库|辅助数量"), 80},
          {.field = QStringLiteral("InPrice"), .caption = S("入库|单价"), .width = 60, .dian = "p"},
          {.field = QStringLiteral("InSum"), .caption = S("入库|金额"), .sum = true, .dian = "s"},
          {.field = QStringLiteral("OutQuan"),
           .caption = S("出库|数量"),
           .width = 60,
           .sum = true,
           .dian = "q"},
          {QStringLiteral("Outfzquan"), S("出库|辅助数量"), 80},
          {.field = QStringLiteral("OutPrice"),
           .caption = S("出库|单价"),
           .width = 60,
           .dian = "p"},
          {.field = QStringLiteral("OutSum"), .caption = S("出库|金额"), .sum = true, .dian = "s"},
          {.field = QStringLiteral("OverQuan"),
           .caption = S("结存|数量"),
           .width = 60,
           .dian = "q"},
          {QStringLiteral("Overfzquan"), S("结存|辅助数量"), 80},
          {.field = QStringLiteral("overprice"),
           .caption = S("结存|单价"),
           .width = 60,
           .dian = "p"},
          {.field = QStringLiteral("OverSum"), .caption = S("结存|金额"), .dian = "s"},
          {QStringLiteral("zy"), S("摘要"), 120}}}};
    RegisterReport(d);
}

// ---- Stock distribution ----

void addDistribution()
{
    // One row per goods, or per goods and batch, with a quantity and amount column pair for each
    // warehouse.
    ReportDef d = ReportDef::Named({.key = "ck_jsstockfb",
                                    .title = "库存状况分布表",
                                    .caption = "库存分布状况查询",
                                    .object = "TFindCk_JsStockFBListfrm",
                                    .dialogCaption = "库存分布状况查询条件选择",
                                    .dialogObject = "TFindCk_JsStockFBCondfrm"});
    d.keyColumns = {QStringLiteral("goodsnum")};
    const Filter stop = stoppedGoodsBox();
    const Filter batch = batchDetailBox();
    // There is no warehouse box: every warehouse gets its own columns.
    d.filters = {Filter::Std(Box::Goods), Filter::Std(Box::Spec), stop, batch};
    d.dateBar = DateBar::Hidden;
    // The warehouse columns follow the warehouse list read for this very
    // query; the rows' data set carries the list ("warehouses": names in
    // column order) for the window's captions.
    d.compute = [](const ComputedRun& r, DataSet& out) {
        // Looks itself up by key, so the filter boxes defined below can be turned into a where
        // clause here. The key must stay "ck_jsstockfb".
        const ReportDef* self = FindReport(QStringLiteral("ck_jsstockfb"));
        const bool batches = r.conds.Check(QStringLiteral("IsBatchList"));
        QStringList names;
        QVariantList ckBinds;
        // Warehouses in code order. The n-th one read gives the columns ckquan n and cksum n, and
        // names gets its caption at index n - 1.
        QSqlQuery cks =
            RunQuery(r.db, QStringLiteral("SELECT cknum, ckname FROM Z_Ck ORDER BY cknum"));
        QString cols;
        int n = 0;
        while (cks.next()) {
            ++n;
            names << cks.value(1).toString().trimmed();
            const QVariant ck = cks.value(0);
            // Each warehouse adds two placeholders bound to its code. For example, two warehouses
            // give the columns ckquan1, cksum1, ckquan2, cksum2 and four binds.
            cols += QStringLiteral(", SUM(CASE WHEN s.Cknum = ? THEN s.Quantity END) AS ckquan%1,"
                                   " SUM(CASE WHEN s.Cknum = ? THEN s.Allsum END) AS cksum%1")
                        .arg(n);
            ckBinds << ck << ck;
        }
        // The total's 辅助数量 is derived from AllQuan, and each warehouse's from its own quantity,
        // which is NULL where the goods has none there.
        std::vector<Engine::UnitColumn> fz{
            {QStringLiteral("AllfzQuan"), QStringLiteral("AllQuan")}};
        for (int i = 1; i <= n; ++i)
            fz.push_back({QStringLiteral("ckfzquan%1").arg(i), QStringLiteral("ckquan%1").arg(i),
                          QStringLiteral("ckquan%1").arg(i)});
        // The outer select passes each warehouse pair through by the same numbered names.
        QString ckCols;
        for (int i = 1; i <= n; ++i)
            ckCols += QStringLiteral(", t.ckquan%1 AS ckquan%1, t.cksum%1 AS cksum%1").arg(i);
        // The stock grouped by its codes first, the goods' columns joined to
        // the groups: one look-up per goods rather than one per stock row.
        const QString grouped =
            QStringLiteral("SELECT g.Goodsnum AS Goodsnum, g.Goodsname AS Goodsname,"
                           " g.spec AS Spec, t.batchnum AS batchnum, g.Units AS Units,"
                           " g.GoodsSortnum AS GoodsSortnum, g.Goodssortname AS GoodsSortname,"
                           " g.Hstype AS HsType, g.Hstypenum AS HsTypenum, g.fzunits AS FzUnits,"
                           " g.hw AS Hw, g.Pinpai AS Pinpai, g.candi AS Candi, g.rem AS rem,"
                           " g.Bar AS Bar, g.Isstop AS Isstop, g.Py AS Py, t.AllQuan AS AllQuan,"
                           " t.Allsum AS Allsum%1 FROM (SELECT s.Goodsnum AS stockGoods,"
                           " %2 AS batchnum, SUM(s.Quantity) AS AllQuan, SUM(s.Allsum) AS Allsum%3"
                           " FROM V_Stock s GROUP BY s.Goodsnum%4) t"
                           " JOIN Z_Goods g ON g.Goodsnum = t.stockGoods")
                .arg(ckCols, batches ? QStringLiteral("s.batchnum") : QStringLiteral("''"), cols,
                     batches ? QStringLiteral(", s.batchnum") : QString());
        // The box conditions are built against the wrapped result W, whose column names match
        // those the boxes use.
        const QueryParts p = FilterParts(*self, 0, r.conds, Dialect::Of(r.db));
        ReportQuery q;
        const QString body = QStringLiteral(" FROM (%1) W WHERE 1=1%2").arg(grouped, p.where);
        q.unorderedSql = QStringLiteral("SELECT W.*") + body;
        q.sql = q.unorderedSql + QStringLiteral(" ORDER BY Goodsnum, batchnum");
        // The warehouse placeholders sit in the inner select, ahead of the where clause's, so
        // their binds come first.
        q.binds = ckBinds + p.binds;
        // The count reads the same body, with its binds, without the ordering.
        q.countSql = QStringLiteral("SELECT COUNT(*)") + body;
        out.SetRowColumns(Engine::UnitColumns(r.db, std::move(fz)));
        // Read whole on SQLite, where a result costs little to hold; the
        // server gives the page shown only.
        OpenQuery(out, r.db, q, Dialect::Of(r.db) == Backend::SQLite);
        // The captions travel with the rows, in the same order as the numbered columns.
        out.setProperty("warehouses", names);
    };
    Grouping g;
    g.drill.kind = Drill::Report;
    g.drill.report = QStringLiteral("ck_goodsiomx");
    // Only the goods code is passed, because a row spans every warehouse.
    g.drill.keys = {{QStringLiteral("Goodsnum"), QStringLiteral("goodsnum")}};
    g.drill.serverMonth = true;
    g.drill.dropWarehouse = true;
    d.groupings = {g};
    d.costKey = true;
    d.detail = false;
    d.rowColours = stripedRedStopped;
    d.buttonCaptions = {{QStringLiteral("BMxSee"), S("收发明细")}, {QStringLiteral("Btal"), {}}};
    d.layouts = {{0,
                  d.title,
                  {{QStringLiteral("Goodsnum"), S("商品编码"), 80},
                   {QStringLiteral("Goodsname"), S("商品名称"), 130},
                   {QStringLiteral("Spec"), S("规格型号"), 70},
                   {QStringLiteral("batchnum"), S("批号"), 60},
                   {QStringLiteral("Units"), S("单位"), 40},
                   {.field = QStringLiteral("AllQuan"),
                    .caption = S("合计|数量"),
                    .width = 60,
                    .sum = true,
                    .dian = "q"},
                   {QStringLiteral("AllfzQuan"), S("合计|辅助数量"), 80},
                   {.field = QStringLiteral("Allsum"),
                    .caption = S("合计|金额"),
                    .sum = true,
                    .dian = "s"}}}};
    RegisterReport(d);
}

} // namespace

// Registers the whole stock family. The drills name their target by its key, "ck_goodsiomx".
void RegisterStockReports()
{
    addStockOnHand();
    addGoodsLedger();
    addIoSummaries();
    addDistribution();
    addOtherInOut();
    addWarehouseBills();
}
