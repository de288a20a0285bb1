// The team page over the real core and quorvane-sync: a signed-up account without a team sees the
// no-team page, makes a team from it and then sees the team as the core's overview tells it.

#include "FakeStore.h"

#include "app/kit/ButtonFrame.h"
#include "app/kit/Field.h"
#include "app/kit/Motion.h"
#include "app/kit/Theme.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/SecretKeyFlow.h"
#include "app/shell/VaultLocation.h"
#include "app/teams/TeamPage.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Vault.h"
#include "data/teams/TeamService.h"
#include "data/vault/AppData.h"
#include "data/vault/SyncService.h"
#include "data/vault/ZelvikSyncCore.h"
#include "support/ServerProcess.h"

#include "tests/app/sessions/StandInVault.h"
#include "tests/support/AwaitTask.h"

#include <QApplication>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

constexpr int kTeamWait = 120000;
const QString kTeamPassword = QStringLiteral("Granite otter folds paper 4");

} // namespace

TEST(TeamLive, TheNoTeamPageMakesATeamThroughTheCore)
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
    QTemporaryDir folder;
    const shell::VaultLocation location = shell::VaultLocation::in(folder.filePath(QStringLiteral("support")));
    auto api = shell::SecretKeyFlow(location).firstOpenApi(base);
    const QString email = QStringLiteral("owner@example.org");
    awaitTask(api.createVault(kTeamPassword), kTeamWait);
    awaitTask(api.sendCode(email), kTeamWait);
    const auto mails = server.get("/test/v1/outbox?to=" + email.toStdString()).json()["mails"];
    ASSERT_FALSE(mails.empty());
    const auto code = QRegularExpression(QStringLiteral(R"(\b(\d{6})\b)"))
                          .match(QString::fromStdString(mails.back()["body"].get<std::string>()))
                          .captured(1);
    awaitTask(api.registerAccount(email, code, kTeamPassword), kTeamWait);
    ASSERT_TRUE(core::vault::accountIsLinked());

    FakeStore store;
    vault::AppData data(&store);
    vault::SyncService sync(data, std::make_shared<vault::ZelvikSyncCore>());
    teams::TeamService team(sync);
    qv::test::StandInVault vault(data, sync);
    awaitTask(team.refresh(), kTeamWait);
    ASSERT_TRUE(team.overview().has_value()) << team.lastError().value_or(core::Failure{}).text.toStdString();
    EXPECT_FALSE(team.overview()->team.has_value());

    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *page = new teams::TeamPage(team, vault, {});
    layout->addWidget(page);
    window.resize(1000, 800);
    window.show();
    QApplication::processEvents();
    auto *name = window.findChild<kit::Field *>(QStringLiteral("team-create-name"));
    ASSERT_TRUE(name);
    QTest::keyClicks(name->editor(), QStringLiteral("  Acme Ops  "));
    auto *create = window.findChild<kit::ButtonFrame *>(QStringLiteral("team-create"));
    ASSERT_TRUE(create);
    create->click();
    ASSERT_TRUE(spinUntil([&] { return team.overview() && team.overview()->team && !page->busy(); }, kTeamWait))
        << team.lastError().value_or(core::Failure{}).text.toStdString();
    EXPECT_EQ(team.overview()->team->name, "Acme Ops");
    EXPECT_TRUE(team.isOwner());
    EXPECT_FALSE(team.overview()->fingerprint.empty());
    ASSERT_TRUE(spinUntil([&] { return window.findChild<QWidget *>(QStringLiteral("team-guide")) != nullptr; }));
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("team-guide-empty")));
    EXPECT_TRUE(window.findChild<QWidget *>(QStringLiteral("member-owner")));
    EXPECT_FALSE(window.findChild<QWidget *>(QStringLiteral("team-leave")));
}
