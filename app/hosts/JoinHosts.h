#pragma once

namespace hosts {

// The hosts area's part of the app: the hosts section of the vault page with its tiles, list
// options, add menu, imports, security cells and marks, and its actions for the menu bar.
void joinHosts();

} // namespace hosts
