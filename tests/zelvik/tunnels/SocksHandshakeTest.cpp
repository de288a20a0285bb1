// The SOCKS request reader: SOCKS 4, 4a and 5 requests as curl and other clients send them, whole
// and a byte at a time, with what follows them kept for the destination; and what it refuses
// (other commands, authentication only, address types it does not know, oversized or broken
// requests), each with the reply the protocol gives.

#include "zelvik/tunnels/SocksHandshake.h"

#include <gtest/gtest.h>

#include <string>

namespace socks_handshake_test {

using zelvik::tunnels::SocksHandshake;
using Status = SocksHandshake::Status;

std::string bytes(std::initializer_list<int> values)
{
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

struct Case {
    const char *name;
    std::string sent;
    Status status;
    std::string host;
    uint16_t port;
    std::string reply; // what it answers while reading
    size_t consumed;
};

std::vector<Case> cases()
{
    const std::string greeting = bytes({5, 1, 0});
    const std::string methodChosen = bytes({5, 0});
    const std::string v5Refused = bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0});
    return {
        {"socks4 address", bytes({4, 1, 0x1f, 0x90, 127, 0, 0, 1}) + "user" + bytes({0}), Status::Ready, "127.0.0.1",
         8080, "", 13},
        {"socks4a name", bytes({4, 1, 0, 80, 0, 0, 0, 1, 0}) + "localhost" + bytes({0}) + "GET", Status::Ready,
         "localhost", 80, "", 19},
        {"socks4 bind refused", bytes({4, 2, 0, 80, 127, 0, 0, 1, 0}), Status::Refused, "", 0,
         bytes({0, 0x5b, 0, 0, 0, 0, 0, 0}), 0},
        {"socks4 user id without end", bytes({4, 1, 0, 80, 127, 0, 0, 1}) + "user", Status::NeedMore, "", 0, "", 0},
        {"socks5 ipv4", greeting + bytes({5, 1, 0, 1, 10, 0, 0, 2, 0, 22}), Status::Ready, "10.0.0.2", 22, methodChosen,
         13},
        {"socks5 ipv6", greeting + bytes({5, 1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 187}),
         Status::Ready, "::1", 443, methodChosen, 25},
        {"socks5 name and data after it", greeting + bytes({5, 1, 0, 3, 4}) + "host" + bytes({0, 80}) + "GET /",
         Status::Ready, "host", 80, methodChosen, 14},
        {"socks5 among other methods", bytes({5, 3, 2, 1, 0}) + bytes({5, 1, 0, 1, 1, 2, 3, 4, 0, 80}), Status::Ready,
         "1.2.3.4", 80, methodChosen, 15},
        {"socks5 password only", bytes({5, 1, 2}), Status::Refused, "", 0, bytes({5, 0xff}), 0},
        {"socks5 udp associate", greeting + bytes({5, 3, 0, 1, 1, 2, 3, 4, 0, 80}), Status::Refused, "", 0,
         methodChosen + bytes({5, 7, 0, 1, 0, 0, 0, 0, 0, 0}), 0},
        {"socks5 unknown address type", greeting + bytes({5, 1, 0, 9, 1, 2}), Status::Refused, "", 0,
         methodChosen + bytes({5, 8, 0, 1, 0, 0, 0, 0, 0, 0}), 0},
        {"socks5 empty name", greeting + bytes({5, 1, 0, 3, 0, 0, 80}), Status::Refused, "", 0,
         methodChosen + v5Refused, 0},
        {"socks5 name with a nul", greeting + bytes({5, 1, 0, 3, 3, 'a', 0, 'b', 0, 80}), Status::Refused, "", 0,
         methodChosen + v5Refused, 0},
        {"socks5 port 0", greeting + bytes({5, 1, 0, 1, 1, 2, 3, 4, 0, 0}), Status::Refused, "", 0,
         methodChosen + v5Refused, 0},
        {"socks5 greeting only", greeting, Status::NeedMore, "", 0, methodChosen, 0},
        {"not socks", "GET / HTTP/1.1\r\n", Status::Refused, "", 0, "", 0},
        {"socks4 oversized user id", bytes({4, 1, 0, 80, 127, 0, 0, 1}) + std::string(300, 'u'), Status::Refused, "", 0,
         bytes({0, 0x5b, 0, 0, 0, 0, 0, 0}), 0},
    };
}

TEST(SocksHandshake, ReadsRequestsWholeAndByteByByte)
{
    for (const Case &c : cases()) {
        SCOPED_TRACE(c.name);
        for (bool byteByByte : {false, true}) {
            SCOPED_TRACE(byteByByte ? "byte by byte" : "whole");
            SocksHandshake socks;
            std::string reply;
            Status status = Status::NeedMore;
            if (byteByByte) {
                for (size_t n = 1; n <= c.sent.size() && status == Status::NeedMore; ++n) {
                    status = socks.read(std::string_view(c.sent).substr(0, n), reply);
                }
            } else {
                status = socks.read(c.sent, reply);
            }
            EXPECT_EQ(status, c.status);
            EXPECT_EQ(reply, c.reply);
            if (c.status == Status::Ready) {
                EXPECT_EQ(socks.target().host, c.host);
                EXPECT_EQ(socks.target().port, c.port);
                // Byte by byte, the request ends where the bytes read so far end.
                if (!byteByByte) {
                    EXPECT_EQ(socks.consumed(), c.consumed);
                }
            }
        }
    }
}

TEST(SocksHandshake, AnswersAReadyRequestInItsOwnVersion)
{
    SocksHandshake v4;
    std::string reply;
    ASSERT_EQ(v4.read(bytes({4, 1, 0, 80, 127, 0, 0, 1, 0}), reply), Status::Ready);
    EXPECT_EQ(v4.succeeded(), bytes({0, 0x5a, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(v4.refused(), bytes({0, 0x5b, 0, 0, 0, 0, 0, 0}));

    SocksHandshake v5;
    ASSERT_EQ(v5.read(bytes({5, 1, 0, 5, 1, 0, 1, 127, 0, 0, 1, 0, 80}), reply), Status::Ready);
    EXPECT_EQ(v5.succeeded(), bytes({5, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(v5.refused(), bytes({5, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
}

} // namespace socks_handshake_test
