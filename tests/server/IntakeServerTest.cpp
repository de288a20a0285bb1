// The intake of the app's crash reports and usage pings under many senders at once, on SQLite and
// on PostgreSQL: those that arrive together are stored together, and each is counted and kept or
// refused as it would be alone; what every client together may send, and how long it is kept.
#include "core_api/accountcrypto/Srp.h"
#include "support/ServerFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <thread>

using nlohmann::json;
using namespace qvsync::test;

namespace {

json intakeCrash(int number)
{
    json r = json::parse(R"x({"v": "1.4.2+57", "p": "linux", "os": "12", "m": "linux_x86_64", "src": "app_code",
                              "t": "std::runtime_error", "msg": "bad [path]", "st": ["#0 f (qv:app/x.cpp:3)"],
                              "steps": [{"s": "vault", "a": "hosts"}], "at": 1766000000000})x");
    r["n"] = number;
    return r;
}

json intakePing(int number)
{
    const std::string digits = std::to_string(number);
    return {{"id", std::string(32 - digits.size(), '0') + digits},
            {"p", "linux"},
            {"v", "1.4.2+57"},
            {"l", "fr"},
            {"a", true},
            {"s", 1}};
}

// A feedback form whose message is its number.
json intakeFeedback(int number)
{
    return {{"rating", 4},         {"kind", "idea"},         {"message", std::to_string(number)},
            {"email", ""},         {"app_version", "1.4.2"}, {"app_build", "57"},
            {"platform", "linux"}, {"os_version", "12"},     {"publish", false},
            {"public_name", ""}};
}

// Requests of many senders are handled side by side.
class IntakeServerTest : public ServerFixture {
protected:
    int threads() const override { return 4; }
};

TEST_P(IntakeServerTest, ReportsSentAtOnceAreCountedAndKeptAsEachAlone)
{
    // Twelve senders at once, each sending more than its sixty an hour of each, crash reports and
    // pings in turn, each of its own number.
    constexpr int kSenders = 12, kEach = 62;
    std::vector<std::vector<std::pair<int, std::string>>> answers(kSenders);
    std::vector<std::thread> senders;
    for (int a = 0; a < kSenders; ++a)
        senders.emplace_back([&, a] {
            for (int i = 0; i < 2 * kEach; ++i) {
                const bool crash = i % 2 == 0;
                const int number = a * kEach + i / 2 + 1;
                const auto reply = _server->postFrom("127.0.7." + std::to_string(10 + a),
                                                     crash ? "/api/v1/crash/report" : "/api/v1/usage/ping",
                                                     crash ? intakeCrash(number) : intakePing(number));
                answers[a].emplace_back(reply.status, reply.status == 200 ? std::string() : reply.code());
            }
        });
    for (auto &t : senders) t.join();
    size_t crashesKept = 0, pingsKept = 0;
    for (int a = 0; a < kSenders; ++a) {
        int crashes = 0, pings = 0;
        for (size_t i = 0; i < answers[a].size(); ++i) {
            const auto &[status, code] = answers[a][i];
            ASSERT_TRUE(status == 200 || code == "rate_limited") << a << " " << i << ": " << status << " " << code;
            if (status == 200) ++(i % 2 == 0 ? crashes : pings);
        }
        // Sixty of each from one address, of six hundred crash reports from all.
        EXPECT_LE(crashes, 60) << a;
        EXPECT_EQ(pings, 60) << a;
        crashesKept += size_t(crashes);
        pingsKept += size_t(pings);
    }
    EXPECT_EQ(crashesKept, 600u);
    EXPECT_EQ(pingsKept, size_t(60 * kSenders));
    const json reports = _server->get("/test/v1/crash-reports").json()["reports"];
    EXPECT_EQ(reports.size(), crashesKept);
    std::set<int64_t> numbers;
    for (const json &r : reports) numbers.insert(r["n"].get<int64_t>());
    EXPECT_EQ(numbers.size(), reports.size()) << "a report was kept twice";
    const json pings = _server->get("/test/v1/usage-pings").json()["pings"];
    EXPECT_EQ(pings.size(), pingsKept);
    std::set<std::string> ids;
    for (const json &p : pings) ids.insert(p["id"].get<std::string>());
    EXPECT_EQ(ids.size(), pings.size()) << "a ping was kept twice";
}

