// Two devices of one account share a terminal each through the relay of their server: device
// processes with the real core and a keyring each, against quorvane-sync. Session ids count from
// one in every process, so both share a terminal of the same id; each share is its own all the
// same, and one device's stop leaves the other's running.
#include "tests/e2e/DeviceWorld.h"

#include "support/Engines.h"

#include <gtest/gtest.h>

using nlohmann::json;
using qv::e2e::DeviceProcess;
using qv::e2e::DeviceWorld;
using namespace qvsync::test;

namespace share_end_to_end {

constexpr const char *kPassword = "Amber lanterns drift past the weir";
constexpr const char *kEmail = "ann@example.com";

class ShareDevicesEndToEnd : public DeviceWorld { };

TEST_P(ShareDevicesEndToEnd, TwoDevicesOfOneAccountShareTheirFirstTerminalsAtOnce)
{
    DeviceProcess &laptop = startDevice("laptop");
    DeviceProcess &desktop = startDevice("desktop");
    ASSERT_TRUE(laptop.started() && desktop.started());
    const json kit = makeAccount(laptop, kEmail, kPassword);
    ASSERT_EQ(desktop.failure({{"cmd", "login"},
                               {"email", kEmail},
                               {"password", kPassword},
                               {"secretKey", kit.value("secretKey", "")},
                               {"name", "desktop"}}),
              "");

    const json onLaptop = laptop.ok({{"cmd", "shareTerminal"}, {"name", "ann"}});
    const json onDesktop = desktop.call({{"cmd", "shareTerminal"}, {"name", "ann"}});
    ASSERT_EQ(onDesktop.value("error", ""), "") << "the desktop's share was refused";
    EXPECT_EQ(onLaptop["session"], onDesktop["session"]) << "both are the first terminal of their process";
    EXPECT_NE(onLaptop.value("code", ""), onDesktop.value("code", ""));

    // Each stop ends only that device's share.
    EXPECT_EQ(laptop.ok({{"cmd", "shareStop"}}).value("reason", ""), "stopped");
    EXPECT_NE(laptop.failure({{"cmd", "shareInvite"}}), "") << "the laptop's share has ended";
    EXPECT_EQ(desktop.ok({{"cmd", "shareInvite"}}).value("code", "").size(), 8u) << "the desktop's share runs on";
    EXPECT_EQ(desktop.ok({{"cmd", "shareStop"}}).value("reason", ""), "stopped");
}

// Shares live in the relay's memory, not in the store: one engine is enough.
INSTANTIATE_TEST_SUITE_P(Engines, ShareDevicesEndToEnd, ::testing::Values(Engine::Sqlite), engineName);

} // namespace share_end_to_end
