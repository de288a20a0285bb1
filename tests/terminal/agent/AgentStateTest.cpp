// The agent state merged from a program's own status and the core's reading of its screen, the
// agents' display names, and which command lines start an agent, as tables of cases.
#include "terminal/agent/AgentState.h"

#include "tests/support/QStringPrint.h"

#include <gtest/gtest.h>

using terminal::AgentState;
using terminal::agentToolIn;
using terminal::ProgramStatus;

namespace {

wire::AgentScreenInfo screen(std::string state, std::optional<wire::AgentWaitInfo> wait = std::nullopt,
                             std::string tool = "claude")
{
    wire::AgentScreenInfo s;
    s.tool = std::move(tool);
    s.state = std::move(state);
    s.wait = std::move(wait);
    s.count = 42;
    s.turnTokens = "1.2k";
    s.contextLeft = 61;
    s.tasks = {{"Read the code", true}, {"Write the test", false}};
    return s;
}

wire::AgentWaitInfo wait(std::string kind)
{
    return wire::AgentWaitInfo{std::move(kind),
                               "Allow edit?",
                               {{"Yes", {'1'}}, {"No", {'2'}}},
                               std::vector<uint8_t>{'y'},
                               std::vector<uint8_t>{'n'}};
}

ProgramStatus status(QString state, std::optional<QString> kind = std::nullopt,
                     std::optional<QString> app = std::nullopt)
{
    return ProgramStatus{std::move(state),          std::move(kind), std::move(app),
                         QStringLiteral("Editing"), std::nullopt,    30};
}

} // namespace

TEST(AgentState, StatusAndScreen)
{
    struct Case {
        const char *name;
        std::optional<ProgramStatus> status;
        std::optional<wire::AgentScreenInfo> screen;
        std::optional<QString> state;
        QString waitKind;
        bool reported;
        bool canAnswer;
    };
    const std::vector<Case> cases = {
        {"blocked with a kind is waiting", status("blocked", "permission"), screen("working"), "waiting", "permission",
         true, false},
        {"blocked counts the screen's wait", status("blocked"), screen("waiting", wait("permission")), "waiting",
         "permission", true, true},
        {"done while the screen asks a choice: the screen decides", status("done"), screen("waiting", wait("choice")),
         "waiting", "choice", false, true},
        {"working from the status", status("working"), screen("idle"), "working", "", true, false},
        {"an unknown status leaves the screen", status("thinking"), screen("working"), "working", "", false, false},
        {"any other screen state is idle", std::nullopt, screen("compacting"), "idle", "", false, false},
        {"an input wait offers no answers", std::nullopt, screen("waiting", wait("input")), "waiting", "input", false,
         false},
        {"input under a blocked status is not counted", status("blocked"), screen("waiting", wait("input")), "waiting",
         "", true, false},
        {"a status of waiting is not a program state: the screen decides", status("waiting"), screen("working"),
         "working", "", false, false},
        {"nothing without a screen and a status", std::nullopt, std::nullopt, std::nullopt, "", false, false},
        {"an error status alone", status("error", std::nullopt, "aider"), std::nullopt, "error", "", true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const auto s = AgentState::of(c.status, c.screen);
        ASSERT_EQ(s.has_value(), c.state.has_value());
        if (!s) continue;
        EXPECT_EQ(s->state, *c.state);
        EXPECT_EQ(s->waitKind, c.waitKind);
        EXPECT_EQ(s->fromStatus, c.reported);
        EXPECT_EQ(s->canAnswer(), c.canAnswer);
        if (c.screen) {
            EXPECT_EQ(s->turnSecs, 42);
            EXPECT_EQ(s->turnTokens, QStringLiteral("1.2k"));
            EXPECT_EQ(s->contextLeft, 61);
            EXPECT_EQ(s->tasks.size(), 2u);
        }
        if (c.reported) {
            EXPECT_EQ(s->detail, QStringLiteral("Editing")) << "the title without a message";
            EXPECT_EQ(s->progress, 30);
        } else {
            EXPECT_EQ(s->detail, std::nullopt);
        }
    }
    EXPECT_EQ(AgentState::of(status("error", std::nullopt, "aider"), std::nullopt)->tool, QStringLiteral("Aider"));
    EXPECT_EQ(AgentState::of(status("working", std::nullopt, "my-bot"), std::nullopt)->tool, QStringLiteral("my-bot"));
    EXPECT_EQ(AgentState::of(std::nullopt, screen("working"))->tool, QStringLiteral("Claude Code"));
}

TEST(AgentState, EqualityTakesEveryField)
{
    const auto a = AgentState::of(std::nullopt, screen("waiting", wait("choice")));
    auto other = screen("waiting", wait("choice"));
    other.tasks[1].done = true;
    EXPECT_EQ(a, AgentState::of(std::nullopt, screen("waiting", wait("choice"))));
    EXPECT_NE(a, AgentState::of(std::nullopt, other));
}

TEST(AgentState, NamesAndCommandLines)
{
    EXPECT_EQ(AgentState::toolName("Claude-Code"), QStringLiteral("Claude Code"));
    EXPECT_EQ(AgentState::toolName("qwen-code"), QStringLiteral("Qwen Code"));
    EXPECT_EQ(AgentState::toolName("vim"), std::nullopt);
    const std::vector<std::pair<QString, std::optional<QString>>> lines = {
        {"cd app && FOO=1 sudo claude", "Claude Code"},
        {"/usr/local/bin/codex", "Codex"},
        {"env gemini --model x", "Gemini CLI"},
        {"claude --version", std::nullopt},
        {"gemini mcp list", std::nullopt},
        {"echo claude", std::nullopt},
        {"Claude", std::nullopt},
        {"make; aider", "Aider"},
        {"claude -p 'hi'", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[line, tool] : lines) EXPECT_EQ(agentToolIn(line), tool) << line.toStdString();
}
