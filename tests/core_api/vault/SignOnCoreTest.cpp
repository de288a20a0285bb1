#include "VaultOpsFixture.h"

#include "support/ServerProcess.h"

#include "core_api/accountcrypto/AuthKdf.h"
#include "core_api/accountcrypto/Srp.h"

#include "core_api/modules/Team.h"

#include <nlohmann/json.hpp>

#include <QDateTime>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sqlite3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <regex>

namespace vault_ops_test {

namespace {

struct HttpAnswer {
    int status = 0;
    std::string location;
    std::string body;
};

// One request from a chosen loopback source address (all of 127.0.0.0/8 is this machine), as a
// browser or another device somewhere else would make it.
HttpAnswer httpFrom(const std::string &source, int port, const std::string &method, const std::string &target,
                    const std::string &body = {})
{
    HttpAnswer answer;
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
    return std::regex_search(url, m, std::regex("[?&]" + name + "=([^&]*)")) ? m[1].str() : std::string();
}

std::string base64Url(std::span<const uint8_t> bytes)
{
    std::string text = qvsync::toBase64(bytes);
    for (char &c : text) c = c == '+' ? '-' : c == '/' ? '_' : c;
    text.erase(std::remove(text.begin(), text.end(), '='), text.end());
    return text;
}

int64_t countRows(const std::filesystem::path &database, const std::string &table)
{
    sqlite3 *db = nullptr;
    int64_t n = -1;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, ("SELECT COUNT(*) FROM " + table).c_str(), -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) n = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    return n;
}

} // namespace

// Signing in again, the previous account, the last sync, leaving a former server, the web link,
// Google's code traded for the account, and places, through the real core against quorvane-sync.
class SignOnCore : public VaultOps {
protected:
    void SetUp() override
    {
        VaultOps::SetUp();
        std::ofstream(root / "places.csv")
            << "127.0.0.3/32,Sydney,AU,-33.87,151.21\n127.0.0.0/8,Porto,PT,41.15,-8.61\n";
        server = std::make_unique<qvsync::test::ServerProcess>(
            std::vector<std::string>{"--listen", "127.0.0.1:0", "--test-mode", "--threads", "3", "--data",
                                     (root / "sync.db").string(), "--places", (root / "places.csv").string()});
        ASSERT_NE(server->port(), 0) << server->banner();
        address = "http://127.0.0.1:" + std::to_string(server->port());
    }
    void TearDown() override
    {
        server.reset();
        VaultOps::TearDown();
    }

    // A vault linked to a new account; its Secret Key.
    std::string linkedVault()
    {
        const std::string secretKey = startVault(0).secretKey;
        EXPECT_EQ(failureOf(core::vault::accountSendCode(address, kEmail, std::nullopt)), "");
        const auto mails = server->get(std::string("/test/v1/outbox?to=") + kEmail).json()["mails"];
        std::smatch m;
        const std::string body = mails.empty() ? std::string() : mails.back()["body"].get<std::string>();
        EXPECT_TRUE(std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")));
        EXPECT_EQ(
            failureOf(core::vault::accountRegister(address, kEmail, m[1].str(), kPassword, kThisDevice, "laptop")), "");
        EXPECT_TRUE(core::vault::accountIsLinked());
        return secretKey;
    }

    std::string signInAgain(const std::string &password, const std::optional<std::string> &secretKey = std::nullopt)
    {
        return failureOf(
            core::vault::accountSignInAgain(address, password, std::nullopt, secretKey, kThisDevice, "laptop"));
    }

    static constexpr const char *kEmail = "ann@example.com";
    static constexpr const char *kThisDevice = "0123456789abcdef0123456789abcdef";
    std::unique_ptr<qvsync::test::ServerProcess> server;
    std::string address;
};

TEST_F(SignOnCore, SignedOutHereOrByTheServerTheDeviceSignsInAgainWithThePassword)
{
    EXPECT_EQ(awaitTask(core::vault::accountPrevious()), std::nullopt);
    EXPECT_EQ(core::team::accountServerUrl(), std::nullopt) << "no account yet";
    const std::string secretKey = linkedVault();
    EXPECT_EQ(core::team::accountServerUrl(), address) << "the linked account's server";
    EXPECT_EQ(core::vault::accountLastSync(), std::nullopt) << "never synced yet";
    const int64_t before = QDateTime::currentMSecsSinceEpoch();
    awaitTask(core::vault::vaultSync());
    const auto synced = core::vault::accountLastSync();
    ASSERT_TRUE(synced);
    EXPECT_GE(*synced, before);
    EXPECT_EQ(awaitTask(core::vault::accountPrevious()), std::nullopt) << "linked: nothing previous";

    // Signed out here: the account is the previous one, left by the user.
    awaitTask(core::vault::accountLogout());
    auto previous = awaitTask(core::vault::accountPrevious());
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->email, kEmail);
    EXPECT_FALSE(previous->signedOut);
    EXPECT_FALSE(previous->replaced);
    EXPECT_EQ(core::team::accountServerUrl(), address) << "the previous account's server";
    EXPECT_EQ(core::vault::accountLastSync(), synced) << "the last sync outlives the link";

