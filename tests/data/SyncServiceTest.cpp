#include "FakeStore.h"

#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"

#include "tests/support/AwaitTask.h"
#include "tests/support/StubSyncCore.h"

#include <qcoro/qcorotimer.h>

#include <gtest/gtest.h>

using namespace vault;
using namespace std::chrono_literals;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

// A core whose sync passes take a little while and fail as told.
class FakeSyncCore final : public testing_support::StubSyncCore {
public:
    int64_t serverTime = 0;

    QCoro::Task<wire::AccountStatus> accountStatus() override
    {
        wire::AccountStatus status;
        status.serverTime = serverTime ? serverTime : QDateTime::currentMSecsSinceEpoch();
        co_return status;
    }
    QCoro::Task<wire::SyncSummary> sync() override
    {
        ++syncs;
        co_await QCoro::sleepFor(5ms);
        throwNextFailure();
        co_return wire::SyncSummary{};
    }
};

struct Rig {
    FakeStore store;
    AppData data{&store};
    std::shared_ptr<FakeSyncCore> core = std::make_shared<FakeSyncCore>();
    SyncService sync{data, core};
};

} // namespace

TEST(SyncService, APassRequestedWhileOneRunsGivesExactlyOneMore)
{
    Rig rig;
    auto first = rig.sync.syncNow();
    rig.sync.syncNow();
    rig.sync.syncNow();
    rig.sync.syncNow();
    EXPECT_TRUE(rig.sync.hasChangesToSend());
    ASSERT_TRUE(spinUntil([&] { return rig.core->syncs == 2 && rig.sync.state() == SyncState::upToDate; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(rig.core->syncs, 2);
}

TEST(SyncService, WritesAskForOnePassSoonAfter)
{
    Rig rig;
    rig.sync.start();
    ASSERT_TRUE(spinUntil([&] { return rig.sync.state() == SyncState::upToDate; }));
    const int before = rig.core->syncs;
    for (int i = 0; i < 3; ++i) awaitTask(rig.data.flush());
    EXPECT_TRUE(rig.sync.hasChangesToSend());
    ASSERT_TRUE(spinUntil([&] { return rig.core->syncs == before + 1 && rig.sync.state() == SyncState::upToDate; }));
    EXPECT_FALSE(rig.sync.hasChangesToSend());
    rig.sync.stop();
}

TEST(SyncService, FailuresBecomeStates)
{
    struct Case {
        const char *failure;
        SyncState state;
        bool keepsFailure;
    };
    const Case cases[] = {
        {"401|unauthorized|bye", SyncState::signedOut, false},
        {"0|network|down", SyncState::offline, false},
        {"502|gateway|x", SyncState::offline, false},
        {"400|bad|request text", SyncState::failed, true},
        {"503 without pieces", SyncState::offline, false},
        {"0|team_2fa_required|x", SyncState::teamTwoFactor, false},
        {"0|vault_started_over|x", SyncState::startedOver, false},
        // No account on this device: nothing to sync, nothing failed.
        {"0|not_signed_in|No account is signed in", SyncState::off, false},
        // A refused app version stops syncing without leaving the state at "syncing".
        {"426|update_required|x", SyncState::off, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.failure);
        Rig rig;
        rig.core->failures = {c.failure};
        awaitTask(rig.sync.syncNow());
        EXPECT_EQ(rig.sync.state(), c.state);
        EXPECT_EQ(rig.sync.failure().has_value(), c.keepsFailure);
        if (c.keepsFailure) {
            EXPECT_EQ(rig.sync.failure()->text, QString::fromLatin1(c.failure));
        }
    }
    Rig rig;
    rig.core->failures = {"426|update_required|x"};
    awaitTask(rig.sync.syncNow());
    EXPECT_TRUE(rig.sync.updateRequired());
    EXPECT_NE(rig.sync.state(), SyncState::syncing);
}

TEST(SyncService, WithoutAnAccountTheLocalVaultWorksOn)
{
    Rig rig;
    rig.core->linked = false;
    rig.sync.start();
    EXPECT_EQ(rig.sync.state(), SyncState::off);
    EXPECT_FALSE(rig.data.afterWrite) << "no passes are scheduled";
    EXPECT_TRUE(awaitTask(rig.data.flush()));
    awaitTask(rig.sync.sendPendingNow());
    EXPECT_EQ(rig.core->syncs, 0);
}

TEST(SyncService, AFarOffServerClockIsNotUsed)
{
    Rig rig;
    rig.core->serverTime = QDateTime::currentMSecsSinceEpoch() + 10LL * 365 * 24 * 3600 * 1000;
    rig.data.forgetClock();
    awaitTask(rig.sync.refreshAccount());
    EXPECT_FALSE(rig.data.clockKnown());
    rig.core->serverTime = QDateTime::currentMSecsSinceEpoch() + 60'000;
    awaitTask(rig.sync.refreshAccount());
    EXPECT_TRUE(rig.data.clockKnown());
}

TEST(SyncService, ServerTextsAndServers)
{
    EXPECT_TRUE(SyncService::safeServerText(QString(512, QLatin1Char('a'))));
    EXPECT_FALSE(SyncService::safeServerText(QString(513, QLatin1Char('a'))));
    for (const char *bad : {"see https://x", "in /etc/ now", "at 10.0.0.1", "go to example.com"})
        EXPECT_FALSE(SyncService::safeServerText(QString::fromLatin1(bad))) << bad;
    EXPECT_FALSE(SyncService::isOldServer(QStringLiteral("  ")));
    // No server chosen: the account stays on its own, whatever it is.
    appdata::DevicePrefs::shared().syncServer.clear();
    ASSERT_FALSE(SyncService::serverFromEnvironment());
    EXPECT_EQ(SyncService::defaultServer(), QString()) << "no address: the vault is local";
    EXPECT_FALSE(SyncService::isOldServer(QStringLiteral("https://old.example")));
    appdata::DevicePrefs::shared().syncServer = QStringLiteral("https://sync.example.org");
    EXPECT_EQ(SyncService::defaultServer(), QStringLiteral("https://sync.example.org"));
    EXPECT_FALSE(SyncService::isOldServer(SyncService::defaultServer().toUpper() + QStringLiteral("//")));
    EXPECT_TRUE(SyncService::isOldServer(QStringLiteral("https://old.example")));
    // The environment overrides the address chosen in the app.
    qputenv(SyncService::kServerVariable, " http://127.0.0.1:8452 ");
    EXPECT_EQ(SyncService::defaultServer(), QStringLiteral("http://127.0.0.1:8452"));
    qunsetenv(SyncService::kServerVariable);
    appdata::DevicePrefs::shared().syncServer.clear();
}

TEST(SyncService, TypedServerAddresses)
{
    const std::vector<std::pair<const char *, const char *>> cases{
        {"sync.example.org", "https://sync.example.org"},
        {"  http://127.0.0.1:8452/ ", "http://127.0.0.1:8452"},
        {"https://sync.example.org/base/", "https://sync.example.org/base"},
        {"HTTPS://Sync.Example.org", "https://sync.example.org"},
        {"", nullptr},
        {"ftp://sync.example.org", nullptr},
        {"https://", nullptr},
        {"https://me:pw@sync.example.org", nullptr},
        {"https://sync.example.org/?x=1", nullptr},
        {"https://sync example.org", nullptr},
    };
    for (const auto &[typed, want] : cases) {
        const auto got = SyncService::serverAddress(QString::fromLatin1(typed));
        if (want) EXPECT_EQ(got.value_or(QStringLiteral("(none)")), QString::fromLatin1(want)) << typed;
        else EXPECT_FALSE(got.has_value()) << typed << " gave " << got.value_or(QString()).toStdString();
    }
}
