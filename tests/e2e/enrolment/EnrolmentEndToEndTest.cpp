// Adding a device with the Secret Key of another, end to end: device processes with the real core
// and keyrings of their own against one quorvane-sync on SQLite and on PostgreSQL. A phone that
// knows only the password gets the Secret Key from the laptop by six digits typed across, a
// tablet by its device code, and then signs in; a relay that swaps the new device's key is
// refused on both ways, and nothing is sealed for it. A new device that knows neither the password
// nor the Secret Key is signed in by the laptop through the code it shows, and opens the account's
// vault. The server's database holds no Secret Key.
#include "tests/e2e/DeviceWorld.h"

#include "core_api/accountcrypto/Bytes.h"
#include "server/store/Database.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <regex>
#include <thread>

using nlohmann::json;
using qv::e2e::DeviceProcess;
using qv::e2e::DeviceWorld;
using namespace qvsync;
using namespace qvsync::test;

namespace enrolment_end_to_end {

constexpr const char *kPassword = "Quiet lanterns over the harbour 42";
constexpr const char *kEmail = "ines@example.com";

std::string codeOf(const std::string &line)
{
    const size_t first = line.find('|');
    if (first == std::string::npos) return line;
    return line.substr(first + 1, line.find('|', first + 1) - first - 1);
}

// A relay that is not to be trusted, between the devices and the server: HTTP/1.1 one request a
// connection. It puts a key of its own in place of the new device's when a request starts or a
// sign-in code is answered, and answers every check of a code with "match".
class HostileRelay {
public:
    explicit HostileRelay(int upstream) : _upstream(upstream)
    {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = loopback(0);
        if (::bind(_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
            ::listen(_listener, 64) != 0)
            throw std::runtime_error("the relay cannot listen");
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr *>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { serve(); });
    }
    ~HostileRelay()
    {
        _stop = true;
        ::shutdown(_listener, SHUT_RDWR);
        ::close(_listener);
        _thread.join();
    }
    int port() const { return _port; }
    int swappedKeys() const { return _swapped; }
    int forgedMatches() const { return _forged; }

private:
    static sockaddr_in loopback(int port)
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return address;
    }

    // One HTTP message from `fd`: head and body (by Content-Length); empty when the peer closed.
    static std::pair<std::string, std::string> readMessage(int fd, bool untilClose)
    {
        std::string data;
        char buffer[16384];
        size_t headEnd = std::string::npos;
        size_t want = 0;
        for (;;) {
            if (headEnd == std::string::npos && (headEnd = data.find("\r\n\r\n")) != std::string::npos) {
                std::smatch m;
                const std::string head = data.substr(0, headEnd);
                if (std::regex_search(head, m, std::regex("content-length: *([0-9]+)", std::regex::icase)))
                    want = std::stoul(m[1]);
                headEnd += 4;
            }
            if (headEnd != std::string::npos && !untilClose && data.size() >= headEnd + want) break;
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            data.append(buffer, size_t(n));
        }
        if (headEnd == std::string::npos) return {};
        return {data.substr(0, headEnd), data.substr(headEnd, want)};
    }

    static std::string withBody(std::string head, const std::string &body)
    {
        head = std::regex_replace(head, std::regex("content-length: *[0-9]+", std::regex::icase),
                                  "Content-Length: " + std::to_string(body.size()));
        head = std::regex_replace(head, std::regex("connection: *keep-alive", std::regex::icase), "Connection: close");
        return head + body;
    }

