#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

class DataSet;

namespace Reports {

// The ledger of one partner or settlement account over a date range:
// the opening row "期初余额", every movement of the range by date, entry
// time and bill number with the balance after it, and the closing row
// "期末余额" carrying the range's totals.
//   kind "S": a customer's receivables: its rows counted on account
//     (IsNoAccount 0) except write-offs; PaySum raises, GetSum + YhSum lowers.
//   kind "F": a supplier's payables, the same rows; GetSum raises,
//     PaySum + YhSum lowers.
//   kind "B": a settlement account's money rows (Engine::BankMoneyRows);
//     GetSum raises, PaySum lowers.
// The opening is the master's opening (Qcys - Qcyus, Qcyf - Qcyuf,
// QcBankBal) and the rows before the start, so the closing with no later
// bill equals the kept balance (khbal, gysbal, BankBal). Fields: Billdate,
// Billtype, billnum, billtypenum, Othbilltype, zy, pjnum, ygname, bmname,
// czy, entmen, AddSum, DecSum, BalSum, and the row's discount
// YhSum (counted in DecSum). Throws std::invalid_argument for
// another kind; fills `out` in memory.
void C_BalIOMx(const QSqlDatabase& db, const QDate& sdate, const QDate& edate, const QString& code,
               const QString& kind, DataSet& out);

} // namespace Reports
