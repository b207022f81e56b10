#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

class DataSet;

namespace Reports {

// The reconciliation statement of one customer (`customer` true) or
// supplier over a date range, built in memory from one state of the books.
// Plain: the partner's ledger as C_BalIOMx gives it. With goods details: a
// title row ("客户：" or "供应商：" and the partner's name), the opening row,
// then each ledger row, where a sales or purchase bill, its return and an
// other receipt or payment on account are replaced by their lines (a goods
// line or an item line each, with the balance after it), followed by one
// row for the bill's discount ("优惠金额") and one for any difference
// between the bill's ledger amount and its lines, so the balance follows
// the ledger; then the closing row with the range's totals. The detailed
// and plain forms open and close on the same balances. Throws DbError and
// leaves `out` closed when a read fails.
void BuildReconciliation(const QSqlDatabase& db, const QDate& sdate, const QDate& edate,
                         const QString& code, bool customer, bool details, DataSet& out);

} // namespace Reports
