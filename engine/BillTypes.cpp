/*
 * Holds the fixed table of the 26 bill types that the engine reads and builds its lookups from it,
 * each on first use: a hash by code, a list in table order, and the distinct goods line tables.
 * Every pointer handed out points into the static kTypes array, so it stays valid for the life of
 * the program and callers never own or free it. The text helpers turn each enum into a name for
 * DescribeBillTypes, which prints one line per type so that tests can compare the whole table as
 * text.
 */
#include "BillTypes.h"

#include <QHash>
#include <algorithm>

namespace Engine {

namespace {
using P = Partner;
using Side = StockSide;
using L = LineSide;
using W = WalkClass;
using C = CostWriteBack;
// Shorthand for the table's batchInStockSub entries: kEvery checks the batch lines of every
// sub-type, while a row that leaves the field out keeps the struct's default, kNoBatchCheck.
constexpr int kEvery = BillType::kEverySub;

// Designated initializers have to follow the field order of BillType, which is why SCLL sets
// makeIoType before subtypeText. Any field left out takes the struct's default. Row order is the
// order AllBillTypes, GoodsLineTables and DescribeBillTypes report. Codes must be unique, because
// the hash in FindBillType keeps only the last row for a repeated code. CPRK and SCLL share the
// B_CkMakeIO tables and are told apart only by makeIoType.
const BillType kTypes[] = {
    {.code = "CGDD",
     .name = "采购订单",
     .ledgerName = "采购订单",
     .header = "B_GoodsInDD",
     .lines = "B_GoodsInDDList",
     .logModule = 3,
     .family = Family::Trade,
     .subtypeNum = nullptr,
     .partner = P::Supplier,
     .order = true,
     .money = "PaySum",
     .moneyBill = "BillPaynum"},
    {.code = "CGRK",
     .name = "采购入库单",
     .ledgerName = "采购单",
     .header = "B_GoodsIn",
     .lines = "B_GoodsInList",
     .logModule = 3,
     .family = Family::Trade,
     .subtypeNum = "InBilltypenum",
     .subtypeText = "InBilltype",
     .partner = P::Supplier,
     .stockSub = 0,
     .money = "PaySum",
     .moneyBill = "BillPayNum",
     .moneyBillNullWhenUndone = true,
     .stock = Side::In,
     .source = SourceLink::Always,
     .walk = W::In},
    {.code = "CGTH",
     .name = "采购退货单",
     .ledgerName = "采购退货单",
     .header = "B_GoodsInBack",
     .lines = "B_GoodsInBackList",
     .logModule = 3,
     .family = Family::Trade,
     .subtypeNum = nullptr,
     .partner = P::Supplier,
     .money = "PaySum",
     .moneyBill = "BillPayNum",
     .stock = Side::In,
     .negative = true,
     .source = SourceLink::Always,
     .batchInStockSub = kEvery,
     .walk = W::In},
    {.code = "STRK",
     .name = "受托入库单",
     .ledgerName = "受托入库单",
     .header = "B_GoodsInST",
     .lines = "B_GoodsInSTList",
     .logModule = 3,
     .family = Family::Trade,
     .subtypeNum = "STBilltypenum",
     .subtypeText = "STbilltype",
     .partner = P::Supplier,
     .stock = Side::In,
     .lineSide = L::ReturnSubtype,
     .source = SourceLink::ReturnSide,
     .walk = W::In},
    {.code = "XSDD",
     .name = "销售订单",
     .ledgerName = "销售订单",
     .header = "B_GoodsOutDD",
     .lines = "B_GoodsOutDDList",
     .logModule = 2,
     .family = Family::Trade,
     .subtypeNum = nullptr,
     .partner = P::Customer,
     .order = true,
     .money = "GetSum",
     .moneyBill = "BillGetnum"},
    {.code = "XSCK",
     .name = "销售出库单",
     .ledgerName = "销售单",
     .header = "B_GoodsOut",
     .lines = "B_GoodsOutList",
     .logModule = 2,
     .family = Family::Trade,
     .subtypeNum = "OutBilltypenum",
     .subtypeText = "OutBilltype",
     .partner = P::Customer,
     .stockSub = 0,
     .money = "GetSum",
     .moneyBill = "BillGetNum",
     .stock = Side::Out,
     .costFromLine = true,
     .source = SourceLink::Always,
     .saleCost = SaleCost::IssueSide,
     .batchInStockSub = kEvery,
     .walk = W::Out,
     .writeBack = C::Cost},
    {.code = "XSTH",
     .name = "销售退货单",
     .ledgerName = "销售退货单",
     .header = "B_GoodsOutBack",
     .lines = "B_GoodsOutBackList",
     .logModule = 2,
     .family = Family::Trade,
     .subtypeNum = nullptr,
     .partner = P::Customer,
     .money = "GetSum",
     .moneyBill = "BillGetNum",
     .stock = Side::Out,
     .negative = true,
     .costFromLine = true,
     .source = SourceLink::Always,
     .saleCost = SaleCost::UnsourcedLines,
     .walk = W::SalesReturn,
     .writeBack = C::Cost},
    {.code = "WTDX",
     .name = "委托代销单",
     .ledgerName = "委托代销单",
     .header = "B_GoodsOutWT",
     .lines = "B_GoodsOutWTList",
     .logModule = 2,
     .family = Family::Trade,
     .subtypeNum = "WTBilltypenum",
     .subtypeText = "WTbilltype",
     .partner = P::Customer,
     .stock = Side::Out,
     .costFromLine = true,
     .lineSide = L::ReturnSubtype,
     .source = SourceLink::ReturnSide,
     .saleCost = SaleCost::IssueSide,
     .batchInStockSub = kEvery,
     .walk = W::Out,
     .writeBack = C::Cost},
    {.code = "QTRK",
     .name = "其他入库单",
     .ledgerName = "其他入库单",
     .header = "B_CkOthIn",
     .lines = "B_CkOthInList",
     .logModule = 4,
     .family = Family::Warehouse,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype",
     .partner = P::Either,
     .stock = Side::In,
     .source = SourceLink::Always,
     .walk = W::In},
    {.code = "QTCK",
     .name = "其他出库单",
     .ledgerName = "其他出库单",
     .header = "B_CkOthOut",
     .lines = "B_CkOthOutList",
     .logModule = 4,
     .family = Family::Warehouse,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype",
     .partner = P::Either,
     .stock = Side::Out,
     .source = SourceLink::Always,
     .batchInStockSub = kEvery,
     .walk = W::Out,
     .outPriceIsCost = true,
     .writeBack = C::CostAndPrice},
    {.code = "CKPD",
     .name = "库存盘点单",
     .ledgerName = "库存盘点单",
     .header = "B_CkPD",
     .lines = "B_CkPDList",
     .logModule = 4,
     .family = Family::Warehouse,
     .subtypeNum = nullptr,
     .stock = Side::Special,
     .lineSide = L::CountedSurplus,
     .walk = W::StockTaking,
     .outPriceIsCost = true,
     .writeBack = C::StockTaking},
    {.code = "CKDB",
     .name = "仓库调拨单",
     .ledgerName = "仓库调拨单",
     .header = "B_CKDB",
     .lines = "B_CKDBList",
     .logModule = 4,
     .family = Family::Warehouse,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype",
     .stock = Side::Special,
     .batchInStockSub = kEvery,
     .walk = W::Transfer,
     .outPriceIsCost = true,
     .writeBack = C::Transfer},
    {.code = "SPTJ",
     .name = "商品调价单",
     .ledgerName = "商品调价单",
     .header = "B_CKTJ",
     .lines = "B_CKTJList",
     .logModule = 4,
     .family = Family::Warehouse,
     .subtypeNum = nullptr,
     .stock = Side::Special,
     .walk = W::PriceAdjust},
    {.code = "CPRK",
     .name = "产品入库单",
     .ledgerName = "产品入库单",
     .header = "B_CkMakeIO",
     .lines = "B_CkMakeIOList",
     .logModule = 4,
     .family = Family::Warehouse,
     .subtypeNum = nullptr,
     .makeIoType = "IN",
     .stock = Side::In,
     .walk = W::In},
    {.code = "SCLL",
     .name = "生产领料单",
     .ledgerName = "生产领料单",
     .header = "B_CkMakeIO",
     .lines = "B_CkMakeIOList",
     .logModule = 4,
     .family = Family::Warehouse,
     .subtypeNum = "Othbilltypenum",
     .makeIoType = "OUT",
     .subtypeText = "Othbilltype",
     .stock = Side::Out,
     .costFromLine = true,
     .lineSide = L::Subtype,
     .source = SourceLink::ReturnSide,
     .batchInStockSub = 0,
     .walk = W::Out,
     .outPriceIsCost = true,
     .writeBack = C::CostAndPrice},
    {.code = "ZZCX",
     .name = "组装拆卸单",
     .ledgerName = "组装拆卸单",
     .header = "B_CkZZCX",
     .lines = "B_CKZZCXList",
     .logModule = 4,
     .family = Family::Warehouse,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype",
     .stock = Side::Special,
     .lineSide = L::Subtype,
     .walk = W::Assembly,
     .outPriceIsCost = true,
     .writeBack = C::Assembly},
    {.code = "CGFK",
     .name = "付款单",
     .ledgerName = "付款单",
     .header = "B_Pay",
     .lines = "B_PayList",
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = "PayTypenum",
     .subtypeText = "PayType",
     .partner = P::Supplier,
     .settlesBills = true},
    {.code = "XSSK",
     .name = "收款单",
     .ledgerName = "收款单",
     .header = "B_Get",
     .lines = "B_GetList",
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = "GetTypenum",
     .subtypeText = "GetType",
     .partner = P::Customer,
     .settlesBills = true},
    {.code = "QTFK",
     .name = "其他付款单",
     .ledgerName = "其他付款单",
     .header = "B_ZjOthPay",
     .lines = "B_ZjOthPayList",
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype",
     .partner = P::Supplier},
    {.code = "QTSK",
     .name = "其他收款单",
     .ledgerName = "其他收款单",
     .header = "B_ZjOthGet",
     .lines = "B_ZjOthGetList",
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype",
     .partner = P::Customer},
    {.code = "FARE",
     .name = "费用支出单",
     .ledgerName = "费用支出单",
     .header = "B_ZjFare",
     .lines = "B_ZjFareList",
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = nullptr},
    {.code = "ZJDB",
     .name = "资金调拨单",
     .ledgerName = "资金调拨单",
     .header = "B_ZjDB",
     .lines = nullptr,
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = nullptr},
    {.code = "ZJTZ",
     .name = "账户余额调整",
     .ledgerName = "账户余额调整",
     .header = "B_ZjBankEdit",
     .lines = nullptr,
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype"},
    {.code = "YFTZ",
     .name = "应付款余额调整",
     .ledgerName = "应付款调整",
     .header = "B_ZjYFKEdit",
     .lines = nullptr,
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype",
     .partner = P::Supplier},
    {.code = "YSTZ",
     .name = "应收款余额调整",
     .ledgerName = "应收款调整",
     .header = "B_ZjYSKEdit",
     .lines = nullptr,
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype",
     .partner = P::Customer},
    {.code = "ZJHX",
     .name = "核销单",
     .ledgerName = "核销单",
     .header = "B_ZjHx",
     .lines = "B_ZjHxList",
     .logModule = 5,
     .family = Family::Funds,
     .subtypeNum = "Othbilltypenum",
     .subtypeText = "Othbilltype",
     .partner = P::Either,
     .settlesBills = true},
};

const char* text(Family f)
{
    switch (f) {
    case Family::Trade:
        return "Trade";
    case Family::Warehouse:
        return "Warehouse";
    case Family::Funds:
        return "Funds";
    }
    // Reached only for a value outside the three enumerators, such as a cast from a bad int.
    return "?";
}
// This helper and the ones below index a name array by the enum's underlying value. Each array
// must therefore list one name per enumerator, in the enum's declaration order. An enumerator
// added without a name here would index past the end of the array.
const char* text(Partner p)
{
    static const char* const n[] = {"None", "Supplier", "Customer", "Either"};
    return n[int(p)];
}
const char* text(StockSide s)
{
    static const char* const n[] = {"None", "In", "Out", "Special"};
    return n[int(s)];
}
const char* text(LineSide s)
{
    static const char* const n[] = {"Single", "ReturnSubtype", "Subtype", "CountedSurplus"};
    return n[int(s)];
}
const char* text(SourceLink s)
{
    static const char* const n[] = {"None", "Always", "ReturnSide"};
    return n[int(s)];
}
const char* text(SaleCost s)
{
    static const char* const n[] = {"None", "IssueSide", "UnsourcedLines"};
    return n[int(s)];
}
const char* text(WalkClass w)
{
    static const char* const n[] = {"None",        "In",       "Out",         "SalesReturn",
                                    "PriceAdjust", "Assembly", "StockTaking", "Transfer"};
    // The names follow WalkClass's declaration order, so for example value 3 prints "SalesReturn".
    return n[int(w)];
}
const char* text(CostWriteBack c)
{
    static const char* const n[] = {"None",     "Cost",        "CostAndPrice",
                                    "Assembly", "StockTaking", "Transfer"};
    return n[int(c)];
}
// A column pointer that is null prints as "-". For example, ZJDB has no line table, so its line
// reads "lines=-".
QString orDash(const char* s)
{
    return s ? QString::fromUtf8(s) : QStringLiteral("-");
}
// Turns a sub-type field into text: the two sentinels become words and any other value is printed
// as a number. For example, CGRK's stockSub of 0 prints "0", CGDD's default kEverySub prints
// "every", and a default batchInStockSub (kNoBatchCheck) prints "-".
QString sub(int s)
{
    return s == BillType::kEverySub       ? QStringLiteral("every")
           : s == BillType::kNoBatchCheck ? QStringLiteral("-")
                                          : QString::number(s);
}
} // namespace

// The function-local static is built on the first call, and C++ guarantees that this happens once
// even when threads race. After that, every call is a single hash probe.
const BillType* FindBillType(const QString& code)
{
    // The cost walk looks a type up for every ledger row it reads.
    static const QHash<QString, const BillType*> byCode = [] {
        QHash<QString, const BillType*> h;
        // QHash::insert replaces the value of an existing key, so a duplicate code would resolve
        // to its later row.
        for (const BillType& t : kTypes)
            h.insert(QString::fromLatin1(t.code), &t);
        return h;
    }();
    // The match is exact and case-sensitive, so "cgdd" finds nothing and yields nullptr, as does
    // an empty code.
    return byCode.value(code, nullptr);
}

const std::vector<const BillType*>& AllBillTypes()
{
    // Pointers into kTypes rather than copies, so a caller can compare a BillType by address with
    // what FindBillType returns.
    static const std::vector<const BillType*> all = [] {
        std::vector<const BillType*> v;
        for (const BillType& t : kTypes)
            v.push_back(&t);
        return v;
    }();
    return all;
}

const std::vector<QString>& GoodsLineTables()
{
    // Collects the line tables of the Trade and Warehouse rows in the order they first appear.
    // This yields 15 names: eight from trade and seven from warehouse, because CPRK and SCLL share
    // B_CkMakeIOList.
    static const std::vector<QString> tables = [] {
        std::vector<QString> v;
        for (const BillType& t : kTypes) {
            // A row whose lines is null (a header-only type) gives an empty name, which the test
            // below skips.
            const QString name = t.lines ? QString::fromLatin1(t.lines) : QString();
            // Duplicates are found with exact QString equality and a linear search, which is cheap
            // because the list holds at most 26 names.
            if (t.family != Family::Funds && !name.isEmpty() &&
                std::find(v.begin(), v.end(), name) == v.end())
                v.push_back(name);
        }
        return v;
    }();
    return tables;
}

// Special counts as posting, so stock-taking, transfer, price adjustment and assembly all qualify.
// Orders and every funds type keep StockSide::None and post no goods rows.
bool PostsGoods(const BillType& t)
{
    return t.stock != StockSide::None;
}

// The choice depends only on the partner: Supplier maps to the payment bill CGFK, and every other
// partner (Customer, Either or None) maps to the receipt bill XSSK. Both codes are rows of kTypes,
// so the lookup that is dereferenced finds them.
const BillType& MoneyBillType(const BillType& t)
{
    return *FindBillType(t.partner == Partner::Supplier ? QStringLiteral("CGFK")
                                                        : QStringLiteral("XSSK"));
}

// Booleans print as 0 or 1, and null column names print as "-". For example, CGDD's line begins
// "CGDD Trade header=B_GoodsInDD lines=B_GoodsInDDList sub=-/- partner=Supplier order=1
// stockSub=every money=PaySum/BillPaynum stock=None".
QString DescribeBillTypes()
{
    QString out;
    for (const BillType& t : kTypes) {
        // QString::arg with several arguments takes at most nine, so the 22 placeholders are
        // filled in three chained calls. Each call replaces the lowest-numbered placeholders still
        // left: %1–%9 first, then %10–%18, then %19–%22. Adding a field means renumbering the
        // format and keeping each call's argument count in step with it.
        out +=
            QStringLiteral("%1 %2 header=%3 lines=%4 sub=%5/%6 partner=%7 order=%8 "
                           "stockSub=%9 money=%10/%11 stock=%12 negative=%13 "
                           "costFromLine=%14 lineSide=%15 source=%16 saleCost=%17 "
                           "batchInStock=%18 walk=%19 outPriceIsCost=%20 writeBack=%21 "
                           "settles=%22\n")
                .arg(QLatin1String(t.code), QLatin1String(text(t.family)), orDash(t.header),
                     orDash(t.lines), orDash(t.subtypeNum), orDash(t.subtypeText),
                     QLatin1String(text(t.partner)), QString::number(int(t.order)), sub(t.stockSub))
                .arg(orDash(t.money), orDash(t.moneyBill), QLatin1String(text(t.stock)),
                     QString::number(int(t.negative)), QString::number(int(t.costFromLine)),
                     QLatin1String(text(t.lineSide)), QLatin1String(text(t.source)),
                     QLatin1String(text(t.saleCost)), sub(t.batchInStockSub))
                .arg(QLatin1String(text(t.walk)), QString::number(int(t.outPriceIsCost)),
                     QLatin1String(text(t.writeBack)), QString::number(int(t.settlesBills)));
    }
    // Each type ends with "\n", so the result holds exactly as many lines as kTypes has rows.
    return out;
}

} // namespace Engine
