#pragma once

// Resolves a host name and opens a TCP connection to it, trying each address in turn, within a
// deadline and cancellable through the session's inbox. Failures carry the system's own reason
// ("Connection refused", "Name or service not known", ...), which the app classifies.

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

namespace zelvik::transport {

class SessionInbox;

class TcpConnector final {
public:
    using Clock = std::chrono::steady_clock;
    using StageReport = std::function<void(const std::string &)>;

    TcpConnector(Clock::time_point deadline, SessionInbox &inbox, StageReport stage)
        : _deadline(deadline), _inbox(inbox), _stage(std::move(stage))
    { }

    // Returns a connected, blocking socket that the caller owns. `label` names the peer in stage
    // texts ("proxy" for a proxy, empty for the server itself).
    int connect(const std::string &host, uint16_t port, const std::string &label = {});

    // The first address of `host` as a numeric text, for proxies that are handed an address.
    std::string resolveNumeric(const std::string &host);

private:
    Clock::time_point _deadline;
    SessionInbox &_inbox;
    StageReport _stage;
};

} // namespace zelvik::transport
