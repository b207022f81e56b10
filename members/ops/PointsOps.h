#pragma once

#include "Engine.h"

#include <QSqlDatabase>
#include <QString>
#include <utility>
#include <vector>

// Points beyond the card operations: the points each goods unit earns, the
// list of goods members may take for points, and the redemption itself.
// Each is one transaction, as the other member operations are.
namespace Members {

using Engine::Outcome;

// Z_GoodsUnits.JfSum of the units given by Autoid; a negative or empty
// value is written as 0.
Outcome SaveGoodsUnitPoints(const QSqlDatabase& db,
                            const std::vector<std::pair<qint64, double>>& points);

// A redeemable goods unit: the Z_GoodsUnits row and the points one unit
// costs. `autoid` 0 adds it (refused with "所选商品已存在" when the unit is
// listed already), else changes its points.
struct RedeemableGoods
{
    qint64 autoid = 0;
    qint64 goodsUnitsId = 0;
    double jfsum = 0;
};
Outcome SaveRedeemableGoods(const QSqlDatabase& db, const std::vector<RedeemableGoods>& rows,
                            const QString& user);
Outcome DeleteRedeemableGoods(const QSqlDatabase& db, qint64 autoid);

// One redeemed line: the redeemable row (Z_MemberDhGoods.Autoid), where
// the goods leave, how many units.
struct RedeemLine
{
    qint64 dhGoodsId = 0;
    QString cknum, batchnum;
    double quantity = 0;
    QString rem;
};
// The refusal of the first line that cannot be redeemed as it stands (no
// warehouse, a batch-costed goods without batch, no quantity, no points),
// empty when every line can.
QString RedeemLineRefusal(const QSqlDatabase& db, const std::vector<RedeemLine>& lines);
// The points the lines cost: each line the unit's points × its quantity.
double PointsNeeded(const QSqlDatabase& db, const std::vector<RedeemLine>& lines);
// Redeems the lines for the card's points as one redemption numbered
// "JFDH" + server date + day sequence: its B_MemberJFDH rows (Rownum 1..n),
// a "jfdel" row per line, the goods-ledger rows leaving stock, the stock
// checked by the engine (questions through `who`), the card's points
// recomputed. The card is re-checked inside: its state, its type's points,
// the password (a card without one is never asked), the points. No lines:
// only the card is recomputed. The outcome's billnum is the number.
Outcome Redeem(const QSqlDatabase& db, const QString& cardnum, const std::vector<RedeemLine>& lines,
               const QString& password, const Engine::Actor& who);

} // namespace Members
