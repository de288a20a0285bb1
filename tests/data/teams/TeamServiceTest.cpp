#include "FakeStore.h"
#include "TeamFakes.h"

#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/CoreFailures.h"

#include <qcoro/qcorosignal.h>

#include <QTimer>

#include <gtest/gtest.h>

using namespace team_fakes;
using teams::TeamService;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

// A reader that answers the overview it holds, or fails with a text; while `held` it waits for
// the gate to be let go.
struct Reader {
    int reads = 0;
    wire::TeamOverview answer = teamOverview(true);
    std::string failure;
    bool held = false;
    QTimer gate;

    Reader() { gate.setSingleShot(true); }
    TeamService::Reader fn()
    {
        return [this]() -> QCoro::Task<wire::TeamOverview> {
            ++reads;
            if (held) co_await qCoro(&gate, &QTimer::timeout);
            if (!failure.empty()) testing_support::throwReply(failure);
            const wire::TeamOverview copy = answer;
            co_return copy;
        };
    }
};

struct Rig {
    FakeStore store;
    vault::AppData data{&store};
    std::shared_ptr<TeamSyncCore> core = std::make_shared<TeamSyncCore>();
    vault::SyncService sync{data, core};
    Reader reader;
    TeamService team{sync};
    QDateTime now = QDateTime(QDate(2026, 12, 20), QTime(10, 0));

    Rig()
    {
        team.setReader(reader.fn());
        team.setClock([this] { return now; });
    }
};

} // namespace

TEST(TeamService, ReadsOnceAtTheEndOfEachSyncRunWhateverItsOutcome)
{
    Rig rig;
    rig.core->failures = {"", "0|network|down"};
    awaitTask(rig.sync.syncNow());
    ASSERT_TRUE(spinUntil([&] { return rig.reader.reads == 1; }));
    awaitTask(rig.sync.syncNow());
    ASSERT_TRUE(spinUntil([&] { return rig.reader.reads == 2; }));
    EXPECT_TRUE(rig.team.overview().has_value());
    EXPECT_FALSE(rig.team.lastError().has_value());
}

TEST(TeamService, AnUnlinkedDeviceNeitherReadsNorFollowsSync)
{
    Rig rig;
    rig.core->linked = false;
    awaitTask(rig.team.refresh());
    awaitTask(rig.sync.syncNow());
    EXPECT_EQ(rig.reader.reads, 0);
    EXPECT_FALSE(rig.team.overview().has_value());
}

TEST(TeamService, RequestsDuringAReadFoldIntoOneMoreRead)
{
    Rig rig;
    rig.reader.held = true;
    int notices = 0;
    QObject::connect(&rig.team, &TeamService::changed, [&] { ++notices; });
    auto first = rig.team.refresh();
    EXPECT_TRUE(rig.team.refreshing());
    rig.team.refresh();
    rig.team.refresh();
    rig.team.refresh();
    rig.reader.held = false;
    rig.reader.gate.start(0);
    awaitTask(std::move(first));
    EXPECT_EQ(rig.reader.reads, 2);
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(rig.team.refreshing());
}

TEST(TeamService, AFailedReadKeepsTheTeamAndTellsTheError)
{
    Rig rig;
    awaitTask(rig.team.refresh());
    rig.reader.failure = "0|network|unreachable";
    awaitTask(rig.team.refresh());
    ASSERT_TRUE(rig.team.overview().has_value());
    EXPECT_EQ(rig.team.overview()->team->name, "Acme");
    ASSERT_TRUE(rig.team.lastError().has_value());
    ASSERT_TRUE(rig.team.lastError()->refusal.has_value());
    EXPECT_EQ(rig.team.lastError()->refusal->code(), "network");
    rig.reader.failure.clear();
    awaitTask(rig.team.refresh());
    EXPECT_FALSE(rig.team.lastError().has_value());
}

