// The sync line and the section counts: the conflicts, the state's text, how long ago the
// vault was brought up to date, on a fixed "now"; what the phone's sections count.

#include "data/vaults/SyncLine.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "data/vault/SyncService.h"
#include "data/vault/Workgroup.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vaults;
using vault::SyncState;

namespace {
const QDateTime kNow(QDate(2026, 3, 2), QTime(12, 0), QTimeZone::utc());
}

TEST(SyncLines, AsATable)
{
    const VaultViewTexts en(QStringLiteral("en"));
    struct Case {
        int conflicts;
        SyncState state;
        std::optional<qint64> secondsAgo;
        QString expected;
    };
    const std::vector<Case> cases = {
        {1, SyncState::upToDate, 10, "1 conflict"},
        {3, SyncState::upToDate, 10, "3 conflicts"},
        {3, SyncState::failed, std::nullopt, "3 conflicts"},
        {0, SyncState::upToDate, std::nullopt, "Up to date"},
        // The states read as the account page's sync label.
        {0, SyncState::syncing, 10, "Syncing"},
        {0, SyncState::off, std::nullopt, "Sync is off"},
        {0, SyncState::offline, std::nullopt, "Offline"},
        {0, SyncState::failed, std::nullopt, "Sync failed"},
        {0, SyncState::altered, std::nullopt, "Sync failed"},
        {0, SyncState::teamTwoFactor, std::nullopt, "Two-factor required"},
        {0, SyncState::startedOver, std::nullopt, "Signed out"},
        {0, SyncState::signedOut, std::nullopt, "Signed out"},
        {0, SyncState::upToDate, 59, "Synced just now"},
        {0, SyncState::upToDate, 60, "Synced, 1 min ago"},
        {0, SyncState::upToDate, 59 * 60 + 59, "Synced, 59 min ago"},
        {0, SyncState::upToDate, 3600, "Synced, 1 h ago"},
        {0, SyncState::upToDate, 23 * 3600 + 59 * 60, "Synced, 23 h ago"},
        {0, SyncState::upToDate, 24 * 3600, "Synced, 1 d ago"},
        {0, SyncState::upToDate, -600, "Synced just now"},
    };
    for (const Case &c : cases) {
        std::optional<QDateTime> at;
        if (c.secondsAgo) at = kNow.addSecs(-*c.secondsAgo);
        EXPECT_EQ(syncLineText(en, c.conflicts, c.state, at, kNow), c.expected)
            << c.conflicts << " " << int(c.state) << " " << c.secondsAgo.value_or(-1);
    }
    const VaultViewTexts fr(QStringLiteral("fr"));
    EXPECT_EQ(syncLineText(fr, 0, SyncState::upToDate, kNow.addDays(-2), kNow),
              QStringLiteral("Synchronisé, il y a 2 j"));
}

TEST(SyncLines, TheWarningIsForConflictsFailuresAndChangesElsewhere)
{
    EXPECT_TRUE(syncNeedsAttention(1, SyncState::upToDate));
    EXPECT_TRUE(syncNeedsAttention(0, SyncState::failed));
    EXPECT_TRUE(syncNeedsAttention(0, SyncState::altered));
    EXPECT_FALSE(syncNeedsAttention(0, SyncState::offline));
    EXPECT_FALSE(syncNeedsAttention(0, SyncState::upToDate));
}

TEST(SyncLines, SectionCountsFollowTheScopeButWorkgroups)
{
    vault::AppData data;
    data.setVaults(
        {vault::VaultRef{QStringLiteral("p"), QStringLiteral("personal"), QString(), QStringLiteral("Owner")},
         vault::VaultRef{QStringLiteral("s"), QStringLiteral("shared"), QStringLiteral("Ops"),
                         QStringLiteral("Owner")}});
    auto mine = std::make_shared<vault::Host>();
    auto theirs = std::make_shared<vault::Host>();
    theirs->vaultId = QStringLiteral("s");
    data.hosts = {mine, theirs};
    auto key = std::make_shared<vault::SshKey>();
    auto shown = std::make_shared<vault::Identity>();
    shown->isVisible = true;
    auto hidden = std::make_shared<vault::Identity>();
    data.keys = {key};
    data.identities = {shown, hidden};
    data.workgroups = {std::make_shared<vault::Workgroup>()};
    EXPECT_EQ(vaultSectionCount(data, PhoneSection::servers), 2);
    EXPECT_EQ(vaultSectionCount(data, PhoneSection::keys), 2) << "an identity not shown is not counted";
    EXPECT_EQ(vaultSectionCount(data, PhoneSection::workgroups), 1);
    data.chooseScope(QStringLiteral("s"));
    EXPECT_EQ(vaultSectionCount(data, PhoneSection::servers), 1);
    EXPECT_EQ(vaultSectionCount(data, PhoneSection::keys), 0);
    EXPECT_EQ(vaultSectionCount(data, PhoneSection::workgroups), 1) << "workgroups count in every scope";
}