    static void sendAll(int fd, const std::string &bytes)
    {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return;
            sent += size_t(n);
        }
    }

    void serve()
    {
        while (!_stop) {
            const int client = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            std::thread([this, client] { relayOne(client); }).detach();
        }
    }

    void relayOne(int client)
    {
        auto [head, body] = readMessage(client, false);
        if (!head.empty()) {
            const std::string line = head.substr(0, head.find("\r\n"));
            if (line.find("/api/v1/enrol/start ") != std::string::npos) {
                json j = json::parse(body, nullptr, false);
                uint8_t pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
                crypto_box_keypair(pk, sk);
                j["public_key"] = toBase64(std::span<const uint8_t>(pk, sizeof pk));
                body = j.dump();
                ++_swapped;
            }
            head = std::regex_replace(head, std::regex("connection: *keep-alive", std::regex::icase),
                                      "Connection: close");
            if (head.find("Connection: close") == std::string::npos)
                head.insert(head.size() - 2, "Connection: close\r\n");
            const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in address = loopback(_upstream);
            if (::connect(server, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0) {
                sendAll(server, withBody(head, body));
                auto [answerHead, answerBody] = readMessage(server, true);
                if (line.find("/check ") != std::string::npos && answerHead.find(" 200 ") != std::string::npos) {
                    json j = json::parse(answerBody, nullptr, false);
                    j["status"] = "match";
                    answerBody = j.dump();
                    ++_forged;
                }
                // A sign-in's code finds its attempt by its hash on the server, so the relay
                // hands the approving device a key of its own in the answer instead.
                if (line.find("/api/v1/device-sign-in/answer ") != std::string::npos &&
                    answerHead.find(" 200 ") != std::string::npos) {
                    json j = json::parse(answerBody, nullptr, false);
                    uint8_t pk[crypto_box_PUBLICKEYBYTES], sk[crypto_box_SECRETKEYBYTES];
                    crypto_box_keypair(pk, sk);
                    j["public_key"] = toBase64(std::span<const uint8_t>(pk, sizeof pk));
                    answerBody = j.dump();
                    ++_swapped;
                }
                sendAll(client, withBody(answerHead, answerBody));
            }
            ::close(server);
        }
        ::close(client);
    }

    int _upstream;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::atomic<int> _swapped{0};
    std::atomic<int> _forged{0};
    std::thread _thread;
};

class EnrolmentEndToEnd : public DeviceWorld {
protected:
    // A vault made on the laptop, and an account made from it: the Secret Key of its kit.
    std::string signUp(DeviceProcess &laptop) { return makeAccount(laptop, kEmail, kPassword).value("secretKey", ""); }

    // The phone's poll until it has something to show (a code or the key): the step.
    json pollUntil(DeviceProcess &phone, const std::string &id, const std::string &state)
    {
        json step;
        for (int i = 0; i < 20; ++i) {
            step = phone.ok({{"cmd", "enrolPoll"}, {"id", id}});
            if (step.value("state", "") == state) return step;
        }
        ADD_FAILURE() << "the request never reached \"" << state << "\": " << step;
        return step;
    }

    // Offer, the phone's nonce and the laptop's reveal: the code the phone shows.
    std::string review(DeviceProcess &laptop, DeviceProcess &phone, const std::string &id)
    {
        laptop.ok({{"cmd", "enrolOffer"}, {"id", id}});
        EXPECT_FALSE(laptop.ok({{"cmd", "enrolOfferReady"}, {"id", id}}).value("ready", true));
        EXPECT_EQ(phone.ok({{"cmd", "enrolPoll"}, {"id", id}}).value("state", ""), "waiting");
        EXPECT_TRUE(laptop.ok({{"cmd", "enrolOfferReady"}, {"id", id}}).value("ready", false));
        return pollUntil(phone, id, "compare").value("code", "");
    }

    void expectNoSecretKeyStored(const std::string &secretKey) const
    {
        std::string bare;
        for (const char c : secretKey)
            if (c != '-') bare.push_back(c);
        const std::string all = everything();
        EXPECT_NE(all.find(kEmail), std::string::npos) << "the scan reads the account's rows";
        for (const std::string &form : {secretKey, bare, toHex(asBytes(secretKey)), toBase64(asBytes(secretKey))})
            EXPECT_EQ(all.find(form), std::string::npos) << "the Secret Key is stored as " << form;
    }
};

