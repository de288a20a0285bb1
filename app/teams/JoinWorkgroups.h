#pragma once

namespace teams {

// Workgroups join the app: the controller's service, the desktop section, the openers of the
// palette, the new-tab page and the hosts pages, the pane grid's and the tab menu's hooks, the
// close and quit questions and the phone's workgroups page.
void joinWorkgroups();

} // namespace teams
