#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

namespace zelvik::term {
namespace {

std::vector<std::string> allText(Emulator &e)
{
    std::vector<std::string> out;
    const int back = static_cast<int>(e.scrollbackCount());
    e.scrollView(back);
    std::vector<std::string> lines;
    for (int r = 0; r < e.rows(); ++r) lines.push_back(e.rowText(r));
    // Read the history page by page from the top.
    for (int offset = back; offset > 0;) {
        const int step = std::min(offset, e.rows());
        e.scrollView(-step);
        offset -= step;
        for (int r = e.rows() - step; r < e.rows(); ++r) lines.push_back(e.rowText(r));
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

struct ReflowCase {
    const char *name;
    int cols, rows;
    std::string input;
    int newCols, newRows;
    std::vector<std::string> lines; // history then screen, trailing empty rows dropped
    int cursorRow, cursorCol;
};

class ReflowCases : public ::testing::TestWithParam<ReflowCase> { };

TEST_P(ReflowCases, RewrapSoftLines)
{
    const ReflowCase &c = GetParam();
    Emulator e(c.cols, c.rows, 100);
    e.feed(c.input);
    e.resize(c.newCols, c.newRows);
    EXPECT_EQ(e.screen().cursor().row, c.cursorRow);
    EXPECT_EQ(e.screen().cursor().col, c.cursorCol);
    EXPECT_EQ(allText(e), c.lines);
}

const ReflowCase kReflowCases[] = {
    {"narrower wraps", 10, 4, "abcdefghij\r\nxy", 5, 4, {"abcde", "fghij", "xy"}, 2, 2},
    {"wider joins soft wraps", 5, 4, "abcdefghij\r\nxy", 10, 4, {"abcdefghij", "xy"}, 1, 2},
    {"hard breaks stay", 10, 4, "abc\r\ndef", 2, 6, {"ab", "c", "de", "f"}, 3, 1},
    {"cursor after text keeps distance", 10, 3, "$ \r\n", 4, 3, {"$"}, 1, 0},
    {"shrinking rows pushes into history", 10, 4, "1\r\n2\r\n3\r\n4", 10, 2, {"1", "2", "3", "4"}, 1, 1},
    {"growing rows pulls history back", 10, 2, "1\r\n2\r\n3\r\n4", 10, 4, {"1", "2", "3", "4"}, 3, 1},
    {"wide chars do not split", 4, 3, "ab\xe4\xb8\xad\xe4\xb8\xad", 3, 3, {"ab", "\xe4\xb8\xad", "\xe4\xb8\xad"}, 2, 2},
    {"combining marks travel",
     4,
     3,
     "abce\xcc\x81"
     "f",
     3,
     3,
     {"abc",
      "e\xcc\x81"
      "f"},
     1,
     2},
    {"wrapped row emptied by el 1 keeps its width",
     10,
     4,
     "0123456789abc\x1b[1;10H\x1b[1K",
     5,
     4,
     {"", "", "abc"},
     1,
     4},
    {"wide char pushed to the next row joins without a gap", 4, 3, "abc\xe4\xb8\xad", 6, 3, {"abc\xe4\xb8\xad"}, 0, 5},
};

INSTANTIATE_TEST_SUITE_P(Reflow, ReflowCases, ::testing::ValuesIn(kReflowCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(Reflow, RoundTripKeepsText)
{
    Emulator e(30, 5, 100);
    for (int i = 0; i < 20; ++i) e.feed("line " + std::to_string(i) + " with some longer text here\r\n");
    const auto before = allText(e);
    e.resize(7, 5);
    e.resize(30, 5);
    EXPECT_EQ(allText(e), before);
}

TEST(Reflow, CombiningMarksInTheHistoryTravel)
{
    Emulator e(4, 2, 10);
    e.feed("e\xcc\x81xyz\r\n1\r\n2\r\n3");
    ASSERT_EQ(e.scrollbackCount(), 2u);
    e.resize(3, 2);
    const auto lines = allText(e);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "e\xcc\x81xy");
    EXPECT_EQ(lines[1], "z");
}

TEST(Reflow, AltScreenIsCutNotReflowed)
{
    Emulator e(10, 3, 100);
    e.feed("main text that wraps");
    e.feed("\x1b[?1049h\x1b[Haltscreen!");
    e.resize(5, 3);
    EXPECT_EQ(e.rowText(0), "altsc");
    e.feed("\x1b[?1049l");
    EXPECT_EQ(e.rowText(0), "text");
    EXPECT_EQ(e.rowText(2), "wraps");
}

// A phone turned to landscape and back with a full-screen program open: the main screen's
// wrapped lines join and wrap again under the alternate screen, and the cursor that leaving the
// alternate screen gives back follows them, so the prompt comes back under its own output.
TEST(Reflow, TheCursorSavedForTheAltScreenFollowsTheReflow)
{
    struct Turn {
        const char *name;
        std::vector<std::pair<int, int>> sizes; // columns, rows
    } const turns[] = {
        {"landscape and back", {{100, 18}, {59, 45}}},
        {"wider only and back", {{100, 45}, {59, 45}}},
        {"narrower and back", {{30, 45}, {59, 45}}},
    };
    for (const Turn &turn : turns) {
        SCOPED_TRACE(turn.name);
        Emulator e(59, 45, 1000);
        // Enough above the prompt that the landscape screen holds only its last rows.
        for (int i = 0; i < 20; ++i) e.feed("output " + std::to_string(i) + "\r\n");
        for (int i = 0; i < 4; ++i) e.feed("banner line " + std::to_string(i) + std::string(60, '=') + "\r\n");
        e.feed(std::string(150, 'A') + "|" + std::string(150, 'B') + "|END\r\n$ vim notes.txt\r\n");
        const int promptRow = e.screen().cursor().row;
        ASSERT_GT(promptRow, 18);
        e.feed("\x1b[?1049h\x1b[H\x1b[2Jvim");
        for (const auto &[cols, rows] : turn.sizes) e.resize(cols, rows);
        e.feed("\x1b[?1049l$ echo marker");
        EXPECT_EQ(e.screen().cursor().row, promptRow);
        EXPECT_EQ(e.rowText(promptRow), "$ echo marker");
        EXPECT_EQ(e.rowText(promptRow - 1), "$ vim notes.txt");
    }
}

} // namespace
} // namespace zelvik::term
