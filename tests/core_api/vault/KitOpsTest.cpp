#include "VaultOpsFixture.h"

#include "core_api/modules/Team.h"

namespace vault_ops_test {

namespace {

std::string kitText(const wire::NewKit &kit)
{
    return "Quorvane recovery kit\nSecret Key: " + kit.secretKey + "\nRecovery code: " + kit.recoveryCode + "\n";
}

std::string lowered(std::string text)
{
    for (char &c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

TEST_F(VaultOps, KitTextsAreReadByTheirCodes)
{
    const std::string key = "Q1-ABCDEF-GHJKM-NPQRS-TVWXY-Z0123";
    const std::string code = "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789";
    struct Case {
        const char *name;
        std::string text;
        const char *status;
        bool withSecretKey;
    };
    const std::vector<Case> cases = {
        {"whole kit", "Secret Key: " + key + "\nRecovery code: " + code, "ok", true},
        {"codes on one line, lower case", lowered(key) + " " + lowered(code), "ok", true},
        {"recovery code alone, typed in groups", "abcd efgh jkmn pqrs tvwx yz01 2345 6789", "ok", false},
        {"nothing", "  \n", "empty", false},
        {"not a kit", "my cat is called Felix", "not_kit", false},
        {"recovery code missing a symbol", "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-678", "recovery_typo", false},
        {"Secret Key missing a symbol", "Q1-ABCDEF-GHJKM-NPQRS-TVWXY-Z012 " + code, "secret_key_typo", false},
        {"Secret Key alone", key, "only_secret_key", false},
        // A group of the recovery code may begin with "Q1", as a Secret Key does.
        {"recovery code with a group Q1..", "ABCD-Q1GH-JKMN-PQRS-TVWX-YZ01-2345-6789", "ok", false},
        {"code with a group Q1.. before the key", "ABCD-Q1GH-JKMN-PQRS-TVWX-YZ01-2345-6789\n" + key, "ok", true},
        {"code with a group q1.. typed in groups", "abcd q1gh jkmn pqrs tvwx yz01 2345 6789", "ok", false},
        {"code beginning with Q1, typed in groups", "q1cd efgh jkmn pqrs tvwx yz01 2345 6789", "ok", false},
        // The text of a printed kit: labels in capitals on the lines before the codes.
        {"printed kit",
         "EMAIL\nann@example.com\nSECRET KEY\n" + key + "\nRECOVERY CODE\n" + code + "\nVAULT PASSWORD\n", "ok", true},
        {"printed kit, code in groups", "RECOVERY CODE\nABCD EFGH JKMN PQRS TVWX YZ01 2345 6789\nVAULT PASSWORD", "ok",
         false},
    };
    for (const auto &c : cases) {
        const wire::KitRead read = core::vault::kitRead(c.text);
        EXPECT_EQ(read.status, c.status) << c.name;
        EXPECT_EQ(read.withSecretKey, c.withSecretKey) << c.name;
        EXPECT_EQ(read.kit.has_value(), read.status == "ok") << c.name;
        if (read.kit) core::vault::kitForget(*read.kit);
    }
}

TEST_F(VaultOps, NewVaultKitStaysUnseenUntilConfirmed)
{
    const wire::NewKit kit = createVault();
    const auto unseen = core::vault::vaultUnseenKit();
    ASSERT_TRUE(unseen);
    EXPECT_EQ(unseen->secretKey, kit.secretKey);
    EXPECT_EQ(unseen->recoveryCode, kit.recoveryCode);
    EXPECT_FALSE(unseen->email);
    core::vault::vaultKitSeen();
    EXPECT_FALSE(core::vault::vaultUnseenKit());
}

TEST_F(VaultOps, ForgottenPasswordIsReplacedWithTheRecoveryKit)
{
    const wire::NewKit kit = startVault();
    create({{"tag", R"({"label":"kept"})"}});
    awaitTask(core::vault::vaultLock());
    const std::string newPassword = "a new and much longer password 81";

    const auto handle = [&](const std::string &text) {
        const auto read = core::vault::kitRead(text);
        EXPECT_EQ(read.status, "ok");
        return read.kit.value_or("");
    };
    // Refusals leave the vault as it was.
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultRecover(path, localKey, handle(kitText(kit)), "short",
                                                              std::nullopt, std::nullopt))),
              "weak_password");
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultRecover(path, localKey, handle(kit.recoveryCode), newPassword,
                                                              std::nullopt, std::nullopt))),
              "secret_key_required");
    wire::NewKit other{kit.recoveryCode, "Q1-AAAAAA-AAAAA-AAAAA-AAAAA-AAAAA"};
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultRecover(path, localKey, handle(kitText(other)), newPassword,
                                                              std::nullopt, std::nullopt))),
              "secret_key_other_account");
    wire::NewKit wrongCode{"0000-0000-0000-0000-0000-0000-0000-0000", kit.secretKey};
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultRecover(path, localKey, handle(kitText(wrongCode)), newPassword,
                                                              std::nullopt, std::nullopt))),
              "recovery_code_wrong");
    const std::string forgotten = handle(kitText(kit));
    core::vault::kitForget(forgotten);
    EXPECT_EQ(refusalCode(failureOf(
                  core::vault::vaultRecover(path, localKey, forgotten, newPassword, std::nullopt, std::nullopt))),
              "recovery_kit_missing");

    // The code alone with the stored Secret Key opens it; a new kit replaces the old one.
    const wire::NewKit renewed = awaitTask(
        core::vault::vaultRecover(path, localKey, handle(kit.recoveryCode), newPassword, kit.secretKey, std::nullopt),
        30000);
    EXPECT_NE(renewed.secretKey, kit.secretKey);
    EXPECT_NE(renewed.recoveryCode, kit.recoveryCode);
    EXPECT_EQ(awaitTask(core::vault::entityList("tag")).size(), 1u);
    EXPECT_EQ(core::vault::vaultUnseenKit()->secretKey, renewed.secretKey);
    // The kit typed keeps working until the new one has been seen, so a crash in between cannot
    // lock the owner out; once seen, only the new kit opens the vault.
    core::vault::vaultKitSeen();

    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, renewed.secretKey))),
              "wrong_login");
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultUnlock(path, localKey, newPassword, kit.secretKey))),
              "secret_key_other_account");
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultRecover(path, localKey, handle(kitText(kit)), newPassword,
                                                              std::nullopt, std::nullopt))),
              "secret_key_other_account");
    awaitTask(core::vault::vaultUnlock(path, localKey, newPassword, renewed.secretKey), 30000);
}

