// Runs to one server share SSH connections, through the real core library against throw-away
// sshd servers: twelve runs at once make two connections (eight channels on the first) and sign
// in once on each; a server allowing two sessions gets more connections and every run still ends
// well; a server allowing none reports "no channel" to the stats model. A cancelled loop leaves
// no process on the server, for a normal login (TERM over SSH) and for root (sshd refuses it that
// signal: the core kills the command's process group).

#include "app/connections/tools/RunOnServer.h"
#include "app/sessions/AppController.h"
#include "app/sessions/ConnectDelegates.h"
#include "app/stats/model/ServerStatsModel.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Run.h"
#include "core_api/modules/Terminal.h"
#include "data/stats/MarkedStream.h"
#include "data/stats/StatsScripts.h"
#include "data/vault/AppData.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/TestSshd.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace app;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

// Established client connections to a port of 127.0.0.1, as `ss -tn` lists them.
int connectionsTo(uint16_t port)
{
    const std::string command = "ss -Htn state established '( dport = :" + std::to_string(port) + " )'";
    FILE *pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return -1;
    int lines = 0;
    char buffer[512];
    while (::fgets(buffer, sizeof buffer, pipe) != nullptr) ++lines;
    ::pclose(pipe);
    return lines;
}

// Processes other than this one whose command line or environment holds `token`.
std::vector<std::string> processesWith(const std::string &token)
{
    std::vector<std::string> found;
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos || pid == std::to_string(::getpid())) continue;
        for (const char *part : {"/cmdline", "/environ"}) {
            std::ifstream file(entry.path().string() + part, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            std::string bytes = text.str();
            if (bytes.find(token) == std::string::npos) continue;
            std::replace(bytes.begin(), bytes.end(), '\0', ' ');
            found.push_back(pid + ": " + bytes.substr(0, 200));
            break;
        }
    }
    return found;
}

class RunSharingLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        c.setAsker(asker);
    }

    static std::unique_ptr<qv::test::TestSshd> server(std::vector<std::string> extra, bool passwordUser = false)
    {
        qv::test::TestSshd::Options options;
        options.passwordUser = passwordUser;
        options.extraConfig = std::move(extra);
        auto sshd = std::make_unique<qv::test::TestSshd>(options);
        sshd->start();
        return sshd;
    }

    // Starts `count` runs at once; each prints "up" and then waits for `gate` to exist.
    std::vector<QCoro::Task<ServerRun>> startGated(const vault::Host &host, int count, const QString &gate)
    {
        std::vector<QCoro::Task<ServerRun>> runs;
        for (int i = 0; i < count; ++i) {
            ServerRunOptions options;
            options.timeout = std::chrono::seconds(60);
            options.onOutput = [this](const QString &piece) { upCount += int(piece.count(QStringLiteral("up\n"))); };
            runs.push_back(runOnServer(
                c, host,
                QStringLiteral("echo up; while [ ! -e '%1' ]; do sleep 0.05; done; echo done %2").arg(gate).arg(i),
                options));
        }
        return runs;
    }

    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    AppController c{data};
    int upCount = 0;
    QTemporaryDir dir;
};

