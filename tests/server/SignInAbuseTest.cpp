// Sign-in against those who flood it, guess at it or probe it, on SQLite and on PostgreSQL: what a
// refused request costs the store, whose failures hold whom up, and what answers tell about
// which addresses have accounts.
#include "core_api/accountcrypto/Srp.h"
#include "core_api/accountcrypto/Totp.h"
#include "support/AccountClient.h"
#include "support/Authenticator.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <vector>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace {

class SignInAbuseTest : public ServerFixture {
protected:
    Reply start(const std::string &email) const
    {
        return _server->post("/api/v1/signin/start",
                             {{"email", email}, {"a", toBase64(srp::clientEphemeral().publicValue)}});
    }
    // Turns two-factor on for the owner's account; the secret.
    Bytes turnTwoFactorOn(const Client &owner, const std::string &token, const std::string &email) const
    {
        const Bytes secret = fromBase32(_server->post("/api/v1/totp/setup", json::object(), token).json()["setup_key"]);
        json on = {{"enable", true}, {"code", totp::code(secret, wallClockMs() / totp::kStepMs)}};
        on.update(owner.freshProof(token, email));
        EXPECT_EQ(_server->post("/api/v1/totp/change", on, token).status, 200);
        return secret;
    }
    // A code of none of the steps the server accepts now.
    static std::string wrongCode(const Bytes &secret)
    {
        const int64_t step = wallClockMs() / totp::kStepMs;
        std::string wrong = "000000";
        for (int n = 0; n < 10; ++n) {
            wrong = std::string(6, char('0' + n));
            bool valid = false;
            for (int64_t s = step - 2; s <= step + 2; ++s) valid = valid || totp::code(secret, s) == wrong;
            if (!valid) break;
        }
        return wrong;
    }
    // Holds the store's writer as another process would: SQLite's one writer, or on PostgreSQL
    // the rows a sign-in step writes (its challenge, its counters).
    std::unique_ptr<store::Database> holdWriter() const
    {
        auto writer = open();
        writer->begin();
        if (GetParam() == Engine::Sqlite) {
            writer->execute("UPDATE server_meta SET value = value WHERE name = 'none'");
        } else {
            writer->query("SELECT id FROM srp_challenges FOR UPDATE");
            writer->query("SELECT name FROM rate_limits FOR UPDATE");
        }
        return writer;
    }
};

// A start refused by the per-address limit is answered from a read: it does not wait for the
// store's writer, which another process holds meanwhile (SQLite's one writer; on PostgreSQL the
// limit's row). Expired challenges and due deletions are purged by an index.
TEST_P(SignInAbuseTest, RefusedStartsTakeNoWriteAndPurgesGoByAnIndex)
{
    for (int i = 0; i < 60; ++i) ASSERT_EQ(start("flood" + std::to_string(i) + "@example.com").status, 200);

    auto writer = open();
    writer->begin();
    if (GetParam() == Engine::Sqlite) writer->execute("UPDATE server_meta SET value = value WHERE name = 'none'");
    else writer->one("SELECT hits FROM rate_limits WHERE name = 'signin-start-address:127.0.0.1' FOR UPDATE");
    auto refused = std::async(std::launch::async, [&] { return start("flood@example.com"); });
    // Bounded only so that a start that waits for the writer fails rather than hangs the test.
    const bool answered = refused.wait_for(std::chrono::seconds(8)) == std::future_status::ready;
    writer->rollback();
    EXPECT_TRUE(answered) << "a refused start waited for the store's writer";
    EXPECT_EQ(refused.get().code(), "rate_limited");
    EXPECT_EQ(count("srp_challenges"), 60);

    auto db = open();
    for (const char *table : {"srp_challenges", "accounts"}) {
        const std::string column = std::string(table) == "accounts" ? "deletion_at" : "expires_at";
        if (GetParam() == Engine::Sqlite) {
            // The plan's first line is the table's own search (those after it are cascades).
            const auto plan = db->query("EXPLAIN QUERY PLAN DELETE FROM " + std::string(table) + " WHERE " + column +
                                        " <= 1");
            ASSERT_FALSE(plan.empty());
            const std::string first = plan.front().text(plan.front().size() - 1);
            EXPECT_TRUE(first.rfind("SEARCH", 0) == 0 && first.find("INDEX") != std::string::npos)
                << table << ": " << first;
        } else {
            EXPECT_TRUE(db->one("SELECT 1 FROM pg_indexes WHERE tablename = $1 AND indexdef LIKE $2",
                                {std::string(table), "%(" + column + ")%"}))
                << table;
        }
    }
}

