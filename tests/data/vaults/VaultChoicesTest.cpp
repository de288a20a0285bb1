// The scope choices of the vault menus: their lines, what choosing one does, the scope's label,
// and the choice kept in device-prefs.json across a restart.

#include "data/vaults/VaultChoices.h"
#include "data/AppFolders.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "tests/support/AwaitTask.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vaults;
using vault::VaultRef;

namespace {

VaultRef ref(const char *id, const char *kind, const char *name = "", const char *role = "Owner")
{
    return VaultRef{QString::fromUtf8(id), QString::fromUtf8(kind), QString::fromUtf8(name), QString::fromUtf8(role), 0,
                    std::nullopt};
}

QStringList lines(const std::vector<VaultChoice> &choices)
{
    QStringList out;
    for (const VaultChoice &c : choices) out << c.id() + QLatin1Char('=') + c.label;
    return out;
}

const VaultViewTexts en(QStringLiteral("en"));

} // namespace

TEST(VaultChoices, TheLinesFollowTheListedVaults)
{
    struct Case {
        const char *name;
        std::vector<VaultRef> vaults;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"no shared vault", {ref("p", "personal")}, {"all=All vaults", "personal=Personal", "team=Team"}},
        {"two shared, sorted whatever the case",
         {ref("p", "personal"), ref("b", "shared", "beta"), ref("a", "shared", "Alpha")},
         {"all=All vaults", "personal=Personal", "team=Team", "shared-a=Alpha", "shared-b=beta"}},
        {"a shared vault without a name, one with controls",
         {ref("x", "shared", ""), ref("y", "shared", "ops\x1b[31m\u202e")},
         {"all=All vaults", "personal=Personal", "team=Team", "shared-y=ops", "shared-x=Shared vault"}},
        {"hidden marks and a long name are cleaned as every name from outside",
         {ref("h", "shared", "o\u17b4p\u2065s\U000e0041"),
          ref("l", "shared", "0123456789012345678901234567890123456789012345678901234567890123456789")},
         {"all=All vaults", "personal=Personal", "team=Team",
          "shared-l=012345678901234567890123456789012345678901234567890123456789...", "shared-h=ops"}},
        {"the team vault has no line of its own",
         {ref("p", "personal"), ref("t", "team_default", "Acme")},
         {"all=All vaults", "personal=Personal", "team=Team"}},
    };
    for (const Case &c : cases) {
        vault::AppData data;
        data.setVaults(c.vaults);
        EXPECT_EQ(lines(vaultChoices(data, en)), c.expected) << c.name;
    }
    vault::AppData teamData;
    teamData.setVaults({ref("p", "personal"), ref("t", "team_default", "Acme")});
    EXPECT_EQ(vaultChoices(teamData, en)[2].key, QStringLiteral("t"));
    EXPECT_EQ(lines(vaultChoices(vault::AppData(), VaultViewTexts(QStringLiteral("fr")))).first(),
              QStringLiteral("all=Tous les coffres"));
}

TEST(VaultChoices, TheTeamLineWaitsOnlyForAMemberWithoutAccess)
{
    vault::AppData data;
    data.setVaults({ref("p", "personal")});
    struct Case {
        std::optional<TeamStanding> standing;
        TeamLine expected;
    };
    const std::vector<Case> cases = {{std::nullopt, TeamLine::open},
                                     {TeamStanding{false, false}, TeamLine::pending},
                                     {TeamStanding{false, true}, TeamLine::open},
                                     {TeamStanding{true, false}, TeamLine::open}};
    for (const Case &c : cases) EXPECT_EQ(teamLine(data, c.standing), c.expected);
    data.setVaults({ref("p", "personal"), ref("t", "team_default")});
    EXPECT_EQ(teamLine(data, TeamStanding{false, false}), TeamLine::vault);
}

