#include "FakeVaultCore.h"

#include "data/vault/AppData.h"
#include "data/vault/VaultStore.h"
#include "data/vault/VaultTransfer.h"

#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

using namespace vault;
using testing_support::awaitTask;

namespace {

std::shared_ptr<Host> host(AppData &data, const char *address, const std::optional<QString> &vault = std::nullopt)
{
    auto h = std::make_shared<Host>();
    h->address = QString::fromLatin1(address);
    h->vaultId = vault;
    data.hosts.push_back(h);
    return h;
}

VaultRef vaultRef(const char *id, const char *role)
{
    return VaultRef{
        QString::fromLatin1(id), QStringLiteral("shared"), QString(), QString::fromLatin1(role), 0, std::nullopt};
}

} // namespace

TEST(VaultTransfer, AMoveTakesWhatAHostUsesAndCopiesWhatOthersStillUse)
{
    AppData data;
    data.setVaults({vaultRef("team", "Owner")});
    auto outer = std::make_shared<HostGroup>();
    outer->label = QStringLiteral("outer");
    auto inner = std::make_shared<HostGroup>();
    inner->label = QStringLiteral("inner");
    inner->parentId = outer->id;
    data.groups = {outer, inner};
    auto login = std::make_shared<Identity>();
    login->username = QStringLiteral("u");
    data.identities = {login};
    auto jump = host(data, "jump");
    auto moved = host(data, "moved");
    moved->groupId = inner->id;
    moved->ssh.identityId = login->id;
    moved->ssh.chainHostIds = QStringList{jump->id};
    auto staying = host(data, "staying");
    staying->ssh.chainHostIds = QStringList{jump->id};
    staying->ssh.identityId = login->id;

    TransferSelection selection;
    selection.hostIds = {moved->id};
    const TransferPlan plan = VaultTransfer::planTransfer(data, selection, true);
    EXPECT_EQ(plan.groupIds, (QStringList{inner->id, outer->id}));
    EXPECT_TRUE(plan.stillUsedIds.contains(jump->id)) << "a staying host jumps through it";
    EXPECT_TRUE(plan.stillUsedIds.contains(login->id));
    EXPECT_FALSE(plan.stillUsedIds.contains(moved->id));

    VaultTransfer::applyTransfer(data, selection, QStringLiteral("team"), true);
    EXPECT_FALSE(data.host(moved->id)) << "the selected host left the source";
    EXPECT_TRUE(data.host(jump->id)) << "the jump host was copied, not moved";
    EXPECT_TRUE(data.identity(login->id));
    const auto arrived = std::find_if(data.hosts.begin(), data.hosts.end(),
                                      [](const auto &h) { return h->address == QLatin1String("moved"); });
    ASSERT_NE(arrived, data.hosts.end());
    EXPECT_EQ((*arrived)->vaultId, QStringLiteral("team"));
    const auto group = data.group((*arrived)->groupId);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->label, QStringLiteral("inner"));
    EXPECT_EQ(data.group(group->parentId)->label, QStringLiteral("outer"));
    EXPECT_NE((*arrived)->ssh.identityId, login->id);
    EXPECT_EQ(data.movedItems.value(moved->id), (*arrived)->id);
}

TEST(VaultTransfer, AMoveOutOfAMembersVaultIsACopy)
{
    AppData data;
    data.setVaults({vaultRef("ro", "Member"), vaultRef("team", "Owner")});
    auto source = host(data, "a", QStringLiteral("ro"));
    TransferSelection selection;
    selection.hostIds = {source->id};
    EXPECT_EQ(VaultTransfer::readOnlySources(data, selection).size(), 1u);
    VaultTransfer::applyTransfer(data, selection, QStringLiteral("team"), true);
    EXPECT_TRUE(data.host(source->id));
    EXPECT_EQ(data.hosts.size(), 2u);
}

TEST(VaultTransfer, TheOldEntitiesStayUntilTheNewOnesAreStored)
{
    auto core = std::make_shared<FakeVaultCore>();
    core->vaults.push_back({"team", "shared", "Team", "Owner", 0, std::nullopt, false});
    VaultStore store(core);
    AppData data(&store);
    awaitTask(data.load());
    auto source = host(data, "a");
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    const std::string oldUuid = core->onlyIdOf("host");

    core->refusedTypesIn.insert("team/host");
    TransferSelection selection;
    selection.hostIds = {source->id};
    VaultTransfer::applyTransfer(data, selection, QStringLiteral("team"), true);
    awaitTask(data.flushQuietly());
    EXPECT_TRUE(core->entities.count(oldUuid)) << "the create was refused: nothing is deleted";

    core->refusedTypesIn.clear();
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_FALSE(core->entities.count(oldUuid));
    EXPECT_EQ(core->countOf("host"), 1);
    EXPECT_TRUE(data.movedItems.isEmpty());
}

