// The bill query centre: the headers of every bill type in one list.
#include "ReportEngine.h"

using namespace Reports;

namespace {

// One entry of the bill-type list. kh and gys say whether the customer and the supplier boxes
// apply while that type is chosen.
struct CenterType
{
    const char* text;
    // The billtypenum value bound for the type; "ALL" binds nothing.
    const char* code;
    bool kh;
    bool gys;
};

// The type list in its order, with the partner boxes each type offers.
const CenterType kTypes[] = {
    {.text = "所有类型", .code = "ALL", .kh = true, .gys = true},
    {.text = "销售订单", .code = "XSDD", .kh = true},
    {.text = "销售单", .code = "XSCK", .kh = true},
    {.text = "销售退货单", .code = "XSTH", .kh = true},
    {.text = "委托代销单", .code = "WTDX", .kh = true},
    {.text = "采购订单", .code = "CGDD", .gys = true},
    {.text = "采购单", .code = "CGRK", .gys = true},
    {.text = "采购退货单", .code = "CGTH", .gys = true},
    {.text = "受托入库单", .code = "STRK", .gys = true},
    {.text = "其他出库单", .code = "QTCK", .kh = true, .gys = true},
    {.text = "其他入库单", .code = "QTRK", .kh = true, .gys = true},
    {.text = "库存盘点单", .code = "CKPD"},
    {.text = "仓库调拨单", .code = "CKDB"},
    {.text = "商品调价单", .code = "SPTJ"},
    {.text = "生产领料单", .code = "SCLL"},
    {.text = "产品入库单", .code = "CPRK"},
    {.text = "组装拆卸单", .code = "ZZCX"},
    {.text = "付款单", .code = "CGFK", .gys = true},
    {.text = "收款单", .code = "XSSK", .kh = true},
    {.text = "其他付款单", .code = "QTFK", .gys = true},
    {.text = "其他收款单", .code = "QTSK", .kh = true},
    {.text = "资金调拨单", .code = "ZJDB"},
    {.text = "核销单", .code = "ZJHX", .kh = true, .gys = true},
    {.text = "费用单", .code = "FARE"},
    {.text = "应付款调整", .code = "YFTZ", .gys = true},
    {.text = "应收款调整", .code = "YSTZ", .kh = true},
    {.text = "账户资金调整", .code = "ZJTZ"},
};

} // namespace

void RegisterBillCenterReport()
{
    ReportDef d = ReportDef::Named({.key = "bill_alllist",
                                    .title = "单据查询中心",
                                    .object = "TFindBill_alllistfrm",
                                    .dialogCaption = "单据查询中心",
                                    .dialogObject = "TFindBill_AllCondfrm"});
    d.source = QStringLiteral("Q_BillAllList");
    d.alias = QStringLiteral("Q_BillAllList");
    // A row is identified by its type and number together.
    d.keyColumns = {QStringLiteral("billtypenum"), QStringLiteral("Billnum")};

    ListDef types;
    types.objectName = QStringLiteral("billtype");
    types.caption = QStringLiteral("单据类型：");
    // The list items follow kTypes one to one, so List(0) is also an index into kTypes. listChange
    // relies on this.
    for (const CenterType& t : kTypes) {
        ListItem it{QString::fromUtf8(t.text), {}, {}};
        // The "ALL" entry gets no condition and lists every type.
        if (QLatin1String(t.code) != QLatin1String("ALL")) {
            it.where = QStringLiteral("billtypenum = ?");
            it.binds = {QLatin1String(t.code)};
        }
        types.items.push_back(it);
    }
    d.lists.push_back(types);
    d.filters = {
        Filter::Std(Box::List),  Filter::Std(Box::Billnum), Filter::Std(Box::Kh),
        Filter::Std(Box::Gys),   Filter::Std(Box::Sh),      Filter::Std(Box::Yg),
        Filter::Std(Box::Bm),    Filter::Std(Box::Czy),     Filter::Std(Box::Entmen),
        Filter::Std(Box::Dates),
    };
    // An index outside kTypes falls back to entry 0, which enables both boxes. Example: index 5,
    // 采购订单, disables and empties the customer box and enables the supplier box.
    d.listChange = [](const ConditionSet& c) {
        const int i = c.List(0);
        const CenterType& t = kTypes[i >= 0 && i < int(std::size(kTypes)) ? i : 0];
        return std::vector<PanelState>{{.box = Box::Kh, .enabled = t.kh, .emptied = !t.kh},
                                       {.box = Box::Gys, .enabled = t.gys, .emptied = !t.gys}};
    };
    // Bills are listed by bill date, then entry time, with the bill number as tie-break.
    Grouping g;
    g.orderBy = QStringLiteral("billdate, indate");
    g.tieBreak = QStringLiteral("Billnum");
    // The drill opens the row's bill, and billtypenum tells which kind of bill it is.
    g.drill.kind = Drill::Bill;
    g.drill.billTypeColumn = QStringLiteral("billtypenum");
    d.groupings = {g};
    d.typeLabel = QStringLiteral("查询类型：");
    d.countText = QStringLiteral("张单据");
    d.printTitle = QStringLiteral("单 据 查 询 ");
    d.printLogs = false;
    d.onePartner = true;
    d.exportToday = true;
    d.footer = false;
    // Badd is relabelled 查看单据, and Bsee gets an empty caption.
    d.buttonCaptions = {{QStringLiteral("Badd"), QStringLiteral("查看单据")},
                        {QStringLiteral("Bsee"), QString()}};
    d.layouts = {{0,
                  QStringLiteral("单据查询中心"),
                  {{QStringLiteral("Billdate"), QStringLiteral("单据日期"), 80},
                   {QStringLiteral("Billnum"), QStringLiteral("单据编号"), 130},
                   {QStringLiteral("billtype"), QStringLiteral("单据类型"), 80},
                   {QStringLiteral("Mxbilltype"), QStringLiteral("业务类型"), 80},
                   {QStringLiteral("Khname"), QStringLiteral("客户名称"), 140},
                   {QStringLiteral("gysname"), QStringLiteral("供应商名称"), 140},
                   {QStringLiteral("bankname"), QStringLiteral("结算账户"), 90},
                   {.field = QStringLiteral("Totsum"),
                    .caption = QStringLiteral("单据金额"),
                    .width = 90,
                    .dian = "s"},
                   {QStringLiteral("ygname"), QStringLiteral("业务员"), 70},
                   {QStringLiteral("bmname"), QStringLiteral("部门"), 70},
                   {QStringLiteral("pjnum"), QStringLiteral("票号"), 80},
                   {QStringLiteral("zy"), QStringLiteral("摘要"), 140},
                   {QStringLiteral("IsshSet"), QStringLiteral("审核状态"), 60},
                   {QStringLiteral("czy"), QStringLiteral("操作员"), 60},
                   {QStringLiteral("entmen"), QStringLiteral("审核人"), 60},
                   {QStringLiteral("IsSetAcc"), QStringLiteral("结账"), 50}}}};
    RegisterReport(d);
}