TEST_F(RunSharingLive, TwelveRunsShareTwoConnectionsAndAskOncePerConnection)
{
    auto sshd = server({});
    const auto host = qv::test::addLoopbackHost(data, *sshd);
    const QString gate = dir.filePath(QStringLiteral("gate"));
    asker->immediate = false;
    auto runs = startGated(*host, 12, gate);
    // Eight channels on the first connection, four on the second: each signs in and asks once at
    // most (the app answers the second itself once the first key is accepted). The questions
    // stay open until the first is on screen, so that runs of their own would all ask.
    ASSERT_TRUE(spinUntil([&] { return asker->open > 0; }, 20000));
    ASSERT_TRUE(spinUntil(
        [&] {
            if (asker->open > 0) asker->resolveKeys();
            return upCount == 12;
        },
        20000))
        << upCount << " runs started";
    EXPECT_EQ(connectionsTo(sshd->port()), 2);
    EXPECT_LE(asker->keyQuestions.size(), 2u);
    const size_t asked = asker->keyQuestions.size();

    QFile(gate).open(QIODevice::WriteOnly);
    for (auto &run : runs) {
        const ServerRun result = awaitTask(std::move(run), 20000);
        EXPECT_EQ(result.error, std::nullopt);
        EXPECT_EQ(result.exitCode, 0);
    }
    // A further run reuses a connection that is still open: no new sign-in.
    const ServerRun again = awaitTask(runOnServer(c, *host, QStringLiteral("echo again")), 20000);
    EXPECT_EQ(again.output, QStringLiteral("again\n"));
    EXPECT_EQ(asker->keyQuestions.size(), asked);
    EXPECT_LE(connectionsTo(sshd->port()), 2);
}

TEST_F(RunSharingLive, TwoSessionsAServerStillCarryTwelveRunsOverMoreConnections)
{
    auto sshd = server({"MaxSessions 2"});
    const auto host = qv::test::addLoopbackHost(data, *sshd);
    const QString gate = dir.filePath(QStringLiteral("gate"));
    auto runs = startGated(*host, 12, gate);
    ASSERT_TRUE(spinUntil([&] { return upCount == 12; }, 30000)) << upCount << " runs started";
    // At most two channels on each.
    EXPECT_GE(connectionsTo(sshd->port()), 6);
    QFile(gate).open(QIODevice::WriteOnly);
    int ended = 0;
    for (auto &run : runs) {
        const ServerRun result = awaitTask(std::move(run), 20000);
        EXPECT_EQ(result.error, std::nullopt);
        EXPECT_TRUE(result.output.startsWith(QStringLiteral("done")) || result.output.isEmpty());
        ended += result.exitCode == 0;
    }
    EXPECT_EQ(ended, 12);
}

TEST_F(RunSharingLive, NoSessionsAServerIsNoChannelForEveryRun)
{
    auto sshd = server({"MaxSessions 0"});
    const auto host = qv::test::addLoopbackHost(data, *sshd);
    std::vector<QCoro::Task<ServerRun>> runs;
    for (int i = 0; i < 3; ++i) runs.push_back(runOnServer(c, *host, QStringLiteral("echo never")));
    for (auto &run : runs) {
        const ServerRun result = awaitTask(std::move(run), 30000);
        ASSERT_TRUE(result.error);
        EXPECT_TRUE(result.error->startsWith(QStringLiteral("Failed to open channel"))) << result.error->toStdString();
        EXPECT_EQ(stats::problemOf(*result.error), stats::problems::noChannel);
    }
}

// A loop that prints once and then only waits, as a loop printing on change does: closing its
// channel alone would leave it running, as it never writes again. Cancelled once it printed;
// afterwards nothing of it runs.
class CancelLeavesNothing : public RunSharingLive, public ::testing::WithParamInterface<bool> { };

