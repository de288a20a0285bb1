// Two accounts over the real core and quorvane-sync: the owner in this process, through the app's
// team service and forms, and a member on a device process of its own. The owner invites, grants
// access after comparing the fingerprint the member reads out, puts a server in the Team vault that
// the member then reads, and manages a shared vault from its details (add, permission, delete).

#include "FakeStore.h"
#include "tests/app/sessions/StandInVault.h"
#include "tests/e2e/DeviceProcess.h"

#include "app/keys/views/FingerprintAsk.h"
#include "app/kit/Field.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "app/teams/AddMemberForm.h"
#include "app/teams/TeamForms.h"
#include "app/teams/TeamPage.h"
#include "app/teams/VaultDetails.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Team.h"
#include "core_api/modules/Vault.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"
#include "data/teams/VaultDetails.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vault/ZelvikSyncCore.h"
#include "support/ServerProcess.h"

#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

// A form shown here stands without the dialog card that takes its buttons in the app: they go with it.
template<class Form> void dropForm(Form *form)
{
    for (QWidget *action : form->actions()) delete action;
    delete form;
}

constexpr int kTwoWait = 120000;
const QString kTwoPassword = QStringLiteral("Granite otter folds paper 4");

} // namespace

namespace {

// The account of this process: a vault made and registered with a code from the server's outbox.
void teamLiveSignUp(qvsync::test::ServerProcess &server, const QString &base, const QString &folder,
                    const QString &email)
{
    const shell::VaultLocation location = shell::VaultLocation::in(folder);
    auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
    awaitTask(api.createVault(kTwoPassword), kTwoWait);
    awaitTask(api.sendCode(email), kTwoWait);
    const auto mails = server.get("/test/v1/outbox?to=" + email.toStdString()).json()["mails"];
    ASSERT_FALSE(mails.empty());
    const auto code = QRegularExpression(QStringLiteral(R"(\b(\d{6})\b)"))
                          .match(QString::fromStdString(mails.back()["body"].get<std::string>()))
                          .captured(1);
    awaitTask(api.registerAccount(email, code, kTwoPassword), kTwoWait);
}

std::vector<vault::VaultRef> teamLiveVaults()
{
    std::vector<vault::VaultRef> out;
    for (const auto &v : awaitTask(core::team::vaultList(), kTwoWait)) {
        vault::VaultRef ref;
        ref.id = QString::fromStdString(v.id);
        ref.kind = QString::fromStdString(v.kind);
        ref.name = QString::fromStdString(v.name);
        ref.role = QString::fromStdString(v.role);
        ref.count = v.count;
        out.push_back(ref);
    }
    return out;
}

std::optional<vault::VaultRef> teamLiveVaultOfKind(const std::vector<vault::VaultRef> &vaults, const QString &kind)
{
    for (const auto &v : vaults)
        if (v.kind == kind) return v;
    return std::nullopt;
}

// Types the groups the comparison asks for, as the person would read them from their device.
void teamLiveTypeGroups(keys::FingerprintAsk *ask, const std::string &fingerprint)
{
    const QStringList groups = teams::fingerprintGroups(QString::fromStdString(fingerprint));
    for (int n : ask->asked()) QTest::keyClicks(ask->box(n), groups.value(n - 1));
    QApplication::processEvents();
}

} // namespace

TEST(TeamTwoAccounts, AnOwnerInvitesGrantsAndManagesAVaultWithAMemberOnAnotherDevice)
{
    QTemporaryDir dataDir;
    qvsync::test::ServerProcess server(
        std::vector<std::string>{"--listen", "127.0.0.1:0", "--test-mode", "--threads", "2", "--data",
                                 dataDir.filePath(QStringLiteral("sync.db")).toStdString()});
    ASSERT_GT(server.port(), 0) << server.banner();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    qputenv(vault::SyncService::kServerVariable, base.toUtf8());
    kit::buildTheme();
    kit::Motion::setReduced(true);
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());

    // The member: a device of its own with its own account.
    QTemporaryDir root;
    qv::e2e::DeviceProcess member(root.path().toStdString(), "member", server.port());
    ASSERT_TRUE(member.started());
    const std::string memberEmail = "member@example.org";
    member.ok({{"cmd", "create"}, {"password", kTwoPassword.toStdString()}});
    member.ok({{"cmd", "sendCode"}, {"email", memberEmail}});
    const auto memberMails = server.get("/test/v1/outbox?to=" + memberEmail).json()["mails"];
    ASSERT_FALSE(memberMails.empty());
    const std::string memberCode = QRegularExpression(QStringLiteral(R"(\b(\d{6})\b)"))
                                       .match(QString::fromStdString(memberMails.back()["body"].get<std::string>()))
                                       .captured(1)
                                       .toStdString();
    member.ok({{"cmd", "register"},
               {"email", memberEmail},
               {"code", memberCode},
               {"password", kTwoPassword.toStdString()},
               {"name", "member"}});

    // The owner: this process, through the app's team service and forms.
    QTemporaryDir folder;
    teamLiveSignUp(server, base, folder.filePath(QStringLiteral("support")), QStringLiteral("owner2@example.org"));
    ASSERT_TRUE(core::vault::accountIsLinked());
    FakeStore store;
    vault::AppData data(&store);
    vault::SyncService sync(data, std::make_shared<vault::ZelvikSyncCore>());
    teams::TeamService team(sync);
    qv::test::StandInVault vault(data, sync);
    // Synced as the open app syncs: on its timer and whenever the server's watch wakes it.
    sync.start();
    awaitTask(team.createTeam(QStringLiteral("Acme")), kTwoWait);
    // A read the sync run started may still be under way when the action returns.
    ASSERT_TRUE(spinUntil([&] { return team.overview() && team.overview()->team && !team.refreshing(); }, kTwoWait))
        << team.lastError().value_or(core::Failure{}).text.toStdString();

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(900, 760);
    window.show();

    // Invite by mail from the form; the member accepts on their device.
    auto *invite = new teams::InviteForm(team, QStringLiteral("en"));
    layout->addWidget(invite);
    QTest::keyClicks(window.findChild<kit::Field *>(QStringLiteral("invite-email"))->editor(),
                     QString::fromStdString(" " + memberEmail + " "));
    awaitTask(invite->send(), kTwoWait);
    ASSERT_FALSE(invite->error()) << invite->error()->toStdString();
    ASSERT_FALSE(server.get("/test/v1/outbox?to=" + memberEmail).json()["mails"].size() < 2) << "the invitation mail";
    const auto invited = member.ok({{"cmd", "teamOverview"}})["invites"];
    ASSERT_EQ(invited.size(), 1u);
    EXPECT_EQ(invited[0]["team"], "Acme");
    member.ok({{"cmd", "teamAccept"}, {"id", invited[0]["id"]}});
    const auto memberPage = member.ok({{"cmd", "teamOverview"}});
    EXPECT_FALSE(memberPage["hasAccess"]);
    const std::string memberId = memberPage["userId"];
    const std::string memberPrint = memberPage["fingerprint"];

    // The owner's device hears of it without anyone asking (the server wakes it), and the owner
    // grants access after comparing the groups they read out.
    ASSERT_TRUE(spinUntil([&] { return !team.refreshing() && team.waiting().size() == 1; }, kTwoWait))
        << "the owner's team page follows the member who accepted";
    const auto waiting = team.waiting();
    ASSERT_EQ(waiting.size(), 1u);
    EXPECT_EQ(waiting[0].id, memberId);
    EXPECT_TRUE(waiting[0].hasKey);
    dropForm(invite);
    auto *grant = new teams::GrantForm(team, data, waiting[0], QStringLiteral("en"));
    layout->addWidget(grant);
    ASSERT_TRUE(spinUntil([&] { return grant->ask() != nullptr; }, kTwoWait))
        << grant->error().value_or("").toStdString();
    teamLiveTypeGroups(grant->ask(), memberPrint);
    EXPECT_FALSE(grant->confirmable()) << "the vault password is asked first";
    QTest::keyClicks(window.findChild<kit::Field *>(QStringLiteral("grant-password"))->editor(), kTwoPassword);
    ASSERT_TRUE(grant->confirmable());
    awaitTask(grant->submit(), kTwoWait);
    ASSERT_FALSE(grant->error()) << grant->error()->toStdString();
    ASSERT_TRUE(spinUntil([&] { return !team.refreshing() && team.waiting().empty(); }, kTwoWait));
    EXPECT_TRUE(member.ok({{"cmd", "teamOverview"}})["hasAccess"]);
    dropForm(grant);

    // A server in the Team vault reaches the member once they compared the owner's key too.
    const auto teamVault = teamLiveVaultOfKind(teamLiveVaults(), QStringLiteral("team_default"));
    ASSERT_TRUE(teamVault);
    const auto made = awaitTask(
        core::vault::entityCreateMany(teamVault->id.toStdString(),
                                      {{"host", R"({"label":"billing-db","address":"10.1.2.3"})"}}),
        kTwoWait);
    ASSERT_EQ(made.size(), 1u);
    ASSERT_TRUE(made[0].id);
    awaitTask(sync.syncNow(), kTwoWait);
    const std::string ownerId = team.overview()->userId;
    // Before comparing the owner's key the member already reads the vault, flagged as unverified.
    const auto early = member.ok({{"cmd", "teamSync"}});
    EXPECT_EQ(early["unverifiedContent"].size(), 1u) << early;
    EXPECT_EQ(member.ok({{"cmd", "listIn"}, {"vault", teamVault->id.toStdString()}, {"type", "host"}})["items"].size(),
              1u);
    // The owner reads her fingerprint off her own team page, where the member's check sends her.
    auto *page = new teams::TeamPage(team, vault, {});
    layout->addWidget(page);
    QApplication::processEvents();
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("member-owner")));
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("member-owner2@example.org")))
        << "the owner has her own row, and no second one offering to remove her";
    auto *ownPrint = window.findChild<QLabel *>(QStringLiteral("team-own-fingerprint"));
    ASSERT_TRUE(ownPrint) << "the owner's team page shows her key fingerprint";
    EXPECT_EQ(ownPrint->text().toStdString(), team.overview()->fingerprint);
    member.ok({{"cmd", "teamVerify"}, {"user", ownerId}, {"fingerprint", ownPrint->text().toStdString()}});
    delete page;
    member.ok({{"cmd", "teamSync"}});
    const auto hosts = member.ok(
        {{"cmd", "listIn"}, {"vault", teamVault->id.toStdString()}, {"type", "host"}})["items"];
    ASSERT_EQ(hosts.size(), 1u);
    EXPECT_NE(hosts.begin()->get<std::string>().find("billing-db"), std::string::npos);

    // A shared vault managed from its details: add the member, lower their permission, delete it.
    awaitTask(team.createSharedVault(QStringLiteral("Ops"), QString::fromStdString(team.overview()->team->teamId),
                                     QString::fromStdString(ownerId)),
              kTwoWait);
    data.setVaults(teamLiveVaults());
    const auto shared = teamLiveVaultOfKind(data.vaults(), QStringLiteral("shared"));
    ASSERT_TRUE(shared);
    auto *details = new teams::VaultDetails(team, vault, *shared, team.overview());
    layout->addWidget(details);
    teams::VaultDetailsModel &model = details->model();
    ASSERT_TRUE(spinUntil([&] { return model.members().has_value() || model.error(); }, kTwoWait));
    ASSERT_FALSE(model.error()) << model.error()->toStdString();
    EXPECT_EQ(model.members()->size(), 1u) << "only the owner is in a new vault";
    const auto candidates = teams::addCandidates(team.overview(), model.members());
    ASSERT_EQ(candidates.size(), 1u);
    auto *add = new teams::AddMemberForm(team, *shared, candidates, QStringLiteral("en"));
    layout->addWidget(add);
    ASSERT_TRUE(spinUntil([&] { return add->ask() != nullptr; }, kTwoWait)) << add->error().value_or("").toStdString();
    teamLiveTypeGroups(add->ask(), memberPrint);
    ASSERT_TRUE(add->confirmable());
    awaitTask(add->submit(), kTwoWait);
    ASSERT_FALSE(add->error()) << add->error()->toStdString();
    dropForm(add);
    awaitTask(model.load(), kTwoWait);
    const auto roleOf = [&](const std::string &user) {
        for (const auto &m : *model.members())
            if (m.user == user) return m.role;
        return std::string();
    };
    EXPECT_EQ(roleOf(memberId), "Editor");
    ASSERT_TRUE(awaitTask(model.setRole(QString::fromStdString(memberId), QStringLiteral("Member")), kTwoWait))
        << model.error().value_or(QString()).toStdString();
    EXPECT_EQ(roleOf(memberId), "Member");
    EXPECT_FALSE(model.error());
    member.ok({{"cmd", "teamSync"}});
    bool memberSees = false;
    const auto memberVaults = member.ok({{"cmd", "vaultList"}})["vaults"];
    for (const auto &v : memberVaults)
        if (v["id"] == shared->id.toStdString()) memberSees = v["role"] == "Member";
    EXPECT_TRUE(memberSees) << "the member has the vault as a viewer: " << memberVaults.dump();
    ASSERT_TRUE(awaitTask(model.deleteVault(), kTwoWait)) << model.error().value_or(QString()).toStdString();
    EXPECT_FALSE(teamLiveVaultOfKind(teamLiveVaults(), QStringLiteral("shared"))) << "the vault is gone for its owner";
}
