// Starting an account over with a mailed code, and restoring the vault of before within 72 hours,
// against the quorvane-sync process on SQLite and on PostgreSQL, with what the database holds.
#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "core_api/accountcrypto/Totp.h"
#include "server/service/Accounts.h"
#include "server/store/Database.h"
#include "support/Authenticator.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <functional>
#include <regex>
#include <set>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

// Named, so that the test program's other files may share one translation unit with it.
namespace start_over_test {

constexpr const char *kOldPassword = "the old password nobody remembers";
constexpr const char *kOldSecretKey = "Q1-3K7M2P-9QRSTV-WXYZ01-23456A-BCDEFG";
constexpr const char *kNewPassword = "a brand new vault password";
constexpr const char *kNewSecretKey = "Q1-ZZ7M2P-9QRSTV-WXYZ01-23456A-HJKLMN";
constexpr int64_t kHour = 3'600'000;

json deviceJson(const std::string &token, const std::string &name)
{
    return {{"token", token}, {"name", name}, {"kind", 0}};
}

// The account's credentials and a new personal vault, as a device makes them: only the SRP
// verifier and sealed keys leave it.
json credentials(const std::string &email, const std::string &password, const std::string &secretKey,
                 const std::string &vaultId)
{
    const Bytes salt = randomBytes(AuthKdf::kSaltSize);
    const KdfParams params = KdfParams::light();
    const TwoSecretKeys keys = AuthKdf::derive(password, secretKey, email, salt, params);
    return {{"auth",
             {{"salt", toBase64(salt)},
              {"verifier", toBase64(srp::verifier(keys.srpX))},
              {"kdf", {{"alg", "argon2id13"}, {"ops", params.ops}, {"mem", params.memBytes}}}}},
            {"keys", {{"public_key", toBase64(randomBytes(32))}, {"sealed_keyset", toBase64(randomBytes(80))}}},
            {"vault", {{"id", vaultId}, {"wrapped_key", toBase64(randomBytes(72))}}}};
}

struct Client {
    const ServerProcess &server;

    std::string lastCode(const std::string &email) const
    {
        const auto mails = server.get("/test/v1/outbox?to=" + email).json()["mails"];
        if (mails.empty()) return {};
        std::smatch m;
        const std::string body = mails.back()["body"];
        return std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")) ? m[1].str() : std::string();
    }

    // Sign-up of the laptop; the session token and the personal vault's id.
    std::pair<std::string, std::string> signUp(const std::string &email) const
    {
        EXPECT_EQ(server.post("/api/v1/signup/code", {{"email", email}}).status, 200);
        json body = credentials(email, kOldPassword, kOldSecretKey, "vault-" + toHex(randomBytes(8)));
        body["email"] = email;
        body["code"] = lastCode(email);
        body["device"] = deviceJson("0123456789abcdef0123456789abcdef", "laptop");
        const auto done = server.post("/api/v1/signup/register", body);
        EXPECT_EQ(done.status, 200) << done.body;
        return {done.json()["session"].value("token", ""), body["vault"]["id"]};
    }

    Reply signIn(const std::string &email, const std::string &password, const std::string &secretKey,
                 const std::string &deviceToken, const std::string &deviceName) const
    {
        const srp::Ephemeral ephemeral = srp::clientEphemeral();
        const auto started = server.post("/api/v1/signin/start",
                                         {{"email", email}, {"a", toBase64(ephemeral.publicValue)}});
        EXPECT_EQ(started.status, 200) << started.body;
        const json s = started.json();
        const Bytes salt = *fromBase64(s["salt"].get<std::string>());
        const TwoSecretKeys keys = AuthKdf::derive(password, secretKey, email, salt,
                                                   KdfParams{s["kdf"]["ops"], s["kdf"]["mem"]});
        const auto session = srp::clientSession(email, salt, keys.srpX, ephemeral,
                                                *fromBase64(s["b"].get<std::string>()));
        return server.post("/api/v1/signin/finish",
                           {{"challenge", s["challenge"]},
                            {"m1", toBase64(session->clientProof)},
                            {"device", deviceJson(deviceToken, deviceName)}});
    }

