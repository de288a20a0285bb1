#pragma once

#include "mobile/kit/SwipeRow.h"

namespace app {
class SessionTabs;
class TerminalTab;
} // namespace app

namespace mobile {

// The swipe action of the phone session lists that closes a session's tab.
SwipeAction closeSessionAction(app::SessionTabs &tabs, app::TerminalTab *tab);

} // namespace mobile
