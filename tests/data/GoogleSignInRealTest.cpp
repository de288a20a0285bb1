// Google sign-in from the app: the PKCE pair, the one-shot loopback listener and its state check,
// cancelling and timing out, the provider check, the failure texts; and the whole run with a
// browser that follows the redirects of a real quorvane-sync (which plays the provider in test
// mode) and the real core trading the code.

#include "data/account/GoogleSignIn.h"
#include "tests/server/support/ServerProcess.h"
#include "tests/support/AwaitTask.h"

#include "core_api/Refusal.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Team.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

namespace google_sign_in_test {

using account::GoogleSignIn;
using account::Pkce;
using account::SsoFailed;
using account::SsoProvider;
using testing_support::awaitTask;
using testing_support::spinUntil;

// A browser: follows every redirect, the last one to the app's listener; remembers what the
// listener answered.
struct Browser {
    QNetworkAccessManager network;
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    int lastStatus = 0;
    QByteArray lastBody;

    void open(const QUrl &url)
    {
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        QNetworkReply *reply = network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            lastStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            lastBody = reply->readAll();
        });
        replies.emplace_back(reply);
    }
};

// One raw request to the listener, as anything on this machine could send it; the event loop
// runs meanwhile, since the listener lives on it.
int callListener(const QUrl &url)
{
    QTcpSocket socket;
    QByteArray in;
    bool closed = false;
    QObject::connect(&socket, &QTcpSocket::connected, &socket, [&] {
        socket.write("GET " + url.path(QUrl::FullyEncoded).toLatin1() + "?" + url.query(QUrl::FullyEncoded).toLatin1() +
                     " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { in += socket.readAll(); });
    QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [&] { closed = true; });
    QObject::connect(&socket, &QTcpSocket::errorOccurred, &socket, [&] { closed = true; });
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(url.port()));
    if (!spinUntil([&] { return closed; }, 10000)) return -1;
    in += socket.readAll();
    return in.startsWith("HTTP/1.1 ") ? in.mid(9, 3).toInt() : 0;
}

class GoogleSignInTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    }
    void SetUp() override
    {
        folder = std::filesystem::temp_directory_path() / ("qv-google-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        server = std::make_unique<qvsync::test::ServerProcess>(std::vector<std::string>{
            "--listen", "127.0.0.1:0", "--test-mode", "--threads", "3", "--data", (folder / "sync.db").string()});
        ASSERT_NE(server->port(), 0) << server->banner();
        address = QStringLiteral("http://127.0.0.1:%1").arg(server->port());
    }
    void TearDown() override
    {
        server.reset();
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    GoogleSignIn::Hooks hooks(std::function<void(const QUrl &)> open)
    {
        GoogleSignIn::Hooks h;
        h.server = address;
        h.site = address + QStringLiteral("/");
        h.openBrowser = std::move(open);
        h.exchange = [](std::string s, std::string code, std::string verifier) {
            return core::team::ssoExchange(s, code, verifier);
        };
        return h;
    }

    std::filesystem::path folder;
    std::unique_ptr<qvsync::test::ServerProcess> server;
    QString address;
};

