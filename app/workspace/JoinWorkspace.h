#pragma once

#include "app/workspace/ClosedBannerState.h"

namespace app {
class AppController;
}

namespace workspace {

// What a closed banner reaches of the controller: reconnecting now, stopping a reconnection, the
// desktop's host editor and the controller's clock.
ClosedBannerLink closedBannerLink(app::AppController &controller);

// The workspace's part of the app: the deck, the tab views with their side panels, the tab
// strips of the main and the detached windows, the new-tab page, closing and renaming tabs, the
// pane commands, and moving the hosts page's last tab into a window of its own.
void joinWorkspace();

} // namespace workspace
