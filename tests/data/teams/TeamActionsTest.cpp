#include "FakeStore.h"
#include "TeamFakes.h"

#include "data/teams/TeamActions.h"
#include "data/teams/TeamService.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <gtest/gtest.h>

using namespace team_fakes;
using namespace teams;
using testing_support::awaitTask;

namespace {

// The team actions' core calls replaced by the test's, put back after each test.
struct Hooked {
    TeamActionHooks saved = teamActionHooks();
    std::vector<std::string> grantFailures; // one per grant call; "" succeeds
    int grants = 0, replaced = 0, checks = 0;
    std::vector<std::pair<QString, QString>> lastGrants;
    FakeStore store;
    vault::AppData data{&store};
    std::shared_ptr<TeamSyncCore> core = std::make_shared<TeamSyncCore>();
    vault::SyncService sync{data, core};
    TeamService team{sync};

    Hooked()
    {
        team.setReader([]() -> QCoro::Task<wire::TeamOverview> { co_return teamOverview(true); });
        team.setPasswordCheck([this](QString password) -> QCoro::Task<bool> {
            ++checks;
            co_return password == QStringLiteral("right");
        });
        teamActionHooks().grant = [this](QString, QString, QString,
                                         std::vector<std::pair<QString, QString>> vaults) -> QCoro::Task<void> {
            ++grants;
            lastGrants = vaults;
            std::string failure;
            if (!grantFailures.empty()) {
                failure = grantFailures.front();
                grantFailures.erase(grantFailures.begin());
            }
            if (!failure.empty()) testing_support::throwReply(failure);
            co_return;
        };
        teamActionHooks().replaceMemberKey = [this](QString, QString) -> QCoro::Task<void> {
            ++replaced;
            co_return;
        };
        teamActionHooks().invite = [](QString email, QString) -> QCoro::Task<void> {
            if (email == QStringLiteral("busy@x.io")) testing_support::throwReply("429|too_many_invites|");
            co_return;
        };
    }
    ~Hooked() { teamActionHooks() = saved; }

    std::optional<QString> grant(const QString &password, std::optional<bool> answer = std::nullopt)
    {
        GrantRequest request;
        request.memberId = QStringLiteral("m1");
        request.fingerprint = QStringLiteral("AB12 CD34");
        request.password = password;
        request.grants = {{QStringLiteral("s1"), QStringLiteral("Member")}};
        std::function<QCoro::Task<bool>()> question;
        if (answer) question = [yes = *answer]() -> QCoro::Task<bool> { co_return yes; };
        return awaitTask(grantAccess(team, QStringLiteral("en"), question, request));
    }
};

} // namespace

TEST(TeamActions, GrantProvesThePasswordOnceInTenMinutes)
{
    Hooked h;
    EXPECT_EQ(h.grant(QStringLiteral("wrong")), QStringLiteral("Wrong password, or the vault cannot be opened."));
    EXPECT_EQ(h.grants, 0);
    EXPECT_EQ(h.grant(QStringLiteral("right")), std::nullopt);
    EXPECT_EQ(h.grants, 1);
    EXPECT_EQ(h.lastGrants.size(), 1u);
    EXPECT_EQ(h.core->syncs, 1) << "the grant runs through act";
    // Fresh now: any password, even none, goes through without a check.
    EXPECT_EQ(h.grant(QString()), std::nullopt);
    EXPECT_EQ(h.checks, 2);
}

TEST(TeamActions, AChangedKeyIsReplacedOnlyWhenTheUserAgrees)
{
    struct Case {
        const char *name;
        std::optional<bool> answer;
        std::vector<std::string> failures;
        std::optional<QString> result;
        int replaced, grants;
    };
    const Case cases[] = {
        {"declined", false, {"0|member_key_changed|"}, QString(), 0, 1},
        {"accepted", true, {"0|member_key_changed|", ""}, std::nullopt, 1, 2},
        {"another refusal",
         true,
         {"403|team_owner_required|"},
         QStringLiteral("Only the team owner can do this."),
         0,
         1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Hooked h;
        h.grantFailures = c.failures;
        EXPECT_EQ(h.grant(QStringLiteral("right"), c.answer), c.result);
        EXPECT_EQ(h.replaced, c.replaced);
        EXPECT_EQ(h.grants, c.grants);
    }
}

TEST(TeamActions, InviteTurnsARefusalIntoWords)
{
    Hooked h;
    EXPECT_EQ(
        awaitTask(inviteMember(h.team, QStringLiteral("en"), QStringLiteral("ana@x.io"), QStringLiteral("Editor"))),
        std::nullopt);
    EXPECT_EQ(
        awaitTask(inviteMember(h.team, QStringLiteral("en"), QStringLiteral("busy@x.io"), QStringLiteral("Editor"))),
        QStringLiteral("Too many invites at once. Send fewer, then the others."));
}
