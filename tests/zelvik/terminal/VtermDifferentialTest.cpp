// libvterm serves here only as an oracle: generated streams of what both emulators support
// (cursor motion, erasing, scrolling regions, basic SGR) must leave the same screen.
#include "zelvik/terminal/Emulator.h"

#include <vterm.h>

#include <gtest/gtest.h>

#include <random>

namespace zelvik::term {
namespace {

constexpr int kCols = 23;
constexpr int kRows = 7;

std::string generate(std::mt19937 &rng, int length)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    std::string s;
    bool region = false;
    while (static_cast<int>(s.size()) < length) {
        switch (pick(0, 16)) {
        case 0:
        case 1:
        case 2: {
            const int n = pick(1, 12);
            for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(pick(0x21, 0x7E)));
            break;
        }
        case 3:
            s += "\r\n";
            break;
        case 4:
            s += "\x1b[" + std::to_string(pick(1, kRows + 1)) + ";" + std::to_string(pick(1, kCols + 2)) + "H";
            break;
        case 5:
            // Vertical steps are left out: DEC stops them at the margins of a scrolling
            // region, libvterm does not.
            s += "\x1b[" + std::to_string(pick(0, 4)) + "CD"[pick(0, 1)];
            break;
        // Erasing and editing are followed by a carriage return: xterm ends a pending wrap
        // there, libvterm keeps it, and the stream must not depend on that.
        case 6:
            s += "\x1b[" + std::to_string(pick(0, 2)) + "J\r";
            break;
        case 7:
            s += "\x1b[" + std::to_string(pick(0, 2)) + "K\r";
            break;
        case 8: {
            const int top = pick(1, kRows - 1);
            s += "\x1b[" + std::to_string(top) + ";" + std::to_string(pick(top + 1, kRows)) + "r";
            region = true;
            break;
        }
        case 9:
            s += "\x1b[r";
            region = false;
            break;
        case 10: {
            static const char *const kSgr[] = {"0",  "1",  "4",  "7",  "22", "24", "27",   "31",
                                               "32", "37", "39", "41", "44", "49", "1;33", "0;7;36"};
            s += std::string("\x1b[") + kSgr[pick(0, 15)] + "m";
            break;
        }
        case 11:
            s += "\n";
            break;
        case 12:
            s += "\r";
            break;
        case 13:
            s += "\x1bM";
            break;
        case 14:
            s += "\x1b"
                 "D";
            break;
        case 15:
            // IL and DL are left out (DEC resets the column there, libvterm does not), and
            // ICH and DCH are sent only without a scrolling region, which libvterm lets stop
            // them.
            s += "\x1b[" + std::to_string(pick(1, 3)) + (region ? 'X' : "@PX"[pick(0, 2)]) + "\r";
            break;
        default:
            s += " ";
            break;
        }
    }
    return s;
}

uint32_t colourOf(const VTermColor &c, bool foreground)
{
    if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return 0;
    if (VTERM_COLOR_IS_INDEXED(&c)) return colour::indexed(c.indexed.idx);
    return colour::rgb(c.rgb.red, c.rgb.green, c.rgb.blue);
}

TEST(VtermDifferential, GeneratedStreamsLeaveTheSameScreen)
{
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        const std::string stream = generate(rng, 400);
        Emulator ours(kCols, kRows, 0);
        ours.feed(stream);

        VTerm *vt = vterm_new(kRows, kCols);
        vterm_set_utf8(vt, 1);
        VTermScreen *vs = vterm_obtain_screen(vt);
        vterm_screen_reset(vs, 1);
        vterm_input_write(vt, stream.data(), stream.size());
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(vt), &cursor);

        ASSERT_EQ(ours.screen().cursor().row, cursor.row) << "round " << round;
        ASSERT_EQ(ours.screen().cursor().col, cursor.col) << "round " << round;
        for (int r = 0; r < kRows; ++r) {
            for (int c = 0; c < kCols; ++c) {
                VTermScreenCell theirs;
                vterm_screen_get_cell(vs, VTermPos{r, c}, &theirs);
                const Cell mine = ours.cellAt(c, r);
                const uint32_t theirChar = theirs.chars[0] == ' ' ? 0 : theirs.chars[0];
                const uint32_t myChar = mine.codepoint() == ' ' ? 0 : mine.codepoint();
                ASSERT_EQ(myChar, theirChar) << "round " << round << " at " << r << "," << c;
                ASSERT_EQ(mine.bg, colourOf(theirs.bg, false)) << "round " << round << " at " << r << "," << c;
                // Erased cells take only the background (xterm's colour erase); libvterm keeps
                // the whole pen there, so the rest is compared where text stands.
                if (myChar == 0) continue;
                ASSERT_EQ((mine.attrs & attr::kBold) != 0, theirs.attrs.bold != 0)
                    << "round " << round << " at " << r << "," << c;
                ASSERT_EQ((mine.attrs & attr::kUnderline) != 0, theirs.attrs.underline != 0) << "round " << round;
                ASSERT_EQ((mine.attrs & attr::kInverse) != 0, theirs.attrs.reverse != 0) << "round " << round;
                ASSERT_EQ(mine.fg, colourOf(theirs.fg, true)) << "round " << round << " at " << r << "," << c;
            }
        }
        vterm_free(vt);
    }
}

} // namespace
} // namespace zelvik::term