TEST_P(CancelLeavesNothing, OnTheServer)
{
    const bool root = GetParam();
    auto sshd = server({}, !root);
    std::shared_ptr<vault::Host> host;
    if (root) {
        host = qv::test::addLoopbackHost(data, *sshd);
    } else {
        if (!sshd->passwordUser()) GTEST_SKIP() << sshd->passwordSkipReason();
        auto identity = std::make_shared<vault::Identity>();
        identity->username = QString::fromStdString(sshd->passwordUser()->name);
        identity->password = QString::fromStdString(sshd->passwordUser()->password);
        data.identities.push_back(identity);
        host = qv::test::addLoopbackHost(data, *sshd);
        host->ssh.identityId = identity->id;
    }
    // The token names the loop's shell in `ps`, whoever its parent is by then.
    const std::string token = "qvloop" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString();
    const uint64_t runId = core::terminal::newSessionId();
    QString printed;
    ServerRunOptions options;
    const QByteArray script("echo waiting\nwhile :; do sleep 0.2; done\n");
    options.stdinBytes = std::vector<uint8_t>(script.begin(), script.end());
    options.runId = runId;
    options.timeout = std::chrono::seconds(60);
    options.onOutput = [&](const QString &piece) {
        if (printed.isEmpty()) core::run::runCancel(runId);
        printed += piece;
    };
    const ServerRun run = awaitTask(
        runOnServer(c, *host, QStringLiteral("sh -s %1").arg(QString::fromStdString(token)), options), 30000);
    EXPECT_EQ(run.error, QStringLiteral("cancelled"));
    // The group line a root login's command prints first is not part of the output.
    EXPECT_EQ(printed, QStringLiteral("waiting\n"));
    // The server ends the shell a moment after the cancel; it must not run on.
    const bool gone = spinUntil([&] { return processesWith(token).empty(); }, 10000);
    std::string left;
    for (const auto &p : processesWith(token)) left += p + "\n";
    EXPECT_TRUE(gone) << left;
}

TEST_F(RunSharingLive, TheStatsLoopEndsOnCancelAndItsOutputParses)
{
    auto sshd = server({});
    const auto host = qv::test::addLoopbackHost(data, *sshd);
    const uint64_t runId = core::terminal::newSessionId();
    stats::MarkedStream stream(QString::fromLatin1(stats::kStatsEndMarker));
    QStringList passes;
    ServerRunOptions options;
    const QByteArray script = stats::statsLoopScript(false).toUtf8();
    options.stdinBytes = std::vector<uint8_t>(script.begin(), script.end());
    options.runId = runId;
    options.timeout = std::chrono::seconds(60);
    options.onOutput = [&](const QString &piece) {
        const bool had = !passes.isEmpty();
        passes += stream.add(piece);
        if (!had && !passes.isEmpty()) core::run::runCancel(runId);
    };
    const ServerRun run = awaitTask(runOnServer(c, *host, QStringLiteral("sh -s"), options), 30000);
    EXPECT_EQ(run.error, QStringLiteral("cancelled"));
    ASSERT_FALSE(passes.isEmpty());
    // Root's group line is not in the pass.
    EXPECT_TRUE(passes.front().startsWith(QStringLiteral("@@"))) << passes.front().left(80).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Logins, CancelLeavesNothing, ::testing::Values(false, true),
                         [](const auto &info) { return info.param ? "Root" : "Normal"; });

// A run can outlive the controller that started it: its host-key question, waiting behind another
// controller's dialog, gets its turn after that controller and its model are gone, and is refused
// without reaching either.
TEST_F(RunSharingLive, AQuestionAfterItsControllerWentIsRefused)
{
    auto first = server({});
    auto second = server({});
    asker->immediate = false;
    const auto firstHost = qv::test::addLoopbackHost(data, *first);
    auto firstRun = runOnServer(c, *firstHost, QStringLiteral("echo first"));
    ASSERT_TRUE(spinUntil([&] { return asker->open == 1; }, 20000));

    auto goneData = std::make_unique<vault::AppData>();
    auto gone = std::make_unique<AppController>(*goneData);
    auto goneAsker = std::make_shared<FakeAsker>();
    gone->setAsker(goneAsker);
    const auto secondHost = qv::test::addLoopbackHost(*goneData, *second);
    auto lateRun = runOnServer(*gone, *secondHost, QStringLiteral("echo late"));
    ASSERT_TRUE(spinUntil([&] { return ConnectDelegate::waiting() >= 1; }, 20000));
    gone.reset();
    goneData.reset();

    asker->resolveKeys();
    EXPECT_EQ(awaitTask(std::move(firstRun), 20000).output, QStringLiteral("first\n"));
    const ServerRun late = awaitTask(std::move(lateRun), 20000);
    EXPECT_TRUE(late.error) << late.output.toStdString();
    EXPECT_TRUE(goneAsker->keyQuestions.empty());
}

} // namespace
