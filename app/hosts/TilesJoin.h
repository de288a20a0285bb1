#pragma once

namespace hosts {

// Gives the hosts page its tiles view, list options button, add menu, imports, security cells
// and connection marks, through the page's hooks. Called once by the composition root.
void joinTilesToPage();

} // namespace hosts
