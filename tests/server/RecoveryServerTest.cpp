// Recovery with the kit against quorvane-sync as a process on loopback, on SQLite and on
// PostgreSQL: the escrow the server cannot open, the mailed code, the proof only the kit gives,
// replays, limits, and what the database holds afterwards.
#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/RecoveryEscrow.h"
#include "core_api/accountcrypto/Srp.h"
#include "server/store/Database.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <regex>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace recovery_server_test {

constexpr const char *kPassword = "correct horse battery staple";
constexpr const char *kNewPassword = "a brand new passphrase";
constexpr const char *kSecretKey = "Q1-3K7M2P-9QRSTV-WXYZ01-23456A-BCDEFG";
constexpr const char *kNewSecretKey = "Q1-7ZZZ2P-9QRSTV-WXYZ01-23456A-HJKMNP";
constexpr const char *kRecoveryCode = "ABCD-EFGH-JKMN-PQRS-TVWX-YZ01-2345-6789";
constexpr const char *kNewRecoveryCode = "9876-5432-10ZY-XWVT-SRQP-NMKJ-HGFE-DCBA";

json deviceJson(const std::string &token, const std::string &name)
{
    return {{"token", token}, {"name", name}, {"kind", 0}};
}

// The new credentials a recovering client sends, and the keys behind them.
struct Credentials {
    Bytes salt;
    Bytes verifier;
    Bytes sealedKeyset;
    Bytes escrow;
    json auth() const
    {
        const KdfParams light = KdfParams::light();
        return {{"salt", toBase64(salt)},
                {"verifier", toBase64(verifier)},
                {"kdf", {{"alg", "argon2id13"}, {"ops", light.ops}, {"mem", light.memBytes}}}};
    }
    Bytes digest() const
    {
        const KdfParams light = KdfParams::light();
        return recovery::credentialsDigest(salt, verifier, light.ops, light.memBytes, sealedKeyset, escrow);
    }
};

Bytes sealUnder(const Bytes &key, const Bytes &plain)
{
    Bytes sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(sealed.data() + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(), sealed.data(),
                          key.data());
    return sealed;
}

Credentials credentials(const std::string &email, const std::string &password, const std::string &secretKey,
                        const std::string &recoveryCode, const Bytes &privateKey)
{
    Credentials c;
    c.salt = randomBytes(AuthKdf::kSaltSize);
    const TwoSecretKeys keys = AuthKdf::derive(password, secretKey, email, c.salt, KdfParams::light());
    c.verifier = srp::verifier(keys.srpX);
    c.sealedKeyset = sealUnder(keys.keysetKey, privateKey);
    c.escrow = recovery::makeEscrow(recoveryCode, privateKey, recovery::secretKeyCheck(secretKey, email));
    return c;
}

class RecoveryServerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
        std::vector<std::string> args = {"--listen", "127.0.0.1:0", "--threads", "2", "--test-mode"};
        std::map<std::string, std::string> env;
        if (GetParam() == Engine::Postgres) {
            env["QUORVANE_SYNC_POSTGRES"] = _store.conninfo;
            env["QUORVANE_SYNC_KEYS"] = _store.keysPath;
        } else args.insert(args.end(), {"--data", _store.sqlitePath});
        _server = std::make_unique<ServerProcess>(args, env);
        ASSERT_NE(_server->port(), 0) << _server->banner();
    }

    std::unique_ptr<store::Database> open() const
    {
        return GetParam() == Engine::Postgres ? store::openPostgres(_store.conninfo)
                                              : store::openSqlite(_store.sqlitePath);
    }
    int64_t count(const std::string &table) const { return open()->one("SELECT COUNT(*) FROM " + table)->integer(0); }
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

    std::string lastCode(const std::string &email) const
    {
        const auto mails = _server->get("/test/v1/outbox?to=" + email).json()["mails"];
        if (mails.empty()) return {};
        std::smatch m;
        const std::string body = mails.back()["body"];
        return std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")) ? m[1].str() : std::string();
    }

    // An account whose escrow holds `_privateKey` under kRecoveryCode; its session token.
    std::string signUp(const std::string &email)
    {
        EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", email}}).status, 200);
        const Credentials c = credentials(email, kPassword, kSecretKey, kRecoveryCode, _privateKey);
        const auto done = _server->post(
            "/api/v1/signup/register",
            {{"email", email},
             {"code", lastCode(email)},
             {"device", deviceJson("0123456789abcdef", "laptop")},
             {"auth", c.auth()},
             {"keys",
              {{"public_key", toBase64(randomBytes(32))},
               {"sealed_keyset", toBase64(c.sealedKeyset)},
               {"recovery_escrow", toBase64(c.escrow)}}},
             {"vault", {{"id", "vault-" + email}, {"wrapped_key", toBase64(Bytes(72, 5))}}}});
        EXPECT_EQ(done.status, 200) << done.body;
        return done.json()["session"].value("token", "");
    }

    Reply signIn(const std::string &email, const std::string &password, const std::string &secretKey) const
    {
        const srp::Ephemeral ephemeral = srp::clientEphemeral();
        const json start =
            _server->post("/api/v1/signin/start", {{"email", email}, {"a", toBase64(ephemeral.publicValue)}}).json();
        const Bytes salt = *fromBase64(start["salt"].get<std::string>());
        const TwoSecretKeys keys = AuthKdf::derive(password, secretKey, email, salt,
                                                   KdfParams{start["kdf"]["ops"], start["kdf"]["mem"]});
        const auto session = srp::clientSession(email, salt, keys.srpX, ephemeral,
                                                *fromBase64(start["b"].get<std::string>()));
        return _server->post("/api/v1/signin/finish",
                             {{"challenge", start["challenge"]},
                              {"m1", toBase64(session->clientProof)},
                              {"device", deviceJson("fedcba9876543210", "desktop")}});
    }

    // A recovery from the mailed code to the finishing request, signed with what `typedCode`
    // gives; `started` gets the start's answer.
    json finishBody(const std::string &email, const std::string &code, const std::string &typedCode,
                    const Credentials &next, json *started = nullptr) const
    {
        const auto start = _server->post("/api/v1/recovery/start", {{"email", email}, {"code", code}});
        EXPECT_EQ(start.status, 200) << start.body;
        const json answer = start.json();
        if (started) *started = answer;
        const auto escrow = recovery::parse(*fromBase64(answer.value("escrow", "")));
        EXPECT_TRUE(escrow);
        const recovery::CodeKeys keys = recovery::codeKeys(typedCode, escrow->salt);
        const std::string challenge = answer.value("challenge", "");
        return {{"email", email},
                {"challenge", challenge},
                {"signature",
                 toBase64(recovery::sign(keys.authSeed, recovery::proofMessage(challenge, email, next.digest())))},
                {"device", deviceJson("00112233445566778899", "new phone")},
                {"auth", next.auth()},
                {"keys", {{"sealed_keyset", toBase64(next.sealedKeyset)}, {"recovery_escrow", toBase64(next.escrow)}}}};
    }

    std::string mailCode(const std::string &email)
    {
        const auto sent = _server->post("/api/v1/recovery/code", {{"email", email}});
        EXPECT_EQ(sent.status, 200) << sent.body;
        return lastCode(email);
    }

    TestStore _store;
    std::unique_ptr<ServerProcess> _server;
    Bytes _privateKey = randomBytes(32);
};

