#include "VaultOpsFixture.h"

#include "support/ServerProcess.h"

#include "core_api/accountcrypto/Totp.h"

#include "core_api/modules/Conflicts.h"

#include <nlohmann/json.hpp>

#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <regex>

namespace vault_ops_test {

namespace {

// Every text and blob of every table of the server's SQLite store, one after the other.
std::string everythingStored(const std::filesystem::path &database)
{
    sqlite3 *db = nullptr;
    std::string all;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        ADD_FAILURE() << "cannot open " << database;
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
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const auto *bytes = static_cast<const char *>(sqlite3_column_blob(st, i));
                if (bytes) all.append(bytes, size_t(sqlite3_column_bytes(st, i))).push_back('\n');
            }
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return all;
}

std::string fileText(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string statusOf(const std::string &line) { return line.substr(0, line.find('|')); }

} // namespace

// The account end to end through the real core against quorvane-sync on loopback: sign-up links
// the open vault, the link outlives the open vault, another device signs in by SRP with the
// password and the Secret Key, and the server holds neither of them.
class AccountServer : public VaultOps {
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

    std::string mailedCode(const std::string &to)
    {
        const auto mails = server->get("/test/v1/outbox?to=" + to).json()["mails"];
        if (mails.empty()) return {};
        std::smatch m;
        const std::string body = mails.back()["body"];
        return std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")) ? m[1].str() : std::string();
    }

    std::string loginCheck(const std::string &password, const std::optional<std::string> &secretKey)
    {
        return failureOf(core::vault::accountLoginCheck(localKey, address, kEmail, password, secretKey, std::nullopt,
                                                        kOtherDevice, "second", false));
    }

