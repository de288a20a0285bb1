#include "tests/support/AwaitTask.h"

#include "terminal/TerminalLinks.h"

#include <gtest/gtest.h>

using namespace terminal;
using testing_support::awaitTask;

TEST(TerminalLinks, WebLinks)
{
    EXPECT_TRUE(isWebLink(QStringLiteral("https://example.org/a")));
    EXPECT_TRUE(isWebLink(QStringLiteral("HTTP://Example.org")));
    EXPECT_FALSE(isWebLink(QStringLiteral("ftp://example.org/")));
    EXPECT_FALSE(isWebLink(QStringLiteral("https:///path-only")));
    EXPECT_FALSE(isWebLink(QStringLiteral("mailto:ann@example.org")));
}

TEST(TerminalLinks, FileLinks)
{
    struct Case {
        const char *text;
        std::optional<QString> path;
    };
    const std::vector<Case> cases = {
        {"file:///tmp/a%20b.txt", QStringLiteral("/tmp/a b.txt")},
        {"  file://web-1/var/log/syslog ", QStringLiteral("/var/log/syslog")},
        {"FILE:///etc/hosts", QStringLiteral("/etc/hosts")},
        {"file:/tmp/x", std::nullopt},
        {"file:///tmp/a%0Ab", std::nullopt},
        {"file:///tmp/%00", std::nullopt},
        {"file:///tmp/%ff", std::nullopt},
        {"https://example.org/", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fileLinkPath(QString::fromLatin1(c.text)), c.path);
    }
}

TEST(TerminalLinks, MisleadingText)
{
    struct Case {
        const char *shown;
        const char *link;
        bool misleads;
    };
    const std::vector<Case> cases = {
        {"Example.ORG", "https://example.org/login", false},
        {"www.example.org.", "https://example.org", false},
        {"https://example.org/x", "https://www.example.org/y", false},
        {"example.org", "https://evil.example.net/", true},
        {"see example.org:8080 now", "https://example.org:8080/", false},
        {"click here", "https://evil.example.net/", false},
        {"example.org", "not a link", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown);
        EXPECT_EQ(linkTextMisleads(QString::fromLatin1(c.shown), QString::fromLatin1(c.link)), c.misleads);
    }
    EXPECT_EQ(shownHost(QStringLiteral("go to https://WWW.Example.org/a")), QStringLiteral("example.org"));
    EXPECT_EQ(shownHost(QStringLiteral("nothing here")), std::nullopt);
}

TEST(TerminalLinks, OpeningAsksForMisleadingLinks)
{
    std::vector<QString> opened;
    std::vector<InputGuard::Question> asked;
    bool answer = true;
    auto open = [&](const QString &l) { opened.push_back(l); };
    InputGuard::ConfirmHook hook = [&](InputGuard::Question q) -> QCoro::Task<bool> {
        asked.push_back(q);
        co_return answer;
    };
    awaitTask(
        openTerminalWebLink(QStringLiteral("https://example.org"), QStringLiteral("example.org"), hook, {}, open));
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_TRUE(asked.empty());

    const QString longShown = QStringLiteral("bank.example.com/") + QString(250, QLatin1Char('a'));
    awaitTask(openTerminalWebLink(QStringLiteral("https://evil.example.net"), longShown, hook, {}, open));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QStringLiteral("Open this link?"));
    EXPECT_EQ(asked[0].body, QStringLiteral("https://evil.example.net"));
    EXPECT_EQ(asked[0].lines.at(0),
              QStringLiteral("The text shows ") + longShown.left(200) +
                  QStringLiteral("..., but the link opens the address above."));
    EXPECT_EQ(opened.size(), 2u);

    answer = false;
    awaitTask(openTerminalWebLink(QStringLiteral("https://evil.example.net"), QStringLiteral("bank.example.com"), hook,
                                  {}, open));
    awaitTask(openTerminalWebLink(QStringLiteral("https://evil.example.net"), QStringLiteral("bank.example.com"), {},
                                  {}, open));
    EXPECT_EQ(opened.size(), 2u) << "declined, and without a hook nothing opens";
}
