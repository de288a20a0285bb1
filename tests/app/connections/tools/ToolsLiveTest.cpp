// Runs on a server and side connections through the controller and the real core library,
// against a throw-away sshd: output at and over the 8 MiB limit, a time-out under and over a
// second, a cancel, a signal, a non-zero exit status, input then its end, streamed output; a side
// connection that lists a folder and closes, the hosts it refuses before calling the core, and a
// refused sign-in that fails the opening and ends its history entry.

#include "app/connections/tools/CommandHistory.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/connections/tools/RunOnServer.h"
#include "app/connections/tools/ToolConnection.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "core_api/Zelvik.h"
#include "core_api/modules/Run.h"
#include "core_api/modules/Terminal.h"
#include "core_api/modules/Tools.h"
#include "data/connections/ConnectionHistory.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/SshKey.h"
#include "terminal/session/SessionHooks.h"
#include "terminal/session/TerminalSession.h"
#include "tests/app/sessions/SessionFakes.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/sshd/LoopbackHost.h"
#include "tests/support/sshd/SshdSuite.h"
#include "tests/support/sshd/TestSshd.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>

using namespace app;
using testing_support::awaitTask;

namespace {

class ToolsLive : public qv::test::SshdSuite {
protected:
    void SetUp() override
    {
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        c.setAsker(asker);
        host = qv::test::addLoopbackHost(data, *_sshd);
    }
    void TearDown() override { toolConnectionHooks() = {}; }

    ServerRun run(const QString &command, ServerRunOptions options = {})
    {
        return awaitTask(runOnServer(c, *host, command, std::move(options)), 30000);
    }

