// The trash's rows: every kind in one list newest first, the names of unnamed items, keys that
// stay apart for equal names, rows of a vault the user only reads, and the days left counted
// from the model's own expiry on a test clock.

#include "data/vaults/TrashEntries.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "data/vault/Workgroup.h"

#include <QTimeZone>

#include <gtest/gtest.h>

using namespace vaults;
using namespace std::chrono_literals;

namespace {

const QDateTime kNow(QDate(2026, 3, 2), QTime(12, 0), QTimeZone::utc());

template<class T> std::shared_ptr<T> trashed(vault::ItemList<T> &list, QDateTime at)
{
    auto item = std::make_shared<T>();
    item->trashedAt = at;
    list.push_back(item);
    return item;
}

class TrashRows : public testing::Test {
protected:
    void SetUp() override
    {
        data.setDeviceClock([] { return kNow; });
        data.setTimeZone(QTimeZone::utc());
        data.setClockOffset(0ms);
    }
    vault::AppData data;
    VaultViewTexts texts{QStringLiteral("en")};
};

} // namespace

TEST_F(TrashRows, EveryKindInOneListNewestFirstWithNamesForUnnamedItems)
{
    auto host = trashed(data.trashedHosts, kNow.addSecs(-50));
    host->address = QStringLiteral("10.0.0.9");
    trashed(data.trashedHosts, kNow.addSecs(-10))->protocol = vault::HostProtocol::serial;
    trashed(data.trashedGroups, kNow.addSecs(-40));
    trashed(data.trashedKeys, kNow.addSecs(-20));
    trashed(data.trashedSnippets, kNow.addSecs(-30))->script = QStringLiteral("uptime\nwho");
    trashed(data.trashedWorkgroups, kNow.addSecs(-60))->label = QStringLiteral("Night shift");
    QStringList shown;
    for (const TrashEntry &entry : trashEntries(data, texts)) shown << entry.kind + QLatin1Char(':') + entry.name;
    EXPECT_EQ(shown,
              (QStringList{"Server:New server", "Key:Unnamed key", "Command:uptime", "Group:New group",
                           "Server:10.0.0.9", "Workgroup:Night shift"}));
}

TEST_F(TrashRows, EqualNamesGetTheIdInTheirKeysAndReadOnlyVaultsCannotChange)
{
    auto first = trashed(data.trashedHosts, kNow.addSecs(-1));
    first->label = QStringLiteral("web");
    auto second = trashed(data.trashedHosts, kNow.addSecs(-2));
    second->label = QStringLiteral("web");
    second->vaultId = QStringLiteral("team-1");
    auto alone = trashed(data.trashedKeys, kNow.addSecs(-3));
    alone->label = QStringLiteral("deploy");
    alone->vaultId = QStringLiteral("team-1");
    data.setVaults({vault::VaultRef{QStringLiteral("team-1"), QStringLiteral("team_default"), QStringLiteral("Team"),
                                    QStringLiteral("Member")}});
    const auto entries = trashEntries(data, texts);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].key, QStringLiteral("web-") + first->id);
    EXPECT_EQ(entries[1].key, QStringLiteral("web-") + second->id);
    EXPECT_EQ(entries[2].key, QStringLiteral("deploy"));
    EXPECT_TRUE(entries[0].canChange);
    EXPECT_FALSE(entries[1].canChange) << "a vault in which the user is a member only reads";
    EXPECT_FALSE(entries[2].canChange);
}

TEST_F(TrashRows, RestoreAndPurgeActOnTheirOwnItem)
{
    auto kept = trashed(data.trashedSnippets, kNow);
    kept->label = QStringLiteral("kept");
    auto gone = trashed(data.trashedSnippets, kNow.addSecs(-5));
    gone->label = QStringLiteral("gone");
    auto entries = trashEntries(data, texts);
    ASSERT_EQ(entries.size(), 2u);
    entries[0].restore();
    entries[1].purge();
    EXPECT_TRUE(data.trashedSnippets.empty());
    ASSERT_EQ(data.snippets.size(), 1u);
    EXPECT_EQ(data.snippets[0]->label, QStringLiteral("kept"));
    EXPECT_FALSE(data.snippets[0]->trashedAt);
    // A row built before the restore acts on nothing once its item left the trash.
    entries[0].restore();
    EXPECT_EQ(data.snippets.size(), 1u);
}

TEST_F(TrashRows, DaysLeftCountThirtyDaysWhateverTheModelsPurgeWaits)
{
    const qint64 day = 24 * 3600;
    const struct {
        const char *name;
        qint64 trashedSecondsAgo;
        bool clockKnown;
        int days;
        const char *text;
    } cases[] = {
        {"trashed just now", 0, true, 30, "30 days"},
        {"23 h 59 left", 30 * day - (23 * 3600 + 59 * 60), true, 1, "1 day"},
        {"47 h 59 left", 30 * day - (47 * 3600 + 59 * 60), true, 2, "2 days"},
        {"59 min left", 30 * day - 59 * 60, true, 0, "Today"},
        {"past the 30 days, not purged yet", 31 * day, true, 0, "Today"},
        {"just now on an unknown server clock", 0, false, 30, "30 days"},
        {"35 days ago on an unknown server clock", 35 * day, false, 0, "Today"},
    };
    for (const auto &c : cases) {
        if (c.clockKnown) data.setClockOffset(0ms);
        else {
            data.useDeviceClock();
            data.forgetClock();
        }
        const int days = trashDaysLeft(data, kNow.addSecs(-c.trashedSecondsAgo));
        EXPECT_EQ(days, c.days) << c.name;
        EXPECT_EQ(texts.daysLeft(days), QString::fromUtf8(c.text)) << c.name;
    }
}

TEST(TrashTexts, ZeroAndOneComeBeforeThePluralInEveryLanguage)
{
    const struct {
        const char *language, *today, *one, *five;
    } cases[] = {
        {"en", "Today", "1 day", "5 days"},
        {"es", "Hoy", "1 día", "5 días"},
        {"fr", "Aujourd’hui", "1 jour", "5 jours"},
        {"it", "Oggi", "1 giorno", "5 giorni"},
    };
    for (const auto &c : cases) {
        const VaultViewTexts texts{QString::fromLatin1(c.language)};
        EXPECT_EQ(texts.daysLeft(0), QString::fromUtf8(c.today)) << c.language;
        EXPECT_EQ(texts.daysLeft(1), QString::fromUtf8(c.one)) << c.language;
        EXPECT_EQ(texts.daysLeft(5), QString::fromUtf8(c.five)) << c.language;
    }
}
