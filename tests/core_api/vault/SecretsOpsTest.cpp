#include "VaultOpsFixture.h"

#include "core_api/modules/Secrets.h"

#include <nlohmann/json.hpp>

namespace vault_ops_test {

using Json = nlohmann::ordered_json;

namespace {

std::string passwordRefOf(const std::string &identityId)
{
    for (const auto &e : awaitTask(core::vault::entityList("identity")))
        if (e.id == identityId) return Json::parse(e.content)["password"];
    return {};
}

} // namespace

TEST_F(VaultOps, SnapshotKeepsTheSecretAsItWasAndUnknownReferencesRevealNothing)
{
    startVault();
    const std::string id = create({{"identity", R"({"label":"ops","password":"first"})"}})[0];
    const std::string ref = passwordRefOf(id);
    const std::string snapshot = core::secrets::secretSnapshot(ref);
    EXPECT_NE(snapshot, ref);
    EXPECT_EQ(core::secrets::secretSnapshot("plain value"), "plain value");

    awaitTask(core::vault::entityUpdateMany({{id, "identity", R"({"label":"ops","password":"second"})"}}));
    EXPECT_EQ(core::secrets::secretReveal(ref), "second");
    EXPECT_EQ(core::secrets::secretReveal(snapshot), "first");

    EXPECT_FALSE(core::secrets::secretReveal("\x01qvsec:s:unknown"));
    EXPECT_FALSE(core::secrets::secretReveal(core::secrets::secretReference("no-such-entity", "password")));
}

TEST_F(VaultOps, HeldSecretsOutliveTheLockUntilReleased)
{
    startVault();
    const std::string heldId = create({{"identity", R"({"label":"a","password":"held-1"})"}})[0];
    const std::string otherId = create({{"identity", R"({"label":"b","password":"other-2"})"}})[0];
    const std::string held = passwordRefOf(heldId);
    const std::string other = passwordRefOf(otherId);

    EXPECT_EQ(awaitTask(core::secrets::secretsHold({held, "\x01qvsec:s:unknown"})), 1u);
    awaitTask(core::vault::vaultLock());
    EXPECT_EQ(core::secrets::secretReveal(held), "held-1");
    EXPECT_FALSE(core::secrets::secretReveal(other));

    awaitTask(core::secrets::secretsRelease());
    EXPECT_FALSE(core::secrets::secretReveal(held));
}

TEST_F(VaultOps, ForgetAllDropsSnapshots)
{
    startVault();
    const std::string id = create({{"identity", R"({"label":"a","password":"snap"})"}})[0];
    const std::string snapshot = core::secrets::secretSnapshot(passwordRefOf(id));
    awaitTask(core::secrets::secretsForgetAll());
    EXPECT_FALSE(core::secrets::secretReveal(snapshot));
}

TEST_F(VaultOps, TagsAndMatchesCompareSecretsWithoutRevealingThem)
{
    startVault();
    const std::string id = create({{"identity", R"({"label":"a","password":"same-secret"})"}})[0];
    const std::string ref = passwordRefOf(id);

    const auto tag = core::secrets::secretTag(ref);
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag, core::secrets::secretTag("same-secret"));
    EXPECT_NE(tag, core::secrets::secretTag("other-secret"));
    EXPECT_EQ(tag->find("same-secret"), std::string::npos);
    EXPECT_FALSE(core::secrets::secretTag("\x01qvsec:s:unknown"));

    EXPECT_TRUE(core::secrets::secretMatches(ref, "same-secret"));
    EXPECT_TRUE(core::secrets::secretMatches(ref, core::secrets::secretSnapshot(ref)));
    EXPECT_FALSE(core::secrets::secretMatches(ref, "same-secreT"));
    EXPECT_FALSE(core::secrets::secretMatches(ref, "\x01qvsec:s:unknown"));
}