    const std::string wrong = signInAgain("not the password");
    EXPECT_EQ(refusalCode(wrong), "wrong_login") << wrong;
    EXPECT_FALSE(core::vault::accountIsLinked());
    const std::string badKey = signInAgain(kPassword, "A3-NOT-A-KEY");
    EXPECT_EQ(refusalCode(badKey), "secret_key_invalid") << badKey;
    // The open vault's own Secret Key when none is typed.
    ASSERT_EQ(signInAgain(kPassword), "");
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(awaitTask(core::vault::accountStatus()).email, kEmail);
    EXPECT_EQ(awaitTask(core::vault::accountPrevious()), std::nullopt);

    // The server signed this device out because the account's previous vault came back elsewhere.
    ASSERT_EQ(failureOf([] { core::vault::accountForgetSignIn(true); }), "");
    EXPECT_FALSE(core::vault::accountIsLinked());
    previous = awaitTask(core::vault::accountPrevious());
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->email, kEmail);
    EXPECT_TRUE(previous->signedOut);
    EXPECT_TRUE(previous->replaced);
    EXPECT_EQ(core::team::accountServerUrl(), address) << "signed out by the server";
    EXPECT_TRUE(core::vault::accountSignedOutByServer());
    ASSERT_EQ(signInAgain(kPassword, secretKey), "");
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_FALSE(core::vault::accountSignedOutByServer());

    // A device that never had an account has nothing to sign in to again.
    awaitTask(core::vault::accountLogout());
    awaitTask(core::vault::vaultRemoveFromDevice(path, localKey));
    createVault();
    EXPECT_EQ(awaitTask(core::vault::accountPrevious()), std::nullopt);
    EXPECT_EQ(core::vault::accountLastSync(), std::nullopt);
    EXPECT_EQ(core::team::accountServerUrl(), std::nullopt) << "a new vault knows no server";
    EXPECT_EQ(refusalCode(signInAgain(kPassword)), "no_previous_account");
}

TEST_F(SignOnCore, LeavingAFormerServerEndsTheSessionThereAndKeepsTheAccountToSignInTo)
{
    linkedVault();
    EXPECT_EQ(countRows(root / "sync.db", "sessions"), 1);
    // The configured server is the account's own (written differently): nothing to leave.
    ASSERT_EQ(failureOf(core::vault::accountLeaveServer(address + "/")), "");
    EXPECT_TRUE(core::vault::accountIsLinked());

    ASSERT_EQ(failureOf(core::vault::accountLeaveServer("https://sync.example.org")), "");
    EXPECT_FALSE(core::vault::accountIsLinked());
    EXPECT_EQ(countRows(root / "sync.db", "sessions"), 0);
    const auto previous = awaitTask(core::vault::accountPrevious());
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->email, kEmail);
    EXPECT_FALSE(previous->signedOut);
}

