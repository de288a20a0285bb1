#include "FrameReader.h"

#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

namespace zelvik::term {
namespace {

struct WidthCase {
    const char *name;
    std::string input;
    int cursorCol;
    std::vector<std::pair<int, std::string>> cells; // column, text
};

class WidthCases : public ::testing::TestWithParam<WidthCase> { };

TEST_P(WidthCases, PlaceCharacters)
{
    const WidthCase &c = GetParam();
    Emulator e(10, 3, 10);
    e.feed(c.input);
    EXPECT_EQ(e.screen().cursor().col, c.cursorCol);
    for (const auto &[col, text] : c.cells) EXPECT_EQ(e.cellText(col, 0), text) << "column " << col;
}

const WidthCase kWidthCases[] = {
    {"cjk is wide",
     "\xe4\xb8\xad"
     "a",
     3,
     {{0, "\xe4\xb8\xad"}, {1, ""}, {2, "a"}}},
    {"emoji is wide", "\xf0\x9f\x98\x80!", 3, {{0, "\xf0\x9f\x98\x80"}, {2, "!"}}},
    {"combining acute joins", "e\xcc\x81x", 2, {{0, "e\xcc\x81"}, {1, "x"}}},
    {"two combining marks",
     "a\xcc\x81\xcc\xa3"
     "b",
     2,
     {{0, "a\xcc\x81\xcc\xa3"}, {1, "b"}}},
    {"zwj family is one cell",
     "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7.",
     3,
     {{0, "\xf0\x9f\x91\xa8\xe2\x80\x8d\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7"}, {2, "."}}},
    {"skin tone joins", "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd", 2, {{0, "\xf0\x9f\x91\x8d\xf0\x9f\x8f\xbd"}}},
    // A flag takes the two columns a shell counts for it (one per indicator).
    {"flag pair keeps a cell per indicator",
     "\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa!",
     3,
     {{0, "\xf0\x9f\x87\xa9"}, {1, "\xf0\x9f\x87\xaa"}, {2, "!"}}},
    {"variation selector joins", "\xe2\x9d\xa4\xef\xb8\x8f", 1, {{0, "\xe2\x9d\xa4\xef\xb8\x8f"}}},
    {"combining after move does not join", "a\x1b[C\xcc\x81", 2, {{0, "a"}}},
    {"wide char at the edge wraps", "123456789\xe4\xb8\xad", 2, {{8, "9"}, {9, ""}}},
    {"overwriting half of wide clears it", "\xe4\xb8\xad\x1b[2Gx", 2, {{0, ""}, {1, "x"}}},
};

INSTANTIATE_TEST_SUITE_P(Unicode, WidthCases, ::testing::ValuesIn(kWidthCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(Unicode, WideCharsReachFramesWithTheirWidth)
{
    Emulator e(10, 2, 10);
    e.feed("\xe4\xb8\xad"
           "e\xcc\x81\xc3\xa9");
    std::vector<uint8_t> bytes;
    e.fullFrame(bytes);
    const auto f = test::DecodedFrame::decode(bytes);
    const auto &runs = f.changedRows.at(0);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].cells.size(), 3u);
    EXPECT_EQ(runs[0].cells[0].width, 2);
    EXPECT_EQ(runs[0].cells[1].col, 2);
    EXPECT_EQ(runs[0].cells[1].text, "e\xcc\x81");
    EXPECT_EQ(runs[0].cells[2].text, "\xc3\xa9"); // sent as the one byte 0xE9
    EXPECT_EQ(test::textOfRuns(runs, 10), e.rowText(0));
}

TEST(Unicode, WideCharAtEdgeMarksSoftWrap)
{
    Emulator e(5, 3, 10);
    e.feed("abcd\xe4\xb8\xad");
    EXPECT_EQ(e.rowText(0), "abcd");
    EXPECT_EQ(e.rowText(1), "\xe4\xb8\xad");
    e.resize(6, 3);
    EXPECT_EQ(e.rowText(0), "abcd\xe4\xb8\xad");
}

} // namespace
} // namespace zelvik::term
