#pragma once

// Hands the main menu's "积分管理" (N84) its dialog.
namespace client {
void InstallJfCommands();
} // namespace client
