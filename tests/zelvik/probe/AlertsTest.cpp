// The screen readers of the session alerts as tables of screens (screens of the seven agent tools
// written for these tests in the tools' manner), and both alert queries through the real
// libzelvik.so on a local shell: a real tmux client is seen while it runs, and agent screens
// printed by a script are read with their choices, turn time and context.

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
    EXPECT_EQ(info->tool, "claude");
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
    EXPECT_EQ(info->count, 12u);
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
        ScreenCase{"ClaudeIdle", {"Welcome to Claude Code", "> "}, "", "claude", "idle"},
        ScreenCase{"ChoicesNotStartingAtOne", {"Claude Code", "Which?", "2. b", "3. c"}, "", "claude", "idle"},
        ScreenCase{"OneChoiceIsNoMenu", {"Claude Code", "1. only"}, "", "claude", "idle"},
        // Other tools name Claude models; their own marks decide.
        ScreenCase{
            "OpenCodeOnAClaudeModel", {"opencode v0.15.2", "", "┃ Build  Claude Sonnet 4"}, "", "opencode", "idle"},
        ScreenCase{"AiderOnAClaudeModel",
                   {"aider v0.86.1", "Main model: claude-sonnet-4 with diff edit format", "> "},
                   "",
                   "aider",
                   "idle"},
        ScreenCase{"QwenBeforeGemini", {"Gemini CLI fork: Qwen Code", "> "}, "", "qwen", "idle"}),
    [](const testing::TestParamInfo<ScreenCase> &info) { return std::string(info.param.name); });

// One screen of each of the seven tools in each state it shows, with what the reader must take from it.
struct ToolScreen {
    const char *name;
    std::string title;
    std::vector<std::string> rows;
    const char *tool, *state;
    const char *kind = ""; // the wait's kind; empty: no wait
    const char *question = "";
    size_t choices = 0;
    const char *yes = nullptr, *no = nullptr;
    std::optional<uint32_t> seconds = std::nullopt;
    std::optional<std::string> tokens = std::nullopt;
    std::optional<uint8_t> context = std::nullopt;
    size_t tasks = 0, done = 0;
};

class ToolScreens : public testing::TestWithParam<ToolScreen> { };

TEST_P(ToolScreens, ReadWhatTheToolShows)
{
    const ToolScreen &c = GetParam();
    const auto info = ScreenReaders::agentScreen(screenOf(c.rows, c.title));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tool, c.tool);
    EXPECT_EQ(info->state, c.state);
    EXPECT_EQ(bool(info->wait), std::string(c.kind).size() > 0);
    if (info->wait) {
        EXPECT_EQ(info->wait->kind, c.kind);
        EXPECT_EQ(info->wait->question, c.question);
        EXPECT_EQ(info->wait->choices.size(), c.choices);
        EXPECT_EQ(info->wait->yesKeys, c.yes ? std::optional(keys(c.yes)) : std::nullopt);
        EXPECT_EQ(info->wait->noKeys, c.no ? std::optional(keys(c.no)) : std::nullopt);
    }
    EXPECT_EQ(info->count, c.seconds);
    EXPECT_EQ(info->turnTokens, c.tokens);
    EXPECT_EQ(info->contextLeft, c.context);
    EXPECT_EQ(info->tasks.size(), c.tasks);
    EXPECT_EQ(size_t(std::count_if(info->tasks.begin(), info->tasks.end(), [](const auto &t) { return t.done; })),
              c.done);
}

