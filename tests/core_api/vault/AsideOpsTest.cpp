#include "VaultOpsFixture.h"

#include "core_api/modules/Secrets.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace vault_ops_test {

using Json = nlohmann::ordered_json;

namespace {

const wire::AsideVaultInfo *findAside(const std::vector<wire::AsideVaultInfo> &list, const std::string &id)
{
    for (const auto &info : list)
        if (info.id == id) return &info;
    return nullptr;
}

} // namespace

TEST_F(VaultOps, SetAsideVaultIsMergedIntoTheVaultInUse)
{
    startVault(0);
    const auto identityId = create({{"identity", R"({"label":"ops","password":"aside-secret"})"}})[0];
    create({{"host", Json{{"label", "web"}, {"address", "10.0.0.5"}, {"sv_identity", identityId}}.dump()}});

    const std::string id = awaitTask(core::vault::vaultSetAsideKeeping(path, localKey, std::nullopt));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(refusalCode(failureOf(core::vault::entityList("host"))), "vault_locked");
    auto list = awaitTask(core::vault::vaultAsideList(path, localKey));
    const auto *info = findAside(list, id);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(info->account);
    EXPECT_EQ(info->servers, 1u);
    EXPECT_FALSE(info->unreadable);
    EXPECT_GT(info->created, 0);

    startVault(1);
    create({{"tag", R"({"label":"new"})"}});
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultMergeAsideWithPassword(path, localKey, id, "wrong"))),
              "wrong_login");
    ASSERT_TRUE(findAside(awaitTask(core::vault::vaultAsideList(path, localKey)), id));

    const wire::MergeInfo merged = awaitTask(core::vault::vaultMergeAsideWithPassword(path, localKey, id, kPassword),
                                             30000);
    EXPECT_EQ(merged.merged, 2u);
    EXPECT_TRUE(awaitTask(core::vault::vaultAsideList(path, localKey)).empty());
    const auto identities = awaitTask(core::vault::entityList("identity"));
    ASSERT_EQ(identities.size(), 1u);
    EXPECT_EQ(identities[0].id, identityId);
    EXPECT_EQ(core::secrets::secretReveal(Json::parse(identities[0].content)["password"]), "aside-secret");
    const auto hosts = awaitTask(core::vault::entityList("host"));
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(Json::parse(hosts[0].content)["sv_identity"], identityId);
}

TEST_F(VaultOps, PutBackVaultReturnsItsSecretKeyAndKeepsTheOneItReplaces)
{
    const wire::NewKit first = startVault(0);
    create({{"tag", R"({"label":"first"})"}});
    const std::string firstId = awaitTask(core::vault::vaultSetAsideKeeping(path, localKey, std::nullopt));
    startVault(1);
    create({{"tag", R"({"label":"second"})"}});

    EXPECT_EQ(awaitTask(core::vault::vaultAsidePutBack(path, localKey, firstId)), first.secretKey);
    auto list = awaitTask(core::vault::vaultAsideList(path, localKey));
    ASSERT_EQ(list.size(), 1u) << "the vault that was in place is set aside, not lost";
    const std::string secondId = list[0].id;

    awaitTask(core::vault::vaultUnlock(path, localKey, kPassword, first.secretKey), 30000);
    const auto tags = awaitTask(core::vault::entityList("tag"));
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(Json::parse(tags[0].content)["label"], "first");

    EXPECT_FALSE(awaitTask(core::vault::vaultAsideSecretKey(path, localKey, "someone@example.org")));
    for (const std::string &bad : std::vector<std::string>{"../x", "", "0123456789abcdeg", firstId})
        EXPECT_FALSE(failureOf(core::vault::vaultAsideDelete(path, bad)).empty()) << bad;
    awaitTask(core::vault::vaultAsideDelete(path, secondId));
    EXPECT_TRUE(awaitTask(core::vault::vaultAsideList(path, localKey)).empty());
}

TEST_F(VaultOps, DamagedVaultIsSetAsideAsItIs)
{
    {
        std::ofstream out(path, std::ios::binary);
        out << "not a vault at all";
    }
    EXPECT_FALSE(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, std::nullopt)).empty());
    awaitTask(core::vault::vaultSetAsideDamaged(path, localKey));
    EXPECT_FALSE(std::filesystem::exists(path));
    const auto list = awaitTask(core::vault::vaultAsideList(path, localKey));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_TRUE(list[0].unreadable);
    EXPECT_FALSE(failureOf(core::vault::vaultSetAsideDamaged(path, localKey)).empty())
        << "nothing is left to set aside";
}

} // namespace vault_ops_test
