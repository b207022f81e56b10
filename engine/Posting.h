#pragma once

#include "Engine.h"
#include "EngineSql.h"

class InsertBatch;

// Ledger postings of one approved bill, inside the approval's transaction.
namespace Engine::Posting {

// Writes the goods-ledger rows of one line (two for a transfer line); into
// `batch` when one is given (the caller flushes it before reading the
// ledger).
void PostGoodsLine(const QSqlDatabase& db, const BillType& t, const Sql::Row& hdr,
                   const Sql::Row& line, int side, InsertBatch* batch = nullptr);
void UnpostGoodsBill(const QSqlDatabase& db, const QString& code, const QString& billnum);
// Writes the accounts-ledger rows of a bill read with its lines; returns
// whether any of them moves an account's money (an account named on a row
// that is not a goods bill's debt).
bool PostBankBill(const QSqlDatabase& db, const BillType& t, const Sql::Row& hdr,
                  const std::vector<Sql::Row>& lines, int type);
void UnpostBankBill(const QSqlDatabase& db, const QString& code, const QString& billnum);
// Makes and posts the approved payment (CGFK) or receipt (XSSK) bill of
// money paid on a trade bill; returns its number.
QString MakeMoneyBill(const QSqlDatabase& db, const BillType& src, const Sql::Row& hdr, int type,
                      const QString& user, const QString& now);

} // namespace Engine::Posting
