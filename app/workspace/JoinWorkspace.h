#pragma once

#include "app/sessions/Openers.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Uses.h"
#include "app/workspace/views/ClosedBannerState.h"

namespace workspace {

// What a closed banner reaches of the open vault: reconnecting now, stopping a reconnection, the
// desktop's host editor and the vault's clock.
using BannerServices = app::Uses<app::SessionTabs, app::Openers>;
ClosedBannerLink closedBannerLink(BannerServices services);

// The workspace's part of the app: the deck, the tab views with their side panels, the tab
// strips of the main and the detached windows, the new-tab page, closing and renaming tabs, the
// pane commands, and moving the hosts page's last tab into a window of its own.
void joinWorkspace();

} // namespace workspace