    vault::AppData data;
    std::shared_ptr<FakeAsker> asker = std::make_shared<FakeAsker>();
    AppController c{data};
    std::shared_ptr<vault::Host> host;
};

TEST_F(ToolsLive, RunsReportOutputStatusAndWhatCutThemShort)
{
    using namespace std::chrono_literals;
    const auto exact = 8 * 1024 * 1024;
    struct Case {
        const char *name;
        QString command;
        std::chrono::milliseconds timeout;
        std::optional<QString> error;
        std::optional<int> exitCode;
        QString output;
    };
    const Case cases[] = {
        {"a non-zero exit status is a finished run", QStringLiteral("echo out; echo err >&2; exit 3"), 20s,
         std::nullopt, 3, QStringLiteral("out\nerr\n")},
        {"ended by a signal is no good result", QStringLiteral("echo before; kill -TERM $$"), 20s,
         QStringLiteral("killed by signal TERM"), std::nullopt, QStringLiteral("before\n")},
        {"out of time keeps what came", QStringLiteral("echo started; exec sleep 60"), 1900ms,
         QStringLiteral("timed out"), std::nullopt, QStringLiteral("started\n")},
        {"under a second is one second", QStringLiteral("echo started; exec sleep 60"), 300ms,
         QStringLiteral("timed out"), std::nullopt, QStringLiteral("started\n")},
        {"one byte over the limit", QStringLiteral("head -c %1 /dev/zero").arg(exact + 1), 20s,
         QStringLiteral("too much output"), std::nullopt, QString()},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        ServerRunOptions options;
        options.timeout = k.timeout;
        const ServerRun r = run(k.command, options);
        EXPECT_EQ(r.error, k.error);
        EXPECT_EQ(r.exitCode, k.exitCode);
        EXPECT_EQ(r.output, k.output);
    }
    const ServerRun full = run(QStringLiteral("head -c %1 /dev/zero").arg(exact));
    EXPECT_EQ(full.error, std::nullopt);
    EXPECT_EQ(full.output.size(), exact) << "exactly the limit is kept";

    ServerRunOptions input;
    input.stdinBytes = std::vector<uint8_t>{'a', 'b', 'c'};
    const ServerRun fed = run(QStringLiteral("cat; echo ' end'"), input);
    EXPECT_EQ(fed.output, QStringLiteral("abc end\n"));
    EXPECT_EQ(fed.exitCode, 0);

    EXPECT_EQ(runTimeoutSeconds(1900ms), 1u);
    EXPECT_EQ(runTimeoutSeconds(0ms), 1u);
    EXPECT_EQ(runTimeoutSeconds(40s), 40u);
}

TEST_F(ToolsLive, ACancelledRunIsNoGoodResultAndStreamedOutputIsNotCollected)
{
    const uint64_t runId = core::terminal::newSessionId();
    QString streamed;
    ServerRunOptions options;
    options.runId = runId;
    options.onOutput = [&](const QString &piece) {
        streamed += piece;
        if (streamed.contains(QLatin1String("started"))) core::run::runCancel(runId);
    };
    const ServerRun cancelled = run(QStringLiteral("printf 'started\\n'; exec sleep 60"), options);
    EXPECT_EQ(cancelled.error, QStringLiteral("cancelled"));
    EXPECT_TRUE(cancelled.output.isEmpty());
    EXPECT_EQ(streamed, QStringLiteral("started\n"));

    // A character cut by the end of the output arrives as a replacement.
    QString cut;
    ServerRunOptions cutOptions;
    cutOptions.onOutput = [&](const QString &piece) { cut += piece; };
    run(QStringLiteral("printf 'started\\n\\303'"), cutOptions);
    EXPECT_EQ(cut, QStringLiteral("started\n") + QChar::ReplacementCharacter);

    auto nobody = std::make_shared<vault::Host>();
    nobody->address = QStringLiteral("127.0.0.1");
    EXPECT_EQ(awaitTask(runOnServer(c, *nobody, QStringLiteral("true"))).error, QStringLiteral("login"));
}

TEST_F(ToolsLive, ASideConnectionListsAFolderUntilClosed)
{
    QTemporaryDir folder;
    std::ofstream(folder.filePath(QStringLiteral("notes.txt")).toStdString()) << "hi";
    QDir(folder.path()).mkdir(QStringLiteral("logs"));
    std::vector<QString> history;
    toolConnectionHooks().beginConnection = [&](const vault::Host &h,
                                                wire::ConnectionKind kind) -> std::optional<ToolTrack> {
        history.push_back(QStringLiteral("begin %1 %2").arg(h.label).arg(int(kind)));
        return ToolTrack{[&] { history.push_back(QStringLiteral("connected")); },
                         [&](std::optional<QString> error) {
                             history.push_back(QStringLiteral("end ") + error.value_or(QStringLiteral("-")));
                         }};
    };

    const auto connection = awaitTask(openToolConnection(c, host), 30000);
    ASSERT_TRUE(connection);
    EXPECT_EQ(asker->keyQuestions.size(), 1u) << "the server's key is asked as for a terminal";
    EXPECT_TRUE(ToolConnection::anyOpen());
    ASSERT_EQ(ToolConnection::openHosts().size(), 1u);
    EXPECT_EQ(ToolConnection::openHosts().front(), host);

    const auto items = awaitTask(core::tools::fsList(connection->id(), folder.path().toStdString()), 30000);
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].name, "logs");
    EXPECT_TRUE(items[0].isDir);
    EXPECT_EQ(items[1].name, "notes.txt");
    EXPECT_EQ(items[1].size, 2u);

    awaitTask(connection->close());
    EXPECT_FALSE(ToolConnection::anyOpen());

    // Without a hook the controller's connection history records it as files; none records nothing.
    toolConnectionHooks() = {};
    const size_t before = c.connectionHistory().entries().size();
    awaitTask(awaitTask(openToolConnection(c, host), 30000)->close());
    awaitTask(awaitTask(openToolConnection(c, host, std::nullopt), 30000)->close());
    const auto logged = c.connectionHistory().entries();
    ASSERT_EQ(logged.size(), before + 1);
    EXPECT_EQ(logged.front().kind, appdata::ConnectionKind::files);
    EXPECT_EQ(logged.front().outcome, appdata::ConnectionOutcome::success);
    EXPECT_EQ(history,
              (std::vector<QString>{QStringLiteral("begin loopback %1").arg(int(wire::ConnectionKind::Files)),
                                    QStringLiteral("connected"), QStringLiteral("end -")}));
}

