#include "VaultOpsFixture.h"

#include "support/ServerProcess.h"

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <regex>

namespace vault_ops_test {

// Starting the account over and restoring the vault of before, and vaults set aside on a device
// of an account, through the real core against quorvane-sync on loopback. Each vault folder is one
// device of the account.
class StartOverServer : public VaultOps {
protected:
    static constexpr const char *kEmail = "eve@example.com";
    static constexpr const char *kNewPassword = "a new start for this vault";
    static constexpr const char *kFirstDevice = "0123456789abcdef0123456789abcdef";
    static constexpr const char *kSecondDevice = "fedcba9876543210fedcba9876543210";
    static constexpr int64_t kHour = 3'600'000;

    void SetUp() override
    {
        VaultOps::SetUp();
        server = std::make_unique<qvsync::test::ServerProcess>(std::vector<std::string>{
            "--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", (root / "sync.db").string()});
        ASSERT_NE(server->port(), 0) << server->banner();
        address = "http://127.0.0.1:" + std::to_string(server->port());
        std::filesystem::create_directories(root / "second");
    }

    void TearDown() override
    {
        core::vault::vaultWatchStop();
        server.reset();
        VaultOps::TearDown();
    }

    std::string firstPath() const { return (root / "support" / "vault.db").string(); }
    std::string secondPath() const { return (root / "second" / "vault.db").string(); }

    std::string lastCode(const std::string &to = kEmail)
    {
        const auto mails = server->get("/test/v1/outbox?to=" + to).json()["mails"];
        if (mails.empty()) return {};
        std::smatch m;
        const std::string body = mails.back()["body"];
        return std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")) ? m[1].str() : std::string();
    }

    int64_t serverCount(const std::string &sql)
    {
        sqlite3 *db = nullptr;
        int64_t n = -1;
        if (sqlite3_open_v2((root / "sync.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
            sqlite3_busy_timeout(db, 5000);
            sqlite3_stmt *st = nullptr;
            if (sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM " + sql).c_str(), -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW)
                n = sqlite3_column_int64(st, 0);
            sqlite3_finalize(st);
        }
        sqlite3_close(db);
        return n;
    }

    // Every text and blob the server's store holds.
    std::string storedText()
    {
        sqlite3 *db = nullptr;
        std::string all;
        if (sqlite3_open_v2((root / "sync.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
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
        }
        sqlite3_close(db);
        return all;
    }

    // The account made on the vault at `path` with one host, synced. Two accounts of one test
    // start from different made vaults.
    void accountWithHost(const std::string &label, const std::string &email = kEmail, size_t made = 0)
    {
        secretKey = startVault(made).secretKey;
        create({{"host", R"({"label":")" + label + R"(","address":"10.0.0.5","port":22})"}});
        ASSERT_EQ(failureOf(core::vault::accountSendCode(address, email, std::nullopt)), "");
        ASSERT_EQ(
            failureOf(core::vault::accountRegister(address, email, lastCode(email), kPassword, kFirstDevice, "first")),
            "");
        ASSERT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    }

    // The first device's account started over from the second, which signs in to the new vault.
    void startOverOnTheSecondDevice()
    {
        accountWithHost("web");
        awaitTask(core::vault::vaultLock());
        path = secondPath();
        ASSERT_EQ(failureOf(core::vault::accountSendStartOverCode(address, kEmail)), "");
        const std::string code = lastCode();
        const auto recent = awaitTask(core::vault::accountStartOverCheck(address, kEmail, code, std::nullopt));
        ASSERT_TRUE(recent);
        EXPECT_EQ(recent->name, "first");
        newSecretKey = awaitTask(
            core::vault::accountStartOver(address, kEmail, code, std::nullopt, " Eve@Example.com", kNewPassword));
        ASSERT_FALSE(newSecretKey.empty());
        EXPECT_NE(newSecretKey, secretKey);
        ASSERT_EQ(failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kNewPassword, newSecretKey,
                                                      std::nullopt, kSecondDevice, "second", false)),
                  "");
    }

    void open(const std::string &to, const std::string &password, const std::string &key)
    {
        awaitTask(core::vault::vaultLock());
        path = to;
        ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, password, key)), "");
    }