TEST_F(SignOnCore, TheWebLinkOpensTheAccountOnceOnTheServersOwnSite)
{
    startVault(1);
    EXPECT_EQ(refusalCode(failureOf(core::vault::accountWebLink("/account"))), "not_signed_in");
    awaitTask(core::vault::vaultLock());
    std::filesystem::remove(path);
    linkedVault();
    const std::string link = awaitTask(core::vault::accountWebLink("/account"));
    ASSERT_EQ(link.rfind("/web/v1/open?ticket=", 0), 0u) << link;
    const auto page = httpFrom("127.0.0.1", server->port(), "GET", link);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find(kEmail), std::string::npos);
    EXPECT_NE(page.body.find("laptop"), std::string::npos);
    EXPECT_EQ(httpFrom("127.0.0.1", server->port(), "GET", link).status, 403) << "a link opens once";
    for (const char *elsewhere : {"https://evil.example/account", "//evil.example/account", "/account\\x"}) {
        const std::string refused = failureOf(core::vault::accountWebLink(elsewhere));
        EXPECT_EQ(refusalCode(refused), "malformed_request") << elsewhere << ": " << refused;
    }
}

TEST_F(SignOnCore, GooglesCodeIsTradedForTheAccountOnlyWithItsVerifier)
{
    // The browser's part: the start page, the provider the server plays in test mode, the
    // server's callback, up to the redirect to the app's loopback listener.
    const auto roundTrip = [&](const std::string &verifier) {
        const std::string challenge = base64Url(qvsync::sha256(qvsync::asBytes(verifier)));
        auto step = httpFrom(
            "127.0.0.1", server->port(), "GET",
            "/portal/v1/auth/google/start?client=app&challenge=" + challenge +
                "&redirect=http%3A%2F%2F127.0.0.1%3A40000%2Fcallback&app_state=" + base64Url(qvsync::randomBytes(24)));
        for (int hops = 0; hops < 4 && step.status == 303 && step.location.rfind(address, 0) == 0; ++hops)
            step = httpFrom("127.0.0.1", server->port(), "GET", step.location.substr(address.size()));
        EXPECT_EQ(step.location.rfind("http://127.0.0.1:40000/callback?", 0), 0u) << step.location;
        return queryValue(step.location, "code");
    };
    const std::string verifier = base64Url(qvsync::randomBytes(32));
    std::string code = roundTrip(verifier);
    const std::string wrong = failureOf(core::team::ssoExchange(address, code, base64Url(qvsync::randomBytes(32))));
    EXPECT_EQ(refusalCode(wrong), "invalid_sso_code") << wrong;
    EXPECT_EQ(refusalCode(failureOf(core::team::ssoExchange(address, code, verifier))), "invalid_sso_code")
        << "a code is spent by its first trade";

    code = roundTrip(verifier);
    auto answer = awaitTask(core::team::ssoExchange(address, code, verifier));
    EXPECT_EQ(answer.action, "sign-up");
    EXPECT_EQ(answer.email, "person@example.com");
    EXPECT_FALSE(answer.hasKeys);
    ASSERT_TRUE(answer.ssoToken);

    // With an account of that address, the identity is linked and names it; signing in still
    // takes the password and the Secret Key.
    ASSERT_EQ(server->post("/test/v1/provider/identity", {{"email", kEmail}}).status, 200);
    linkedVault();
    answer = awaitTask(core::team::ssoExchange(address, roundTrip(verifier), verifier));
    EXPECT_EQ(answer.action, "sign-in");
    EXPECT_EQ(answer.email, kEmail);
    EXPECT_TRUE(answer.hasKeys);
    EXPECT_FALSE(answer.ssoToken);
    const auto entries = awaitTask(core::vault::accountActivity()).entries;
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].event, "provider.linked");
    EXPECT_EQ(entries[0].provider, "google");
}

