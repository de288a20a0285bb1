#pragma once

#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/ToolConnections.h"
#include "app/sessions/Uses.h"

#include <functional>
#include <memory>

namespace terminal {
class TerminalSession;
}
namespace vault {
class Host;
}

namespace app {

// The services of the open vault that hear of its sessions being made.
using SessionMadeIn = Uses<OpenVault, SessionTabs, TabLayouts, ToolConnections>;
// Called with every session the open vault's controller makes (the host none for a local shell),
// before it opens; the areas' joins chain their listeners onto it.
using SessionMade =
    std::function<void(SessionMadeIn, terminal::TerminalSession &, const std::shared_ptr<vault::Host> &)>;
SessionMade &sessionMade();

} // namespace app
