#pragma once

#include <QString>
#include <functional>
#include <vector>

namespace client {

// The client's main menu as data: one row per item, in menu order. Level 0
// rows are the menu bar's entries, level 1 their items, level 2 the items of
// a submenu. The component name is the QAction's objectName, by which the
// navigation panel finds and clicks an item.
struct MenuItemDef
{
    int level = 0;
    const char* name = "";
    const char* caption = "";
    const char* rightKey = ""; // module key checked with "IsRun"; empty: no check
    bool submenu = false;
    bool hidden = false; // exists and runs when clicked by code, never visible
};

const std::vector<MenuItemDef>& MainMenuItems();
// Registers the bill windows with the bill dispatcher and lets the
// reminders open bills through it.
void InstallBillWindows();
const MenuItemDef* FindMenuItem(const QString& name);
// The picture of an item in the shipped icon set: its own where it has one,
// else the one of its menu (bills, reports, ...); empty for the menu bar's
// entries.
QString MenuIconName(const QString& name);

// What a menu item opens. The module that owns a window wires it here (for
// example "N39" opens the purchase receipt); until then the item is shown
// disabled. The main window runs the item's rights check before the target,
// and the item's own checks (account set started, operator's role) where it
// has them.
using MenuTarget = std::function<void()>;
void SetMenuTarget(const QString& item, MenuTarget target);
MenuTarget MenuTargetOf(const QString& item);
bool HasMenuTarget(const QString& item);
void ClearMenuTargets();

} // namespace client