TEST(GooglePkce, PairAndStateAreUrlSafeAndTheChallengeIsS256)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(Pkce::challengeOf(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
    const Pkce a = Pkce::random();
    const Pkce b = Pkce::random();
    EXPECT_EQ(a.verifier.size(), 43);
    EXPECT_EQ(a.challenge.size(), 43);
    EXPECT_NE(a.verifier, b.verifier);
    EXPECT_EQ(a.challenge, Pkce::challengeOf(a.verifier));
    const QString state = account::newAppState();
    EXPECT_EQ(state.size(), 32);
    for (const QString &text : {a.verifier, a.challenge, state})
        EXPECT_FALSE(text.contains(QLatin1Char('=')) || text.contains(QLatin1Char('+')) ||
                     text.contains(QLatin1Char('/')))
            << text.toStdString();
    const QUrl url = account::startUrl(QStringLiteral("https://site.example/"), a,
                                       QStringLiteral("http://127.0.0.1:5000/callback"), state);
    const QString expected = QStringLiteral("https://site.example/portal/v1/auth/google/start?client=app&challenge=") +
        a.challenge + QStringLiteral("&redirect=http%3A%2F%2F127.0.0.1%3A5000%2Fcallback&app_state=") + state;
    EXPECT_EQ(url.toString(QUrl::FullyEncoded).toStdString(), expected.toStdString());
}

TEST(GoogleProblemText, CodesNameTheProviderAndEverythingElseDidNotFinish)
{
    const QString en = QStringLiteral("en");
    EXPECT_EQ(account::ssoProblemText(en, SsoProvider::google, QStringLiteral("identity_conflict")),
              QStringLiteral("This email is linked to a different Google account. Continue with email instead."));
    EXPECT_EQ(account::ssoProblemText(en, SsoProvider::apple, QStringLiteral("email_not_verified")),
              QStringLiteral("Apple has not confirmed this email. Continue with email instead."));
    EXPECT_EQ(account::ssoProblemText(en, SsoProvider::google, QStringLiteral("invalid_sso_code")),
              QStringLiteral("The sign-in took too long. Try again."));
    for (const QString &other : {QStringLiteral("timeout"), QStringLiteral("cancelled"), QString()})
        EXPECT_EQ(account::ssoProblemText(en, SsoProvider::google, other),
                  QStringLiteral("Google sign-in did not finish. Try again."));
    EXPECT_EQ(account::ssoProblemText(QStringLiteral("fr"), SsoProvider::apple, QStringLiteral("sso_failed")),
              QStringLiteral("La connexion avec Apple n’a pas abouti. Réessayez."));
    EXPECT_EQ(account::ssoProblemText(QStringLiteral("de"), SsoProvider::google, QStringLiteral("account_suspended")),
              QStringLiteral("This account is suspended."));
    const SsoFailed failed(QStringLiteral("timeout"));
    EXPECT_STREQ(failed.what(), "SsoFailed(timeout)");
    EXPECT_EQ(account::ssoFailureCode(&failed), QStringLiteral("timeout"));
    const core::Refusal refused(400, "invalid_sso_code", "The sign-in code is unknown");
    EXPECT_EQ(account::ssoFailureCode(&refused), QStringLiteral("invalid_sso_code"));
    EXPECT_EQ(account::ssoFailureCode(nullptr), QString());
}

TEST_F(GoogleSignInTest, TheWholeRunThroughTheBrowserTheServerAndTheCore)
{
    EXPECT_TRUE(awaitTask(GoogleSignIn::providerAvailable(address)));
    EXPECT_FALSE(awaitTask(GoogleSignIn::providerAvailable(QStringLiteral("http://127.0.0.1:1"))));
    Browser browser;
    const int before = GoogleSignIn::loopbackCallbacks();
    const auto answer = awaitTask(GoogleSignIn::signInWithGoogle(hooks([&](const QUrl &u) { browser.open(u); })),
                                  30000);
    EXPECT_EQ(answer.action, "sign-up");
    EXPECT_EQ(answer.email, "person@example.com");
    EXPECT_TRUE(answer.ssoToken);
    EXPECT_EQ(GoogleSignIn::loopbackCallbacks(), before + 1);
    ASSERT_TRUE(spinUntil([&] { return browser.lastStatus != 0; }));
    EXPECT_EQ(browser.lastStatus, 200);
    EXPECT_TRUE(browser.lastBody.contains("You can close this page and go back to Quorvane."));

    // The provider turned the person away: the run fails with its word for it.
    ASSERT_EQ(server->post("/test/v1/provider/identity", {{"error", "access_denied"}}).status, 200);
    try {
        awaitTask(GoogleSignIn::signInWithGoogle(hooks([&](const QUrl &u) { browser.open(u); })), 30000);
        ADD_FAILURE() << "the run succeeded";
    } catch (const SsoFailed &e) {
        EXPECT_EQ(e.code(), QStringLiteral("access_denied"));
    }
}

TEST_F(GoogleSignInTest, ACallbackWithAnotherStateChangesNothingAndAWrongVerifierIsRefused)
{
    // The browser stops before the last redirect; the test delivers it, first forged.
    QUrl toApp;
    QNetworkAccessManager network;
    std::vector<std::unique_ptr<QNetworkReply>> replies;
    std::function<void(const QUrl &)> step = [&](const QUrl &url) {
        if (url.host() == QLatin1String("127.0.0.1") && url.path() == QLatin1String("/callback")) {
            toApp = url;
            return;
        }
        QNetworkRequest request(url);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
            const QUrl next = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
            if (next.isValid()) step(reply->url().resolved(next));
        });
        replies.emplace_back(reply);
    };
    const Pkce pkce = Pkce::random();
    const int before = GoogleSignIn::loopbackCallbacks();
    auto code = std::make_shared<std::optional<QString>>();
    auto run = [](Pkce p, GoogleSignIn::Hooks h, std::shared_ptr<std::optional<QString>> out) -> QCoro::Task<void> {
        *out = co_await GoogleSignIn::loopbackCode(p, h);
    }(pkce, hooks(step), code);
    ASSERT_TRUE(spinUntil([&] { return toApp.isValid(); }, 20000));

    QUrl forged = toApp;
    QUrlQuery query(forged);
    query.removeQueryItem(QStringLiteral("state"));
    query.addQueryItem(QStringLiteral("state"), account::newAppState());
    forged.setQuery(query);
    EXPECT_EQ(callListener(forged), 404);
    QUrl elsewhere = toApp;
    elsewhere.setPath(QStringLiteral("/other"));
    EXPECT_EQ(callListener(elsewhere), 404);
    EXPECT_FALSE(code->has_value()) << "the wait is still pending";
    EXPECT_EQ(GoogleSignIn::loopbackCallbacks(), before);

    EXPECT_EQ(callListener(toApp), 200);
    awaitTask(std::move(run), 10000);
    ASSERT_TRUE(code->has_value());
    EXPECT_EQ(GoogleSignIn::loopbackCallbacks(), before + 1);
    EXPECT_EQ(**code, QUrlQuery(toApp).queryItemValue(QStringLiteral("code")));
    EXPECT_EQ(callListener(toApp), 0) << "the listener is closed once the run has its code";

    try {
        awaitTask(core::team::ssoExchange(address.toStdString(), (*code)->toStdString(),
                                          Pkce::random().verifier.toStdString()));
        ADD_FAILURE() << "a wrong verifier was taken";
    } catch (const std::exception &e) {
        EXPECT_EQ(account::ssoFailureCode(&e), QStringLiteral("invalid_sso_code")) << e.what();
    }
}

