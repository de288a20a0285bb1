#include "FakeStore.h"
#include "TeamFakes.h"
#include "core_api/Refusal.h"

#include "data/teams/TeamShared.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/VaultRef.h"

#include <gtest/gtest.h>

using namespace team_fakes;
using namespace teams;

namespace {

vault::VaultRef vaultRef(const char *id, const char *kind, const char *name, const char *role = "Owner")
{
    vault::VaultRef v;
    v.id = QString::fromLatin1(id);
    v.kind = QString::fromLatin1(kind);
    v.name = QString::fromUtf8(name);
    v.role = QString::fromLatin1(role);
    return v;
}

} // namespace

TEST(TeamShared, RefusalCodeIsTheRefusalsCode)
{
    EXPECT_EQ(teams::refusalCode(core::Refusal(0, "member_key_unverified", "Compare the key of ana first", {}, "u-7")),
              QStringLiteral("member_key_unverified"));
    EXPECT_EQ(teams::refusalCode(core::CoreMessage("no fields here")), std::nullopt);
    EXPECT_EQ(teams::refusalCode(core::CoreMessage("0|member_key_unverified|u-7")), std::nullopt)
        << "only a refusal has a code, not a text that looks like one";
}

TEST(TeamShared, ComparesAFingerprintReadAloudOrTyped)
{
    struct Case {
        const char *typed;
        FingerprintMatch expected;
    };
    const QString print = QStringLiteral("AB12 CD34 EF56");
    const Case cases[] = {
        {"ab12cd34ef56", {true, std::nullopt}},   {"AB12 CD3", {false, std::nullopt}},
        {"AB12 CD34 EF5", {false, std::nullopt}}, {"AB13", {false, 1}},
        {"AB12-CD34-EF56-0000", {false, 4}},      {"", {false, std::nullopt}},
        {"ab12 cd34 ef56", {true, std::nullopt}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(compareFingerprint(print, QString::fromLatin1(c.typed)), c.expected);
    }
    EXPECT_EQ(typedFingerprintGroups(QStringLiteral("a-b 1z2c")),
              QStringList({QStringLiteral("AB12"), QStringLiteral("C")}));
}

TEST(TeamShared, FingerprintGroupsSkipEmptyPieces)
{
    EXPECT_TRUE(fingerprintGroups(QStringLiteral("   ")).isEmpty());
    EXPECT_EQ(fingerprintGroups(QStringLiteral("A1F07C")), QStringList{QStringLiteral("A1F07C")});
    EXPECT_EQ(fingerprintGroups(QStringLiteral("  A1F0 \t 7C  ")),
              QStringList({QStringLiteral("A1F0"), QStringLiteral("7C")}));
    const TeamTexts en(QStringLiteral("en"));
    EXPECT_EQ(groupAccessibleName(en, 2, QStringLiteral("7C")), QStringLiteral("Group 2: 7 C"));
    EXPECT_EQ(groupAccessibleName(TeamTexts(QStringLiteral("fr")), 1, QStringLiteral("A")),
              QStringLiteral("Groupe 1: A"));
}

TEST(TeamShared, LabelsOfRolesAndVaults)
{
    const TeamTexts t(QStringLiteral("en"));
    EXPECT_EQ(roleLabel(t, QStringLiteral("Owner")), QStringLiteral("Owner"));
    EXPECT_EQ(roleLabel(t, QStringLiteral("Editor")), QStringLiteral("Can edit"));
    EXPECT_EQ(roleLabel(t, QStringLiteral("Member")), QStringLiteral("Can view"));
    EXPECT_EQ(roleLabel(t, QStringLiteral("anything")), QStringLiteral("Can view"));
    EXPECT_EQ(vaultLabel(t, vaultRef("p", "personal", "")), QStringLiteral("Personal"));
    EXPECT_EQ(vaultLabel(TeamTexts(QStringLiteral("es")), vaultRef("t", "team_default", "x")), QStringLiteral("Team"));
    EXPECT_EQ(vaultLabel(t, vaultRef("s", "shared", "Prod\u202e\u0007uction")), QStringLiteral("Production"));
    EXPECT_EQ(vaultLabel(t, vaultRef("s", "shared", "\u200b")), QStringLiteral("Shared vault"));
}

TEST(TeamShared, VaultBadgeNamesTheVaultOnlyWhereItHelps)
{
    FakeStore store;
    vault::AppData data(&store);
    const TeamTexts t(QStringLiteral("en"));
    data.setVaults({vaultRef("p", "personal", "")});
    EXPECT_EQ(vaultBadge(t, data, std::nullopt), std::nullopt);
    data.setVaults({vaultRef("p", "personal", ""), vaultRef("s1", "shared", "Ops")});
    EXPECT_EQ(vaultBadge(t, data, std::nullopt), QStringLiteral("Personal"));
    EXPECT_EQ(vaultBadge(t, data, QStringLiteral("s1")), QStringLiteral("Ops"));
    EXPECT_EQ(vaultBadge(t, data, QStringLiteral("gone")), std::nullopt);
    data.chooseScope(QStringLiteral("s1"), false);
    EXPECT_EQ(vaultBadge(t, data, std::nullopt), std::nullopt);
    data.unverified.insert(QStringLiteral("s1"));
    EXPECT_EQ(vaultBadge(t, data, QStringLiteral("s1")), QStringLiteral("Ops · Not verified"));
    EXPECT_TRUE(canCreateTeamVaults({vaultRef("t", "team_default", "", "Editor")}));
    EXPECT_FALSE(
        canCreateTeamVaults({vaultRef("t", "team_default", "", "Member"), vaultRef("s", "shared", "", "Owner")}));
}

TEST(TeamShared, TheGuideTakesInvitationsFirstThenMembersButTheOwner)
{
    const wire::TeamOverview overview = teamOverview(
        true,
        {member("o", "owner@example.com", true, true, "Owner"), member("a", "ana@x.io", false, false),
         member("b", "bo@x.io", false, true), member("c", "cy@x.io", true)},
        {invite("i1", "ana@x.io")});
    const std::vector<TeamGuideStep> steps = teamGuide(*overview.team);
    ASSERT_EQ(steps.size(), 4u);
    EXPECT_TRUE(steps[0].invite.has_value());
    EXPECT_EQ(steps[0].name, QStringLiteral("ana@x.io"));
    EXPECT_EQ(steps[1].step, 2);
    EXPECT_EQ(steps[3].step, 4);
    const TeamTexts t(QStringLiteral("en"));
    const QStringList names = teamStepNames(t);
    struct Expect {
        const char *progress, *text;
        bool comparable;
    };
    const Expect expected[] = {
        {"2/4 · Accepts in the app", "ana@x.io must open Quorvane and sign in with this same email address to accept.",
         false},
        {"3/4 · You confirm the fingerprint",
         "ana@x.io joined. Once they open Quorvane signed in, you can compare their fingerprint.", false},
        {"3/4 · You confirm the fingerprint",
         "Compare the fingerprint of bo@x.io with them by call or chat, then mark it verified.", true},
        {"4/4 · Active", "cy@x.io is active and sees the Team vault.", false},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(guideProgress(names, steps[i]), QString::fromUtf8(expected[i].progress));
        EXPECT_EQ(guideText(t, steps[i]), QString::fromUtf8(expected[i].text));
        EXPECT_EQ(steps[i].comparable(), expected[i].comparable);
    }
    for (int i = 0; i < 4; ++i) EXPECT_EQ(stepState(steps[3], i), StepState::done);
    EXPECT_EQ(stepState(steps[0], 0), StepState::done);
    EXPECT_EQ(stepState(steps[0], 1), StepState::now);
    EXPECT_EQ(stepState(steps[0], 2), StepState::later);
    EXPECT_TRUE(teamGuide(*teamOverview(true).team).empty());
}

TEST(TeamShared, TransferDayFollowsTheLanguage)
{
    const qint64 noon = QDateTime(QDate(2026, 12, 27), QTime(12, 0)).toMSecsSinceEpoch();
    EXPECT_EQ(transferDay(QStringLiteral("en"), noon), QStringLiteral("Dec 27, 2026"));
    EXPECT_TRUE(transferDay(QStringLiteral("fr"), noon).startsWith(QStringLiteral("27 ")));
}
