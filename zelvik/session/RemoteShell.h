#pragma once

// Runs commands on the server of a live SSH session, over that session's own connection, for the
// operations that work on a server's files (shell-integration set-up, history import). The
// answer comes back on one of the core's worker threads, never on the session's own thread, so
// callers may take their time and chain further commands.

#include "zelvik/transport/RemoteCommand.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zelvik::session {

class CoreSession;

class RemoteShell final {
public:
    using Then = std::function<void(transport::RemoteCommandResult)>;

    // The live SSH session with that id; throws std::runtime_error with a message for the user
    // when there is none or it is not an SSH session.
    static std::shared_ptr<CoreSession> sshSession(uint64_t id);

    // Runs the command; a session that cannot take it gives a result with an error.
    static void run(const std::shared_ptr<CoreSession> &session, transport::RemoteCommand command, Then then);

    // What went wrong with a command that did not succeed, in a few words for a message:
    // the connection's error, the first line of what it printed on standard error, or its exit.
    static std::string failureText(const transport::RemoteCommandResult &result);
};

} // namespace zelvik::session