TEST(VaultTransfer, IntoATeamVaultTheOriginalGoesOnlyOnceTheServerTookTheCopy)
{
    auto core = std::make_shared<FakeVaultCore>();
    core->vaults.push_back({"team", "shared", "Team", "Editor", 0, std::nullopt, false});
    VaultStore store(core);
    AppData data(&store);
    awaitTask(data.load());
    auto first = host(data, "first");
    auto second = host(data, "second");
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    ASSERT_EQ(core->countOf("host"), 2);

    core->taken = 0;
    TransferSelection selection;
    selection.hostIds = {first->id};
    VaultTransfer::applyTransfer(data, selection, QStringLiteral("team"), true);
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_EQ(core->countOf("host"), 3) << "the original waits for the server to take its copy";
    awaitTask(store.reload(data));
    EXPECT_EQ(data.hosts.size(), 2u) << "and stays out of sight meanwhile";
    core->taken = 1;
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_EQ(core->countOf("host"), 2);
    EXPECT_TRUE(data.movedItems.isEmpty());

    // The server will not take the copy from here: the original comes back, the copy is refused.
    // Read again, items carry their entities' ids.
    core->taken = 2;
    const auto again = std::find_if(data.hosts.begin(), data.hosts.end(),
                                    [](const auto &h) { return h->address == QLatin1String("second"); });
    ASSERT_NE(again, data.hosts.end());
    selection.hostIds = {(*again)->id};
    VaultTransfer::applyTransfer(data, selection, QStringLiteral("team"), true);
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_EQ(core->countOf("host"), 3);
    awaitTask(store.reload(data));
    EXPECT_EQ(std::count_if(data.hosts.begin(), data.hosts.end(),
                            [](const auto &h) { return h->address == QLatin1String("second") && !h->vaultId; }),
              1);
    EXPECT_TRUE(data.movedItems.isEmpty());
    ASSERT_EQ(data.refused().size(), 1u);
    EXPECT_EQ(data.refused()[0].type, QStringLiteral("host"));
    ASSERT_TRUE(awaitTask(data.flushQuietly()));
    EXPECT_EQ(core->countOf("host"), 3) << "the original is kept for good";
}

TEST(VaultTransfer, AMoveWaitingOnTheServerOutlivesAQuitAndIsFinishedOrUndoneAtTheNextStart)
{
    struct Case {
        const char *name;
        uint8_t serverSays; // at the next start
        bool copyShownAlone;
        int hostsAfter;
    };
    const Case cases[] = {
        {"taken meanwhile: the original goes", 1, true, 1},
        {"refused from here meanwhile: the original comes back, the copy is refused", 2, false, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto core = std::make_shared<FakeVaultCore>();
        core->vaults.push_back({"team", "shared", "Team", "Editor", 0, std::nullopt, false});
        auto store = std::make_unique<VaultStore>(core);
        auto data = std::make_unique<AppData>(store.get());
        awaitTask(data->load());
        auto original = host(*data, "kept-apart");
        ASSERT_TRUE(awaitTask(data->flushQuietly()));
        core->taken = 0;
        TransferSelection selection;
        selection.hostIds = {original->id};
        VaultTransfer::applyTransfer(*data, selection, QStringLiteral("team"), true);
        ASSERT_TRUE(awaitTask(data->flushQuietly()));
        ASSERT_EQ(core->countOf("host"), 2);

        // The app quits before the server took the copy, and starts again.
        data.reset();
        store = std::make_unique<VaultStore>(core);
        data = std::make_unique<AppData>(store.get());
        core->taken = c.serverSays;
        awaitTask(data->load());
        const bool copyAlone = data->hosts.size() == 1 && data->hosts[0]->vaultId == QStringLiteral("team");
        EXPECT_EQ(copyAlone, c.copyShownAlone);
        EXPECT_EQ(data->refused().size(), c.copyShownAlone ? 0u : 1u);
        ASSERT_TRUE(awaitTask(data->flushQuietly()));
        EXPECT_EQ(core->countOf("host"), c.hostsAfter);
        EXPECT_TRUE(data->movedItems.isEmpty());
        EXPECT_FALSE(core->deviceOnly.count("pending-moves|0")) << "nothing waits any more";
    }
}
