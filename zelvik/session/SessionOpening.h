#pragma once

// What every operation that opens a terminal session shares with the SSH opening: the wire hop
// turned into the transport's sign-in record (secrets moved into guarded memory), and the
// registration and start of the new session under its id.

#include "zelvik/session/CoreSession.h"

#include <cstdint>

namespace wire {
struct SshHop;
}
namespace zelvik::ssh {
struct SshHopConfig;
}

namespace zelvik::session {

ssh::SshHopConfig hopConfigOf(wire::SshHop &hop);

// Registers a session over the transport that `open` builds and starts it; a taken id refuses the
// opening through `setup`.
void openTerminalSession(TypedReply<void> &setup, TypedSink<wire::TerminalEvent> sink, uint64_t id, uint16_t cols,
                         uint16_t rows, bool watchCommands, const CoreSession::Opener &open);

} // namespace zelvik::session
