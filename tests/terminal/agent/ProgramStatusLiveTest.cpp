// A program's status printed with printf in a local shell of the real core library reaches the
// session and the agent state; an empty status clears it.
#include "terminal/agent/AgentState.h"
#include "terminal/session/TerminalSession.h"

#include "core_api/Zelvik.h"
#include "tests/support/AwaitTask.h"
#include "tests/support/QStringPrint.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace terminal;
using testing_support::awaitTask;
using testing_support::spinUntil;

TEST(ProgramStatusLive, PrintedStatusBecomesTheAgentState)
{
    if (!core::Zelvik::instance().isInitialised()) awaitTask(core::Zelvik::instance().init());
    setenv("SHELL", "/usr/bin/bash", 1);
    TerminalSession session{QStringLiteral("Local Terminal")};
    int told = 0;
    session.hooks().onProgramStatus = [&told] { ++told; };
    session.openLocal();
    ASSERT_TRUE(spinUntil([&] { return session.state() == SessionState::connected; }, 20000));
    session.writeText(QStringLiteral(
        "printf '\\033]6973;state=blocked;kind=permission;app=claude;title=Edit%%20main.c;progress=40\\007'\r"));
    ASSERT_TRUE(spinUntil([&] { return session.programStatus().has_value(); }, 15000));
    const auto state = AgentState::of(session.programStatus(), std::nullopt);
    ASSERT_TRUE(state);
    EXPECT_EQ(state->state, QStringLiteral("waiting"));
    EXPECT_EQ(state->tool, QStringLiteral("Claude Code"));
    EXPECT_EQ(state->waitKind, QStringLiteral("permission"));
    EXPECT_EQ(state->detail, QStringLiteral("Edit main.c"));
    EXPECT_EQ(state->progress, 40);
    EXPECT_TRUE(state->fromStatus);

    session.writeText(QStringLiteral("printf '\\033]6973;\\007'\r"));
    ASSERT_TRUE(spinUntil([&] { return !session.programStatus().has_value(); }, 15000));
    EXPECT_EQ(AgentState::of(session.programStatus(), std::nullopt), std::nullopt);
    EXPECT_GE(told, 2);
    session.dispose();
}
