// The kept-sessions list of a server (against a recorded server run).
#include "app/sessions/service/ActiveSessionsModel.h"
#include "app/sessions/service/TmuxService.h"

#include "data/vault/Host.h"
#include "l10n/KeptTexts.h"
#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

using namespace app;
using namespace std::chrono_literals;
using testing_support::awaitTask;

namespace {

TEST(ActiveSessions, ListsTheServersSessionsWithItsClock)
{
    auto host = std::make_shared<vault::Host>();
    host->label = QStringLiteral("web");
    std::vector<QString> scripts;
    ServerRun answer{QStringLiteral("list-output\nQV-NOW 1700003600\nQV-ADMIN none\n"), std::nullopt};
    ActiveSessionsModel model(nullptr, host, [&](const vault::Host &, QString script) -> QCoro::Task<ServerRun> {
        scripts.push_back(script);
        co_return answer;
    });
    model.listCommand = [] { return std::string("tmux ls"); };
    model.probeCommand = [] { return std::string("probe"); };
    model.parseSessions = [](const std::string &) {
        return wire::TmuxSessionList{
            false, {{"qv-1", 1, 0, 0, 1700003541, "app"}, {"work; rm -rf ~", 3, 1, 0, 1700000000, ""}}};
    };
    wire::TmuxProbe probe{std::nullopt, std::string("apt install tmux\n\x1b]0;x\x07"), "debian"};
    model.parseProbe = [&](const std::string &) { return probe; };
    awaitTask(model.load());
    ASSERT_EQ(scripts.size(), 1u);
    EXPECT_EQ(scripts[0], QStringLiteral("tmux ls\necho \"QV-NOW $(date +%s)\"\nprobe"));
    EXPECT_EQ(model.serverNow(), 1700003600);
    EXPECT_FALSE(model.installCommand()) << "an install command with hidden characters is not offered";
    EXPECT_TRUE(model.askAdmin());
    const appdata::KeptTexts kt(QStringLiteral("en"));
    EXPECT_EQ(model.detail(kt, model.sessions()[0]),
              QStringLiteral("1 window  ·  Not open anywhere  ·  Used just now"));
    EXPECT_EQ(model.detail(kt, model.sessions()[1]),
              QStringLiteral("3 windows  ·  Open on another device  ·  Used 1 h ago  ·  Started outside Quorvane"));

    // Ending a session that is not open here runs the quoted, exact-match command, then lists again.
    awaitTask(model.close(model.sessions()[1]));
    ASSERT_EQ(scripts.size(), 3u);
    EXPECT_EQ(scripts[1], QStringLiteral("tmux kill-session -t '=work; rm -rf ~'"));

    answer = ServerRun{QString(), QStringLiteral("Connection refused")};
    awaitTask(model.load());
    EXPECT_EQ(model.error(), QStringLiteral("Connection refused"));
    EXPECT_EQ(model.sessions().size(), 2u) << "the last list stays";
}

} // namespace