    std::vector<std::string> hostLabels()
    {
        std::vector<std::string> out;
        for (const auto &e : awaitTask(core::vault::entityList("host")))
            out.push_back(nlohmann::json::parse(e.content).value("label", ""));
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<qvsync::test::ServerProcess> server;
    std::string address;
    std::string secretKey;
    std::string newSecretKey;
};

TEST_F(StartOverServer, AWrongCodeIsRefusedAndTheChecksAreLimitedByTheServer)
{
    accountWithHost("web");
    awaitTask(core::vault::vaultLock());
    path = secondPath();
    ASSERT_EQ(failureOf(core::vault::accountSendStartOverCode(address, kEmail)), "");
    const std::string code = lastCode();
    ASSERT_EQ(code.size(), 6u);
    const std::string wrong = code == "000000" ? "000001" : "000000";

    const std::string refused = failureOf(core::vault::accountStartOverCheck(address, kEmail, wrong, std::nullopt));
    EXPECT_EQ(refusalCode(refused), "email_verification_failed") << refused;
    EXPECT_EQ(refusalCode(
                  failureOf(core::vault::accountStartOver(address, kEmail, wrong, std::nullopt, kEmail, kNewPassword))),
              "email_verification_failed");
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountStartOver(address, kEmail, code, std::nullopt,
                                                                  "someone@example.com", kNewPassword))),
              "confirm_mismatch");
    std::string last;
    for (int i = 0; i < 12 && refusalCode(last) != "rate_limited"; ++i)
        last = failureOf(core::vault::accountStartOverCheck(address, kEmail, wrong, std::nullopt));
    EXPECT_EQ(refusalCode(last), "rate_limited") << last;
    EXPECT_NE(last.find("Try again in"), std::string::npos) << last;
    EXPECT_EQ(serverCount("start_overs"), 0);

    // Nothing changed for the account's device.
    open(firstPath(), kPassword, secretKey);
    EXPECT_EQ(failureOf(core::vault::vaultSync()), "");
}

TEST_F(StartOverServer, ADeviceOfTheVaultOfBeforeRestoresItWithinTheWindow)
{
    startOverOnTheSecondDevice();
    EXPECT_TRUE(hostLabels().empty()) << "the new vault starts empty";
    create({{"host", R"({"label":"fresh","address":"10.0.0.9","port":22})"}});
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    const auto seenHere = awaitTask(core::vault::accountStartedOverInfo());
    ASSERT_TRUE(seenHere);
    EXPECT_TRUE(seenHere->restorable);

    // The server holds neither password nor Secret Key, old or new, nor an item in the clear.
    const std::string stored = storedText();
    ASSERT_NE(stored.find(kEmail), std::string::npos) << "the scan reads the tables";
    for (const std::string &secret :
         {std::string(kPassword), std::string(kNewPassword), secretKey, newSecretKey, std::string("10.0.0.9")})
        EXPECT_EQ(stored.find(secret), std::string::npos) << secret;

    // The first device learns of the start-over at its next sync, and stays linked to tell.
    open(firstPath(), kPassword, secretKey);
    const std::string stopped = failureOf(core::vault::vaultSync());
    EXPECT_EQ(refusalCode(stopped), "vault_started_over") << stopped;
    EXPECT_TRUE(core::vault::accountIsLinked());
    const auto info = awaitTask(core::vault::accountStartedOverInfo());
    ASSERT_TRUE(info);
    EXPECT_TRUE(info->restorable);
    EXPECT_EQ(info->restoreUntil - info->startedAt, 72 * kHour);

    ASSERT_EQ(failureOf(core::vault::accountRestoreStartedOver()), "");
    EXPECT_FALSE(awaitTask(core::vault::accountStartedOverInfo()));
    EXPECT_EQ(failureOf(core::vault::vaultSync()), "");
    create({{"host", R"({"label":"after","address":"10.0.0.7","port":22})"}});
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    EXPECT_EQ(hostLabels(), (std::vector<std::string>{"after", "web"}));
    EXPECT_EQ(serverCount("vaults"), 1) << "the new vault is gone with its items";
    EXPECT_EQ(serverCount("items"), 2);

    // The device of the new vault is signed out by the restore.
    open(secondPath(), kNewPassword, newSecretKey);
    const std::string out = failureOf(core::vault::vaultSync());
    EXPECT_EQ(refusalCode(out), "vault_restored") << out;
}

TEST_F(StartOverServer, AfterTheWindowNothingIsRestoredAndTheVaultOfBeforeIsErased)
{
    startOverOnTheSecondDevice();
    ASSERT_EQ(server->post("/test/v1/clock", {{"offset_ms", 72 * kHour + 1}}).status, 200);

    open(firstPath(), kPassword, secretKey);
    const auto info = awaitTask(core::vault::accountStartedOverInfo());
    ASSERT_TRUE(info);
    EXPECT_FALSE(info->restorable);
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountRestoreStartedOver())), "start_over_not_restorable");
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultSync())), "vault_started_over");
    // Only the new, empty vault is left on the server.
    EXPECT_EQ(serverCount("vaults"), 1);
    EXPECT_EQ(serverCount("items"), 0);
    EXPECT_EQ(serverCount("start_overs WHERE auth_verifier IS NOT NULL OR sealed_keyset IS NOT NULL"), 0);
    // What this device holds of the vault of before stays here.
    EXPECT_EQ(hostLabels(), (std::vector<std::string>{"web"}));
}

TEST_F(StartOverServer, AVaultMergedIntoTheAccountsVaultReachesTheOtherDevice)
{
    // The account lives on the second device; the first has a vault of its own.
    path = secondPath();
    accountWithHost("web");
    const std::string accountKey = secretKey;
    awaitTask(core::vault::vaultLock());
    path = firstPath();
    startVault(1);
    create({{"host", R"({"label":"legacy","address":"10.0.0.8","port":22})"}});

    // Signing in sets the vault here aside and writes the account's vault in its place.
    ASSERT_EQ(failureOf(core::vault::accountLoginCheck(localKey, address, kEmail, kPassword, accountKey, std::nullopt,
                                                       kFirstDevice, "first", false)),
              "");
    const std::string asideId = awaitTask(core::vault::vaultSetAsideKeeping(path, localKey, std::nullopt));
    ASSERT_EQ(failureOf(core::vault::accountLoginFinish(path, localKey)), "");
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 1u);
    const auto listed = awaitTask(core::vault::vaultAsideList(path, localKey));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_FALSE(listed[0].account) << "the vault set aside belonged to no account";

    const auto merged = awaitTask(core::vault::vaultMergeAsideWithPassword(path, localKey, asideId, kPassword));
    EXPECT_EQ(merged.merged, 1u);
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u) << "the merged host is sent";
    EXPECT_EQ(hostLabels(), (std::vector<std::string>{"legacy", "web"}));

    open(secondPath(), kPassword, accountKey);
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 1u);
    EXPECT_EQ(hostLabels(), (std::vector<std::string>{"legacy", "web"}));
}

