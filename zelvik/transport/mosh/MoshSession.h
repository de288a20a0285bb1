#pragma once

// One terminal session over Mosh, as the mosh program sets it up: sign in over SSH (our own
// SshSession, with the same questions as an SSH opening), run `mosh-server new` there, read the
// UDP port and session key from its "MOSH CONNECT" line, let the SSH connection end once the
// server has detached, then run mosh-client on a local pseudo-terminal (pty::LocalPtySession)
// against the address the SSH connection reached. The session key goes to mosh-client only through
// its environment (MOSH_KEY), never on a command line, where any user of the machine could read it.
// From then on the session is mosh-client's terminal: it reports onConnected and the one onClosed.

#include "zelvik/transport/SessionEvents.h"
#include "zelvik/transport/Transport.h"
#include "zelvik/transport/mosh/MoshConnectLine.h"
#include "zelvik/transport/ssh/SshOpenConfig.h"

#include <sys/types.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace zelvik::transport {
class SessionListener;
}
namespace zelvik::ssh {
class QuestionRouter;
class SshSession;
} // namespace zelvik::ssh
namespace zelvik::pty {
class LocalPtySession;
}

namespace zelvik::mosh {

struct MoshOpenConfig {
    // The sign-in that starts the server, the terminal size and the variables for the remote
    // shell; its command is set by the session.
    ssh::SshOpenConfig ssh;
    std::optional<std::string> serverCommand; // "mosh-server" when absent
    std::string predict = "adaptive";         // mosh-client's local echo: adaptive, always, never, experimental
    MoshPortRange ports;
    std::string clientProgram = "mosh-client";
};

class MoshSession final : public transport::Transport {
public:
    MoshSession(MoshOpenConfig config, transport::SessionListener &listener, ssh::QuestionRouter &router);
    MoshSession(MoshOpenConfig config, transport::SessionListener &listener);
    ~MoshSession() override;

    void start() override;
    transport::Written write(std::string_view bytes) override;
    void resize(uint16_t cols, uint16_t rows) override;
    void close() override;

    // What the SSH sign-in negotiated, kept for the life of the session.
    std::optional<transport::ConnectionDetails> connectionDetails() const override;

    // The command line that starts the server (it holds no secret).
    std::string serverCommandLine(bool bindToConnection) const;
    // mosh-client's process while it runs, else -1.
    pid_t clientPid() const;

private:
    class ServerListener;

    void run();
    MoshConnect startServer();
    bool startClient(MoshConnect connect);
    std::string clientAddress() const;

    MoshOpenConfig _config;
    transport::SessionListener &_listener;
    ssh::QuestionRouter &_router;
    std::unique_ptr<ServerListener> _serverListener;
    // Kept apart from the SSH opening, whose secrets the SSH session forgets once signed in.
    const std::string _hostAddress;
    const uint16_t _cols;
    const uint16_t _rows;
    const std::optional<std::string> _term;

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _closeRequested = false;
    bool _serverEnded = false;
    bool _connectSeen = false;
    transport::SessionEnd _serverEnd;
    std::string _serverOutput;
    std::optional<transport::ConnectionDetails> _details;
    std::string _pendingWrites;
    std::optional<std::pair<uint16_t, uint16_t>> _size;
    std::unique_ptr<ssh::SshSession> _ssh;
    std::unique_ptr<pty::LocalPtySession> _client;
    std::thread _thread;
};

} // namespace zelvik::mosh
