#include "VaultOpsFixture.h"

#include "core_api/modules/Team.h"

namespace vault_ops_test {

TEST_F(VaultOps, CreatedVaultOpensOnlyWithPasswordAndSecretKeyAndLocksAgain)
{
    const wire::NewKit kit = createVault();
    EXPECT_TRUE(kit.secretKey.starts_with("Q1-")) << kit.secretKey;
    EXPECT_FALSE(kit.recoveryCode.empty());
    EXPECT_EQ(core::vault::secretKeyNormalize(" " + kit.secretKey + " "), kit.secretKey);
    create({{"tag", R"({"label":"web"})"}});

    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(refusalCode(failureOf(core::vault::entityList("tag"))), "vault_locked");

    struct Case {
        const char *name;
        std::string password;
        std::optional<std::string> secretKey;
        const char *code;
    };
    const std::vector<Case> refused = {
        {"wrong password", "not the password", kit.secretKey, "wrong_login"},
        {"no Secret Key", kPassword, std::nullopt, "secret_key_required"},
        {"another Secret Key", kPassword, "Q1-AAAAAA-AAAAA-AAAAA-AAAAA-AAAAA", "secret_key_other_account"},
    };
    for (const auto &c : refused)
        EXPECT_EQ(refusalCode(failureOf(core::vault::vaultUnlock(path, localKey, c.password, c.secretKey))), c.code)
            << c.name;

    awaitTask(core::vault::vaultUnlock(path, localKey, kPassword, kit.secretKey), 30000);
    ASSERT_EQ(awaitTask(core::vault::entityList("tag")).size(), 1u);
}

TEST_F(VaultOps, RememberedVaultOpensWithoutThePassword)
{
    createVault();
    EXPECT_FALSE(core::vault::vaultQuickUnlockNeedsPassword()) << "a vault made here opens here by itself";
    EXPECT_FALSE(failureOf(core::vault::vaultRemember("wrong")).empty());
    awaitTask(core::vault::vaultRemember(kPassword), 30000);
    EXPECT_FALSE(core::vault::vaultQuickUnlockNeedsPassword());

    awaitTask(core::vault::vaultLock());
    awaitTask(core::vault::vaultUnlockRemembered(path, localKey, std::nullopt));
    EXPECT_TRUE(awaitTask(core::vault::entityList("host")).empty());
}

TEST_F(VaultOps, EmptyVaultWithoutAccountIsReportedAndRemovedFromTheDevice)
{
    startVault();
    EXPECT_TRUE(awaitTask(core::vault::vaultHereEmptyWithoutAccount(path, localKey)));
    create({{"snippet", R"({"label":"uptime","script":"uptime"})"}});
    EXPECT_FALSE(awaitTask(core::vault::vaultHereEmptyWithoutAccount(path, localKey)));
    EXPECT_FALSE(awaitTask(core::vault::vaultFinishWipe(path)));

    awaitTask(core::vault::vaultRemoveFromDevice(path, localKey));
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(refusalCode(failureOf(core::vault::entityList("snippet"))), "vault_locked");
}

TEST_F(VaultOps, VaultPathsMustNameAVaultFileByAPlainAbsolutePath)
{
    const std::vector<std::string> refused = {
        "",
        "vault.db",
        (root / "support" / ".." / "vault.db").string(),
        (root / "support" / "other.db").string(),
    };
    for (const auto &bad : refused) {
        EXPECT_FALSE(failureOf(core::vault::vaultCreate(bad, localKey, kNoAccount, kPassword)).empty()) << bad;
        EXPECT_FALSE(failureOf(core::vault::vaultRemoveFromDevice(bad, localKey)).empty()) << bad;
    }
    EXPECT_FALSE(std::filesystem::exists(root / "support" / "other.db"));
}

TEST_F(VaultOps, VaultListGivesThePersonalVaultOfThisDevice)
{
    startVault();
    const auto vaults = awaitTask(core::team::vaultList());
    ASSERT_EQ(vaults.size(), 1u);
    EXPECT_EQ(vaults[0].kind, "personal");
    EXPECT_NE(vaults[0].role, "Member");

    const auto ids = create({{"tag", R"({"label":"web"})"}});
    const auto listed = awaitTask(core::vault::entityList("tag"));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].vaultId, vaults[0].id);
}

} // namespace vault_ops_test
