/*
 * Registers the grid column designs of three pickers. "billfind" gets one design per bill type of
 * kFinder for the bill finder, "sel" gets the batch picker's design, and "seloldbill" gets two
 * bands per source of kSourceCols: band 0 for the bill list and band 1 for its lines. Each design
 * is a common column set plus columns chosen by table flags. The column names are those produced
 * by the queries in PickerOps.cpp. RegisterBillPickerGridDesigns is the one public function and
 * runs the three registrations in turn.
 */
#include "BillTypes.h"
#include "GridLayout.h"

// The grid layouts of the bill finder, the batch picker and the source-bill
// line picker, written into the factory Configs.qdb.

namespace {

// One bill type of the finder: its code, which partner name columns it shows, and the header field
// holding its total. That field differs by type, for example TotSum, PaySum, GetSum, TzSum or
// HxSum.
struct FinderCols
{
    const char* code;
    // 'K' adds the Khname column, 'G' adds Gysname, 'B' adds both and 'N' adds neither (see
    // registerFinder).
    char partner; // 'K', 'G', 'B' or 'N'
    const char* total;
};

// The partner letters agree with the partner of each type's FindView in PickerOps.cpp, so every
// name column shown is one the finder's query produces.
const FinderCols kFinder[] = {
    {"CGDD", 'G', "TotSum"},     {"CGRK", 'G', "TotSum"},     {"CGTH", 'G', "TotSum"},
    {"STRK", 'G', "TotSum"},     {"XSDD", 'K', "TotSum"},     {"XSCK", 'K', "TotSum"},
    {"XSTH", 'K', "TotSum"},     {"WTDX", 'K', "TotSum"},     {"QTRK", 'B', "TotSum"},
    {"QTCK", 'B', "TotSum"},     {"CKPD", 'N', "MoreTotSum"}, {"CKDB", 'N', "TotSum"},
    {"SPTJ", 'N', "MoreTotsum"}, {"CPRK", 'N', "TotSum"},     {"SCLL", 'N', "TotSum"},
    {"ZZCX", 'N', "InTotSum"},   {"CGFK", 'G', "PaySum"},     {"XSSK", 'K', "GetSum"},
    {"QTFK", 'G', "PaySum"},     {"QTSK", 'K', "GetSum"},     {"FARE", 'N', "TotSum"},
    {"ZJDB", 'N', "DBSum"},      {"ZJTZ", 'N', "TzSum"},      {"YFTZ", 'G', "TzSum"},
    {"YSTZ", 'K', "TzSum"},      {"ZJHX", 'B', "HxSum"},
};

void registerFinder()
{
    for (const FinderCols& f : kFinder) {
        // A code missing from the bill-type registry still gets a design, with an empty type name.
        const Engine::BillType* t = Engine::FindBillType(QLatin1String(f.code));
        // Every finder design starts with number, date and IsshSet, the audit-state text that
        // BillFindSql computes from IsSh.
        std::vector<GridColDesign> cols{{"Billnum", "单据编号", 130},
                                        {"Billdate", "单据日期", 85},
                                        {"IsshSet", "审核状态", 65}};
        if (f.partner == 'K' || f.partner == 'B')
            cols.push_back({"Khname", "客户名称", 150});
        if (f.partner == 'G' || f.partner == 'B')
            cols.push_back({"Gysname", "供应商名称", 150});
        // The trailing letter is "s" on every money sum column of these designs, "q" on quantities
        // and "p" on prices.
        cols.push_back({f.total, "单据金额", 90, true, false, true, "s"});
        cols.push_back({"Zy", "摘要", 140});
        cols.push_back({"Pjnum", "票号", 80});
        cols.push_back({"Ygname", "业务员", 70});
        cols.push_back({"Bmname", "部门", 70});
        cols.push_back({"Czy", "制单人", 70});
        cols.push_back({"Entmen", "审核人", 70});
        // The 0 here, like the 0 and 1 in registerSources, picks which grid of a dialog the design
        // belongs to. TSel_Oldbillfrm loads band 0 into MainGrid and band 1 into ListGrid.
        RegisterGridDesign({QStringLiteral("billfind"), QStringLiteral("单据查询"),
                            QLatin1String(f.code), t ? QString::fromUtf8(t->name) : QString(), 0,
                            QStringLiteral("列表"), true, cols});
    }
}

void registerBatch()
{
    // The batch picker has a single design. Its fields are those BatchRowsSql returns, including
    // the computed Fzquan and pjprice.
    RegisterGridDesign({QStringLiteral("sel"),
                        QStringLiteral("选择"),
                        QStringLiteral("Sel_Batchnum"),
                        QStringLiteral("批号选择"),
                        0,
                        QStringLiteral("列表"),
                        true,
                        {{"Ckname", "仓库", 90},
                         {"batchnum", "批号", 100},
                         {"MakeDate", "生产日期", 85},
                         {"Quantity", "库存数量", 80, true, false, true, "q"},
                         {"Units", "单位", 50},
                         {"Fzquan", "辅助数量", 100},
                         {"pjprice", "平均单价", 80, true, false, false, "p"},
                         {"Allsum", "库存金额", 90, true, false, true, "s"}}});
}

// The titles and optional columns of one source type's two picker grids. The field names match the
// output of OldbillHeadSql and OldbillLinesSql.
struct SourceCols
{
    const char* code;
    const char* name;
    const char* partnerCol; // name column of the list, or nullptr
    const char* partnerTitle;
    const char* quanTitle;
    const char* doneCol; // the counter shown
    const char* doneTitle;
    const char* otherCol; // the second counter, or nullptr
    const char* otherTitle;
    // Title of NoQuan, the open quantity that the lines query computes.
    const char* openTitle;
    // Stock sources add warehouse and batch columns to the lines band.
    bool stock;
};

// The codes match kOldSources in PickerOps.cpp one for one. STRK and WTDX list a second counter
// because their open quantity subtracts both OverQuan and BackQuan.
const SourceCols kSourceCols[] = {
    {.code = "CGDD",
     .name = "采购订单",
     .partnerCol = "Gysname",
     .partnerTitle = "供应商名称",
     .quanTitle = "订货数量",
     .doneCol = "OverQuan",
     .doneTitle = "已到数量",
     .openTitle = "未到数量"},
    {.code = "CGRK",
     .name = "采购入库单",
     .partnerCol = "Gysname",
     .partnerTitle = "供应商名称",
     .quanTitle = "数量",
     .doneCol = "BackQuan",
     .doneTitle = "已退数量",
     .openTitle = "可退数量",
     .stock = true},
    {.code = "STRK",
     .name = "受托入库单",
     .partnerCol = "Gysname",
     .partnerTitle = "供应商名称",
     .quanTitle = "数量",
     .doneCol = "OverQuan",
     .doneTitle = "已结算数量",
     .otherCol = "BackQuan",
     .otherTitle = "已退数量",
     .openTitle = "未结数量",
     .stock = true},
    {.code = "XSDD",
     .name = "销售订单",
     .partnerCol = "Khname",
     .partnerTitle = "客户名称",
     .quanTitle = "订货数量",
     .doneCol = "OverQuan",
     .doneTitle = "已发数量",
     .openTitle = "未发数量"},
    {.code = "XSCK",
     .name = "销售出库单",
     .partnerCol = "Khname",
     .partnerTitle = "客户名称",
     .quanTitle = "数量",
     .doneCol = "BackQuan",
     .doneTitle = "已退数量",
     .openTitle = "可退数量",
     .stock = true},
    {.code = "WTDX",
     .name = "委托代销单",
     .partnerCol = "Khname",
     .partnerTitle = "客户名称",
     .quanTitle = "数量",
     .doneCol = "OverQuan",
     .doneTitle = "已结算数量",
     .otherCol = "BackQuan",
     .otherTitle = "已退数量",
     .openTitle = "未结数量",
     .stock = true},
    {.code = "QTCK",
     .name = "其它出库单",
     .quanTitle = "数量",
     .doneCol = "OverQuan",
     .doneTitle = "已还数量",
     .openTitle = "未还数量",
     .stock = true},
    {.code = "QTRK",
     .name = "其它入库单",
     .quanTitle = "数量",
     .doneCol = "OverQuan",
     .doneTitle = "已还数量",
     .openTitle = "未还数量",
     .stock = true},
    {.code = "SCLL",
     .name = "生产领料单",
     .quanTitle = "数量",
     .doneCol = "OverQuan",
     .doneTitle = "已退数量",
     .openTitle = "可退数量",
     .stock = true},
};

void registerSources()
{
    for (const SourceCols& s : kSourceCols) {
        // billtype is filled by the source's kind expression in OldbillHeadSql: a constant text
        // for the orders and the header's own type column for the others.
        std::vector<GridColDesign> head{{"Billnum", "单据编号", 130},
                                        {"billtype", "单据类型", 80},
                                        {"Billdate", "单据日期", 85}};
        // Only sources with a partnerCol get a name column, so QTCK, QTRK and SCLL show none.
        if (s.partnerCol)
            head.push_back({s.partnerCol, s.partnerTitle, 150});
        head.push_back({"TotSum", "单据金额", 90, true, false, true, "s"});
        head.push_back({"Zy", "摘要", 140});
        head.push_back({"Pjnum", "票号", 80});
        head.push_back({"Ygname", "业务员", 70});
        head.push_back({"Bmname", "部门", 70});
        head.push_back({"Entmen", "审核人", 70});
        RegisterGridDesign({QStringLiteral("seloldbill"), QStringLiteral("原单选择"),
                            QLatin1String(s.code), QString::fromUtf8(s.name), 0,
                            QStringLiteral("单据"), true, head});
        // The IsSel tick comes first. The dialog turns its column into an editable checkbox after
        // loading this design.
        std::vector<GridColDesign> lines{
            {"IsSel", "选择", 40, true, true}, {"Goodsnum", "商品编号", 90},
            {"Goodsname", "商品名称", 140},    {"Spec", "规格型号", 80},
            {"GoodsSortname", "类别", 70},     {"HsType", "计价方式", 70}};
        if (s.stock) {
            lines.push_back({"Ckname", "仓库", 80});
            lines.push_back({"Batchnum", "批号", 80});
        }
        // Quantity, Price and Unitsum are the source line's own values. The counters after them
        // show how much is done already and how much is still open.
        lines.push_back({"Quantity", s.quanTitle, 80, true, false, true, "q"});
        lines.push_back({"Units", "单位", 50});
        lines.push_back({"Price", "单价", 80, true, false, false, "p"});
        lines.push_back({"Unitsum", "金额", 90, true, false, true, "s"});
        lines.push_back({s.doneCol, s.doneTitle, 80, true, false, true, "q"});
        if (s.otherCol)
            lines.push_back({s.otherCol, s.otherTitle, 80, true, false, true, "q"});
        // NoQuan is computed by OldbillLinesSql from the source's noQuan expression. For example,
        // 10 ordered with 4 arrived shows 6.
        lines.push_back({"NoQuan", s.openTitle, 80, true, false, true, "q"});
        RegisterGridDesign({QStringLiteral("seloldbill"), QStringLiteral("原单选择"),
                            QLatin1String(s.code), QString::fromUtf8(s.name), 1,
                            QStringLiteral("明细"), true, lines});
    }
}

} // namespace

void RegisterBillPickerGridDesigns()
{
    registerFinder();
    registerBatch();
    registerSources();
}
