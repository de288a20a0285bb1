// Keyframes for seeking: a copy of the emulator goes on exactly as the original (mid-sequence,
// on the alternate screen), and a part's screen reached through keyframes, back or forward, is
// the screen a replay from the start gives, while feeding far less than the whole part.

#include "zelvik/recording/ReplayScreen.h"
#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace replay_screen_test {

using zelvik::recording::Block;
using zelvik::recording::BlockKind;
using zelvik::recording::ReplayScreen;
using zelvik::term::Emulator;

std::vector<std::string> rowsOf(const Emulator &e)
{
    std::vector<std::string> rows;
    for (int r = 0; r < e.rows(); ++r) rows.push_back(e.rowText(r));
    return rows;
}

TEST(EmulatorCopy, GoesOnAsTheOriginalDoes)
{
    Emulator original(40, 8, 100);
    original.feed("first line\r\n\x1b[?1049hon the alternate\r\nabc\x1b[3");
    const auto copy = original.clone();
    // The rest of the colour sequence, then back to the main screen, on both.
    for (Emulator *e : {&original, copy.get()}) e->feed("1mred\x1b[0m\r\n\x1b[?1049lback\r\n");
    EXPECT_EQ(rowsOf(*copy), rowsOf(original));
    EXPECT_EQ(copy->rowText(0), "first line");
    EXPECT_EQ(copy->cellAt(0, 1).fg, original.cellAt(0, 1).fg);
    // The copy is its own: feeding the original leaves it alone.
    original.feed("only-the-original\r\n");
    EXPECT_NE(rowsOf(*copy), rowsOf(original));
}

class Replay : public testing::Test {
protected:
    void SetUp() override
    {
        uint64_t at = 0;
        for (int i = 0; i < 6000; ++i) {
            std::string text = "\x1b[3" + std::to_string(i % 7) + "mline " + std::to_string(i) + " " +
                std::string(400, char('a' + i % 26)) + "\x1b[0m\r\n";
            blocks.push_back({BlockKind::Output, at += 10, std::move(text)});
            if (i == 3000) blocks.push_back({BlockKind::Resize, at, std::string("\x64\x00\x1e\x00", 4)}); // 100 x 30
        }
    }
    std::vector<Block> blocks;
};

TEST_F(Replay, ASeekFromAKeyframeGivesTheScreenAReplayFromTheStartGives)
{
    ReplayScreen screen(blocks, 80, 24);
    screen.moveTo(blocks.back().atMs);
    const uint64_t whole = screen.fedBytes();
    EXPECT_GE(screen.keyframes(), 2u);

    for (const uint64_t position :
         {uint64_t(45'005), uint64_t(12'340), uint64_t(59'990), uint64_t(30'010), uint64_t(0)}) {
        const uint64_t before = screen.fedBytes();
        screen.moveTo(position);
        ReplayScreen fresh(blocks, 80, 24);
        fresh.moveTo(position);
        EXPECT_EQ(rowsOf(screen.emulator()), rowsOf(fresh.emulator())) << position;
        EXPECT_EQ(screen.cols(), fresh.cols()) << position;
        // From a keyframe: at most a keyframe's distance is fed again.
        EXPECT_LE(screen.fedBytes() - before, screen.keyframeEvery() + 1024) << position;
    }
    EXPECT_EQ(screen.fedBytes() - whole < whole, true);
}

} // namespace replay_screen_test
