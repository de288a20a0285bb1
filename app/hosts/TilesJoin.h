#pragma once

namespace hosts {

// Fills the hosts page's views point: its tiles view, list options button, add menu, imports, a
// new server's vault, security cells and connection marks. Called by the hosts area's join.
void joinTilesToPage();

} // namespace hosts
