// Signing a new device in from a signed-in one, against the quorvane-sync process on SQLite and
// on PostgreSQL: the account's switch and its proof, the code found by its hash, the QR nonce
// renewed, the grant used once for a session, denial, expiry, and what the database keeps.
#include "core_api/accountcrypto/DeviceCodes.h"
#include "core_api/accountcrypto/TeamKeys.h"
#include "support/ServerFixture.h"

#include <sodium.h>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace device_sign_in_server_test {

namespace codes = device_codes;

struct NewDevice {
    Bytes publicKey = Bytes(crypto_box_PUBLICKEYBYTES);
    Bytes secretKey = Bytes(crypto_box_SECRETKEYBYTES);
    Bytes binding = randomBytes(codes::kBindingBytes);
    std::string id, secret, qrNonce;
    NewDevice() { crypto_box_keypair(publicKey.data(), secretKey.data()); }
    std::string code() const { return codes::signInCode(publicKey, binding); }
    json own() const { return {{"id", id}, {"secret", secret}}; }
};

class DeviceSignInServerTest : public ServerFixture {
protected:
    Reply start(NewDevice &device) const
    {
        const Reply r = _server->post(
            "/api/v1/device-sign-in/start",
            {{"device", {{"token", "00112233445566778899aabbccddeeff"}, {"name", "new laptop"}, {"kind", 0}}},
             {"public_key", toBase64(device.publicKey)},
             {"binding", toBase64(device.binding)}});
        if (r.status == 200) {
            device.id = r.json()["id"];
            device.secret = r.json()["secret"];
            device.qrNonce = r.json()["qr_nonce"];
        }
        return r;
    }
    json poll(const NewDevice &device) const
    {
        const Reply r = _server->post("/api/v1/device-sign-in/poll", device.own());
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json();
    }
    // An approval as the approving device sends it, proved with the password and Secret Key.
    static json approval(const Client &client, const std::string &token, const std::string &email, const Bytes &sealed,
                         const Bytes &grantHash)
    {
        json body = client.freshProof(token, email);
        body["sealed"] = toBase64(sealed);
        body["grant_hash"] = toBase64(grantHash);
        return body;
    }
    void turnOn(Client &client, const std::string &token, const std::string &email) const
    {
        json body = client.freshProof(token, email);
        body["enabled"] = true;
        const Reply r = _server->post("/api/v1/account/device-sign-in", body, token);
        ASSERT_EQ(r.status, 200) << r.body;
        EXPECT_TRUE(r.json()["enabled"]);
        EXPECT_TRUE(r.json().contains("m2"));
    }
};

TEST_P(DeviceSignInServerTest, TheSwitchNeedsAProofToTurnOnAndKeepsOtherAccountsOut)
{
    Client client{*_server};
    const std::string email = "switch@example.com";
    const std::string laptop = client.signUp(email);
    EXPECT_FALSE(_server->get("/api/v1/account/device-sign-in", laptop).json()["enabled"]);
    // A session alone cannot turn it on.
    EXPECT_EQ(_server->post("/api/v1/account/device-sign-in", {{"enabled", true}}, laptop).code(), "malformed_request");
    json wrong = client.freshProof(laptop, email, "not the password");
    wrong["enabled"] = true;
    EXPECT_EQ(_server->post("/api/v1/account/device-sign-in", wrong, laptop).code(), "wrong_login");

    NewDevice refused;
    ASSERT_EQ(start(refused).status, 200);
    EXPECT_EQ(_server->post("/api/v1/device-sign-in/answer", {{"code", refused.code()}}, laptop).code(),
              "device_sign_in_off");
    EXPECT_EQ(poll(refused)["status"], "denied") << "the new device is told, not left waiting";
    turnOn(client, laptop, email);
    NewDevice device;
    ASSERT_EQ(start(device).status, 200);
    // Typed in lower case, with O for 0: the same code.
    std::string typed = device.code();
    for (char &c : typed) c = c == '0' ? 'o' : char(std::tolower(static_cast<unsigned char>(c)));
    const Reply answered = _server->post("/api/v1/device-sign-in/answer", {{"code", typed}}, laptop);
    ASSERT_EQ(answered.status, 200) << answered.body;
    EXPECT_EQ(answered.json()["public_key"], toBase64(device.publicKey));
    EXPECT_EQ(codes::signInCode(*fromBase64(answered.json()["public_key"].get<std::string>()),
                                *fromBase64(answered.json()["binding"].get<std::string>())),
              device.code());
    EXPECT_EQ(poll(device)["status"], "answered");
    // Answered once: another account's device finds nothing.
    Client other{*_server};
    const std::string stranger = other.signUp("stranger@example.com");
    turnOn(other, stranger, "stranger@example.com");
    EXPECT_EQ(_server->post("/api/v1/device-sign-in/answer", {{"code", device.code()}}, stranger).code(),
              "enrolment_gone");
    EXPECT_EQ(_server->post("/api/v1/device-sign-in/answer", {{"code", "not a code"}}, stranger).code(),
              "sign_in_code_invalid");

    // Off ends what was answered, and is recorded.
    const Reply off = _server->post("/api/v1/account/device-sign-in", {{"enabled", false}}, laptop);
    ASSERT_EQ(off.status, 200) << off.body;
    EXPECT_EQ(poll(device)["status"], "denied");
    const json activity = _server->get("/api/v1/activity", laptop).json();
    EXPECT_EQ(activity["entries"][0]["event"], "device.sign_in_setting");
    EXPECT_EQ(activity["entries"][0]["method"], "off");
    EXPECT_EQ(activity["entries"][1]["method"], "on");
}

