#pragma once

#include "mobile/terminal/PageBars.h"

#include <optional>

namespace app {
class KeptSessions;
class TerminalPane;
class TerminalTab;
} // namespace app

namespace mobile::term {

// The one keep-session card of a pane of the phone terminal page, worked out afresh from the
// session alerts and the tmux service: a keep under way, done or failed, tmux missing or just
// installed, the user's own tmux, or whether an AI tool about to start should start kept. None
// while the session is not connected. Its actions act on this pane and tab only.
std::optional<SessionNotice> keepNotice(app::KeptSessions &kept, app::TerminalTab &tab, app::TerminalPane &pane);

} // namespace mobile::term
