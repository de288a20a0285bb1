#include "zelvik/shell/RemoteScript.h"

#include "tests/support/sshd/TestSshd.h"
#include "tests/zelvik/shell/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using zelvik::shell::RemoteScript;
namespace fs = std::filesystem;

TEST(RemoteScript, QuotesForTheShell)
{
    EXPECT_EQ(RemoteScript::quote(""), "''");
    EXPECT_EQ(RemoteScript::quote("a b"), "'a b'");
    EXPECT_EQ(RemoteScript::quote("it's"), "'it'\\''s'");
    EXPECT_EQ(RemoteScript::quote("$(rm -rf ~) `x` \"y\" \\"), "'$(rm -rf ~) `x` \"y\" \\'");
}

TEST(RemoteScript, UnframeTakesExactlyTheBytesBetweenTheTags)
{
    const std::string tag = RemoteScript::newTag();
    EXPECT_NE(tag, RemoteScript::newTag());
    EXPECT_EQ(RemoteScript::unframe("motd noise\n" + tag + "\na\nb" + "\n" + tag + "\n", tag), "a\nb");
    EXPECT_EQ(RemoteScript::unframe(tag + "\n\n" + tag + "\n", tag), "");
    EXPECT_EQ(RemoteScript::unframe(tag + "\nx\n" + tag + "\nlogout noise\n", tag), "x");
    EXPECT_FALSE(RemoteScript::unframe(tag + "\ncut short", tag));
    EXPECT_FALSE(RemoteScript::unframe("nothing", tag));
}

TEST(RemoteScript, CommandsAreOneLineThatFishAndCshReadAsSh)
{
    const std::string tag = RemoteScript::newTag();
    for (const std::string &command :
         {RemoteScript::readFile(".bashrc", tag), RemoteScript::appendToFile(".bashrc", ".bak"),
          RemoteScript::replaceFile("it's/x", ".bak")}) {
        EXPECT_EQ(command.find('\n'), std::string::npos) << command;
        EXPECT_EQ(command.find('!'), std::string::npos) << command;
        EXPECT_EQ(command.find("\\\\"), std::string::npos) << command;
        // Every backslash before a quote is the '\'' of the quoting, outside the quotes.
        for (size_t at = command.find("\\'"); at != std::string::npos; at = command.find("\\'", at + 1))
            EXPECT_EQ(command.substr(at - 1, 4), "'\\''") << command;
    }
}

// The commands, run the way a server runs them: by the user's login shell with -c.
class RemoteScriptRun : public testing::TestWithParam<const char *> {
protected:
    void SetUp() override
    {
        if (access(GetParam(), X_OK) != 0) GTEST_SKIP() << GetParam() << " is not installed";
        home = temp.path() + "/home";
        fs::create_directories(home);
    }
    int run(const std::string &command, const std::string &input = {}, std::string *output = nullptr)
    {
        const std::string outFile = temp.path() + "/out";
        fs::remove(outFile);
        const int status = qv::test::TestSshd::runProgram({"/usr/bin/env", "HOME=" + home, GetParam(), "-c", command},
                                                          outFile, input);
        if (output) *output = temp.read("out");
        return status;
    }
    qv::test::TempFolder temp;
    std::string home;
};

TEST_P(RemoteScriptRun, ReadsAFileExactlyAndTellsAMissingOne)
{
    const std::string tag = RemoteScript::newTag();
    std::string output;
    EXPECT_EQ(run(RemoteScript::readFile(".bashrc", tag), {}, &output), RemoteScript::fileMissing);

    temp.write("home/it's here/.bashrc", "a\n" + tag + "\nb");
    ASSERT_EQ(run(RemoteScript::readFile("it's here/.bashrc", tag), {}, &output), 0) << output;
    // A tag inside the file is unlikely (it is random) but the last one still ends it right.
    EXPECT_EQ(RemoteScript::unframe(output, tag), "a\n" + tag + "\nb");
}

TEST_P(RemoteScriptRun, AppendingSavesACopyFirstAndMakesMissingFolders)
{
    temp.write("home/.bashrc", "alias l=ls\n");
    ASSERT_EQ(run(RemoteScript::appendToFile(".bashrc", ".quorvane-backup"), "# block\n"), 0);
    EXPECT_EQ(temp.read("home/.bashrc"), "alias l=ls\n# block\n");
    EXPECT_EQ(temp.read("home/.bashrc.quorvane-backup"), "alias l=ls\n");

    ASSERT_EQ(run(RemoteScript::appendToFile(".config/fish/config.fish", ".quorvane-backup"), "# block\n"), 0);
    EXPECT_EQ(temp.read("home/.config/fish/config.fish"), "# block\n");
    EXPECT_FALSE(fs::exists(home + "/.config/fish/config.fish.quorvane-backup"));
}

TEST_P(RemoteScriptRun, ReplacingKeepsTheModeAndWritesThroughALink)
{
    const std::string file = temp.write("home/.zshrc", "old\n");
    chmod(file.c_str(), 0640);
    ASSERT_EQ(run(RemoteScript::replaceFile(".zshrc", ".quorvane-backup"), "new\n"), 0);
    EXPECT_EQ(temp.read("home/.zshrc"), "new\n");
    EXPECT_EQ(temp.read("home/.zshrc.quorvane-backup"), "old\n");
    struct stat info { };
    ASSERT_EQ(stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_FALSE(fs::exists(home + "/.zshrc.quorvane-new"));

    // Start-up files kept elsewhere and linked in stay linked.
    temp.write("dotfiles/bashrc", "linked\n");
    fs::create_symlink(temp.path() + "/dotfiles/bashrc", home + "/.bashrc");
    ASSERT_EQ(run(RemoteScript::replaceFile(".bashrc", ".quorvane-backup"), "changed\n"), 0);
    EXPECT_TRUE(fs::is_symlink(home + "/.bashrc"));
    EXPECT_EQ(temp.read("dotfiles/bashrc"), "changed\n");
    EXPECT_EQ(temp.read("home/.bashrc.quorvane-backup"), "linked\n");
}

INSTANTIATE_TEST_SUITE_P(LoginShells, RemoteScriptRun,
                         testing::Values("/bin/sh", "/bin/bash", "/usr/bin/zsh", "/usr/bin/fish"),
                         [](const auto &info) { return fs::path(info.param).filename().string(); });

} // namespace
