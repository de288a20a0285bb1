// Recovery with the recovery kit through the real core against quorvane-sync on loopback: on a
// new device and on the device whose password was forgotten, the other device then asked for
// the account's new Secret Key, the server's limits, and what the server's database holds.
#include "VaultOpsFixture.h"

#include "support/ServerProcess.h"

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <regex>

namespace vault_ops_test {

namespace {

// Every value of every table of the server's SQLite store.
std::string storedOnServer(const std::filesystem::path &database)
{
    sqlite3 *db = nullptr;
    std::string all;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return all;
    }
    std::vector<std::string> tables;
    sqlite3_stmt *st = nullptr;
    sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const auto &table : tables) {
        sqlite3_prepare_v2(db, ("SELECT * FROM \"" + table + "\"").c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                if (const auto *bytes = static_cast<const char *>(sqlite3_column_blob(st, i)))
                    all.append(bytes, size_t(sqlite3_column_bytes(st, i))).push_back('\n');
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return all;
}

// The forms a code may be stored in: as printed, without dashes, in lower case.
std::vector<std::string> spellings(const std::string &code)
{
    std::string bare;
    for (char c : code)
        if (c != '-') bare.push_back(c);
    std::string lower = bare;
    for (char &c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    return {code, bare, lower};
}

} // namespace

class AccountRecovery : public VaultOps {
protected:
    void SetUp() override
    {
        VaultOps::SetUp();
        server = std::make_unique<qvsync::test::ServerProcess>(std::vector<std::string>{
            "--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", (root / "sync.db").string()});
        ASSERT_NE(server->port(), 0) << server->banner();
        address = "http://127.0.0.1:" + std::to_string(server->port());
    }
    void TearDown() override
    {
        server.reset();
        VaultOps::TearDown();
    }

    std::string mailedCode(const std::string &to) const
    {
        const auto mails = server->get("/test/v1/outbox?to=" + to).json()["mails"];
        if (mails.empty()) return {};
        std::smatch m;
        const std::string body = mails.back()["body"];
        return std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")) ? m[1].str() : std::string();
    }

    // The account made on the first device, with one host; its first kit.
    wire::NewKit accountWithAHost()
    {
        const wire::NewKit kit = startVault(0);
        hostId = create({{"host", R"({"label":"web","address":"10.0.0.5","port":22})"}}).at(0);
        EXPECT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
        EXPECT_EQ(failureOf(core::vault::accountRegister(address, kEmail, mailedCode(kEmail), kPassword,
                                                         "0123456789abcdef", "first")),
                  "");
        EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
        return kit;
    }

    static std::string handle(const std::string &text)
    {
        const auto read = core::vault::kitRead(text);
        EXPECT_EQ(read.status, "ok") << text;
        return read.kit.value_or("");
    }

    std::string signInCheck(const std::string &password, const std::string &secretKey)
    {
        const std::string refused = failureOf(core::vault::accountLoginCheck(
            localKey, address, kEmail, password, secretKey, std::nullopt, "abcdef0123456789abcdef", "check", false));
        if (refused.empty()) awaitTask(core::vault::accountLoginDrop());
        return refused;
    }

    static constexpr const char *kEmail = "ann@example.com";
    static constexpr const char *kNewPassword = "a new and much longer password 81";
    std::unique_ptr<qvsync::test::ServerProcess> server;
    std::string address;
    std::string hostId;
};

TEST_F(AccountRecovery, ANewDeviceRecoversTheAccountAndTheOtherDeviceTakesTheNewSecretKey)
{
    const wire::NewKit first = accountWithAHost();
    const std::string firstPath = path;
    awaitTask(core::vault::vaultLock());
    std::filesystem::create_directories(root / "second");
    path = (root / "second" / "vault.db").string();
    const std::string kit = handle(first.recoveryCode + "\n" + first.secretKey);
    const auto recover = [&](const std::string &kitHandle, const std::optional<std::string> &code) {
        return failureOf(core::vault::accountRecover(path, localKey, address, kEmail, kitHandle, kNewPassword, code,
                                                     "00112233445566778899aabb", "second"));
    };

    // Without the mailed code the core asks the server to mail one.
    EXPECT_EQ(refusalCode(recover(kit, std::nullopt)), "email_code_required");
    const std::string code = mailedCode(kEmail);
    ASSERT_EQ(code.size(), 6u);
    EXPECT_EQ(refusalCode(recover(kit, code == "000000" ? "000001" : "000000")), "email_verification_failed");
    // A kit of another vault does not open the account's escrow; nothing changed on the server.
    const wire::NewKit stranger = [&] {
        const std::string mine = path;
        std::filesystem::create_directories(root / "stranger");
        path = (root / "stranger" / "vault.db").string();
        const wire::NewKit made = startVault(1);
        awaitTask(core::vault::vaultLock());
        path = mine;
        return made;
    }();
    EXPECT_EQ(refusalCode(recover(handle(stranger.recoveryCode), code)), "recovery_code_wrong");
    EXPECT_EQ(signInCheck(kPassword, first.secretKey), "");

    const wire::NewKit recovered = awaitTask(core::vault::accountRecover(path, localKey, address, kEmail, kit,
                                                                         kNewPassword, code, "00112233445566778899aabb",
                                                                         "second"),
                                             60000);
    EXPECT_FALSE(recovered.recoveryCode.empty());
    EXPECT_NE(recovered.secretKey, first.secretKey);
    EXPECT_TRUE(core::vault::accountIsLinked());
    // The account's vault came with it: the first device's host, after a sync.
    awaitTask(core::vault::vaultSync());
    const auto hosts = awaitTask(core::vault::entityList("host"));
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(hosts[0].content)["label"], "web");
    // The account now signs in with the new password and Secret Key only.
    EXPECT_EQ(refusalCode(signInCheck(kPassword, first.secretKey)), "wrong_login");
    EXPECT_EQ(signInCheck(kNewPassword, recovered.secretKey), "");

    // The first device still opens its vault with what it had; on its next sync it learns that
    // the account's Secret Key changed, takes the new one and goes on syncing.
    awaitTask(core::vault::vaultLock());
    path = firstPath;
    ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, first.secretKey)), "");
    EXPECT_FALSE(core::vault::vaultMissingSecretKey());
    awaitTask(core::vault::vaultSync());
    EXPECT_TRUE(core::vault::vaultMissingSecretKey());
    EXPECT_TRUE(core::vault::vaultSecretKeyChanged());
    const std::string wrongKey = failureOf([&] { core::vault::vaultProvideSecretKey(stranger.secretKey); });
    EXPECT_EQ(refusalCode(wrongKey), "secret_key_other_account") << wrongKey;
    std::string typed = recovered.secretKey;
    for (char &c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(core::vault::vaultProvideSecretKey(" " + typed + " "), recovered.secretKey);
    EXPECT_FALSE(core::vault::vaultMissingSecretKey());
    EXPECT_FALSE(core::vault::vaultSecretKeyChanged());
    create({{"host", R"({"label":"db","address":"10.0.0.6","port":22})"}});
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    // Its vault now opens with its own password and the account's new Secret Key, not the old one.
    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, first.secretKey))),
              "secret_key_other_account");
    EXPECT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, recovered.secretKey)), "");

    // The server's database holds no password, Secret Key or recovery code of either kit.
    const std::string stored = storedOnServer(root / "sync.db");
    ASSERT_NE(stored.find(kEmail), std::string::npos) << "the scan reads the tables";
    std::vector<std::string> secrets = {kPassword, kNewPassword};
    for (const auto &code : {first.recoveryCode, first.secretKey, recovered.recoveryCode, recovered.secretKey})
        for (const auto &spelling : spellings(code)) secrets.push_back(spelling);
    for (const auto &secret : secrets) EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
}

