#pragma once

// The work of the flat master lists, without widgets: departments,
// warehouses, settlement accounts, expense items with their categories and
// other income and expense items. Saving, deleting and the checks go
// through MasterOps with the families below; what is particular to one
// family is here.

#include "MasterOps.h"

const MasterKind& BmKind();
const MasterKind& CkKind();
const MasterKind& BankKind();
const MasterKind& FareKind();
const MasterKind& OthIOKind();

// Warehouse types, by Cktypenum.
const QStringList& CkTypes();
// Directions of other items, by Othiotypenum.
const QStringList& OthIOTypes();

// The cash account "0001" "现金", put back when it is missing.
inline constexpr const char* CashBanknum = "0001";
void EnsureCashAccount();

// Recomputes the balance of each account from its opening and the accounts
// ledger, all in one transaction.
void RecalcBankBalances(const QStringList& banknums);

// Categories of expense items (Z_Sort rows of Modname "FARE", keyed by
// Autoid; one level, under a root that is not stored).
struct OthSortOutcome
{
    bool done = false;
    QString message;    // the refusal when not done
    bool stale = false; // refused because another operator removed the category
    qint64 autoid = 0;
};
// Adds (autoid 0) or renames a category; a rename is carried to the items'
// copy of the name in the same transaction.
OthSortOutcome SaveOthSort(const QString& modname, qint64 autoid, const QString& name);
// Deletes a category that holds no items.
OthSortOutcome DeleteOthSort(const QString& modname, qint64 autoid);
// The category's name, empty when it is gone.
QString OthSortName(const QString& modname, qint64 autoid);