// What every client together may ask is capped, whatever address each sends from: once the counter
// of everyone is full a new address is refused too, until the window has passed.
TEST_P(IntakeServerTest, EveryClientTogetherIsHeldToAnOverallCap)
{
    struct Cap {
        const char *counter, *path;
        int64_t hits, windowMs;
        json body;
    };
    constexpr int64_t kMinute = 60'000, kHour = 60 * kMinute;
    const std::vector<Cap> caps{
        {"signin-start-all",
         "/api/v1/signin/start",
         60'000,
         5 * kMinute,
         {{"email", "anyone@example.com"}, {"a", qvsync::toBase64(qvsync::srp::clientEphemeral().publicValue)}}},
        {"feedback-all", "/api/v1/feedback", 600, kHour, intakeFeedback(1)},
        {"crash-all", "/api/v1/crash/report", 600, kHour, intakeCrash(1)},
        {"ping-all", "/api/v1/usage/ping", 20'000, kHour, intakePing(1)},
    };
    int64_t offset = 0;
    int client = 10;
    for (const Cap &c : caps) {
        const int64_t now = _server->get("/api/v1/server").json()["time"];
        open()->execute("INSERT INTO rate_limits (name, window_start, hits, expires_at) VALUES ($1, $2, $3, $4)",
                        {std::string(c.counter), now, c.hits, now + c.windowMs});
        const std::string from = "127.0.8." + std::to_string(client++);
        EXPECT_EQ(_server->postFrom(from, c.path, c.body).code(), "rate_limited") << c.counter;
        offset += c.windowMs + 1000;
        ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", offset}}).status, 200);
        const auto later = _server->postFrom(from, c.path, c.body);
        EXPECT_EQ(later.status, 200) << c.counter << ": " << later.body;
    }
}

// What came is kept for a while only, each kind for its own time: what is past it goes as the next
// of that kind comes, and what is still within it stays.
TEST_P(IntakeServerTest, WhatCameIsKeptForItsTimeOnly)
{
    struct Kind {
        const char *path, *list, *key;
        int64_t days;
        std::function<json(int)> body;
        std::function<std::string(const json &)> name;
    };
    const std::vector<Kind> kinds{
        {"/api/v1/crash/report", "/test/v1/crash-reports", "reports", 30, intakeCrash,
         [](const json &r) { return std::to_string(r["n"].get<int64_t>()); }},
        {"/api/v1/feedback", "/test/v1/feedback", "feedback", 365, intakeFeedback,
         [](const json &f) { return f["message"].get<std::string>(); }},
        {"/api/v1/usage/ping", "/test/v1/usage-pings", "pings", 400, intakePing,
         [](const json &p) { return std::to_string(std::stoi(p["id"].get<std::string>())); }},
    };
    constexpr int64_t kDay = 86'400'000;
    const auto at = [&](int64_t days) {
        ASSERT_EQ(_server->post("/test/v1/clock", {{"offset_ms", days * kDay}}).status, 200);
    };
    const auto send = [&](const Kind &k, int n) {
        const auto reply = _server->post(k.path, k.body(n));
        EXPECT_EQ(reply.status, 200) << k.path << " " << n << ": " << reply.body;
    };
    const auto kept = [&](const Kind &k) {
        std::set<std::string> names;
        const json stored = _server->get(k.list).json();
        for (const json &e : stored[k.key]) names.insert(k.name(e));
        return names;
    };
    for (const Kind &k : kinds) send(k, 1);
    at(29);
    for (const Kind &k : kinds) send(k, 2);
    for (const Kind &k : kinds) {
        at(k.days + 1);
        send(k, 3);
        EXPECT_EQ(kept(k), (std::set<std::string>{"2", "3"})) << k.path;
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Engines, IntakeServerTest, ::testing::Values(Engine::Sqlite, Engine::Postgres), engineName);
