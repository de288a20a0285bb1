// What counts as a way into a share: links of our site and the app, and join codes as people type
// them; everything else, links of other sites above all, is not one.
#include "zelvik/share/ShareEntry.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace zelvik::share;

namespace {

const std::string kInvite = "0123456789abcdef0123456789abcdef";
const std::string kSecretHex = std::string(62, 'a') + "0f";

TEST(ShareEntry, LinksOfOurSiteAndTheAppAndCodesAreEntriesAndNothingElse)
{
    setenv("QUORVANE_SHARE_SITES", "sync.example.com, 127.0.0.1", 1);
    const std::string fragment = "#v1." + kInvite + "." + kSecretHex;
    struct Case {
        std::string text;
        const char *kind;
    };
    const Case cases[] = {
        {"https://quorvane.app/join/" + fragment, "link"},
        {"https://sync.quorvane.app/join/" + fragment, "link"},
        {"  https://SYNC.example.com/join/" + fragment + "\n", "link"},
        {"http://127.0.0.1:8443/join/" + fragment, "link"},
        {"quorvane://join" + fragment, "link"},
        {"quorvane://join/" + fragment, "link"},
        {"ABCD2345", "code"},
        {"abcd-2345", "code"},
        {"AB CD 23 45", "code"},
        {"ABCD.23_45", "code"},
        // Not ours, not a join page, or not whole.
        {"https://quorvane.app.evil.example/join/" + fragment, ""},
        {"https://evilquorvane.app/join/" + fragment, ""},
        {"https://quorvane.app@evil.example/join/" + fragment, ""},
        {"https://quorvane.app/other/" + fragment, ""},
        {"https://quorvane.app/join/", ""},
        {"quorvane://join#v1." + kInvite, ""},
        {"quorvane://join#v2." + kInvite + "." + kSecretHex, ""},
        {"quorvane://joinx" + fragment, ""},
        {"quorvane://connect" + fragment, ""},
        {"ABCD234", ""},
        {"ABCD23456", ""},
        {"ABCI2345", ""}, // I, L, O and U are not used
        {"ABCD2301", ""}, // nor 0 and 1
        {"", ""},
        {std::string(2001, 'A'), ""},
    };
    for (const auto &c : cases) EXPECT_EQ(entryKind(c.text), c.kind) << c.text;

    const auto link = parseEntry("quorvane://join" + fragment);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->invite, kInvite);
    ASSERT_EQ(link->secret.size(), 32u);
    EXPECT_EQ(static_cast<uint8_t>(link->secret.back()), 0x0f);
    EXPECT_EQ(parseEntry("abcd-2345")->code, "ABCD2345");
    EXPECT_EQ(joinLink("https://sync.quorvane.app/", kInvite, link->secret),
              "https://sync.quorvane.app/join/" + fragment);
}

} // namespace
