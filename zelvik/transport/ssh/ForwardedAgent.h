#pragma once

// The SSH agent that a session forwards to its server (draft-miller-ssh-agent; the
// "auth-agent@openssh.com" channels of OpenSSH's PROTOCOL, section 2.1): the server opens a
// channel back to us for each program there that wants the agent, and this class answers on those
// channels with the keys the app offered for the session. It lists them, and signs with one only
// after the AgentGate allows it when the session asks for confirmation (otherwise it signs and
// reports the use); while the gate is locked it refuses everything. It never adds, removes or
// locks keys for the server. Keys are read and signed with as AgentKeys does, for the app's own
// agent too.
//
// It runs on the session's thread: step() reads requests and writes answers without blocking;
// answers that wait for the user arrive from another thread and wake the session through its
// inbox.

#include "zelvik/transport/ssh/AgentKeys.h"
#include "zelvik/transport/ssh/SshOpenConfig.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct ssh_session_struct;
struct ssh_channel_struct;
struct ssh_callbacks_struct;

namespace zelvik::transport {
class WakePipe;
}

namespace zelvik::ssh {

class ForwardedAgent final {
public:
    // Reads the keys (their secrets are wiped from `config`), and takes the server's agent
    // channels of `session` from now on.
    ForwardedAgent(AgentForwardConfig &config, ssh_session_struct *session, transport::WakePipe &waker);
    ~ForwardedAgent();
    ForwardedAgent(const ForwardedAgent &) = delete;
    ForwardedAgent &operator=(const ForwardedAgent &) = delete;

    // Serves the channels; true when anything was read or written.
    bool step();
    size_t keyCount() const { return _keys.size(); }

    using Key = AgentKey;

private:
    struct Channel;
    struct Answers;

    static ssh_channel_struct *onChannelOpen(ssh_session_struct *session, void *self);
    std::string handle(Channel &channel, const std::string &request, bool &pending);

    ssh_session_struct *_session;
    transport::WakePipe &_waker;
    bool _confirm;
    std::string _title;
    uint64_t _sourceId;
    std::vector<Key> _keys;
    std::vector<std::unique_ptr<Channel>> _channels;
    std::shared_ptr<Answers> _answers;
    std::unique_ptr<ssh_callbacks_struct> _callbacks;
};

} // namespace zelvik::ssh
