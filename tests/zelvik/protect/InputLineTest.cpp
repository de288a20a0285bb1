#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

namespace zelvik::term {
namespace {

constexpr const char *kA = "\x1b]133;A\x07";
constexpr const char *kB = "\x1b]133;B\x07";
constexpr const char *kC = "\x1b]133;C\x07";

TEST(InputLineTest, WithoutShellIntegrationTheWholeRowWithItsPrompt)
{
    Emulator e(40, 5, 100);
    e.feed("motd\r\nuser@web:~$ rm -rf /tmp/x");
    const auto line = e.inputLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "user@web:~$ rm -rf /tmp/x");
    EXPECT_FALSE(line->exact);
}

TEST(InputLineTest, SoftWrappedRowsAreOneLine)
{
    Emulator e(10, 5, 100);
    e.feed("$ echo 0123456789abc");
    const auto line = e.inputLine();
    ASSERT_TRUE(line);
    EXPECT_EQ(line->text, "$ echo 0123456789abc");
}

TEST(InputLineTest, PromptMarksGiveTheCommandAlone)
{
    Emulator e(40, 5, 100);
    e.feed(std::string(kA) + "user@web:~$ " + kB);
    auto line = e.inputLine();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->exact);
    EXPECT_EQ(line->text, "");
    e.feed("systemctl stop sshd");
    line = e.inputLine();
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->exact);
    EXPECT_EQ(line->text, "systemctl stop sshd");
    // Once the command runs the cursor is in its output: back to the whole row.
    e.feed(std::string("\r\n") + kC + "mysql> DROP TABLE x");
    line = e.inputLine();
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->exact);
    EXPECT_EQ(line->text, "mysql> DROP TABLE x");
}

TEST(InputLineTest, NoneOnTheAlternateScreen)
{
    Emulator e(40, 5, 100);
    e.feed("$ vim\r\n\x1b[?1049h~");
    EXPECT_FALSE(e.inputLine());
    e.feed("\x1b[?1049l");
    EXPECT_TRUE(e.inputLine());
}

} // namespace
} // namespace zelvik::term
