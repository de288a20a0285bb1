// Code waits and foreground timers: the countdowns of code pages and the polls that tick only
// while the app is on screen.
#include "data/enrolment/CodeWait.h"
#include "tests/support/CoreFailures.h"

#include <gtest/gtest.h>

using namespace enrolment;
using namespace std::chrono_literals;

namespace code_wait_test {

TEST(CodeWaits, CodeWaitSeconds)
{
    const std::pair<const char *, std::optional<int>> cases[] = {
        {"429|rate_limited|Try again in 30 seconds.", 30},
        {"429|rate_limited|Try again later", 60},
        {"429|rate_limited|wait 0 seconds", 1},
        {"429| rate_limited |x|in 5 seconds", 5},
        {"500|server_error|x", std::nullopt},
        {"rate_limited", std::nullopt},
    };
    for (const auto &[error, seconds] : cases)
        EXPECT_EQ(codeWaitSeconds(testing_support::replyFailure(error)), seconds) << error;
}

TEST(CodeWaits, CodeWaitCountsTimeAwayAndServerWaits)
{
    CodeWait wait(60s);
    wait.start();
    EXPECT_EQ(wait.left(), 60);
    EXPECT_FALSE(wait.asked());
    wait.away(45s);
    EXPECT_EQ(wait.left(), 15);
    EXPECT_TRUE(wait.holdOn(testing_support::replyFailure("429|rate_limited|Try again in 30 seconds.")));
    EXPECT_TRUE(wait.asked());
    wait.away(90s);
    EXPECT_EQ(wait.left(), 0);
    EXPECT_FALSE(wait.fromServer());
    EXPECT_FALSE(wait.timer().running());
    EXPECT_FALSE(wait.holdOn(testing_support::replyFailure("500|server_error|x")));
}

// A page's code waits rebuild it on every change and stop with it; their texts follow the
// seconds left and the language.
TEST(CodeWaits, CodeWaitHostRebuildsAndTextsCountDown)
{
    int rebuilds = 0;
    CodeWait *wait = nullptr;
    {
        CodeWaitHost host([&] { ++rebuilds; });
        wait = host.codeWait();
        EXPECT_EQ(codeButtonLabel(QStringLiteral("en"), *wait, QStringLiteral("Sign in")), QStringLiteral("Sign in"));
        EXPECT_EQ(newCodeLabel(QStringLiteral("fr_FR"), *wait), QStringLiteral("Envoyer un nouveau code"));
        EXPECT_FALSE(codeWaitNote(QStringLiteral("en"), *wait));
        ASSERT_TRUE(wait->holdOn(testing_support::replyFailure("429|rate_limited|Try again in 12 seconds.")));
        EXPECT_EQ(rebuilds, 1);
        EXPECT_EQ(codeButtonLabel(QStringLiteral("it"), *wait, QStringLiteral("Accedi")),
                  QStringLiteral("Riprova tra 12 s"));
        EXPECT_EQ(newCodeLabel(QStringLiteral("es-MX"), *wait), QStringLiteral("Código nuevo en 12 s"));
        EXPECT_EQ(codeWaitNote(QStringLiteral("de"), *wait),
                  QStringLiteral("Too many attempts. Wait a moment before trying again."))
            << "English for a language without texts";
        wait->away(2s);
        EXPECT_EQ(rebuilds, 2);
        EXPECT_EQ(codeButtonLabel(QStringLiteral("en"), *wait, QStringLiteral("Sign in")),
                  QStringLiteral("Try again in 10 s"));
        EXPECT_TRUE(wait->timer().running());
    }
    EXPECT_EQ(rebuilds, 2) << "stopping at the end rebuilds nothing";
}

TEST(CodeWaits, ForegroundTimerTicksOnlyOnScreen)
{
    int ticks = 0;
    std::optional<std::chrono::milliseconds> away;
    ForegroundTimer timer(
        1h, [&] { ++ticks; }, [&](std::chrono::milliseconds span) { away = span; });
    timer.start();
    EXPECT_TRUE(timer.armed());
    timer.appStateChanged(Qt::ApplicationHidden);
    EXPECT_FALSE(timer.armed());
    timer.appStateChanged(Qt::ApplicationActive);
    EXPECT_EQ(ticks, 1) << "ticks at once when shown again";
    EXPECT_TRUE(away);
    EXPECT_TRUE(timer.armed());
    timer.setVisible(false);
    EXPECT_FALSE(timer.armed());
    timer.setVisible(true);
    EXPECT_EQ(ticks, 2);
    timer.stop();
    EXPECT_FALSE(timer.armed());
}

} // namespace code_wait_test
