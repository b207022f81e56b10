/*
 * Binds main-menu items N17, N14 and N105 to engine recomputations: cost recalculation for "all",
 * all balances, and member cards. Each runs on the installed data module's main connection.
 */
#include "CostCommands.h"

#include "Cost.h"
#include "Dm.h"
#include "MainMenu.h"
#include "Members.h"

namespace client {

void InstallCostCommands()
{
    SetMenuTarget(QStringLiteral("N17"),
                  [] { Engine::RunCostRecalc(DmFrm->ADOConnMain, QStringLiteral("all")); });
    SetMenuTarget(QStringLiteral("N14"), [] { Engine::RecomputeAllBalances(DmFrm->ADOConnMain); });
    SetMenuTarget(QStringLiteral("N105"),
                  [] { Engine::Members::RecomputeAllCards(DmFrm->ADOConnMain); });
}

} // namespace client