TEST_F(VaultOps, LeakedPasswordRangeCheck)
{
    startVault();
    // SHA-1("password") = 5BAA61E4C9B93F3F0682250B6CF8331B7EE68FD8
    const std::string id = create({{"identity", R"({"label":"a","password":"password"})"}})[0];
    const std::string ref = passwordRefOf(id);
    EXPECT_EQ(core::secrets::secretBreachPrefix(ref), "5BAA6");
    // A snapshot is read from the core's memory, not the entry.
    EXPECT_EQ(core::secrets::secretBreachPrefix(core::secrets::secretSnapshot(ref)), "5BAA6");

    struct Case {
        const char *name;
        std::string body;
        uint32_t count;
    };
    const std::vector<Case> cases = {
        {"listed", "0018A45C4D1DEF81644B54AB7F969B88D65:1\r\n1E4C9B93F3F0682250B6CF8331B7EE68FD8:3861493\r\n", 3861493},
        {"lower case, last line without an end",
         "0018a45c4d1def81644b54ab7f969b88d65:1\n1e4c9b93f3f0682250b6cf8331b7ee68fd8:12", 12},
        {"not listed", "0018A45C4D1DEF81644B54AB7F969B88D65:1\r\n", 0},
        {"padding entry", "1E4C9B93F3F0682250B6CF8331B7EE68FD8:0\r\n", 0},
        {"count beyond 32 bits", "1E4C9B93F3F0682250B6CF8331B7EE68FD8:99999999999\r\n", 4294967295u},
        {"empty answer", "", 0},
        {"blanks around", "  1e4c9b93f3f0682250b6cf8331b7ee68fd8 : 7 \r\n", 7},
    };
    for (const auto &c : cases) EXPECT_EQ(core::secrets::secretBreachCount(ref, c.body), c.count) << c.name;

    // The probe gives the same prefix and counts from one opening of the entry; what it seals
    // holds neither the secret nor the rest of its SHA-1 in clear.
    const auto probe = core::secrets::secretBreachProbe(ref);
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->prefix, "5BAA6");
    const std::string sealed(probe->sealed.begin(), probe->sealed.end());
    EXPECT_EQ(sealed.find("1E4C9B93F3F0682250B6CF8331B7EE68FD8"), std::string::npos);
    EXPECT_EQ(sealed.find("password"), std::string::npos);
    for (const auto &c : cases)
        EXPECT_EQ(core::secrets::secretBreachProbeCount(probe->sealed, c.body), c.count) << "probe, " << c.name;
    // Altered or foreign bytes compare with nothing.
    std::vector<uint8_t> altered = probe->sealed;
    altered.back() ^= 1;
    EXPECT_EQ(core::secrets::secretBreachProbeCount(altered, cases[0].body), 0u);
    EXPECT_EQ(core::secrets::secretBreachProbeCount({}, cases[0].body), 0u);
    EXPECT_EQ(core::secrets::secretBreachProbeCount(std::vector<uint8_t>(64, 7), cases[0].body), 0u);

    // A rest that starts with a letter, listed in lower case. SHA-1("123456") = 7C4A8D09CA37...
    const std::string digitsRef = passwordRefOf(create({{"identity", R"({"label":"c","password":"123456"})"}})[0]);
    const std::string lower = "0018a45c4d1def81644b54ab7f969b88d65:1\nd09ca3762af61e59520943dc26494f8941b:37615252\n";
    EXPECT_EQ(core::secrets::secretBreachCount(digitsRef, lower), 37615252u);
    const auto digitsProbe = core::secrets::secretBreachProbe(digitsRef);
    ASSERT_TRUE(digitsProbe);
    EXPECT_EQ(digitsProbe->prefix, "7C4A8");
    EXPECT_EQ(core::secrets::secretBreachProbeCount(digitsProbe->sealed, lower), 37615252u);

    // Short secrets and unknown references are not checked.
    EXPECT_FALSE(core::secrets::secretBreachPrefix("abc"));
    EXPECT_TRUE(core::secrets::secretBreachPrefix("abcd"));
    EXPECT_FALSE(core::secrets::secretBreachPrefix("\x01qvsec:s:unknown"));
    EXPECT_EQ(core::secrets::secretBreachCount("\x01qvsec:s:unknown", cases[0].body), 0u);
    EXPECT_FALSE(core::secrets::secretBreachProbe("\x01qvsec:s:unknown"));
    const std::string shortId = create({{"identity", R"({"label":"b","password":"abc"})"}})[0];
    EXPECT_FALSE(core::secrets::secretBreachProbe(passwordRefOf(shortId)));
}

} // namespace vault_ops_test
