#pragma once

// One way of carrying a terminal session's bytes (an SSH connection, a local pseudo-terminal, …),
// as a CoreSession drives it. A transport is built with the SessionListener it reports to, runs
// on a thread of its own from start() on, and ends with exactly one onClosed. Every method may be
// called from any thread, before start() as well as after the end; none of them blocks on the
// peer. What a transport cannot do has a default here that says so.

#include "zelvik/transport/ConnectionDetails.h"
#include "zelvik/transport/RemoteCommand.h"
#include "zelvik/transport/Written.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace zelvik::transport {

class Transport {
public:
    virtual ~Transport() = default;

    // Starts the transport's thread; later calls do nothing. A transport closed before it starts
    // ends at once, without an error.
    virtual void start() = 0;
    // Never blocks: bytes the peer has not taken wait in a bounded queue, and a write that does
    // not fit is refused whole.
    virtual Written write(std::string_view bytes) = 0;
    virtual void resize(uint16_t cols, uint16_t rows) = 0;
    // Ends the session: it reports onClosed without an error (unless it already ended).
    virtual void close() = 0;

    // Checks the connection now: one that shows no sign of life within `limitMs` ends as lost.
    // Transports without a peer to lose do nothing.
    virtual void checkAlive(uint64_t limitMs) { }

    // True while the program on the terminal waits for a secret, where the transport can tell.
    virtual bool asksSecret() const { return false; }

    enum class CommandStart { Started, NotConnected, Unsupported };
    // Whether runCommand can work on this kind of transport at all.
    virtual bool runsCommands() const { return false; }
    // Runs a command beside the terminal over the session's own connection. `done` is called
    // exactly once, on the transport's thread, when the answer is Started; otherwise never.
    virtual CommandStart runCommand(RemoteCommand command, RemoteCommandDone done) { return CommandStart::Unsupported; }

    // Runs `task` on the transport's thread with its SSH connection (see ConnectionTask). False,
    // and `task` is never called, when there is no such connection (yet or any more).
    virtual bool runOnConnection(ConnectionTask task) { return false; }

    // Whether the other end is this machine (a local shell): checks about losing the connection
    // to a server do not apply to it.
    virtual bool isLocal() const { return false; }

    // Present while the transport has a connection to describe.
    virtual std::optional<ConnectionDetails> connectionDetails() const { return std::nullopt; }

protected:
    Transport() = default;
    Transport(const Transport &) = delete;
    Transport &operator=(const Transport &) = delete;
};

} // namespace zelvik::transport
