#include "FrameReader.h"

#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

#include <random>

namespace zelvik::term {
namespace {

using test::DecodedFrame;
using test::FrameMirror;

DecodedFrame take(Emulator &e)
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(e.takeFrame(bytes));
    return DecodedFrame::decode(bytes);
}

DecodedFrame full(Emulator &e)
{
    std::vector<uint8_t> bytes;
    e.fullFrame(bytes);
    return DecodedFrame::decode(bytes);
}

TEST(Frames, FullFrameCarriesEveryRowAndHeader)
{
    Emulator e(12, 4, 100);
    e.feed("\x1b[?1h\x1b[?2004hhi\r\nthere\x1b[5 q");
    const auto f = full(e);
    EXPECT_EQ(f.kind, 1);
    EXPECT_EQ(f.cols, 12);
    EXPECT_EQ(f.rows, 4);
    EXPECT_EQ(f.cursorRow, 1);
    EXPECT_EQ(f.cursorCol, 5);
    EXPECT_EQ(f.cursorStyle, 2);
    EXPECT_EQ(f.modes, frameMode::kAppCursor | frameMode::kBracketedPaste | frameMode::kCursorVisible);
    EXPECT_EQ(f.rowOrder, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(test::textOfRuns(f.changedRows.at(0), 12), "hi");
    EXPECT_TRUE(f.changedRows.at(3).empty());
    EXPECT_FALSE(f.aboveRow.has_value());
    EXPECT_NE(f.seq, 0u);
}

TEST(Frames, SequenceRisesAndNothingChangedSendsNothing)
{
    Emulator e(10, 3, 10);
    const auto a = take(e);
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(e.takeFrame(bytes));
    e.feed("x");
    const auto b = take(e);
    EXPECT_EQ(b.seq, a.seq + 1);
    e.feed("\x1b[5n"); // a query changes nothing on screen
    EXPECT_FALSE(e.takeFrame(bytes));
    const auto c = full(e);
    EXPECT_EQ(c.seq, b.seq + 1);
}

TEST(Frames, OnlyChangedRowsAreSent)
{
    Emulator e(10, 5, 10);
    e.feed("a\r\nb\r\nc");
    take(e);
    e.feed("\x1b[2;1Hz");
    const auto f = take(e);
    EXPECT_EQ(f.kind, 0);
    EXPECT_EQ(f.rowOrder, (std::vector<int>{1}));
    EXPECT_EQ(test::textOfRuns(f.changedRows.at(1), 10), "z");
}

TEST(Frames, ScrollFrameCarriesShiftNewRowsAndTheRowAbove)
{
    Emulator e(10, 5, 100);
    e.feed("a\r\nb\r\nc\r\nd\r\ne");
    take(e);
    e.feed("\r\nX\r\nY");
    const auto f = take(e);
    EXPECT_EQ(f.kind, 2);
    EXPECT_EQ(f.scrolled, -2);
    EXPECT_EQ(f.rowOrder, (std::vector<int>{3, 4}));
    ASSERT_TRUE(f.aboveRow.has_value());
    EXPECT_EQ(test::textOfRuns(*f.aboveRow, 10), "b");
    EXPECT_EQ(f.scrollback, 2u);
}

TEST(Frames, ResizeGivesFullFrame)
{
    Emulator e(10, 5, 100);
    e.feed("hello");
    take(e);
    e.resize(20, 6);
    const auto f = take(e);
    EXPECT_EQ(f.kind, 1);
    EXPECT_EQ(f.cols, 20);
    EXPECT_EQ(f.rowOrder.size(), 6u);
}

TEST(Frames, ScrollingTheViewSendsShiftAndScrollOffset)
{
    Emulator e(10, 4, 100);
    for (int i = 0; i < 10; ++i) e.feed("r" + std::to_string(i) + "\r\n");
    take(e);
    ASSERT_TRUE(e.scrollView(2));
    const auto f = take(e);
    EXPECT_EQ(f.kind, 2);
    EXPECT_EQ(f.scrolled, 2);
    EXPECT_EQ(f.scrollOffset, 2u);
    EXPECT_EQ(f.rowOrder, (std::vector<int>{0, 1}));
    EXPECT_EQ(test::textOfRuns(f.changedRows.at(0), 10), "r5");
    ASSERT_TRUE(f.aboveRow.has_value());
    EXPECT_EQ(test::textOfRuns(*f.aboveRow, 10), "r4");
    EXPECT_EQ(f.cursorRow, -1); // the cursor's row is below the view
}

TEST(Frames, SelectionIsMarkedInRuns)
{
    Emulator e(10, 3, 10);
    e.feed("hello world");
    take(e);
    e.selectStart(0, 0, false, Selection::Mode::Character);
    e.selectUpdate(4, 0, true);
    const auto f = take(e);
    const auto &runs = f.changedRows.at(0);
    ASSERT_GE(runs.size(), 2u);
    EXPECT_EQ(runs[0].attrs & attr::kSelected, attr::kSelected);
    EXPECT_EQ(runs[0].cells.size(), 5u);
    EXPECT_EQ(runs[1].attrs & attr::kSelected, 0);
    EXPECT_EQ(e.selectionText(), "hello");
}

TEST(Frames, ReverseVideoInvertsEveryCell)
{
    Emulator e(4, 2, 10);
    e.feed("a\x1b[7mb\x1b[m\x1b[?5h");
    const auto f = take(e);
    EXPECT_EQ(f.kind, 1);
    const auto &runs = f.changedRows.at(0);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].attrs, attr::kInverse);
    EXPECT_EQ(runs[1].attrs, 0);
    EXPECT_EQ(runs[2].attrs, attr::kInverse);
    EXPECT_EQ(runs[2].cells.size(), 2u);
    EXPECT_EQ(f.changedRows.at(1).size(), 1u);
}

