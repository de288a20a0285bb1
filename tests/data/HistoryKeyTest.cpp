#include "data/connections/HistoryKey.h"

#include <gtest/gtest.h>

using appdata::historyKeyOf;
using appdata::readHistoryKey;

TEST(HistoryKey, ReadsWhatIsWrittenAndTheEdges)
{
    const struct {
        QString key, user, address;
        std::optional<int> port;
    } cases[] = {
        {QStringLiteral("root@10.0.0.7:2222"), QStringLiteral("root"), QStringLiteral("10.0.0.7"), 2222},
        {QStringLiteral("web.example:22"), QString(), QStringLiteral("web.example"), 22},
        // A user may hold an "@": the server is after the last one.
        {QStringLiteral("a@b@host:22"), QStringLiteral("a@b"), QStringLiteral("host"), 22},
        {QStringLiteral("@host:22"), QString(), QStringLiteral("host"), 22},
        // An IPv6 address is written bare and keeps its colons; the port is after the last one.
        {QStringLiteral("ops@fe80::1:2222"), QStringLiteral("ops"), QStringLiteral("fe80::1"), 2222},
        {QStringLiteral("::1:22"), QString(), QStringLiteral("::1"), 22},
        {QStringLiteral("me@[2001:db8::1]:2200"), QStringLiteral("me"), QStringLiteral("2001:db8::1"), 2200},
        // No port to be read: the whole rest is the address.
        {QStringLiteral("fe80::1"), QString(), QStringLiteral("fe80::1"), std::nullopt},
        {QStringLiteral("host:"), QString(), QStringLiteral("host:"), std::nullopt},
        {QStringLiteral("host:0"), QString(), QStringLiteral("host:0"), std::nullopt},
        {QStringLiteral("host:65536"), QString(), QStringLiteral("host:65536"), std::nullopt},
        {QStringLiteral("[::1]:x"), QString(), QStringLiteral("[::1]:x"), std::nullopt},
        {QStringLiteral(":22"), QString(), QStringLiteral(":22"), std::nullopt},
        {QStringLiteral("[web]:22"), QString(), QStringLiteral("[web]:22"), std::nullopt},
    };
    for (const auto &c : cases) {
        const auto target = readHistoryKey(c.key);
        EXPECT_EQ(target.user, c.user) << c.key.toStdString();
        EXPECT_EQ(target.address, c.address) << c.key.toStdString();
        EXPECT_EQ(target.port, c.port) << c.key.toStdString();
    }
}

TEST(HistoryKey, WritesTheFormItReads)
{
    EXPECT_EQ(historyKeyOf(QStringLiteral(" deploy "), QStringLiteral(" web.example "), 2222),
              QStringLiteral("deploy@web.example:2222"));
    EXPECT_EQ(historyKeyOf(QStringLiteral("  "), QStringLiteral("10.0.0.7"), 22), QStringLiteral("10.0.0.7:22"));
    for (const auto &[user, address] : {std::pair{"a@b", "host"}, {"ops", "fe80::1"}, {"", "::1"}}) {
        const auto target = readHistoryKey(historyKeyOf(QString::fromLatin1(user), QString::fromLatin1(address), 2200));
        EXPECT_EQ(target.user, QString::fromLatin1(user)) << address;
        EXPECT_EQ(target.address, QString::fromLatin1(address)) << address;
        EXPECT_EQ(target.port, 2200) << address;
    }
}
