#include "data/QuickTarget.h"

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