TEST(Frames, SynchronizedOutputHoldsFrames)
{
    uint64_t clock = 1000;
    Emulator e(10, 3, 10);
    e.setClock([&] { return clock; });
    take(e);
    std::vector<uint8_t> bytes;
    e.feed("\x1b[?2026hpart");
    EXPECT_FALSE(e.takeFrame(bytes));
    e.feed(" two\x1b[?2026l");
    EXPECT_EQ(test::textOfRuns(take(e).changedRows.at(0), 10), "part two");
    e.feed("\x1b[?2026hstuck");
    clock += 999;
    EXPECT_FALSE(e.takeFrame(bytes));
    clock += 2;
    EXPECT_TRUE(e.takeFrame(bytes)); // a program that never ends its update is not obeyed for ever
    std::vector<uint8_t> redraw;
    e.fullFrame(redraw);
    EXPECT_FALSE(redraw.empty());
}

TEST(Frames, MirrorBuiltFromFramesMatchesTheScreen)
{
    // Random work on a terminal, a frame taken after each piece; a screen kept only from
    // the frames must read like the emulator's view every time.
    std::mt19937 rng(7);
    Emulator e(17, 6, 40);
    FrameMirror mirror;
    const std::vector<std::string> pieces = {
        "hello ",
        "\r\n",
        "\x1b[2J",
        "\x1b[H",
        "wrapping text that goes on and on ",
        "\x1b[3;5r",
        "\x1b[r",
        "\x1bM",
        "\x1b[2L",
        "\x1b[M",
        "\x1b[31mred\x1b[m",
        "\xe4\xb8\xad\xe6\x96\x87",
        "\x1b[5G\x1b[K",
        "\x1b[S",
        "\x1b[T",
        "\x1b[?1049h",
        "\x1b[?1049l",
        "\x1b[7mrev\x1b[m",
        "\x1b[4@",
        "\x1b[3P",
        "\x1b[12;4H",
        "\n\n\n",
    };
    std::string log;
    for (int step = 0; step < 2000; ++step) {
        const int what = std::uniform_int_distribution<int>(0, 99)(rng);
        log += "|" + std::to_string(what);
        if (what < 80) {
            const auto &piece = pieces[std::uniform_int_distribution<size_t>(0, pieces.size() - 1)(rng)];
            log += ":" + piece;
            e.feed(piece);
        } else if (what < 88) {
            e.scrollView(std::uniform_int_distribution<int>(-8, 8)(rng));
        } else if (what < 92) {
            e.selectStart(std::uniform_int_distribution<int>(0, 16)(rng), std::uniform_int_distribution<int>(0, 5)(rng),
                          false, Selection::Mode::Character);
            e.selectUpdate(std::uniform_int_distribution<int>(0, 16)(rng),
                           std::uniform_int_distribution<int>(0, 5)(rng), true);
        } else if (what < 94) {
            e.selectClear();
        } else if (what < 96) {
            e.resize(std::uniform_int_distribution<int>(8, 24)(rng), std::uniform_int_distribution<int>(3, 8)(rng));
        } else {
            e.feed("\x1b[?5" + std::string(what % 2 ? "h" : "l"));
        }
        std::vector<uint8_t> bytes;
        if (!e.takeFrame(bytes)) continue;
        log += "|F";
        const auto f = DecodedFrame::decode(bytes);
        ASSERT_GT(f.seq, mirror.seq);
        mirror.apply(f);
        ASSERT_EQ(mirror.rows, e.rows());
        for (int r = 0; r < e.rows(); ++r)
            ASSERT_EQ(mirror.rowText(r), e.rowText(r))
                << "step " << step << " row " << r << " kind " << f.kind << " after "
                << log.substr(log.size() > 300 ? log.size() - 300 : 0);
    }
}

TEST(Frames, DecoderEdgeCasesOfTheFormat)
{
    // The tail is optional piece by piece: a frame may end right after its rows.
    Emulator e(4, 1, 10);
    std::vector<uint8_t> bytes;
    e.fullFrame(bytes);
    const auto whole = DecodedFrame::decode(bytes);
    bytes.resize(bytes.size() - 4);
    EXPECT_EQ(DecodedFrame::decode(bytes).seq, 0u);
    EXPECT_NE(whole.seq, 0u);
    bytes.resize(20);
    EXPECT_THROW(DecodedFrame::decode(bytes), std::out_of_range);
}

} // namespace
} // namespace zelvik::term
