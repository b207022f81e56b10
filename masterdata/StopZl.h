#pragma once

// The work of the deactivated-records dialog, without widgets: which
// records of a family are deactivated, and re-enabling the chosen ones.

#include "MasterOps.h"

// A family whose deactivated records the dialog lists. Every name is a
// fixed text of the program.
struct StopZlKind
{
    QString kind;      // "GS", "GYS", "KH", "YG", "HY"
    QString title;     // the dialog's title
    QString table;     // Z_Goods
    QString keyCol;    // Goodsnum: the rows are listed and re-enabled by it
    QString nameCol;   // the column named in the log's remark
    QString stopped;   // the condition of a deactivated row
    QString enable;    // the assignments that re-enable it
    Binds enableBinds; // their values
    QString modName;   // log module
    QString remark;    // log remark before the name: "商品："
    int tabType = 0;   // grid layout "oth" / "Stopzl"
};

// The family of a kind, null for an unknown kind.
const StopZlKind* FindStopZlKind(const QString& kind);

// The deactivated rows of the family, by code.
SqlWithBinds StopZlListSql(const StopZlKind& k);

// Re-enables the records with these codes, each with its log row, in one
// transaction: when one of them is no longer deactivated (another operator
// re-enabled or deleted it) nothing is changed and the refusal is returned.
// A member card whose validity has passed is re-enabled as expired.
ActionOutcome ReactivateRecords(const StopZlKind& k, const QStringList& codes);
