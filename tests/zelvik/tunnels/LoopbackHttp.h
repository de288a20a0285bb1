#pragma once

// Test peers on loopback for the tunnels: a small HTTP/1.0 server that answers every request with
// one body and closes, served one connection at a time on a thread of its own; a port that nothing
// listens on; and where the kernel says a port is listened on.

#include <cstdint>
#include <string>
#include <thread>

namespace qv::test {

class LoopbackHttp final {
public:
    // `address` is "127.0.0.1" or "::1"; the port is chosen by the system.
    LoopbackHttp(const std::string &address, std::string body);
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp &) = delete;
    LoopbackHttp &operator=(const LoopbackHttp &) = delete;

    uint16_t port() const { return _port; }
    const std::string &body() const { return _body; }

private:
    void serve();

    std::string _body;
    int _listener = -1;
    int _stop[2] = {-1, -1};
    uint16_t _port = 0;
    std::thread _thread;
};

// A port of 127.0.0.1 that was free a moment ago (bound and let go).
uint16_t freeLoopbackPort();
// The local addresses (as "127.0.0.1", "0.0.0.0", "::", ...) that listen on TCP port `port`,
// from the kernel's tables.
std::string listenersOf(uint16_t port);

} // namespace qv::test
