#pragma once

namespace vaults {

// The vault views' part of the app: the Trash section, the conflicts dialog behind the rail's
// profile menu and the hosts page's notice, and the phone's trash and conflicts pages.
void joinVaults();

} // namespace vaults
