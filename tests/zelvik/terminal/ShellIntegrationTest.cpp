#include "FrameReader.h"
#include "Recorder.h"

#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

namespace zelvik::term {
namespace {

using test::DecodedFrame;
using test::Recorder;

constexpr const char *kA = "\x1b]133;A\x07";
constexpr const char *kB = "\x1b]133;B\x07";
constexpr const char *kC = "\x1b]133;C\x07";

std::string D(int code) { return "\x1b]133;D;" + std::to_string(code) + "\x07"; }

class ShellIntegrationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        e.setListener(&rec);
        e.setClock([this] { return clock; });
    }
    // A prompt, the typed command, Enter, its output and its end, as bash with the marks does.
    void run(const std::string &command, const std::string &output, int code, uint64_t ms)
    {
        e.feed(std::string(kA) + "$ " + kB + command + "\r\n" + kC);
        clock += ms;
        e.feed(output + D(code));
    }
    DecodedFrame frame()
    {
        std::vector<uint8_t> bytes;
        e.fullFrame(bytes);
        return DecodedFrame::decode(bytes);
    }

    uint64_t clock = 5000;
    Emulator e{40, 10, 100};
    Recorder rec;
};

TEST_F(ShellIntegrationTest, CommandsCarryTextExitCodeAndDuration)
{
    run("make", "building\r\ndone\r\n", 0, 1234);
    run("false", "", 1, 7);
    ASSERT_EQ(rec.ended.size(), 2u);
    EXPECT_EQ(rec.started, (std::vector<std::string>{"make", "false"}));
    EXPECT_EQ(rec.ended[0].command, "make");
    EXPECT_EQ(rec.ended[0].exitCode, 0);
    EXPECT_EQ(rec.ended[0].durationMs, 1234u);
    EXPECT_EQ(rec.ended[1].exitCode, 1);
    EXPECT_EQ(rec.ended[1].durationMs, 7u);
    EXPECT_TRUE(e.hasShellIntegration());
    const auto last = e.lastCommand();
    ASSERT_TRUE(last);
    EXPECT_EQ(last->command, "false");
    EXPECT_EQ(last->exitCode, 1);
    EXPECT_EQ(last->durationMs, 7u);
    EXPECT_FALSE(last->running);
}

TEST_F(ShellIntegrationTest, FramesCarryMarksWithStates)
{
    run("true", "ok\r\n", 0, 1);
    run("false", "no\r\n", 2, 1);
    e.feed(std::string(kA) + "$ " + kB + "sleep 9\r\n" + kC);
    e.feed(std::string(""));
    const auto f = frame();
    // Rows: 0 prompt true, 1 ok, 2 prompt false, 3 no, 4 prompt sleep (running).
    EXPECT_EQ(f.marks, (std::vector<std::pair<int, int>>{{0, 2}, {2, 3}, {4, 1}}));
    const auto cmd = e.commandAt(4);
    ASSERT_TRUE(cmd);
    EXPECT_TRUE(cmd->running);
    EXPECT_EQ(cmd->command, "sleep 9");
    EXPECT_EQ(e.commandAt(1), std::nullopt);
}

TEST_F(ShellIntegrationTest, InputSpanAndTypedCommandWhileTyping)
{
    e.feed(std::string(kA) + "user@host:~$ " + kB + "git sta");
    const auto f = frame();
    ASSERT_TRUE(f.inputSpan);
    EXPECT_EQ(f.inputSpan->startRow, 0);
    EXPECT_EQ(f.inputSpan->startCol, 13);
    EXPECT_EQ(f.inputSpan->endRow, 0);
    EXPECT_EQ(e.typedCommand(), "git sta");
    // Blanks typed before the cursor belong to the line; the row's blanks after it do not.
    e.feed(" ");
    EXPECT_EQ(e.typedCommand(), "git sta ");
    e.feed("\b");
    EXPECT_EQ(e.typedCommand(), "git sta");
    // A tab only moves the cursor over cells nothing was written to.
    e.feed("\x1b[K\t");
    EXPECT_EQ(e.typedCommand(), "git sta");
    e.feed(std::string("\r\n") + kC);
    EXPECT_FALSE(frame().inputSpan);
    EXPECT_EQ(e.typedCommand(), std::nullopt);
}

TEST_F(ShellIntegrationTest, OutputOfACommandAndItsSelection)
{
    run("ls", "a.txt\r\nb.txt\r\n", 0, 3);
    run("pwd", "/tmp\r\n", 0, 3);
    EXPECT_EQ(e.commandOutputAt(0), "a.txt\nb.txt");
    EXPECT_EQ(e.commandOutputAt(3), "/tmp");
    EXPECT_EQ(e.commandOutputAt(1), std::nullopt);
    ASSERT_TRUE(e.selectCommandOutput(0));
    EXPECT_EQ(e.selectionText(), "a.txt\nb.txt");
}

TEST_F(ShellIntegrationTest, CommandWithoutOutputHasNone)
{
    run("cd /", "", 0, 1);
    e.feed(std::string(kA) + "$ ");
    EXPECT_EQ(e.commandOutputAt(0), std::nullopt);
}

