#pragma once

#include "ServerSetup.h"

namespace client {

// The client's side of the server connection dialog: its help page, its
// message when the test fails, and the saved details going into PubState.
ServerSetupProfile ClientSetupProfile();

void ShowLoginSetup(const QString& callFrom);

} // namespace client
