#include "FakeStore.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/PortRule.h"

#include "tests/support/AwaitTask.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace vault;
using namespace std::chrono_literals;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

VaultRef vaultRef(const char *id, const char *kind, const char *role)
{
    return VaultRef{
        QString::fromLatin1(id), QString::fromLatin1(kind), QString(), QString::fromLatin1(role), 0, std::nullopt};
}

} // namespace

TEST(AppDataWrites, ABurstOfChangesGivesOneWrite)
{
    FakeStore store;
    AppData data(&store);
    QSignalSpy notified(&data, &AppData::updated);
    data.changed();
    data.changed();
    data.changed();
    EXPECT_EQ(notified.count(), 3) << "listeners are told at once";
    EXPECT_TRUE(data.hasUnsavedChanges());
    ASSERT_TRUE(spinUntil([&] { return store.saves > 0; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(store.saves, 1);
    EXPECT_FALSE(data.hasUnsavedChanges());
}

// What a write takes: the named items, or the whole model once anything changed without a
// name; a failed write's changes come back beside those made since.
TEST(AppDataWrites, TheChangeSetNamesItemsUntilAChangeWithoutAName)
{
    using Scope = ChangeSet::Scope;
    using Step = std::function<void(AppData &)>;
    struct Case {
        const char *name;
        std::optional<Step> failed; // the changes of a write that failed and gave them back
        Step since;
        Scope scope;
        QSet<QString> items;
    };
    const QString a = QStringLiteral("a"), b = QStringLiteral("b");
    const auto named = [](QStringList ids) -> Step { return [ids](AppData &data) { data.changed(ids); }; };
    const Step plain = [](AppData &data) { data.changed(); };
    const Step none = [](AppData &) {};
    const std::vector<Case> cases = {
        {"nothing said", std::nullopt, none, Scope::unsaid, {}},
        {"named items gather",
         std::nullopt,
         [&](AppData &data) {
             data.changed(a);
             data.changed(QStringList{b, a});
         },
         Scope::items,
         {a, b}},
        {"a plain change stands over names",
         std::nullopt,
         [&](AppData &data) {
             data.changed(a);
             data.changed();
             data.changed(b);
         },
         Scope::everything,
         {}},
        {"given back beside what came since", named({a}), named({b}), Scope::items, {a, b}},
        {"given back alone", named({a}), none, Scope::items, {a}},
        {"a whole write given back is whole", plain, named({b}), Scope::everything, {}},
        {"an unsaid write given back is whole", none, named({b}), Scope::everything, {}},
        {"named, given back under a plain change", named({a}), plain, Scope::everything, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppData data;
        std::optional<ChangeSet> taken;
        if (c.failed) {
            (*c.failed)(data);
            taken = data.takeChanges();
        }
        c.since(data);
        if (taken) data.giveBackChanges(std::move(*taken));
        const ChangeSet changes = data.takeChanges();
        EXPECT_EQ(changes.scope, c.scope);
        EXPECT_EQ(changes.items, c.items);
        EXPECT_EQ(data.takeChanges().scope, Scope::unsaid) << "taken once";
    }
}

// Adding and removing an item names only it: the write that follows renders that item alone.
TEST(AppDataWrites, AddAndRemoveNameOnlyTheirItem)
{
    using Scope = ChangeSet::Scope;
    struct Case {
        const char *name;
        std::function<void(AppData &, const std::shared_ptr<Host> &, const std::shared_ptr<PortRule> &)> step;
        size_t hosts;
        size_t rules;
        size_t told;
    };
    const std::vector<Case> cases{
        {"a host added", [](AppData &d, const auto &h, const auto &) { d.add(h); }, 1, 0, 1},
        {"added twice, listed once", [](AppData &d, const auto &h, const auto &) { d.add(h), d.add(h); }, 1, 0, 2},
        {"a rule added", [](AppData &d, const auto &, const auto &r) { d.add(r); }, 0, 1, 1},
        {"added and removed", [](AppData &d, const auto &h, const auto &) { d.add(h), d.remove(h); }, 0, 0, 2},
        {"removed while not there", [](AppData &d, const auto &h, const auto &) { d.remove(h); }, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        AppData data;
        auto other = std::make_shared<Host>();
        data.hosts.push_back(other);
        (void)data.takeChanges();
        QSignalSpy told(&data, &AppData::updated);
        const auto host = std::make_shared<Host>();
        const auto rule = std::make_shared<PortRule>();
        c.step(data, host, rule);
        EXPECT_EQ(data.hosts.size(), c.hosts + 1);
        EXPECT_EQ(data.hosts.front(), other);
        EXPECT_EQ(data.portRules.size(), c.rules);
        EXPECT_EQ(size_t(told.count()), c.told);
        const ChangeSet changes = data.takeChanges();
        if (c.told == 0) {
            EXPECT_EQ(changes.scope, Scope::unsaid);
            continue;
        }
        EXPECT_EQ(changes.scope, Scope::items);
        EXPECT_EQ(changes.items, (QSet<QString>{c.rules ? rule->id : host->id}));
    }
}

TEST(AppDataWrites, ABatchIsToldOnce)
{
    AppData data;
    QSignalSpy told(&data, &AppData::updated);
    const auto host = std::make_shared<Host>();
    {
        const AppData::Batch outer(data);
        data.add(host);
        {
            const AppData::Batch inner(data);
            data.changed(host->id);
        }
        EXPECT_EQ(told.count(), 0) << "told before the last batch closed";
    }
    EXPECT_EQ(told.count(), 1);
    {
        const AppData::Batch empty(data);
    }
    EXPECT_EQ(told.count(), 1) << "a batch without a change tells nothing";
}

TEST(AppDataWrites, FailuresAreRetriedWithADoublingDelay)
{
    FakeStore store;
    AppData data(&store);
    QSignalSpy problem(&data, &AppData::writeProblemChanged);
    int afterWrites = 0;
    data.afterWrite = [&] { ++afterWrites; };
    store.failuresLeft = 7;
    std::vector<std::chrono::milliseconds> delays;
    for (int i = 0; i < 7; ++i) {
        delays.push_back(data.retryDelay());
        EXPECT_FALSE(awaitTask(data.flush()));
    }
    EXPECT_EQ(delays, (std::vector<std::chrono::milliseconds>{10s, 20s, 40s, 80s, 160s, 300s, 300s}));
    EXPECT_TRUE(data.writeProblem());
    EXPECT_EQ(afterWrites, 7) << "the after-write hook runs after failed writes too";
    EXPECT_TRUE(awaitTask(data.flush()));
    EXPECT_FALSE(data.writeProblem());
    EXPECT_EQ(data.retryDelay(), 10s);
    EXPECT_EQ(problem.count(), 2);
}

TEST(AppDataWrites, PausedWritesAreHeldAndMadeOnResume)
{
    FakeStore store;
    AppData data(&store);
    awaitTask(data.pauseWrites());
    EXPECT_EQ(store.saves, 1) << "what was waiting is written before the pause";
    EXPECT_FALSE(awaitTask(data.flushQuietly()));
    EXPECT_TRUE(data.writePending());
    int afterWrites = 0;
    data.afterWrite = [&] { ++afterWrites; };
    awaitTask(data.resumeWrites());
    EXPECT_EQ(store.saves, 2);
    EXPECT_EQ(afterWrites, 1);
}

TEST(AppDataWrites, SaveNowReportsARefusedItem)
{
    FakeStore store;
    AppData data(&store);
    EXPECT_TRUE(awaitTask(data.saveNow(QStringLiteral("h1"))));
    data.setRefused(
        {RefusedItem::fromEntry(QStringLiteral("ssh:h1"), QStringLiteral("ssh_config"), QStringLiteral("u16"))});
    EXPECT_FALSE(awaitTask(data.saveNow(QStringLiteral("h1"))));
    EXPECT_TRUE(awaitTask(data.saveNow(QStringLiteral("h2"))));
}

TEST(AppDataWrites, SecretsAreSetAsideAndRestoredOnce)
{
    FakeStore store;
    AppData data(&store);
    awaitTask(data.forgetSecrets());
    awaitTask(data.forgetSecrets());
    EXPECT_EQ(store.forgets, 1);
    awaitTask(data.restoreSecrets());
    awaitTask(data.restoreSecrets());
    EXPECT_EQ(store.restores, 1);
}

TEST(AppDataScope, ScopesFollowTheVaultList)
{
    AppData data;
    std::vector<std::optional<QString>> told;
    data.onScopeChosen = [&](const std::optional<QString> &scope) { told.push_back(scope); };
    data.chooseScope(QStringLiteral("team"), false);
    EXPECT_TRUE(told.empty());
    EXPECT_EQ(data.vaultScope(), QStringLiteral("team")) << "kept while the vaults are not known";
    data.setVaults({vaultRef("p", "personal", "Owner")});
    EXPECT_FALSE(data.vaultScope());
    EXPECT_EQ(told, (std::vector<std::optional<QString>>{std::nullopt}));

    data.setVaults({vaultRef("p", "personal", "Owner"), vaultRef("ro", "shared", "Member")});
    data.chooseScope(QStringLiteral("ro"));
    EXPECT_EQ(data.scopeVaultId(), QStringLiteral("ro"));
    EXPECT_FALSE(data.scopeDestination()) << "a Member cannot add items";

    AppData alone;
    alone.chooseScope(QStringLiteral("personal"));
    EXPECT_EQ(alone.scopeVault()->role, QStringLiteral("Owner"));
    ASSERT_TRUE(alone.scopeDestination());
    EXPECT_FALSE(alone.scopeDestination()->vaultId);
}

TEST(AppDataScope, PortRulesShowInTheirHostsVault)
{
    AppData data;
    data.setVaults({vaultRef("p", "personal", "Owner"), vaultRef("team", "shared", "Owner")});
    auto host = std::make_shared<Host>();
    host->vaultId = QStringLiteral("team");
    auto rule = std::make_shared<PortRule>();
    rule->hostId = host->id;
    data.hosts = {host};
    data.portRules = {rule};
    data.chooseScope(QStringLiteral("team"));
    EXPECT_EQ(data.shownPortRules().size(), 1u);
    data.chooseScope(QStringLiteral("personal"));
    EXPECT_TRUE(data.shownPortRules().empty());
}

TEST(AppDataScope, ItemsShowInTheirVault)
{
    AppData data;
    data.setVaults({vaultRef("p", "personal", "Owner"), vaultRef("team", "shared", "Owner")});
    auto mine = std::make_shared<Host>();
    auto shared = std::make_shared<Host>();
    shared->vaultId = QStringLiteral("team");
    data.hosts = {mine, shared};
    const auto ids = [&] {
        std::vector<QString> out;
        for (const auto &host : data.shownHosts()) out.push_back(host->id);
        return out;
    };
    EXPECT_EQ(ids(), (std::vector<QString>{mine->id, shared->id})) << "no scope: every vault";
    data.chooseScope(QStringLiteral("team"));
    EXPECT_EQ(ids(), (std::vector<QString>{shared->id}));
    data.chooseScope(QStringLiteral("personal"));
    EXPECT_EQ(ids(), (std::vector<QString>{mine->id}));
}

TEST(AppDataBlanks, UnfinishedFormsLeaveNothingBehind)
{
    AppData data;
    auto login = std::make_shared<Identity>();
    auto blank = std::make_shared<Host>();
    blank->ssh.identityId = login->id;
    auto tagged = std::make_shared<Host>();
    tagged->tags = {QStringLiteral("x")};
    auto serial = std::make_shared<Host>();
    serial->protocol = HostProtocol::serial;
    auto outer = std::make_shared<HostGroup>();
    auto inner = std::make_shared<HostGroup>();
    inner->parentId = outer->id;
    data.identities = {login};
    data.hosts = {blank, tagged, serial};
    data.groups = {outer, inner};

    data.discardBlankEntries();
    EXPECT_EQ(data.hosts.size(), 2u);
    EXPECT_TRUE(data.identities.empty()) << "the blank host's own login goes with it";
    EXPECT_EQ(data.groups, ItemList<HostGroup>{outer}) << "the outer group was still referred to";
    data.discardBlankEntries();
    EXPECT_TRUE(data.groups.empty());
}

TEST(AppDataTrash, GroupsTakeTheirMembersBackUnlessMovedMeanwhile)
{
    AppData data;
    auto group = std::make_shared<HostGroup>();
    group->label = QStringLiteral("g");
    auto other = std::make_shared<HostGroup>();
    other->label = QStringLiteral("o");
    auto a = std::make_shared<Host>();
    a->address = QStringLiteral("a");
    a->groupId = group->id;
    auto b = std::make_shared<Host>();
    b->address = QStringLiteral("b");
    b->groupId = group->id;
    data.groups = {group, other};
    data.hosts = {a, b};
    data.trash(group);
    EXPECT_FALSE(a->groupId);
    EXPECT_EQ(data.trashedGroups.size(), 1u);
    b->groupId = other->id;
    data.restore(group);
    EXPECT_EQ(a->groupId, group->id);
    EXPECT_EQ(b->groupId, other->id);
}

TEST(AppDataTrash, ExpiryFollowsTheClock)
{
    AppData data;
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    data.setDeviceClock([&] { return now; });
    const auto trashed = [&](qint64 msAgo) {
        auto key = std::make_shared<SshKey>();
        key->label = QStringLiteral("k");
        key->trashedAt = now.addMSecs(-msAgo);
        data.trashedKeys.push_back(key);
        return key;
    };
    const qint64 day = 24LL * 3600 * 1000;
    const auto exactly30 = trashed(30 * day);
    const auto almost30 = trashed(30 * day - 3600 * 1000);
    const auto future = trashed(-day);
    data.purgeExpiredTrash();
    EXPECT_EQ(data.trashedKeys, (ItemList<SshKey>{almost30, future}));

    data.forgetClock();
    const auto fortyFive = trashed(45 * day);
    data.purgeExpiredTrash();
    EXPECT_EQ(data.trashedKeys.size(), 3u) << "60 days while the server clock is not known";
    (void)exactly30;
    (void)fortyFive;
}

TEST(AppDataTrash, TheServerClockShiftsDeviceStampsOnceAndIsBounded)
{
    AppData data;
    const QDateTime now(QDate(2024, 6, 1), QTime(12, 0), Qt::UTC);
    data.setDeviceClock([&] { return now; });
    data.forgetClock();
    auto key = std::make_shared<SshKey>();
    key->label = QStringLiteral("k");
    data.keys = {key};
    data.trash(key);
    EXPECT_EQ(*key->trashedAt, now);
    data.setClockOffset(2h);
    EXPECT_EQ(*key->trashedAt, now.addSecs(7200));
    data.setClockOffset(3h);
    EXPECT_EQ(*key->trashedAt, now.addSecs(7200)) << "moved once";

    // A server clock years ahead would expire every trashed item at once: it is not used.
    AppData other;
    other.setDeviceClock([&] { return now; });
    other.forgetClock();
    auto recent = std::make_shared<SshKey>();
    recent->trashedAt = now.addDays(-1);
    other.trashedKeys = {recent};
    other.setClockOffset(std::chrono::hours(24 * 365 * 5));
    EXPECT_FALSE(other.clockKnown());
    other.purgeExpiredTrash();
    EXPECT_EQ(other.trashedKeys.size(), 1u);
}
