#pragma once

#include <QDate>
#include <QSqlDatabase>
#include <QString>

class DataSet;

namespace Reports {

// The goods in/out ledger of one goods: an opening row ("期初库存"), every
// goods-ledger row of the range in date, approval time, bill and line order
// (a transfer's out row before its in row), each with the balance after
// it, and a closing row ("期末结存"). The opening is the opening stock plus
// the ledger rows before the start date, as the in/out summary counts it.
// Prices and amounts are costs; missing amounts count 0. `cknum` empty: all
// warehouses. Fills `out` with rows in memory.
void C_GoodsIoMx(const QSqlDatabase& db, const QDate& sdate, const QDate& edate,
                 const QString& goodsnum, const QString& cknum, DataSet& out);

} // namespace Reports
