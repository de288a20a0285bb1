#pragma once

#include "data/connections/ConnectionHistory.h"

#include <memory>

namespace terminal {
class TerminalSession;
}

namespace app {

// Follows a terminal session into the history: begins its entry now (or, with
// `onlyWhenConnected`, when it connects, so that failed automatic reconnections leave no entry),
// marks it connected and recorded, and ends it with the session's error when it closes or is
// disposed.
std::shared_ptr<appdata::ConnectionTrack> trackSession(appdata::ConnectionHistory &history,
                                                       terminal::TerminalSession &session, appdata::ConnectionKind kind,
                                                       bool onlyWhenConnected, const QString &hostKey,
                                                       const QString &label);

} // namespace app