    json startOverBody(const std::string &email, const std::string &code, const std::string &vaultId) const
    {
        json body = credentials(email, kNewPassword, kNewSecretKey, vaultId);
        body["email"] = email;
        body["code"] = code;
        body["confirm"] = email;
        return body;
    }
};

class StartOverServerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
        std::vector<std::string> args{"--listen", "127.0.0.1:0", "--threads", "2", "--test-mode"};
        std::map<std::string, std::string> env;
        if (GetParam() == Engine::Postgres) {
            env["QUORVANE_SYNC_POSTGRES"] = _store.conninfo;
            env["QUORVANE_SYNC_KEYS"] = _store.keysPath;
        } else {
            args.insert(args.end(), {"--data", _store.sqlitePath});
        }
        _server = std::make_unique<ServerProcess>(args, env);
        ASSERT_NE(_server->port(), 0) << _server->banner();
    }

    std::unique_ptr<store::Database> open() const
    {
        return GetParam() == Engine::Postgres ? store::openPostgres(_store.conninfo)
                                              : store::openSqlite(_store.sqlitePath);
    }
    int64_t count(const std::string &sql, std::vector<store::Value> params = {}) const
    {
        return open()->one("SELECT COUNT(*) FROM " + sql, params)->integer(0);
    }
    std::string everything() const
    {
        auto db = open();
        const auto tables = GetParam() == Engine::Postgres
            ? db->query("SELECT tablename FROM pg_tables WHERE schemaname = 'public'")
            : db->query("SELECT name FROM sqlite_master WHERE type = 'table'");
        std::string all;
        for (const auto &t : tables)
            for (const auto &row : db->query("SELECT * FROM " + t.text(0)))
                for (size_t i = 0; i < row.size(); ++i) all += row.optText(i).value_or("") + "\n";
        return all;
    }
    void pushOne(const std::string &vault, const std::string &token, const std::string &id) const
    {
        const auto pushed = _server->post(
            "/api/v1/vaults/" + vault + "/push",
            {{"items", {{{"id", id}, {"base_version", 0}, {"sealed", toBase64(randomBytes(60))}, {"deleted", false}}}}},
            token);
        ASSERT_EQ(pushed.status, 200) << pushed.body;
    }
    // Starts the account over from a new device; the new vault's id.
    std::string startOver(const Client &client, const std::string &email) const
    {
        EXPECT_EQ(_server->post("/api/v1/startover/code", {{"email", email}}).status, 200);
        const std::string vault = "vault-" + toHex(randomBytes(8));
        const auto done = _server->post("/api/v1/startover/finish",
                                        client.startOverBody(email, client.lastCode(email), vault));
        EXPECT_EQ(done.status, 200) << done.body;
        return vault;
    }

    TestStore _store;
    std::unique_ptr<ServerProcess> _server;
};

