// The core's client of quorvane-sync keeps its connection between requests, replaces one the
// server closed, and never sends a POST a second time on its own.
#include "zelvik/account/SyncClient.h"

#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace qvsync::test;
using nlohmann::json;
using zelvik::account::SyncClient;
using zelvik::account::SyncError;

namespace {

struct Folder {
    Folder()
    {
        char templ[] = "/tmp/qv-sync-client-XXXXXX";
        path = mkdtemp(templ);
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::string path;
};

std::unique_ptr<ServerProcess> startServer(const std::string &data, int port = 0)
{
    return std::make_unique<ServerProcess>(std::vector<std::string>{"--listen", "127.0.0.1:" + std::to_string(port),
                                                                    "--test-mode", "--threads", "2", "--data", data});
}

// A port outside the kernel's range for outgoing connections, free when asked: the server is
// started on it again, and a port of that range may be taken meanwhile by any process's
// connection. The process id picks where to start, so that programs running at once differ.
int portOutsideTheEphemeralRange()
{
    int low = 32768, high = 60999;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low >> high;
    std::vector<int> ports;
    for (int port = 1024; port < 65536; ++port)
        if (port < low || port > high) ports.push_back(port);
    for (size_t i = 0; i < ports.size(); ++i) {
        const int port = ports[(size_t(::getpid()) * 7919 + i) % ports.size()];
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        const bool free = ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        ::close(fd);
        if (free) return port;
    }
    return 0;
}

TEST(SyncClientTest, KeepsItsConnectionAndOpensAnotherOnlyWhenTheServerClosedIt)
{
    Folder folder;
    const int port = portOutsideTheEphemeralRange();
    ASSERT_NE(port, 0) << "no port outside the range for outgoing connections is free";
    auto server = startServer(folder.path + "/sync.db", port);
    ASSERT_EQ(server->port(), port) << server->banner();
    const SyncClient client("http://127.0.0.1:" + std::to_string(port));

    for (int i = 0; i < 3; ++i) EXPECT_EQ(client.get("/api/v1/server")["name"], "quorvane-sync");
    EXPECT_EQ(client.post("/api/v1/signup/code", {{"email", "ana@example.com"}}), json::object());
    EXPECT_EQ(client.connectionsOpened(), 1);

    // An answer that closes the connection (a body over the limit): the next request opens one.
    try {
        client.post("/api/v1/signup/code", {{"email", std::string(2u << 20, 'a')}});
        ADD_FAILURE() << "a body over the limit was taken";
    } catch (const SyncError &e) {
        EXPECT_EQ(std::string(e.what()).rfind("413|too_large|", 0), 0u) << e.what();
    }
    EXPECT_EQ(client.get("/api/v1/server")["name"], "quorvane-sync");
    EXPECT_EQ(client.connectionsOpened(), 2);

    // The server goes away and comes back on the same port: the kept connection is dead, and a
    // POST goes out once on a new one.
    server.reset();
    server = startServer(folder.path + "/sync.db", port);
    ASSERT_EQ(server->port(), port) << server->banner();
    EXPECT_EQ(client.post("/api/v1/signup/code", {{"email", "bo@example.com"}}), json::object());
    EXPECT_EQ(client.get("/api/v1/server")["name"], "quorvane-sync");
    EXPECT_EQ(client.connectionsOpened(), 3);
    const auto mails = server->get("/test/v1/outbox?to=bo@example.com").json()["mails"];
    EXPECT_EQ(mails.size(), 1u) << mails;
}

// A peer that answers the first request of its first connection and keeps it open, then reads the
// second request and closes without a word; on any later connection it answers. It records every
// request line it read.
class ClosingPeer {
public:
    ClosingPeer()
    {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof address);
        ::listen(_listener, 4);
        socklen_t size = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &size);
        port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~ClosingPeer() { stop(); }

    // Ends the peer; the request lines it read.
    std::vector<std::string> stop()
    {
        if (_thread.joinable()) {
            ::shutdown(_listener, SHUT_RDWR);
            _thread.join();
            ::close(_listener);
        }
        return _seen;
    }

    int port = 0;

private:
    // One request (head and a Content-Length body), or none when the connection ended first.
    std::optional<std::string> readRequest(int fd, std::string &in)
    {
        char buffer[4096];
        for (;;) {
            const auto end = in.find("\r\n\r\n");
            if (end != std::string::npos) {
                size_t length = 0;
                const auto at = in.find("Content-Length: ");
                if (at != std::string::npos && at < end) length = std::stoul(in.substr(at + 16));
                if (in.size() >= end + 4 + length) {
                    const std::string line = in.substr(0, in.find("\r\n"));
                    in.erase(0, end + 4 + length);
                    return line;
                }
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 10'000) != 1) return std::nullopt;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) return std::nullopt;
            in.append(buffer, size_t(n));
        }
    }
    static void answer(int fd)
    {
        const std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 2\r\n\r\n{}";
        ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    }
    void serve()
    {
        for (int connection = 0;; ++connection) {
            const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) return;
            std::string in;
            for (int request = 0;; ++request) {
                const auto line = readRequest(fd, in);
                if (!line) break;
                _seen.push_back(*line);
                if (connection == 0 && request == 1) break; // read, never answered
                answer(fd);
            }
            ::close(fd);
        }
    }

    int _listener = -1;
    std::vector<std::string> _seen;
    std::thread _thread;
};

TEST(SyncClientTest, ARequestTheConnectionDiedUnderIsSentAgainOnlyWhenItIsAGet)
{
    struct Case {
        const char *what;
        std::function<json(const SyncClient &)> second;
        bool answered;
        std::vector<std::string> seen;
    } cases[] = {
        {"a pull",
         [](const SyncClient &c) { return c.get("/api/v1/vaults/v/pull"); },
         true,
         {"GET /api/v1/server HTTP/1.1", "GET /api/v1/vaults/v/pull HTTP/1.1", "GET /api/v1/vaults/v/pull HTTP/1.1"}},
        {"a push",
         [](const SyncClient &c) {
             return c.post("/api/v1/vaults/v/push", {{"items", json::array()}});
         },
         false,
         {"GET /api/v1/server HTTP/1.1", "POST /api/v1/vaults/v/push HTTP/1.1"}},
    };
    for (const auto &c : cases) {
        ClosingPeer peer;
        {
            // The client goes first, closing its connections, so that the peer's reads end.
            const SyncClient client("http://127.0.0.1:" + std::to_string(peer.port));
            EXPECT_EQ(client.get("/api/v1/server"), json::object()) << c.what;
            if (c.answered) {
                EXPECT_EQ(c.second(client), json::object()) << c.what;
            } else {
                try {
                    c.second(client);
                    ADD_FAILURE() << c.what << " was answered";
                } catch (const SyncError &e) {
                    EXPECT_EQ(std::string(e.what()).rfind("0|network|", 0), 0u) << e.what();
                }
            }
        }
        EXPECT_EQ(peer.stop(), c.seen) << c.what;
    }
}

} // namespace