// Sign-in steps run on a lane of their own with a bounded line: while the store's writer is held
// (SQLite's one writer; on PostgreSQL the start limit's row), starts that wait for it fill the line
// and the rest are refused at once, and a signed-in device's pull is still answered on this
// two-thread server. Once the writer is free every start that waited is answered.
TEST_P(SignInAbuseTest, SignInStartsWaitInALineOfTheirOwnAndHoldUpNoDevice)
{
    Client client{*_server};
    const std::string token = client.signUp("dev@example.com");
    const std::string vault = _server->get("/api/v1/vaults", token).json()["vaults"][0]["id"];
    ASSERT_EQ(start("first@example.com").status, 200);
    const int64_t challenges = count("srp_challenges");

    auto writer = open();
    writer->begin();
    if (GetParam() == Engine::Sqlite) writer->execute("UPDATE server_meta SET value = value WHERE name = 'none'");
    else writer->one("SELECT hits FROM rate_limits WHERE name = 'signin-start-address:127.0.0.1' FOR UPDATE");
    // The line holds 32 (ServerOptions::signInWaiting): 8 of these are refused.
    constexpr int kStarts = 40;
    std::vector<std::future<Reply>> starts;
    for (int i = 0; i < kStarts; ++i)
        starts.push_back(std::async(std::launch::async, [&, i] { return start("s" + std::to_string(i) + "@x.org"); }));
    // Only refusals can be answered while the writer is held; they are taken as they come, the
    // rest read below. Bounded only so that a server without the line fails rather than hangs.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    int refused = 0;
    while (refused < kStarts - 32 && std::chrono::steady_clock::now() < deadline)
        for (auto &s : starts)
            if (s.valid() && s.wait_for(std::chrono::milliseconds(1)) == std::future_status::ready &&
                s.get().code() == "rate_limited")
                ++refused;
    auto pulled = std::async(std::launch::async,
                             [&] { return _server->get("/api/v1/vaults/" + vault + "/pull", token); });
    const bool pulledWhileHeld = pulled.wait_for(std::chrono::seconds(8)) == std::future_status::ready;
    writer->rollback();
    EXPECT_EQ(refused, kStarts - 32);
    EXPECT_TRUE(pulledWhileHeld) << "the device's pull waited behind sign-in starts";
    EXPECT_EQ(pulled.get().status, 200);
    int answered = 0;
    for (auto &s : starts)
        if (s.valid() && s.get().status == 200) ++answered;
    EXPECT_EQ(answered, 32);
    EXPECT_EQ(count("srp_challenges"), challenges + 32);
}

// Failed proofs count per address and client together: a stranger's wrong proofs from one client
// lock that client out of the address, not the owner signing in from another.
TEST_P(SignInAbuseTest, AStrangersWrongProofsDoNotRefuseTheOwnersRightOne)
{
    const Client owner{*_server};
    const std::string email = "victim@example.com";
    const std::string token = owner.signUp(email);
    const std::string stranger = "127.0.0.2";
    const auto proveFrom = [&](const std::string &client, const std::string &password) {
        const srp::Ephemeral mine = srp::clientEphemeral();
        const auto started = _server->postFrom(client, "/api/v1/signin/start",
                                               {{"email", email}, {"a", toBase64(mine.publicValue)}});
        if (started.status != 200) return started;
        const Client::Started s{mine, started.json()};
        return _server->postFrom(client, "/api/v1/signin/finish", owner.finishBody(s, email, password, kSecretKey));
    };
    for (int i = 0; i < 10; ++i) EXPECT_EQ(proveFrom(stranger, "guess " + std::to_string(i)).code(), "wrong_login");
    // The stranger is held up, even with the right password.
    EXPECT_EQ(proveFrom(stranger, kPassword).code(), "rate_limited");
    // The owner is not: a sign-in, a fresh proof on a signed-in device, a start-over check.
    EXPECT_EQ(proveFrom("127.0.0.1", kPassword).status, 200);
    EXPECT_EQ(
        _server->post("/api/v1/password/start", {{"a", toBase64(srp::clientEphemeral().publicValue)}}, token).status,
        200);
    // The owner's own failures still count against the owner's client.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(proveFrom("127.0.0.1", "typo").code(), "wrong_login");
    EXPECT_EQ(proveFrom("127.0.0.1", kPassword).code(), "rate_limited");
}