    static constexpr const char *kEmail = "ann@example.com";
    static constexpr const char *kThisDevice = "0123456789abcdef0123456789abcdef";
    static constexpr const char *kOtherDevice = "fedcba9876543210fedcba9876543210";
    std::unique_ptr<qvsync::test::ServerProcess> server;
    std::string address;
};

TEST_F(AccountServer, RegisterLinksTheVaultAndAnotherDeviceSignsInWithBothSecrets)
{
    const std::string secretKey = startVault(0).secretKey;
    ASSERT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
    const std::string code = mailedCode(kEmail);
    ASSERT_EQ(code.size(), 6u);

    // Refusals before anything is made: a password the vault does not take, a wrong code.
    const std::string wrongPassword = failureOf(
        core::vault::accountRegister(address, kEmail, code, "not the password", kThisDevice, "first"));
    EXPECT_EQ(refusalCode(wrongPassword), "wrong_vault_password") << wrongPassword;
    const std::string wrongCode = failureOf(core::vault::accountRegister(
        address, kEmail, code == "000000" ? "000001" : "000000", kPassword, kThisDevice, "first"));
    EXPECT_EQ(statusOf(wrongCode), "400") << wrongCode;
    EXPECT_EQ(refusalCode(wrongCode), "email_verification_failed") << wrongCode;
    EXPECT_FALSE(core::vault::accountIsLinked());

    ASSERT_EQ(
        failureOf(core::vault::accountRegister(address, " Ann@Example.com ", code, kPassword, kThisDevice, "first")),
        "");
    EXPECT_TRUE(core::vault::accountIsLinked());
    const std::string again = failureOf(
        core::vault::accountRegister(address, kEmail, code, kPassword, kThisDevice, "first"));
    EXPECT_EQ(refusalCode(again), "already_linked") << again;

    // The link is on disk, not in the open vault: it holds while the vault is locked, and the
    // account's status comes from the server with the kept session.
    awaitTask(core::vault::vaultLock());
    EXPECT_TRUE(core::vault::accountIsLinked());
    const auto status = awaitTask(core::vault::accountStatus());
    EXPECT_EQ(status.email, kEmail);
    EXPECT_EQ(status.field2, "active");
    EXPECT_FALSE(status.twoFactor);
    EXPECT_GT(status.serverTime, 0);

    // Neither the server's tables nor the device's link hold a secret in the clear.
    const std::string stored = everythingStored(root / "sync.db");
    ASSERT_NE(stored.find(kEmail), std::string::npos) << "the scan reads the tables";
    std::string link;
    for (const auto &entry : std::filesystem::directory_iterator(root / "support"))
        if (entry.path().filename().string().starts_with("account-link")) link += fileText(entry.path());
    ASSERT_FALSE(link.empty());
    for (const std::string &secret : {std::string(kPassword), secretKey}) {
        EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
        EXPECT_EQ(link.find(secret), std::string::npos) << secret;
    }
    EXPECT_EQ(link.find(kEmail), std::string::npos) << "the link is sealed";

    // Another device, with a vault folder of its own (and so a Secret Key of another vault).
    path = (root / "second" / "vault.db").string();
    std::filesystem::create_directories(root / "second");
    const std::string otherKey = startVault(1).secretKey;
    EXPECT_FALSE(core::vault::accountIsLinked());
    struct Refusal {
        const char *what;
        std::string password;
        std::optional<std::string> secretKey;
        const char *status;
        const char *code;
    } refusals[] = {
        {"no Secret Key", kPassword, std::nullopt, "0", "secret_key_required"},
        {"not a Secret Key", kPassword, "A3-XYZ", "0", "secret_key_invalid"},
        {"wrong password", "not the password", secretKey, "401", "wrong_login"},
        {"Secret Key of another vault", kPassword, otherKey, "401", "wrong_login"},
    };
    for (const auto &r : refusals) {
        const std::string text = loginCheck(r.password, r.secretKey);
        EXPECT_EQ(statusOf(text), r.status) << r.what << ": " << text;
        EXPECT_EQ(refusalCode(text), r.code) << r.what << ": " << text;
    }
    // The Secret Key as typed, in lower case and with blanks, is the same key.
    std::string typed = secretKey;
    for (char &c : typed) c = char(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(loginCheck(kPassword, " " + typed + " "), "");
    // The checked sign-in is held while this device's own vault is open; it does not overwrite
    // that vault, and once the vault is set aside it writes the account's vault in its place.
    const std::string occupied = failureOf(core::vault::accountLoginFinish(path, localKey));
    EXPECT_EQ(refusalCode(occupied), "vault_exists") << occupied;
    EXPECT_FALSE(core::vault::accountIsLinked());
    awaitTask(core::vault::vaultRemoveFromDevice(path, localKey));
    EXPECT_EQ(failureOf(core::vault::accountLoginFinish(path, localKey)), "");
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(awaitTask(core::vault::accountStatus()).email, kEmail);
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountLoginFinish(path, localKey))), "not_signed_in");

    // Both devices are signed in; this one signs the first out, which can then do nothing more.
    auto devices = awaitTask(core::vault::accountDevices());
    ASSERT_EQ(devices.size(), 2u);
    std::sort(devices.begin(), devices.end(), [](const auto &a, const auto &b) { return a.name < b.name; });
    EXPECT_EQ(devices[0].name, "first");
    EXPECT_FALSE(devices[0].current);
    EXPECT_EQ(devices[1].name, "second");
    EXPECT_TRUE(devices[1].current);
    EXPECT_GT(devices[0].lastSeen, 0);
    const std::string first = devices[0].id;
    struct RemoveRefusal {
        std::string id;
        const char *status;
        const char *code;
    } removeRefusals[] = {
        {devices[1].id, "409", "current_device"},
        {"../account", "0", "invalid_device"},
        {"0123456789abcdef0123456789abcdef", "404", "not_found"},
    };
    for (const auto &r : removeRefusals) {
        const std::string text = failureOf(core::vault::accountRemoveDevice(r.id));
        EXPECT_EQ(statusOf(text), r.status) << r.id << ": " << text;
        EXPECT_EQ(refusalCode(text), r.code) << r.id << ": " << text;
    }
    EXPECT_EQ(failureOf(core::vault::accountRemoveDevice(first)), "");
    devices = awaitTask(core::vault::accountDevices());
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_TRUE(devices[0].current);
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountRemoveDevice(first))), "not_found");
    // The vault written here opens with the account's password and Secret Key, and with nothing else.
    awaitTask(core::vault::vaultLock());
    EXPECT_FALSE(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, otherKey)).empty());
    EXPECT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, secretKey)), "");
    EXPECT_EQ(failureOf(core::vault::accountLogout()), "");
    EXPECT_FALSE(core::vault::accountIsLinked());
    // Set aside after the sign-out, as the app's sign-out does, the vault is still the account's:
    // it is no vault of no account to offer when the account is signed in to again.
    const std::string aside = awaitTask(core::vault::vaultSetAsideKeeping(path, localKey, secretKey), 30000);
    bool listed = false;
    for (const auto &copy : awaitTask(core::vault::vaultAsideList(path, localKey), 30000))
        if (copy.id == aside) {
            listed = true;
            EXPECT_EQ(copy.account.value_or("(none)"), kEmail);
        }
    EXPECT_TRUE(listed);

    // A third device signs in at once, with nothing held in between.
    path = (root / "third" / "vault.db").string();
    std::filesystem::create_directories(root / "third");
    EXPECT_EQ(failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kPassword, secretKey, std::nullopt,
                                                  "00112233445566778899aabbccddeeff", "third", false)),
              "");
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(failureOf(core::vault::accountLoginDrop()), "");

    // Back on the first device, which was signed out from the second: the server refuses its
    // session, which leaves the device signed out by the server (no longer linked), and the wipe
    // order the second device left for it verifies. Signing in again with both secrets takes the
    // vault the account was made with back.
    path = (root / "support" / "vault.db").string();
    awaitTask(core::vault::vaultUnlock(path, localKey, kPassword, secretKey), 30000);
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_FALSE(core::vault::accountSignedOutByServer());
    EXPECT_EQ(awaitTask(core::vault::vaultWipeOrderCheck(path, localKey)), 0) << "only a signed-out device checks";
    const std::string removed = failureOf(core::vault::accountStatus());
    EXPECT_EQ(statusOf(removed), "401") << removed;
    EXPECT_EQ(refusalCode(removed), "unauthorized") << removed;
    EXPECT_FALSE(core::vault::accountIsLinked());
    EXPECT_TRUE(core::vault::accountSignedOutByServer());
    EXPECT_FALSE(core::vault::accountWipeRefused());
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountStatus())), "not_signed_in");
    EXPECT_FALSE(core::vault::vaultSecuredNotice(path));
    EXPECT_EQ(awaitTask(core::vault::vaultWipeOrderCheck(path, localKey)), 1);
    EXPECT_TRUE(core::vault::vaultSecuredNotice(path));
    EXPECT_TRUE(awaitTask(core::vault::vaultFinishWipe(path))) << "the vault is still here to remove";
    core::vault::vaultForgetSecuredNotice(path);
    EXPECT_FALSE(core::vault::vaultSecuredNotice(path));
    EXPECT_FALSE(core::vault::accountSignedOutByServer()) << "the order was taken";
    EXPECT_EQ(failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kPassword, secretKey, std::nullopt,
                                                  kThisDevice, "first", false)),
              "");
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(awaitTask(core::vault::accountStatus()).email, kEmail);
}

