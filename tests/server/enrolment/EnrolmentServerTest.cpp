// New devices' requests for the Secret Key against the quorvane-sync process on SQLite and on
// PostgreSQL: the whole dialogue of keys, nonces and codes, the tries, the approval by device
// code, expiry, limits, places, and what the database holds afterwards.
#include "core_api/accountcrypto/DeviceCodes.h"
#include "support/ServerFixture.h"

#include <sodium.h>

#include <filesystem>
#include <fstream>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace enrolment_server_test {

namespace codes = device_codes;

constexpr const char *kPlaces = "127.0.0.1/32,Lisbon,PT,38.72,-9.14\n"
                                "127.0.0.2/32,Porto,PT,41.15,-8.61\n"
                                "127.0.0.3/32,Sydney,AU,-33.87,151.21\n";

// The new device's side: a key pair of its own for the request, and its nonce.
struct NewDevice {
    Bytes publicKey = Bytes(crypto_box_PUBLICKEYBYTES);
    Bytes secretKey = Bytes(crypto_box_SECRETKEYBYTES);
    Bytes nonce = randomBytes(codes::kNonceBytes);
    std::string id, secret;
    NewDevice() { crypto_box_keypair(publicKey.data(), secretKey.data()); }
    json own() const { return {{"id", id}, {"secret", secret}}; }
};

// The approving device's side.
struct Approver {
    Bytes publicKey = randomBytes(codes::kKeyBytes);
    Bytes nonce = randomBytes(codes::kNonceBytes);
};

class EnrolmentServerTest : public ServerFixture {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
        _places = std::filesystem::path(testing::TempDir()) / ("enrol-places-" + toHex(randomBytes(4)) + ".csv");
        std::ofstream(_places) << kPlaces;
        _server = startServer({"--test-mode", "--places", _places.string()});
        ASSERT_NE(_server->port(), 0) << _server->banner();
    }
    void TearDown() override { std::filesystem::remove(_places); }

    Reply start(NewDevice &device, const std::string &email, const std::string &from = "127.0.0.1") const
    {
        const Reply r = _server->postFrom(from, "/api/v1/enrol/start",
                                          {{"email", email},
                                           {"device", {{"name", "new phone"}, {"kind", 1}}},
                                           {"public_key", toBase64(device.publicKey)}});
        if (r.status == 200) {
            device.id = r.json()["id"];
            device.secret = r.json()["secret"];
        }
        return r;
    }
    json poll(const NewDevice &device, bool withNonce = false) const
    {
        json body = device.own();
        if (withNonce) body["nonce"] = toBase64(device.nonce);
        const Reply r = _server->post("/api/v1/enrol/poll", body);
        EXPECT_EQ(r.status, 200) << r.body;
        return r.json();
    }
    Reply on(const std::string &token, const std::string &id, const std::string &action,
             const json &body = json::object()) const
    {
        return _server->post("/api/v1/enrol/requests/" + id + "/" + action, body, token);
    }
    // Offer, the new device's nonce, the reveal: the code both devices then show or type.
    std::string review(const std::string &token, const NewDevice &device, const Approver &approver) const
    {
        const Reply offered = on(token, device.id, "offer",
                                 {{"public_key", toBase64(approver.publicKey)},
                                  {"commitment", toBase64(codes::commitment(approver.publicKey, approver.nonce))}});
        EXPECT_EQ(offered.status, 200) << offered.body;
        EXPECT_EQ(offered.json()["public_key"], toBase64(device.publicKey));
        EXPECT_FALSE(on(token, device.id, "ready", {{"nonce", toBase64(approver.nonce)}}).json()["ready"]);
        const json seen = poll(device);
        EXPECT_EQ(seen["status"], "offered");
        EXPECT_EQ(seen["offer"]["public_key"], toBase64(approver.publicKey));
        EXPECT_FALSE(seen.contains("nonce"));
        poll(device, true);
        const Reply ready = on(token, device.id, "ready", {{"nonce", toBase64(approver.nonce)}});
        EXPECT_TRUE(ready.json()["ready"]) << ready.body;
        EXPECT_EQ(ready.json()["nonce"], toBase64(device.nonce));
        // The new device checks the revealed nonce against the commitment before it shows a code.
        const json revealed = poll(device);
        EXPECT_EQ(revealed["nonce"], toBase64(approver.nonce));
        return codes::sixDigits(device.id, device.publicKey, approver.publicKey, approver.nonce, device.nonce);
    }

    std::filesystem::path _places;
};

