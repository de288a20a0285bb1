#include "zelvik/protect/ShellLine.h"

#include <gtest/gtest.h>

namespace zelvik::protect {
namespace {

std::vector<std::string> words(const ShellCommand &c)
{
    std::vector<std::string> out;
    for (const ShellWord &w : c.words) out.push_back(w.text);
    return out;
}

TEST(ShellLineTest, QuotesAndEscapesMakeOneWord)
{
    const ShellLine l = ShellLine::parse(R"(echo 'a b' "c \"d\" $HOME" e\ f $'g\x41' "")");
    ASSERT_EQ(l.commands.size(), 1u);
    EXPECT_EQ(words(l.commands[0]), (std::vector<std::string>{"echo", "a b", "c \"d\" $HOME", "e f", "gA", ""}));
    EXPECT_TRUE(l.commands[0].words[2].expands);
    EXPECT_FALSE(l.commands[0].words[1].expands);
    EXPECT_TRUE(l.complete);
}

TEST(ShellLineTest, OperatorsSplitCommands)
{
    const ShellLine l = ShellLine::parse("a | b && c || d; e & f |& g\nh");
    ASSERT_EQ(l.commands.size(), 8u);
    const char *joins[] = {"", "|", "&&", "||", ";", "&", "|", ";"};
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(l.commands[i].joinedBy, joins[i]) << i;
}

TEST(ShellLineTest, OperatorsInsideQuotesDoNotSplit)
{
    const ShellLine l = ShellLine::parse("echo 'a; b | c' \"d && e\" # f; g");
    ASSERT_EQ(l.commands.size(), 1u);
    EXPECT_EQ(words(l.commands[0]), (std::vector<std::string>{"echo", "a; b | c", "d && e"}));
}

TEST(ShellLineTest, Redirections)
{
    const ShellLine l = ShellLine::parse("cmd >out 2>&1 >>log <in &>all 3> three");
    ASSERT_EQ(l.commands.size(), 1u);
    EXPECT_EQ(words(l.commands[0]), (std::vector<std::string>{"cmd"}));
    const auto &r = l.commands[0].redirects;
    ASSERT_EQ(r.size(), 6u);
    EXPECT_EQ(r[0].op, ">");
    EXPECT_EQ(r[0].target.text, "out");
    EXPECT_EQ(r[1].op, ">&");
    EXPECT_EQ(r[1].target.text, "1");
    EXPECT_EQ(r[2].op, ">>");
    EXPECT_EQ(r[3].op, "<");
    EXPECT_EQ(r[4].op, "&>");
    EXPECT_EQ(r[5].target.text, "three");
}

TEST(ShellLineTest, SubstitutionsAreKeptAsLines)
{
    const ShellLine l = ShellLine::parse("echo $(date; id) `uname -a` \"$(pwd)\" <(ls) $((1+2))");
    EXPECT_EQ(l.substitutions, (std::vector<std::string>{"date; id", "uname -a", "pwd", "ls"}));
}

TEST(ShellLineTest, HereDocumentBodiesAreNotCommands)
{
    const ShellLine l = ShellLine::parse("cat <<-END > f\n\trm -rf /\n\tEND\necho done");
    ASSERT_EQ(l.commands.size(), 2u);
    EXPECT_EQ(words(l.commands[1]), (std::vector<std::string>{"echo", "done"}));
    EXPECT_TRUE(l.substitutions.empty());
}

TEST(ShellLineTest, UnclosedTextIsReadToTheEnd)
{
    EXPECT_FALSE(ShellLine::parse("echo 'abc").complete);
    EXPECT_FALSE(ShellLine::parse("echo \"abc").complete);
    EXPECT_FALSE(ShellLine::parse("echo $(abc").complete);
    EXPECT_EQ(words(ShellLine::parse("echo \"a b").commands[0]), (std::vector<std::string>{"echo", "a b"}));
}

} // namespace
} // namespace zelvik::protect