// Failed sign-ins are counted per address on the server: after the limit even the right proof
// waits, and the wait reaches the app in the error line.
TEST_F(AccountServer, FailedSignInsRunIntoTheServersLimit)
{
    const std::string secretKey = startVault(0).secretKey;
    ASSERT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
    ASSERT_EQ(
        failureOf(core::vault::accountRegister(address, kEmail, mailedCode(kEmail), kPassword, kThisDevice, "first")),
        "");
    // A vault made where the linked one was removed is not linked.
    awaitTask(core::vault::vaultLock());
    awaitTask(core::vault::vaultRemoveFromDevice(path, localKey));
    EXPECT_FALSE(core::vault::accountIsLinked());
    createVault();
    EXPECT_FALSE(core::vault::accountIsLinked());

    std::string text;
    for (int i = 0; i < 12 && refusalCode(text) != "rate_limited"; ++i)
        text = loginCheck("not the password", secretKey);
    EXPECT_EQ(statusOf(text), "429") << text;
    EXPECT_EQ(refusalCode(text), "rate_limited") << text;
    const std::string right = loginCheck(kPassword, secretKey);
    EXPECT_EQ(refusalCode(right), "rate_limited") << right;
    EXPECT_TRUE(std::regex_search(right, std::regex(R"(\d+ second)"))) << right;
}

// A new password of a linked vault is the account's new password: the server takes the new
// verifier only with a proof of the current password, another device signs in with the new one
// alone, and the vault here opens with it.
TEST_F(AccountServer, ChangingThePasswordOfALinkedVaultChangesTheAccounts)
{
    const std::string secretKey = startVault(0).secretKey;
    ASSERT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
    ASSERT_EQ(
        failureOf(core::vault::accountRegister(address, kEmail, mailedCode(kEmail), kPassword, kThisDevice, "first")),
        "");
    const std::string replacement = "a new and longer passphrase";
    const std::string wrong = failureOf(core::vault::vaultChangePassword("not the password", replacement));
    EXPECT_EQ(refusalCode(wrong), "wrong_vault_password") << wrong;
    ASSERT_EQ(failureOf(core::vault::vaultChangePassword(kPassword, replacement)), "");
    bool changed = false;
    for (const auto &entry : awaitTask(core::vault::accountActivity()).entries)
        changed = changed || (entry.event == "password.changed" && entry.device == "first");
    EXPECT_TRUE(changed);

    awaitTask(core::vault::vaultLock());
    EXPECT_FALSE(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, secretKey)).empty());
    EXPECT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, replacement, secretKey)), "");

    path = (root / "second" / "vault.db").string();
    std::filesystem::create_directories(root / "second");
    startVault(1);
    EXPECT_EQ(refusalCode(loginCheck(kPassword, secretKey)), "wrong_login");
    EXPECT_EQ(loginCheck(replacement, secretKey), "");
    EXPECT_EQ(failureOf(core::vault::accountLoginDrop()), "");
    // The server's store holds no form of either password.
    const std::string stored = everythingStored(root / "sync.db");
    EXPECT_EQ(stored.find(kPassword), std::string::npos);
    EXPECT_EQ(stored.find(replacement), std::string::npos);
}

