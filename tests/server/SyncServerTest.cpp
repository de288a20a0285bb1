// quorvane-sync as a process on loopback, on SQLite and on PostgreSQL: sign-up with a mailed
// code, SRP-6a sign-in over the two-secret derivation, refusals, limits, and what the database
// holds afterwards.
#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "core_api/accountcrypto/Totp.h"
#include "server/service/Accounts.h"
#include "server/service/Sync.h"
#include "server/store/Database.h"
#include "support/AccountClient.h"
#include "support/Engines.h"
#include "support/ServerFixture.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <map>
#include <regex>
#include <set>
#include <thread>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace {

// The vault watch opened by hand (RFC 6455): the upgrade on a plain loopback connection, then the
// server's text messages one by one.
class WatchSocket {
public:
    WatchSocket(int port, const std::string &token)
    {
        _fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(_fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0) return;
        const std::string request = "GET /api/v1/watch HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n"
                                    "Connection: Upgrade\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                                    "Sec-WebSocket-Version: 13\r\nAuthorization: Bearer " +
            token + "\r\n\r\n";
        if (::send(_fd, request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return;
        size_t end;
        while ((end = _in.find("\r\n\r\n")) == std::string::npos)
            if (!fill(10'000)) return;
        head = _in.substr(0, end);
        _in.erase(0, end + 4);
    }
    ~WatchSocket()
    {
        if (_fd >= 0) ::close(_fd);
    }

    // The next text message, or none when none came within the time.
    std::optional<json> next(int timeoutMs = 10'000)
    {
        for (;;) {
            if (_in.size() >= 2) {
                const size_t length = static_cast<uint8_t>(_in[1]) & 0x7f;
                if (length < 126 && _in.size() >= 2 + length) {
                    const int opcode = _in[0] & 0x0f;
                    const std::string payload = _in.substr(2, length);
                    _in.erase(0, 2 + length);
                    if (opcode == 1) return json::parse(payload, nullptr, false);
                    continue;
                }
            }
            if (!fill(timeoutMs)) return std::nullopt;
        }
    }

    std::string head;

private:
    bool fill(int timeoutMs)
    {
        pollfd p{_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) != 1) return false;
        char buffer[4096];
        const ssize_t n = ::recv(_fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        _in.append(buffer, size_t(n));
        return true;
    }

    int _fd = -1;
    std::string _in;
};

class SyncServerTest : public ServerFixture { };

TEST_P(SyncServerTest, SignUpAndSignInOnASecondDeviceLeaveNoSecretInTheDatabase)
{
    Client client{*_server};
    const Bytes keysetPlain = randomBytes(64);
    const std::string token = client.signUp("Ada@Example.com ", kPassword, kSecretKey, keysetPlain);
    ASSERT_EQ(token.size(), 64u);

    const auto status = _server->get("/api/v1/account", token);
    ASSERT_EQ(status.status, 200) << status.body;
    EXPECT_EQ(status.json()["email"], "ada@example.com");

    // The second device derives the same keys from the password and the Secret Key alone: the
    // server proves it knows the verifier (M2), and the keyset it hands back opens.
    auto started = client.start("ada@example.com");
    std::optional<Bytes> keysetKey;
    std::optional<srp::Session> session;
    const auto finished = _server->post(
        "/api/v1/signin/finish",
        client.finishBody(started, "ada@example.com", kPassword, kSecretKey, &keysetKey, &session));
    ASSERT_EQ(finished.status, 200) << finished.body;
    const json answer = finished.json();
    EXPECT_TRUE(equalConstantTime(*fromBase64(answer["m2"].get<std::string>()), session->serverProof));
    const Bytes sealed = *fromBase64(answer["keys"]["sealed_keyset"].get<std::string>());
    Bytes opened(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
    ASSERT_EQ(crypto_secretbox_open_easy(opened.data(), sealed.data() + crypto_secretbox_NONCEBYTES,
                                         sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(), keysetKey->data()),
              0);
    EXPECT_EQ(opened, keysetPlain);
    ASSERT_EQ(answer["vaults"].size(), 1u);
    EXPECT_EQ(answer["vaults"][0]["role"], "owner");
    EXPECT_EQ(count("devices"), 2);
    EXPECT_EQ(count("sessions"), 2);

    // What the database holds: no password, no Secret Key (in any spelling), no keyset in the
    // clear, nor the keys derived from them.
    const std::string all = everything();
    const std::string password = kPassword;
    const std::string secretKey = kSecretKey;
    std::string bareKey;
    for (char c : secretKey)
        if (c != '-') bareKey.push_back(c);
    std::string lowerKey = bareKey;
    for (char &c : lowerKey) c = static_cast<char>(std::tolower(c));
    for (const std::string &secret :
         {password, secretKey, bareKey, lowerKey, toBase64(asBytes(password)), toHex(asBytes(password)),
          toBase64(keysetPlain), toHex(keysetPlain), toBase64(*keysetKey), toHex(*keysetKey)})
        EXPECT_EQ(all.find(secret), std::string::npos) << "found in the database: " << secret;
}

// The devices list shows the signed-in devices; removing one ends its sessions at once, is kept
// in the activity, and only the account's own other devices can be removed.
TEST_P(SyncServerTest, RemovingADeviceSignsItOut)
{
    Client client{*_server};
    const std::string laptop = client.signUp("cy@example.com");
    const auto signedIn = client.signIn("cy@example.com");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    const std::string desktop = signedIn.json()["session"]["token"];
    const std::string other = client.signUp("di@example.com");

    const auto listed = _server->get("/api/v1/devices", desktop);
    ASSERT_EQ(listed.status, 200) << listed.body;
    const json devices = listed.json()["devices"];
    ASSERT_EQ(devices.size(), 2u);
    std::string laptopId, desktopId;
    for (const auto &d : devices) (d["current"] ? desktopId : laptopId) = d["id"];
    ASSERT_FALSE(laptopId.empty());
    ASSERT_FALSE(desktopId.empty());

    struct Refused {
        const char *what;
        std::string path;
        std::string token;
        int status;
        const char *code;
    } refused[] = {
        {"itself", "/api/v1/devices/" + desktopId + "/remove", desktop, 409, "current_device"},
        {"another account's device", "/api/v1/devices/" + laptopId + "/remove", other, 404, "not_found"},
        {"without a session", "/api/v1/devices/" + laptopId + "/remove", "", 401, "unauthorized"},
    };
    for (const auto &r : refused) {
        const auto answer = _server->post(r.path, json::object(), r.token);
        EXPECT_EQ(answer.status, r.status) << r.what << ": " << answer.body;
        EXPECT_EQ(answer.code(), r.code) << r.what;
    }
    EXPECT_EQ(_server->get("/api/v1/account", laptop).status, 200);

    EXPECT_EQ(_server->get("/api/v1/wipe-order", desktop).json()["wipe_order"], nullptr)
        << "no order for a live device";
    const json order = {{"issued_at", 5}, {"tag", toBase64(Bytes(32, 7))}};
    const auto removed = _server->post("/api/v1/devices/" + laptopId + "/remove", {{"wipe_order", order}}, desktop);
    EXPECT_EQ(removed.status, 200) << removed.body;
    EXPECT_EQ(_server->get("/api/v1/account", laptop).code(), "unauthorized");
    EXPECT_EQ(_server->get("/api/v1/vaults/" + signedIn.json()["vaults"][0]["id"].get<std::string>() + "/pull", laptop)
                  .code(),
              "unauthorized");
    EXPECT_EQ(_server->get("/api/v1/devices", desktop).json()["devices"].size(), 1u);
    EXPECT_EQ(_server->post("/api/v1/devices/" + laptopId + "/remove", json::object(), desktop).code(), "not_found");
    // The removed device's session now reaches only its wipe order, kept as the remover sent it.
    const auto fetched = _server->get("/api/v1/wipe-order", laptop);
    ASSERT_EQ(fetched.status, 200) << fetched.body;
    EXPECT_EQ(fetched.json()["device_id"], laptopId);
    EXPECT_EQ(fetched.json()["wipe_order"], order);
    EXPECT_EQ(_server->get("/api/v1/wipe-order", std::string(64, 'a')).code(), "unauthorized");
    auto db = open();
    EXPECT_EQ(db->query("SELECT 1 FROM activity WHERE event = 'device.removed' AND device = 'laptop'").size(), 1u);
}

TEST_P(SyncServerTest, AWrongPasswordSecretKeyOrAddressIsOneAndTheSameRefusal)
{
    Client client{*_server};
    client.signUp("bo@example.com");
    struct Case {
        const char *what;
        std::string email;
        std::string password;
        std::string secretKey;
    } cases[] = {
        {"wrong password", "bo@example.com", "correct horse battery stapler", kSecretKey},
        {"wrong Secret Key", "bo@example.com", kPassword, "Q1-3K7M2P-9QRSTV-WXYZ01-23456A-BCDEFH"},
        {"no such account", "nobody@example.com", kPassword, kSecretKey},
    };
    for (const auto &c : cases) {
        const auto r = client.signIn(c.email, c.password, c.secretKey);
        EXPECT_EQ(r.status, 401) << c.what;
        EXPECT_EQ(r.code(), "wrong_login") << c.what;
    }
    // An address without an account gets a challenge of the same shape, stable for it.
    const auto a = client.start("nobody@example.com").answer;
    const auto b = client.start("nobody@example.com").answer;
    const auto real = client.start("bo@example.com").answer;
    EXPECT_EQ(a["salt"], b["salt"]);
    EXPECT_EQ(a["b"].get<std::string>().size(), real["b"].get<std::string>().size());
    EXPECT_EQ(fromBase64(a["salt"].get<std::string>())->size(), AuthKdf::kSaltSize);
    EXPECT_EQ(client.signIn("bo@example.com").status, 200);
    EXPECT_EQ(count("sessions"), 2);
}

TEST_P(SyncServerTest, ReplayedAndMalformedSrpMessagesAreRefused)
{
    Client client{*_server};
    client.signUp("cy@example.com");
    auto started = client.start("cy@example.com");
    const json body = client.finishBody(started, "cy@example.com", kPassword, kSecretKey);
    EXPECT_EQ(_server->post("/api/v1/signin/finish", body).status, 200);
    const auto replay = _server->post("/api/v1/signin/finish", body);
    EXPECT_EQ(replay.status, 401);
    EXPECT_EQ(replay.code(), "invalid_proof");

    // A challenge answers one proof: a wrong proof uses it up, the right one then fails too.
    started = client.start("cy@example.com");
    json good = client.finishBody(started, "cy@example.com", kPassword, kSecretKey);
    json bad = good;
    bad["m1"] = toBase64(Bytes(32, 1));
    EXPECT_EQ(_server->post("/api/v1/signin/finish", bad).code(), "wrong_login");
    EXPECT_EQ(_server->post("/api/v1/signin/finish", good).code(), "invalid_proof");

    // Public values that would let a client in without the password (0 or a multiple of N).
    Bytes zero(srp::kNumberSize, 0);
    const Bytes n = srp::clientEphemeral().publicValue;
    struct Case {
        const char *what;
        json body;
        const char *code;
    } cases[] = {
        {"A = 0", {{"email", "cy@example.com"}, {"a", toBase64(zero)}}, "invalid_proof"},
        {"A too short", {{"email", "cy@example.com"}, {"a", toBase64(Bytes(255, 9))}}, "malformed_request"},
        {"A not base64", {{"email", "cy@example.com"}, {"a", "***"}}, "malformed_request"},
        {"A a number", {{"email", "cy@example.com"}, {"a", 5}}, "malformed_request"},
        {"no address", {{"a", toBase64(n)}}, "malformed_request"},
        {"not an address", {{"email", "cy at example"}, {"a", toBase64(n)}}, "invalid_email"},
    };
    for (const auto &c : cases) EXPECT_EQ(_server->post("/api/v1/signin/start", c.body).code(), c.code) << c.what;
    // N itself is 0 modulo N.
    const Bytes group = srp::groupPrime();
    EXPECT_EQ(_server->post("/api/v1/signin/start", {{"email", "cy@example.com"}, {"a", toBase64(group)}}).code(),
              "invalid_proof");
    EXPECT_FALSE(srp::validPublic(group));
}

TEST_P(SyncServerTest, SignInFailuresAreLimitedByTheServerUntilTheWindowEnds)
{
    Client client{*_server};
    client.signUp("di@example.com");
    for (int i = 0; i < 10; ++i) EXPECT_EQ(client.signIn("di@example.com", "wrong password").code(), "wrong_login");
    // Now even the right password waits: the limit is the server's, not the app's.
    const auto refused = _server->post(
        "/api/v1/signin/start", {{"email", "di@example.com"}, {"a", toBase64(srp::clientEphemeral().publicValue)}});
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(refused.code(), "rate_limited");
    EXPECT_TRUE(std::regex_search(refused.detail(), std::regex(R"(Try again in \d+ seconds?)"))) << refused.detail();
    // Another address is not held up.
    client.signUp("eve@example.com");
    EXPECT_EQ(client.signIn("eve@example.com").status, 200);
    // Once the window has passed (the server's clock moved by the test hook) it opens again.
    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 16 * 60'000}}).status, 200);
    EXPECT_EQ(client.signIn("di@example.com").status, 200);
    // The failures are one entry that counts them.
    EXPECT_EQ(count("activity WHERE event = 'signin.failed'"), 1);
    EXPECT_EQ(count("activity WHERE event = 'signin.failed' AND count = 10"), 1);
}

TEST_P(SyncServerTest, AHeldTestClockStandsStillUntilSetAgain)
{
    // Held a day back: what the server stamps meanwhile carries that one moment.
    const auto held = _server->post("/test/v1/clock", {{"offset_ms", -24ll * 3'600'000}, {"held", true}});
    ASSERT_EQ(held.status, 200);
    const int64_t at = held.json()["time"].get<int64_t>();
    auto stamp = [&](const std::string &email) {
        const auto mails = _server->get("/test/v1/outbox?to=" + email).json()["mails"];
        return mails.empty() ? int64_t(-1) : mails.back()["created_at"].get<int64_t>();
    };
    for (const std::string email : {"ha@example.com", "hb@example.com"}) {
        ASSERT_EQ(_server->post("/api/v1/signup/code", {{"email", email}}).status, 200);
        EXPECT_EQ(stamp(email), at) << email;
    }
    // Set again without holding, it runs from the system's time plus the offset.
    ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", 0}}).status, 200);
    ASSERT_EQ(_server->post("/api/v1/signup/code", {{"email", "hc@example.com"}}).status, 200);
    EXPECT_GT(stamp("hc@example.com"), at + 23ll * 3'600'000);
}

TEST_P(SyncServerTest, MailedCodesAreLimitedAndAWrongCodeCountsAgainstIt)
{
    Client client{*_server};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", "fa@example.com"}}).status, 200);
    const auto sixth = _server->post("/api/v1/signup/code", {{"email", "fa@example.com"}});
    EXPECT_EQ(sixth.status, 429);
    EXPECT_EQ(sixth.code(), "rate_limited");

    const std::string code = client.mailedCode("fa@example.com");
    const std::string wrong = code == "000000" ? "000001" : "000000";
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(_server->post("/api/v1/signup/check", {{"email", "fa@example.com"}, {"code", wrong}}).code(),
                  "email_verification_failed");
    // Five wrong tries spend the code: the right one no longer opens sign-up.
    EXPECT_EQ(_server->post("/api/v1/signup/check", {{"email", "fa@example.com"}, {"code", code}}).code(),
              "email_verification_failed");
    EXPECT_EQ(_server
                  ->post("/api/v1/signup/register",
                         client.registration("fa@example.com", code, kPassword, kSecretKey, Bytes(8, 1)))
                  .code(),
              "email_verification_failed");
    EXPECT_EQ(count("accounts"), 0);
    // An existing account is not named as such (the mail tells its owner); no code of it signs up.
    client.signUp("ga@example.com");
    EXPECT_EQ(_server->post("/api/v1/signup/code", {{"email", "GA@example.com"}}).status, 200);
    EXPECT_EQ(client.mailedCode("ga@example.com"), "");
}

TEST_P(SyncServerTest, BadRequestsGetAClearRefusalAndStoreNothing)
{
    Client client{*_server};
    ASSERT_EQ(_server->post("/api/v1/signup/code", {{"email", "ha@example.com"}}).status, 200);
    const std::string code = client.mailedCode("ha@example.com");
    const json good = client.registration("ha@example.com", code, kPassword, kSecretKey, Bytes(8, 1));
    const auto with = [&](const std::vector<std::string> &path, json value) {
        json body = good;
        json *at = &body;
        for (size_t i = 0; i + 1 < path.size(); ++i) at = &(*at)[path[i]];
        if (value.is_null()) at->erase(path.back());
        else (*at)[path.back()] = value;
        return body.dump();
    };
    const auto post = [](const std::string &target, const std::string &body) {
        return "POST " + target +
            " HTTP/1.1\r\nHost: x\r\nConnection: close\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" +
            body;
    };
    const std::string reg = "/api/v1/signup/register";
    struct Case {
        const char *what;
        std::string request;
        int status;
        const char *code;
    } cases[] = {
        {"not JSON", post(reg, "{\"email\": "), 400, "malformed_request"},
        {"a JSON array", post(reg, "[1, 2]"), 400, "malformed_request"},
        {"no device", post(reg, with({"device"}, nullptr)), 400, "malformed_request"},
        {"verifier too short", post(reg, with({"auth", "verifier"}, toBase64(Bytes(100, 3)))), 400,
         "malformed_request"},
        {"verifier zero", post(reg, with({"auth", "verifier"}, toBase64(Bytes(256, 0)))), 400, "malformed_request"},
        {"salt not base64", post(reg, with({"auth", "salt"}, "not base64!")), 400, "malformed_request"},
        {"another derivation", post(reg, with({"auth", "kdf", "alg"}, "pbkdf2")), 400, "malformed_request"},
        {"no passes", post(reg, with({"auth", "kdf", "ops"}, 0)), 400, "malformed_request"},
        {"device token not hex", post(reg, with({"device", "token"}, "zz")), 400, "malformed_request"},
        {"a code of five digits", post(reg, with({"code"}, "12345")), 400, "malformed_request"},
        {"keyset too large", post(reg, with({"keys", "sealed_keyset"}, toBase64(Bytes(70'000, 1)))), 400,
         "malformed_request"},
        {"body over the limit",
         "POST " + reg + " HTTP/1.1\r\nHost: x\r\nContent-Length: 2000000\r\n\r\n" + std::string(1000, '{'), 413,
         "too_large"},
        {"not HTTP", "HELLO THERE\r\n\r\n", 400, "malformed_request"},
        {"unknown path", post("/api/v2/signup/register", good.dump()), 404, "not_found"},
        {"wrong method", "GET " + reg + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n", 405, "method_not_allowed"},
    };
    for (const auto &c : cases) {
        const auto r = _server->raw(c.request);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.code(), c.code) << c.what;
        EXPECT_FALSE(r.detail().empty()) << c.what;
    }
    // A client that asks leave before sending its body gets it, then its answer.
    std::string interim;
    const std::string codeBody = json{{"email", "hb@example.com"}}.dump();
    const auto continued = _server->afterContinue(
        "POST /api/v1/signup/code HTTP/1.1\r\nHost: x\r\nConnection: close\r\n"
        "Expect: 100-continue\r\nContent-Length: " +
            std::to_string(codeBody.size()) + "\r\n\r\n",
        codeBody, interim);
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue");
    EXPECT_EQ(continued.status, 200) << continued.body;
    for (const char *table : {"accounts", "devices", "sessions", "vaults", "vault_members"})
        EXPECT_EQ(count(table), 0) << table;
    // None of them spent the code.
    EXPECT_EQ(_server->raw(post(reg, good.dump())).status, 200);
}

TEST_P(SyncServerTest, SignInBegunOnOneServerProcessFinishesOnAnother)
{
    Client first{*_server};
    first.signUp("io@example.com");
    auto other = startServer({"--test-mode"});
    ASSERT_NE(other->port(), 0) << other->banner();
    Client second{*other};
    auto started = first.start("io@example.com");
    const auto done = other->post("/api/v1/signin/finish",
                                  second.finishBody(started, "io@example.com", kPassword, kSecretKey));
    ASSERT_EQ(done.status, 200) << done.body;
    const std::string token = done.json()["session"]["token"];
    EXPECT_EQ(_server->get("/api/v1/account", token).status, 200);
    EXPECT_EQ(_server->post("/api/v1/signout", json::object(), token).status, 200);
    const auto after = other->get("/api/v1/account", token);
    EXPECT_EQ(after.status, 401);
    EXPECT_EQ(after.code(), "unauthorized");
}

TEST_P(SyncServerTest, TestHooksExistOnlyInTestModeAndTestModeOnlyOnLoopback)
{
    auto plain = startServer({});
    ASSERT_NE(plain->port(), 0) << plain->banner();
    EXPECT_EQ(plain->get("/test/v1/outbox?to=a@example.com").status, 404);
    EXPECT_EQ(plain->post("/test/v1/clock", {{"offset_ms", 1}}).status, 404);
    EXPECT_EQ(plain->get("/api/v1/server").json()["test_mode"], false);

    ServerProcess open({"--listen", "0.0.0.0:0", "--test-mode", "--data", "/nonexistent/x.db"});
    EXPECT_EQ(open.port(), 0);
    EXPECT_EQ(open.wait(), 2);
    ServerProcess clear({"--listen", "0.0.0.0:0", "--data", "/nonexistent/x.db"});
    EXPECT_EQ(clear.wait(), 2);
}

// Items sealed by the client, as the core seals them: the server sees only these bytes.
Bytes seal(const Bytes &key, const std::string &plain)
{
    Bytes out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    randombytes_buf(out.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(out.data() + crypto_secretbox_NONCEBYTES, reinterpret_cast<const uint8_t *>(plain.data()),
                          plain.size(), out.data(), key.data());
    return out;
}

std::string unseal(const Bytes &key, const std::string &sealedBase64)
{
    const Bytes sealed = *fromBase64(sealedBase64);
    std::string plain(sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<uint8_t *>(plain.data()),
                                   sealed.data() + crypto_secretbox_NONCEBYTES,
                                   sealed.size() - crypto_secretbox_NONCEBYTES, sealed.data(), key.data()) != 0)
        return "altered";
    return plain;
}

json change(const std::string &id, int64_t base, const Bytes &key, const std::string &plain, bool deleted = false)
{
    return {{"id", id}, {"base_version", base}, {"sealed", toBase64(seal(key, plain))}, {"deleted", deleted}};
}

TEST_P(SyncServerTest, TwoDevicesPushAndPullSealedItemsAndMeetConflicts)
{
    Client client{*_server};
    const std::string laptop = client.signUp("jo@example.com");
    const auto signedIn = client.signIn("jo@example.com");
    ASSERT_EQ(signedIn.status, 200) << signedIn.body;
    const std::string desktop = signedIn.json()["session"]["token"];
    const std::string vault = signedIn.json()["vaults"][0]["id"];
    const Bytes key = randomBytes(crypto_secretbox_KEYBYTES);
    std::unique_ptr<store::PostgresListener> listener;
    if (GetParam() == Engine::Postgres) {
        listener = std::make_unique<store::PostgresListener>(_store.conninfo);
        listener->listen("qv_vault");
    }

    const auto listed = _server->get("/api/v1/vaults", desktop).json()["vaults"];
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["id"], vault);
    EXPECT_EQ(listed[0]["role"], "owner");
    const std::string push = "/api/v1/vaults/" + vault + "/push";
    const std::string pull = "/api/v1/vaults/" + vault + "/pull";
    auto pushed = _server->post(push,
                                {{"items",
                                  {change("a", 0, key, R"({"label":"prod-db-7f3a"})"),
                                   change("b", 0, key, R"({"label":"b"})"), change("c", 0, key, R"({"label":"c"})")}}},
                                laptop);
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    const auto answer = pushed.json();
    EXPECT_EQ(answer["revision"], 3);
    for (const auto &r : answer["results"]) EXPECT_EQ(r["status"], "accepted") << r;
    if (listener) {
        // Every server process listening on the database hears the push.
        const auto heard = listener->wait(10'000);
        ASSERT_TRUE(heard);
        EXPECT_EQ(heard->payload, vault);
    }

    // The other device pulls page by page.
    auto page = _server->get(pull + "?since=0&limit=2", desktop).json();
    ASSERT_EQ(page["items"].size(), 2u);
    EXPECT_TRUE(page["more"]);
    EXPECT_EQ(unseal(key, page["items"][0]["sealed"]), R"({"label":"prod-db-7f3a"})");
    EXPECT_EQ(page["items"][0]["device"], "laptop");
    page = _server->get(pull + "?since=" + std::to_string(page["revision"].get<int64_t>()), desktop).json();
    ASSERT_EQ(page["items"].size(), 1u);
    EXPECT_EQ(page["items"][0]["id"], "c");
    EXPECT_FALSE(page["more"]);
    EXPECT_EQ(page["revision"], 3);

    // Both change "a" on version 1: the first wins, the second gets the server's version back.
    const auto first = _server->post(push, {{"items", {change("a", 1, key, R"({"label":"laptop edit"})")}}}, laptop);
    EXPECT_EQ(first.json()["results"][0]["status"], "accepted");
    EXPECT_EQ(first.json()["results"][0]["version"], 2);
    const auto second = _server->post(push, {{"items", {change("a", 1, key, R"({"label":"desktop edit"})")}}}, desktop);
    const json conflict = second.json()["results"][0];
    EXPECT_EQ(conflict["status"], "conflict");
    EXPECT_EQ(conflict["current"]["version"], 2);
    EXPECT_EQ(conflict["current"]["device"], "laptop");
    EXPECT_EQ(unseal(key, conflict["current"]["sealed"]), R"({"label":"laptop edit"})");
    // Resolved on top of the server's version, it is taken; a deletion is a sealed tombstone.
    const auto resolved = _server->post(
        push, {{"items", {change("a", 2, key, R"({"label":"both"})"), change("b", 1, key, "{}", true)}}}, desktop);
    EXPECT_EQ(resolved.json()["results"][0]["status"], "accepted");
    EXPECT_EQ(resolved.json()["results"][1]["status"], "accepted");

    // Versions the server never gave out are refused item by item; the rest of the push is taken.
    const auto wrong = _server->post(
        push,
        {{"items", {change("a", 9, key, "{}"), change("zz", 4, key, "{}"), change("d", 0, key, R"({"label":"d"})")}}},
        laptop);
    ASSERT_EQ(wrong.status, 200) << wrong.body;
    EXPECT_EQ(wrong.json()["results"][0]["code"], "wrong_version");
    EXPECT_EQ(wrong.json()["results"][1]["code"], "wrong_version");
    EXPECT_EQ(wrong.json()["results"][2]["status"], "accepted");
    EXPECT_EQ(open()->one("SELECT version FROM items WHERE id = 'a'")->integer(0), 3);
    EXPECT_EQ(count("items"), 4);

    // Whole pushes that are refused store nothing.
    struct Case {
        const char *what;
        std::string target;
        json body;
        std::string token;
        int status;
        const char *code;
    } cases[] = {
        {"the same item twice",
         push,
         {{"items", {change("e", 0, key, "{}"), change("e", 0, key, "{}")}}},
         laptop,
         400,
         "malformed_request"},
        {"an id with a slash", push, {{"items", {change("../x", 0, key, "{}")}}}, laptop, 400, "malformed_request"},
        {"a negative version", push, {{"items", {change("e", -1, key, "{}")}}}, laptop, 400, "malformed_request"},
        {"no items", push, json::object(), laptop, 400, "malformed_request"},
        {"not signed in", push, {{"items", {change("e", 0, key, "{}")}}}, "", 401, "unauthorized"},
        {"another vault",
         "/api/v1/vaults/vault-of-someone/push",
         {{"items", {change("e", 0, key, "{}")}}},
         laptop,
         404,
         "not_found"},
    };
    for (const auto &c : cases) {
        const auto r = _server->post(c.target, c.body, c.token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.code(), c.code) << c.what;
    }
    EXPECT_EQ(_server->get(pull + "?since=x", desktop).code(), "malformed_request");
    // Pulls that may not be answered.
    const struct {
        const char *what;
        std::string target, token;
        int status;
        const char *code;
    } pulls[] = {
        {"not signed in", pull, "", 401, "unauthorized"},
        {"an unknown session", pull, std::string(64, 'a'), 401, "unauthorized"},
        {"another vault", "/api/v1/vaults/vault-of-someone/pull", desktop, 404, "not_found"},
    };
    for (const auto &c : pulls) {
        const auto r = _server->get(c.target, c.token);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.code(), c.code) << c.what;
    }
    EXPECT_EQ(count("items"), 4);
    EXPECT_EQ(everything().find("prod-db-7f3a"), std::string::npos);
}

// Pages are kept by each server process; a push through one process, or a device renamed by its
// sign-in, shows up in the very next pull of the same cursor through another (on SQLite, the same
// process).
TEST_P(SyncServerTest, APulledPageIsNeverStaleAfterAChangeThroughAnyServerProcess)
{
    Client client{*_server};
    TwoDevices devices;
    ASSERT_NO_FATAL_FAILURE(twoDevices(client, "lee@example.com", devices));
    const std::string &laptop = devices.laptop, &desktop = devices.desktop, &vault = devices.vault;
    const ServerProcess &reader = *devices.second;
    const Bytes key = randomBytes(crypto_secretbox_KEYBYTES);
    const std::string push = "/api/v1/vaults/" + vault + "/push";
    const std::string pull = "/api/v1/vaults/" + vault + "/pull?since=0&limit=2";
    ASSERT_EQ(_server->post(push, {{"items", {change("a", 0, key, "a1"), change("b", 0, key, "b1")}}}, laptop).status,
              200);
    const auto ids = [](const json &page) {
        std::string out;
        for (const auto &item : page["items"])
            out += item["id"].get<std::string>() + "@" + std::to_string(item["version"].get<int64_t>()) + " ";
        return out;
    };
    // Twice, so that the second is served from the reader's pages.
    EXPECT_EQ(ids(reader.get(pull, desktop).json()), "a@1 b@1 ");
    const json cached = reader.get(pull, desktop).json();
    EXPECT_EQ(ids(cached), "a@1 b@1 ");
    EXPECT_EQ(cached["revision"], 2);

    ASSERT_EQ(_server->post(push, {{"items", {change("a", 1, key, "a2")}}}, laptop).status, 200);
    const json after = reader.get(pull, desktop).json();
    EXPECT_EQ(ids(after), "b@1 a@2 ");
    EXPECT_EQ(after["revision"], 3);
    EXPECT_EQ(unseal(key, after["items"][1]["sealed"]), "a2");
    EXPECT_EQ(after["items"][1]["device"], "laptop");

    // The laptop signs in again under another name: the items it made carry the new one.
    auto body = client.finishBody(client.start("lee@example.com"), "lee@example.com", kPassword, kSecretKey);
    body["device"] = deviceJson("0123456789abcdef0123456789abcdef", "laptop at home");
    ASSERT_EQ(_server->post("/api/v1/signin/finish", body).status, 200);
    const json renamed = reader.get(pull, desktop).json();
    EXPECT_EQ(ids(renamed), "b@1 a@2 ");
    EXPECT_EQ(renamed["items"][0]["device"], "laptop at home");
    EXPECT_EQ(renamed["items"][1]["device"], "laptop at home");

    // Pages large enough to go out as slices of the items a process holds, some read from the
    // store and some taken from its own pushes, one of them moved on since: the process that took
    // the pushes answers with the very bytes the other one reads from the store.
    const std::string since = "/api/v1/vaults/" + vault + "/pull?since=3";
    const auto withoutTime = [](const Reply &reply) {
        json page = reply.json();
        page.erase("server_time");
        return page;
    };
    ASSERT_EQ(_server->get(since, laptop).status, 200); // the writer's record of the vault starts here
    std::map<std::string, int64_t> versions{{"a", 2}, {"b", 1}};
    for (const auto &group : std::vector<std::vector<std::string>>{{"c", "d", "e"}, {"f", "c", "g"}, {"b", "h"}}) {
        json items = json::array();
        for (const auto &id : group) {
            items.push_back(change(id, versions[id], key, std::string(6000, id[0])));
            ++versions[id];
        }
        ASSERT_EQ(_server->post(push, {{"items", items}}, laptop).status, 200);
    }
    for (const std::string &from : {since, since + "&limit=4", "/api/v1/vaults/" + vault + "/pull?since=5"}) {
        const Reply held = _server->get(from, laptop), stored = reader.get(from, desktop);
        ASSERT_EQ(held.status, 200) << held.body;
        EXPECT_EQ(withoutTime(held), withoutTime(stored)) << from;
        EXPECT_GT(held.body.size(), 16000u) << from;
    }
}

// A page holds at most the server's size, whatever a client asks (an older client asks for more
// than that); a client that walks the pages on from each answer's revision gets every item once.
TEST_P(SyncServerTest, APageHoldsAtMostTheServersSizeWhateverTheClientAsks)
{
    Client client{*_server};
    const std::string token = client.signUp("ana@example.com");
    const auto listed = _server->get("/api/v1/vaults", token).json()["vaults"];
    ASSERT_EQ(listed.size(), 1u);
    const std::string vault = listed[0]["id"];
    const Bytes key = randomBytes(crypto_secretbox_KEYBYTES);
    const int64_t most = Sync::kMaxPullItems, items = most + 3;
    for (int64_t first = 0; first < items; first += int64_t(Sync::kMaxItemsPerPush)) {
        json batch = json::array();
        for (int64_t i = first; i < std::min(items, first + int64_t(Sync::kMaxItemsPerPush)); ++i)
            batch.push_back(change("item-" + std::to_string(i), 0, key, "x"));
        const auto pushed = _server->post("/api/v1/vaults/" + vault + "/push", {{"items", batch}}, token);
        ASSERT_EQ(pushed.status, 200) << pushed.body;
    }

    const struct {
        const char *what;
        std::string ask;
        int64_t size; // the items of every page but the last
    } cases[] = {
        {"the server's default", "", most},
        {"the most", "&limit=" + std::to_string(most), most},
        {"more than the most", "&limit=" + std::to_string(most + 1), most},
        {"what older clients ask", "&limit=1000", std::min<int64_t>(most, 1000)},
        {"far more than the most", "&limit=" + std::to_string(most * 50), most},
        {"fewer", "&limit=" + std::to_string(most / 4 + 1), most / 4 + 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::set<std::string> seen;
        int64_t since = 0, pages = 0;
        for (bool more = true; more;) {
            const auto reply = _server->get("/api/v1/vaults/" + vault + "/pull?since=" + std::to_string(since) + c.ask,
                                            token);
            ASSERT_EQ(reply.status, 200) << reply.body;
            const json page = reply.json();
            more = page["more"];
            const int64_t held = int64_t(page["items"].size());
            EXPECT_EQ(held, more ? c.size : items - pages * c.size) << "page " << pages;
            for (const auto &item : page["items"]) EXPECT_TRUE(seen.insert(item["id"]).second) << item["id"];
            ASSERT_GT(page["revision"].get<int64_t>(), since);
            since = page["revision"];
            ASSERT_LE(++pages, items) << "the pages do not end";
        }
        EXPECT_EQ(pages, (items + c.size - 1) / c.size);
        EXPECT_EQ(int64_t(seen.size()), items);
        EXPECT_EQ(since, items);
    }
}

// While another connection holds a vault's row, the push that takes its turn waits for it and
// the pushes behind it queue; none of them may hold up other requests on this two-thread server.
// Once the vault is free every push is applied, one revision each.
TEST_P(SyncServerTest, PushesWaitingForTheirVaultHoldUpNoOtherRequest)
{
    Client client{*_server};
    const std::string token = client.signUp("kim@example.com");
    const std::string vault = _server->get("/api/v1/vaults", token).json()["vaults"][0]["id"];
    const Bytes key = randomBytes(crypto_secretbox_KEYBYTES);
    const std::string push = "/api/v1/vaults/" + vault + "/push";
    ASSERT_EQ(_server->post(push, {{"items", {change("a", 0, key, "a")}}}, token).status, 200);

    auto holder = open();
    holder->begin();
    holder->execute("UPDATE vaults SET revision = revision WHERE id = $1", {vault});
    const auto pushOf = [&](const std::string &id) {
        return std::async(std::launch::async, [&, id] {
            return _server->post(push, {{"items", {change(id, 0, key, id)}}}, token);
        });
    };
    std::vector<std::future<Reply>> pushes;
    pushes.push_back(pushOf("b"));
    if (GetParam() == Engine::Postgres) {
        // The first push waits for the row before the others come.
        auto watcher = open();
        while (watcher
                   ->one("SELECT COUNT(*) FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND query LIKE "
                         "'UPDATE vaults%'")
                   ->integer(0) == 0)
            std::this_thread::yield();
    }
    for (const char *id : {"c", "d", "e"}) pushes.push_back(pushOf(id));
    auto pulled = std::async(std::launch::async,
                             [&] { return _server->get("/api/v1/vaults/" + vault + "/pull", token); });
    // A server that fails here never answers while the vault is held: it is freed after a while
    // so that the test ends either way.
    const bool answeredWhileHeld = pulled.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    holder->rollback();
    EXPECT_TRUE(answeredWhileHeld);
    const Reply page = pulled.get();
    ASSERT_EQ(page.status, 200) << page.body;
    ASSERT_EQ(page.json()["items"].size(), 1u);
    EXPECT_EQ(page.json()["items"][0]["id"], "a");
    EXPECT_EQ(page.json()["revision"], 1);

    std::set<int64_t> revisions;
    for (auto &p : pushes) {
        const Reply reply = p.get();
        ASSERT_EQ(reply.status, 200) << reply.body;
        EXPECT_EQ(reply.json()["results"][0]["status"], "accepted");
        revisions.insert(reply.json()["results"][0]["revision"].get<int64_t>());
    }
    EXPECT_EQ(revisions, (std::set<int64_t>{2, 3, 4, 5}));
    EXPECT_EQ(count("items"), 5);
}

TEST_P(SyncServerTest, TlsCarriesTheProtocolAndPlainHttpGetsNoAnswerOnIt)
{
    const std::string cert = _store.folder.empty() ? "/tmp/qv-sync-cert.pem" : _store.folder + "/cert.pem";
    const std::string key = cert + ".key";
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                             "-subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout '" +
        key + "' -out '" + cert + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    auto tls = startServer({"--tls-cert", cert, "--tls-key", key});
    ASSERT_NE(tls->port(), 0) << tls->banner();
    EXPECT_NE(tls->banner().find("https://"), std::string::npos) << tls->banner();
    const std::string request = "GET /api/v1/server HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n";
    const auto answer = tls->rawTls(request, cert);
    EXPECT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.json()["protocol"], 1);
    EXPECT_EQ(tls->raw(request).status, 0);
    if (_store.folder.empty()) {
        std::remove(cert.c_str());
        std::remove(key.c_str());
    }
}

// The watch hears pushes made through any server process on the database (PostgreSQL NOTIFY),
// or through this one on SQLite; a device whose session ended is refused the watch.
TEST_P(SyncServerTest, TheVaultWatchIsWokenByPushesThroughAnyServerProcess)
{
    Client client{*_server};
    TwoDevices devices;
    ASSERT_NO_FATAL_FAILURE(twoDevices(client, "kim@example.com", devices));
    const std::string &laptop = devices.laptop, &desktop = devices.desktop, &vault = devices.vault;
    WatchSocket watch(devices.second->port(), desktop);
    ASSERT_TRUE(watch.head.starts_with("HTTP/1.1 101")) << watch.head;
    const auto ready = watch.next();
    ASSERT_TRUE(ready);
    EXPECT_EQ((*ready)["event"], "ready");

    const Bytes key = randomBytes(crypto_secretbox_KEYBYTES);
    const auto pushed = _server->post("/api/v1/vaults/" + vault + "/push", {{"items", {change("a", 0, key, "{}")}}},
                                      laptop);
    ASSERT_EQ(pushed.status, 200) << pushed.body;
    const auto woken = watch.next();
    ASSERT_TRUE(woken) << "no wake-up";
    EXPECT_EQ((*woken)["event"], "vault");
    EXPECT_EQ((*woken)["vault"], vault);

    ASSERT_EQ(_server->post("/api/v1/signout", json::object(), desktop).status, 200);
    WatchSocket refused(_server->port(), desktop);
    EXPECT_TRUE(refused.head.starts_with("HTTP/1.1 401")) << refused.head;
}

INSTANTIATE_TEST_SUITE_P(Engines, SyncServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

// The two sides of SRP-6a agree only on the same secret; the derivation needs both secrets.
TEST(SrpTest, BothSidesAgreeOnlyWithTheSameTwoSecrets)
{
    const Bytes salt = randomBytes(AuthKdf::kSaltSize);
    const auto keys = AuthKdf::derive(kPassword, kSecretKey, "a@b.c", salt, KdfParams::light());
    const Bytes v = srp::verifier(keys.srpX);
    const auto server = srp::serverEphemeral(v);
    const auto client = srp::clientEphemeral();
    const auto s = srp::serverSession("a@b.c", salt, v, client.publicValue, server);
    const auto c = srp::clientSession("a@b.c", salt, keys.srpX, client, server.publicValue);
    ASSERT_TRUE(s && c);
    EXPECT_EQ(s->key, c->key);
    EXPECT_EQ(s->clientProof, c->clientProof);
    EXPECT_EQ(s->serverProof, c->serverProof);
    EXPECT_EQ(srp::serverPublic(v, server.secret), server.publicValue);

    for (const auto &[password, secretKey] :
         {std::pair<std::string, std::string>{kPassword, "Q1-OTHER"}, {"other password", kSecretKey}}) {
        const auto other = AuthKdf::derive(password, secretKey, "a@b.c", salt, KdfParams::light());
        EXPECT_NE(other.srpX, keys.srpX);
        EXPECT_NE(other.keysetKey, keys.keysetKey);
        const auto wrong = srp::clientSession("a@b.c", salt, other.srpX, client, server.publicValue);
        ASSERT_TRUE(wrong);
        EXPECT_NE(wrong->clientProof, s->clientProof);
    }
    // A server value of 0 is refused by the client.
    EXPECT_FALSE(srp::clientSession("a@b.c", salt, keys.srpX, client, Bytes(srp::kNumberSize, 0)));
}

} // namespace

// RFC 6238 appendix B (SHA-1), cut to six digits, and the window of one step either side.
TEST(TotpTest, CodesMatchTheStandardsVectorsWithinOneStep)
{
    const std::string key = "12345678901234567890";
    const Bytes secret(key.begin(), key.end());
    const struct {
        int64_t seconds;
        const char *code;
    } vectors[] = {{59, "287082"}, {1111111109, "081804"}, {1234567890, "005924"}, {20000000000, "353130"}};
    for (const auto &v : vectors) EXPECT_EQ(totp::code(secret, v.seconds / 30), v.code) << v.seconds;
    EXPECT_EQ(totp::toBase32(secret), "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ");
    const int64_t at = 1111111109'000;
    EXPECT_EQ(totp::matchingStep(secret, "081804", at), at / totp::kStepMs);
    EXPECT_EQ(totp::matchingStep(secret, "081804", at + 30'000), at / totp::kStepMs);
    EXPECT_EQ(totp::matchingStep(secret, "081804", at + 60'000), std::nullopt);
    EXPECT_EQ(totp::matchingStep(secret, "81804", at), std::nullopt);
}
