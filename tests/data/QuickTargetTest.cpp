#include "data/QuickTarget.h"
#include "data/HostName.h"

#include <gtest/gtest.h>

using appdata::parseQuickTarget;

TEST(QuickTarget, TheFormsOfSsh)
{
    struct Case {
        const char *text;
        const char *user, *host; // host empty: no target
        int port;                // 0: none
        bool bracketed;
    };
    const Case cases[] = {
        {"ssh deploy@web.example -p 2222", "deploy", "web.example", 2222, false},
        {"ssh -p 2222 deploy@web.example", "deploy", "web.example", 2222, false},
        {"ssh -p2222 -ldeploy web.example", "deploy", "web.example", 2222, false},
        {"deploy@web.example:2222", "deploy", "web.example", 2222, false},
        {"  web.example  ", "", "web.example", 0, false},
        {"münchen.example", "", "münchen.example", 0, false},
        {"root@[2001:db8::1] -p 22", "root", "2001:db8::1", 22, true},
        {"root@[2001:db8::1]:2200", "root", "2001:db8::1", 2200, true},
        {"ssh [::1]", "", "::1", 0, true},
        {"[fe80::1%eth0]", "", "fe80::1%eth0", 0, true},
        {"", "", "", 0, false},
        {"ssh", "", "", 0, false},
        {"ssh two words", "", "", 0, false},
        {"ssh -J jump box", "", "", 0, false},
        {"box -p", "", "", 0, false},
        {"2001:db8::1", "", "", 0, false},
        {"[not-an-address]", "", "", 0, false},
        {"[10.0.0.1]", "", "", 0, false},
        {"[::1", "", "", 0, false},
        {"user@-box", "", "", 0, false},
        {"web -p 0", "", "", 0, false},
        {"web -p 65536", "", "", 0, false},
        {"web:99999999999", "", "", 0, false},
        {"web:22 -p 23", "", "", 0, false},
        {"web:", "", "", 0, false},
        {"a@b@box", "", "", 0, false},
        {"-l ann bob@box", "", "", 0, false},
        {"-oProxyCommand=x@box", "", "", 0, false},
        {"us\x01"
         "er@box",
         "", "", 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto target = parseQuickTarget(QString::fromUtf8(c.text));
        ASSERT_EQ(target.has_value(), *c.host != 0);
        if (!target) continue;
        EXPECT_EQ(target->user, QString::fromUtf8(c.user));
        EXPECT_EQ(target->host, QString::fromUtf8(c.host));
        EXPECT_EQ(target->port.value_or(0), c.port);
        EXPECT_EQ(target->bracketed, c.bracketed);
    }
}

TEST(QuickTarget, OneHostNameRuleForTypedServersAndLinks)
{
    const std::pair<const char *, bool> names[] = {
        {"web.example", true},
        {"münchen.example", true},
        {"10.0.0.7", true},
        {"db-1", true},
        {"web.", true},
        {"", false},
        {"-oProxyCommand", false},
        {".web", false},
        {"build_07.lan", true},
        {"_srv", true},
        {"web example", false},
        {"web\t", false},
        {"2001:db8::1", false},
        {"root@web", false},
        {"web:22", false},
        {"we\xe2\x80\xae"
         "b",
         false},
    };
    for (const auto &[name, valid] : names) EXPECT_EQ(appdata::isHostName(QString::fromUtf8(name)), valid) << name;
    // A link from outside names ASCII servers only.
    const std::pair<const char *, bool> linkNames[] = {
        {"web.example", true},     {"db-1", true}, {"build_07.lan", false}, {"münchen.example", false},
        {"-oProxyCommand", false}, {"", false},
    };
    for (const auto &[name, valid] : linkNames)
        EXPECT_EQ(appdata::isLinkHostName(QString::fromUtf8(name)), valid) << name;
    EXPECT_TRUE(appdata::isHostName(QString(253, QLatin1Char('a'))));
    EXPECT_FALSE(appdata::isHostName(QString(254, QLatin1Char('a'))));

    // The typed split takes a host name or an IPv6 address, nothing else.
    EXPECT_EQ(appdata::splitHostPort(QStringLiteral("münchen.example:2200"))->port, 2200);
    EXPECT_EQ(appdata::splitHostPort(QStringLiteral("[::1]:22"))->host, QStringLiteral("::1"));
    EXPECT_EQ(appdata::splitHostPort(QStringLiteral("build_07.lan:22"))->port, 22);
    EXPECT_FALSE(appdata::splitHostPort(QStringLiteral("bad name:22")));
    EXPECT_FALSE(appdata::splitHostPort(QStringLiteral("web:0")));
    EXPECT_EQ(appdata::joinHostPort(QStringLiteral("2001:db8::1"), 2222), QStringLiteral("[2001:db8::1]:2222"));
}