// The whole recovery: the escrow opens only with the kit's code, the proof installs the new
// password and Secret Key, the old pair no longer signs in, the other device stays signed in and
// sees the new Secret Key's check, and the database holds no code, password or key.
TEST_P(RecoveryServerTest, TheKitAndTheMailedCodeReplaceTheAccountsCredentials)
{
    const std::string email = "ada@example.com";
    const std::string otherDevice = signUp(email);
    const std::string code = mailCode(email);
    ASSERT_EQ(code.size(), 6u);

    const Credentials next = credentials(email, kNewPassword, kNewSecretKey, kNewRecoveryCode, _privateKey);
    json started;
    const json body = finishBody(email, code, kRecoveryCode, next, &started);
    // The escrow opens with the kit's code only, and holds the account's private key.
    const auto escrow = recovery::parse(*fromBase64(started["escrow"].get<std::string>()));
    EXPECT_EQ(recovery::openEscrow(*escrow, kRecoveryCode), _privateKey);
    EXPECT_FALSE(recovery::openEscrow(*escrow, kNewRecoveryCode));
    // Neither the password nor the Secret Key, nor both, open it.
    for (const std::string &guess :
         {std::string(kPassword), std::string(kSecretKey), std::string(kPassword) + kSecretKey})
        EXPECT_FALSE(recovery::openEscrow(*escrow, guess)) << guess;

    const auto done = _server->post("/api/v1/recovery/finish", body);
    ASSERT_EQ(done.status, 200) << done.body;
    const json answer = done.json();
    EXPECT_EQ(answer["vaults"].size(), 1u);
    EXPECT_EQ(answer["vaults"][0]["kind"], "personal");
    const std::string token = answer["session"]["token"];
    EXPECT_EQ(_server->get("/api/v1/account", token).status, 200);

    EXPECT_EQ(signIn(email, kPassword, kSecretKey).code(), "wrong_login");
    EXPECT_EQ(signIn(email, kNewPassword, kNewSecretKey).status, 200);

    // The other device is still signed in and learns that the account's Secret Key changed.
    const auto check = _server->get("/api/v1/account/secret-key-check", otherDevice);
    ASSERT_EQ(check.status, 200) << check.body;
    EXPECT_EQ(check.json()["secret_key_check"], toBase64(recovery::secretKeyCheck(kNewSecretKey, email)));
    EXPECT_EQ(count("activity WHERE event = 'account.recovered'"), 1);
    // The mailed code is spent.
    EXPECT_EQ(_server->post("/api/v1/recovery/start", {{"email", email}, {"code", code}}).code(),
              "email_verification_failed");

    const std::string all = everything();
    for (const std::string &secret :
         {std::string(kPassword), std::string(kNewPassword), std::string(kSecretKey), std::string(kNewSecretKey),
          std::string(kRecoveryCode), std::string(kNewRecoveryCode), toBase64(_privateKey), toHex(_privateKey)})
        EXPECT_EQ(all.find(secret), std::string::npos) << "found in the database: " << secret;
}

// A replayed finish meets no challenge; a proof moved onto other credentials does not verify;
// another account's challenge is of no use.
TEST_P(RecoveryServerTest, ReplayedAndAlteredProofsAreRefused)
{
    const std::string email = "bo@example.com";
    signUp(email);
    const Credentials next = credentials(email, kNewPassword, kNewSecretKey, kNewRecoveryCode, _privateKey);
    const std::string code = mailCode(email);

    json altered = finishBody(email, code, kRecoveryCode, next);
    altered["auth"]["verifier"] = toBase64(
        credentials(email, "attacker", kNewSecretKey, kNewRecoveryCode, _privateKey).verifier);
    EXPECT_EQ(_server->post("/api/v1/recovery/finish", altered).code(), "recovery_code_wrong");

    const json body = finishBody(email, code, kRecoveryCode, next);
    ASSERT_EQ(_server->post("/api/v1/recovery/finish", body).status, 200);
    const auto replayed = _server->post("/api/v1/recovery/finish", body);
    EXPECT_EQ(replayed.status, 401);
    EXPECT_EQ(replayed.code(), "invalid_proof");
    EXPECT_EQ(signIn(email, kNewPassword, kNewSecretKey).status, 200);
}