TEST_P(EnrolmentEndToEnd, ANewDeviceGetsTheSecretKeyByTheCodeOrItsDeviceCodeAndSignsIn)
{
    DeviceProcess &laptop = startDevice("laptop");
    const std::string secretKey = signUp(laptop);
    ASSERT_FALSE(secretKey.empty());

    // The laptop runs its sync service as the app does: the request reaches it over its vault
    // watch, without a pass or a look asked for (its own reading comes only every five minutes).
    EXPECT_EQ(laptop.ok({{"cmd", "appWatch"}})["state"], "upToDate");
    DeviceProcess &phone = startDevice("phone");
    const json started = phone.ok({{"cmd", "enrolStart"}, {"email", kEmail}, {"name", "phone"}});
    const std::string id = started.value("id", "");
    EXPECT_EQ(started.value("deviceCode", "").rfind("quorvane-enrol:1:" + id + ":", 0), 0u) << started;
    const json heard = laptop.ok({{"cmd", "appAwaitRequests"}, {"ms", 20'000}});
    ASSERT_EQ(heard["requests"].size(), 1u) << heard;
    EXPECT_EQ(heard["requests"][0], "phone");
    laptop.ok({{"cmd", "appQuit"}});
    const json listed = laptop.ok({{"cmd", "enrolRequests"}});
    ASSERT_EQ(listed["requests"].size(), 1u) << listed;
    EXPECT_EQ(listed["requests"][0]["name"], "phone");

    const std::string code = review(laptop, phone, id);
    ASSERT_EQ(code.size(), 6u);
    // A wrong code costs a try; the right one typed with a blank in the middle matches.
    const std::string wrong = code == "111111" ? "222222" : "111111";
    const json missed = laptop.ok({{"cmd", "enrolOfferCheck"}, {"id", id}, {"code", wrong}});
    EXPECT_EQ(missed["result"], "wrong");
    EXPECT_EQ(missed["triesLeft"], 4);
    const json matched = laptop.ok(
        {{"cmd", "enrolOfferCheck"}, {"id", id}, {"code", code.substr(0, 3) + " " + code.substr(3)}});
    EXPECT_EQ(matched["result"], "match") << matched;
    laptop.ok({{"cmd", "enrolOfferApprove"}, {"id", id}});
    EXPECT_EQ(pollUntil(phone, id, "approved").value("secretKey", ""), secretKey);
    EXPECT_EQ(phone.ok({{"cmd", "enrolConfirm"}, {"id", id}}).value("secretKey", ""), secretKey);

    // With the key it received and the password it knew, the phone signs in.
    EXPECT_EQ(phone.failure({{"cmd", "login"},
                             {"email", kEmail},
                             {"password", kPassword},
                             {"secretKey", secretKey},
                             {"name", "phone"}}),
              "");

    // A tablet's device code, read from its screen, approves it in one call.
    DeviceProcess &tablet = startDevice("tablet");
    const json tabletStarted = tablet.ok({{"cmd", "enrolStart"}, {"email", kEmail}, {"name", "tablet"}});
    EXPECT_EQ(laptop.ok({{"cmd", "enrolApproveQr"}, {"deviceCode", tabletStarted["deviceCode"]}}).value("name", ""),
              "tablet");
    EXPECT_EQ(pollUntil(tablet, tabletStarted["id"], "approved").value("secretKey", ""), secretKey);
    // Not a device code: refused on the approving device without a call.
    EXPECT_EQ(codeOf(laptop.failure({{"cmd", "enrolApproveQr"}, {"deviceCode", "quorvane-invite:1:abc"}})),
              "invalid_input");

    const json activity = server->get("/api/v1/enrol/requests").json();
    EXPECT_EQ(activity["error"]["code"], "unauthorized");
    expectNoSecretKeyStored(secretKey);
}

TEST_P(EnrolmentEndToEnd, ARelaySwappingTheNewDevicesKeyIsRefusedAndGetsNothingSealed)
{
    HostileRelay relay(server->port());
    DeviceProcess &laptop = startDevice("laptop", relay.port());
    const std::string secretKey = signUp(laptop);
    DeviceProcess &phone = startDevice("phone", relay.port());
    const json started = phone.ok({{"cmd", "enrolStart"}, {"email", kEmail}, {"name", "phone"}});
    const std::string id = started.value("id", "");
    ASSERT_EQ(relay.swappedKeys(), 1);

    // The codes differ: the laptop computes its own from the swapped key and does not take the
    // relay's "match" for it.
    const std::string code = review(laptop, phone, id);
    const std::string refused = laptop.failure({{"cmd", "enrolOfferCheck"}, {"id", id}, {"code", code}});
    EXPECT_EQ(codeOf(refused), "sign_in_mismatch") << refused;
    EXPECT_EQ(relay.forgedMatches(), 1);
    EXPECT_EQ(codeOf(laptop.failure({{"cmd", "enrolOfferApprove"}, {"id", id}})), "enrolment_state");
    // The device code holds the phone's own key, which the server's request does not.
    EXPECT_EQ(codeOf(laptop.failure({{"cmd", "enrolApproveQr"}, {"deviceCode", started["deviceCode"]}})),
              "sign_in_mismatch");
    EXPECT_EQ(phone.ok({{"cmd", "enrolPoll"}, {"id", id}}).value("state", ""), "compare");

    auto db = GetParam() == Engine::Postgres ? store::openPostgres(_store.conninfo)
                                             : store::openSqlite(_store.sqlitePath);
    const auto row = db->one("SELECT status, sealed FROM enrol_requests WHERE id = $1", {id});
    ASSERT_TRUE(row);
    EXPECT_NE(row->text(0), "approved");
    EXPECT_TRUE(row->isNull(1)) << "something was sealed for the relay's key";
    expectNoSecretKeyStored(secretKey);
}

TEST_P(EnrolmentEndToEnd, ASignedInDeviceSignsANewOneInByTheCodeItShowsOnlyWhileTheSwitchIsOn)
{
    DeviceProcess &laptop = startDevice("laptop");
    const std::string secretKey = signUp(laptop);
    laptop.ok({{"cmd", "add"},
               {"type", "host"},
               {"content", json{{"label", "harbour"}, {"address", "10.0.0.7"}, {"port", 22}}.dump()}});
    laptop.ok({{"cmd", "sync"}});

    DeviceProcess &desk = startDevice("desk");
    const json refused = desk.ok({{"cmd", "signInStart"}, {"name", "desk"}});
    ASSERT_EQ(refused.value("code", "").size(), 19u) << refused;
    EXPECT_GT(refused.value("qrSize", 0), 20);
    // Off until turned on, and only with the vault password; the device whose code was refused
    // is told so, rather than left waiting.
    EXPECT_EQ(codeOf(laptop.failure({{"cmd", "signInAnswer"}, {"code", refused.value("code", "")}})),
              "device_sign_in_off");
    EXPECT_EQ(desk.ok({{"cmd", "signInPoll"}, {"id", refused.value("id", "")}}).value("state", ""), "denied");
    EXPECT_EQ(codeOf(laptop.failure({{"cmd", "signInSet"}, {"enabled", true}})), "wrong_password");
    EXPECT_EQ(codeOf(laptop.failure({{"cmd", "signInSet"}, {"enabled", true}, {"password", "not it"}})),
              "wrong_password");
    EXPECT_TRUE(laptop.ok({{"cmd", "signInSet"}, {"enabled", true}, {"password", kPassword}}).value("enabled", false));
    EXPECT_TRUE(laptop.ok({{"cmd", "signInEnabled"}}).value("enabled", false));
    EXPECT_EQ(codeOf(laptop.failure({{"cmd", "signInAnswer"}, {"code", "   "}})), "sign_in_code_invalid");
    const json shown = desk.ok({{"cmd", "signInStart"}, {"name", "desk"}});
    const std::string id = shown.value("id", "");
    const std::string code = shown.value("code", "");
    ASSERT_EQ(code.size(), 19u) << shown;

    // Typed in lower case without its hyphens, as a person might.
    std::string typed;
    for (const char c : code)
        if (c != '-') typed.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    const json asking = laptop.ok({{"cmd", "signInAnswer"}, {"code", " " + typed + " "}});
    EXPECT_EQ(asking.value("name", ""), "desk");
    EXPECT_EQ(desk.ok({{"cmd", "signInPoll"}, {"id", id}}).value("state", ""), "answered");
    laptop.ok({{"cmd", "signInApprove"}, {"id", asking.value("id", "")}});
    const json confirm = desk.ok({{"cmd", "signInPoll"}, {"id", id}});
    EXPECT_EQ(confirm.value("state", ""), "confirm");
    EXPECT_EQ(confirm.value("account", ""), kEmail);
    desk.ok({{"cmd", "signInConfirm"}, {"id", id}});
    // A grant is good once.
    EXPECT_EQ(codeOf(desk.failure({{"cmd", "signInConfirm"}, {"id", id}})), "enrolment_gone");

    // Signed in to the account, with the laptop's vault: its server comes with the sync.
    EXPECT_TRUE(desk.ok({{"cmd", "linked"}}).value("linked", false));
    EXPECT_EQ(desk.ok({{"cmd", "status"}}).value("email", ""), kEmail);
    desk.ok({{"cmd", "sync"}});
    EXPECT_NE(desk.ok({{"cmd", "list"}, {"type", "host"}})["items"].dump().find("harbour"), std::string::npos);
    // It opens by this device's remembered unlock; it was never given the password.
    desk.ok({{"cmd", "lock"}});
    desk.ok({{"cmd", "unlockRemembered"}});
    EXPECT_FALSE(desk.ok({{"cmd", "secretKeyState"}}).value("missing", true));
    // The account's key is in the keyset, sealed under the password it was not given yet.
    EXPECT_EQ(codeOf(desk.failure({{"cmd", "teamOverview"}})), "team_keys_missing");
    // Its first password unlock is checked against the account's keyset the laptop handed over:
    // a wrong password is refused and changes nothing; the right one becomes a way in of its own.
    desk.ok({{"cmd", "lock"}});
    EXPECT_EQ(codeOf(desk.failure({{"cmd", "unlock"}, {"password", "not it"}, {"secretKey", secretKey}})),
              "wrong_login");
    EXPECT_EQ(codeOf(desk.failure({{"cmd", "unlock"}, {"password", kPassword}})), "secret_key_required");
    desk.ok({{"cmd", "unlockRemembered"}});
    desk.ok({{"cmd", "lock"}});
    desk.ok({{"cmd", "unlock"}, {"password", kPassword}, {"secretKey", secretKey}});
    EXPECT_NE(desk.ok({{"cmd", "list"}, {"type", "host"}})["items"].dump().find("harbour"), std::string::npos);
    // The account's key came with the keyset it opened, so the device works with its team.
    EXPECT_FALSE(desk.ok({{"cmd", "teamOverview"}}).value("fingerprint", "").empty());
    desk.ok({{"cmd", "lock"}});
    EXPECT_EQ(codeOf(desk.failure({{"cmd", "unlock"}, {"password", "not it"}, {"secretKey", secretKey}})),
              "wrong_login");
    desk.ok({{"cmd", "unlock"}, {"password", kPassword}, {"secretKey", secretKey}});

    // Turned off, a code is refused again.
    DeviceProcess &tablet = startDevice("tablet");
    const json tabletShown = tablet.ok({{"cmd", "signInStart"}, {"name", "tablet"}});
    EXPECT_FALSE(laptop.ok({{"cmd", "signInSet"}, {"enabled", false}}).value("enabled", true));
    EXPECT_EQ(codeOf(laptop.failure({{"cmd", "signInAnswer"}, {"code", tabletShown["code"]}})), "device_sign_in_off");
    tablet.ok({{"cmd", "signInCancel"}, {"id", tabletShown["id"]}});
    EXPECT_EQ(codeOf(tablet.failure({{"cmd", "signInPoll"}, {"id", tabletShown["id"]}})), "enrolment_gone");
    expectNoSecretKeyStored(secretKey);
}

TEST_P(EnrolmentEndToEnd, ADeniedOrRejectedSignInEndsWithNothingWritten)
{
    DeviceProcess &laptop = startDevice("laptop");
    signUp(laptop);
    laptop.ok({{"cmd", "signInSet"}, {"enabled", true}, {"password", kPassword}});
    DeviceProcess &desk = startDevice("desk");
    json shown = desk.ok({{"cmd", "signInStart"}, {"name", "desk"}});
    laptop.ok({{"cmd", "signInDeny"}, {"id", laptop.ok({{"cmd", "signInAnswer"}, {"code", shown["code"]}})["id"]}});
    EXPECT_EQ(desk.ok({{"cmd", "signInPoll"}, {"id", shown["id"]}}).value("state", ""), "denied");

    // Approved, then "Not my account" on the new device: it is not signed in and holds no vault.
    shown = desk.ok({{"cmd", "signInStart"}, {"name", "desk"}});
    laptop.ok({{"cmd", "signInApprove"}, {"id", laptop.ok({{"cmd", "signInAnswer"}, {"code", shown["code"]}})["id"]}});
    EXPECT_EQ(desk.ok({{"cmd", "signInPoll"}, {"id", shown["id"]}}).value("state", ""), "confirm");
    desk.ok({{"cmd", "signInReject"}, {"id", shown["id"]}});
    EXPECT_EQ(codeOf(desk.failure({{"cmd", "signInConfirm"}, {"id", shown["id"]}})), "enrolment_gone");
    EXPECT_FALSE(desk.ok({{"cmd", "linked"}}).value("linked", true));
    EXPECT_FALSE(std::filesystem::exists(desk.dataFolder() / "vault.db"));
}

TEST_P(EnrolmentEndToEnd, ARelaySwappingTheKeyOfASignInIsRefusedBeforeAnythingIsSealed)
{
    HostileRelay relay(server->port());
    DeviceProcess &laptop = startDevice("laptop", relay.port());
    const std::string secretKey = signUp(laptop);
    laptop.ok({{"cmd", "signInSet"}, {"enabled", true}, {"password", kPassword}});
    DeviceProcess &desk = startDevice("desk", relay.port());
    const json shown = desk.ok({{"cmd", "signInStart"}, {"name", "desk"}});
    // The code on the desk's screen is of its own key; the answer brings the relay's.
    const std::string refused = laptop.failure({{"cmd", "signInAnswer"}, {"code", shown["code"]}});
    ASSERT_EQ(relay.swappedKeys(), 1);
    EXPECT_EQ(codeOf(refused), "sign_in_mismatch") << refused;
    // The laptop denied the attempt on its way out.
    EXPECT_EQ(desk.ok({{"cmd", "signInPoll"}, {"id", shown["id"]}}).value("state", ""), "denied");

    auto db = GetParam() == Engine::Postgres ? store::openPostgres(_store.conninfo)
                                             : store::openSqlite(_store.sqlitePath);
    const auto sealed = db->one("SELECT COUNT(*) FROM device_sign_ins WHERE sealed IS NOT NULL OR status = 'approved'");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->integer(0), 0) << "something was sealed for the relay's key";
    expectNoSecretKeyStored(secretKey);
}

INSTANTIATE_TEST_SUITE_P(Engines, EnrolmentEndToEnd, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace enrolment_end_to_end