TEST_P(StartOverServerTest, StartingOverSignsEveryDeviceOutAndARestoreBringsTheVaultOfBeforeBack)
{
    Client client{*_server};
    const std::string email = "ada@example.com";
    const auto [laptop, oldVault] = client.signUp(email);
    const auto desktopIn = client.signIn(email, kOldPassword, kOldSecretKey, "fedcba9876543210", "desktop");
    ASSERT_EQ(desktopIn.status, 200) << desktopIn.body;
    const std::string desktop = desktopIn.json()["session"]["token"];
    pushOne(oldVault, laptop, "server-1");
    pushOne(oldVault, laptop, "server-2");
    ASSERT_EQ(_server->get("/api/v1/devices", desktop).status, 200); // seen last

    ASSERT_EQ(_server->post("/api/v1/startover/code", {{"email", email}}).status, 200);
    const std::string code = client.lastCode(email);
    ASSERT_EQ(code.size(), 6u);
    const std::string wrongCode = code == "000000" ? "000001" : "000000";
    EXPECT_EQ(_server->post("/api/v1/startover/check", {{"email", email}, {"code", wrongCode}}).code(),
              "email_verification_failed");
    // The check names the device seen last, which could approve this one instead.
    const auto checked = _server->post("/api/v1/startover/check", {{"email", email}, {"code", code}});
    ASSERT_EQ(checked.status, 200) << checked.body;
    EXPECT_EQ(checked.json()["recent_device"]["name"], "desktop");

    const std::string newVault = "vault-" + toHex(randomBytes(8));
    json mismatched = client.startOverBody(email, code, newVault);
    mismatched["confirm"] = "someone@example.com";
    EXPECT_EQ(_server->post("/api/v1/startover/finish", mismatched).code(), "confirm_mismatch");
    EXPECT_EQ(_server->get("/api/v1/vaults", laptop).status, 200) << "a refused start-over changed nothing";

    const auto done = _server->post("/api/v1/startover/finish", client.startOverBody(email, code, newVault));
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(done.json()["restore_until"].get<int64_t>() - done.json()["started_at"].get<int64_t>(), 72 * kHour);
    // The code is spent.
    EXPECT_EQ(_server->post("/api/v1/startover/finish", client.startOverBody(email, code, "vault-x")).code(),
              "email_verification_failed");

    // The devices of before only learn that the account started over, and when.
    for (const std::string &token : {laptop, desktop}) {
        const auto refused = _server->get("/api/v1/vaults", token);
        EXPECT_EQ(refused.status, 409);
        EXPECT_EQ(refused.code(), "vault_started_over");
    }
    const auto info = _server->get("/api/v1/startover", laptop).json()["start_over"];
    EXPECT_TRUE(info["restorable"]);
    EXPECT_EQ(info["started_at"], done.json()["started_at"]);
    EXPECT_EQ(client.signIn(email, kOldPassword, kOldSecretKey, "aa", "laptop").code(), "wrong_login");

    // The new credentials sign in to the new, empty vault alone.
    const auto phoneIn = client.signIn(email, kNewPassword, kNewSecretKey, "0a0a", "phone");
    ASSERT_EQ(phoneIn.status, 200) << phoneIn.body;
    const std::string phone = phoneIn.json()["session"]["token"];
    ASSERT_EQ(phoneIn.json()["vaults"].size(), 1u);
    EXPECT_EQ(phoneIn.json()["vaults"][0]["id"], newVault);
    EXPECT_EQ(_server->get("/api/v1/vaults/" + oldVault + "/pull", phone).code(), "not_found");
    EXPECT_TRUE(_server->get("/api/v1/startover", phone).json()["start_over"]["restorable"]);
    pushOne(newVault, phone, "new-1");
    // Only a device that holds the vault of before can bring it back.
    EXPECT_EQ(_server->post("/api/v1/startover/restore", json::object(), phone).code(), "not_previous_vault");
    EXPECT_EQ(count("items WHERE vault_id = $1", {oldVault}), 2) << "the vault of before is kept";

    const auto restored = _server->post("/api/v1/startover/restore", json::object(), desktop);
    ASSERT_EQ(restored.status, 200) << restored.body;
    for (const std::string &token : {laptop, desktop}) {
        const auto vaults = _server->get("/api/v1/vaults", token);
        ASSERT_EQ(vaults.status, 200) << vaults.body;
        ASSERT_EQ(vaults.json()["vaults"].size(), 1u);
        EXPECT_EQ(vaults.json()["vaults"][0]["id"], oldVault);
    }
    EXPECT_EQ(_server->get("/api/v1/vaults/" + oldVault + "/pull", laptop).json()["items"].size(), 2u);
    const auto phoneOut = _server->get("/api/v1/vaults", phone);
    EXPECT_EQ(phoneOut.status, 401);
    EXPECT_EQ(phoneOut.code(), "vault_restored");
    EXPECT_TRUE(_server->get("/api/v1/startover", laptop).json()["start_over"].is_null());
    EXPECT_EQ(client.signIn(email, kNewPassword, kNewSecretKey, "0a0a", "phone").code(), "wrong_login");
    EXPECT_EQ(client.signIn(email, kOldPassword, kOldSecretKey, "0b0b", "tablet").status, 200);
    EXPECT_EQ(count("vaults WHERE id = $1", {newVault}), 0);
    EXPECT_EQ(count("items WHERE vault_id = $1", {newVault}), 0);
    EXPECT_EQ(_server->post("/api/v1/startover/restore", json::object(), laptop).code(), "start_over_not_restorable");

    const auto activity = _server->get("/api/v1/activity", laptop).json()["entries"];
    std::set<std::string> events;
    for (const auto &e : activity) events.insert(e["event"].get<std::string>());
    EXPECT_TRUE(events.count("vault.started_over"));
    EXPECT_TRUE(events.count("vault.restored"));

    const std::string all = everything();
    for (const std::string &secret :
         {std::string(kOldPassword), std::string(kNewPassword), std::string(kOldSecretKey), std::string(kNewSecretKey)})
        EXPECT_EQ(all.find(secret), std::string::npos) << "found in the database: " << secret;
}

