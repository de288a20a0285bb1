#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

#include <random>

namespace zelvik::term {
namespace {

// Random and half-structured bytes: the emulator must neither crash nor grow without bound,
// and every frame it makes must be well formed (checked by the sanitizer build and by the
// frame size staying within what the grid can hold).
TEST(Fuzz, RandomBytesKeepTheEmulatorBounded)
{
    std::mt19937 rng(12345);
    const std::string fragments[] = {"\x1b[",
                                     "\x1b]",
                                     "\x1bP",
                                     "\x1b_",
                                     "\x07",
                                     "\x1b\\",
                                     ";",
                                     ":",
                                     "?",
                                     "0",
                                     "9",
                                     "38;2;",
                                     "\x1b]8;;http://x\x07",
                                     "\x1b]133;A\x07",
                                     "\x1b]133;C\x07",
                                     "\x1b]133;D;1\x07",
                                     "\x1b[?1049h",
                                     "\x1b[?1049l",
                                     "\xf0\x9f",
                                     "\xcc\x81",
                                     "\xe4\xb8\xad",
                                     "\r\n",
                                     "\x1b#8",
                                     "\x1b[3J",
                                     "\x1b[2;5r"};
    Emulator e(50, 12, 500);
    std::vector<uint8_t> frame;
    size_t peak = 0;
    for (int round = 0; round < 400; ++round) {
        std::string chunk;
        for (int i = 0; i < 2000; ++i) {
            if (rng() % 4 == 0) chunk += fragments[rng() % std::size(fragments)];
            else chunk.push_back(static_cast<char>(rng() & 0xFF));
        }
        e.feed(chunk);
        if (round % 3 == 0) e.scrollView(static_cast<int32_t>(rng() % 21) - 10);
        if (round % 50 == 0) e.resize(20 + rng() % 60, 5 + rng() % 20);
        if (e.takeFrame(frame)) {
            ASSERT_LT(frame.size(), 64u * 1024 * 1024);
        }
        if (round == 200) peak = e.memoryBytes();
    }
    // After warming up, memory stays near what the history limit allows.
    EXPECT_LT(e.memoryBytes(), std::max<size_t>(peak * 2, 16u << 20));
    EXPECT_LE(e.scrollbackCount(), 500u);
}

TEST(Fuzz, EndlessStringsAreCapped)
{
    Emulator e(20, 5, 10);
    std::string osc = "\x1b]2;";
    osc.append(1 << 20, 'x');
    for (int i = 0; i < 8; ++i) e.feed(osc); // 8 MiB without a terminator
    e.feed("\x07ok");
    EXPECT_LT(e.memoryBytes(), 16u << 20);
    EXPECT_EQ(e.rowText(0), "ok");
}

} // namespace
} // namespace zelvik::term
