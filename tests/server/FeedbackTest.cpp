// Feedback forms through the core's client to the real server process: what is stored of a form,
// the forms refused field by field, the limit per address (counted without keeping the
// address), the version report's refusals without a session, and the crash reports and usage
// pings the app posts itself.
#include "zelvik/account/SyncClient.h"
#include "zelvik/product/ProductOps.h"

#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

using nlohmann::json;

namespace {

json form()
{
    return json::parse(R"({"rating": 4, "kind": "idea", "message": "Tabs could be pinned", "email": "ann@example.com",
                           "app_version": "1.4.2", "app_build": "57", "platform": "linux", "os_version": "Debian 12",
                           "publish": false, "public_name": ""})");
}

std::string failure(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

struct Server {
    Server()
    {
        char templ[] = "/tmp/qv-feedback-XXXXXX";
        folder = mkdtemp(templ);
        process = std::make_unique<qvsync::test::ServerProcess>(std::vector<std::string>{
            "--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", folder + "/sync.db"});
        base = "http://127.0.0.1:" + std::to_string(process->port());
    }
    ~Server()
    {
        process.reset();
        std::filesystem::remove_all(folder);
    }
    json stored() const { return process->get("/test/v1/feedback").json()["feedback"]; }
    std::string folder, base;
    std::unique_ptr<qvsync::test::ServerProcess> process;
};

} // namespace

TEST(Feedback, AFormIsStoredAsSentAndTheSendersAddressNowhere)
{
    Server server;
    ASSERT_GT(server.process->port(), 0) << server.process->banner();
    zelvik::product::feedbackSend(server.base, form().dump());
    json review = form();
    review["kind"] = "praise";
    review["rating"] = 5;
    review["publish"] = true;
    review["public_name"] = "Ann ✨";
    review["message"] = "Splits \"just work\" — 终于";
    zelvik::product::feedbackSend(server.base, review.dump());
    json quick = form();
    quick["kind"] = "quick";
    quick["message"] = "";
    quick["email"] = "";
    zelvik::product::feedbackSend(server.base, quick.dump());

    const json kept = server.stored();
    ASSERT_EQ(kept.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        json expected = i == 0 ? form() : i == 1 ? review : quick;
        json got = kept[i];
        got.erase("created_at");
        EXPECT_EQ(got, expected) << i;
    }
    // The store holds no trace of where the forms came from, not even in the limits' counters.
    for (const auto &entry : std::filesystem::directory_iterator(server.folder)) {
        std::ifstream file(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << file.rdbuf();
        EXPECT_EQ(bytes.str().find("127.0.0.1"), std::string::npos) << entry.path();
    }
}

TEST(Feedback, AFormOutOfShapeIsRefusedAndNothingStored)
{
    Server server;
    ASSERT_GT(server.process->port(), 0) << server.process->banner();
    struct Case {
        const char *what;
        std::function<void(json &)> change;
    };
    const Case cases[] = {
        {"neither a rating nor a message", [](json &f) { f["rating"] = nullptr, f["message"] = ""; }},
        {"a rating of 6", [](json &f) { f["rating"] = 6; }},
        {"a rating of 0", [](json &f) { f["rating"] = 0; }},
        {"a rating as text", [](json &f) { f["rating"] = "4"; }},
        {"a kind the form has not", [](json &f) { f["kind"] = "rant"; }},
        {"a build as a number", [](json &f) { f["app_build"] = 57; }},
        {"a build with letters", [](json &f) { f["app_build"] = "57a"; }},
        {"a version with letters", [](json &f) { f["app_version"] = "1.4b"; }},
        {"a platform that is not a name", [](json &f) { f["platform"] = "Linux x86"; }},
        {"a review without a name", [](json &f) { f["publish"] = true; }},
        {"a review without stars",
         [](json &f) { f["publish"] = true, f["public_name"] = "Ann", f["rating"] = nullptr; }},
        {"a name without a review", [](json &f) { f["public_name"] = "Ann"; }},
        {"a message past 64 KiB", [](json &f) { f["message"] = std::string(65 * 1024, 'a'); }},
        {"no email field", [](json &f) { f.erase("email"); }},
        {"a NUL in the message", [](json &f) { f["message"] = std::string("a\0b", 3); }},
    };
    for (const Case &c : cases) {
        json f = form();
        c.change(f);
        EXPECT_NE(failure([&] { zelvik::product::feedbackSend(server.base, f.dump()); }).find("400|malformed_request"),
                  std::string::npos)
            << c.what;
    }
    EXPECT_NE(failure([&] { zelvik::product::feedbackSend(server.base, "[1]"); }).find("invalid_form"),
              std::string::npos)
        << "the core sends only an object";
    EXPECT_EQ(server.stored().size(), 0u);
}

TEST(Feedback, TenFormsAnHourFromOneAddressAndTheReportNeedsASession)
{
    Server server;
    ASSERT_GT(server.process->port(), 0) << server.process->banner();
    for (int i = 0; i < 10; ++i) zelvik::product::feedbackSend(server.base, form().dump());
    EXPECT_NE(failure([&] { zelvik::product::feedbackSend(server.base, form().dump()); }).find("429|rate_limited"),
              std::string::npos);
    // Another client is counted apart.
    EXPECT_EQ(server.process->postFrom("127.0.0.2", "/api/v1/feedback", form()).status, 200);
    server.process->post("/test/v1/clock", {{"offset_ms", 3'600'000}});
    zelvik::product::feedbackSend(server.base, form().dump());
    EXPECT_EQ(server.stored().size(), 12u);

    EXPECT_EQ(server.process->post("/api/v1/devices/report", {{"version", "1.4.2+57"}, {"system", "Debian 12"}}).code(),
              "unauthorized");
    EXPECT_NE(failure([] { zelvik::product::deviceReport(); }).find("no_version"), std::string::npos);
    zelvik::product::setAppInfo("1.4.2+57", "Debian 12");
    EXPECT_NE(failure([] { zelvik::product::deviceReport(); }).find("not_linked"), std::string::npos);
}

namespace {

json crashReport()
{
    return json::parse(R"x({"v": "1.4.2+57", "p": "linux", "os": "12", "m": "linux_x86_64", "src": "app_code",
                           "t": "std::runtime_error", "msg": "bad [path]", "st": ["#0 f (qv:app/x.cpp:3)"],
                           "steps": [{"s": "vault", "a": "hosts"}], "at": 1766000000000, "n": 3})x");
}

json ping()
{
    return json::parse(R"({"id": "0123456789abcdef0123456789abcdef", "p": "linux", "v": "1.4.2+57", "l": "fr",
                           "a": true, "s": 1})");
}

} // namespace

