#pragma once

// A small HTTP CONNECT or SOCKS5 proxy for tests, on a free port of 127.0.0.1. It reaches only
// loopback addresses ("localhost" included) and records the target each client asked for.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace qv::test {

class TestProxy final {
public:
    enum class Kind { http, socks5 };

    TestProxy(Kind kind, std::optional<std::pair<std::string, std::string>> credentials = std::nullopt);
    ~TestProxy();
    TestProxy(const TestProxy &) = delete;
    TestProxy &operator=(const TestProxy &) = delete;

    uint16_t port() const { return _port; }
    // "host:port" as each client named its target.
    std::vector<std::string> targets() const;

private:
    void acceptLoop();
    void serve(int client);
    bool handshakeHttp(int client, std::string &host, uint16_t &port);
    bool handshakeSocks5(int client, std::string &host, uint16_t &port);

    Kind _kind;
    std::optional<std::pair<std::string, std::string>> _credentials;
    int _listenFd = -1;
    uint16_t _port = 0;
    std::atomic<bool> _stopping{false};
    std::thread _acceptThread;
    mutable std::mutex _mutex;
    std::vector<std::thread> _workers;
    std::vector<int> _clients;
    std::vector<std::string> _targets;
};

} // namespace qv::test
