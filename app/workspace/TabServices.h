#pragma once

#include "app/sessions/Uses.h"

namespace app {
class LockState;
class OpenVault;
class Openers;
class ServerWatch;
class SessionTabs;
class TabLayouts;
class TerminalLook;
} // namespace app

namespace workspace {

// The open vault's services the tab bar, its session tabs and their menus work with (the menus run
// the command table's commands, which take the commands' services).
using TabServices = app::Uses<app::SessionTabs, app::TabLayouts, app::Openers, app::OpenVault, app::TerminalLook,
                              app::ServerWatch, app::LockState>;

} // namespace workspace