// The vault of this device, its password forgotten: the kit recovers the account through the
// server and the vault here; a new kit made afterwards replaces the escrow, so the kit of before
// no longer recovers; the server limits tries with wrong mailed codes.
TEST_F(AccountRecovery, ALinkedVaultIsRecoveredThroughTheServerAndANewKitReplacesTheEscrow)
{
    const wire::NewKit first = accountWithAHost();
    awaitTask(core::vault::vaultLock());
    const std::string kit = handle(first.recoveryCode);
    EXPECT_EQ(
        refusalCode(failureOf(core::vault::vaultRecover(path, localKey, kit, "short", first.secretKey, std::nullopt))),
        "weak_password");
    EXPECT_EQ(refusalCode(failureOf(
                  core::vault::vaultRecover(path, localKey, kit, kNewPassword, first.secretKey, std::nullopt))),
              "email_code_required");
    const std::string code = mailedCode(kEmail);
    const wire::NewKit recovered = awaitTask(
        core::vault::vaultRecover(path, localKey, kit, kNewPassword, first.secretKey, code), 60000);
    EXPECT_FALSE(recovered.recoveryCode.empty());
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(awaitTask(core::vault::entityList("host")).size(), 1u);
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 0u);
    EXPECT_FALSE(core::vault::vaultMissingSecretKey());
    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kNewPassword, recovered.secretKey)), "");
    EXPECT_EQ(signInCheck(kNewPassword, recovered.secretKey), "");

    // A new kit: the server's escrow follows it, and the recovered kit is spent.
    const wire::NewKit newer = awaitTask(core::vault::vaultNewRecoveryKit(kNewPassword), 60000);
    EXPECT_EQ(signInCheck(kNewPassword, newer.secretKey), "");
    awaitTask(core::vault::vaultLock());
    const auto tryKit = [&](const wire::NewKit &k, const std::optional<std::string> &emailCode) {
        return failureOf(
            core::vault::vaultRecover(path, localKey, handle(k.recoveryCode), kNewPassword, std::nullopt, emailCode));
    };
    EXPECT_EQ(refusalCode(tryKit(recovered, std::nullopt)), "email_code_required");
    EXPECT_EQ(refusalCode(tryKit(recovered, mailedCode(kEmail))), "recovery_code_wrong");

    // Wrong mailed codes are counted by the server until it makes even the right one wait.
    std::string last;
    int tries = 0;
    while (tries < 12 && refusalCode(last) != "rate_limited") {
        last = tryKit(newer, "000000");
        ++tries;
    }
    EXPECT_EQ(refusalCode(last), "rate_limited") << last;
    EXPECT_TRUE(std::regex_search(last, std::regex(R"(Try again in \d+ seconds?)"))) << last;
    EXPECT_EQ(refusalCode(tryKit(newer, mailedCode(kEmail))), "rate_limited");
    EXPECT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kNewPassword, newer.secretKey)), "");
}

