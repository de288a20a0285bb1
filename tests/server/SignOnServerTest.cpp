// quorvane-sync's sign-in with Google (its PKCE round trip with the provider it plays in test
// mode), the web link, the places of sign-ins and the "far" signal, and the outbox delivered
// over SMTP with STARTTLS, on SQLite and on PostgreSQL.
#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"
#include "server/service/Mail.h"
#include "server/service/Places.h"
#include "support/Engines.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdio>
#include <fstream>
#include <regex>

using namespace qvsync;
using namespace qvsync::test;
using nlohmann::json;

namespace signon_test {

constexpr const char *kPassword = "correct horse battery staple";
constexpr const char *kSecretKey = "Q1-3K7M2P-9QRSTV-WXYZ01-23456A-BCDEFG";
constexpr const char *kPlaces = "# network,city,country,latitude,longitude\n"
                                "127.0.0.2/32,Lisbon,PT,38.72,-9.14\n"
                                "127.0.0.3/32, Sydney ,AU,-33.87,151.21\n"
                                "127.0.0.0/8,Porto,PT,41.15,-8.61\n";

struct Answer {
    int status = 0;
    std::string location;
    std::string body;
    json parsed() const { return json::parse(body, nullptr, false); }
    std::string code() const
    {
        const auto j = parsed();
        return j.is_object() && j.contains("error") ? j["error"].value("code", "") : std::string();
    }
};

// One HTTP/1.1 exchange from a chosen loopback source address (the whole of 127.0.0.0/8 is this
// machine), so that the server sees sign-ins from different places.
Answer exchangeFrom(const std::string &source, int port, const std::string &method, const std::string &target,
                    const std::string &body = {}, const std::string &token = {})
{
    Answer answer;
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0 ||
        connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
        close(fd);
        return answer;
    }
    std::string request = method + " " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!token.empty()) request += "Authorization: Bearer " + token + "\r\n";
    if (method != "GET")
        request += "Content-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) + "\r\n";
    request += "\r\n" + body;
    send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string in;
    char buffer[16384];
    for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;) in.append(buffer, static_cast<size_t>(n));
    close(fd);
    if (in.rfind("HTTP/1.1 ", 0) == 0) answer.status = std::stoi(in.substr(9, 3));
    const auto end = in.find("\r\n\r\n");
    std::smatch m;
    const std::string head = in.substr(0, end);
    if (std::regex_search(head, m, std::regex("\r\n[Ll]ocation: ([^\r\n]*)"))) answer.location = m[1].str();
    if (end != std::string::npos) answer.body = in.substr(end + 4);
    return answer;
}

std::string queryValue(const std::string &url, const std::string &name)
{
    std::smatch m;
    if (!std::regex_search(url, m, std::regex("[?&]" + name + "=([^&]*)"))) return {};
    std::string value;
    const std::string raw = m[1].str();
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == '%' && i + 2 < raw.size()) {
            value.push_back(static_cast<char>(std::stoi(raw.substr(i + 1, 2), nullptr, 16)));
            i += 2;
        } else {
            value.push_back(raw[i]);
        }
    }
    return value;
}

