#pragma once

namespace teams {

// The team joins the app: the desktop team section, the phone and tablet team page (the profile
// tab's row, the drawer, the settings sheet and the openers of the servers page and the vault
// menu) and the profile tab's team line.
void joinTeam();

} // namespace teams