std::vector<ToolScreen> toolScreens()
{
    std::vector<ToolScreen> all;
    auto add = [&](ToolScreen c) { all.push_back(std::move(c)); };
    // Claude Code.
    add({.name = "ClaudeWorkingHoursMinutes",
         .title = "✳ Claude Code",
         .rows = {"● Reading the schema", "", "✽ Migrating… (1h 2m 3s · ↑ 48.3k tokens · esc to interrupt)", "",
                  "╭──────────╮", "│ >        │", "╰──────────╯", "  ⏵⏵ accept edits on (shift+tab to cycle)"},
         .tool = "claude",
         .state = "working",
         .seconds = 3723,
         .tokens = "48.3k"});
    add({.name = "ClaudeSignIn",
         .rows = {" Welcome to Claude Code", "", " Select login method:", "", " ❯ 1. Claude account with subscription",
                  "   2. Anthropic Console account"},
         .tool = "claude",
         .state = "waiting",
         .kind = "auth",
         .choices = 2});
    // Codex.
    add({.name = "CodexWorkingWithPlan",
         .rows = {">_ OpenAI Codex (v0.46.0)", "", "• Updated Plan", "  └ ✔ Read the parser", "    □ Fix the tokenizer",
                  "    □ Run the tests", "", "• Working (1m 5s • esc to interrupt)", "", "› Ask Codex to do anything",
                  "  ⏎ send   ⌃J newline   ⌃T transcript   ⌃C quit   93% context left"},
         .tool = "codex",
         .state = "working",
         .seconds = 65,
         .context = 93,
         .tasks = 3,
         .done = 1});
    add({.name = "CodexApproval",
         .title = "codex",
         .rows = {"Would you like to run the following command?", "", "  $ cargo test --workspace", "",
                  "› 1. Yes, proceed", "  2. Yes, and don't ask again for this command",
                  "  3. No, and tell Codex what to do differently"},
         .tool = "codex",
         .state = "waiting",
         .kind = "choice",
         .question = "Would you like to run the following command?",
         .choices = 3,
         .yes = "1",
         .no = "3"});
    // Gemini CLI.
    add({.name = "GeminiWorking",
         .rows = {"✦ I will look at the failing test first.", "", "⠏ Reading the test (esc to cancel, 8s)", "",
                  "~/src/app (main*)      no sandbox      gemini-2.5-pro (97% context left)"},
         .tool = "gemini",
         .state = "working",
         .seconds = 8,
         .context = 97});
    add({.name = "GeminiAllowShell",
         .rows = {"╭──────────────────────────────╮", "│ ? Shell rm -rf build         │",
                  "│ Allow execution of: 'rm'?    │", "│ ● 1. Yes, allow once         │",
                  "│   2. Yes, allow always       │", "│   3. No, suggest changes (esc) │",
                  "╰──────────────────────────────╯", "gemini-2.5-pro (90% context left)"},
         .tool = "gemini",
         .state = "waiting",
         .kind = "choice",
         .question = "Allow execution of: 'rm'?",
         .choices = 3,
         .yes = "1",
         .no = "3",
         .context = 90});
    add({.name = "GeminiAuthenticate",
         .title = "Gemini CLI",
         .rows = {"Get started", "", "How would you like to authenticate for this project?", "",
                  "● 1. Login with Google", "  2. Use Gemini API Key", "  3. Vertex AI"},
         .tool = "gemini",
         .state = "waiting",
         .kind = "auth",
         .question = "How would you like to authenticate for this project?",
         .choices = 3});
    // Aider.
    add({.name = "AiderAddFile",
         .rows = {"aider v0.86.1", "Main model: gpt-4.1 with diff edit format", "",
                  "Add src/parser.c to the chat? (Y)es/(N)o/(D)on't ask again [Yes]:"},
         .tool = "aider",
         .state = "waiting",
         .kind = "choice",
         .question = "Add src/parser.c to the chat? (Y)es/(N)o/(D)on't ask again [Yes]:",
         .yes = "y\r",
         .no = "n\r"});
    add({.name = "AiderIdle",
         .rows = {"aider v0.86.1", "Repo-map: using 4096 tokens", "", "> "},
         .tool = "aider",
         .state = "idle"});
    // OpenCode.
    add({.name = "OpenCodeWorking",
         .title = "opencode",
         .rows = {"┃ Fix the flaky test", "", "┃ Build  gpt-4.1", "", "⬝⬝■■■⬝⬝  working   esc interrupt"},
         .tool = "opencode",
         .state = "working"});
    add({.name = "OpenCodeIdle",
         .rows = {"opencode v0.15.2", "", "┃ ", "  enter send"},
         .tool = "opencode",
         .state = "idle"});
    // Qwen Code.
    add({.name = "QwenWorking",
         .rows = {"✦ Looking at the build files.", "", "⠼ Thinking (esc to cancel, 2m 14s)", "",
                  "~/src/app      no sandbox      qwen3-coder-plus (98% context left)"},
         .tool = "qwen",
         .state = "working",
         .seconds = 134,
         .context = 98});
    add({.name = "QwenAllowEdit",
         .title = "Qwen Code",
         .rows = {"│ ? Edit src/main.ts              │", "│ Apply this change?              │",
                  "│ ● 1. Yes, allow once            │", "│   2. Yes, allow always          │",
                  "│   3. Modify with external editor │", "│   4. No, suggest changes (esc)  │"},
         .tool = "qwen",
         .state = "waiting",
         .kind = "choice",
         .question = "Apply this change?",
         .choices = 4,
         .yes = "1",
         .no = "4"});
    // Copilot CLI.
    add({.name = "CopilotWorking",
         .rows = {"Welcome to GitHub Copilot CLI", "", "∙ Thinking (Esc to cancel)", "", "> "},
         .tool = "copilot",
         .state = "working"});
    add({.name = "CopilotRunCommand",
         .title = "GitHub Copilot",
         .rows = {"  Run shell command", "  $ npm test", "", "Do you want to run this command?", "❯ 1. Yes",
                  "  2. Yes, and approve `npm` for the rest of the running session",
                  "  3. No, and tell Copilot what to do differently (Esc)"},
         .tool = "copilot",
         .state = "waiting",
         .kind = "choice",
         .question = "Do you want to run this command?",
         .choices = 3,
         .yes = "1",
         .no = "3"});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Tools, ToolScreens, testing::ValuesIn(toolScreens()),
                         [](const testing::TestParamInfo<ToolScreen> &info) { return std::string(info.param.name); });

