// The update check's answer: the operator's release file through the real server process, read
// by the core's client, and the refusals of a bad platform name and an unreadable file.
#include "zelvik/account/SyncClient.h"
#include "zelvik/product/ProductOps.h"

#include "support/ServerProcess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>

using nlohmann::json;

namespace {

struct ReleaseFolder {
    ReleaseFolder()
    {
        char templ[] = "/tmp/qv-release-XXXXXX";
        path = mkdtemp(templ);
    }
    ~ReleaseFolder() { std::filesystem::remove_all(path); }
    std::string path;
};

std::string releaseError(const std::function<void()> &f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return "no error";
}

} // namespace

TEST(ReleaseCheck, TheOperatorsFileAnswersEachPlatformAndAFileThatDoesNotReadRefuses)
{
    ReleaseFolder folder;
    const std::string file = folder.path + "/releases.json";
    qvsync::test::ServerProcess server({"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                        folder.path + "/sync.db", "--release-file", file});
    ASSERT_GT(server.port(), 0) << server.banner();
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    const auto latest = [&](const std::string &platform) {
        return json::parse(zelvik::product::releaseLatest(base, platform));
    };

    std::ofstream(file) << R"({"linux": {"version": "1.4.0", "build": 61, "min_version": "1.2", "min_build": 3,
                               "notes": "not passed on"}, "windows": null})";
    EXPECT_EQ(latest("linux"),
              json::parse(R"({"release": {"version": "1.4.0", "build": 61, "min_version": "1.2", "min_build": 3}})"));
    EXPECT_EQ(latest("windows"), json::parse(R"({"release": null})"));
    EXPECT_EQ(latest("macos"), json::parse(R"({"release": null})"));

    // The file is read again at each request: a new release needs no restart.
    std::ofstream(file) << R"({"linux": {"version": "1.5.0", "build": 70}})";
    EXPECT_EQ(latest("linux")["release"]["version"], "1.5.0");

    struct Case {
        const char *what;
        const char *file;
        const char *platform;
        const char *error;
    };
    const Case cases[] = {
        {"a platform that is not a name stays on this device", "{}", "linux&x=1", "invalid_platform"},
        {"no platform", "{}", "", "invalid_platform"},
        {"not JSON", "{", "linux", "503|release_unavailable"},
        {"a version with letters", R"({"linux": {"version": "1.4b", "build": 1}})", "linux", "503|release_unavailable"},
        {"a build that is text", R"({"linux": {"version": "1.4", "build": "61"}})", "linux", "503|release_unavailable"},
        {"a bad minimum", R"({"linux": {"version": "1.4", "build": 1, "min_version": 2}})", "linux",
         "503|release_unavailable"},
    };
    for (const Case &c : cases) {
        std::ofstream(file) << c.file;
        EXPECT_NE(releaseError([&] { latest(c.platform); }).find(c.error), std::string::npos) << c.what;
    }
    // The server refuses a name the core would not send.
    EXPECT_NE(releaseError([&] {
                  zelvik::account::SyncClient(base).get("/api/v1/release/latest?platform=Li%20nux");
              }).find("400|invalid_platform"),
              std::string::npos);
    std::filesystem::remove(file);
    EXPECT_NE(releaseError([&] { latest("linux"); }).find("503|release_unavailable"), std::string::npos)
        << "a named file that is gone";
}

TEST(ReleaseCheck, WithoutAReleaseFileNoReleaseIsNamed)
{
    ReleaseFolder folder;
    qvsync::test::ServerProcess server(
        {"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data", folder.path + "/sync.db"});
    ASSERT_GT(server.port(), 0) << server.banner();
    const std::string base = "http://127.0.0.1:" + std::to_string(server.port());
    EXPECT_EQ(json::parse(zelvik::product::releaseLatest(base, "linux")), json::parse(R"({"release": null})"));
}