TEST_P(StartOverServerTest, AfterSeventyTwoHoursTheVaultOfBeforeIsErasedAndCannotBeRestored)
{
    Client client{*_server};
    const std::string email = "bo@example.com";
    const auto [laptop, oldVault] = client.signUp(email);
    pushOne(oldVault, laptop, "server-1");
    const std::string newVault = startOver(client, email);

    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 71 * kHour}}).status, 200);
    EXPECT_TRUE(_server->get("/api/v1/startover", laptop).json()["start_over"]["restorable"]);
    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 72 * kHour + 1}}).status, 200);
    const auto info = _server->get("/api/v1/startover", laptop);
    ASSERT_EQ(info.status, 200) << info.body;
    EXPECT_FALSE(info.json()["start_over"]["restorable"]);
    EXPECT_EQ(_server->post("/api/v1/startover/restore", json::object(), laptop).code(), "start_over_not_restorable");
    EXPECT_EQ(_server->get("/api/v1/vaults", laptop).code(), "vault_started_over");

    // Nothing of before is left: not the vault, its items or membership, nor the credentials.
    EXPECT_EQ(count("vaults WHERE id = $1", {oldVault}), 0);
    EXPECT_EQ(count("items WHERE vault_id = $1", {oldVault}), 0);
    EXPECT_EQ(count("vault_members WHERE vault_id = $1", {oldVault}), 0);
    EXPECT_EQ(count("start_overs WHERE auth_verifier IS NOT NULL OR sealed_keyset IS NOT NULL "
                    "OR wrapped_key IS NOT NULL"),
              0);
    EXPECT_EQ(count("vaults WHERE id = $1", {newVault}), 1);
    EXPECT_EQ(client.signIn(email, kNewPassword, kNewSecretKey, "0a0a", "phone").status, 200);
}

// A removed device (the stolen laptop) cannot undo the owner's start-over: the start-over did not
// end its session, so it neither learns of the start-over nor restores; it still fetches its wipe
// order. The owner's desktop, signed out by the start-over, may restore.
TEST_P(StartOverServerTest, ARemovedDeviceCannotRestoreTheVaultOfBefore)
{
    Client client{*_server};
    const std::string email = "jo@example.com";
    const auto [laptop, oldVault] = client.signUp(email);
    const auto desktopIn = client.signIn(email, kOldPassword, kOldSecretKey, "fedcba9876543210", "desktop");
    ASSERT_EQ(desktopIn.status, 200) << desktopIn.body;
    const std::string desktop = desktopIn.json()["session"]["token"];
    std::string laptopId;
    const json listed = _server->get("/api/v1/devices", desktop).json();
    for (const auto &d : listed["devices"])
        if (d["name"] == "laptop") laptopId = d["id"];
    ASSERT_FALSE(laptopId.empty());
    const json order = {{"issued_at", 1234}, {"tag", toBase64(Bytes(32, 7))}};
    ASSERT_EQ(_server->post("/api/v1/devices/" + laptopId + "/remove", {{"wipe_order", order}}, desktop).status, 200);
    ASSERT_EQ(_server->get("/api/v1/vaults", laptop).code(), "unauthorized");

    const std::string newVault = startOver(client, email);
    const auto phoneIn = client.signIn(email, kNewPassword, kNewSecretKey, "0a0a", "phone");
    ASSERT_EQ(phoneIn.status, 200) << phoneIn.body;
    const std::string phone = phoneIn.json()["session"]["token"];
    pushOne(newVault, phone, "new-1");

    EXPECT_EQ(_server->get("/api/v1/startover", laptop).code(), "unauthorized");
    EXPECT_EQ(_server->post("/api/v1/startover/restore", json::object(), laptop).code(), "unauthorized");
    EXPECT_EQ(_server->get("/api/v1/vaults", laptop).code(), "unauthorized");
    const auto wipe = _server->get("/api/v1/wipe-order", laptop);
    ASSERT_EQ(wipe.status, 200) << wipe.body;
    EXPECT_EQ(wipe.json()["wipe_order"], order);

    // Nothing of the owner's new vault moved.
    EXPECT_EQ(_server->get("/api/v1/vaults", phone).json()["vaults"][0]["id"], newVault);
    EXPECT_EQ(count("items WHERE vault_id = $1", {newVault}), 1);
    EXPECT_EQ(client.signIn(email, kNewPassword, kNewSecretKey, "0b0b", "tablet").status, 200);
    EXPECT_EQ(client.signIn(email, kOldPassword, kOldSecretKey, "0c0c", "tablet").code(), "wrong_login");

    // The owner's own device of before still may; the removed laptop stays removed after it.
    EXPECT_TRUE(_server->get("/api/v1/startover", desktop).json()["start_over"]["restorable"]);
    ASSERT_EQ(_server->post("/api/v1/startover/restore", json::object(), desktop).status, 200);
    EXPECT_EQ(_server->get("/api/v1/vaults", desktop).json()["vaults"][0]["id"], oldVault);
    EXPECT_EQ(_server->get("/api/v1/vaults", laptop).code(), "unauthorized");
    EXPECT_EQ(_server->get("/api/v1/wipe-order", laptop).json()["wipe_order"], order);
}

