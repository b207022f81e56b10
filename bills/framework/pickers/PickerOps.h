#pragma once

// The work beneath the bill dialogs of BillPickers.h, without windows: the
// finder's query, the reference prices, the bar-code rule, the batches in
// stock, the open lines of source bills and their copy into a bill. The
// dialogs call these; tests call them directly.

#include "MasterOps.h"

#include <QString>
#include <QStringList>
#include <vector>

class BillLineTarget;
class DataSet;

// ---- Bill finder ----

// The condition kinds the finder offers for a bill type, after the empty
// one: the type's own kinds, then "单号/票号", "业务员", "部门", "制单人"
// (left out when `ownBillsOnly`) and "审核人".
QStringList BillFindKinds(const QString& code, bool ownBillsOnly);
// The sub-types "单据类型" offers for a bill type (item 1, 2, ... of the
// list after its empty item); empty when the type has none.
QStringList BillFindSubtypes(const QString& code);
// Whether the operator sees only his own bills (an operator, not an
// administrator, while the account set's isczySeeOwnBill is on).
bool SeesOwnBillsOnly();

struct BillFindRequest
{
    QString code;  // bill type
    QString sdate; // "yyyy-MM-dd", both ends included
    QString edate;
    QString kind; // one of BillFindKinds, or empty
    QString text; // the typed condition
    int item = 0; // "单据类型", "制单人", "审核人": the chosen item, 0 = the empty one
    QString user; // "制单人", "审核人": the user chosen
    QString ownMaker; // when not empty: only the bills this operator made
};
// The finder's list: the type's bills with their partner and place names
// and "已审核"/"未审核" as IsshSet, newest first. Every value is bound. An
// unknown bill type gives an empty sql.
SqlWithBinds BillFindSql(const BillFindRequest& r);

// ---- Reference prices ----

struct RefPrice
{
    QString pricetype;
    double price = 0;
};
// The prices a goods unit can take on a line: the reference prices of the
// unit, its last price, and the partner's last price when he has one. side
// "IN" gives the purchase prices, any other side the sales prices.
std::vector<RefPrice> GoodsPriceRows(const QString& goodsnum, const QString& partner,
                                     const QString& side, const QString& units);

// ---- Bar-code entry ----

enum class BarInResult { Empty, Unknown, Added, Counted };
struct BarInContext
{
    QString cknum, ckname; // the bill's warehouse, when it has one
    bool rebateOn = false;
    bool taxOn = false;
};
// One code read: a line of this unit that holds the code gets one more;
// otherwise a new line of the goods in the code's unit. Deactivated goods
// are not found. `row` (when given) gets the line changed or added.
BarInResult BarInCode(const QString& code, const BarInContext& c, BillLineTarget& lines,
                      int* row = nullptr);

// ---- Batches in stock ----

// The stock rows of a goods whose quantity is not 0, in one warehouse (or
// all when cknum is empty), by warehouse and in the order they came.
SqlWithBinds BatchRowsSql(const QString& goodsnum, const QString& cknum);

// ---- Source-bill lines ----

// The dialog caption and group-box caption of a source type; empty for a
// type that cannot be a source.
QString OldbillCaption(const QString& source);
QString OldbillGroupCaption(const QString& source);
// The partner the source's bills are listed for: supplier, customer, or
// none for the material issue. For the loans the supplier decides when both
// are given. `isSupplier` tells which.
QString OldbillPartner(const QString& source, const QString& gysnum, const QString& khnum,
                       bool* isSupplier);
// The approved bills of the source type for the partner with at least one
// open line, dated between sdate and edate (both included), one row each.
SqlWithBinds OldbillHeadSql(const QString& source, const QString& gysnum, const QString& khnum,
                            const QString& sdate, const QString& edate);
// The open lines of one source bill with their open quantity NoQuan (in the
// line's unit) and an unticked IsSel.
SqlWithBinds OldbillLinesSql(const QString& source, const QString& billnum);
// Appends the ticked rows (IsSel) of `picked` to the bill's lines, as
// lines drawn from their source line, skipping rows already in the bill.
// Returns the number of lines appended. Throws (DbError) on a failed
// statement; the lines appended before stay.
int CopyOldbillLines(const DataSet& picked, const QString& callerCode, const QString& source,
                     const QString& ckname, const QString& cknum, BillLineTarget& lines);