// Wrong authenticator codes count per address across every client: one who holds the password and
// the Secret Key gets ten guesses in the window wherever they come from, and then even a code is
// not compared. The owner's signed-in device stays in, and a stranger without both secrets never
// reaches the code.
TEST_P(SignInAbuseTest, AuthenticatorGuessesFromRotatingAddressesRunOutForTheAddress)
{
    const Client owner{*_server};
    const std::string email = "two-factor@example.com";
    const std::string token = owner.signUp(email);
    const Bytes secret = turnTwoFactorOn(owner, token, email);
    const std::string wrong = wrongCode(secret);
    const auto guessFrom = [&](const std::string &client, const std::string &code) {
        const srp::Ephemeral mine = srp::clientEphemeral();
        const auto started = _server->postFrom(client, "/api/v1/signin/start",
                                               {{"email", email}, {"a", toBase64(mine.publicValue)}});
        if (started.status != 200) return started;
        json body = owner.finishBody(Client::Started{mine, started.json()}, email, kPassword, kSecretKey);
        body["totp"] = code;
        return _server->postFrom(client, "/api/v1/signin/finish", body);
    };
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(guessFrom("127.0.3." + std::to_string(10 + i), wrong).code(), "invalid_totp") << i;
    // A new client address is no new guess; nor is the code of now.
    EXPECT_EQ(guessFrom("127.0.3.100", wrong).code(), "rate_limited");
    EXPECT_EQ(guessFrom("127.0.3.101", totp::code(secret, wallClockMs() / totp::kStepMs)).code(), "rate_limited");
    EXPECT_EQ(_server->get("/api/v1/account", token).status, 200) << "the owner's device was shut out";
    EXPECT_EQ(count("rate_limits WHERE name LIKE 'signin-fail:two-factor@example.com%totp:signin'"), 1);
}