// Starting over again within the window drops the vault made in between and keeps the first one
// to restore; the devices of the vault in between cannot restore it.
TEST_P(StartOverServerTest, StartingOverAgainKeepsTheVaultOfBeforeToRestore)
{
    Client client{*_server};
    const std::string email = "fi@example.com";
    const auto [laptop, oldVault] = client.signUp(email);
    pushOne(oldVault, laptop, "server-1");
    const std::string between = startOver(client, email);
    const auto phoneIn = client.signIn(email, kNewPassword, kNewSecretKey, "0a0a", "phone");
    ASSERT_EQ(phoneIn.status, 200) << phoneIn.body;
    const std::string phone = phoneIn.json()["session"]["token"];
    pushOne(between, phone, "between-1");
    const auto firstUntil = _server->get("/api/v1/startover", laptop).json()["start_over"]["restore_until"];

    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", kHour}}).status, 200);
    const std::string last = startOver(client, email);
    EXPECT_EQ(count("vaults WHERE id = $1", {between}), 0);
    EXPECT_EQ(count("items WHERE vault_id = $1", {between}), 0);
    EXPECT_EQ(_server->get("/api/v1/vaults", phone).code(), "vault_started_over");
    EXPECT_EQ(_server->post("/api/v1/startover/restore", json::object(), phone).code(), "vault_started_over");
    const auto info = _server->get("/api/v1/startover", laptop).json()["start_over"];
    EXPECT_EQ(info["restore_until"], firstUntil);
    EXPECT_TRUE(info["restorable"]);

    ASSERT_EQ(_server->post("/api/v1/startover/restore", json::object(), laptop).status, 200);
    EXPECT_EQ(_server->get("/api/v1/vaults", laptop).json()["vaults"][0]["id"], oldVault);
    EXPECT_EQ(_server->get("/api/v1/vaults", phone).code(), "vault_restored");
    EXPECT_EQ(count("vaults WHERE id = $1", {last}), 0);
    EXPECT_EQ(count("items WHERE vault_id = $1", {oldVault}), 1);
}