std::string base64Url(std::span<const uint8_t> bytes)
{
    std::string text = toBase64(bytes);
    for (char &c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

class SignOnServerTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override
    {
        std::string whyNot;
        if (!_store.make(GetParam(), whyNot)) GTEST_SKIP() << "PostgreSQL cases skipped: " << whyNot;
        _folder = std::filesystem::temp_directory_path() / ("qv-signon-" + toHex(randomBytes(6)));
        std::filesystem::create_directories(_folder);
        std::ofstream(_folder / "places.csv") << kPlaces;
    }
    void TearDown() override
    {
        _server.reset();
        if (_smtpPid > 0) {
            kill(_smtpPid, SIGTERM);
            waitpid(_smtpPid, nullptr, 0);
        }
        if (_smtp) fclose(_smtp);
        std::error_code ec;
        std::filesystem::remove_all(_folder, ec);
    }

    void start(std::vector<std::string> args = {})
    {
        args.insert(args.begin(),
                    {"--listen", "127.0.0.1:0", "--threads", "3", "--test-mode", "--places",
                     (_folder / "places.csv").string()});
        std::map<std::string, std::string> env;
        if (GetParam() == Engine::Postgres) {
            env["QUORVANE_SYNC_POSTGRES"] = _store.conninfo;
            env["QUORVANE_SYNC_KEYS"] = _store.keysPath;
        } else args.insert(args.end(), {"--data", _store.sqlitePath});
        _server = std::make_unique<ServerProcess>(args, env);
        ASSERT_NE(_server->port(), 0) << _server->banner();
    }

    Answer call(const std::string &method, const std::string &target, const json &body = nullptr,
                const std::string &token = {}, const std::string &source = "127.0.0.1") const
    {
        return exchangeFrom(source, _server->port(), method, target, body.is_null() ? std::string() : body.dump(),
                            token);
    }

    // Sign-up with the mailed code, from 127.0.0.1; the session token.
    std::string signUp(const std::string &email)
    {
        EXPECT_EQ(call("POST", "/api/v1/signup/code", {{"email", email}}).status, 200);
        const auto mails = _server->get("/test/v1/outbox?to=" + email).json()["mails"];
        std::smatch m;
        const std::string text = mails.empty() ? std::string() : mails.back()["body"].get<std::string>();
        EXPECT_TRUE(std::regex_search(text, m, std::regex(R"(\b(\d{6})\b)")));
        const Bytes salt = randomBytes(AuthKdf::kSaltSize);
        const KdfParams params = KdfParams::light();
        const TwoSecretKeys keys = AuthKdf::derive(kPassword, kSecretKey, email, salt, params);
        const json body = {
            {"email", email},
            {"code", m[1].str()},
            {"device", {{"token", "0123456789abcdef0123456789abcdef"}, {"name", "laptop"}, {"kind", 0}}},
            {"auth",
             {{"salt", toBase64(salt)},
              {"verifier", toBase64(srp::verifier(keys.srpX))},
              {"kdf", {{"alg", "argon2id13"}, {"ops", params.ops}, {"mem", params.memBytes}}}}},
            {"keys", {{"public_key", toBase64(randomBytes(32))}, {"sealed_keyset", toBase64(randomBytes(80))}}},
            {"vault", {{"id", "vault-" + toHex(randomBytes(8))}, {"wrapped_key", toBase64(randomBytes(72))}}}};
        const auto done = call("POST", "/api/v1/signup/register", body);
        EXPECT_EQ(done.status, 200) << done.body;
        return done.parsed()["session"].value("token", "");
    }

    // A sign-in with both secrets from `source`; the answer.
    Answer signIn(const std::string &email, const std::string &source, const std::string &deviceToken)
    {
        const srp::Ephemeral ephemeral = srp::clientEphemeral();
        const auto started = call("POST", "/api/v1/signin/start",
                                  {{"email", email}, {"a", toBase64(ephemeral.publicValue)}}, {}, source)
                                 .parsed();
        const Bytes salt = *fromBase64(started["salt"].get<std::string>());
        const KdfParams params{started["kdf"]["ops"], started["kdf"]["mem"]};
        const TwoSecretKeys keys = AuthKdf::derive(kPassword, kSecretKey, email, salt, params);
        const auto agreed = srp::clientSession(email, salt, keys.srpX, ephemeral,
                                               *fromBase64(started["b"].get<std::string>()));
        return call("POST", "/api/v1/signin/finish",
                    {{"challenge", started["challenge"]},
                     {"m1", toBase64(agreed->clientProof)},
                     {"device", {{"token", deviceToken}, {"name", "phone " + source}, {"kind", 1}}}},
                    {}, source);
    }

    json activity(const std::string &token) const { return call("GET", "/api/v1/activity", nullptr, token).parsed(); }

    struct RoundTrip {
        std::string verifier;
        std::string appState;
        Answer atApp; // the browser's last redirect: to the app's listener
    };
    // The browser's part of a Google sign-in: the start page, the provider, the server's callback,
    // each redirect followed, up to the one to the app's loopback listener.
    RoundTrip browserRoundTrip(const std::string &redirect = "http://127.0.0.1:49999/callback")
    {
        RoundTrip trip;
        trip.verifier = base64Url(randomBytes(32));
        trip.appState = base64Url(randomBytes(24));
        const std::string challenge = base64Url(sha256(asBytes(trip.verifier)));
        Answer step = call("GET",
                           "/portal/v1/auth/google/start?client=app&challenge=" + challenge + "&redirect=" +
                               std::regex_replace(redirect, std::regex(":"), "%3A") + "&app_state=" + trip.appState);
        const std::string own = "http://127.0.0.1:" + std::to_string(_server->port());
        for (int hops = 0; hops < 4 && step.status == 303 && step.location.rfind(own, 0) == 0; ++hops)
            step = call("GET", step.location.substr(own.size()));
        trip.atApp = step;
        return trip;
    }

    TestStore _store;
    std::filesystem::path _folder;
    std::unique_ptr<ServerProcess> _server;
    // The SMTP peer and what it prints.
    pid_t _smtpPid = -1;
    FILE *_smtp = nullptr;
};

TEST_P(SignOnServerTest, GooglePkceRoundTripGivesTheAppACodeOnlyItsVerifierTrades)
{
    start();
    const auto providers = call("GET", "/portal/v1/auth/providers").parsed();
    ASSERT_EQ(providers["providers"], json::array({{{"id", "google"}}}));

    // A code traded with the wrong verifier is refused, and spent.
    RoundTrip trip = browserRoundTrip();
    ASSERT_EQ(trip.atApp.status, 303) << trip.atApp.body;
    ASSERT_EQ(trip.atApp.location.rfind("http://127.0.0.1:49999/callback?", 0), 0u) << trip.atApp.location;
    EXPECT_EQ(queryValue(trip.atApp.location, "state"), trip.appState);
    const std::string code = queryValue(trip.atApp.location, "code");
    ASSERT_FALSE(code.empty());
    const auto wrong = call("POST", "/api/v1/sso/exchange", {{"code", code}, {"verifier", base64Url(randomBytes(32))}});
    EXPECT_EQ(wrong.status, 400);
    EXPECT_EQ(wrong.code(), "invalid_sso_code");
    EXPECT_EQ(call("POST", "/api/v1/sso/exchange", {{"code", code}, {"verifier", trip.verifier}}).code(),
              "invalid_sso_code");

    // No account yet: a sign-up, with a token for setting the password.
    trip = browserRoundTrip();
    auto answer = call("POST", "/api/v1/sso/exchange",
                       {{"code", queryValue(trip.atApp.location, "code")}, {"verifier", trip.verifier}});
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_EQ(answer.parsed()["action"], "sign-up");
    EXPECT_EQ(answer.parsed()["email"], "person@example.com");
    EXPECT_EQ(answer.parsed()["sso_token"].get<std::string>().size(), 64u);

    // The account of that address: the identity is linked once, and names the account after.
    const std::string token = signUp("person@example.com");
    trip = browserRoundTrip();
    answer = call("POST", "/api/v1/sso/exchange",
                  {{"code", queryValue(trip.atApp.location, "code")}, {"verifier", trip.verifier}});
    EXPECT_EQ(answer.parsed()["action"], "sign-in") << answer.body;
    EXPECT_EQ(answer.parsed()["has_keys"], true);
    EXPECT_FALSE(answer.parsed().contains("sso_token"));
    const auto entries = activity(token)["entries"];
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0]["event"], "provider.linked");
    EXPECT_EQ(entries[0]["provider"], "google");

    // Another Google account with the same address, and an address Google did not confirm.
    ASSERT_EQ(call("POST", "/test/v1/provider/identity", {{"sub", "someone-else"}}).status, 200);
    trip = browserRoundTrip();
    EXPECT_EQ(call("POST", "/api/v1/sso/exchange",
                   {{"code", queryValue(trip.atApp.location, "code")}, {"verifier", trip.verifier}})
                  .code(),
              "identity_conflict");
    ASSERT_EQ(call("POST", "/test/v1/provider/identity",
                   {{"sub", "third"}, {"email", "new@example.com"}, {"email_verified", false}})
                  .status,
              200);
    trip = browserRoundTrip();
    EXPECT_EQ(call("POST", "/api/v1/sso/exchange",
                   {{"code", queryValue(trip.atApp.location, "code")}, {"verifier", trip.verifier}})
                  .code(),
              "email_not_verified");

    // The person declines at the provider: the app hears the provider's word for it.
    ASSERT_EQ(call("POST", "/test/v1/provider/identity", {{"error", "access_denied"}}).status, 200);
    trip = browserRoundTrip();
    EXPECT_EQ(queryValue(trip.atApp.location, "error"), "access_denied");
    EXPECT_EQ(queryValue(trip.atApp.location, "state"), trip.appState);
}