// A finish that is refused anyway is refused from reads, with no write, so it does not wait for the
// store's writer, which another process holds meanwhile: a challenge that is unknown, one of a
// client already over its failures for the address, and both secrets proved while the address's
// authenticator guesses are spent (the code then is not compared).
TEST_P(SignInAbuseTest, FinishesRefusedAnywayTakeNoWrite)
{
    const Client owner{*_server};
    const std::string email = "held@example.com";
    const std::string token = owner.signUp(email);
    const std::string wrong = wrongCode(turnTwoFactorOn(owner, token, email));
    const auto startFrom = [&](const std::string &client) {
        Client::Started s{srp::clientEphemeral(), {}};
        const auto started = _server->postFrom(client, "/api/v1/signin/start",
                                               {{"email", email}, {"a", toBase64(s.ephemeral.publicValue)}});
        EXPECT_EQ(started.status, 200) << started.body;
        s.answer = started.json();
        return s;
    };
    const auto finishFrom = [&](const std::string &client, const Client::Started &s, const std::string &password) {
        json body = owner.finishBody(s, email, password, kSecretKey);
        body["totp"] = wrong;
        return _server->postFrom(client, "/api/v1/signin/finish", body);
    };
    const std::string stranger = "127.0.8.1";
    const Client::Started kept = startFrom(stranger);
    for (int i = 0; i < 10; ++i) ASSERT_EQ(finishFrom(stranger, startFrom(stranger), "guess").code(), "wrong_login");
    for (int i = 0; i < 10; ++i) {
        const std::string client = "127.0.8." + std::to_string(20 + i);
        ASSERT_EQ(finishFrom(client, startFrom(client), kPassword).code(), "invalid_totp");
    }
    const Client::Started proved = startFrom("127.0.8.50");
    Client::Started unknown = startFrom("127.0.8.51");
    unknown.answer["challenge"] = std::string(32, '0');
    const int64_t challenges = count("srp_challenges");

    struct Case {
        const char *what;
        std::string client;
        const Client::Started &started;
        std::string password;
        const char *code;
    };
    const Case cases[] = {
        {"an unknown challenge", "127.0.8.51", unknown, kPassword, "invalid_proof"},
        {"a client over its failures", stranger, kept, kPassword, "rate_limited"},
        {"the authenticator's guesses spent", "127.0.8.50", proved, kPassword, "rate_limited"},
    };
    auto writer = holdWriter();
    std::vector<std::future<Reply>> finishes;
    for (const Case &c : cases)
        finishes.push_back(std::async(std::launch::async, [&] { return finishFrom(c.client, c.started, c.password); }));
    // Bounded only so that a finish that waits for the writer fails rather than hangs the test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    std::vector<bool> answered;
    for (auto &f : finishes) answered.push_back(f.wait_until(deadline) == std::future_status::ready);
    writer->rollback();
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_TRUE(answered[i]) << cases[i].what << ": the refusal waited for the store's writer";
        EXPECT_EQ(finishes[i].get().code(), cases[i].code) << cases[i].what;
    }
    // The refused challenges are kept, each for one proof.
    EXPECT_EQ(count("srp_challenges"), challenges);
}

