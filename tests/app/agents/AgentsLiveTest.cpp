// The agents hub through the real libzelvik.so: a local shell of the application controller runs
// a script that prints agent screens and the program-status sequence, and the hub lists what the
// core read off the screen (tool, state, turn time, tokens, context, tasks, mode, the question and
// its choices) and what the program reported about itself; a choice is typed into the shell.
#include "app/agents/service/AgentsHub.h"
#include "app/sessions/AppController.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/service/SessionAlerts.h"
#include "core_api/Zelvik.h"
#include "data/vault/AppData.h"
#include "terminal/session/TerminalSession.h"
#include "tests/support/AwaitTask.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testing_support::awaitTask;
using testing_support::spinUntil;

namespace {

class AgentsLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qEnvironmentVariableIsSet("QV_TEST_KEYRING")) GTEST_SKIP() << "needs the private keyring";
        ASSERT_TRUE(support.isValid());
        qputenv("QUORVANE_APP_SUPPORT", support.path().toUtf8());
        if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
        controller = std::make_unique<app::AppController>(data);
        // Read the screen soon after output, not at the app's pace.
        controller->alerts().readEvery = 20ms;
        controller->alerts().readInFront = 20ms;
        hub = std::make_unique<agents::AgentsHub>(*controller);
        setenv("SHELL", "/bin/sh", 1);
        controller->openLocal();
        session = &controller->tabs().back()->pane().session();
        ASSERT_TRUE(spinUntil([&] { return session->state() == terminal::SessionState::connected; }, 20000));
    }
    void TearDown() override
    {
        hub.reset();
        if (controller)
            for (const auto &tab : std::vector(controller->tabs())) controller->closeTab(tab.get());
        controller.reset();
    }
    void run(const char *screen)
    {
        session->writeText(QStringLiteral("sh '%1' %2\r").arg(QStringLiteral(QV_AGENT_SCREEN), QLatin1String(screen)));
    }
    const agents::AgentEntry *entry() const { return hub->entryOf(session); }
    std::string screenText() const { return session->screenRows().join(QLatin1Char('\n')).toStdString(); }

    QTemporaryDir support;
    vault::AppData data;
    std::unique_ptr<app::AppController> controller;
    std::unique_ptr<agents::AgentsHub> hub;
    terminal::TerminalSession *session = nullptr;
};

TEST_F(AgentsLive, ListsWhatTheScreenAndTheProgramTell)
{
    run("claude-working");
    // The core reads its own screen; the mode is read off the app's, whose frames may come later.
    ASSERT_TRUE(spinUntil(
        [&] {
            return entry() && entry()->state.state == QLatin1String("working") && entry()->state.contextLeft &&
                entry()->mode();
        },
        20000))
        << screenText();
    const agents::AgentEntry working = *entry();
    EXPECT_EQ(working.state.tool, QStringLiteral("Claude Code"));
    EXPECT_EQ(working.state.turnSecs, 12);
    EXPECT_EQ(working.state.turnTokens, QStringLiteral("1.2k"));
    EXPECT_EQ(working.state.contextLeft, 7);
    ASSERT_EQ(working.state.tasks.size(), 2u);
    EXPECT_TRUE(working.state.tasks[0].done);
    EXPECT_EQ(working.mode(), QStringLiteral("acceptEdits"));
    EXPECT_EQ(working.server, QStringLiteral("Local terminal"));
    EXPECT_FALSE(working.state.fromStatus);

    // The program's own status: blocked on a permission, with its message and progress.
    run("status-blocked");
    ASSERT_TRUE(spinUntil([&] { return entry() && entry()->state.fromStatus; }, 20000)) << screenText();
    const agents::AgentEntry blocked = *entry();
    EXPECT_EQ(blocked.state.state, QStringLiteral("waiting"));
    EXPECT_EQ(blocked.state.waitKind, QStringLiteral("permission"));
    EXPECT_EQ(blocked.state.detail, QStringLiteral("Allow the edit?"));
    EXPECT_EQ(blocked.state.progress, 40);
    EXPECT_EQ(hub->waitingCount(), 1);

    // Cleared, on a screen that shows no agent: the entry goes.
    run("status-clear");
    ASSERT_TRUE(spinUntil([&] { return !entry(); }, 20000)) << screenText();

    // A question read off the screen, answered with one of its choices.
    run("codex-approval");
    // The script may be read while it prints: wait for its last choice.
    ASSERT_TRUE(
        spinUntil([&] { return entry() && entry()->question() && entry()->question()->choices.size() == 3; }, 20000))
        << screenText();
    const agents::AgentEntry asked = *entry();
    EXPECT_EQ(asked.state.tool, QStringLiteral("Codex"));
    EXPECT_EQ(QString::fromStdString(asked.question()->question),
              QStringLiteral("Would you like to run the following command?"));
    ASSERT_EQ(asked.question()->choices.size(), 3u);
    EXPECT_TRUE(awaitTask(hub->choose(asked, QStringLiteral("Yes, proceed"))));
    // The shell shows what was typed after its prompt.
    EXPECT_TRUE(spinUntil(
        [&] {
            QStringList rows = session->screenRows();
            while (!rows.isEmpty() && rows.last().trimmed().isEmpty()) rows.removeLast();
            return !rows.isEmpty() && rows.last().trimmed().endsWith(QLatin1Char('1'));
        },
        20000))
        << screenText();
}

} // namespace
