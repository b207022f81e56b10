#pragma once

#include <QString>
#include <vector>

namespace Engine {

enum class Family { Trade, Warehouse, Funds };

// One of the 26 bill types. Table and column names here are the only ones
// the engine puts into SQL text; nothing that comes from input does.
struct BillType
{
    const char* code;
    const char* name;       // display name, also the log's module name
    const char* ledgerName; // Billtype text written into the ledgers
    const char* header;
    const char* lines; // nullptr for the four header-only types
    int logModule;     // 2 sales, 3 purchase, 4 warehouse, 5 funds
    Family family;
    const char* subtypeNum; // header column of the sub-type number, or nullptr
    const char* makeIoType; // "IN"/"OUT" for the two types sharing B_CkMakeIO
};

// nullptr for a code that is not one of the 26 (compared exactly).
const BillType* FindBillType(const QString& code);
// Every line table of the goods bills (trade and warehouse), each once.
const std::vector<QString>& GoodsLineTables();
// Whether approval of the type writes goods-ledger rows.
bool PostsGoods(const BillType& t);

} // namespace Engine
