#pragma once

// The work of the category trees, without widgets: adding a category with
// its code, renaming one (the records that carry its name follow), deleting
// one. The category dialog, the lists and the pickers call these; the tests
// call them directly.

#include <QString>

// One tree of Z_Sort and the records filed in it. Every name here is a fixed
// text of the program.
struct SortFamily
{
    QString modname;     // "GS", "KH", "GYS", "FARE", "OTHIO"
    QString caption;     // "客户": "客户类别管理-新增", "客户类别选择"
    QString logModule;   // "客户资料"
    QString noun;        // "客户" (the delete refusal)
    QString rootName;    // "全部客户"
    QString listKey;     // module key of the family's list: its rights
    QString table;       // Z_Kh ("" when the records have no category)
    QString sortCol;     // khsortnum
    QString sortNameCol; // khsortname
};

// The family of a Modname; throws std::invalid_argument for any other.
const SortFamily& SortFamilyOf(const QString& modname);

struct SortOutcome
{
    bool done = false;
    QString message;    // the refusal when not done
    bool stale = false; // refused because another operator changed the category
    QString sortnum;    // add: the new category's code
};

inline constexpr int MaxSortChildren = 200;
inline constexpr int MaxSortLevel = 10;

// The category's name, empty when it is gone; the root ("00") always has
// one (the family's root name when the account set lacks its row).
QString SortNameOf(const QString& modname, const QString& sortnum);
bool SortExists(const QString& modname, const QString& sortnum);
int SortChildCount(const QString& modname, const QString& sortnum);

// Adds a child of `parent`, in one transaction with its log row. Its code is
// the parent's code followed by the next number ("0001" under the root,
// three digits below), never one a deleted sibling had.
SortOutcome AddSort(const QString& modname, const QString& parent, const QString& name);

// Renames a category and, in the same transaction, the category name copied
// into its own records (not those of its sub-categories). `loadedName` is
// the name the dialog showed: a category another operator renamed or
// deleted meanwhile is refused.
SortOutcome RenameSort(const QString& modname, const QString& sortnum, const QString& loadedName,
                       const QString& name);

// Deletes a category that has neither sub-categories nor records
// (deactivated ones included), with its log row. A category already gone is
// done (the window drops its node).
SortOutcome DeleteSort(const QString& modname, const QString& sortnum);