// Starting over leaves the shared vaults of others (a restore comes back to them), and an owner
// of a shared vault that others are members of cannot start over.
TEST_P(StartOverServerTest, SharedVaultsAreLeftAndAnOwnerOfOneWithMembersIsRefused)
{
    Client client{*_server};
    const std::string email = "gu@example.com";
    const auto [laptop, oldVault] = client.signUp(email);
    {
        auto db = open();
        const auto idOf = [&](const std::string &address) {
            return db->one("SELECT id FROM accounts WHERE email = $1", {address})->text(0);
        };
        const std::string gu = idOf(email);
        EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", "ha@example.com"}}).status, 200);
        json other = credentials("ha@example.com", kOldPassword, kOldSecretKey, "vault-ha");
        other["email"] = "ha@example.com";
        other["code"] = client.lastCode("ha@example.com");
        other["device"] = deviceJson("0c0c", "other");
        ASSERT_EQ(_server->post("/api/v1/signup/register", other).status, 200);
        const std::string ha = idOf("ha@example.com");
        for (const auto &[vault, owner] : {std::pair{"shared-of-ha", ha}, std::pair{"team-of-gu", gu}}) {
            db->execute("INSERT INTO vaults (id, kind, owner_account, created_at, revision) VALUES ($1, 'shared', $2, "
                        "0, 0)",
                        {std::string(vault), owner});
            for (const std::string &member : {ha, gu})
                db->execute("INSERT INTO vault_members (vault_id, account_id, role, wrapped_key, key_version) "
                            "VALUES ($1, $2, $3, 'a2V5', 1)",
                            {std::string(vault), member, std::string(member == owner ? "owner" : "member")});
        }
    }
    ASSERT_EQ(_server->post("/api/v1/startover/code", {{"email", email}}).status, 200);
    const std::string code = client.lastCode(email);
    EXPECT_EQ(_server->post("/api/v1/startover/check", {{"email", email}, {"code", code}}).code(),
              "team_owner_start_over");
    EXPECT_EQ(_server->post("/api/v1/startover/finish", client.startOverBody(email, code, "vault-x")).code(),
              "team_owner_start_over");
    EXPECT_EQ(count("start_overs"), 0);

    open()->execute("DELETE FROM vaults WHERE id = 'team-of-gu'");
    const auto done = _server->post("/api/v1/startover/finish", client.startOverBody(email, code, "vault-new"));
    ASSERT_EQ(done.status, 200) << done.body;
    const auto phone = client.signIn(email, kNewPassword, kNewSecretKey, "0a0a", "phone");
    ASSERT_EQ(phone.status, 200) << phone.body;
    ASSERT_EQ(phone.json()["vaults"].size(), 1u);
    EXPECT_EQ(phone.json()["vaults"][0]["id"], "vault-new");

    ASSERT_EQ(_server->post("/api/v1/startover/restore", json::object(), laptop).status, 200);
    const auto listed = _server->get("/api/v1/vaults", laptop);
    ASSERT_EQ(listed.status, 200) << listed.body;
    const json answer = listed.json();
    std::set<std::string> vaults;
    for (const auto &v : answer["vaults"]) vaults.insert(v["id"].get<std::string>());
    EXPECT_EQ(vaults, (std::set<std::string>{oldVault, "shared-of-ha"}));
}