TEST(TeamService, ActRunsTheActionThenASyncThenARead)
{
    Rig rig;
    int ran = 0;
    awaitTask(rig.team.act([&]() -> QCoro::Task<void> {
        ++ran;
        co_return;
    }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(rig.core->syncs, 1);
    EXPECT_GE(rig.reader.reads, 1);
    EXPECT_LE(rig.reader.reads, 2);

    // A refused action reaches the caller; no sync and no read follow.
    const int reads = rig.reader.reads;
    EXPECT_THROW(awaitTask(rig.team.act([]() -> QCoro::Task<void> {
                     testing_support::throwReply("403|team_owner_required|");
                     co_return;
                 })),
                 std::runtime_error);
    EXPECT_EQ(rig.core->syncs, 1);
    EXPECT_EQ(rig.reader.reads, reads);
}

namespace {

// A sync core whose next pass waits for its gate; each pass notes whether it began after the
// action under test.
class HeldSyncCore final : public TeamSyncCore {
public:
    bool holdNext = false;
    bool actionDone = false;
    int passesAfterAction = 0;
    QTimer gate;

    HeldSyncCore() { gate.setSingleShot(true); }
    QCoro::Task<wire::SyncSummary> sync() override
    {
        ++syncs;
        if (actionDone) ++passesAfterAction;
        if (holdNext) {
            holdNext = false;
            co_await qCoro(&gate, &QTimer::timeout);
        }
        co_return wire::SyncSummary{};
    }
};

} // namespace

TEST(TeamService, AnActionsResultComesFromASyncAndAReadBothStartedAfterIt)
{
    // A read that began before the action (a sync run's) must not stand for the action's own,
    // nor hide it when it ends later.
    {
        Rig rig;
        QTimer gate;
        gate.setSingleShot(true);
        int reads = 0;
        std::string name = "Before";
        rig.team.setReader([&]() -> QCoro::Task<wire::TeamOverview> {
            const int mine = ++reads;
            wire::TeamOverview copy = teamOverview(true);
            copy.team->name = name;
            if (mine == 1) co_await qCoro(&gate, &QTimer::timeout);
            co_return copy;
        });
        auto early = rig.team.refresh();
        ASSERT_TRUE(rig.team.refreshing());
        awaitTask(rig.team.act([&]() -> QCoro::Task<void> {
            name = "After";
            co_return;
        }));
        ASSERT_TRUE(rig.team.overview().has_value());
        EXPECT_EQ(rig.team.overview()->team->name, "After");
        gate.start(0);
        awaitTask(std::move(early));
        EXPECT_EQ(rig.team.overview()->team->name, "After") << "the older answer came last and was dropped";
    }
    // A sync pass that began before the action is waited out, and one more runs.
    {
        FakeStore store;
        vault::AppData data{&store};
        auto core = std::make_shared<HeldSyncCore>();
        vault::SyncService sync{data, core};
        TeamService team{sync};
        Reader reader;
        team.setReader(reader.fn());
        core->holdNext = true;
        auto running = sync.syncNow();
        ASSERT_TRUE(sync.passRunning());
        awaitTask(team.act([&]() -> QCoro::Task<void> {
            core->actionDone = true;
            core->gate.start(0);
            co_return;
        }));
        EXPECT_EQ(core->passesAfterAction, 1);
        EXPECT_TRUE(team.overview().has_value());
        awaitTask(std::move(running));
    }
}

TEST(TeamService, WaitingAndAttentionCountOnlyWhatTheUserCanActOn)
{
    struct Case {
        const char *name;
        bool owner;
        size_t invitationsToMe;
        size_t waiting;
        int attention;
    };
    const Case cases[] = {
        {"owner with two waiting and one invitation", true, 1, 2, 3},
        {"member never counts waiting people", false, 1, 0, 1},
        {"member without invitations", false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.reader.answer = teamOverview(
            c.owner, {member("m1", "a@x.io", false), member("m2", "b@x.io", false), member("m3", "c@x.io", true)});
        for (size_t i = 0; i < c.invitationsToMe; ++i)
            rig.reader.answer.invites.push_back(invite("i", "me@x.io", "Other"));
        awaitTask(rig.team.refresh());
        EXPECT_EQ(rig.team.isOwner(), c.owner);
        EXPECT_EQ(rig.team.waiting().size(), c.waiting);
        EXPECT_EQ(rig.team.attention(), c.attention);
    }
    Rig none;
    EXPECT_EQ(none.team.attention(), 0);
    EXPECT_FALSE(none.team.isOwner());
}

TEST(TeamService, ThePasswordStaysFreshForTenMinutesAfterAGoodCheck)
{
    Rig rig;
    int checks = 0;
    rig.team.setPasswordCheck([&](QString password) -> QCoro::Task<bool> {
        ++checks;
        co_return password == QStringLiteral("right");
    });
    EXPECT_FALSE(rig.team.passwordFresh());
    EXPECT_FALSE(awaitTask(rig.team.checkPassword(QStringLiteral("wrong"))));
    EXPECT_FALSE(rig.team.passwordFresh());
    EXPECT_TRUE(awaitTask(rig.team.checkPassword(QStringLiteral("right"))));
    const QDateTime checked = rig.now;
    rig.now = checked.addSecs(9 * 60 + 59);
    EXPECT_TRUE(rig.team.passwordFresh());
    rig.now = checked.addSecs(10 * 60);
    EXPECT_FALSE(rig.team.passwordFresh());
    EXPECT_EQ(checks, 2);
}

TEST(TeamService, AReadThatEndsAfterDisposeTellsNobody)
{
    Rig rig;
    rig.reader.held = true;
    int notices = 0;
    QObject::connect(&rig.team, &TeamService::changed, [&] { ++notices; });
    auto reading = rig.team.refresh();
    rig.team.dispose();
    rig.reader.held = false;
    rig.reader.gate.start(0);
    awaitTask(std::move(reading));
    EXPECT_EQ(notices, 0);
    awaitTask(rig.sync.syncNow());
    EXPECT_EQ(rig.reader.reads, 1);
}

namespace {

// A sync core whose signed-in link answers as told: at once, with a failure, or never (held).
class LinkCore final : public TeamSyncCore {
public:
    std::string link;
    std::string failure;
    bool held = false;
    std::optional<std::string> server = std::string("https://sync.example.com");
    bool answered = false;
    QTimer late;

    QCoro::Task<std::string> webLink(std::string) override
    {
        if (held) co_await qCoro(&late, &QTimer::timeout);
        answered = true;
        if (!failure.empty()) testing_support::throwReply(failure);
        co_return link;
    }
    std::optional<std::string> serverUrl() override { return server; }
};

} // namespace

TEST(TeamService, ASitePageOpensSignedInOrPlainButAlwaysOnTheSyncServersSite)
{
    struct Case {
        const char *name;
        bool linked;
        const char *link;
        const char *failure;
        bool held;
        const char *url;
    };
    const Case cases[] = {
        {"signed-in link", true, "/account/#team?t=abc", "", false, "https://sync.example.com/account/#team?t=abc"},
        {"refused", true, "", "0|not_signed_in|no", false, "https://sync.example.com/account/#team"},
        {"no answer in time", true, "/never", "", true, "https://sync.example.com/account/#team"},
        {"unlinked", false, "/unused", "", false, "https://sync.example.com/account/#team"},
    };
    for (const Case &c : cases) {
        FakeStore store;
        vault::AppData data{&store};
        auto core = std::make_shared<LinkCore>();
        core->linked = c.linked;
        core->link = c.link;
        core->failure = c.failure;
        core->held = c.held;
        vault::SyncService sync{data, core};
        const QUrl url = awaitTask(teams::sitePageUrl(sync, teams::accountTeamPath(), std::chrono::milliseconds(50)));
        EXPECT_EQ(url.toString(), QString::fromLatin1(c.url)) << c.name;
        // A link that comes after the page opened is dropped.
        core->late.start(0);
        EXPECT_TRUE(testing_support::spinUntil([&] { return core->answered || !c.linked; })) << c.name;
    }
}
