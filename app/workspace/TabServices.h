#pragma once

#include "app/sessions/Uses.h"

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class TabLayouts;
} // namespace app

namespace workspace {

// The open vault's services the tab bar, its session tabs and their menus work with.
using TabServices = app::Uses<app::SessionTabs, app::TabLayouts, app::Openers, app::OpenVault>;

} // namespace workspace
