#pragma once

// The commands a connected SshSession runs beside its terminal, each on an exec channel of the
// same connection: taken from the inbox, stepped without blocking on the session's thread
// between the terminal's reads, and failed with "the session ended" when the session stops
// (the destructor), so every caller hears back exactly once. Tasks on the connection
// (ConnectionTask) are taken the same way and run whole as they come, in blocking mode; their
// attachment and the services they installed go in the destructor, before the connection.

#include "zelvik/transport/ssh/ExecChannel.h"

#include <libssh/libssh.h>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace zelvik::transport {
class SessionInbox;
}

namespace zelvik::ssh {

class RemoteCommands final {
public:
    using Clock = std::chrono::steady_clock;

    // Starts taking commands from the inbox for this connection.
    RemoteCommands(ssh_session session, transport::SessionInbox &inbox);
    ~RemoteCommands();
    RemoteCommands(const RemoteCommands &) = delete;
    RemoteCommands &operator=(const RemoteCommands &) = delete;

    // Starts new commands and moves every running one on. True when something changed or libssh
    // read from the connection meanwhile (which may have left terminal output in its buffers), so
    // the caller reads the terminal again before sleeping.
    bool step();
    // The sockets the connection's services wait on (see transport::ConnectionService).
    void watch(std::vector<pollfd> &fds) const;
    // When the earliest running command runs out of time.
    std::optional<Clock::time_point> nextDeadline() const;

private:
    ssh_session _session;
    transport::SessionInbox &_inbox;
    std::vector<std::unique_ptr<ExecChannel>> _running;
    transport::ConnectionScope _scope;
    ssh_counter_struct _socketBytes{};
    ssh_counter_struct _packets{};
};

} // namespace zelvik::ssh