// Anyone who knows an address can fail to prove it: those failures fold into one entry without the
// prover's text, take at most a quarter of the listed entries, and the account's activity is kept
// bounded, so neither the owner's list nor the store fills with them.
TEST_P(SignInAbuseTest, AStrangersWrongProofsFoldAndPushNothingOutOfTheOwnersActivity)
{
    const Client owner{*_server};
    const std::string email = "listed@example.com";
    const std::string token = owner.signUp(email);
    const std::string accountId = _server->get("/api/v1/account", token).json()["account_id"];
    const int64_t now = _server->get("/api/v1/server").json()["time"];
    auto db = open();
    store::inTransaction(*db, [&] {
        const auto add = [&](int64_t at, const char *event, const std::string &device, const char *risk) {
            db->execute("INSERT INTO activity (account_id, at, event, device, method, risk, signals) "
                        "VALUES ($1, $2, $3, $4, 'vault_password', $5, '[]')",
                        {accountId, at, std::string(event), device, std::string(risk)});
        };
        // What happened before: a high-risk sign-in, then a long run of failures written as they
        // used to be, one entry each.
        add(now - 10'000, "signin.app", "far away", "high");
        for (int i = 0; i < 300; ++i) add(now - 9'000 + i, "signin.failed", "old failure", "low");
    });
    const auto failFrom = [&](const std::string &client) {
        const srp::Ephemeral mine = srp::clientEphemeral();
        const auto started = _server->postFrom(client, "/api/v1/signin/start",
                                               {{"email", email}, {"a", toBase64(mine.publicValue)}});
        if (started.status != 200) return started;
        json body = owner.finishBody(Client::Started{mine, started.json()}, email, "a guess", kSecretKey);
        body["device"]["name"] = "Security notice: your account is locked, call +1 555 0100";
        return _server->postFrom(client, "/api/v1/signin/finish", body);
    };
    for (int i = 0; i < 12; ++i) EXPECT_EQ(failFrom("127.0.5." + std::to_string(10 + i % 2)).code(), "wrong_login");

    const json entries = _server->get("/api/v1/activity", token).json()["entries"];
    int failures = 0;
    bool risky = false;
    for (const json &e : entries) {
        if (e["event"] == "signin.failed") ++failures;
        if (e["risk"] == "high") risky = true;
    }
    EXPECT_TRUE(risky) << "failures pushed the high-risk sign-in out of the list";
    EXPECT_LE(failures, 50);
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0]["event"], "signin.failed");
    EXPECT_EQ(entries[0]["count"], 12);
    EXPECT_EQ(entries[0]["device"], "");
    EXPECT_EQ(count("activity WHERE event = 'signin.failed' AND device = ''"), 1);
    EXPECT_EQ(everything().find("Security notice"), std::string::npos);

    // Bounded: the oldest go as new entries come.
    store::inTransaction(*db, [&] {
        for (int i = 0; i < 1200; ++i)
            db->execute("INSERT INTO activity (account_id, at, event, device, method, risk, signals) "
                        "VALUES ($1, $2, 'signin.app', 'old', 'vault_password', 'low', '[]')",
                        {accountId, now - 100'000 + i});
    });
    ASSERT_EQ(owner.signIn(email).status, 200);
    EXPECT_LE(count("activity WHERE account_id = '" + accountId + "'"), 1000);
    EXPECT_EQ(count("activity WHERE account_id = '" + accountId + "' AND at < " + std::to_string(now - 99'500)), 0);
}

// A limit's counter is of no use once its window passed: such counters are deleted (by the index
// on their end) as new ones are counted, so that floods from many addresses leave nothing behind.
TEST_P(SignInAbuseTest, CountersPastTheirWindowAreDeleted)
{
    ASSERT_EQ(_server->postFrom("127.0.7.10", "/api/v1/signup/code", {{"email", "gone@example.org"}}).status, 200);
    EXPECT_EQ(count("rate_limits WHERE name = 'code-send:gone@example.org'"), 1);
    EXPECT_EQ(count("rate_limits WHERE name = 'code-send-address:127.0.7.10'"), 1);
    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 2 * 3'600'000 + 60'000}}).status, 200);
    ASSERT_EQ(_server->post("/api/v1/signup/code", {{"email", "next@example.org"}}).status, 200);
    EXPECT_EQ(count("rate_limits WHERE name = 'code-send:gone@example.org'"), 0);
    EXPECT_EQ(count("rate_limits WHERE name = 'code-send-address:127.0.7.10'"), 0);
    EXPECT_EQ(count("rate_limits WHERE name = 'code-send:next@example.org'"), 1);
}

// Sign-up answers alike whether the address has an account: the mailbox learns it ("you already
// have an account", no code), the client does not, and the limits count both the same.
TEST_P(SignInAbuseTest, SignUpAnswersAlikeForAddressesWithAndWithoutAccounts)
{
    const Client client{*_server};
    client.signUp("known@example.com");
    const auto known = _server->post("/api/v1/signup/code", {{"email", "Known@Example.com"}});
    const auto unknown = _server->post("/api/v1/signup/code", {{"email", "unknown@example.com"}});
    EXPECT_EQ(known.status, 200) << known.body;
    EXPECT_EQ(known.body, unknown.body);
    const json mails = _server->get("/test/v1/outbox?to=known@example.com").json()["mails"];
    ASSERT_FALSE(mails.empty());
    const std::string told = mails.back()["body"];
    EXPECT_NE(told.find("already have an account"), std::string::npos) << told;
    EXPECT_EQ(client.mailedCode("known@example.com"), "") << told;
    EXPECT_EQ(client.mailedCode("unknown@example.com").size(), 6u);
    // No code of the mail registers the address again.
    EXPECT_EQ(_server->post("/api/v1/signup/check", {{"email", "known@example.com"}, {"code", "123456"}}).code(),
              "email_verification_failed");
    // The per-address limit runs out alike (the known address spent one code on its sign-up).
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", "known@example.com"}}).status, 200);
        EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", "unknown@example.com"}}).status, 200);
    }
    EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", "unknown@example.com"}}).status, 200);
    EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", "known@example.com"}}).code(), "rate_limited");
    EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", "unknown@example.com"}}).code(), "rate_limited");
}

INSTANTIATE_TEST_SUITE_P(Engines, SignInAbuseTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace
