// The screen readers of the session alerts as tables of screens, and both alert queries through
// the real libzelvik.so on a local shell: a real tmux client is seen while it runs, and an agent's
// question printed on the screen is read with its choices.

#include "zelvik/alerts/ScreenReaders.h"

#include "tests/support/RealCore.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace zelvik::alerts {
namespace {

ScreenText screenOf(std::vector<std::string> rows, std::string title = {}, bool alt = false)
{
    rows.resize(std::max<size_t>(rows.size(), 24));
    return ScreenText{std::move(rows), std::move(title), alt, std::nullopt};
}

std::vector<uint8_t> keys(const char *text) { return {text, text + std::strlen(text)}; }

TEST(AgentScreen, ReadsAClaudePermissionQuestion)
{
    const auto info = ScreenReaders::agentScreen(screenOf({
        "╭───────────────────────────╮",
        "│ ✻ Welcome to Claude Code! │",
        "╰───────────────────────────╯",
        "",
        "│ Bash command                                       │",
        "│   rm -rf build                                     │",
        "│ Do you want to proceed?                            │",
        "│ ❯ 1. Yes                                           │",
        "│   2. Yes, and don't ask again for rm commands      │",
        "│   3. No, and tell Claude what to do differently (esc) │",
    }));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tool, "Claude Code");
    EXPECT_EQ(info->state, "waiting");
    ASSERT_TRUE(info->wait);
    EXPECT_EQ(info->wait->kind, "choice");
    EXPECT_EQ(info->wait->question, "Do you want to proceed?");
    ASSERT_EQ(info->wait->choices.size(), 3u);
    EXPECT_EQ(info->wait->choices[1].label, "Yes, and don't ask again for rm commands");
    EXPECT_EQ(info->wait->choices[2].keys, keys("3"));
    EXPECT_EQ(info->wait->yesKeys, keys("1"));
    EXPECT_EQ(info->wait->noKeys, keys("3"));
}

TEST(AgentScreen, ReadsWorkTokensContextAndTasks)
{
    const auto info = ScreenReaders::agentScreen(
        screenOf({"  ⎿  ☒ Read the failing test", "     ☐ Fix the parser", "",
                  "✻ Thinking… (12s · ↓ 1.2k tokens · esc to interrupt)", "╭────────╮", "│ >      │", "╰────────╯",
                  "  ? for shortcuts    Context left until auto-compact: 7%"},
                 "✳ Fix parser (claude)"));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->state, "working");
    EXPECT_EQ(info->turnTokens, "1.2k");
    EXPECT_EQ(info->contextLeft, 7);
    ASSERT_EQ(info->tasks.size(), 2u);
    EXPECT_EQ(info->tasks[0].title, "Read the failing test");
    EXPECT_TRUE(info->tasks[0].done);
    EXPECT_FALSE(info->tasks[1].done);
    EXPECT_FALSE(info->wait);
}

struct ScreenCase {
    const char *name;
    std::vector<std::string> rows;
    std::string title;
    const char *tool; // empty: nothing recognised
    const char *state;
};

class AgentScreens : public testing::TestWithParam<ScreenCase> { };

TEST_P(AgentScreens, TellToolAndState)
{
    const auto info = ScreenReaders::agentScreen(screenOf(GetParam().rows, GetParam().title));
    if (std::string(GetParam().tool).empty()) {
        EXPECT_FALSE(info);
        return;
    }
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tool, GetParam().tool);
    EXPECT_EQ(info->state, GetParam().state);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, AgentScreens,
    testing::Values(
        ScreenCase{"PlainShell", {"$ ls", "a b c", "$ "}, "", "", ""},
        ScreenCase{"ShellMentioningNumbers", {"1. one", "2. two", "$ "}, "bash", "", ""},
        ScreenCase{"ClaudeIdle", {"Welcome to Claude Code", "> "}, "", "Claude Code", "idle"},
        ScreenCase{
            "CodexWorking", {">_ OpenAI Codex (v0.5)", "• Working (3s • esc to interrupt)"}, "", "Codex", "working"},
        ScreenCase{
            "AiderYesNo", {"aider v0.80.0", "Add src/a.c to the chat? (Y)es/(N)o [Yes]:"}, "", "Aider", "waiting"},
        ScreenCase{"ChoicesNotStartingAtOne", {"Claude Code", "Which?", "2. b", "3. c"}, "", "Claude Code", "idle"},
        ScreenCase{"OneChoiceIsNoMenu", {"Claude Code", "1. only"}, "", "Claude Code", "idle"}),
    [](const testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.name); });

