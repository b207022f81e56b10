#pragma once

namespace client {
// The member list, the card-type list, the card operations and the stored
// value on their menu items.
void InstallMemberCardCommands();
} // namespace client