TEST_F(VaultOps, NewRecoveryKitReplacesTheSecretKeyAndKeepsQuickUnlock)
{
    const wire::NewKit kit = startVault();
    awaitTask(core::vault::vaultRemember(kPassword), 30000);
    EXPECT_FALSE(failureOf(core::vault::vaultNewRecoveryKit("wrong password")).empty());

    const wire::NewKit renewed = awaitTask(core::vault::vaultNewRecoveryKit(kPassword), 30000);
    EXPECT_NE(renewed.secretKey, kit.secretKey);
    EXPECT_EQ(core::vault::vaultProvideSecretKey(lowered(renewed.secretKey)), renewed.secretKey);
    EXPECT_EQ(refusalCode(failureOf([&] { core::vault::vaultProvideSecretKey(kit.secretKey); })),
              "secret_key_other_account");
    EXPECT_EQ(refusalCode(failureOf([&] { core::vault::vaultProvideSecretKey("not a key"); })), "secret_key_invalid");

    awaitTask(core::vault::vaultLock());
    awaitTask(core::vault::vaultUnlockRemembered(path, localKey, std::nullopt));
    EXPECT_TRUE(awaitTask(core::team::vaultVerifyPassword(kPassword), 30000));
    awaitTask(core::vault::vaultLock());
    awaitTask(core::vault::vaultUnlock(path, localKey, kPassword, renewed.secretKey), 30000);
}

TEST_F(VaultOps, SecretKeyIsKeptInTheKeyring)
{
    const wire::NewKit kit = startVault();
    awaitTask(core::vault::keychainSecretKeyDelete());
    EXPECT_FALSE(awaitTask(core::vault::keychainSecretKeyRead()));
    EXPECT_EQ(refusalCode(failureOf(core::vault::keychainSecretKeyWrite("Q1-nonsense"))), "secret_key_invalid");

    awaitTask(core::vault::keychainSecretKeyWrite(lowered(kit.secretKey)));
    EXPECT_EQ(awaitTask(core::vault::keychainSecretKeyRead()), kit.secretKey);
    awaitTask(core::vault::keychainSecretKeyDelete());

    awaitTask(core::vault::keychainSecretKeyKeepOpen());
    EXPECT_EQ(awaitTask(core::vault::keychainSecretKeyRead()), kit.secretKey);
    awaitTask(core::vault::keychainSecretKeyDelete());
    EXPECT_FALSE(awaitTask(core::vault::keychainSecretKeyRead()));

    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(refusalCode(failureOf(core::vault::keychainSecretKeyKeepOpen())), "vault_locked");
}

TEST_F(VaultOps, PasswordIsCheckedAndChangesWaitForASync)
{
    startVault();
    EXPECT_TRUE(awaitTask(core::team::vaultVerifyPassword(kPassword), 30000));
    EXPECT_FALSE(awaitTask(core::team::vaultVerifyPassword("not it"), 30000));
    EXPECT_EQ(awaitTask(core::vault::vaultPendingChanges()), 0u);
    const auto ids = create({{"tag", R"({"label":"a"})"}, {"tag", R"({"label":"b"})"}});
    awaitTask(core::vault::entityDelete(ids[0]));
    EXPECT_EQ(awaitTask(core::vault::vaultPendingChanges()), 2u);
}

TEST_F(VaultOps, PasswordScoresRiseWithWhatAGuesserMustTry)
{
    struct Case {
        const char *password;
        const char *email;
        int atLeast;
        int atMost;
    };
    const std::vector<Case> cases = {
        {"", "", 0, 0},
        {"password", "", 0, 0},
        {"Password123!", "", 0, 1},
        {"aaaaaaaaaaaaaaaa", "", 0, 0},
        {"qwertyuiop", "", 0, 0},
        {"alice2024", "alice@example.org", 0, 0},
        {"Tr0ub4dor&3", "", 2, 3},
        {"correct horse battery staple", "", 4, 4},
        {"Kx9#mQ2$vL7!pR4@", "", 4, 4},
    };
    for (const auto &c : cases) {
        const int score = awaitTask(core::vault::passwordStrength(c.password, c.email));
        EXPECT_GE(score, c.atLeast) << c.password;
        EXPECT_LE(score, c.atMost) << c.password;
    }
}

} // namespace vault_ops_test