// Securing the account from one device: its password changes on the server and here, the other
// device is signed out and finds a wipe order that verifies; a run that cannot reach the server
// is left pending, to be run again.
TEST_F(AccountRecovery, SecuringTheAccountChangesThePasswordAndSignsOutTheOtherDevice)
{
    const wire::NewKit first = accountWithAHost();
    const std::string firstPath = path;
    awaitTask(core::vault::vaultLock());
    std::filesystem::create_directories(root / "second");
    path = (root / "second" / "vault.db").string();
    ASSERT_EQ(failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kPassword, first.secretKey,
                                                  std::nullopt, "fedcba9876543210", "second", false)),
              "");
    awaitTask(core::vault::vaultLock());
    path = firstPath;
    ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, first.secretKey)), "");
    EXPECT_EQ(core::vault::vaultSecureAccountPending(), 0);

    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultSecureAccount("not the password", kNewPassword))),
              "wrong_vault_password");
    EXPECT_EQ(core::vault::vaultSecureAccountPending(), 0) << "nothing began";
    const wire::SecureAccountResult done = awaitTask(core::vault::vaultSecureAccount(kPassword, kNewPassword), 60000);
    EXPECT_EQ(done.signedOut, 1u);
    EXPECT_EQ(done.rekeyed, 0u);
    EXPECT_EQ(done.pending, 0u);
    EXPECT_EQ(core::vault::vaultSecureAccountPending(), 0);
    EXPECT_EQ(awaitTask(core::vault::vaultSecureAccountFinish()), 0u);
    EXPECT_EQ(refusalCode(signInCheck(kPassword, first.secretKey)), "wrong_login");
    EXPECT_EQ(signInCheck(kNewPassword, first.secretKey), "");
    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kNewPassword, first.secretKey)), "");

    // The other device: refused on its next contact, and its wipe order verifies.
    awaitTask(core::vault::vaultLock());
    path = (root / "second" / "vault.db").string();
    ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, first.secretKey)), "");
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountStatus())), "unauthorized");
    EXPECT_EQ(awaitTask(core::vault::vaultWipeOrderCheck(path, localKey)), 1);

    // A run that cannot reach the server stays pending; the password here is unchanged.
    awaitTask(core::vault::vaultLock());
    path = firstPath;
    ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kNewPassword, first.secretKey)), "");
    server.reset();
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultSecureAccount(kNewPassword, "yet another long password 7"))),
              "network");
    EXPECT_EQ(core::vault::vaultSecureAccountPending(), 1);
    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kNewPassword, first.secretKey)), "");
}

