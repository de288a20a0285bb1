#pragma once

#include <atomic>
#include <cstdint>

namespace zelvik {

// Hands out the u64 ids that name the core's live objects: terminal sessions, tmux links, command
// runs, side connections, transfers and tunnels. One counter serves them all, because a file
// operation accepts a terminal session's id where it takes a side connection's, so the two kinds
// must never collide. Ids start at 1 and never repeat while the process lives.
class IdSource final {
public:
    static IdSource &shared();

    uint64_t next() { return _next.fetch_add(1, std::memory_order_relaxed); }

private:
    IdSource() = default;
    std::atomic<uint64_t> _next{1};
};

class Dispatcher;

// Installs terminal.newSessionId and tools.newToolId over the shared source.
void implementIdOperations(Dispatcher &d);

} // namespace zelvik
