#pragma once

// One terminal session over SSH: connects through the proxy and jump hosts it is given, checks the
// server's key, signs in, opens a shell or runs a command on a pseudo-terminal, and then carries
// bytes both ways until the remote side ends, the connection is lost or close() is called. All
// libssh work of the session runs on its own thread; write, resize and close may be called from
// any thread. Reports go to a SessionListener and end with exactly one onClosed. While connected
// it also runs commands on exec channels of the same connection beside the terminal.

#include "zelvik/transport/SessionInbox.h"
#include "zelvik/transport/Transport.h"
#include "zelvik/transport/ssh/SshOpenConfig.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

struct ssh_channel_struct;

namespace zelvik::transport {
class CharsetCodec;
class SessionListener;
struct SessionEnd;
} // namespace zelvik::transport

namespace zelvik::ssh {

class ForwardedAgent;
class HopConnection;
class QuestionRouter;
class RemoteCommands;
struct SessionContext;

class SshSession final : public transport::Transport {
public:
    // Keep-alives that may go unanswered before the connection counts as lost.
    static constexpr uint64_t maxUnansweredKeepalives = 3;

    SshSession(SshOpenConfig config, transport::SessionListener &listener, QuestionRouter &router);
    SshSession(SshOpenConfig config, transport::SessionListener &listener);
    ~SshSession() override;
    SshSession(const SshSession &) = delete;
    SshSession &operator=(const SshSession &) = delete;

    // Starts the session's thread; later calls do nothing.
    void start() override;
    transport::Written write(std::string_view bytes) override;
    void resize(uint16_t cols, uint16_t rows) override;
    // Ends the session: it reports onClosed without an error (unless it already ended).
    void close() override;

    // Checks the connection now, after the network may have changed: a keep-alive goes out, and a
    // connection that shows no sign of life within `limitMs` is reported lost. Does nothing
    // before the session is connected.
    void checkAlive(uint64_t limitMs) override;
    // Makes the session's thread look at its commands again (a CommandStop was set).
    void wake() { _inbox.waker().signal(); }

    // Runs a command on the server over this session's own connection (no second sign-in), beside
    // the terminal. NotConnected when the session is not connected (yet or any more); `done` is
    // then not called. Otherwise `done` is called once, on the session's thread, with what came
    // back, a time-out or "the session ended".
    bool runsCommands() const override { return true; }
    CommandStart runCommand(transport::RemoteCommand command, transport::RemoteCommandDone done) override;

    bool runOnConnection(transport::ConnectionTask task) override { return _inbox.pushTask(std::move(task)); }

    // Present once the session is signed in to its server.
    std::optional<transport::ConnectionDetails> connectionDetails() const override;

    // Seconds after which a connection that stops answering is reported lost, for a keep-alive
    // interval; 0 when keep-alive is off (a dead connection is then seen only when writing fails).
    static uint64_t deadAfterSecs(uint64_t keepaliveSecs);

private:
    void run();
    void connect(SessionContext &context, std::vector<std::unique_ptr<class ChannelBridge>> &bridges,
                 std::unique_ptr<HopConnection> &target);
    int openFirstSocket(SessionContext &context, const SshHopConfig &first);
    ssh_channel_struct *openChannel(HopConnection &target, SessionContext &context);
    transport::SessionEnd pumpChannel(HopConnection &target, ssh_channel_struct *channel,
                                      transport::CharsetCodec &codec, RemoteCommands &commands, ForwardedAgent *agent);

    SshOpenConfig _config;
    transport::SessionListener &_listener;
    QuestionRouter &_router;
    transport::SessionInbox _inbox;
    std::thread _thread;
    mutable std::mutex _detailsMutex;
    std::optional<transport::ConnectionDetails> _details;
};

} // namespace zelvik::ssh
