#include "zelvik/shell/ShellSetupPlans.h"
#include "zelvik/shell/StartupFileBlock.h"
#include "zelvik/terminal/Emulator.h"

#include "tests/zelvik/shell/InteractiveShell.h"
#include "tests/zelvik/shell/TempFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using zelvik::shell::ShellSetupPlans;
using zelvik::shell::StartupFileBlock;

struct PlanCase {
    const char *shell;
    const char *file;
};

class ShellSetupPlanTable : public testing::TestWithParam<PlanCase> { };

TEST_P(ShellSetupPlanTable, NamesTheStartupFileAndMarksTheLines)
{
    const auto &c = GetParam();
    auto plan = ShellSetupPlans::find(c.shell);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->shell, c.shell);
    EXPECT_EQ(plan->file, c.file);
    EXPECT_EQ("~/" + plan->homePath, plan->file);
    EXPECT_EQ(plan->backupFile, std::string(c.file) + ".quorvane-backup");
    // The block starts and ends with the marker lines and nothing else marks it.
    EXPECT_EQ(plan->lines.rfind(std::string(StartupFileBlock::startMarker) + "\n", 0), 0u);
    EXPECT_TRUE(plan->lines.ends_with(std::string(StartupFileBlock::endMarker) + "\n"));
    EXPECT_TRUE(StartupFileBlock::contains(plan->lines));
    const auto removed = StartupFileBlock::remove(plan->lines);
    EXPECT_EQ(removed.outcome, StartupFileBlock::Removal::Removed);
    EXPECT_EQ(removed.text, "");
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellSetupPlanTable,
                         testing::Values(PlanCase{"bash", "~/.bashrc"}, PlanCase{"zsh", "~/.zshrc"},
                                         PlanCase{"fish", "~/.config/fish/config.fish"}));

TEST(ShellSetupPlans, OtherShellsHaveNoPlan)
{
    for (const char *shell : {"", "tcsh", "sh", "Bash", "powershell", "bash "})
        EXPECT_FALSE(ShellSetupPlans::find(shell)) << shell;
}

// The lines, run by the real shell: every command gets its marks and its exit status exactly once
// (the file holds the block twice, as when a start-up file is read again), and the folder report
// survives a space and a non-ASCII letter.
struct LiveCase {
    const char *shell;
    const char *program;
};

class ShellSetupLinesLive : public testing::TestWithParam<LiveCase> { };

TEST_P(ShellSetupLinesLive, MarkPromptsCommandsAndTheFolder)
{
    const auto &c = GetParam();
    if (access(c.program, X_OK) != 0) GTEST_SKIP() << c.program << " is not installed";
    const auto plan = ShellSetupPlans::find(c.shell);
    ASSERT_TRUE(plan);
    qv::test::TempFolder temp;
    const std::string home = temp.path() + "/home";
    temp.write("home/" + plan->homePath, "# the user's own lines\n" + plan->lines + plan->lines);
    const std::string folder = home + "/a b\xc3\xa9";
    temp.write("home/a b\xc3\xa9/.keep", "");

    std::vector<std::string> env = {"HOME=" + home,
                                    "TERM=xterm-256color",
                                    "PATH=/usr/local/bin:/usr/bin:/bin",
                                    "LANG=C.UTF-8",
                                    "ZDOTDIR=" + home,
                                    "XDG_CONFIG_HOME=" + home + "/.config",
                                    "XDG_DATA_HOME=" + temp.path() + "/data"};
    qv::test::InteractiveShell shell({c.program, "-i"}, env);
    const std::string promptEnd = "\x1b]133;B\x07";
    ASSERT_TRUE(shell.waitFor(promptEnd, 1)) << shell.output();
    shell.type("cd '" + folder + "'");
    ASSERT_TRUE(shell.waitFor(promptEnd, 2)) << shell.output();
    shell.type("false");
    ASSERT_TRUE(shell.waitFor(promptEnd, 3)) << shell.output();

    const std::string &out = shell.output();
    size_t ends = 0;
    for (size_t at = out.find("\x1b]133;D"); at != std::string::npos; at = out.find("\x1b]133;D", at + 1)) ++ends;
    EXPECT_EQ(ends, 2u) << "one end mark for each of the two commands";

    zelvik::term::Emulator emulator(100, 30, 1000);
    emulator.feed(out);
    EXPECT_TRUE(emulator.hasShellIntegration());
    const auto last = emulator.lastCommand();
    ASSERT_TRUE(last.has_value());
    EXPECT_EQ(last->exitCode, 1);
    EXPECT_FALSE(last->running);
    EXPECT_EQ(emulator.reportedFolder().value_or(""), folder);
}

INSTANTIATE_TEST_SUITE_P(Shells, ShellSetupLinesLive,
                         testing::Values(LiveCase{"bash", "/bin/bash"}, LiveCase{"zsh", "/usr/bin/zsh"},
                                         LiveCase{"fish", "/usr/bin/fish"}),
                         [](const auto &info) { return std::string(info.param.shell); });

} // namespace