TEST(Feedback, CrashReportsAndPingsAreKeptAsSentAndRefusedOutOfShape)
{
    Server server;
    ASSERT_GT(server.process->port(), 0) << server.process->banner();
    ASSERT_EQ(server.process->post("/api/v1/crash/report", crashReport()).status, 200);
    const json reports = server.process->get("/test/v1/crash-reports").json()["reports"];
    ASSERT_EQ(reports.size(), 1u);
    json kept = reports[0];
    kept.erase("received_at");
    EXPECT_EQ(kept, crashReport());

    struct Case {
        const char *what;
        std::function<void(json &)> change;
    };
    const std::vector<Case> crashCases = {
        {"version with letters", [](json &r) { r["v"] = "1.4b"; }},
        {"unknown source", [](json &r) { r["src"] = "kernel"; }},
        {"type not ASCII", [](json &r) { r["t"] = "Fehler\u00e9"; }},
        {"type too long", [](json &r) { r["t"] = std::string(121, 'x'); }},
        {"65 frames", [](json &r) { r["st"] = json(std::vector<std::string>(65, "f")); }},
        {"a step in capitals", [](json &r) { r["steps"] = json::parse(R"([{"s": "Vault", "a": "open"}])"); }},
        {"a step with more keys", [](json &r) { r["steps"] = json::parse(R"([{"s": "a", "a": "b", "x": 1}])"); }},
        {"count 0", [](json &r) { r["n"] = 0; }},
        {"count above 1000", [](json &r) { r["n"] = 1001; }},
        {"no time", [](json &r) { r.erase("at"); }},
    };
    for (const Case &c : crashCases) {
        json r = crashReport();
        c.change(r);
        EXPECT_EQ(server.process->post("/api/v1/crash/report", r).code(), "malformed_request") << c.what;
    }
    EXPECT_EQ(server.process->get("/test/v1/crash-reports").json()["reports"].size(), 1u);

    // The same installation's second ping of a day changes nothing.
    ASSERT_EQ(server.process->post("/api/v1/usage/ping", ping()).status, 200);
    json again = ping();
    again["s"] = 0;
    ASSERT_EQ(server.process->post("/api/v1/usage/ping", again).status, 200);
    const std::vector<Case> pingCases = {
        {"id in capitals", [](json &p) { p["id"] = "0123456789ABCDEF0123456789ABCDEF"; }},
        {"short id", [](json &p) { p["id"] = "0123"; }},
        {"language pt", [](json &p) { p["l"] = "pt"; }},
        {"32 days", [](json &p) { p["s"] = 32; }},
        {"linked as text", [](json &p) { p["a"] = "yes"; }},
    };
    for (const Case &c : pingCases) {
        json p = ping();
        c.change(p);
        EXPECT_EQ(server.process->post("/api/v1/usage/ping", p).code(), "malformed_request") << c.what;
    }
    const json pings = server.process->get("/test/v1/usage-pings").json()["pings"];
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0]["id"], ping()["id"]);
    EXPECT_EQ(pings[0]["l"], "fr");
    EXPECT_EQ(pings[0]["s"], 1);
}

