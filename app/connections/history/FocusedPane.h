#pragma once

namespace app {
class SessionTabs;
}

namespace connhistory {

// Keeps lastFocusedPane on the controller's pane whose terminal view takes keyboard focus. Stands
// in for the suggestion views, which set it the same way.
void followFocusedPanes(app::SessionTabs &tabs);

} // namespace connhistory
