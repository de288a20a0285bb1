#pragma once

#include <functional>
#include <memory>
#include <string>

namespace zelvik::account {

// The vault watch as the sync server wakes it: a WebSocket (RFC 6455) to /api/v1/watch of the
// linked account's server, kept open on a thread of its own and opened again after a failure
// (with a growing pause). Each word it hears goes to `emit`: "reconnected" once the server
// listens (changes made while it was away are then synced), "vault" when a vault changed,
// "enrol" when a new device asks the account to let it in,
// "signed_out" when the server no longer takes the session (watching then ends).
class ServerWatch final {
public:
    using Emit = std::function<void(const std::string &word)>;

    static ServerWatch &shared();
    ~ServerWatch();

    // Watches the account linked to the vault in use; nothing without a link. Watching the same
    // session already, it goes on as it is.
    void start(Emit emit);
    void stop();

private:
    ServerWatch() = default;
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

} // namespace zelvik::account