TEST_P(StartOverServerTest, WrongCodesAreLimitedAndBadRequestsStoreNothing)
{
    Client client{*_server};
    const std::string email = "cy@example.com";
    const auto [laptop, oldVault] = client.signUp(email);

    // No mail and the same answer for an address without an account.
    EXPECT_EQ(_server->post("/api/v1/startover/code", {{"email", "nobody@example.com"}}).status, 200);
    EXPECT_TRUE(_server->get("/test/v1/outbox?to=nobody@example.com").json()["mails"].empty());

    ASSERT_EQ(_server->post("/api/v1/startover/code", {{"email", email}}).status, 200);
    const std::string code = client.lastCode(email);
    const std::string vault = "vault-" + toHex(randomBytes(8));

    // Bad requests: refused before anything is stored, and the code still works.
    struct Case {
        const char *what;
        std::function<void(json &)> spoil;
        const char *code;
    };
    const Case cases[] = {
        {"a verifier of the wrong size", [](json &b) { b["auth"]["verifier"] = toBase64(randomBytes(12)); },
         "malformed_request"},
        {"no vault", [](json &b) { b.erase("vault"); }, "malformed_request"},
        {"a cheap derivation", [](json &b) { b["auth"]["kdf"]["ops"] = 0; }, "malformed_request"},
        {"a code of letters", [](json &b) { b["code"] = "abcdefg"; }, "malformed_request"},
        {"an escrow that is not one", [](json &b) { b["keys"]["recovery_escrow"] = toBase64(randomBytes(200)); },
         "malformed_request"},
        {"not the address", [](json &b) { b["confirm"] = "not an address"; }, "confirm_mismatch"},
    };
    for (const auto &c : cases) {
        json body = client.startOverBody(email, code, vault);
        c.spoil(body);
        const auto refused = _server->post("/api/v1/startover/finish", body);
        EXPECT_EQ(refused.code(), c.code) << c.what << ": " << refused.body;
    }
    EXPECT_EQ(count("start_overs"), 0);
    EXPECT_EQ(count("vaults WHERE id = $1", {vault}), 0);
    EXPECT_EQ(_server->get("/api/v1/vaults", laptop).status, 200);

    // Five wrong codes spend the code; the checks are limited by the server.
    const std::string wrongCode = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(_server->post("/api/v1/startover/check", {{"email", email}, {"code", wrongCode}}).code(),
                  "email_verification_failed");
    EXPECT_EQ(_server->post("/api/v1/startover/finish", client.startOverBody(email, code, vault)).code(),
              "email_verification_failed");
    std::string last;
    for (int i = 0; i < 6 && last != "rate_limited"; ++i)
        last = _server->post("/api/v1/startover/check", {{"email", email}, {"code", wrongCode}}).code();
    EXPECT_EQ(last, "rate_limited");
    EXPECT_EQ(count("start_overs"), 0);
    EXPECT_EQ(_server->get("/api/v1/vaults", laptop).status, 200);

    // Codes are mailed at most five times an hour.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(_server->post("/api/v1/startover/code", {{"email", email}}).status, 200);
    const auto limited = _server->post("/api/v1/startover/code", {{"email", email}});
    EXPECT_EQ(limited.status, 429);
    EXPECT_NE(limited.detail().find("Try again in"), std::string::npos);
}

TEST_P(StartOverServerTest, WithTwoFactorOnTheAuthenticatorCodeIsAskedAndTakenOnce)
{
    Client client{*_server};
    const std::string email = "di@example.com";
    const auto [laptop, oldVault] = client.signUp(email);
    const Bytes secret = fromBase32(_server->post("/api/v1/totp/setup", json::object(), laptop).json()["setup_key"]);
    ASSERT_EQ(secret.size(), totp::kSecretSize);
    const auto codeAt = [&](int64_t offset) { return totp::code(secret, (wallClockMs() + offset) / totp::kStepMs); };
    json on = {{"enable", true}, {"code", codeAt(0)}};
    on.update(qvsync::test::Client{*_server}.freshProof(laptop, email, kOldPassword, kOldSecretKey));
    ASSERT_EQ(_server->post("/api/v1/totp/change", on, laptop).status, 200);

    ASSERT_EQ(_server->post("/api/v1/startover/code", {{"email", email}}).status, 200);
    const std::string code = client.lastCode(email);
    EXPECT_EQ(_server->post("/api/v1/startover/check", {{"email", email}, {"code", code}}).code(), "totp_required");
    const std::string wrongTotp = codeAt(0) == "000000" ? "000001" : "000000";
    EXPECT_EQ(_server->post("/api/v1/startover/check", {{"email", email}, {"code", code}, {"totp", wrongTotp}}).code(),
              "invalid_totp");
    json body = client.startOverBody(email, code, "vault-" + toHex(randomBytes(8)));
    EXPECT_EQ(_server->post("/api/v1/startover/finish", body).code(), "totp_required");

    // The code that turned two-factor on was taken; a later one starts over, once.
    constexpr int64_t kLater = 3 * totp::kStepMs;
    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", kLater}}).status, 200);
    body["totp"] = codeAt(kLater);
    const auto done = _server->post("/api/v1/startover/finish", body);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(_server->get("/api/v1/vaults", laptop).code(), "vault_started_over");
    // Two-factor stays on for the account started over.
    const auto phoneIn = client.signIn(email, kNewPassword, kNewSecretKey, "0a0a", "phone");
    EXPECT_EQ(phoneIn.code(), "totp_required");
}

INSTANTIATE_TEST_SUITE_P(Engines, StartOverServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace start_over_test
