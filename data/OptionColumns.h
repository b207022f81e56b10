/*
 * Two X-macro lists name the columns of the option tables Sys_Setup and Sys_SetupCF, and each list
 * is expanded twice. The first expansion makes an enum class whose enumerators number the columns
 * from zero in list order. The second makes a constexpr array of OptionColumn records holding
 * name, kind, precision, scale and default. OptionTable then pairs each enum with its table name
 * and its array, so code holding an enumerator finds its column record at that index. Because enum
 * and array come from the same list, adding, removing or reordering an entry changes both together
 * and keeps the indices matched.
 */
#pragma once

#include <span>

// The columns of the two option rows, one list each: the schema renders
// them into the tables, and the option rows read them through enumerations
// built from the same lists, so a misspelt option does not compile.
//
// X(name, kind, precision, scale, default); kind is one of Text, Int, Flag,
// Num, Date, DateTime; default is SQL text (nullptr for none).

// Sys_Setup: the account set's options.
#define VELMORA_SYS_SETUP_COLUMNS(X)                                                               \
    X(Groupname, Text, 0, 0, nullptr)                                                              \
    X(faren, Text, 0, 0, nullptr)                                                                  \
    X(Tel, Text, 0, 0, nullptr)                                                                    \
    X(Groupadd, Text, 0, 0, nullptr)                                                               \
    X(lxman, Text, 0, 0, nullptr)                                                                  \
    X(bankname, Text, 0, 0, nullptr)                                                               \
    X(banknum, Text, 0, 0, nullptr)                                                                \
    X(swnum, Text, 0, 0, nullptr)                                                                  \
    X(CreateDate, DateTime, 0, 0, nullptr)                                                         \
    X(IsSysStat, Flag, 0, 0, "0")                                                                  \
    X(StatDate, Date, 0, 0, nullptr)                                                               \
    X(NowDate, Date, 0, 0, nullptr)                                                                \
    X(Issysover, Flag, 0, 0, "0")                                                                  \
    X(IsFStock, Flag, 0, 0, "0")                                                                   \
    X(IsFStockOver, Flag, 0, 0, "0")                                                               \
    X(IsFbank, Flag, 0, 0, "0")                                                                    \
    X(IsMustSelZh, Flag, 0, 0, "1")                                                                \
    X(IsMustSelEntmen, Flag, 0, 0, "0")                                                            \
    X(isczySeeOwnBill, Flag, 0, 0, "1")                                                            \
    X(IsCzyContSeeCkj, Flag, 0, 0, "0")                                                            \
    X(IsCzyContSeeCb, Flag, 0, 0, "0")                                                             \
    X(IsCzyNofind, Flag, 0, 0, "1")                                                                \
    X(IsEntmenisOne, Flag, 0, 0, "1")                                                              \
    X(IsCzyContSeeWLYe, Flag, 0, 0, "0")                                                           \
    X(IsSaveAndSH, Flag, 0, 0, "0")                                                                \
    X(MrMemberType, Text, 0, 0, nullptr)                                                           \
    X(MrMemberTypenum, Text, 0, 0, nullptr)                                                        \
    X(Ishymastywy, Flag, 0, 0, "0")                                                                \
    X(IsHyMastZL, Flag, 0, 0, "0")                                                                 \
    X(IsHyZKNoJF, Flag, 0, 0, "0")                                                                 \
    X(HyzkNojflu, Num, 10, 2, "0")                                                                 \
    X(ClosingMonth, Date, 0, 0, nullptr)