TEST_F(GoogleSignInTest, CancellingOrTimingOutEndsEveryPendingWait)
{
    std::vector<QUrl> opened;
    const auto open = [&](const QUrl &u) { opened.push_back(u); };
    auto first = GoogleSignIn::loopbackCode(Pkce::random(), hooks(open));
    auto second = GoogleSignIn::loopbackCode(Pkce::random(), hooks(open));
    ASSERT_TRUE(spinUntil([&] { return opened.size() == 2; }));
    EXPECT_NE(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("redirect")),
              QUrlQuery(opened[1]).queryItemValue(QStringLiteral("redirect")))
        << "each wait has its own port";
    GoogleSignIn::cancelPendingSignIn();
    for (auto *task : {&first, &second}) {
        try {
            awaitTask(std::move(*task));
            ADD_FAILURE() << "not cancelled";
        } catch (const SsoFailed &e) {
            EXPECT_EQ(e.code(), QStringLiteral("cancelled"));
        }
    }
    auto h = hooks(open);
    h.timeoutMs = 1;
    try {
        awaitTask(GoogleSignIn::loopbackCode(Pkce::random(), h));
        ADD_FAILURE() << "no time-out";
    } catch (const SsoFailed &e) {
        EXPECT_EQ(e.code(), QStringLiteral("timeout"));
    }
    h.openBrowser = [](const QUrl &) { throw std::runtime_error("no browser"); };
    EXPECT_THROW(awaitTask(GoogleSignIn::loopbackCode(Pkce::random(), h)), std::runtime_error);
}

} // namespace google_sign_in_test
