#pragma once

namespace connhistory {

// The history's part of the app: the history and recent-connections sections, the command
// history picker for the menu bar, the side panel's history page, a tab menu's connection
// details, and following the focused pane of each desktop shell.
void joinHistory();

} // namespace connhistory
