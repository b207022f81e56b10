#pragma once

#include "Engine.h"

#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <vector>

// What each supplier and customer still owes or is owed, bill by bill: the
// rows the source-bill picker of payments, receipts and write-offs lists,
// and the rule their save and approval check each line against.
//
// A supplier's due items are its approved purchase receipts and returns,
// other payments of type 1 and payables adjustments, read from the
// accounts ledger with their signed amount and discount; its advance items
// are its approved payment bills of type 1. Customers mirror this. The
// opening balances are one more row each ("QC-" or "QCY-" and the code).
// A source is settled by every saved line naming it, approved or not (the
// bill being edited aside), and by the stored-value row of a member card.
// Open = amount − discount − settled; items open by 0 are not listed.
namespace Engine {

enum class OpenMode { YFK, YUFK, YSK, YUSK };

// "YFK", "YUFK", "YSK", "YUSK" (case ignored); false for any other text.
bool ParseOpenMode(const QString& text, OpenMode& mode);
bool IsSupplierMode(OpenMode m);
bool IsDueMode(OpenMode m);

// Amounts are worked in whole units of 0.000001, the scale they are
// stored at, so that shares add up exactly and nothing keeps a remainder
// of binary rounding.
using Micros = std::int64_t;
Micros ToMicros(double v); // half to even
double FromMicros(Micros m);

struct OpenItem
{
    QString oldbillnum;
    QDate oldbilldate;
    QString oldbilltype;    // display name; "期初数据" for the opening row
    QString oldbilltypenum; // bill-type code; "QC" for the opening row
    QString mxbilltype, mxbilltypenum;
    QString partner;
    Micros total = 0, discount = 0, settled = 0, open = 0;
};

// The open items of a partner in a mode, the opening row first, then by
// date and number. `editing`: the number of the bill being edited, whose
// own lines do not count. A failed statement raises DbError.
std::vector<OpenItem> OpenItems(const QSqlDatabase& db, OpenMode mode, const QString& partner,
                                const QString& editing = {});

// The opening row's number of a partner.
QString OpeningNumber(OpenMode mode, const QString& partner);

// The line rule of payments, receipts and write-offs against a source's
// open amount N: the this-amount T may not go beyond N nor against its
// sign (N = 0 takes any T). Returns the refusal of the bill type's list
// (`tabtype` 1: the write-off's advances), empty when T passes.
QString LineAmountRefusal(const QString& code, int tabtype, Micros open, Micros amount);

// One line of a payment, receipt or write-off as the settlement check sees
// it.
struct SettlingLine
{
    QString oldbillnum;
    int tabtype = 0; // write-off list (1 advances, 2 dues); 0 otherwise
    double amount = 0;
};

// Inside the caller's transaction: locks the sources the lines name (their
// header rows in bill-number order, the partner's row for an opening row),
// recomputes their open amounts for the bill's partner and refuses
// (Refused) a line whose source is not that partner's open item or whose
// amount goes beyond what is open or against its sign. Does nothing for
// bills that settle nothing (advances, other types).
void CheckSettlement(const QSqlDatabase& db, const QString& code, int subtype,
                     const QString& partner, const QString& billnum,
                     const std::vector<SettlingLine>& lines);

} // namespace Engine