// What every sender together may add is capped, what came is kept for a while only, and the
// counters per address are keyed by a key that lives only in the process: none of them leads back
// from a report to the address that sent it, even with the database and the key file.
TEST(Feedback, IntakeIsCappedOverallKeptForAWhileAndTracesNoSender)
{
    Server server;
    ASSERT_GT(server.process->port(), 0) << server.process->banner();
    // Sixty an hour from each address, six hundred from all.
    for (int a = 0; a < 10; ++a)
        for (int i = 0; i < 60; ++i)
            ASSERT_EQ(
                server.process->postFrom("127.0.6." + std::to_string(10 + a), "/api/v1/crash/report", crashReport())
                    .status,
                200)
                << a << " " << i;
    EXPECT_EQ(server.process->postFrom("127.0.6.99", "/api/v1/crash/report", crashReport()).code(), "rate_limited");
    ASSERT_EQ(server.process->post("/api/v1/usage/ping", ping()).status, 200);

    // A month on, the reports of before are gone; a year and more on, the pings.
    constexpr int64_t kDay = 86'400'000;
    ASSERT_EQ(server.process->post("/test/v1/clock", {{"offset_ms", 31 * kDay}}).status, 200);
    ASSERT_EQ(server.process->postFrom("127.0.6.99", "/api/v1/crash/report", crashReport()).status, 200);
    EXPECT_EQ(server.process->get("/test/v1/crash-reports").json()["reports"].size(), 1u);
    EXPECT_EQ(server.process->get("/test/v1/usage-pings").json()["pings"].size(), 1u);
    ASSERT_EQ(server.process->post("/test/v1/clock", {{"offset_ms", 402 * kDay}}).status, 200);
    json later = ping();
    later["id"] = "fedcba9876543210fedcba9876543210";
    ASSERT_EQ(server.process->post("/api/v1/usage/ping", later).status, 200);
    const json pings = server.process->get("/test/v1/usage-pings").json()["pings"];
    ASSERT_EQ(pings.size(), 1u);
    EXPECT_EQ(pings[0]["id"], later["id"]);

    // The same address counted by a process started anew is another counter: its name comes
    // from nothing the database or the key file holds.
    const auto counters = [&] {
        std::vector<std::string> names;
        std::ifstream db(server.folder + "/sync.db", std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(db)), {});
        for (size_t at = bytes.find("crash:"); at != std::string::npos; at = bytes.find("crash:", at + 1))
            names.push_back(bytes.substr(at, 6 + 64));
        return names;
    };
    ASSERT_EQ(server.process->postFrom("127.0.6.98", "/api/v1/crash/report", crashReport()).status, 200);
    server.process.reset();
    server.process = std::make_unique<qvsync::test::ServerProcess>(std::vector<std::string>{
        "--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", server.folder + "/sync.db"});
    ASSERT_GT(server.process->port(), 0) << server.process->banner();
    const auto before = counters();
    ASSERT_EQ(server.process->postFrom("127.0.6.98", "/api/v1/crash/report", crashReport()).status, 200);
    server.process.reset();
    std::vector<std::string> added;
    for (const auto &name : counters())
        if (std::find(before.begin(), before.end(), name) == before.end()) added.push_back(name);
    EXPECT_FALSE(added.empty()) << "the restarted process counted the address under the same name";
}