TEST_F(SignOnCore, AGoogleSignUpMakesTheAccountWithANewSecretKeyToSignInWith)
{
    const std::string verifier = base64Url(qvsync::randomBytes(32));
    const auto trip = [&] {
        const std::string challenge = base64Url(qvsync::sha256(qvsync::asBytes(verifier)));
        auto step = httpFrom(
            "127.0.0.1", server->port(), "GET",
            "/portal/v1/auth/google/start?client=app&challenge=" + challenge +
                "&redirect=http%3A%2F%2F127.0.0.1%3A40000%2Fcallback&app_state=" + base64Url(qvsync::randomBytes(24)));
        for (int hops = 0; hops < 4 && step.status == 303 && step.location.rfind(address, 0) == 0; ++hops)
            step = httpFrom("127.0.0.1", server->port(), "GET", step.location.substr(address.size()));
        return awaitTask(core::team::ssoExchange(address, queryValue(step.location, "code"), verifier));
    };
    const auto signUp = trip();
    ASSERT_EQ(signUp.action, "sign-up");
    ASSERT_TRUE(signUp.ssoToken);
    const std::string secretKey = awaitTask(
        core::team::ssoSetPassword(address, *signUp.ssoToken, std::nullopt, kPassword), 30000);
    EXPECT_FALSE(secretKey.empty());
    EXPECT_EQ(refusalCode(failureOf(core::team::ssoSetPassword(address, *signUp.ssoToken, std::nullopt, kPassword))),
              "invalid_sso_code")
        << "a sign-up token makes one account";

    // Signing in takes the password and the new Secret Key, and writes the account's vault here.
    const std::string noKey = failureOf(core::vault::accountLogin(
        path, localKey, address, signUp.email, kPassword, std::nullopt, std::nullopt, kThisDevice, "laptop", false));
    EXPECT_EQ(refusalCode(noKey), "secret_key_required") << noKey;
    ASSERT_EQ(failureOf(core::vault::accountLogin(path, localKey, address, signUp.email, kPassword, secretKey,
                                                  std::nullopt, kThisDevice, "laptop", false)),
              "");
    EXPECT_TRUE(core::vault::accountIsLinked());
    EXPECT_EQ(awaitTask(core::vault::accountStatus()).email, signUp.email);
    const auto entries = awaitTask(core::vault::accountActivity()).entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].event, "signin.app");
    EXPECT_EQ(entries[1].event, "provider.linked");
    // The identity now names the account.
    const auto again = trip();
    EXPECT_EQ(again.action, "sign-in");
    EXPECT_EQ(again.email, signUp.email);
}

TEST_F(SignOnCore, ASignInFromAFarPlaceIsFlaggedInTheActivity)
{
    const std::string secretKey = linkedVault();
    auto entries = awaitTask(core::vault::accountActivity()).entries;
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].city, "Porto");
    EXPECT_EQ(entries[0].country, "PT");

    // The account's other device signs in from Sydney a moment later (SRP with both secrets).
    const qvsync::srp::Ephemeral ephemeral = qvsync::srp::clientEphemeral();
    const auto started = nlohmann::json::parse(
        httpFrom("127.0.0.3", server->port(), "POST", "/api/v1/signin/start",
                 nlohmann::json{{"email", kEmail}, {"a", qvsync::toBase64(ephemeral.publicValue)}}.dump())
            .body);
    const qvsync::Bytes salt = *qvsync::fromBase64(started["salt"].get<std::string>());
    const qvsync::KdfParams params{started["kdf"]["ops"], started["kdf"]["mem"]};
    const auto keys = qvsync::AuthKdf::derive(kPassword, secretKey, kEmail, salt, params);
    const auto agreed = qvsync::srp::clientSession(kEmail, salt, keys.srpX, ephemeral,
                                                   *qvsync::fromBase64(started["b"].get<std::string>()));
    ASSERT_TRUE(agreed);
    const auto finished = httpFrom(
        "127.0.0.3", server->port(), "POST", "/api/v1/signin/finish",
        nlohmann::json{{"challenge", started["challenge"]},
                       {"m1", qvsync::toBase64(agreed->clientProof)},
                       {"device", {{"token", "fedcba9876543210fedcba9876543210"}, {"name", "phone"}, {"kind", 1}}}}
            .dump());
    ASSERT_EQ(finished.status, 200) << finished.body;

    entries = awaitTask(core::vault::accountActivity()).entries;
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].event, "signin.app");
    EXPECT_EQ(entries[0].device, "phone");
    EXPECT_EQ(entries[0].city, "Sydney");
    EXPECT_EQ(entries[0].country, "AU");
    EXPECT_EQ(entries[0].risk, "high");
    EXPECT_EQ(entries[0].signals_, (std::vector<std::string>{"new_country", "impossible_travel"}));
    EXPECT_EQ(entries[1].city, "Porto");
    EXPECT_TRUE(entries[1].signals_.empty());
}

} // namespace vault_ops_test