TEST_F(ToolsLive, OpeningsThatCannotWorkFailWithTheirReason)
{
    std::vector<QString> ended;
    toolConnectionHooks().beginConnection = [&](const vault::Host &, wire::ConnectionKind) -> std::optional<ToolTrack> {
        return ToolTrack{{}, [&](std::optional<QString> error) { ended.push_back(error.value_or(QString())); }};
    };
    auto failure = [&](std::shared_ptr<vault::Host> h) -> QString {
        try {
            awaitTask(openToolConnection(c, h), 30000);
        } catch (const ToolConnectionError &e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    };

    auto telnet = std::make_shared<vault::Host>(*host);
    telnet->protocol = vault::HostProtocol::telnet;
    EXPECT_EQ(failure(telnet), QStringLiteral("Files and tunnels need SSH. This server uses Telnet."));
    auto nameless = std::make_shared<vault::Host>();
    nameless->address = QStringLiteral("127.0.0.1");
    nameless->label = QStringLiteral("bare");
    EXPECT_EQ(failure(nameless), QStringLiteral("Set a username for bare first"));
    EXPECT_TRUE(ended.empty()) << "refused before any history entry";

    // The server's key refused: the opening fails with the core's reason and its entry ends.
    asker->answer = false;
    const QString refused = failure(host);
    EXPECT_FALSE(refused.isEmpty());
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0], refused);
    EXPECT_FALSE(ToolConnection::anyOpen());
}

// The controller's sessions record what they report into its command history, under their host,
// with the session's previous command; a line holding a login's password stays out.
TEST_F(ToolsLive, SessionsRecordTheirCommandsInTheControllersHistory)
{
    if (!std::getenv("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring of with-keyring.sh";
    QTemporaryDir support;
    qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
    data.identities.front()->password = QStringLiteral("pa55word");
    // What the join adds for the sessions goes with the test.
    const app::SessionMadeScope joined;
    recordSessionCommands();
    std::unique_ptr<terminal::TerminalSession> session(c.newSessionFor(QStringLiteral("loopback"), host));
    ASSERT_TRUE(session->hooks().onCommand);
    session->hooks().onCommand(QStringLiteral("uptime"), true);
    session->hooks().onCommand(QStringLiteral("echo pa55word"), true);
    session->hooks().onCommand(QStringLiteral("df -h"), false);
    CommandHistory &history = commandHistoryOf(c);
    ASSERT_TRUE(testing_support::spinUntil([&] { return history.entries().size() == 2; }));
    const auto entries = history.entries();
    EXPECT_EQ(entries[0].command, QStringLiteral("df -h"));
    EXPECT_EQ(entries[0].serverId, host->id);
    EXPECT_EQ(entries[0].serverLabel, QStringLiteral("loopback"));
    EXPECT_FALSE(entries[0].typed);
    EXPECT_EQ(HistoryEntry::countOf(entries[0].after, QStringLiteral("uptime")), 0) << "the secret line came between";
    EXPECT_EQ(&commandHistoryOf(c), &history) << "one history per controller";
    awaitTask(history.close());
    qunsetenv("QUORVANE_APP_SUPPORT");
}

// A terminal session's own connection lists folders for path completion; "~" starts at its home.
TEST_F(ToolsLive, ATerminalSessionListsFoldersOverItsOwnConnection)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkdir(QStringLiteral("src"));
    std::ofstream(folder.filePath(QStringLiteral("README")).toStdString()) << "x";
    c.connect(host);
    ASSERT_FALSE(c.tabs().empty());
    terminal::TerminalSession &session = c.tabs().front()->pane().session();
    ASSERT_TRUE(testing_support::spinUntil(
        [&] {
            return session.state() == terminal::SessionState::connected ||
                session.state() == terminal::SessionState::closed;
        },
        20000));
    ASSERT_EQ(session.state(), terminal::SessionState::connected);

    const auto listed = awaitTask(listSessionFolder(session, folder.path()), 20000);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, QStringLiteral("README"));
    EXPECT_FALSE(listed[0].isDir);
    EXPECT_EQ(listed[1].name, QStringLiteral("src"));
    EXPECT_TRUE(listed[1].isDir);

    const QString home = QString::fromStdString(awaitTask(core::tools::fsHome(session.id()), 20000));
    const auto fromHome = awaitTask(listSessionFolder(session, QStringLiteral("~")), 20000);
    const auto direct = awaitTask(core::tools::fsList(session.id(), home.toStdString()), 20000);
    EXPECT_EQ(fromHome.size(), direct.size());
    EXPECT_EQ(awaitTask(listSessionFolder(session, QStringLiteral("~/")), 20000).size(), direct.size());
    c.closeTab(c.tabs().front().get());
}

} // namespace
