#pragma once

#include <atomic>
#include <cstdint>

namespace zelvik {

// Hands out the u64 ids that name the core's live objects (terminal sessions, tmux links, command
// runs, side connections, transfers, tunnels) until an area installs its own terminal.newSessionId.
// All of them share one id space, because a file operation accepts a terminal session's id where it
// takes a side connection's, so the kinds must never collide. Ids start at 1 and never repeat.
class IdSource final {
public:
    static IdSource &shared();

    uint64_t next() { return _next.fetch_add(1, std::memory_order_relaxed); }

private:
    IdSource() = default;
    std::atomic<uint64_t> _next{1};
};

class Dispatcher;

// Installs terminal.newSessionId over the shared source, and tools.newToolId over whatever serves
// terminal.newSessionId in the end.
void implementIdOperations(Dispatcher &d);

} // namespace zelvik