TEST_P(EnrolmentServerTest, TheSecretKeyReachesTheNewDeviceSealedAndTheServerKeepsNoneOfIt)
{
    Client client{*_server};
    const std::string email = "owner@example.com";
    const std::string laptop = client.signUp(email);
    NewDevice device;
    ASSERT_EQ(start(device, email, "127.0.0.3").status, 200);
    EXPECT_EQ(poll(device)["status"], "waiting");

    // Listed to the account's signed-in device only, with its place, far from Lisbon.
    const json listed = _server->get("/api/v1/enrol/requests", laptop).json();
    ASSERT_EQ(listed["requests"].size(), 1u) << listed;
    EXPECT_EQ(listed["requests"][0]["device_name"], "new phone");
    EXPECT_EQ(listed["requests"][0]["city"], "Sydney");
    EXPECT_EQ(listed["requests"][0]["country"], "AU");
    EXPECT_TRUE(listed["requests"][0]["far"]);
    const std::string stranger = Client{*_server}.signUp("stranger@example.com");
    EXPECT_TRUE(_server->get("/api/v1/enrol/requests", stranger).json()["requests"].empty());
    EXPECT_EQ(on(stranger, device.id, "offer",
                 {{"public_key", toBase64(randomBytes(32))}, {"commitment", toBase64(randomBytes(32))}})
                  .code(),
              "enrolment_gone");
    EXPECT_EQ(_server->get("/api/v1/enrol/requests").code(), "unauthorized");

    Approver approver;
    const std::string code = review(laptop, device, approver);
    // Approving before the code matched is refused.
    EXPECT_EQ(on(laptop, device.id, "approve", {{"sealed", toBase64(randomBytes(80))}}).code(), "enrolment_state");
    const std::string wrong = code == "123456" ? "654321" : "123456";
    const json missed = on(laptop, device.id, "check", {{"code", wrong}}).json();
    EXPECT_EQ(missed["status"], "wrong");
    EXPECT_EQ(missed["tries_left"], 4);
    // Not six digits once blanks are out: refused without a try.
    EXPECT_EQ(on(laptop, device.id, "check", {{"code", "12345"}}).code(), "malformed_request");
    const std::string spaced = code.substr(0, 3) + " " + code.substr(3);
    const json matched = on(laptop, device.id, "check", {{"code", spaced}}).json();
    EXPECT_EQ(matched["status"], "match") << matched;
    EXPECT_EQ(matched["tries_left"], 4);

    // What the approving device seals, only the new device's key opens.
    const std::string secretKey = "Q1-ENROL0-SECRET-KEYZZZ-TOBESE-ALEDXY";
    Bytes sealed(crypto_box_SEALBYTES + secretKey.size());
    crypto_box_seal(sealed.data(), reinterpret_cast<const uint8_t *>(secretKey.data()), secretKey.size(),
                    device.publicKey.data());
    ASSERT_EQ(on(laptop, device.id, "approve", {{"sealed", toBase64(sealed)}}).status, 200);
    EXPECT_TRUE(_server->get("/api/v1/enrol/requests", laptop).json()["requests"].empty());
    const json approved = poll(device);
    EXPECT_EQ(approved["status"], "approved");
    const Reply confirmed = _server->post("/api/v1/enrol/confirm", device.own());
    ASSERT_EQ(confirmed.status, 200) << confirmed.body;
    const Bytes got = *fromBase64(confirmed.json()["sealed"].get<std::string>());
    std::string opened(got.size() - crypto_box_SEALBYTES, '\0');
    ASSERT_EQ(crypto_box_seal_open(reinterpret_cast<uint8_t *>(opened.data()), got.data(), got.size(),
                                   device.publicKey.data(), device.secretKey.data()),
              0);
    EXPECT_EQ(opened, secretKey);
    // Taken once.
    EXPECT_EQ(_server->post("/api/v1/enrol/confirm", device.own()).code(), "enrolment_gone");
    EXPECT_EQ(count("enrol_requests"), 0);
    EXPECT_EQ(everything().find(secretKey), std::string::npos);

    const json activity = _server->get("/api/v1/activity", laptop).json();
    EXPECT_EQ(activity["entries"][0]["event"], "device.approved") << activity;
    EXPECT_EQ(activity["entries"][0]["device"], "new phone");
}

