// What a copied session token alone can do, on SQLite and on PostgreSQL: signing the other devices
// out and turning two-factor on take a fresh proof of the password and Secret Key, and a password
// change ends the other sessions when asked.
#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "core_api/accountcrypto/Totp.h"
#include "support/AccountClient.h"
#include "support/Authenticator.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace {

constexpr const char *kChangedPassword = "a password changed once";

class StolenSessionTest : public ServerFixture {
protected:
    bool signedIn(const std::string &token) const { return _server->get("/api/v1/account", token).status == 200; }
    bool twoFactor(const std::string &token) const
    {
        return _server->get("/api/v1/account", token).json().value("two_factor", false);
    }

    // A password change proved with `current`, to `next`; `signOutOthers` as the request's flag.
    Reply changePassword(const std::string &token, const std::string &email, const std::string &current,
                         const std::string &next, std::optional<bool> signOutOthers) const
    {
        json body = Client{*_server}.freshProof(token, email, current);
        const Bytes salt = randomBytes(AuthKdf::kSaltSize);
        const KdfParams params = KdfParams::light();
        const TwoSecretKeys keys = AuthKdf::derive(next, kSecretKey, email, salt, params);
        body["auth"] = {{"salt", toBase64(salt)},
                        {"verifier", toBase64(srp::verifier(keys.srpX))},
                        {"kdf", {{"alg", "argon2id13"}, {"ops", params.ops}, {"mem", params.memBytes}}}};
        body["sealed_keyset"] = toBase64(randomBytes(80));
        if (signOutOthers) body["sign_out_others"] = *signOutOthers;
        return _server->post("/api/v1/password/finish", body, token);
    }
};

// The thief holds the laptop's token and nothing else. Without a right proof on a challenge of
// its own, neither request changes anything; the owner's proof works, once.
TEST_P(StolenSessionTest, ACopiedTokenAloneSignsNobodyOutAndBindsNoAuthenticator)
{
    Client client{*_server};
    const std::string email = "owner@example.com";
    TwoDevices devices;
    twoDevices(client, email, devices);
    const std::string stolen = devices.laptop;

    struct BadProof {
        const char *what;
        json proof;
        const char *refusal;
    };
    // Made anew for each request: a challenge answers one proof, right or wrong.
    const auto badProofs = [&] {
        return std::vector<BadProof>{
            {"no proof", json::object(), "malformed_request"},
            {"a guessed password", client.freshProof(stolen, email, "a guess"), "wrong_login"},
            {"an unknown challenge",
             {{"challenge", toHex(randomBytes(16))}, {"m1", toBase64(randomBytes(32))}},
             "invalid_proof"},
        };
    };
    for (const BadProof &bad : badProofs()) {
        const auto refused = _server->post("/api/v1/devices/signout-others", bad.proof, stolen);
        EXPECT_EQ(refused.code(), bad.refusal) << bad.what << ": " << refused.body;
    }
    EXPECT_TRUE(signedIn(devices.desktop)) << "the other device was signed out without a proof";

    // A waiting secret binds nothing; turning it on is what needs the proof.
    const Bytes secret = fromBase32(_server->post("/api/v1/totp/setup", json::object(), stolen).json()["setup_key"]);
    ASSERT_EQ(secret.size(), totp::kSecretSize);
    for (const BadProof &bad : badProofs()) {
        json body = {{"enable", true}, {"code", totp::code(secret, wallClockMs() / totp::kStepMs)}};
        body.update(bad.proof);
        const auto refused = _server->post("/api/v1/totp/change", body, stolen);
        EXPECT_EQ(refused.code(), bad.refusal) << bad.what << ": " << refused.body;
    }
    EXPECT_FALSE(twoFactor(devices.desktop)) << "two-factor was turned on without a proof";
    EXPECT_EQ(client.signIn(email).status, 200) << "the owner needs only the password and Secret Key";

    // With the owner's proof: two-factor goes on, the other devices go, and a proof is taken once.
    json on = {{"enable", true}, {"code", totp::code(secret, wallClockMs() / totp::kStepMs)}};
    on.update(client.freshProof(devices.laptop, email));
    const auto turnedOn = _server->post("/api/v1/totp/change", on, devices.laptop);
    ASSERT_EQ(turnedOn.status, 200) << turnedOn.body;
    EXPECT_TRUE(turnedOn.json().contains("m2"));
    EXPECT_TRUE(twoFactor(devices.laptop));
    const json proof = client.freshProof(devices.laptop, email);
    const auto done = _server->post("/api/v1/devices/signout-others", proof, devices.laptop);
    ASSERT_EQ(done.status, 200) << done.body;
    EXPECT_GE(done.json()["count"].get<int64_t>(), 1);
    EXPECT_TRUE(done.json().contains("m2"));
    EXPECT_FALSE(signedIn(devices.desktop));
    EXPECT_EQ(_server->post("/api/v1/devices/signout-others", proof, devices.laptop).code(), "invalid_proof");
    EXPECT_TRUE(signedIn(devices.laptop));
}

// A password change keeps the other devices signed in unless it is asked to end their sessions.
TEST_P(StolenSessionTest, APasswordChangeEndsTheOtherSessionsWhenAsked)
{
    Client client{*_server};
    const std::string email = "changer@example.com";
    TwoDevices devices;
    twoDevices(client, email, devices);

    const auto kept = changePassword(devices.laptop, email, kPassword, kChangedPassword, std::nullopt);
    ASSERT_EQ(kept.status, 200) << kept.body;
    EXPECT_EQ(kept.json().value("signed_out", -1), 0);
    EXPECT_TRUE(signedIn(devices.desktop));

    const auto ended = changePassword(devices.laptop, email, kChangedPassword, kPassword, true);
    ASSERT_EQ(ended.status, 200) << ended.body;
    EXPECT_EQ(ended.json().value("signed_out", -1), 1);
    EXPECT_FALSE(signedIn(devices.desktop));
    EXPECT_TRUE(signedIn(devices.laptop));
    EXPECT_EQ(count("activity WHERE event = 'device.removed' AND method = 'vault_password'"), 1);
    // The device signed out comes back only with both secrets.
    EXPECT_EQ(client.signIn(email).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Engines, StolenSessionTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace
