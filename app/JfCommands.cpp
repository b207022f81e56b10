/*
 * Binds main-menu item N84 to the ShowJfEdit dialog.
 */
#include "JfCommands.h"

#include "JfEdit.h"
#include "MainMenu.h"

namespace client {

void InstallJfCommands()
{
    SetMenuTarget(QStringLiteral("N84"), [] { ShowJfEdit(); });
}

} // namespace client