TEST_P(DeviceSignInServerTest, AnApprovedGrantGivesOneSessionAndTheQrNonceIsRenewed)
{
    Client client{*_server};
    const std::string email = "grant@example.com";
    const std::string laptop = client.signUp(email);
    turnOn(client, laptop, email);
    NewDevice device;
    ASSERT_EQ(start(device).status, 200);
    const std::string first = device.qrNonce;
    EXPECT_EQ(poll(device)["qr_nonce"], first);
    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 31'000}}).status, 200);
    const std::string renewed = poll(device)["qr_nonce"];
    EXPECT_NE(renewed, first);
    // A QR code answers only while it is the one shown.
    EXPECT_EQ(
        _server->post("/api/v1/device-sign-in/answer", {{"code", device.code()}, {"qr_nonce", first}}, laptop).code(),
        "enrolment_gone");
    ASSERT_EQ(
        _server->post("/api/v1/device-sign-in/answer", {{"code", device.code()}, {"qr_nonce", renewed}}, laptop).status,
        200);

    const Bytes grant = randomBytes(32);
    const Bytes sealed = randomBytes(200);
    EXPECT_EQ(_server
                  ->post("/api/v1/device-sign-in/confirm",
                         {{"id", device.id}, {"secret", device.secret}, {"grant", toBase64(grant)}})
                  .code(),
              "enrolment_state");
    ASSERT_EQ(_server
                  ->post("/api/v1/device-sign-in/" + device.id + "/approve",
                         approval(client, laptop, email, sealed, sha256(grant)), laptop)
                  .status,
              200);
    const json approved = poll(device);
    EXPECT_EQ(approved["status"], "approved");
    EXPECT_EQ(approved["account"], email);
    EXPECT_EQ(approved["sealed"], toBase64(sealed));

    const Reply confirmed = _server->post("/api/v1/device-sign-in/confirm",
                                          {{"id", device.id}, {"secret", device.secret}, {"grant", toBase64(grant)}});
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    const std::string session = confirmed.json()["session"]["token"];
    EXPECT_EQ(confirmed.json()["vaults"].size(), 1u);
    const json devices = _server->get("/api/v1/devices", session).json();
    EXPECT_EQ(devices["devices"].size(), 2u) << devices;
    // Used once.
    EXPECT_EQ(_server
                  ->post("/api/v1/device-sign-in/confirm",
                         {{"id", device.id}, {"secret", device.secret}, {"grant", toBase64(grant)}})
                  .code(),
              "enrolment_gone");
    EXPECT_EQ(count("device_sign_ins"), 0);
    EXPECT_EQ(everything().find(toBase64(grant)), std::string::npos);
    EXPECT_EQ(_server->get("/api/v1/activity", laptop).json()["entries"][0]["event"], "device.added_by_device");
}

TEST_P(DeviceSignInServerTest, AWrongGrantDenialRejectionAndExpiryEndTheAttempt)
{
    Client client{*_server};
    const std::string email = "ends@example.com";
    const std::string laptop = client.signUp(email);
    turnOn(client, laptop, email);
    const auto approvedAttempt = [&](NewDevice &device) {
        ASSERT_EQ(start(device).status, 200);
        ASSERT_EQ(_server->post("/api/v1/device-sign-in/answer", {{"code", device.code()}}, laptop).status, 200);
        ASSERT_EQ(_server
                      ->post("/api/v1/device-sign-in/" + device.id + "/approve",
                             approval(client, laptop, email, randomBytes(64), sha256(randomBytes(32))), laptop)
                      .status,
                  200);
    };
    NewDevice wrongGrant;
    approvedAttempt(wrongGrant);
    EXPECT_EQ(_server
                  ->post("/api/v1/device-sign-in/confirm",
                         {{"id", wrongGrant.id}, {"secret", wrongGrant.secret}, {"grant", toBase64(randomBytes(32))}})
                  .code(),
              "sign_in_mismatch");
    EXPECT_EQ(_server->post("/api/v1/device-sign-in/poll", wrongGrant.own()).code(), "enrolment_gone");

    NewDevice denied;
    approvedAttempt(denied);
    ASSERT_EQ(_server->post("/api/v1/device-sign-in/" + denied.id + "/deny", json::object(), laptop).status, 200);
    EXPECT_EQ(poll(denied)["status"], "denied");
    EXPECT_FALSE(poll(denied).contains("sealed"));

    NewDevice rejected;
    approvedAttempt(rejected);
    ASSERT_EQ(_server->post("/api/v1/device-sign-in/reject", rejected.own()).status, 200);
    EXPECT_EQ(_server->post("/api/v1/device-sign-in/poll", rejected.own()).code(), "enrolment_gone");

    NewDevice late;
    ASSERT_EQ(start(late).status, 200);
    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 6 * 60'000}}).status, 200);
    EXPECT_EQ(poll(late)["status"], "expired");
    EXPECT_EQ(_server->post("/api/v1/device-sign-in/answer", {{"code", late.code()}}, laptop).code(), "enrolment_gone");
}