TEST(VaultChoices, ChoosingALineSetsTheScopeOrOpensTheTeam)
{
    vault::AppData data;
    data.setVaults({ref("p", "personal"), ref("s", "shared", "Ops")});
    int teamOpened = 0;
    const auto team = [&] { ++teamOpened; };
    std::vector<VaultChoice> choices = vaultChoices(data, en);

    // Waiting for access: the team page opens and the scope stays.
    EXPECT_FALSE(chooseVaultLine(data, choices[2], team, TeamStanding{false, false}));
    EXPECT_EQ(teamOpened, 1);
    EXPECT_FALSE(data.scopeKey());
    EXPECT_FALSE(choiceMatches(data, choices[2])) << "a team line without a key is never checked";
    EXPECT_TRUE(choiceMatches(data, choices[0]));

    EXPECT_TRUE(chooseVaultLine(data, choices[3], team));
    EXPECT_EQ(data.scopeKey(), QStringLiteral("s"));
    EXPECT_TRUE(choiceMatches(data, choices[3]));
    EXPECT_FALSE(choiceMatches(data, choices[0]));
    EXPECT_EQ(scopeLabel(data, en), QStringLiteral("Ops"));
    EXPECT_EQ(shownVaultKind(data), VaultChoiceKind::shared);

    data.setVaults({ref("p", "personal"), ref("s", "shared", "Ops"), ref("t", "team_default", "Acme")});
    choices = vaultChoices(data, en);
    EXPECT_TRUE(chooseVaultLine(data, choices[2], team));
    EXPECT_EQ(teamOpened, 1);
    EXPECT_EQ(data.scopeKey(), QStringLiteral("t"));
    EXPECT_TRUE(choiceMatches(data, choices[2]));
    EXPECT_EQ(scopeLabel(data, en), QStringLiteral("Team"));
    EXPECT_EQ(shownVaultKind(data), VaultChoiceKind::team);

    // The chosen vault goes away: every vault again.
    data.setVaults({ref("p", "personal"), ref("s", "shared", "Ops")});
    EXPECT_FALSE(data.scopeKey());
    EXPECT_EQ(scopeLabel(data, en), QStringLiteral("All vaults"));
    EXPECT_EQ(shownVaultKind(data), VaultChoiceKind::all);
}

TEST(VaultChoices, TheScopeLabel)
{
    struct Case {
        const char *name;
        std::vector<VaultRef> vaults;
        std::optional<QString> scope;
        QString expected;
    };
    const std::vector<Case> cases = {
        {"no vault listed", {}, std::nullopt, "Personal"},
        {"only the personal vault", {ref("p", "personal")}, std::nullopt, "Personal"},
        {"a shared vault beside it", {ref("p", "personal"), ref("s", "shared", "Ops")}, std::nullopt, "All vaults"},
        {"personal chosen, none listed", {}, QStringLiteral("personal"), "Personal"},
        {"a shared vault chosen", {ref("p", "personal"), ref("s", "shared", "")}, QStringLiteral("s"), "Shared vault"},
    };
    for (const Case &c : cases) {
        vault::AppData data;
        data.setVaults(c.vaults);
        data.chooseScope(c.scope);
        EXPECT_EQ(scopeLabel(data, en), c.expected) << c.name;
    }
}

TEST(VaultChoices, TheChoiceIsKeptOnTheDeviceAcrossARestart)
{
    QTemporaryDir root;
    qputenv(appdata::SystemPathProvider::kSupportVariable, root.path().toUtf8());
    const std::vector<VaultRef> listed{ref("p", "personal"), ref("s", "shared", "Ops")};
    {
        appdata::DevicePrefs prefs;
        testing_support::awaitTask(prefs.load());
        vault::AppData data;
        keepScopeOnDevice(data, prefs);
        data.setVaults(listed);
        EXPECT_FALSE(data.scopeKey());
        ASSERT_TRUE(chooseVaultLine(data, vaultChoices(data, en)[3], {}));
        testing_support::spinUntil(
            [] {
                QFile file(appdata::DevicePrefs::file());
                return file.open(QIODevice::ReadOnly) && file.readAll().contains("vaultScope");
            },
            5000);
    }
    {
        appdata::DevicePrefs prefs;
        testing_support::awaitTask(prefs.load());
        vault::AppData data;
        keepScopeOnDevice(data, prefs);
        data.setVaults(listed);
        EXPECT_EQ(data.scopeKey(), QStringLiteral("s"));
        EXPECT_EQ(scopeLabel(data, en), QStringLiteral("Ops"));
        // Back to every vault: the key leaves the file.
        ASSERT_TRUE(chooseVaultLine(data, vaultChoices(data, en)[0], {}));
        testing_support::spinUntil(
            [] {
                QFile file(appdata::DevicePrefs::file());
                return file.open(QIODevice::ReadOnly) && !file.readAll().contains("vaultScope");
            },
            5000);
    }
    appdata::DevicePrefs prefs;
    testing_support::awaitTask(prefs.load());
    EXPECT_FALSE(prefs.vaultScope);
    qunsetenv(appdata::SystemPathProvider::kSupportVariable);
}
