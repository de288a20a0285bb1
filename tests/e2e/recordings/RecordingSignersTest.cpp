// Reports of the account's other devices, end to end: each device keeps the public half of its
// report signing key in the personal vault, which syncs; a report one device exported is then
// named by the other as that device's, not as an unknown signer, while a report of a device
// outside the account stays whole but signed by a key neither knows. Each device is a process of
// its own with the real core, its own keyring (so its own key) and one quorvane-sync on loopback.
#include "tests/e2e/DeviceProcess.h"

#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>

using nlohmann::json;
using qv::e2e::DeviceProcess;
using qvsync::test::ServerProcess;

namespace {

constexpr const char *kPassword = "Tangerine orchard at 7 past dawn";
constexpr const char *kEmail = "nora@example.com";

std::string hostName()
{
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    std::string host(name);
    if (host.size() > 6 && host.compare(host.size() - 6, 6, ".local") == 0) host.resize(host.size() - 6);
    return host;
}

class RecordingSigners : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/qv-e2e-signers.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        server = std::make_unique<ServerProcess>(std::vector<std::string>{
            "--listen", "127.0.0.1:0", "--threads", "2", "--test-mode", "--data", (root / "sync.db").string()});
        ASSERT_NE(server->port(), 0) << server->banner();
    }
    void TearDown() override
    {
        devices.clear();
        server.reset();
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    DeviceProcess &startDevice(const std::string &name)
    {
        devices.push_back(std::make_unique<DeviceProcess>(root, name, server->port()));
        return *devices.back();
    }
    std::string mailedCode() const
    {
        const auto mails = server->get(std::string("/test/v1/outbox?to=") + kEmail).json()["mails"];
        std::smatch m;
        const std::string body = mails.empty() ? std::string() : mails.back()["body"].get<std::string>();
        return std::regex_search(body, m, std::regex(R"(\b(\d{6})\b)")) ? m[1].str() : std::string();
    }
    json check(DeviceProcess &device, const std::string &report)
    {
        return device.ok({{"cmd", "recordingCheck"}, {"path", (root / report).string()}});
    }
    void exportReport(DeviceProcess &device, const std::string &report)
    {
        device.ok({{"cmd", "recordingReport"}, {"path", (root / report).string()}});
    }
    size_t signingKeys(DeviceProcess &device)
    {
        return device.ok({{"cmd", "list"}, {"type", "device_signing_key"}}).value("items", json::object()).size();
    }

    std::filesystem::path root;
    std::unique_ptr<ServerProcess> server;
    std::vector<std::unique_ptr<DeviceProcess>> devices;
};

TEST_F(RecordingSigners, AReportOfAnotherDeviceOfTheAccountNamesItsSigner)
{
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &desk = startDevice("desk");
    DeviceProcess &stranger = startDevice("stranger");
    ASSERT_TRUE(laptop.started() && desk.started() && stranger.started());

    const json made = laptop.ok({{"cmd", "create"}, {"password", kPassword}});
    laptop.ok({{"cmd", "sendCode"}, {"email", kEmail}});
    laptop.ok(
        {{"cmd", "register"}, {"email", kEmail}, {"code", mailedCode()}, {"password", kPassword}, {"name", "laptop"}});
    exportReport(laptop, "laptop.zip");
    EXPECT_EQ(signingKeys(laptop), 1u) << "the laptop's key is kept in its personal vault";
    laptop.ok({{"cmd", "sync"}});

    ASSERT_EQ(desk.failure({{"cmd", "login"},
                            {"email", kEmail},
                            {"password", kPassword},
                            {"secretKey", made.value("secretKey", "")},
                            {"name", "desk"}}),
              "");
    desk.ok({{"cmd", "sync"}});
    exportReport(desk, "desk.zip");
    EXPECT_EQ(signingKeys(desk), 2u);

    // The desk names the laptop's report by the laptop, and its own as its own.
    const json fromLaptop = check(desk, "laptop.zip");
    EXPECT_TRUE(fromLaptop.value("intact", false));
    EXPECT_EQ(fromLaptop["problems"], json::array());
    EXPECT_FALSE(fromLaptop.value("signedHere", true));
    const std::string signer = fromLaptop.value("signer", "");
    EXPECT_EQ(signer.rfind(hostName() + " (Ed25519 ", 0), 0u) << signer;
    const json own = check(desk, "desk.zip");
    EXPECT_TRUE(own.value("signedHere", false));
    EXPECT_EQ(own["problems"], json::array());

    // The laptop learns the desk's key once the desk has sent it.
    EXPECT_EQ(check(laptop, "desk.zip")["problems"], json::array({"unknown_signer"}));
    desk.ok({{"cmd", "sync"}});
    laptop.ok({{"cmd", "sync"}});
    const json fromDesk = check(laptop, "desk.zip");
    EXPECT_EQ(fromDesk["problems"], json::array());
    EXPECT_NE(fromDesk.value("signer", ""), signer) << "each device signs with a key of its own";

    // A device outside the account: the report is whole, its signer unknown to both.
    stranger.ok({{"cmd", "create"}, {"password", kPassword}});
    exportReport(stranger, "stranger.zip");
    for (DeviceProcess *device : {&laptop, &desk}) {
        const json foreign = check(*device, "stranger.zip");
        EXPECT_TRUE(foreign.value("intact", false)) << device->name();
        EXPECT_EQ(foreign["problems"], json::array({"unknown_signer"})) << device->name();
        EXPECT_EQ(foreign.value("signer", "").rfind("Ed25519 ", 0), 0u) << device->name();
        EXPECT_FALSE(foreign.value("signedHere", true)) << device->name();
    }
}

} // namespace
