#pragma once

#include "Engine.h"
#include "EngineSql.h"

// The links between a bill's lines and the lines of the bills they were
// drawn from (orders, receipts, deliveries, consignment lines, material
// issues, lending and borrowing lines), and the counters those links move.
namespace Engine::Sources {

// Inside an approval's transaction, before any counter moves: locks the
// headers of the bill's source bills, then its source lines (see
// LockSourceHeaders for the order), and refuses a line whose source line is
// gone or whose source bill is no longer approved. The consignment
// settlements and returns check again that no source line gives more than
// it still holds.
void CheckAtApproval(const QSqlDatabase& db, const BillType& t, int sub,
                     const std::vector<Sql::Row>& lines);

// Whether lines of this type and sub-type drawn from a source carry the
// source line's cost price: a sales return's (from its delivery line), a
// consignment-out settlement's and return's (from the consignment line).
bool CarriesSourceCost(const BillType& t, int sub);

// Goods that come back or are settled carry the cost they left at: a
// sales return's line takes its delivery line's cost, a consignment-out
// settlement's or return's line its consignment line's. A line that carries
// no cost of its own (a bill written without the source picker) gets it
// here, in the stored line and in `lines`, before anything posts.
void FillSourceCosts(const QSqlDatabase& db, const BillType& t, int sub,
                     std::vector<Sql::Row>& lines);

// Raises (sign 1) or lowers (-1) the counters of the source lines, in the
// source line's unit.
void MoveCounters(const QSqlDatabase& db, const BillType& t, int sub,
                  const std::vector<Sql::Row>& lines, double sign);

} // namespace Engine::Sources
