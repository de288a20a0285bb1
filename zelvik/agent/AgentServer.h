#pragma once

// The app's own SSH agent (draft-miller-ssh-agent) on a Unix socket that ssh, git and editors of
// this user sign with. The socket lies in a 0700 folder under $XDG_RUNTIME_DIR and is 0600;
// clients of another uid are refused (SO_PEERCRED), frames over 256 KiB end the client. Each
// client has its thread, so a request that waits for the user blocks no other; at most 128 are
// served at once (the one idle longest makes room), a request begun must arrive within 10 s and
// a client that sends nothing for ten minutes is let go.
//
// It lists the keys the app hands it and signs with them as each key's policy says: "always"
// signs at once, "ask" asks the app (an approve event) every time, "remember" asks and then lets
// the same program use the key for the key's minutes; a standing rule for the program and scope
// signs without asking. An unanswered question ends after one minute, or when its client goes.
// While locked it lists the public keys only, and every signature is asked about (locked). It
// never adds, removes or locks keys for a client: they live in the vault. A security key signs
// on its authenticator, which asks for a touch, and for its PIN through the app when it needs it.

#include "core_api/wire/records/SshAgentRecords.h"
#include "zelvik/transport/ssh/AgentKeys.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zelvik::agent {

// The asking program as the kernel tells it: the process and its parents, the asking one first.
struct AgentPeer {
    uid_t uid = 0;
    std::vector<wire::AgentProcess> chain;
};

class AgentServer final {
public:
    using Sink = std::function<bool(const wire::SshAgentEvent &)>;

    AgentServer();
    ~AgentServer();
    AgentServer(const AgentServer &) = delete;
    AgentServer &operator=(const AgentServer &) = delete;

    // The app's agent.
    static AgentServer &shared();

    // Starts serving (again) and answers the socket's path; throws std::runtime_error with the
    // reason when the folder or socket cannot be made. Started already: the same path.
    std::string start();
    // Stops serving: the socket goes, clients are ended and questions refused; the keys stay
    // until replaced.
    void stop();
    bool running() const;
    // Where the socket lies while the agent runs.
    static std::string socketPath();

    // Replaces the keys; answers the ids of the keys that could not be opened.
    std::vector<std::string> setKeys(std::vector<wire::SshAgentKey> keys);
    // Keeps public keys only until the next setKeys.
    void lock();
    void setAlways(std::vector<wire::AlwaysRule> rules);
    void setRememberInTerminals(bool remember);
    // Where the events go (one stream for the app's service); none drops them.
    void setSink(Sink sink);
    // The user's answer to an approve question; unknown or ended requests are ignored.
    void answer(uint64_t requestId, bool allow);
    // The PIN the user typed for a security key's request, none when cancelled; unknown or ended
    // requests are ignored.
    void answerPin(uint64_t requestId, std::optional<std::string> pin);

    // How long a question waits for its answer (one minute; tests give less).
    void setQuestionTimeout(std::chrono::milliseconds timeout);
    // How long a client may stay connected without a request (ten minutes; tests give less).
    void setIdleTimeout(std::chrono::milliseconds timeout);

    // The program of a process chain that a rule or a remembered approval is kept for: the first
    // process that is not ssh, scp, sftp, git or a shell, by its path; the first one's path when
    // all are, empty for an empty chain.
    static std::string appIdOf(const std::vector<wire::AgentProcess> &chain);
    // The process and its parents from /proc, the asking one first (at most 16).
    static std::vector<wire::AgentProcess> processChain(pid_t pid);

private:
    struct Entry;
    struct Client;
    struct Question;
    struct PinQuestion;

    void acceptLoop();
    // With kMaxClients connected, or the process out of descriptors, the one idle longest is let
    // go so that a new client is served.
    void makeRoomLocked(bool outOfDescriptors = false);
    void serve(std::shared_ptr<Client> client);
    std::string handle(Client &client, std::string_view request);
    std::string identities();
    std::string sign(Client &client, std::string_view request);
    std::optional<bool> ask(Client &client, wire::SshAgentEventApprove approve);
    // A security key's signature: its authenticator asks for the touch (and the PIN, asked of the
    // app when the key wants it); the app shows the touch prompt until the request ends.
    std::string signWithSecurityKey(Client &client, const wire::SshAgentEventApprove &approve,
                                    const keys::SecurityKeyParts &key, std::string_view data);
    std::optional<std::string> askPin(Client &client, uint64_t requestId, const wire::SshAgentEventApprove &approve,
                                      bool wrong);
    void emit(const wire::SshAgentEvent &event);

    mutable std::mutex _mutex;
    std::vector<std::shared_ptr<Entry>> _keys;
    std::vector<wire::AlwaysRule> _always;
    std::map<std::pair<std::string, std::string>, std::chrono::steady_clock::time_point> _remembered;
    bool _locked = false;
    bool _rememberInTerminals = false;
    Sink _sink;
    std::map<uint64_t, std::shared_ptr<Question>> _questions;
    std::map<uint64_t, std::shared_ptr<PinQuestion>> _pins;
    uint64_t _nextRequest = 1;
    std::chrono::milliseconds _timeout{60000};
    std::chrono::milliseconds _idleTimeout{std::chrono::minutes(10)};

    std::string _folder;
    std::string _path;
    int _listen = -1;
    int _wake[2] = {-1, -1};
    // Held open so that, with every descriptor of the process taken, a waiting connection can
    // still be accepted and closed rather than reported by poll again at once.
    int _spare = -1;
    std::thread _acceptor;
    std::vector<std::shared_ptr<Client>> _clients;
};

} // namespace zelvik::agent
