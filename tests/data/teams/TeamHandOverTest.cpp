#include "data/teams/TeamHandOver.h"

#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace teams;
using testing_support::awaitTask;

TEST(TeamHandOver, EachUnverifiedPersonIsAskedAboutOncePerRequest)
{
    struct Case {
        const char *name;
        std::vector<std::string> failures; // one per attempt; "" succeeds
        std::vector<bool> answers;         // the comparisons' results, in order
        std::optional<bool> result;        // none: the refusal passes on
        int attempts;
        int asked;
    };
    const Case cases[] = {
        {"verified, then sent", {"QV-1|member_key_unverified|u-ana", ""}, {true}, true, 2, 1},
        {"declined", {"QV-1|member_key_unverified|u-ana"}, {false}, false, 1, 1},
        {"the same person again passes the refusal on",
         {"QV-1|member_key_unverified|u-ana", "QV-1|member_key_unverified|u-ana"},
         {true},
         std::nullopt,
         2,
         1},
        {"two people, each once",
         {"QV-1|member_key_unverified|u-ana", "QV-1|member_key_unverified|u-bo|ref=QV-1234", ""},
         {true, true},
         true,
         3,
         2},
        {"another refusal passes on", {"QV-1|transfer_pending"}, {}, std::nullopt, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int attempts = 0, asked = 0;
        std::vector<QString> askedIds;
        std::vector<std::string> failures = c.failures;
        const std::vector<bool> answers = c.answers;
        Compare compare = [&](QString id) -> QCoro::Task<bool> {
            askedIds.push_back(id);
            const bool answer = answers.at(size_t(asked++));
            co_return answer;
        };
        std::function<QCoro::Task<void>()> action = [&]() -> QCoro::Task<void> {
            const std::string failure = failures.at(size_t(attempts++));
            if (!failure.empty()) throw std::runtime_error(failure);
            co_return;
        };
        if (c.result) {
            EXPECT_EQ(awaitTask(retryAfterCompare(compare, action)), *c.result);
        } else {
            EXPECT_THROW(awaitTask(retryAfterCompare(compare, action)), std::runtime_error);
        }
        EXPECT_EQ(attempts, c.attempts);
        EXPECT_EQ(asked, c.asked);
        if (c.asked == 2) {
            EXPECT_EQ(askedIds.back(), QStringLiteral("u-bo")) << "the reference is not a person";
        }
    }
}

TEST(TeamHandOver, RefusedHandOversSayWhy)
{
    struct Case {
        const char *error;
        const char *text;
    };
    const Case cases[] = {
        {"QV-1|member_needs_2fa", "This person must turn on 2FA first."},
        {"QV-1|member_not_eligible", "This person cannot own the team right now."},
        {"QV-1|member_not_active", "This person cannot own the team right now."},
        {"QV-1|transfer_pending", "A transfer is already waiting for an answer."},
        {"QV-1|team_owner_required", "Only the team owner can do this."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(transferErrorText(QStringLiteral("en"), std::runtime_error(c.error)), QString::fromUtf8(c.text));
    }
}