// A new kit made on one device: the other device learns on its next sync that the account's
// Secret Key changed, refuses a key that is not the account's, and takes the new one.
TEST_F(AccountRecovery, ANewKitIsTakenOnTheOtherDevice)
{
    const wire::NewKit first = accountWithAHost();
    const std::string firstPath = path;
    awaitTask(core::vault::vaultLock());
    std::filesystem::create_directories(root / "second");
    const std::string secondPath = (root / "second" / "vault.db").string();
    path = secondPath;
    ASSERT_EQ(failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kPassword, first.secretKey,
                                                  std::nullopt, "fedcba9876543210", "second", false)),
              "");
    awaitTask(core::vault::vaultSync());
    EXPECT_FALSE(core::vault::vaultMissingSecretKey());
    awaitTask(core::vault::vaultLock());

    path = firstPath;
    ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, first.secretKey)), "");
    const wire::NewKit newer = awaitTask(core::vault::vaultNewRecoveryKit(kPassword), 60000);
    awaitTask(core::vault::vaultSync());
    EXPECT_FALSE(core::vault::vaultMissingSecretKey()) << "the device that made the kit holds its key";
    awaitTask(core::vault::vaultLock());

    path = secondPath;
    // Opened without its password (quick unlock), the vault cannot re-wrap its password way in
    // for the new key: it asks for the password first and changes nothing.
    ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, first.secretKey)), "");
    awaitTask(core::vault::vaultRemember(kPassword));
    awaitTask(core::vault::vaultLock());
    ASSERT_EQ(failureOf(core::vault::vaultUnlockRemembered(path, localKey, std::nullopt)), "");
    awaitTask(core::vault::vaultSync());
    EXPECT_TRUE(core::vault::vaultMissingSecretKey());
    EXPECT_EQ(refusalCode(failureOf([&] { core::vault::vaultProvideSecretKey(newer.secretKey); })), "password_needed");
    awaitTask(core::vault::vaultLock());

    ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, first.secretKey)), "");
    awaitTask(core::vault::vaultSync());
    EXPECT_TRUE(core::vault::vaultMissingSecretKey());
    EXPECT_TRUE(core::vault::vaultSecretKeyChanged());
    EXPECT_EQ(refusalCode(failureOf([&] { core::vault::vaultProvideSecretKey(first.secretKey); })),
              "secret_key_other_account");
    EXPECT_EQ(refusalCode(failureOf([&] { core::vault::vaultProvideSecretKey("Q1-not-a-key"); })),
              "secret_key_invalid");
    EXPECT_EQ(core::vault::vaultProvideSecretKey(newer.secretKey), newer.secretKey);
    EXPECT_FALSE(core::vault::vaultMissingSecretKey());
    EXPECT_EQ(signInCheck(kPassword, newer.secretKey), "");
    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, newer.secretKey)), "");
    // Quick unlock now gives the new key too.
    awaitTask(core::vault::vaultLock());
    ASSERT_EQ(failureOf(core::vault::vaultUnlockRemembered(path, localKey, std::nullopt)), "");
    awaitTask(core::vault::vaultSync());
    EXPECT_FALSE(core::vault::vaultMissingSecretKey());
}

} // namespace vault_ops_test