TEST_P(SignOnServerTest, GoogleStartAndCallbackRefuseWhatIsNotTheirs)
{
    start();
    const std::string challenge = base64Url(sha256(asBytes("v")));
    const std::string state = base64Url(randomBytes(24));
    // The code may only go back to a loopback listener on this machine (RFC 8252).
    for (const std::string redirect : {"https://evil.example/callback", "http://127.0.0.1.evil.example:80/callback",
                                       "http://localhost:4000/callback", "http://127.0.0.1:4000/other"}) {
        const auto r = call("GET",
                            "/portal/v1/auth/google/start?client=app&challenge=" + challenge + "&redirect=" + redirect +
                                "&app_state=" + state);
        EXPECT_EQ(r.status, 400) << redirect;
        EXPECT_TRUE(r.location.empty()) << redirect;
    }
    EXPECT_EQ(call("GET",
                   "/portal/v1/auth/google/start?client=app&challenge=short&redirect=http://127.0.0.1:4000/"
                   "callback&app_state=" +
                       state)
                  .status,
              400);
    // A callback with a state the server never gave out (or gave out and saw used) goes nowhere.
    const auto forged = call("GET", "/portal/v1/auth/google/callback?code=abc&state=" + toHex(randomBytes(16)));
    EXPECT_EQ(forged.status, 400);
    EXPECT_TRUE(forged.location.empty());
    // The provider's code is traded with the server's own verifier only.
    const auto token = call("POST", "/test/v1/provider/token", nullptr);
    EXPECT_EQ(token.status, 400);
}

