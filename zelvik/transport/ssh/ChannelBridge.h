#pragma once

// Carries the next hop of a jump chain: a direct-tcpip channel (RFC 4254 section 7.2) opened on
// a jump host's connection, pumped to one end of a local socket pair whose other end the next
// hop's connection uses as its socket. After open() the pump thread owns the jump connection and
// makes every libssh call on it; when either side ends, the pump closes the other.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

struct ssh_channel_struct;

namespace zelvik::transport {
class WakePipe;
}

namespace zelvik::ssh {

class HopConnection;

class ChannelBridge final {
public:
    // Opens the channel to host:port on the calling thread (where `jump` was set up) and starts the
    // pump. Throws ConnectError when the jump host cannot reach the target.
    ChannelBridge(std::unique_ptr<HopConnection> jump, const std::string &host, uint16_t port);
    ~ChannelBridge();
    ChannelBridge(const ChannelBridge &) = delete;
    ChannelBridge &operator=(const ChannelBridge &) = delete;

    // The socket for the next hop; the caller takes ownership.
    int takeLocalFd();

private:
    void pump();

    std::unique_ptr<HopConnection> _jump;
    ssh_channel_struct *_channel = nullptr;
    int _pumpFd = -1;
    int _localFd = -1;
    std::unique_ptr<transport::WakePipe> _stop;
    std::atomic<bool> _stopping{false};
    std::thread _thread;
};

} // namespace zelvik::ssh
