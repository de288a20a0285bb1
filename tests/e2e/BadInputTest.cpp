// Bad input to quorvane-sync on both engines, from a signed-in client: bodies over the limit,
// malformed and oversized pushes, replayed and expired SRP proofs, paths and HTTP versions the
// server does not speak, text a database cannot hold. Each gets a clear refusal, and the
// database shows that nothing was stored.
#include "tests/e2e/DeviceWorld.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Bytes.h"
#include "core_api/accountcrypto/Srp.h"
#include "server/store/Database.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using nlohmann::json;
using namespace qvsync;
using namespace qvsync::test;

constexpr const char *kBadInputPassword = "correct horse battery staple";
constexpr const char *kBadInputSecretKey = "Q1-3K7M2P-9QRSTV-WXYZ01-23456A-BCDEFG";
constexpr const char *kBadInputEmail = "ivo@example.com";

class BadInput : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
        server = qv::e2e::startSyncServer(_store, {}, 2);
        ASSERT_NE(server->port(), 0) << server->banner();
    }

    std::unique_ptr<store::Database> open() const { return qv::e2e::openStore(_store); }
    int64_t count(const std::string &from) const { return open()->one("SELECT COUNT(*) FROM " + from)->integer(0); }
    std::string verifierStored() const { return open()->one("SELECT auth_verifier FROM accounts")->text(0); }

    json authFor(const std::string &password, const std::string &secretKey) const
    {
        const Bytes salt = randomBytes(AuthKdf::kSaltSize);
        const TwoSecretKeys keys = AuthKdf::derive(password, secretKey, kBadInputEmail, salt, KdfParams::light());
        return {
            {"salt", toBase64(salt)},
            {"verifier", toBase64(srp::verifier(keys.srpX))},
            {"kdf", {{"alg", "argon2id13"}, {"ops", KdfParams::light().ops}, {"mem", KdfParams::light().memBytes}}}};
    }

    json registration(const std::string &code) const
    {
        return {{"email", kBadInputEmail},
                {"code", code},
                {"device", {{"token", "00112233445566778899aabbccddeeff"}, {"name", "laptop"}, {"kind", 0}}},
                {"auth", authFor(kBadInputPassword, kBadInputSecretKey)},
                {"keys", {{"public_key", toBase64(randomBytes(32))}, {"sealed_keyset", toBase64(randomBytes(80))}}},
                {"vault", {{"id", "vault-bad-input"}, {"wrapped_key", toBase64(randomBytes(72))}}}};
    }

    std::string mailedCode() const
    {
        const auto mails = server->get(std::string("/test/v1/outbox?to=") + kBadInputEmail).json()["mails"];
        if (mails.empty()) return {};
        std::smatch m;
        const std::string body = mails.back()["body"];
        return std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")) ? m[1].str() : std::string();
    }

    // Signs up; the session token.
    std::string signUp()
    {
        EXPECT_EQ(server->post("/api/v1/signup/code", {{"email", kBadInputEmail}}).status, 200);
        const auto done = server->post("/api/v1/signup/register", registration(mailedCode()));
        EXPECT_EQ(done.status, 200) << done.body;
        return done.json()["session"].value("token", "");
    }

    // A challenge from `start` (signin/start or password/start) and the proof for it.
    struct Proof {
        json answer;
        std::string m1;
    };
    Proof prove(const std::string &startPath, const std::string &token, const std::string &password) const
    {
        const srp::Ephemeral ephemeral = srp::clientEphemeral();
        json body = {{"a", toBase64(ephemeral.publicValue)}};
        if (token.empty()) body["email"] = kBadInputEmail;
        const auto started = server->post(startPath, body, token);
        EXPECT_EQ(started.status, 200) << started.body;
        Proof proof{started.json(), {}};
        const Bytes salt = *fromBase64(proof.answer["salt"].get<std::string>());
        const KdfParams params{proof.answer["kdf"]["ops"], proof.answer["kdf"]["mem"]};
        const TwoSecretKeys keys = AuthKdf::derive(password, kBadInputSecretKey, kBadInputEmail, salt, params);
        const auto session = srp::clientSession(kBadInputEmail, salt, keys.srpX, ephemeral,
                                                *fromBase64(proof.answer["b"].get<std::string>()));
        EXPECT_TRUE(session);
        if (session) proof.m1 = toBase64(session->clientProof);
        return proof;
    }

    static std::string request(const std::string &method, const std::string &target, const std::string &body,
                               const std::string &token, const std::string &version = "HTTP/1.1")
    {
        std::string r = method + " " + target + " " + version + "\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
        if (!token.empty()) r += "Authorization: Bearer " + token + "\r\n";
        if (method == "POST")
            r += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
        return r + "\r\n" + body;
    }

    TestStore _store;
    std::unique_ptr<ServerProcess> server;
};

