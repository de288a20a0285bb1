#pragma once

#include "app/AppEntry.h"

namespace agents {

// The AI coding agents: the desktop agents page, its pill in the tab bar and the agent marks on
// tabs, over the open vault's agents hub; the host's window channel brings the main window
// forward and its dictation channel serves the composer.
void joinAgents(app::HostContext host);

} // namespace agents
