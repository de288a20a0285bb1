// The leaked-password check: the list of checkable passwords, the range answer's parsing and
// the requests against a loopback range stand-in (padding, CRLF, refusals, oversized or
// malformed answers, time-outs), with plain passwords.

#include "data/account/LeakCheck.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/RangeStandIn.h"

#include <gtest/gtest.h>

using account::LeakCheck;
using account::LeakCheckError;
using account::LeakedPassword;
using account::LeakFailure;
using qv::test::RangeStandIn;
using testing_support::awaitTask;

namespace {

std::shared_ptr<vault::Identity> leakLogin(vault::AppData &data, const QString &label, const QString &user,
                                           std::optional<QString> password)
{
    auto identity = std::make_shared<vault::Identity>();
    identity->label = label;
    identity->username = user;
    identity->password = std::move(password);
    data.identities.push_back(identity);
    return identity;
}

std::shared_ptr<vault::Host> leakServer(vault::AppData &data, const QString &label, const QString &address,
                                        std::optional<QString> root, std::optional<QString> proxy = std::nullopt)
{
    auto host = std::make_shared<vault::Host>();
    host->label = label;
    host->address = address;
    host->rootPassword = std::move(root);
    if (proxy) {
        host->ssh.proxy.emplace();
        host->ssh.proxy->password = proxy;
    }
    data.hosts.push_back(host);
    return host;
}

QString leakPrefixOf(const QString &password) { return QString::fromLatin1(RangeStandIn::sha1(password).left(5)); }

// A range of a prefix listing the password with a count, written as the service does, in CRLF
// lines with padding rows among them.
QByteArray leakListing(const QString &password, int count, bool lowerCase = false)
{
    QByteArray suffix = RangeStandIn::sha1(password).mid(5);
    if (lowerCase) suffix = suffix.toLower();
    return "0018A45C4D1DEF81644B54AB7F969B88D65:0\r\n" + suffix + ":" + QByteArray::number(count) +
        "\r\n00D4F6E8FA6EECAD2A3AA415EEC418D38EC:2\r\n\r\n011053FD0102E94D6AE2F8B83D76FAF94F6:0";
}

LeakCheck::Fetch leakThrough(const RangeStandIn &standIn, int connectMs = 10000, int answerMs = 15000)
{
    return [base = standIn.base(), connectMs, answerMs](QString prefix) {
        LeakCheck::Options options;
        options.base = base;
        options.connectMs = connectMs;
        options.answerMs = answerMs;
        return LeakCheck::fetchRange(std::move(prefix), options);
    };
}

std::optional<LeakFailure> leakFailureOf(QCoro::Task<std::vector<LeakedPassword>> task, int *status = nullptr)
{
    try {
        awaitTask(std::move(task), 20000);
    } catch (const LeakCheckError &error) {
        if (status) *status = error.status();
        return error.failure();
    }
    return std::nullopt;
}

} // namespace