// A wrong kit is refused and counted by the server; after five failures even the right kit
// waits until the window ends. Nothing of the account changed meanwhile.
TEST_P(RecoveryServerTest, WrongKitsAreRefusedAndLimitedByTheServer)
{
    const std::string email = "cy@example.com";
    signUp(email);
    const Credentials next = credentials(email, kNewPassword, kNewSecretKey, kNewRecoveryCode, _privateKey);
    const std::string code = mailCode(email);
    for (int i = 0; i < 5; ++i) {
        const auto refused = _server->post("/api/v1/recovery/finish", finishBody(email, code, kNewRecoveryCode, next));
        EXPECT_EQ(refused.status, 401);
        EXPECT_EQ(refused.code(), "recovery_code_wrong");
    }
    const auto limited = _server->post("/api/v1/recovery/start", {{"email", email}, {"code", code}});
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.code(), "rate_limited");
    EXPECT_TRUE(std::regex_search(limited.detail(), std::regex(R"(Try again in \d+ seconds?)"))) << limited.detail();
    EXPECT_EQ(signIn(email, kPassword, kSecretKey).status, 200);
    EXPECT_EQ(count("activity WHERE event = 'recovery.failed'"), 5);

    // The window passes on the server's clock; a fresh code and the right kit then recover.
    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 61 * 60'000}}).status, 200);
    const std::string fresh = mailCode(email);
    EXPECT_EQ(_server->post("/api/v1/recovery/finish", finishBody(email, fresh, kRecoveryCode, next)).status, 200);
}

// Wrong mailed codes are refused and spend the code; code requests are limited; an address
// without an account gets the same answer and no mail.
TEST_P(RecoveryServerTest, MailedCodesAreCheckedAndLimited)
{
    const std::string email = "di@example.com";
    signUp(email);
    const std::string code = mailCode(email);
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(_server->post("/api/v1/recovery/start", {{"email", email}, {"code", wrong}}).code(),
                  "email_verification_failed");
    EXPECT_EQ(_server->post("/api/v1/recovery/start", {{"email", email}, {"code", code}}).code(),
              "email_verification_failed");

    for (int i = 0; i < 4; ++i) mailCode(email);
    EXPECT_EQ(_server->post("/api/v1/recovery/code", {{"email", email}}).code(), "rate_limited");

    const auto unknown = _server->post("/api/v1/recovery/code", {{"email", "nobody@example.com"}});
    EXPECT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.body, "{}");
    EXPECT_TRUE(_server->get("/test/v1/outbox?to=nobody@example.com").json()["mails"].empty());
}