json pushed(const std::string &id, int64_t base, size_t sealedBytes)
{
    return {{"id", id}, {"base_version", base}, {"sealed", toBase64(randomBytes(sealedBytes))}, {"deleted", false}};
}

TEST_P(BadInput, PushesOverTheLimitsOrMalformedStoreNothing)
{
    const std::string token = signUp();
    ASSERT_EQ(token.size(), 64u);
    const std::string push = "/api/v1/vaults/vault-bad-input/push";
    json tooMany = {{"items", json::array()}};
    for (int i = 0; i < 501; ++i) tooMany["items"].push_back(pushed("item-" + std::to_string(i), 0, 40));
    json mixed = {{"items", {pushed("fine", 0, 40), pushed("too-big", 0, (256 << 10) + 1)}}};
    json notText = {{"items", {pushed("fine", 0, 40)}}};
    notText["items"][0]["sealed"] = 12;
    std::string overLimit = json{{"items", {pushed("huge", 0, 900 << 10)}}}.dump();
    struct Case {
        const char *what;
        std::string request;
        int status;
        const char *code;
    } cases[] = {
        {"a body over 1 MiB", request("POST", push, overLimit, token), 413, "too_large"},
        {"501 items", request("POST", push, tooMany.dump(), token), 400, "malformed_request"},
        {"a sealed item over 256 KiB beside a good one", request("POST", push, mixed.dump(), token), 400,
         "malformed_request"},
        {"sealed bytes that are a number", request("POST", push, notText.dump(), token), 400, "malformed_request"},
        {"not JSON", request("POST", push, R"({"items": [)", token), 400, "malformed_request"},
        {"a JSON string", request("POST", push, R"("items")", token), 400, "malformed_request"},
        {"an item id of 129 characters",
         request("POST", push, json{{"items", {pushed(std::string(129, 'a'), 0, 40)}}}.dump(), token), 400,
         "malformed_request"},
        {"a NUL in an item id",
         request("POST", push, json{{"items", {pushed(std::string("a\0b", 3), 0, 40)}}}.dump(), token), 400,
         "malformed_request"},
    };
    for (const auto &c : cases) {
        const auto r = server->raw(c.request);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.code(), c.code) << c.what;
        EXPECT_FALSE(r.detail().empty()) << c.what;
    }
    EXPECT_EQ(count("items"), 0);
    EXPECT_EQ(open()->one("SELECT revision FROM vaults")->integer(0), 0);
    // The session still works and a good push is taken.
    const auto good = server->post(push, {{"items", {pushed("fine", 0, 40)}}}, token);
    EXPECT_EQ(good.status, 200) << good.body;
    EXPECT_EQ(count("items"), 1);
}

