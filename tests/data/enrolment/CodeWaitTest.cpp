// Code waits and foreground timers: the countdowns of code pages and the polls that tick only
// while the app is on screen.
#include "data/enrolment/CodeWait.h"
#include "tests/support/CoreFailures.h"

#include <gtest/gtest.h>

#include <functional>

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

// A page's code waits tell a second counted apart from a change of what the page offers (a wait
// starting or ending), and stop with the page; their texts follow the seconds left and the
// language.
TEST(CodeWaits, CodeWaitHostTellsTicksFromChangesAndTextsCountDown)
{
    int ticks = 0, rebuilds = 0;
    CodeWait *wait = nullptr;
    {
        CodeWaitHost host([&] { ++ticks; }, [&] { ++rebuilds; });
        wait = host.codeWait();
        EXPECT_EQ(codeButtonLabel(QStringLiteral("en"), *wait, QStringLiteral("Sign in")), QStringLiteral("Sign in"));
        EXPECT_EQ(newCodeLabel(QStringLiteral("fr_FR"), *wait), QStringLiteral("Envoyer un nouveau code"));
        EXPECT_FALSE(codeWaitNote(QStringLiteral("en"), *wait));
        ASSERT_TRUE(wait->holdOn(testing_support::replyFailure("429|rate_limited|Try again in 12 seconds.")));
        EXPECT_EQ(codeButtonLabel(QStringLiteral("it"), *wait, QStringLiteral("Accedi")),
                  QStringLiteral("Riprova tra 12 s"));
        EXPECT_EQ(newCodeLabel(QStringLiteral("es-MX"), *wait), QStringLiteral("Código nuevo en 12 s"));
        EXPECT_EQ(codeWaitNote(QStringLiteral("de"), *wait),
                  QStringLiteral("Too many attempts. Wait a moment before trying again."))
            << "English for a language without texts";
        struct Step {
            const char *what;
            std::function<void()> act;
            int left, ticks, rebuilds;
        };
        const Step steps[] = {
            {"a second", [&] { wait->take(1); }, 11, 1, 1},
            {"time away", [&] { wait->away(2s); }, 9, 2, 1},
            {"the server asks again while it runs",
             [&] { wait->holdOn(testing_support::replyFailure("429|rate_limited|Try again in 20 seconds.")); }, 20, 3,
             1},
            {"the end", [&] { wait->take(20); }, 0, 3, 2},
            {"a second after the end", [&] { wait->take(1); }, 0, 3, 2},
            {"the server asks again", [&] { wait->holdOn(testing_support::replyFailure("429|rate_limited|x")); }, 60, 3,
             3},
            {"stopped", [&] { wait->stop(); }, 0, 3, 4},
            {"started without a period", [&] { wait->start(); }, 0, 3, 5},
        };
        EXPECT_EQ(rebuilds, 1) << "the start of a wait";
        EXPECT_EQ(ticks, 0);
        for (const Step &step : steps) {
            step.act();
            EXPECT_EQ(wait->left(), step.left) << step.what;
            EXPECT_EQ(ticks, step.ticks) << step.what;
            EXPECT_EQ(rebuilds, step.rebuilds) << step.what;
        }
        ASSERT_TRUE(wait->holdOn(testing_support::replyFailure("429|rate_limited|Try again in 12 seconds.")));
        wait->away(2s);
        EXPECT_EQ(codeButtonLabel(QStringLiteral("en"), *wait, QStringLiteral("Sign in")),
                  QStringLiteral("Try again in 10 s"));
        EXPECT_TRUE(wait->timer().running());
    }
    EXPECT_EQ(ticks, 4);
    EXPECT_EQ(rebuilds, 6) << "stopping at the end tells nothing";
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
