#include "core_api/wire/HostPort.h"

#include <gtest/gtest.h>

#include <optional>

using wire::HostPort;

TEST(HostPort, SplitsEveryWayAServerIsWritten)
{
    const struct {
        const char *text;
        std::optional<HostPort> split;
    } cases[] = {
        {"web.example", HostPort{"web.example", std::nullopt, false}},
        {"web.example:2222", HostPort{"web.example", 2222, false}},
        {"10.0.0.7:22", HostPort{"10.0.0.7", 22, false}},
        {"[2001:db8::1]:2222", HostPort{"2001:db8::1", 2222, true}},
        {"[2001:db8::1]", HostPort{"2001:db8::1", std::nullopt, true}},
        {"[fe80::1%eth0]:22", HostPort{"fe80::1%eth0", 22, true}},
        {"2001:db8::1", HostPort{"2001:db8::1", std::nullopt, false}},
        {"::1", HostPort{"::1", std::nullopt, false}},
        {"web:1", HostPort{"web", 1, false}},
        {"web:65535", HostPort{"web", 65535, false}},
        // Ports out of range or not written.
        {"web:0", std::nullopt},
        {"web:65536", std::nullopt},
        {"web:99999999999", std::nullopt},
        {"web:", std::nullopt},
        {"web:22a", std::nullopt},
        {"web:-1", std::nullopt},
        {"[::1]:", std::nullopt},
        {"[::1]:0", std::nullopt},
        // Brackets only around an IPv6 address, closed, with nothing but a port after them.
        {"[::1", std::nullopt},
        {"[::1]22", std::nullopt},
        {"[10.0.0.1]:22", std::nullopt},
        {"[web.example]", std::nullopt},
        {"web[1]", std::nullopt},
        {"[fe80::1%]", std::nullopt},
        // Several colons that are no IPv6 address, and a bare IPv6 address cannot take a port.
        {"a:b:c", std::nullopt},
        {"2001:db8::1:99999", std::nullopt},
        // Empty, a login, a path, blanks and controls are no server.
        {"", std::nullopt},
        {":22", std::nullopt},
        {"root@web", std::nullopt},
        {"web/22", std::nullopt},
        {"web 22", std::nullopt},
        {" web", std::nullopt},
        {"web\t", std::nullopt},
        {"we\x01"
         "b",
         std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(wire::splitHostPort(c.text), c.split) << '"' << c.text << '"';
}

TEST(HostPort, WritesIpv6InBracketsOnce)
{
    EXPECT_EQ(wire::joinHostPort("web.example", 2222), "web.example:2222");
    EXPECT_EQ(wire::joinHostPort("10.0.0.7", 22), "10.0.0.7:22");
    EXPECT_EQ(wire::joinHostPort("2001:db8::1", 22), "[2001:db8::1]:22");
    EXPECT_EQ(wire::joinHostPort("[2001:db8::1]", 22), "[2001:db8::1]:22");
    for (const char *host : {"web.example", "2001:db8::1", "fe80::1%eth0"}) {
        const auto back = wire::splitHostPort(wire::joinHostPort(host, 2200));
        ASSERT_TRUE(back) << host;
        EXPECT_EQ(back->host, host);
        EXPECT_EQ(back->port, 2200);
    }
}
