#include "CostCommands.h"

#include "Cost.h"
#include "Dm.h"
#include "MainMenu.h"

namespace client {

void InstallCostCommands()
{
    SetMenuTarget(QStringLiteral("N17"),
                  [] { Engine::RunCostRecalc(DmFrm->ADOConnMain, QStringLiteral("all")); });
    SetMenuTarget(QStringLiteral("N14"), [] { Engine::RecomputeAllBalances(DmFrm->ADOConnMain); });
}

} // namespace client
