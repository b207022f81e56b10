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
// A PC without settings starts on the embedded back end: when [Server]
// names no back end, DLtype "f" is written, and the default data folder as
// IP when none is there.
void EnsureServerDefaults();
