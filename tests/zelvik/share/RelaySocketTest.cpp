// What a relay socket keeps while its line is down (nothing listens where it connects): the newest
// screen and pointers only, other sealed messages up to a cap past which a send is refused, the
// relay's own ops always; and a stop that reports that nothing went out.
#include "zelvik/share/RelaySocket.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <string>

using zelvik::share::RelaySocket;

namespace {

// A loopback port that is bound but not listening: connections to it are refused.
class RefusingPort {
public:
    RefusingPort()
    {
        _fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (_fd < 0 || ::bind(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::getsockname(_fd, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        _port = ntohs(address.sin_port);
    }
    ~RefusingPort()
    {
        if (_fd >= 0) ::close(_fd);
    }
    uint16_t port() const { return _port; }

private:
    int _fd = -1;
    uint16_t _port = 0;
};

TEST(RelaySocket, WhileTheLineIsDownSlotsReplaceTheCapRefusesAndOpsStillQueue)
{
    RefusingPort port;
    ASSERT_NE(port.port(), 0);
    std::atomic<int> opened = 0;
    RelaySocket::Handlers handlers;
    handlers.opened = [&] { ++opened; };
    RelaySocket socket("http://127.0.0.1:" + std::to_string(port.port()), "/api/v1/shares/x/host", "secret",
                       std::move(handlers));

    // Screens and pointers: each replaces the one waiting, however many come.
    const std::string screen(256 * 1024, 's');
    for (int i = 0; i < 64; ++i) {
        EXPECT_TRUE(socket.send(screen, true, RelaySocket::Slot::screen)) << i;
        EXPECT_TRUE(socket.send(std::string(64, 'p'), true, RelaySocket::Slot::pointers)) << i;
    }

    // Other sealed messages wait up to the cap, screens and pointers aside.
    const std::string piece(64 * 1024, 'm');
    size_t taken = 0;
    while (taken <= RelaySocket::kMaxQueued && socket.send(piece, true)) taken += piece.size();
    EXPECT_EQ(taken, RelaySocket::kMaxQueued / piece.size() * piece.size());
    EXPECT_FALSE(socket.send(piece, true)) << "past the cap";
    EXPECT_FALSE(socket.send("x", true)) << "nothing more fits once full";
    EXPECT_TRUE(socket.send(screen, true, RelaySocket::Slot::screen)) << "the newest screen still replaces";
    EXPECT_TRUE(socket.send(R"({"op":"end","reason":"stopped"})", false)) << "the relay's ops are not capped";

    // Nothing went out: the stop says so, and the socket takes nothing after it.
    EXPECT_FALSE(socket.stop());
    EXPECT_FALSE(socket.send("after", false));
    EXPECT_EQ(opened.load(), 0);
}

} // namespace