TEST_P(EnrolmentServerTest, WrongCodesDenyAndTheNewDeviceLearnsIt)
{
    Client client{*_server};
    const std::string laptop = client.signUp("tries@example.com");
    NewDevice device;
    ASSERT_EQ(start(device, "tries@example.com").status, 200);
    EXPECT_FALSE(_server->get("/api/v1/enrol/requests", laptop).json()["requests"][0]["far"]);
    const std::string code = review(laptop, device, Approver{});
    const std::string wrong = code == "000000" ? "111111" : "000000";
    struct Case {
        int64_t left;
        const char *status;
    };
    for (const Case c : {Case{4, "wrong"}, {3, "wrong"}, {2, "wrong"}, {1, "wrong"}, {0, "denied"}}) {
        const json answer = on(laptop, device.id, "check", {{"code", wrong}}).json();
        EXPECT_EQ(answer["status"], c.status) << answer;
        EXPECT_EQ(answer["tries_left"], c.left);
    }
    // The right code comes too late.
    EXPECT_EQ(on(laptop, device.id, "check", {{"code", code}}).json()["status"], "denied");
    EXPECT_EQ(poll(device)["status"], "denied");
    EXPECT_EQ(_server->post("/api/v1/enrol/confirm", device.own()).code(), "enrolment_state");

    // A deny from the list ends a request as well; the new device may cancel its own.
    NewDevice second;
    ASSERT_EQ(start(second, "tries@example.com").status, 200);
    ASSERT_EQ(on(laptop, second.id, "deny").status, 200);
    EXPECT_EQ(poll(second)["status"], "denied");
    ASSERT_EQ(_server->post("/api/v1/enrol/cancel", second.own()).status, 200);
    EXPECT_EQ(_server->post("/api/v1/enrol/poll", second.own()).code(), "enrolment_gone");
}

TEST_P(EnrolmentServerTest, ADeviceCodeApprovesInOneCallOnlyWithTheRequestsKey)
{
    Client client{*_server};
    const std::string laptop = client.signUp("qr@example.com");
    NewDevice device;
    ASSERT_EQ(start(device, "qr@example.com").status, 200);
    const Bytes sealed = randomBytes(96);
    const Reply swapped = _server->post(
        "/api/v1/enrol/approve-code",
        {{"id", device.id}, {"public_key", toBase64(randomBytes(32))}, {"sealed", toBase64(sealed)}}, laptop);
    EXPECT_EQ(swapped.code(), "sign_in_mismatch");
    EXPECT_EQ(poll(device)["status"], "waiting");
    const Reply added = _server->post(
        "/api/v1/enrol/approve-code",
        {{"id", device.id}, {"public_key", toBase64(device.publicKey)}, {"sealed", toBase64(sealed)}}, laptop);
    ASSERT_EQ(added.status, 200) << added.body;
    EXPECT_EQ(added.json()["device_name"], "new phone");
    const json approved = poll(device);
    EXPECT_EQ(approved["status"], "approved");
    EXPECT_EQ(approved["sealed"], toBase64(sealed));
}

TEST_P(EnrolmentServerTest, RequestsExpireAreLimitedAndTellNothingOfUnknownAddresses)
{
    Client client{*_server};
    const std::string laptop = client.signUp("expiry@example.com");
    NewDevice device;
    ASSERT_EQ(start(device, "expiry@example.com").status, 200);
    // An address without an account answers the same; nothing is ever listed for it.
    NewDevice nobody;
    const Reply unknown = start(nobody, "nobody@example.com");
    ASSERT_EQ(unknown.status, 200);
    EXPECT_EQ(unknown.json().size(), 4u) << unknown.body;
    // A wrong secret is a request that does not exist.
    EXPECT_EQ(_server->post("/api/v1/enrol/poll", {{"id", device.id}, {"secret", std::string(64, 'a')}}).code(),
              "enrolment_gone");

    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 11 * 60'000}}).status, 200);
    EXPECT_EQ(poll(device)["status"], "expired");
    EXPECT_TRUE(_server->get("/api/v1/enrol/requests", laptop).json()["requests"].empty());
    EXPECT_EQ(on(laptop, device.id, "deny").code(), "enrolment_gone");

    // Ten starts an hour per address; the eleventh waits, counted however many clients ask.
    for (int i = 1; i < 10; ++i) {
        NewDevice more;
        ASSERT_EQ(start(more, "expiry@example.com", "127.0.0." + std::to_string(10 + i)).status, 200) << i;
    }
    NewDevice over;
    const Reply limited = start(over, "expiry@example.com", "127.0.0.40");
    EXPECT_EQ(limited.status, 429);
    EXPECT_EQ(limited.code(), "rate_limited");
    EXPECT_NE(limited.detail().find("seconds"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Engines, EnrolmentServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace enrolment_server_test
