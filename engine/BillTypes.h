#pragma once

#include <QString>
#include <vector>

namespace Engine {

enum class Family { Trade, Warehouse, Funds };

// Which partner a bill's header names.
enum class Partner {
    None,
    Supplier, // GysNum
    Customer, // KhNum
    Either,   // Gysnum and Khnum: lending bills name one or both, a write-off one by sub-type
};

// Which side of the goods ledger the bill's lines post to.
enum class StockSide {
    None,    // posts no goods rows
    In,      // inquan and its cost
    Out,     // Outquan and its cost
    Special, // stock-taking, price adjustment, assembly and transfer build their own rows
};

// How a line's side (0 or 1) follows from the bill: side 1 is the way back
// (a return of consignment goods or material), or the second half of a
// two-way bill.
enum class LineSide {
    Single,         // always 0
    ReturnSubtype,  // 1 when the sub-type is not 0
    Subtype,        // the sub-type itself
    CountedSurplus, // the line's Pdtype (1: surplus, 0: loss)
};

// When a goods-ledger row keeps the line's source bill and row.
enum class SourceLink { None, Always, ReturnSide };

// Which lines take their cost from stock at approval.
enum class SaleCost {
    None,
    IssueSide,      // lines on side 0 (the goods leave for a customer)
    UnsourcedLines, // lines that name no source bill
};

// How the cost walk reads the type's ledger rows.
enum class WalkClass {
    None,
    In,
    Out,
    SalesReturn, // costed from its source delivery
    PriceAdjust, // changes the amount, not the quantity
    Assembly,    // by grid (Colum3) and sub-type
    StockTaking, // by Colum3: "1" surplus, "0" loss
    Transfer,    // by Colum3: "in", "out"
};

// What the cost walk writes back into a bill line whose out cost changed.
enum class CostWriteBack {
    None,
    Cost,         // CbPrice and CbSum
    CostAndPrice, // the cost is also the line's price; the header total follows
    Assembly,
    StockTaking,
    Transfer,
};

// One of the 26 bill types and what it does. Table and column names here
// are the only ones the engine puts into SQL text; nothing that comes from
// input does.
struct BillType
{
    static constexpr int kEverySub = -1;
    static constexpr int kNoBatchCheck = -2;

    const char* code;
    const char* name;       // display name, also the log's module name
    const char* ledgerName; // Billtype text written into the ledgers
    const char* header;
    const char* lines; // nullptr for the four header-only types
    int logModule;     // 2 sales, 3 purchase, 4 warehouse, 5 funds
    Family family;
    const char* subtypeNum;            // header column of the sub-type number, or nullptr
    const char* makeIoType = nullptr;  // "IN"/"OUT" for the two types sharing B_CkMakeIO
    const char* subtypeText = nullptr; // header column of the sub-type's text
    Partner partner = Partner::None;
    bool order = false;          // an order: posts nothing, can be stopped
    int stockSub = kEverySub;    // the only sub-type whose lines move stock (settlements do not)
    const char* money = nullptr; // money paid or received at once, as a funds bill
    const char* moneyBill = nullptr;      // header column naming that funds bill
    bool moneyBillNullWhenUndone = false; // the unapproval leaves NULL there, not ''
    StockSide stock = StockSide::None;
    bool negative = false;     // a return: its rows carry negative quantities
    bool costFromLine = false; // out cost from the line's CbPrice/CbSum, not its price
    LineSide lineSide = LineSide::Single;
    SourceLink source = SourceLink::None;
    SaleCost saleCost = SaleCost::None;
    int batchInStockSub = kNoBatchCheck; // sub-type whose batch lines must be in stock
    WalkClass walk = WalkClass::None;
    bool outPriceIsCost = false; // the walk rewrites the out row's price with its cost
    bool settlesBills = false;   // its lines settle open bills of its partner
    CostWriteBack writeBack = CostWriteBack::None;
};

// nullptr for a code that is not one of the 26 (compared exactly).
const BillType* FindBillType(const QString& code);
// The 26 types, in their table order.
const std::vector<const BillType*>& AllBillTypes();
// Every line table of the goods bills (trade and warehouse), each once.
const std::vector<QString>& GoodsLineTables();
// Whether approval of the type writes goods-ledger rows.
bool PostsGoods(const BillType& t);
// The payment or receipt that money paid at once on a trade bill becomes.
const BillType& MoneyBillType(const BillType& t);
// One line per type naming every fact above, for comparing in tests.
QString DescribeBillTypes();

} // namespace Engine
