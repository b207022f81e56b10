#pragma once

#include "Engine.h"

#include <functional>

namespace Engine {

// An action outside the bills that takes goods out of stock with
// goods-ledger rows of its own (a points redemption). In one transaction:
// `ledger` writes the rows under the number it returns (of type `code`);
// their stock keys are then brought in line and queued for costing, and the
// approvals' stock check runs on them: a shortfall of batch or
// first-in-first-out goods, or of moving-average goods without negative
// stock allowed, is refused; with it allowed the operator is asked through
// `who` and the action runs again once answered yes. `after` writes the
// rest with the stock rows already locked (card rows come after stock in
// the engine's lock order). The outcome's billnum is the number.
Outcome RunStockAction(const QSqlDatabase& db, const Actor& who, const QString& code,
                       const std::function<QString()>& ledger,
                       const std::function<void(const QString& number)>& after);

} // namespace Engine