TEST_P(BadInput, ReplayedAndExpiredSrpProofsChangeNothing)
{
    const std::string token = signUp();
    const std::string before = verifierStored();

    // A password change proved once is taken once: its replay, with the same or another new
    // verifier, is refused and the first change stays.
    const Proof change = prove("/api/v1/password/start", token, kBadInputPassword);
    json body = {{"challenge", change.answer["challenge"]},
                 {"m1", change.m1},
                 {"auth", authFor("a new password", kBadInputSecretKey)},
                 {"sealed_keyset", toBase64(randomBytes(80))}};
    ASSERT_EQ(server->post("/api/v1/password/finish", body, token).status, 200);
    const std::string changed = verifierStored();
    EXPECT_NE(changed, before);
    const auto replayed = server->post("/api/v1/password/finish", body, token);
    EXPECT_EQ(replayed.status, 401) << replayed.body;
    EXPECT_EQ(replayed.code(), "invalid_proof");
    body["auth"] = authFor("the thief's password", kBadInputSecretKey);
    EXPECT_EQ(server->post("/api/v1/password/finish", body, token).code(), "invalid_proof");
    EXPECT_EQ(verifierStored(), changed);

    // The spent challenge does not delete the account either.
    const auto deleted = server->post("/api/v1/account/delete",
                                      {{"challenge", change.answer["challenge"]}, {"m1", change.m1}}, token);
    EXPECT_EQ(deleted.code(), "invalid_proof") << deleted.body;
    EXPECT_EQ(count("accounts WHERE state = 'active'"), 1);

    // A sign-in proof after the challenge's five minutes opens no session.
    const int64_t sessions = count("sessions");
    const Proof late = prove("/api/v1/signin/start", "", "a new password");
    ASSERT_EQ(server->post("/test/v1/clock", {{"offset_ms", 6 * 60'000}}).status, 200);
    const auto expired = server->post(
        "/api/v1/signin/finish",
        {{"challenge", late.answer["challenge"]},
         {"m1", late.m1},
         {"device", {{"token", "ffeeddccbbaa99887766554433221100"}, {"name", "late"}, {"kind", 0}}}});
    EXPECT_EQ(expired.status, 401) << expired.body;
    EXPECT_EQ(expired.code(), "invalid_proof");
    EXPECT_EQ(count("sessions"), sessions);
    EXPECT_EQ(count("devices WHERE name = 'late'"), 0);
}

TEST_P(BadInput, OtherProtocolVersionsAndUnstorableTextAreRefused)
{
    const std::string token = signUp();
    const int64_t activity = count("activity");
    struct Case {
        const char *what;
        std::string request;
        int status;
        const char *code;
    } cases[] = {
        {"protocol 2", request("GET", "/api/v2/account", "", token), 404, "not_found"},
        {"protocol 0", request("GET", "/api/v0/account", "", token), 404, "not_found"},
        {"no protocol", request("GET", "/api/account", "", token), 404, "not_found"},
        {"HTTP/2.0 in plain text", request("GET", "/api/v1/account", "", token, "HTTP/2.0"), 400, "malformed_request"},
        {"HTTP/1.9", request("GET", "/api/v1/account", "", token, "HTTP/1.9"), 400, "malformed_request"},
        {"no HTTP version", "GET /api/v1/account\r\n\r\n", 400, "malformed_request"},
    };
    for (const auto &c : cases) {
        const auto r = server->raw(c.request);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.code(), c.code) << c.what << ": " << r.body;
    }

    // Text no database column can hold (a NUL) in a device's name is refused before anything is
    // written, on either engine.
    const Proof proof = prove("/api/v1/signin/start", "", kBadInputPassword);
    const auto nul = server->post(
        "/api/v1/signin/finish",
        {{"challenge", proof.answer["challenge"]},
         {"m1", proof.m1},
         {"device",
          {{"token", "ffeeddccbbaa99887766554433221100"}, {"name", std::string("desk\0top", 8)}, {"kind", 0}}}});
    EXPECT_EQ(nul.status, 400) << nul.body;
    EXPECT_EQ(nul.code(), "malformed_request") << nul.body;
    EXPECT_EQ(count("devices"), 1);
    EXPECT_EQ(count("sessions"), 1);
    EXPECT_EQ(count("activity"), activity);
}

INSTANTIATE_TEST_SUITE_P(Engines, BadInput, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace
