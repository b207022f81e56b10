#pragma once

#include "Connection.h"

// The [Server] section of the settings file, shared by the client and the
// account-set manager. Pass is unscrambled; a value that cannot be
// unscrambled is reported with the standard error box and read as empty, so
// the operator can still reach the setup dialog.
ConnParams ReadServerSettings();
// The details a program starts its session from: a new PC gets the
// defaults first, DLtype and IP are trimmed, and user and password count
// only for a login with user and password ("s").
ConnParams ReadSessionServer();
QString ReadServerPass();
// The embedded data folder that `p` names when it does not exist (a home
// restored to another path): its account sets are elsewhere, so nothing is
// opened or created there. Empty when the folder is there, when no folder
// is named, and for the default data folder, which a new PC makes.
QString MissingDataFolder(const ConnParams& p);
// What the operator (or the first-start preparation) is told about it.
QString MissingDataFolderText(const QString& folder);

// A PC without settings starts on the embedded back end: when [Server]
// names no back end, DLtype "f" is written, and the default data folder as
// IP when none is there.
void EnsureServerDefaults();