// A new recovery kit of a linked vault gives the account its new Secret Key: another device signs
// in with the new key and not with the old one. A recovery with the kit would re-key only this
// copy, so it refuses for a linked vault.
TEST_F(AccountServer, ANewKitOfALinkedVaultIsTheAccountsNewSecretKey)
{
    const std::string oldKey = startVault(0).secretKey;
    ASSERT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
    ASSERT_EQ(
        failureOf(core::vault::accountRegister(address, kEmail, mailedCode(kEmail), kPassword, kThisDevice, "first")),
        "");
    EXPECT_EQ(refusalCode(failureOf(core::vault::vaultNewRecoveryKit("not the password"))), "wrong_vault_password");
    const auto kit = awaitTask(core::vault::vaultNewRecoveryKit(kPassword));
    ASSERT_NE(kit.secretKey, oldKey);
    bool regenerated = false;
    for (const auto &entry : awaitTask(core::vault::accountActivity()).entries)
        regenerated = regenerated || entry.event == "recovery_kit.regenerated";
    EXPECT_TRUE(regenerated);
    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, kit.secretKey)), "");

    path = (root / "second" / "vault.db").string();
    std::filesystem::create_directories(root / "second");
    startVault(1);
    EXPECT_EQ(refusalCode(loginCheck(kPassword, oldKey)), "wrong_login");
    EXPECT_EQ(loginCheck(kPassword, kit.secretKey), "");
    EXPECT_EQ(failureOf(core::vault::accountLoginDrop()), "");
}

// Deleting the account closes it at once on every device; the deleting device keeps its vault, the
// others learn it with a notice. A sign-in within 30 days keeps the account only when asked to;
// after that the server has erased it and the address is free.
TEST_F(AccountServer, ADeletedAccountClosesEverywhereAndIsErasedUnlessASignInKeepsIt)
{
    const std::string secretKey = startVault(0).secretKey;
    const std::string firstPath = path;
    ASSERT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
    ASSERT_EQ(
        failureOf(core::vault::accountRegister(address, kEmail, mailedCode(kEmail), kPassword, kThisDevice, "first")),
        "");
    awaitTask(core::vault::vaultLock());
    path = (root / "second" / "vault.db").string();
    std::filesystem::create_directories(root / "second");
    const auto signIn = [&](bool keep) {
        return failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kPassword, secretKey, std::nullopt,
                                                   kOtherDevice, "second", keep));
    };
    ASSERT_EQ(signIn(false), "");

    // The second device deletes the account.
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountDelete("not the password"))), "wrong_vault_password");
    EXPECT_TRUE(core::vault::accountIsLinked());
    ASSERT_EQ(failureOf(core::vault::accountDelete(kPassword)), "");
    EXPECT_FALSE(core::vault::accountIsLinked());
    EXPECT_TRUE(core::vault::accountKeysOfDeleted());
    EXPECT_FALSE(core::vault::accountDeletedNotice(false)) << "no notice for the device that deleted it";

    // The first device learns it on its next request, once.
    awaitTask(core::vault::vaultLock());
    path = firstPath;
    awaitTask(core::vault::vaultUnlock(path, localKey, kPassword, secretKey), 30000);
    EXPECT_TRUE(core::vault::accountIsLinked());
    const std::string deleted = failureOf(core::vault::accountStatus());
    EXPECT_EQ(refusalCode(deleted), "account_deleted") << deleted;
    EXPECT_FALSE(core::vault::accountIsLinked());
    EXPECT_FALSE(core::vault::accountSignedOutByServer());
    EXPECT_TRUE(core::vault::accountKeysOfDeleted());
    EXPECT_TRUE(core::vault::accountDeletedNotice(false));
    EXPECT_TRUE(core::vault::accountDeletedNotice(true));
    EXPECT_FALSE(core::vault::accountDeletedNotice(false));

    // Signing in again is told, and keeps the account when asked to.
    const std::string told = failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kPassword, secretKey,
                                                                 std::nullopt, kThisDevice, "first", false));
    EXPECT_EQ(refusalCode(told), "deletion_scheduled") << told;
    ASSERT_EQ(failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kPassword, secretKey, std::nullopt,
                                                  kThisDevice, "first", true)),
              "");
    EXPECT_EQ(awaitTask(core::vault::accountStatus()).field2, "active");
    EXPECT_FALSE(core::vault::accountKeysOfDeleted());

    // Deleted again and not kept: 30 days later nothing of it is left and the address is free.
    ASSERT_EQ(failureOf(core::vault::accountDelete(kPassword)), "");
    server->post("/test/v1/clock", {{"offset_ms", 31ll * 24 * 3600 * 1000}});
    EXPECT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((root / "sync.db").string().c_str(), &db), SQLITE_OK);
    for (const char *table : {"accounts", "devices", "sessions", "activity", "vaults", "vault_members", "items"}) {
        sqlite3_stmt *count = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, (std::string("SELECT COUNT(*) FROM ") + table).c_str(), -1, &count, nullptr),
                  SQLITE_OK);
        ASSERT_EQ(sqlite3_step(count), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(count, 0), 0) << table;
        sqlite3_finalize(count);
    }
    sqlite3_close(db);
}