// Bad input: a clear refusal, nothing stored, the challenge not spent.
TEST_P(RecoveryServerTest, BadRequestsAreRefusedAndStoreNothing)
{
    const std::string email = "ed@example.com";
    signUp(email);
    const Credentials next = credentials(email, kNewPassword, kNewSecretKey, kNewRecoveryCode, _privateKey);
    const std::string code = mailCode(email);
    const json good = finishBody(email, code, kRecoveryCode, next);
    const std::string before = open()->one("SELECT auth_verifier FROM accounts")->text(0);
    for (const auto &[field, value] :
         std::vector<std::pair<std::string, json>>{{"/signature", "not base64"},
                                                   {"/signature", toBase64(Bytes(12, 1))},
                                                   {"/keys/recovery_escrow", toBase64(Bytes(200, 1))},
                                                   {"/auth/verifier", toBase64(Bytes(256, 0))},
                                                   {"/auth/kdf/ops", 0},
                                                   {"/email", 123456},
                                                   {"/device", "laptop"}}) {
        json bad = good;
        bad[json::json_pointer(field)] = value;
        const auto refused = _server->post("/api/v1/recovery/finish", bad);
        EXPECT_EQ(refused.status, 400) << field << ": " << refused.body;
        EXPECT_EQ(refused.code(), "malformed_request") << field;
    }
    EXPECT_EQ(_server->post("/api/v1/recovery/start", {{"email", "not an address"}, {"code", code}}).code(),
              "invalid_email");
    EXPECT_EQ(open()->one("SELECT auth_verifier FROM accounts")->text(0), before);
    // The challenge was not spent by the refused bodies.
    EXPECT_EQ(_server->post("/api/v1/recovery/finish", good).status, 200);

    // A registration whose escrow is not one is refused whole.
    EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", "fy@example.com"}}).status, 200);
    const Credentials c = credentials("fy@example.com", kPassword, kSecretKey, kRecoveryCode, _privateKey);
    const auto refused = _server->post("/api/v1/signup/register",
                                       {{"email", "fy@example.com"},
                                        {"code", lastCode("fy@example.com")},
                                        {"device", deviceJson("0123456789abcdef", "laptop")},
                                        {"auth", c.auth()},
                                        {"keys",
                                         {{"public_key", toBase64(randomBytes(32))},
                                          {"sealed_keyset", toBase64(c.sealedKeyset)},
                                          {"recovery_escrow", toBase64(Bytes(90, 3))}}},
                                        {"vault", {{"id", "vault-fy"}, {"wrapped_key", toBase64(Bytes(72, 5))}}}});
    EXPECT_EQ(refused.code(), "malformed_request");
    EXPECT_EQ(count("accounts WHERE email = 'fy@example.com'"), 0);
}

// A recovery turns two-factor off, which its holder may not have set (an authenticator bound
// through a copied session would keep the owner out of every other device), and ends the other
// sessions when asked; without the flag they stay.
TEST_P(RecoveryServerTest, ARecoveryResetsTwoFactorAndEndsTheOtherSessionsWhenAsked)
{
    const std::string email = "grace@example.com";
    const std::string copied = signUp(email);
    const std::string kept = signIn(email, kPassword, kSecretKey).json()["session"]["token"];
    // Two-factor on, as a session could have turned it on before a proof was asked for it.
    open()->execute("UPDATE accounts SET totp_sealed = 'sealed by someone else'");
    ASSERT_EQ(signIn(email, kPassword, kSecretKey).code(), "totp_required");

    const Credentials next = credentials(email, kNewPassword, kNewSecretKey, kNewRecoveryCode, _privateKey);
    json body = finishBody(email, mailCode(email), kRecoveryCode, next);
    body["sign_out_others"] = true;
    const auto done = _server->post("/api/v1/recovery/finish", body);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_EQ(done.json().value("signed_out", -1), 2);
    const std::string recovered = done.json()["session"]["token"];
    EXPECT_FALSE(_server->get("/api/v1/account", recovered).json().value("two_factor", true));
    EXPECT_EQ(count("totp_pending"), 0);
    EXPECT_EQ(count("activity WHERE event = 'totp.disabled' AND method = 'recovery_kit'"), 1);
    for (const std::string &other : {copied, kept})
        EXPECT_EQ(_server->get("/api/v1/account", other).code(), "unauthorized");
    EXPECT_EQ(_server->get("/api/v1/account", recovered).status, 200);
    EXPECT_EQ(signIn(email, kNewPassword, kNewSecretKey).status, 200) << "no authenticator is asked any more";

    // Recovered again without the flag: the other devices stay signed in.
    const std::string still = signIn(email, kNewPassword, kNewSecretKey).json()["session"]["token"];
    const Credentials again = credentials(email, kPassword, kSecretKey, kRecoveryCode, _privateKey);
    const auto second = _server->post("/api/v1/recovery/finish",
                                      finishBody(email, mailCode(email), kNewRecoveryCode, again));
    ASSERT_EQ(second.status, 200) << second.body;
    EXPECT_EQ(second.json().value("signed_out", -1), 0);
    EXPECT_EQ(_server->get("/api/v1/account", still).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Engines, RecoveryServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace recovery_server_test
