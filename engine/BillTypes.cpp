#include "BillTypes.h"

#include <algorithm>

namespace Engine {

namespace {
const BillType kTypes[] = {
    {"CGDD", "采购订单", "采购订单", "B_GoodsInDD", "B_GoodsInDDList", 3, Family::Trade, nullptr,
     nullptr},
    {"CGRK", "采购入库单", "采购单", "B_GoodsIn", "B_GoodsInList", 3, Family::Trade,
     "InBilltypenum", nullptr},
    {"CGTH", "采购退货单", "采购退货单", "B_GoodsInBack", "B_GoodsInBackList", 3, Family::Trade,
     nullptr, nullptr},
    {"STRK", "受托入库单", "受托入库单", "B_GoodsInST", "B_GoodsInSTList", 3, Family::Trade,
     "STBilltypenum", nullptr},
    {"XSDD", "销售订单", "销售订单", "B_GoodsOutDD", "B_GoodsOutDDList", 2, Family::Trade, nullptr,
     nullptr},
    {"XSCK", "销售出库单", "销售单", "B_GoodsOut", "B_GoodsOutList", 2, Family::Trade,
     "OutBilltypenum", nullptr},
    {"XSTH", "销售退货单", "销售退货单", "B_GoodsOutBack", "B_GoodsOutBackList", 2, Family::Trade,
     nullptr, nullptr},
    {"WTDX", "委托代销单", "委托代销单", "B_GoodsOutWT", "B_GoodsOutWTList", 2, Family::Trade,
     "WTBilltypenum", nullptr},
    {"QTRK", "其他入库单", "其他入库单", "B_CkOthIn", "B_CkOthInList", 4, Family::Warehouse,
     "Othbilltypenum", nullptr},
    {"QTCK", "其他出库单", "其他出库单", "B_CkOthOut", "B_CkOthOutList", 4, Family::Warehouse,
     "Othbilltypenum", nullptr},
    {"CKPD", "库存盘点单", "库存盘点单", "B_CkPD", "B_CkPDList", 4, Family::Warehouse, nullptr,
     nullptr},
    {"CKDB", "仓库调拨单", "仓库调拨单", "B_CKDB", "B_CKDBList", 4, Family::Warehouse,
     "Othbilltypenum", nullptr},
    {"SPTJ", "商品调价单", "商品调价单", "B_CKTJ", "B_CKTJList", 4, Family::Warehouse, nullptr,
     nullptr},
    {"CPRK", "产品入库单", "产品入库单", "B_CkMakeIO", "B_CkMakeIOList", 4, Family::Warehouse,
     nullptr, "IN"},
    {"SCLL", "生产领料单", "生产领料单", "B_CkMakeIO", "B_CkMakeIOList", 4, Family::Warehouse,
     "Othbilltypenum", "OUT"},
    {"ZZCX", "组装拆卸单", "组装拆卸单", "B_CkZZCX", "B_CKZZCXList", 4, Family::Warehouse,
     "Othbilltypenum", nullptr},
    {"CGFK", "付款单", "付款单", "B_Pay", "B_PayList", 5, Family::Funds, "PayTypenum", nullptr},
    {"XSSK", "收款单", "收款单", "B_Get", "B_GetList", 5, Family::Funds, "GetTypenum", nullptr},
    {"QTFK", "其他付款单", "其他付款单", "B_ZjOthPay", "B_ZjOthPayList", 5, Family::Funds,
     "Othbilltypenum", nullptr},
    {"QTSK", "其他收款单", "其他收款单", "B_ZjOthGet", "B_ZjOthGetList", 5, Family::Funds,
     "Othbilltypenum", nullptr},
    {"FARE", "费用支出单", "费用支出单", "B_ZjFare", "B_ZjFareList", 5, Family::Funds, nullptr,
     nullptr},
    {"ZJDB", "资金调拨单", "资金调拨单", "B_ZjDB", nullptr, 5, Family::Funds, nullptr, nullptr},
    {"ZJTZ", "账户余额调整", "账户余额调整", "B_ZjBankEdit", nullptr, 5, Family::Funds,
     "Othbilltypenum", nullptr},
    {"YFTZ", "应付款余额调整", "应付款调整", "B_ZjYFKEdit", nullptr, 5, Family::Funds,
     "Othbilltypenum", nullptr},
    {"YSTZ", "应收款余额调整", "应收款调整", "B_ZjYSKEdit", nullptr, 5, Family::Funds,
     "Othbilltypenum", nullptr},
    {"ZJHX", "核销单", "核销单", "B_ZjHx", "B_ZjHxList", 5, Family::Funds, "Othbilltypenum",
     nullptr},
};
} // namespace

const BillType* FindBillType(const QString& code)
{
    for (const BillType& t : kTypes)
        if (code == QLatin1String(t.code))
            return &t;
    return nullptr;
}

const std::vector<QString>& GoodsLineTables()
{
    static const std::vector<QString> tables = [] {
        std::vector<QString> v;
        for (const BillType& t : kTypes) {
            const QString name = t.lines ? QString::fromLatin1(t.lines) : QString();
            if (t.family != Family::Funds && !name.isEmpty() &&
                std::find(v.begin(), v.end(), name) == v.end())
                v.push_back(name);
        }
        return v;
    }();
    return tables;
}

bool PostsGoods(const BillType& t)
{
    const QLatin1String c(t.code);
    return t.family != Family::Funds && c != QLatin1String("CGDD") && c != QLatin1String("XSDD");
}

} // namespace Engine