// Two-factor authentication: set up with a key for an authenticator app and a code made with it,
// then asked of every sign-in after both secrets; a code is taken once. The other device is
// signed out from here, and the account's activity tells what happened, newest first.
TEST_F(AccountServer, TwoFactorGuardsSignInAndTheActivityTellsWhatHappened)
{
    const std::string secretKey = startVault(0).secretKey;
    ASSERT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
    ASSERT_EQ(
        failureOf(core::vault::accountRegister(address, kEmail, mailedCode(kEmail), kPassword, kThisDevice, "first")),
        "");
    const auto setup = awaitTask(core::vault::accountTotpSetup());
    ASSERT_EQ(setup.setupKey.size(), 32u) << "20 bytes in base32";
    EXPECT_TRUE(setup.field1.starts_with("otpauth://totp/Quorvane:ann%40example.com?secret=" + setup.setupKey))
        << setup.field1;
    std::vector<uint8_t> secret;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : setup.setupKey) {
        buffer = (buffer << 5) | uint32_t(c >= 'A' ? c - 'A' : c - '2' + 26);
        if ((bits += 5) >= 8) secret.push_back(uint8_t(buffer >> (bits -= 8)));
    }
    // Codes by the server's clock, which the test moves on by whole steps.
    const auto serverStep = [&] { return server->get("/api/v1/server").json()["time"].get<int64_t>() / 30'000; };
    const auto codeNow = [&](int64_t ahead = 0) { return qvsync::totp::code(secret, serverStep() + ahead); };
    int64_t offset = 0;
    const auto moveClock = [&](int steps) {
        offset += steps * 30'000;
        server->post("/test/v1/clock", {{"offset_ms", offset}});
    };

    const std::string code = codeNow();
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountTotpChange("not the password", code, true))),
              "wrong_vault_password");
    const std::string wrong = failureOf(
        core::vault::accountTotpChange(kPassword, code == "000000" ? "000001" : "000000", true));
    EXPECT_EQ(refusalCode(wrong), "invalid_totp") << wrong;
    EXPECT_FALSE(awaitTask(core::vault::accountStatus()).twoFactor);
    EXPECT_EQ(failureOf(core::vault::accountTotpChange(kPassword, code.substr(0, 3) + " " + code.substr(3), true)), "");
    EXPECT_TRUE(awaitTask(core::vault::accountStatus()).twoFactor);

    // Another device: both secrets are not enough any more.
    path = (root / "second" / "vault.db").string();
    std::filesystem::create_directories(root / "second");
    startVault(1);
    const auto signInWith = [&](const std::optional<std::string> &totp) {
        return failureOf(core::vault::accountLoginCheck(localKey, address, kEmail, kPassword, secretKey, totp,
                                                        kOtherDevice, "second", false));
    };
    const std::string required = loginCheck(kPassword, secretKey);
    EXPECT_EQ(refusalCode(required), "totp_required") << required;
    EXPECT_EQ(refusalCode(signInWith(code)), "invalid_totp") << "the code that turned it on was taken";
    moveClock(2);
    const std::string taken = codeNow();
    EXPECT_EQ(signInWith(taken), "");
    EXPECT_EQ(refusalCode(signInWith(taken)), "invalid_totp") << "a code signs in once";
    EXPECT_EQ(signInWith(codeNow(1)), "") << "one step ahead is a clock apart";
    awaitTask(core::vault::vaultRemoveFromDevice(path, localKey));
    EXPECT_EQ(failureOf(core::vault::accountLoginFinish(path, localKey)), "");

    // From the second device: the first is signed out, then two-factor is turned off.
    // Each sign-out is proved with the vault password on a fresh challenge.
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountSignOutOthers("not the password"))), "wrong_vault_password");
    EXPECT_EQ(awaitTask(core::vault::accountSignOutOthers(kPassword)), 1u);
    EXPECT_EQ(awaitTask(core::vault::accountSignOutOthers(kPassword)), 0u);
    moveClock(3);
    EXPECT_EQ(failureOf(core::vault::accountTotpChange(kPassword, codeNow(), false)), "");
    EXPECT_FALSE(awaitTask(core::vault::accountStatus()).twoFactor);
    EXPECT_EQ(loginCheck(kPassword, secretKey), "") << "no code is asked any more";
    EXPECT_EQ(failureOf(core::vault::accountLoginDrop()), "");

    const auto activity = awaitTask(core::vault::accountActivity());
    std::vector<std::string> events;
    for (const auto &entry : activity.entries) events.push_back(entry.event + "/" + entry.device);
    const std::vector<std::string> expected = {
        "signin.app/second", "totp.disabled/second", "device.removed/second", "signin.app/second", "totp.failed/second",
        "signin.app/second", "totp.failed/second",   "totp.enabled/first",    "totp.failed/first", "signin.app/first"};
    EXPECT_EQ(events, expected);
    ASSERT_EQ(activity.entries.size(), expected.size());
    EXPECT_EQ(activity.entries[1].risk, "medium");
    EXPECT_EQ(activity.entries[1].signals_, std::vector<std::string>{"2fa_disabled"});
    EXPECT_EQ(activity.entries[2].count, 1);
    EXPECT_GE(activity.entries[0].at, activity.entries.back().at);

    // Back on the first device, signed out from the second: a wipe order that the server altered
    // does not verify, and nothing is deleted.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((root / "sync.db").string().c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE devices SET wipe_order = '{\"issued_at\":1,\"tag\":\""
                           "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=\"}' WHERE wipe_order IS NOT NULL",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
    awaitTask(core::vault::vaultLock());
    path = (root / "support" / "vault.db").string();
    awaitTask(core::vault::vaultUnlock(path, localKey, kPassword, secretKey), 30000);
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountStatus())), "unauthorized");
    EXPECT_TRUE(core::vault::accountSignedOutByServer());
    EXPECT_EQ(awaitTask(core::vault::vaultWipeOrderCheck(path, localKey)), 2);
    EXPECT_TRUE(core::vault::accountWipeRefused());
    EXPECT_FALSE(core::vault::vaultSecuredNotice(path));
    EXPECT_FALSE(awaitTask(core::vault::vaultFinishWipe(path)));
}

