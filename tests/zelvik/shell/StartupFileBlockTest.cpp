#include "zelvik/shell/StartupFileBlock.h"

#include <gtest/gtest.h>

namespace {

using zelvik::shell::StartupFileBlock;
using Removal = StartupFileBlock::Removal;

const std::string kBlock = "# >>> Quorvane shell integration >>>\nmarks\n# <<< Quorvane shell integration <<<\n";

TEST(StartupFileBlock, AppendixStartsOnALineOfItsOwn)
{
    EXPECT_EQ(StartupFileBlock::appendix("", kBlock), kBlock);
    EXPECT_EQ(StartupFileBlock::appendix("alias l=ls\n", kBlock), kBlock);
    EXPECT_EQ(StartupFileBlock::appendix("alias l=ls", kBlock), "\n" + kBlock);
    EXPECT_FALSE(StartupFileBlock::contains("alias l=ls\n"));
    EXPECT_TRUE(StartupFileBlock::contains("alias l=ls\n" + kBlock));
}

struct RemovalCase {
    const char *name;
    std::string before;
    Removal outcome;
    std::string after; // for Removed; otherwise the text is left as it was
};

class StartupFileBlockRemoval : public testing::TestWithParam<RemovalCase> { };

TEST_P(StartupFileBlockRemoval, TakesOutExactlyTheMarkedLines)
{
    const auto &c = GetParam();
    const auto result = StartupFileBlock::remove(c.before);
    EXPECT_EQ(result.outcome, c.outcome);
    EXPECT_EQ(result.text, c.outcome == Removal::Removed ? c.after : c.before);
    // What an install added, a removal takes away again, byte for byte.
    if (c.outcome == Removal::NotThere) {
        const std::string installed = c.before + StartupFileBlock::appendix(c.before, kBlock);
        const auto undone = StartupFileBlock::remove(installed);
        EXPECT_EQ(undone.outcome, Removal::Removed);
        EXPECT_EQ(undone.text, c.before.empty() || c.before.back() == '\n' ? c.before : c.before + "\n");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StartupFileBlockRemoval,
    testing::Values(
        RemovalCase{"AtTheEnd", "a\nb\n" + kBlock, Removal::Removed, "a\nb\n"},
        RemovalCase{"InTheMiddle", "a\n\n" + kBlock + "\nb", Removal::Removed, "a\n\n\nb"},
        RemovalCase{"Twice", kBlock + "x\n" + kBlock, Removal::Removed, "x\n"},
        RemovalCase{"LastLineWithoutNewline", "a\n# >>> Quorvane x\ny\n# <<< Quorvane x", Removal::Removed, "a\n"},
        RemovalCase{"CarriageReturns", "a\r\n# >>> Quorvane\r\ny\r\n# <<< Quorvane\r\nb\r\n", Removal::Removed,
                    "a\r\nb\r\n"},
        RemovalCase{"IndentedMarkers", "  # >>> Quorvane\n  y\n\t# <<< Quorvane\n", Removal::Removed, ""},
        RemovalCase{"None", "alias l=ls\n", Removal::NotThere, ""}, RemovalCase{"Empty", "", Removal::NotThere, ""},
        RemovalCase{"NoNewlineAtEnd", "alias l=ls", Removal::NotThere, ""},
        RemovalCase{"MentionedOutsideAComment", "echo '>>> Quorvane'\n", Removal::NotThere, ""},
        RemovalCase{"StartWithoutEnd", "a\n# >>> Quorvane\nb\n", Removal::Unbalanced, ""},
        RemovalCase{"EndWithoutStart", "a\n# <<< Quorvane\nb\n", Removal::Unbalanced, ""},
        RemovalCase{"TwoStarts", "# >>> Quorvane\n# >>> Quorvane\n# <<< Quorvane\n", Removal::Unbalanced, ""}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
