#include "data/teams/TeamHandOver.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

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
        {"verified, then sent",
         {"0|member_key_unverified|Compare the key of ana first|subject=u-ana", ""},
         {true},
         true,
         2,
         1},
        {"declined", {"0|member_key_unverified|Compare the key of ana first|subject=u-ana"}, {false}, false, 1, 1},
        {"the same person again passes the refusal on",
         {"0|member_key_unverified|Compare the key of ana first|subject=u-ana",
          "0|member_key_unverified|Compare the key of ana first|subject=u-ana"},
         {true},
         std::nullopt,
         2,
         1},
        {"two people, each once",
         {"0|member_key_unverified|Compare the key of ana first|subject=u-ana",
          "0|member_key_unverified|Compare the key of bo first|subject=u-bo|ref=QV-1234", ""},
         {true, true},
         true,
         3,
         2},
        {"another refusal passes on", {"409|transfer_pending|"}, {}, std::nullopt, 1, 0},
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
            if (!failure.empty()) testing_support::throwReply(failure);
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
        {"409|member_needs_2fa|", "This person must turn on 2FA first."},
        {"409|member_not_eligible|", "This person cannot own the team right now."},
        {"409|member_not_active|", "This person cannot own the team right now."},
        {"409|transfer_pending|", "A transfer is already waiting for an answer."},
        {"403|team_owner_required|", "Only the team owner can do this."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(transferErrorText(QStringLiteral("en"), *core::Refusal::fromReply(c.error)),
                  QString::fromUtf8(c.text));
    }
}