// An account switch on a device: the vault of the account before is set aside, the other
// account's vault written in its place, and the vault of before merged into it by quick unlock.
TEST_F(StartOverServer, AnAccountSwitchMergesTheVaultOfBeforeIntoTheOtherAccount)
{
    const std::string other = "bob@example.com";
    path = secondPath();
    accountWithHost("bobs", other);
    const std::string otherKey = secretKey;
    awaitTask(core::vault::vaultLock());
    path = firstPath();
    accountWithHost("eves", kEmail, 1);
    // This device opens its vault without the password (quick unlock), as the switch needs.
    ASSERT_EQ(failureOf(core::vault::vaultRemember(kPassword)), "");

    ASSERT_EQ(failureOf(core::vault::accountLoginCheck(localKey, address, other, kPassword, otherKey, std::nullopt,
                                                       kFirstDevice, "first", false)),
              "");
    const std::string asideId = awaitTask(core::vault::vaultSetAsideKeeping(path, localKey, std::nullopt));
    ASSERT_EQ(failureOf(core::vault::accountLoginFinish(path, localKey)), "");
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 1u);
    const auto listed = awaitTask(core::vault::vaultAsideList(path, localKey));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].account.value_or(""), kEmail) << "the vault of before is of the other account";

    const auto merged = awaitTask(core::vault::vaultMergeAside(path, localKey, asideId));
    EXPECT_EQ(merged.merged, 1u);
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    EXPECT_EQ(hostLabels(), (std::vector<std::string>{"bobs", "eves"}));
    EXPECT_TRUE(awaitTask(core::vault::vaultAsideList(path, localKey)).empty());
    // The device left the account of before with its vault; it stays in the other one.
    EXPECT_EQ(serverCount("sessions s JOIN accounts a ON a.id = s.account_id WHERE a.email = 'eve@example.com'"), 0);
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(failureOf(core::vault::vaultSync()), "");

    open(secondPath(), kPassword, otherKey);
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 1u);
    EXPECT_EQ(hostLabels(), (std::vector<std::string>{"bobs", "eves"}));
}

// A damaged vault of the account is set aside and the account signed in again: sync brings the
// items back, and deleting the damaged copy leaves the account's link and session alone.
TEST_F(StartOverServer, ADamagedVaultOfTheAccountIsReplacedBySigningInAgain)
{
    accountWithHost("web");
    awaitTask(core::vault::vaultLock());
    awaitTask(core::vault::vaultSetAsideDamaged(path, localKey));
    const auto aside = awaitTask(core::vault::vaultAsideList(path, localKey));
    ASSERT_EQ(aside.size(), 1u);
    const std::string damaged = aside[0].id;
    EXPECT_FALSE(core::vault::accountIsLinked());
    ASSERT_EQ(failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kPassword, secretKey, std::nullopt,
                                                  kFirstDevice, "first", false)),
              "");
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(serverCount("sessions"), 1) << "the session of the damaged copy ended";
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 1u);
    EXPECT_EQ(hostLabels(), (std::vector<std::string>{"web"}));

    awaitTask(core::vault::vaultAsideDelete(path, damaged));
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(serverCount("sessions"), 1);
    EXPECT_EQ(failureOf(core::vault::vaultSync()), "");
}

TEST_F(StartOverServer, AVaultOfAnAccountSetAsideKeepsItsAccountAndSecretKey)
{
    accountWithHost("web");
    const std::string id = awaitTask(core::vault::vaultSetAsideKeeping(path, localKey, std::nullopt));
    EXPECT_FALSE(core::vault::accountIsLinked());
    const auto listed = awaitTask(core::vault::vaultAsideList(path, localKey));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].id, id);
    EXPECT_EQ(listed[0].account.value_or(""), kEmail);
    EXPECT_EQ(awaitTask(core::vault::vaultAsideSecretKey(path, localKey, kEmail)).value_or(""), secretKey);

    // Put back, it is linked again.
    awaitTask(core::vault::vaultAsidePutBack(path, localKey, id));
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(serverCount("sessions"), 1);

    // Deleted for good, it takes its link and its session with it.
    const std::string again = awaitTask(core::vault::vaultSetAsideKeeping(path, localKey, std::nullopt));
    awaitTask(core::vault::vaultAsideDelete(path, again));
    EXPECT_EQ(serverCount("sessions"), 0);
    for (const auto &entry : std::filesystem::directory_iterator(root / "support"))
        EXPECT_FALSE(entry.path().filename().string().starts_with("account-")) << entry.path();
}

} // namespace vault_ops_test
