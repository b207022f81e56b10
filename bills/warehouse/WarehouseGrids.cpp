// The designed columns of the warehouse bills' line grids: layout 0 for
// every sub-type, but the assembly's four (main and components of an
// assembly and of a disassembly).
#include "WarehouseBills.h"

namespace {

using Cols = std::vector<GridColDesign>;

// Goods, unit, warehouse (when the line has its own) and batch.
Cols goodsCols(bool lineCk)
{
    // Goods code and units come first in every layout. The fourth argument marks a typed column,
    // as the `priced` flag of amountCols shows.
    Cols c = {BillGridCol("goodsnum", "商品编码", 90, true, true),
              BillGridCol("goodsname", "商品名称", 140), BillGridCol("spec", "规格型号", 80),
              BillGridCol("units", "单位", 50, false, true)};
    // Only CPRK, SCLL, QTRK, QTCK and ZZCX pass true. CKDB, SPTJ and CKPD lines use the header
    // warehouse.
    if (lineCk)
        c.push_back(BillGridCol("ckname", "仓库", 80, true, true));
    // The batch always closes the goods columns, after the line warehouse when there is one.
    c.push_back(BillGridCol("batchnum", "批号", 70, false, true));
    return c;
}

// Quantity, price and amount; `priced`: the price is typed.
Cols amountCols(bool priced, const char* qty = "数量")
{
    // Quantity is always typed, while price and amount are typed only when `priced`. The tags "q",
    // "p" and "s" group quantity, price and sum columns.
    return {BillGridCol("quantity", qty, 70, true, false, "q", true),
            BillGridCol("price", "单价", 70, priced, false, "p"),
            BillGridCol("unitsum", "金额", 80, priced, false, "s", true)};
}

Cols tailCols()
{
    // Basic quantity is read-only, and only the remark is typed.
    return {BillGridCol("basicquan", "基本数量", 70, false, false, "q"),
            BillGridCol("basicunits", "基本单位", 60), BillGridCol("rem", "备注", 100, true)};
}

Cols join(std::initializer_list<Cols> parts)
{
    Cols out;
    // Parts are concatenated in the order given, and duplicate fields are kept.
    for (const Cols& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

void reg(const char* code, const char* name, int tab, const char* tabName, Cols cols)
{
    // Every design goes under the "bill" group and is keyed by bill code and tab number.
    RegisterGridDesign({QStringLiteral("bill"), QStringLiteral("单据"), QLatin1String(code),
                        QString::fromUtf8(name), tab, QString::fromUtf8(tabName), true,
                        std::move(cols)});
}

} // namespace

void RegisterWarehouseGridDesigns()
{
    // The out-price and amount are read-only. The in-price is typed, and TransferInSide fills the
    // in-amount from it.
    reg("CKDB", "仓库调拨单", 0, "调拨明细",
        join({goodsCols(false),
              amountCols(false),
              {BillGridCol("inprice", "调入单价", 70, true, false, "p"),
               BillGridCol("inunitsum", "调入金额", 80, false, false, "s", true)},
              tailCols()}));
    // Only the new price is typed. NewPriceSide fills the new amount and MoreSum.
    reg("SPTJ", "商品调价单", 0, "调价明细",
        join({goodsCols(false),
              {BillGridCol("quantity", "库存数量", 70, false, false, "q", true),
               BillGridCol("price", "原单价", 70, false, false, "p"),
               BillGridCol("unitsum", "原金额", 80, false, false, "s", true),
               BillGridCol("newprice", "新单价", 70, true, false, "p"),
               BillGridCol("newunitsum", "新金额", 80, false, false, "s", true),
               BillGridCol("moresum", "调价金额", 80, false, false, "s", true)},
              tailCols()}));
    reg("CPRK", "产品入库单", 0, "入库明细", join({goodsCols(true), amountCols(true), tailCols()}));
    // SCLL, QTRK and QTCK add a read-only source bill number column.
    reg("SCLL", "生产领料单", 0, "领料明细",
        join({goodsCols(true),
              amountCols(true),
              {BillGridCol("oldbillnum", "原单号", 130, false, true)},
              tailCols()}));
    // Both other-IO bills get one identical layout under their own code and name.
    for (const auto& [code, name] : {std::pair{"QTRK", "其他入库单"}, {"QTCK", "其他出库单"}})
        reg(code, name, 0, "明细",
            join({goodsCols(true),
                  amountCols(true),
                  {BillGridCol("oldbillnum", "原单号", 130, false, true)},
                  tailCols()}));
    // The counted quantity, counted price and counted basic quantity are typed. CountSide derives
    // the difference columns.
    reg("CKPD", "库存盘点单", 0, "盘点明细",
        join({goodsCols(false),
              {BillGridCol("quantity", "账面数量", 70, false, false, "q", true),
               BillGridCol("price", "库存单价", 70, false, false, "p"),
               BillGridCol("unitsum", "账面金额", 80, false, false, "s", true),
               BillGridCol("pdquan", "盘点数量", 70, true, false, "q", true),
               BillGridCol("pdprice", "盘点单价", 70, true, false, "p"),
               BillGridCol("morequan", "盈亏数量", 70, false, false, "q", true),
               BillGridCol("moreunitsum", "盈亏金额", 80, false, false, "s", true),
               BillGridCol("pdbasicquan", "盘点基本数量", 80, true, false, "q")},
              tailCols()}));
    // The assembly: main goods 0 (assembly) and 2 (disassembly), their
    // components 1 and 3. An assembled goods' price comes from its parts.
    reg("ZZCX", "组装拆卸单", 0, "组装商品（入库）",
        join({goodsCols(true), amountCols(false), tailCols()}));
    // Tabs 0 to 2 keep price and amount read-only. An assembly's main line is valued from its
    // components at save.
    reg("ZZCX", "组装拆卸单", 1, "组装明细商品（出库）",
        join({goodsCols(true), amountCols(false), tailCols()}));
    reg("ZZCX", "组装拆卸单", 2, "分拆商品（出库）",
        join({goodsCols(true), amountCols(false), tailCols()}));
    // Only the disassembly's components have a typed price and amount.
    reg("ZZCX", "组装拆卸单", 3, "分拆明细商品（入库）",
        join({goodsCols(true), amountCols(true), tailCols()}));
}