TEST_P(SignOnServerTest, SignInsGetTheirPlaceAndAFarOneIsFlagged)
{
    start();
    const std::string email = "traveller@example.com";
    const std::string token = signUp(email);
    auto first = activity(token)["entries"][0];
    EXPECT_EQ(first["event"], "signin.app");
    EXPECT_EQ(first["city"], "Porto");
    EXPECT_EQ(first["country"], "PT");
    EXPECT_EQ(first["signals"], json::array());

    // Lisbon is near Porto: a place, no signal.
    ASSERT_EQ(signIn(email, "127.0.0.2", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa").status, 200);
    auto near = activity(token)["entries"][0];
    EXPECT_EQ(near["city"], "Lisbon");
    EXPECT_EQ(near["risk"], "low");
    EXPECT_EQ(near["signals"], json::array());

    // Sydney minutes later: another country, and too far to have travelled.
    ASSERT_EQ(signIn(email, "127.0.0.3", "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb").status, 200);
    auto far = activity(token)["entries"][0];
    EXPECT_EQ(far["city"], "Sydney");
    EXPECT_EQ(far["country"], "AU");
    EXPECT_EQ(far["risk"], "high");
    EXPECT_EQ(far["signals"], json::array({"new_country", "impossible_travel"}));

    // Two days later from Lisbon: a long way, but time enough to fly it.
    ASSERT_EQ(call("POST", "/test/v1/clock", {{"offset_ms", 48ll * 3600 * 1000}}).status, 200);
    ASSERT_EQ(signIn(email, "127.0.0.2", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa").status, 200);
    auto later = activity(token).value("entries", json::array());
    ASSERT_FALSE(later.empty());
    EXPECT_EQ(later[0]["city"], "Lisbon");
    EXPECT_EQ(later[0]["signals"], json::array());
}

TEST_P(SignOnServerTest, TheOutboxIsDeliveredOverSmtpWithStartTls)
{
    const std::string cert = (_folder / "smtp.pem").string();
    const std::string key = cert + ".key";
    const std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 1 "
                             "-subj /CN=localhost -addext subjectAltName=DNS:localhost -keyout '" +
        key + "' -out '" + cert + "' 2>/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    _smtpPid = fork();
    if (_smtpPid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl("/usr/bin/python3", "python3", QV_SMTP_PEER, cert.c_str(), key.c_str(), nullptr);
        _exit(127);
    }
    close(out[1]);
    _smtp = fdopen(out[0], "r");
    ASSERT_NE(_smtp, nullptr);
    char line[65536];
    ASSERT_NE(fgets(line, sizeof line, _smtp), nullptr);
    const int port = std::atoi(line);
    ASSERT_GT(port, 0);
    start({"--smtp", "localhost:" + std::to_string(port), "--smtp-from", "noreply@quorvane.test", "--smtp-ca", cert});

    ASSERT_EQ(call("POST", "/api/v1/signup/code", {{"email", "Mail.Me@Example.com"}}).status, 200);
    // The peer prints each message it took: waiting for the line is waiting for the delivery.
    ASSERT_NE(fgets(line, sizeof line, _smtp), nullptr);
    const json taken = json::parse(line);
    EXPECT_EQ(taken["tls"], true);
    EXPECT_EQ(taken["from"], "noreply@quorvane.test");
    EXPECT_EQ(taken["to"], json::array({"mail.me@example.com"}));
    const std::string data = taken["data"];
    EXPECT_NE(data.find("Subject: Your Quorvane code\r\n"), std::string::npos) << data;
    const auto mails = _server->get("/test/v1/outbox?to=mail.me@example.com").json()["mails"];
    ASSERT_EQ(mails.size(), 1u);
    std::smatch m;
    const std::string body = mails[0]["body"];
    ASSERT_TRUE(std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")));
    EXPECT_NE(data.find(m[1].str()), std::string::npos);

    // A mail turned away is tried again later (the server's clock moves on here) and then sent.
    ASSERT_EQ(call("POST", "/api/v1/signup/code", {{"email", "busy@example.com"}}).status, 200);
    ASSERT_NE(fgets(line, sizeof line, _smtp), nullptr);
    EXPECT_EQ(json::parse(line), json({{"refused", "busy@example.com"}}));
    ASSERT_EQ(call("POST", "/test/v1/clock", {{"offset_ms", 5 * 60'000}}).status, 200);
    ASSERT_NE(fgets(line, sizeof line, _smtp), nullptr);
    EXPECT_EQ(json::parse(line)["to"], json::array({"busy@example.com"}));

    // A certificate that does not name the host, or that nobody trusts, sends nothing.
    SmtpOptions options;
    options.host = "127.0.0.1";
    options.port = static_cast<uint16_t>(port);
    options.from = "noreply@quorvane.test";
    options.caFile = cert;
    try {
        sendMail(options, "a@example.com", "Hello", "body");
        ADD_FAILURE() << "sent to a certificate of another host";
    } catch (const std::runtime_error &e) {
        EXPECT_NE(std::string(e.what()).find("TLS"), std::string::npos) << e.what();
    }
    options.host = "localhost";
    options.caFile = (_folder / "places.csv").string();
    EXPECT_THROW(sendMail(options, "a@example.com", "Hello", "body"), std::runtime_error);
}

TEST(SmtpDelivery, PlainSmtpStaysOnThisMachineAndHeadersCannotBeInjected)
{
    SmtpOptions options;
    options.host = "192.0.2.1";
    options.port = 25;
    options.from = "noreply@quorvane.test";
    options.security = SmtpOptions::Security::None;
    EXPECT_THROW(sendMail(options, "a@example.com", "Hello", "body"), std::runtime_error);
    options.host = "127.0.0.1";
    options.security = SmtpOptions::Security::StartTls;
    for (const auto &[to, subject] :
         std::vector<std::pair<std::string, std::string>>{{"a@example.com\r\nRCPT TO:<b@example.com>", "Hello"},
                                                          {"a@example.com", "Hello\r\nBcc: b@example.com"},
                                                          {"a@example.com> <b@example.com", "Hello"}}) {
        try {
            sendMail(options, to, subject, "body");
            ADD_FAILURE() << to << subject;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("cannot carry"), std::string::npos) << e.what();
        }
    }
}

TEST(PlacesTable, LongestNetworkWinsAndBadLinesAreNamed)
{
    const Places places = Places::parse(kPlaces);
    EXPECT_EQ(places.find("127.0.0.2")->city, "Lisbon");
    EXPECT_EQ(places.find("127.9.9.9")->city, "Porto");
    EXPECT_EQ(places.find("::ffff:127.0.0.3")->city, "Sydney");
    EXPECT_FALSE(places.find("10.0.0.1"));
    EXPECT_FALSE(places.find("not an address"));
    const Places v6 = Places::parse("2001:db8::/32,Berlin,DE,52.52,13.40\n2001:db8:1::/48,Munich,DE,48.14,11.58\n");
    EXPECT_EQ(v6.find("2001:db8:1::5")->city, "Munich");
    EXPECT_EQ(v6.find("2001:db8:2::5")->city, "Berlin");
    EXPECT_NEAR(Places::distanceKm(*places.find("127.0.0.2"), *places.find("127.0.0.3")), 18'000, 500);
    for (const char *bad : {"127.0.0.1/33,A,B,0,0\n", "127.0.0.1,A,B,91,0\n", "nowhere,A,B,0,0\n", "127.0.0.1,A,B\n",
                            "127.0.0.1,,,1,1\n"}) {
        try {
            Places::parse(std::string("# fine\n") + bad);
            ADD_FAILURE() << bad;
        } catch (const std::runtime_error &e) {
            EXPECT_NE(std::string(e.what()).find("line 2"), std::string::npos) << e.what();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Engines, SignOnServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);

} // namespace signon_test