TEST_F(ShellIntegrationTest, EmptyPromptEndsWithoutACommand)
{
    e.feed(std::string(kA) + "$ " + kB + "\r\n" + D(130));
    EXPECT_TRUE(rec.ended.empty());
    EXPECT_EQ(e.lastCommand(), std::nullopt);
}

TEST_F(ShellIntegrationTest, JumpBetweenPromptsInHistory)
{
    for (int i = 0; i < 6; ++i) run("echo " + std::to_string(i), "out\r\nout\r\nout\r\n", 0, 1);
    e.feed(std::string(kA) + "$ ");
    EXPECT_EQ(e.viewOffset(), 0u);
    ASSERT_TRUE(e.jumpToPrompt(false));
    EXPECT_EQ(e.rowText(0), "$ echo 3");
    ASSERT_TRUE(e.jumpToPrompt(false));
    EXPECT_EQ(e.rowText(0), "$ echo 2");
    ASSERT_TRUE(e.jumpToPrompt(true));
    EXPECT_EQ(e.rowText(0), "$ echo 3");
    while (e.jumpToPrompt(false)) { }
    EXPECT_EQ(e.rowText(0), "$ echo 0");
}

TEST_F(ShellIntegrationTest, MarksFollowReflow)
{
    run("a command that is long enough to wrap", "x\r\n", 0, 1);
    e.resize(20, 10);
    const auto f = frame();
    ASSERT_FALSE(f.marks.empty());
    EXPECT_EQ(f.marks[0].first, 0);
    EXPECT_EQ(e.commandOutputAt(0), "x");
}

TEST_F(ShellIntegrationTest, CommandLineFromTheShellWins)
{
    e.feed(std::string(kA) + "$ " + kB + "ignored\r\n" + "\x1b]133;C;cmdline_url=echo%20hi\x07" + D(0));
    EXPECT_EQ(rec.started, (std::vector<std::string>{"echo hi"}));
}

// Without the marks, a line the user typed is told once the shell's echo of it ends: the text
// from where the cursor stood at the first key, over the rows it wrapped onto.
TEST_F(ShellIntegrationTest, WithoutMarksTheTypedLineIsToldWhenItsEchoEnds)
{
    struct Step {
        bool typed; // typed by the user, else output of the shell
        std::string bytes;
    };
    struct Case {
        const char *name;
        std::vector<Step> steps;
        std::vector<std::string> told;
    };
    const std::string longCommand = "echo " + std::string(50, 'x'); // wraps at 40 columns
    const Case cases[] = {
        {"typed at once, echoed after",
         {{false, "user@db:~$ "}, {true, "ls -la\r"}, {false, "ls -la\r\ntotal 0\r\n"}},
         {"ls -la"}},
        {"typed key by key",
         {{false, "$ "},
          {true, "u"},
          {false, "u"},
          {true, "p"},
          {false, "p"},
          {true, "\r"},
          {false, "\r\n12:00 up\r\n$ "}},
         {"up"}},
        {"a wrapped line", {{false, "$ "}, {true, longCommand + "\r"}, {false, longCommand + "\r\n"}}, {longCommand}},
        {"a password typed unseen", {{false, "Password: "}, {true, "hunter2\r"}, {false, "\r\n"}}, {}},
        {"dropped with Ctrl-C",
         {{false, "$ "}, {true, "rm -rf x"}, {false, "rm -rf x"}, {true, "\x03"}, {false, "^C\r\n$ "}},
         {}},
        {"output before typing",
         {{false, "$ "}, {true, "\x1b[I"}, {false, "late output\r\n$ "}, {true, "pwd\r"}, {false, "pwd\r\n/\r\n"}},
         {"pwd"}},
        {"typed before the prompt, after a greeting",
         {{true, "echo hi\r"}, {false, "Last login: today\r\n\r\n2u@vm:~$ echo hi\r\nhi\r\n"}},
         {"echo hi"}},
        {"typed before the prompt, printed on the same line", {{true, "ls\r"}, {false, "u@vm:~$ ls\r\n"}}, {"ls"}},
        {"begun before the prompt, ended after it",
         {{true, "ec"}, {false, "u@vm:~$ ec"}, {true, "ho x\r"}, {false, "ho x\r\nx\r\n"}},
         {"echo x"}},
        {"an answer at a password prompt typed ahead",
         {{false, "Password: "}, {true, "hunter2\r"}, {false, "\r\nwelcome\r\nhunter2\r\n"}},
         {}},
        {"a second line typed drops the first",
         {{true, "first\r"}, {false, "motd\r\n"}, {true, "second\r"}, {false, "$ first\r\n$ second\r\n"}},
         {"second"}},
        {"the alternate screen", {{false, "\x1b[?1049h"}, {true, ":q\r"}, {false, ":q\r\n"}}, {}},
        {"with the marks, only theirs",
         {{false, std::string(kA) + "$ " + kB}, {true, "make\r"}, {false, "make\r\n" + std::string(kC)}},
         {"make"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Emulator emulator{40, 10, 100};
        Recorder told;
        emulator.setListener(&told);
        for (const Step &step : c.steps) {
            if (step.typed) emulator.noteTyped(step.bytes);
            else emulator.feed(step.bytes);
        }
        EXPECT_EQ(told.started, c.told);
    }
}

} // namespace
} // namespace zelvik::term