TEST(AgentScreen, TurnSecondsAreReadOnlyAsATime)
{
    // Numbers that are not a duration give no seconds: a version, a count of files, minutes only.
    for (const char *row : {"• Working (v1s • esc to interrupt)", "✻ Editing 3 files… (esc to interrupt)",
                            "✻ Waiting (5m · esc to interrupt)", "✻ Busy (12sec · esc to interrupt)"}) {
        const auto info = ScreenReaders::agentScreen(screenOf({"Claude Code", row}));
        ASSERT_TRUE(info) << row;
        EXPECT_EQ(info->state, "working") << row;
        EXPECT_FALSE(info->count) << row;
    }
}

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

TEST_F(AlertsThroughTheCore, ReadsScreensAScriptPrints)
{
    const std::string script = QV_AGENT_SCREEN;
    type("sh '" + script + "' gemini-working\r");
    std::optional<wire::AgentScreenInfo> info;
    EXPECT_TRUE(untilAfterEvents([&] {
        info = sync<std::optional<wire::AgentScreenInfo>>(319, _id, std::string("sh"));
        return info && info->state == "working" && info->contextLeft; // the footer is printed last
    }));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->tool, "gemini");
    EXPECT_EQ(info->count, 8u);
    EXPECT_EQ(info->contextLeft, 97);

    type("sh '" + script + "' codex-approval\r");
    EXPECT_TRUE(untilAfterEvents([&] {
        info = sync<std::optional<wire::AgentScreenInfo>>(319, _id, std::string("sh"));
        return info && info->wait && info->wait->choices.size() == 3; // the last choice is printed last
    }));
    ASSERT_TRUE(info && info->wait);
    EXPECT_EQ(info->tool, "codex");
    EXPECT_EQ(info->wait->question, "Would you like to run the following command?");
    ASSERT_EQ(info->wait->choices.size(), 3u);
    EXPECT_EQ(info->wait->choices[1].label, "Yes, and don't ask again for this command");
    EXPECT_EQ(info->wait->yesKeys, keys("1"));
    EXPECT_EQ(info->wait->noKeys, keys("3"));
}

} // namespace
} // namespace zelvik::alerts