// Two devices of one account sync the personal vault through the server: what one writes the
// other reads, an item edited on both is kept twice as a conflict until resolved, and an item
// the server altered (here: the sealed bytes of another item under its id) is reported, not
// taken.
class VaultSyncServer : public AccountServer {
protected:
    void TearDown() override
    {
        core::vault::vaultWatchStop();
        AccountServer::TearDown();
    }

    std::string firstPath() const { return (root / "support" / "vault.db").string(); }
    std::string secondPath() const { return (root / "second" / "vault.db").string(); }

    // Sets up the account on the first device with one host and the second device signed in.
    void twoDevices()
    {
        secretKey = startVault(0).secretKey;
        hostId = create({{"host", R"({"label":"web","address":"10.0.0.5","port":22})"}}).at(0);
        ASSERT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
        ASSERT_EQ(failureOf(core::vault::accountRegister(address, kEmail, mailedCode(kEmail), kPassword, kThisDevice,
                                                         "first")),
                  "");
        const auto pushed = awaitTask(core::vault::vaultSync());
        EXPECT_EQ(pushed.field0, 1u);
        EXPECT_EQ(pushed.received, 0u);
        awaitTask(core::vault::vaultLock());
        std::filesystem::create_directories(root / "second");
        path = secondPath();
        ASSERT_EQ(failureOf(core::vault::accountLogin(path, localKey, address, kEmail, kPassword, secretKey,
                                                      std::nullopt, kOtherDevice, "second", false)),
                  "");
    }

    void switchTo(const std::string &to)
    {
        awaitTask(core::vault::vaultLock());
        path = to;
        ASSERT_EQ(failureOf(core::vault::vaultUnlock(path, localKey, kPassword, secretKey)), "");
    }

    nlohmann::json hostContent(const std::string &id)
    {
        for (const auto &e : awaitTask(core::vault::entityList("host")))
            if (e.id == id) return nlohmann::json::parse(e.content);
        return {};
    }