// Sys_SetupCF: the options of this PC, in its configuration database.
#define VELMORA_SYS_SETUPCF_COLUMNS(X)                                                             \
    X(SetOutPricenum, Int, 0, 0, "0")                                                              \
    X(SetOutPrice, Text, 0, 0, "'无'")                                                             \
    X(SetInPricenum, Int, 0, 0, "0")                                                               \
    X(SetInPrice, Text, 0, 0, "'无'")                                                              \
    X(IsSaveflashAdd, Flag, 0, 0, "0")                                                             \
    X(IsShowTX, Flag, 0, 0, "1")                                                                   \
    X(bit1, Flag, 0, 0, "0")                                                                       \
    X(MrBanknum, Text, 0, 0, "''")                                                                 \
    X(MrBankname, Text, 0, 0, "''")                                                                \
    X(Mrcknum, Text, 0, 0, "''")                                                                   \
    X(Mrckname, Text, 0, 0, "''")                                                                  \
    X(IsMustShowDian, Flag, 0, 0, "0")                                                             \
    X(SetQuandian, Int, 0, 0, "2")                                                                 \
    X(SetPricedian, Int, 0, 0, "2")                                                                \
    X(SetSumdian, Int, 0, 0, "2")                                                                  \
    X(SetTaxrate, Num, 10, 2, "13")                                                                \
    X(SetBillLine, Int, 0, 0, "40")                                                                \
    X(IsAutoLxman, Flag, 0, 0, "1")                                                                \
    X(IsGoodsMrTax, Flag, 0, 0, "0")                                                               \
    X(IsOutXYEDHint, Flag, 0, 0, "1")                                                              \
    X(IsOutSysHint, Flag, 0, 0, "1")                                                               \
    X(IsOutBackUpHint, Flag, 0, 0, "1")                                                            \
    X(IsOutPriceMinHint, Flag, 0, 0, "1")                                                          \
    X(IsZlAddAutonum, Flag, 0, 0, "0")                                                             \
    X(MrHstypenum, Int, 0, 0, "0")                                                                 \
    X(MrImes, Text, 0, 0, "'英文'")

// Turns one list entry into an enumerator named after the column and ignores the other four
// arguments. Numbering follows list order: Opt::Groupname is 0, Opt::faren is 1, and
// Opt::ClosingMonth, the last of 32 entries, is 31.
#define VELMORA_OPTION_ENUM(name, kind, p, s, def) name,

// Columns of Sys_Setup.
enum class Opt { VELMORA_SYS_SETUP_COLUMNS(VELMORA_OPTION_ENUM) };
// Columns of Sys_SetupCF.
enum class WsOpt { VELMORA_SYS_SETUPCF_COLUMNS(VELMORA_OPTION_ENUM) };

#undef VELMORA_OPTION_ENUM

// The kinds a column list names, as the schema renders them.
enum class OptionKind { Text, Int, Flag, Num, Date, DateTime };

// One column as the schema renders it. In the lists shown, only the two Num columns, HyzkNojflu
// and SetTaxrate, carry a precision and scale (10, 2); every other entry carries 0, 0.
struct OptionColumn
{
    // The column name exactly as spelt in the list, made by stringizing the macro argument, so
    // Opt::IsFbank pairs with "IsFbank".
    const char* name;
    OptionKind kind;
    int precision;
    int scale;
    // The default is pasted into SQL as written. A text default carries its own single quotes
    // ("''" is an empty text), while flag and number defaults such as "0" or "13" carry none.
    const char* def; // SQL default, nullptr for none
};

// Qualifies the kind with OptionKind::, so a kind spelt outside that enum fails to compile. The
// trailing comma after the last record is allowed in an array initializer.
#define VELMORA_OPTION_ROW(name, kind, p, s, def) {#name, OptionKind::kind, p, s, def},
// One record per Sys_Setup entry (32) in list order, so SysSetupColumns[int(Opt::IsFStock)] is the
// IsFStock record.
inline constexpr OptionColumn SysSetupColumns[] = {VELMORA_SYS_SETUP_COLUMNS(VELMORA_OPTION_ROW)};
// 26 records, matching the 26 WsOpt enumerators one for one.
inline constexpr OptionColumn SysSetupCFColumns[] = {
    VELMORA_SYS_SETUPCF_COLUMNS(VELMORA_OPTION_ROW)};
#undef VELMORA_OPTION_ROW

// The table of an option enumeration and its columns; an enumerator is its
// column's index in the list.
template <typename Col> struct OptionTable;
// The primary template is only declared. Using OptionTable with any type other than Opt or WsOpt
// therefore fails to compile.
template <> struct OptionTable<Opt>
{
    static constexpr const char* Name = "Sys_Setup";
    // The span covers the whole array, so Columns.size() equals the enumerator count (32 here),
    // and Columns[int(e)] is valid for every enumerator e.
    static constexpr std::span<const OptionColumn> Columns{SysSetupColumns};
};
template <> struct OptionTable<WsOpt>
{
    static constexpr const char* Name = "Sys_SetupCF";
    static constexpr std::span<const OptionColumn> Columns{SysSetupCFColumns};
};