TEST(TmuxScreen, SeesTheStatusLineOnTheAlternateScreenOrARunningTmux)
{
    std::vector<std::string> rows(24);
    rows[0] = "$ ";
    rows[23] = "[0] 0:bash*                      \"host\" 12:00";
    EXPECT_TRUE(ScreenReaders::runsTmux(screenOf(rows, "", true)));
    EXPECT_TRUE(ScreenReaders::runsTmux(screenOf({"[work] 1:vim- 2:sh*"}, "", true)));
    // The same text on the main screen is just output.
    auto shown = screenOf({"$ ", "[0] 0:bash*"}, "", false);
    shown.rows.resize(2);
    EXPECT_FALSE(ScreenReaders::runsTmux(shown));
    EXPECT_FALSE(ScreenReaders::runsTmux(screenOf({"[ERROR] 12:00 failed"}, "", true)));
    ScreenText running = screenOf({"$ tmux attach"});
    running.runningCommand = "tmux attach -t main";
    EXPECT_TRUE(ScreenReaders::runsTmux(running));
    running.runningCommand = "tmuxinator";
    EXPECT_FALSE(ScreenReaders::runsTmux(running));
}

// --- Through the real libzelvik.so, on a local shell ------------------------------------------

using qv::test::RealCore;

class AlertsThroughTheCore : public testing::Test {
protected:
    void SetUp() override
    {
        RealCore &core = RealCore::instance();
        ASSERT_TRUE(core.loaded()) << core.loadError();
        wire::Writer args;
        wire::encode(args, _id);
        wire::encode(args, uint16_t(100));
        wire::encode(args, uint16_t(30));
        wire::encode(args, false);
        int64_t setup = 0;
        _events = core.openStream(177, args, setup);
        ASSERT_EQ(core.next(setup).value_or(RealCore::Message{1}).at(0), uint8_t(wire::ReplyAction::Success));
    }
    void TearDown() override
    {
        wire::Writer args;
        wire::encode(args, _id);
        RealCore::instance().next(RealCore::instance().callAsync(322, args));
    }

    void type(const std::string &text)
    {
        wire::Writer args;
        wire::encode(args, _id);
        wire::encode(args, std::vector<uint8_t>(text.begin(), text.end()));
        RealCore::instance().callSync(354, args);
    }

    // Asks `check` after every event of the session until it holds; false when the session goes
    // quiet or ends first.
    template<class Check> bool untilAfterEvents(Check check)
    {
        for (int i = 0; i < 2000; ++i) {
            if (check()) return true;
            const auto message = RealCore::instance().next(_events, std::chrono::seconds(20));
            if (!message || message->at(0) != uint8_t(wire::ReplyAction::Success)) return check();
        }
        return false;
    }

    template<class T, class... Args> T sync(int32_t id, const Args &...args)
    {
        wire::Writer w;
        (wire::encode(w, args), ...);
        const auto reply = RealCore::instance().callSync(id, w);
        T value{};
        if (reply.empty() || reply[0] != uint8_t(wire::ReplyAction::Success)) return value;
        wire::Reader reader(reply.data() + 1, reply.size() - 1);
        wire::decode(reader, value);
        return value;
    }

    static inline uint64_t _lastId = 990000;
    uint64_t _id = ++_lastId;
    int64_t _events = 0;
};

TEST_F(AlertsThroughTheCore, SeesARealTmuxClientWhileItRuns)
{
    EXPECT_FALSE(sync<bool>(335, _id));
    const std::string socket = "qv-alerts-" + std::to_string(getpid());
    type("tmux -f /dev/null -L " + socket + " new-session\r");
    EXPECT_TRUE(untilAfterEvents([&] { return sync<bool>(335, _id); }));
    type("exit\r");
    EXPECT_TRUE(untilAfterEvents([&] { return !sync<bool>(335, _id); }));
}

TEST_F(AlertsThroughTheCore, ReadsAnAgentQuestionOffTheScreen)
{
    type("clear; printf 'Claude Code\\n\\nDo you want to proceed?\\n> 1. Yes\\n  2. No\\n'\r");
    std::optional<wire::AgentScreenInfo> info;
    EXPECT_TRUE(untilAfterEvents([&] {
        info = sync<std::optional<wire::AgentScreenInfo>>(319, _id, std::string("sh"));
        return info && info->state == "waiting";
    }));
    ASSERT_TRUE(info && info->wait);
    EXPECT_EQ(info->wait->question, "Do you want to proceed?");
    EXPECT_EQ(info->wait->yesKeys, keys("1"));
    EXPECT_EQ(info->wait->noKeys, keys("2"));
    EXPECT_FALSE(sync<std::optional<wire::AgentScreenInfo>>(319, uint64_t(1), std::string("x")));
}

} // namespace
} // namespace zelvik::alerts