    void editHost(const std::string &label)
    {
        const auto refusals = awaitTask(core::vault::entityUpdateMany(
            {{hostId, "host", R"({"label":")" + label + R"(","address":"10.0.0.5","port":22})"}}));
        ASSERT_EQ(refusals.size(), 1u);
        EXPECT_FALSE(refusals[0]) << *refusals[0];
    }

    void execServer(const std::string &sql)
    {
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open((root / "sync.db").c_str(), &db), SQLITE_OK);
        sqlite3_busy_timeout(db, 5000);
        char *error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    std::string secretKey;
    std::string hostId;
};

TEST_F(VaultSyncServer, TwoDevicesPushPullAndKeepBothSidesOfAConflict)
{
    twoDevices();
    // The second device takes the host in, under the same id.
    auto summary = awaitTask(core::vault::vaultSync());
    EXPECT_EQ(summary.received, 1u);
    EXPECT_EQ(summary.altered + summary.alteredOther, 0u);
    EXPECT_EQ(hostContent(hostId).value("label", ""), "web");
    // Nothing new the second time, and its own echo is not taken back.
    summary = awaitTask(core::vault::vaultSync());
    EXPECT_EQ(summary.received, 0u);
    EXPECT_EQ(summary.field0, 0u);

    // Both devices edit the host before they sync: the second pushes first and wins the
    // server; the first meets the newer version and keeps both.
    editHost("web (second)");
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    switchTo(firstPath());
    editHost("web (first)");
    summary = awaitTask(core::vault::vaultSync());
    EXPECT_EQ(summary.received, 0u);
    ASSERT_EQ(awaitTask(core::vault::conflictsList()).size(), 1u);
    auto pairs = awaitTask(core::conflicts::conflictPairs());
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].id, hostId);
    EXPECT_EQ(nlohmann::json::parse(pairs[0].mine.json).value("label", ""), "web (first)");
    EXPECT_TRUE(pairs[0].mine.thisDevice);
    EXPECT_EQ(nlohmann::json::parse(pairs[0].other.json).value("label", ""), "web (second)");
    EXPECT_EQ(pairs[0].other.deviceName.value_or(""), "second");
    EXPECT_FALSE(pairs[0].other.thisDevice);
    // Held in conflict, this device's version is not sent over the other.
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 0u);
    EXPECT_EQ(hostContent(hostId).value("label", ""), "web (first)");

    EXPECT_FALSE(failureOf(core::conflicts::conflictResolve(hostId, "mine")).empty());
    EXPECT_EQ(failureOf(core::conflicts::conflictResolve(hostId, "both")), "");
    EXPECT_TRUE(awaitTask(core::vault::conflictsList()).empty());
    // Both versions: this device's on top of the server's, the other's as a new host.
    summary = awaitTask(core::vault::vaultSync());
    EXPECT_EQ(summary.field0, 2u);
    std::vector<std::string> labels;
    for (const auto &e : awaitTask(core::vault::entityList("host")))
        labels.push_back(nlohmann::json::parse(e.content).value("label", ""));
    std::sort(labels.begin(), labels.end());
    EXPECT_EQ(labels, (std::vector<std::string>{"web (first)", "web (second)"}));

    // The second device gets both, and a deletion travels the same way.
    switchTo(secondPath());
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 2u);
    EXPECT_EQ(hostContent(hostId).value("label", ""), "web (first)");
    EXPECT_EQ(awaitTask(core::vault::entityList("host")).size(), 2u);
    awaitTask(core::vault::entityDelete(hostId));
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    switchTo(firstPath());
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 1u);
    EXPECT_TRUE(hostContent(hostId).is_null());
    EXPECT_EQ(awaitTask(core::vault::entityList("host")).size(), 1u);

    // Servers made apart on the two devices for one address, user and port meet as duplicates.
    create({{"host", R"({"label":"cache","address":"10.0.0.9","port":22})"}});
    switchTo(secondPath());
    create({{"host", R"({"label":"cache too","address":"10.0.0.9","port":22})"}});
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    switchTo(firstPath());
    summary = awaitTask(core::vault::vaultSync());
    EXPECT_EQ(summary.received, 1u);
    EXPECT_EQ(summary.field0, 1u);
    const auto duplicates = awaitTask(core::conflicts::duplicatesList());
    ASSERT_EQ(duplicates.size(), 1u);
    EXPECT_EQ(duplicates[0].address, "10.0.0.9");

    // The server holds sealed items only.
    const std::string stored = everythingStored(root / "sync.db");
    for (const std::string &clear : {std::string("web (first)"), std::string("10.0.0.5"), secretKey})
        EXPECT_EQ(stored.find(clear), std::string::npos) << clear;
}