// A copied session alone answers a new device's code but cannot approve it: the approval mints a
// session that would outlive the copied device's removal, so it takes a proof of the account's
// X25519 private key (bound to the attempt and its grant) or of the password and Secret Key.
TEST_P(DeviceSignInServerTest, ACopiedSessionAloneApprovesNoNewDevice)
{
    Client client{*_server};
    const std::string email = "keyed@example.com";
    Bytes accountPublic(crypto_box_PUBLICKEYBYTES), accountSecret(crypto_box_SECRETKEYBYTES);
    crypto_box_keypair(accountPublic.data(), accountSecret.data());
    ASSERT_EQ(_server->post("/api/v1/signup/code", {{"email", email}}).status, 200);
    json registration = client.registration(email, client.mailedCode(email), kPassword, kSecretKey, Bytes(64, 7));
    registration["keys"]["public_key"] = toBase64(accountPublic);
    const Reply registered = _server->post("/api/v1/signup/register", registration);
    ASSERT_EQ(registered.status, 200) << registered.body;
    const std::string stolen = registered.json()["session"]["token"];
    const std::string accountId = registered.json()["account_id"];
    turnOn(client, stolen, email);

    NewDevice device;
    ASSERT_EQ(start(device).status, 200);
    const Reply answered = _server->post("/api/v1/device-sign-in/answer", {{"code", device.code()}}, stolen);
    ASSERT_EQ(answered.status, 200) << answered.body;
    const Bytes proofKey = *fromBase64(answered.json()["proof_key"].get<std::string>());
    const Bytes grant = randomBytes(32);
    const Bytes grantHash = sha256(grant);
    const Bytes statement = team_keys::approvalStatement(accountId, device.id, grantHash);
    Bytes thiefPublic(crypto_box_PUBLICKEYBYTES), thiefSecret(crypto_box_SECRETKEYBYTES);
    crypto_box_keypair(thiefPublic.data(), thiefSecret.data());
    const json base{{"sealed", toBase64(randomBytes(64))}, {"grant_hash", toBase64(grantHash)}};
    const auto with = [&](json extra) {
        json body = base;
        body.update(extra);
        return body;
    };
    struct Bad {
        const char *what;
        json body;
        const char *refusal;
    };
    const std::vector<Bad> bad{
        {"no proof", base, "malformed_request"},
        {"a guessed password", with(client.freshProof(stolen, email, "a guess")), "wrong_login"},
        {"made-up bytes", with({{"key_proof", toBase64(randomBytes(32))}}), "key_proof_wrong"},
        {"the thief's own key", with({{"key_proof", toBase64(*team_keys::keyProof(thiefSecret, proofKey, statement))}}),
         "key_proof_wrong"},
        {"the account's key for another grant",
         with({{"key_proof",
                toBase64(*team_keys::keyProof(
                    accountSecret, proofKey,
                    team_keys::approvalStatement(accountId, device.id, sha256(randomBytes(32)))))}}),
         "key_proof_wrong"},
    };
    for (const Bad &b : bad) {
        const Reply refused = _server->post("/api/v1/device-sign-in/" + device.id + "/approve", b.body, stolen);
        EXPECT_EQ(refused.code(), b.refusal) << b.what << ": " << refused.body;
        EXPECT_EQ(poll(device)["status"], "answered") << b.what;
    }
    EXPECT_EQ(_server
                  ->post("/api/v1/device-sign-in/confirm",
                         {{"id", device.id}, {"secret", device.secret}, {"grant", toBase64(grant)}})
                  .code(),
              "enrolment_state");

    // The account's own device holds the key.
    const Reply approved = _server->post(
        "/api/v1/device-sign-in/" + device.id + "/approve",
        with({{"key_proof", toBase64(*team_keys::keyProof(accountSecret, proofKey, statement))}}), stolen);
    ASSERT_EQ(approved.status, 200) << approved.body;
    EXPECT_FALSE(approved.json().contains("m2"));
    const Reply confirmed = _server->post("/api/v1/device-sign-in/confirm",
                                          {{"id", device.id}, {"secret", device.secret}, {"grant", toBase64(grant)}});
    EXPECT_EQ(confirmed.status, 200) << confirmed.body;
}

INSTANTIATE_TEST_SUITE_P(Engines, DeviceSignInServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres),
                         engineName);

} // namespace device_sign_in_server_test
