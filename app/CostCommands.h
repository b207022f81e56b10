#pragma once

// Hands the main menu's recompute commands "重算商品成本" and
// "重算往来及账户余额" their work in the engine; the menu keeps the
// refusals and questions.
namespace client {
void InstallCostCommands();
} // namespace client