TEST_F(VaultSyncServer, AnItemAlteredOnTheServerIsReportedAndNotTaken)
{
    twoDevices();
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 1u);
    switchTo(firstPath());
    const std::string otherId = create({{"host", R"({"label":"db","address":"10.0.0.6","port":22})"}}).at(0);
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    // The server gives the first host a new version whose bytes are the second host's seal: a
    // valid seal, but of another item.
    execServer("UPDATE vaults SET revision = revision + 1;"
               "UPDATE items SET version = version + 1, revision = (SELECT MAX(revision) FROM vaults), "
               "sealed = (SELECT sealed FROM items WHERE id = '" +
               otherId + "') WHERE id = '" + hostId + "';");
    switchTo(secondPath());
    auto summary = awaitTask(core::vault::vaultSync());
    EXPECT_EQ(summary.altered, 1u);
    EXPECT_EQ(summary.received, 1u) << "the untouched item is taken";
    EXPECT_EQ(hostContent(hostId).value("label", ""), "web");
    EXPECT_EQ(hostContent(otherId).value("label", ""), "db");
    // A flipped byte is altered as well.
    execServer("UPDATE vaults SET revision = revision + 1;"
               "UPDATE items SET version = version + 1, revision = (SELECT MAX(revision) FROM vaults), "
               "sealed = CASE WHEN substr(sealed, 40, 1) = 'A' THEN substr(sealed, 1, 39) || 'B' || substr(sealed, 41) "
               "ELSE substr(sealed, 1, 39) || 'A' || substr(sealed, 41) END WHERE id = '" +
               otherId + "';");
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).altered, 1u);
    EXPECT_EQ(hostContent(otherId).value("label", ""), "db");

    // A server that lost an item refuses a change on the version it once gave out: that item is
    // reported and stays to be sent; the rest of the push is taken.
    execServer("DELETE FROM items WHERE id = '" + hostId + "';");
    editHost("web (lost)");
    create({{"host", R"({"label":"new","address":"10.0.0.7","port":22})"}});
    summary = awaitTask(core::vault::vaultSync());
    EXPECT_EQ(summary.alteredOther, 1u);
    EXPECT_EQ(summary.field0, 1u);
    EXPECT_GE(awaitTask(core::vault::vaultPendingChanges()), 1u);
}

// The watch of the second device hears the server: "reconnected" once the server listens, then
// "vault" when the first device pushes, with no polling in between. Signing out ends it.
TEST_F(VaultSyncServer, TheWatchIsWokenByTheServerWhenAnotherDevicePushes)
{
    twoDevices();
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 1u);
    QObject context;
    std::vector<std::string> words;
    bool ended = false;
    auto stream = core::vault::vaultWatch();
    stream.listen(
        &context, [&](const std::string &word) { words.push_back(word); }, [&](std::exception_ptr) { ended = true; },
        [&] { ended = true; });
    const auto heard = [&](const std::string &word) {
        return std::find(words.begin(), words.end(), word) != words.end();
    };
    ASSERT_TRUE(spinUntil([&] { return heard("reconnected"); })) << "the server did not answer the watch";
    EXPECT_FALSE(heard("vault"));

    // The first device's edit, synced; the watch keeps the second device's session meanwhile.
    switchTo(firstPath());
    editHost("web (edited)");
    words.clear();
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).field0, 1u);
    ASSERT_TRUE(spinUntil([&] { return heard("vault"); })) << "no wake-up from the server";

    switchTo(secondPath());
    EXPECT_EQ(awaitTask(core::vault::vaultSync()).received, 1u);
    EXPECT_EQ(hostContent(hostId).value("label", ""), "web (edited)");
    core::vault::vaultWatchStop();
    EXPECT_TRUE(spinUntil([&] { return ended; }));
}

// The watch is a WebSocket for a signed-in device only: a plain request and an upgrade without
// a live session are refused with the error body.
TEST_F(VaultSyncServer, TheWatchRefusesPlainRequestsAndUnknownSessions)
{
    EXPECT_EQ(server->get("/api/v1/watch").code(), "malformed_request");
    const auto refused = server->raw("GET /api/v1/watch HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                     "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                     "Sec-WebSocket-Version: 13\r\nAuthorization: Bearer " +
                                     std::string(64, '0') + "\r\n\r\n");
    EXPECT_EQ(refused.status, 401) << refused.body;
    EXPECT_EQ(refused.code(), "unauthorized") << refused.body;
}

} // namespace vault_ops_test
