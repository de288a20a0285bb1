#include "zelvik/shell/SecretLineFilter.h"
#include "zelvik/shell/ShellHistoryCollector.h"
#include "zelvik/shell/ShellHistoryParser.h"

#include <gtest/gtest.h>

namespace {

using zelvik::shell::HistoryEntry;
using zelvik::shell::HistoryFormat;
using zelvik::shell::SecretLineFilter;
using zelvik::shell::ShellHistoryCollector;
using zelvik::shell::ShellHistoryParser;

struct ParseCase {
    const char *name;
    HistoryFormat format;
    std::string text;
    std::vector<HistoryEntry> entries;
};

class ShellHistoryParsing : public testing::TestWithParam<ParseCase> { };

TEST_P(ShellHistoryParsing, ReadsCommandsInOrderWithTheirTimes)
{
    const auto &c = GetParam();
    EXPECT_EQ(ShellHistoryParser::parse(c.format, c.text), c.entries);
}

constexpr int64_t kT1 = 1700000000000;
constexpr int64_t kT2 = 1700000060000;

INSTANTIATE_TEST_SUITE_P(
    Files, ShellHistoryParsing,
    testing::Values(
        ParseCase{"BashPlain",
                  HistoryFormat::Bash,
                  "ls -la\n\ncd /tmp\r\ngit status",
                  {{"ls -la", {}}, {"cd /tmp", {}}, {"git status", {}}}},
        ParseCase{"BashTimed",
                  HistoryFormat::Bash,
                  "#1700000000\nls\n#1700000060\nmake all\n",
                  {{"ls", kT1}, {"make all", kT2}}},
        ParseCase{"BashMultiLineEntry",
                  HistoryFormat::Bash,
                  "#1700000000\nfor f in *; do\n  echo $f\ndone\n#1700000060\npwd\n",
                  {{"for f in *; do\n  echo $f\ndone", kT1}, {"pwd", kT2}}},
        ParseCase{"BashCommentIsNoTime",
                  HistoryFormat::Bash,
                  "# a note\n#12ab\nls\n",
                  {{"# a note", {}}, {"#12ab", {}}, {"ls", {}}}},
        ParseCase{"BashUntimedThenTimed", HistoryFormat::Bash, "old\n#1700000000\nnew\n", {{"old", {}}, {"new", kT1}}},
        ParseCase{"ZshExtended",
                  HistoryFormat::Zsh,
                  ": 1700000000:0;ls -la\n: 1700000060:12;make; make install\n",
                  {{"ls -la", kT1}, {"make; make install", kT2}}},
        ParseCase{"ZshPlain", HistoryFormat::Zsh, "ls\n: not a time\n", {{"ls", {}}, {": not a time", {}}}},
        ParseCase{"ZshMultiLine",
                  HistoryFormat::Zsh,
                  ": 1700000000:0;for f in *; do\\\necho $f\\\ndone\n: 1700000060:0;pwd\n",
                  {{"for f in *; do\necho $f\ndone", kT1}, {"pwd", kT2}}},
        // zsh writes bytes 0x83 to 0xA2 as 0x83 and the byte XOR 32: "à" is C3 A0.
        ParseCase{"ZshMetafied", HistoryFormat::Zsh, ": 1700000000:0;echo \xc3\x83\x80\n", {{"echo \xc3\xa0", kT1}}},
        ParseCase{
            "Fish",
            HistoryFormat::Fish,
            "- cmd: ls -la\n  when: 1700000000\n- cmd: echo a\\nb \\\\n\n  when: 1700000060\n  paths:\n    - b\n- cmd: pwd\n",
            {{"ls -la", kT1}, {"echo a\nb \\n", kT2}, {"pwd", {}}}},
        ParseCase{"Empty", HistoryFormat::Fish, "", {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SecretLineFilter, LeavesOutCommandsThatCarryPasswordsOrTokens)
{
    for (const char *line : {
             "mysql -uroot -pS3cret db",
             "mysqldump --password=hunter2 shop",
             "curl -H 'Authorization: Bearer abc' https://api.example.com",
             "curl -u admin:hunter2 https://example.com",
             "git clone https://bob:hunter2@git.example.com/repo.git",
             "export GITHUB_TOKEN=ghp_aBcDeFgHiJkLmNoPqRsTuVwXyZ0123456789",
             "echo ghp_aBcDeFgHiJkLmNoPqRsTuVwXyZ0123456789",
             "aws configure set aws_access_key_id AKIAIOSFODNN7EXAMPLE",
             "sshpass -p hunter2 ssh host",
             "PGPASSWORD=x psql",
             "deploy --token abc",
             "app --api-key=123",
             "vault write secret=1",
         })
        EXPECT_TRUE(SecretLineFilter::looksSecret(line)) << line;
    for (const char *line : {
             "ls -la",
             "mysql -u root -p db",
             "ssh -p 2222 host",
             "git push origin main",
             "curl https://example.com/a:b",
             "grep -r AKIA src",
             "cat ~/.ssh/config",
             "task-runner --verbose",
             "passwd",
         })
        EXPECT_FALSE(SecretLineFilter::looksSecret(line)) << line;
}

TEST(ShellHistoryCollector, KeepsFileOrderCountsWhatItLeavesOutAndNamesTheFiles)
{
    const auto &sources = ShellHistoryCollector::sources();
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0].file, "~/.bash_history");
    EXPECT_EQ(sources[3].file, "~/.local/share/fish/fish_history");

    ShellHistoryCollector collector;
    collector.add(sources[0], "ls\nmysql -pX\npwd\n");
    collector.add(sources[3], "- cmd: export TOKEN=1\n  when: 1700000000\n- cmd: make\n  when: 1700000060\n");
    ASSERT_EQ(collector.items().size(), 3u);
    EXPECT_EQ(collector.items()[0].text, "ls");
    EXPECT_EQ(collector.items()[1].text, "pwd");
    EXPECT_EQ(collector.items()[2], (HistoryEntry{"make", kT2}));
    EXPECT_EQ(collector.leftOut(), 2u);
    EXPECT_EQ(collector.files(), (std::vector<std::string>{"~/.bash_history", "~/.local/share/fish/fish_history"}));
}

} // namespace
