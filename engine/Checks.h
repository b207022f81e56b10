#pragma once

#include "Engine.h"
#include "EngineSql.h"

#include <QSet>

// The save checks of each bill type: what a bill must hold before it is
// written. A failed check throws Refused with the text the operator sees.
namespace Engine::Checks {

// A value of a bill's header or line by column name, case aside; null or 0
// when the bill does not give it.
QVariant FieldOf(const QVariantMap& m, const char* key);
double ValueOf(const QVariantMap& m, const char* key);
QString TextOf(const QVariantMap& m, const char* key);

// The checks that read only the bill and the master data, run before the
// save's transaction opens. They also complete what the save derives from
// the bill itself: every total the header keeps of the lines (the lines'
// own, whatever the caller gave), an assembly's main line valued at its
// components, and the member-card columns of a sales bill.
void BeforeSave(const QSqlDatabase& db, const BillType& t, Bill& bill);

// Sets every total the headers of the given bills keep of their lines
// (the save's table of them) from their lines as stored, to the six places
// amounts are stored with: for the cost walk, which rewrites the lines of
// approved bills.
void StoreHeaderTotals(const QSqlDatabase& db, const BillType& t, const QSet<QString>& billnums);

// At a price adjustment's approval, inside its transaction and on the stock
// rows it holds: every line still finds stock of its goods (and batch) in
// the bill's warehouse, refused with the save's text when not.
void PriceAdjustmentInStock(const QSqlDatabase& db, const QString& cknum,
                            const std::vector<Sql::Row>& lines);

// Inside the save's transaction, with the source lines locked: a line
// drawn from a consignment line takes no more than that line still holds
// (the lines of one bill drawn from one source line counted together).
void SourceQuantities(const QSqlDatabase& db, const BillType& t, const Bill& bill);
// The same on a bill's lines as stored (the approval repeats it on the
// locked source lines); `refusal` opens the refusal's text.
void SourceQuantities(const QSqlDatabase& db, const BillType& t, int sub,
                      const std::vector<QVariantMap>& lines, const QString& refusal);
// The refusal of the n-th line (from 1) whose source line or source bill
// is gone.
QString MissingSource(const QSqlDatabase& db, int n, const QVariantMap& line);

// Inside the save's or the approval's transaction: every master record the
// bill names (goods, partner, warehouse, employee, department, account)
// still exists, and is held so that a delete waits until the action ends.
// A missing record is refused with the save's text for it ("无法审核！"
// texts when approving).
void MastersExist(const QSqlDatabase& db, const QVariantMap& header,
                  const std::vector<QVariantMap>& lines, bool approving);

} // namespace Engine::Checks