TEST(LeakCheck, ParsesRangeAnswers)
{
    struct Case {
        const char *body;
        QHash<QString, qint64> expected;
    };
    const std::vector<Case> cases = {
        {"ABC:3\nDEF:0\n", {{"ABC", 3}}},                          // padding rows left out
        {"abc:3\r\n\r\n  def : 7 \r\n", {{"ABC", 3}, {"DEF", 7}}}, // CRLF, blanks, lower case
        {"ABC\nABC:1:2\nXYZ:many\nNEG:-4\n", {}},                  // no colon, two colons, not a number, negative
        {"ABC:1\nABC:9\n", {{"ABC", 9}}},                          // a later line replaces an earlier one
        {"", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(LeakCheck::parseRange(QString::fromUtf8(c.body)), c.expected) << c.body;
}

TEST(LeakCheck, ListsTheSavedPasswordsItWouldSend)
{
    vault::AppData data;
    EXPECT_EQ(LeakCheck::countOf(data), 0);
    leakLogin(data, QStringLiteral("ops"), QStringLiteral("deploy"), QStringLiteral("hunter22"));
    leakLogin(data, QString(), QStringLiteral("backup"), QStringLiteral("abc"));       // three characters: not sent
    leakLogin(data, QString(), QStringLiteral("admin"), QStringLiteral("abcd"));       // four: sent
    leakLogin(data, QStringLiteral("keys only"), QStringLiteral("git"), std::nullopt); // none saved
    leakLogin(data, QStringLiteral("empty"), QStringLiteral("x"), QString());
    leakServer(data, QStringLiteral("web"), QStringLiteral("web.example"), QStringLiteral("hunter22"),
               QStringLiteral("proxy-pass"));
    leakServer(data, QString(), QStringLiteral("db.example"), std::nullopt, QStringLiteral("db-proxy-pass"));
    auto serial = leakServer(data, QString(), QString(), QStringLiteral("console-pass"));
    serial->protocol = vault::HostProtocol::serial;
    leakServer(data, QString(), QString(), QStringLiteral("new-pass"));

    QStringList where;
    for (const auto &password : LeakCheck::vaultPasswords(data, QStringLiteral("en"))) where << password.where;
    EXPECT_EQ(where,
              (QStringList{QStringLiteral("ops"), QStringLiteral("admin"), QStringLiteral("web (root)"),
                           QStringLiteral("web (proxy)"), QStringLiteral("db.example (proxy)"),
                           QStringLiteral("Serial console (root)"), QStringLiteral("New server (root)")}));
    EXPECT_EQ(LeakCheck::countOf(data), 7);
    EXPECT_EQ(LeakCheck::breachPrefix(QStringLiteral("abc")), std::nullopt);
    EXPECT_EQ(LeakCheck::breachPrefix(QStringLiteral("password")), QStringLiteral("5BAA6"));
    // Four characters, counted as characters rather than bytes.
    EXPECT_TRUE(LeakCheck::breachPrefix(QStringLiteral("ünïç")));
    EXPECT_FALSE(LeakCheck::breachPrefix(QStringLiteral("üñï")));
}

TEST(LeakCheck, AsksEachPrefixOnceWithPaddingAndFindsTheCounts)
{
    RangeStandIn standIn;
    vault::AppData data;
    const QString shared = QStringLiteral("hunter22");
    leakLogin(data, QStringLiteral("ops"), QStringLiteral("deploy"), shared);
    leakServer(data, QStringLiteral("web"), QStringLiteral("web.example"), shared);
    leakLogin(data, QStringLiteral("fresh"), QStringLiteral("me"), QStringLiteral("never-seen-before-9f2c"));
    leakLogin(data, QStringLiteral("old"), QStringLiteral("me"), QStringLiteral("password"));
    standIn.set(leakPrefixOf(shared).toLatin1(), {200, leakListing(shared, 12, true)});
    standIn.set(leakPrefixOf(QStringLiteral("never-seen-before-9f2c")).toLatin1(),
                {200, "0018A45C4D1DEF81644B54AB7F969B88D65:0\r\n"});
    standIn.set("5BAA6", {200, leakListing(QStringLiteral("password"), 9659365), true});

    const auto found = awaitTask(LeakCheck::run(data, QStringLiteral("en"), leakThrough(standIn)), 20000);
    EXPECT_EQ(found,
              (std::vector<LeakedPassword>{
                  {QStringLiteral("old"), 9659365}, {QStringLiteral("ops"), 12}, {QStringLiteral("web (root)"), 12}}));
    ASSERT_EQ(standIn.requests().size(), 3u) << "a prefix two passwords share is asked once";
    QStringList paths;
    for (const auto &request : standIn.requests()) {
        paths << QString::fromLatin1(request.path);
        EXPECT_EQ(request.method, "GET");
        EXPECT_EQ(request.headers.value("add-padding"), "true");
        EXPECT_EQ(request.headers.value("user-agent"), "Quorvane");
        EXPECT_EQ(request.path.size(), qsizetype(std::string_view("/range/").size() + 5)) << "only five digits leave";
    }
    EXPECT_EQ(paths,
              (QStringList{QStringLiteral("/range/") + leakPrefixOf(shared),
                           QStringLiteral("/range/") + leakPrefixOf(QStringLiteral("never-seen-before-9f2c")),
                           QStringLiteral("/range/5BAA6")}));
}

TEST(LeakCheck, FailedRequestsFailTheRun)
{
    RangeStandIn standIn;
    vault::AppData data;
    leakLogin(data, QStringLiteral("first"), QStringLiteral("me"), QStringLiteral("password"));
    leakLogin(data, QStringLiteral("second"), QStringLiteral("me"), QStringLiteral("hunter22"));
    standIn.set("5BAA6", {200, leakListing(QStringLiteral("password"), 3)});
    const QByteArray second = leakPrefixOf(QStringLiteral("hunter22")).toLatin1();
    const QByteArray huge(LeakCheck::kMaxAnswerBytes + 1, 'A');

    struct Case {
        const char *what;
        RangeStandIn::Answer answer;
        LeakFailure failure;
        int status;
    };
    const std::vector<Case> cases = {
        {"rate limited", {429, "Too many requests"}, LeakFailure::status, 429},
        {"server error", {503, ""}, LeakFailure::status, 503},
        {"oversized with its length", {200, huge}, LeakFailure::tooLarge, 0},
        {"oversized, chunked", {200, huge, true}, LeakFailure::tooLarge, 0},
        {"not UTF-8", {200, QByteArray("ABC:1\r\n\xff\xfe:2\r\n")}, LeakFailure::notText, 0},
        {"no answer", {200, "", false, true}, LeakFailure::answerTimeout, 0},
    };
    for (const Case &c : cases) {
        standIn.set(second, c.answer);
        int status = 0;
        EXPECT_EQ(leakFailureOf(LeakCheck::run(data, QStringLiteral("en"), leakThrough(standIn, 10000, 300)), &status),
                  c.failure)
            << c.what;
        EXPECT_EQ(status, c.status) << c.what;
    }
    // An answer of exactly the limit is read.
    standIn.set(second, {200, QByteArray(LeakCheck::kMaxAnswerBytes, '\n')});
    EXPECT_EQ(awaitTask(LeakCheck::run(data, QStringLiteral("en"), leakThrough(standIn)), 20000).size(), 1u);

    EXPECT_EQ(QString::fromUtf8(LeakCheckError(LeakFailure::status, 429).what()),
              QStringLiteral("The service answered 429"));
    EXPECT_EQ(LeakCheckError(LeakFailure::status, 429).text(QStringLiteral("fr")),
              QStringLiteral("Le service a répondu 429"));
}

TEST(LeakCheck, RefusesAddressesThatAreNotSecure)
{
    vault::AppData data;
    leakLogin(data, QStringLiteral("ops"), QStringLiteral("me"), QStringLiteral("password"));
    RangeStandIn standIn; // a plain-text port: spoken to over TLS, the handshake fails
    struct Case {
        QString base;
        LeakFailure failure;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("http://range.example/"), LeakFailure::badAddress},
        {QStringLiteral("ftp://127.0.0.1/"), LeakFailure::badAddress},
        {QStringLiteral("not an address"), LeakFailure::badAddress},
        {QStringLiteral("https://127.0.0.1:%1/").arg(standIn.port()), LeakFailure::untrusted},
    };
    for (const Case &c : cases) {
        const auto fetch = [base = c.base](QString prefix) {
            LeakCheck::Options options;
            options.base = base;
            return LeakCheck::fetchRange(std::move(prefix), options);
        };
        const auto failure = leakFailureOf(LeakCheck::run(data, QStringLiteral("en"), fetch));
        ASSERT_TRUE(failure) << c.base.toStdString();
        if (c.failure == LeakFailure::untrusted)
            EXPECT_TRUE(*failure == LeakFailure::untrusted || *failure == LeakFailure::unreachable)
                << c.base.toStdString();
        else EXPECT_EQ(*failure, c.failure) << c.base.toStdString();
    }
    EXPECT_EQ(leakFailureOf(LeakCheck::runOn({},
                                             [](QString) -> QCoro::Task<QString> {
                                                 ADD_FAILURE() << "an empty vault asks nothing";
                                                 co_return QString();
                                             })),
              std::nullopt);
}
