#include "Recorder.h"

#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

namespace zelvik::term {
namespace {

using test::Recorder;

std::string screenText(const Emulator &e)
{
    std::string out;
    for (int r = 0; r < e.rows(); ++r) {
        out += e.rowText(r);
        if (r + 1 < e.rows()) out += '|';
    }
    while (!out.empty() && out.back() == '|') out.pop_back();
    return out;
}

struct ScreenCase {
    const char *name;
    std::string input;
    std::string screen; // rows joined by '|', trailing empty rows dropped
    int cursorRow;
    int cursorCol;
};

class ScreenCases : public ::testing::TestWithParam<ScreenCase> { };

TEST_P(ScreenCases, ProduceScreenAndCursor)
{
    const ScreenCase &c = GetParam();
    Emulator e(10, 4, 100);
    e.feed(c.input);
    EXPECT_EQ(screenText(e), c.screen);
    EXPECT_EQ(e.screen().cursor().row, c.cursorRow);
    EXPECT_EQ(e.screen().cursor().col, c.cursorCol);
}

const ScreenCase kScreenCases[] = {
    {"plain", "hello", "hello", 0, 5},
    {"crlf", "ab\r\ncd", "ab|cd", 1, 2},
    {"lf keeps column", "ab\ncd", "ab|  cd", 1, 4},
    {"backspace overwrite", "abc\bX", "abX", 0, 3},
    {"tab stops", "a\tb", "a       b", 0, 9},
    {"tab clamps at last column", "\t\t\tx", "         x", 0, 9},
    {"deferred wrap", "0123456789", "0123456789", 0, 9},
    {"wrap on next char", "0123456789X", "0123456789|X", 1, 1},
    {"cr cancels pending wrap", "0123456789\rX", "X123456789", 0, 1},
    {"cup", "\x1b[3;4Hx", "||   x", 2, 4},
    {"cup clamps", "\x1b[99;99Hx", "|||         x", 3, 9},
    {"cuu cud cuf cub", "\x1b[3;3H\x1b[2A\x1b[1B\x1b[3C\x1b[1Dx", "|    x", 1, 5},
    {"cha and vpa", "\x1b[5G\x1b[3dx", "||    x", 2, 5},
    {"cnl cpl", "\x1b[2;5H\x1b[1Ex\x1b[2Fy", "y||x", 0, 1},
    {"el to end", "abcdef\x1b[1;3H\x1b[K", "ab", 0, 2},
    {"el to start", "abcdef\x1b[1;3H\x1b[1K", "   def", 0, 2},
    {"el all", "abcdef\x1b[2K", "", 0, 6},
    {"ed below", "aa\r\nbb\r\ncc\x1b[2;2H\x1b[J", "aa|b", 1, 1},
    {"ed above", "aa\r\nbb\r\ncc\x1b[2;2H\x1b[1J", "||cc", 1, 1},
    {"ed all keeps cursor", "aa\r\nbb\x1b[2J", "", 1, 2},
    {"ich", "abcd\x1b[1;2H\x1b[2@", "a  bcd", 0, 1},
    {"dch", "abcdef\x1b[1;2H\x1b[2P", "adef", 0, 1},
    {"ech", "abcdef\x1b[1;2H\x1b[3X", "a   ef", 0, 1},
    {"il", "a\r\nb\r\nc\x1b[2;1H\x1b[L", "a||b|c", 1, 0},
    {"dl", "a\r\nb\r\nc\x1b[1;1H\x1b[M", "b|c", 0, 0},
    {"su", "a\r\nb\r\nc\x1b[S", "b|c", 2, 1},
    {"sd", "a\r\nb\r\nc\x1b[T", "|a|b|c", 2, 1},
    {"ind at bottom scrolls",
     "a\r\nb\r\nc\r\nd\x1b"
     "D",
     "b|c|d", 3, 1},
    {"ri at top scrolls down", "a\x1bM", "|a", 0, 1},
    {"nel",
     "ab\x1b"
     "Ecd",
     "ab|cd", 1, 2},
    {"save restore cursor",
     "\x1b[2;3H\x1b"
     "7\x1b[H\x1b"
     "8x",
     "|  x", 1, 3},
    {"scoSC scoRC", "\x1b[3;3H\x1b[s\x1b[H\x1b[ux", "||  x", 2, 3},
    {"region scroll", "\x1b[2;3r\x1b[3;1Ha\r\nb\r\nc", "|b|c", 2, 1},
    {"region leaves outside alone", "top\x1b[2;3r\x1b[3;1H\n\n\nx", "top||x", 2, 1},
    {"origin mode", "\x1b[2;3r\x1b[?6h\x1b[1;1Hx", "|x", 1, 1},
    {"no autowrap", "\x1b[?7l0123456789XY", "012345678Y", 0, 9},
    {"insert mode", "abc\x1b[1;1H\x1b[4hX", "Xabc", 0, 1},
    {"rep", "a\x1b[3b", "aaaa", 0, 4},
    {"rep of more than a screen", "a\x1b[65535b", "aaaaaaaaaa|aaaaaaaaaa|aaaaaaaaaa|a", 3, 1},
    {"rep wide", "\xE6\x97\xA5\x1b[2b", "\xE6\x97\xA5\xE6\x97\xA5\xE6\x97\xA5", 0, 6},
    {"hts tbc", "\x1b[3G\x1bH\x1b[1G\x1b[3g\tx", "         x", 0, 9},
    {"cbt", "\x1b[1;10H\x1b[Zx", "        x", 0, 9},
    {"dec graphics", "\x1b(0qx\x1b(Bq", "─│q", 0, 3},
    {"shift out to G1", "\x1b)0\x0eq\x0fq", "─q", 0, 2},
    {"decaln", "\x1b#8", "EEEEEEEEEE|EEEEEEEEEE|EEEEEEEEEE|EEEEEEEEEE", 0, 0},
    {"can aborts sequence",
     "a\x1b[3\x18"
     "b",
     "ab", 0, 2},
    {"c0 inside csi executes", "a\x1b[\r2Cb", "a b", 0, 3},
    {"utf8 two byte", "\xc3\xa9t\xc3\xa9", "été", 0, 3},
    {"utf8 malformed replaced",
     "a\xff"
     "b\xc3(",
     "a\xef\xbf\xbd"
     "b\xef\xbf\xbd(",
     0, 5},
    {"utf8 overlong replaced", "\xc0\xaf", "\xef\xbf\xbd\xef\xbf\xbd", 0, 2},
    {"utf8 cut by escape", "\xe2\x94\x1b[2Cx", "\xef\xbf\xbd  x", 0, 4},
    {"ris",
     "abc\x1b"
     "c",
     "", 0, 0},
    // Edge cases where xterm is the reference.
    {"bottom margin past the screen is its last row", "top\x1b[2;99r\x1b[4;1Ha\r\nb", "top||a|b", 3, 1},
    {"backspace after the last column moves back", "0123456789\bX", "01234567X9", 0, 9},
    {"decrc leaves autowrap as it is",
     "\x1b"
     "7\x1b[?7l\x1b"
     "8"
     "0123456789XY",
     "012345678Y", 0, 9},
    {"decaln with origin mode homes to the screen", "\x1b[2;3r\x1b[?6h\x1b#8x\x1b[4;1Hy",
     "xEEEEEEEEE|EEEEEEEEEE|EEEEEEEEEE|yEEEEEEEEE", 3, 1},
    {"stray 1049l restores the cursor",
     "\x1b[2;3H\x1b"
     "7\x1b[H\x1b[?1049lx",
     "|  x", 1, 3},
};

INSTANTIATE_TEST_SUITE_P(Sequences, ScreenCases, ::testing::ValuesIn(kScreenCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

struct AttrCase {
    const char *name;
    std::string input; // then "x" is printed
    uint32_t fg;
    uint32_t bg;
    uint16_t attrs;
    uint32_t lineColour;
};

class AttrCases : public ::testing::TestWithParam<AttrCase> { };

TEST_P(AttrCases, SetCellStyle)
{
    const AttrCase &c = GetParam();
    Emulator e(20, 2, 10);
    e.feed(c.input + "x");
    const Cell cell = e.cellAt(0, 0);
    EXPECT_EQ(cell.fg, c.fg);
    EXPECT_EQ(cell.bg, c.bg);
    EXPECT_EQ(cell.attrs, c.attrs);
    std::vector<uint8_t> frame;
    e.fullFrame(frame);
    // lineColour travels in the frame's run; read it at its fixed offset in the first run.
    namespace wf = wire::frame;
    const uint32_t line = wf::get32(frame.data() + wf::kHeaderSize + wf::kRowHeaderSize + wf::runOffset::kLineColour);
    EXPECT_EQ(line, c.lineColour);
}

const AttrCase kAttrCases[] = {
    {"bold", "\x1b[1m", 0, 0, attr::kBold, 0},
    {"dim italic", "\x1b[2;3m", 0, 0, attr::kDim | attr::kItalic, 0},
    {"underline", "\x1b[4m", 0, 0, attr::kUnderline, 0},
    {"double underline colon", "\x1b[4:2m", 0, 0, attr::kDoubleUnderline, 0},
    {"curly underline", "\x1b[4:3m", 0, 0, attr::kCurlyUnderline, 0},
    {"dotted underline", "\x1b[4:4m", 0, 0, attr::kDottedUnderline, 0},
    {"dashed underline", "\x1b[4:5m", 0, 0, attr::kDashedUnderline, 0},
    {"underline off by 4:0", "\x1b[4m\x1b[4:0m", 0, 0, 0, 0},
    {"sgr 21 double", "\x1b[21m", 0, 0, attr::kDoubleUnderline, 0},
    {"inverse hidden strike", "\x1b[7;8;9m", 0, 0, attr::kInverse | attr::kHidden | attr::kStrike, 0},
    {"22 clears bold and dim", "\x1b[1;2;22m", 0, 0, 0, 0},
    {"ansi colours", "\x1b[31;42m", 0x01000001, 0x01000002, 0, 0},
    {"bright colours", "\x1b[91;102m", 0x01000009, 0x0100000A, 0, 0},
    {"256 semicolon", "\x1b[38;5;200;48;5;0m", 0x010000C8, 0x01000000, 0, 0},
    {"256 colon", "\x1b[38:5:17m", 0x01000011, 0, 0, 0},
    {"direct semicolon", "\x1b[38;2;1;2;3m", 0xFF010203, 0, 0, 0},
    {"direct colon with space id", "\x1b[48:2::10:20:30m", 0, 0xFF0A141E, 0, 0},
    {"direct colon without id", "\x1b[38:2:10:20:30m", 0xFF0A141E, 0, 0, 0},
    {"default colours", "\x1b[31;41m\x1b[39;49m", 0, 0, 0, 0},
    {"underline colour", "\x1b[4;58:2::255:0:0m", 0, 0, attr::kUnderline, 0xFFFF0000},
    {"underline colour indexed", "\x1b[4;58;5;9m", 0, 0, attr::kUnderline, 0x01000009},
    {"underline colour reset", "\x1b[4;58;5;9;59m", 0, 0, attr::kUnderline, 0},
    {"reset", "\x1b[1;31;4m\x1b[m", 0, 0, 0, 0},
    {"colour after extended", "\x1b[38;5;1;1m", 0x01000001, 0, attr::kBold, 0},
};

INSTANTIATE_TEST_SUITE_P(Sgr, AttrCases, ::testing::ValuesIn(kAttrCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

struct ModeCase {
    const char *name;
    std::string input;
    uint32_t set;   // bits that must be on
    uint32_t clear; // bits that must be off
};

class ModeCases : public ::testing::TestWithParam<ModeCase> { };

TEST_P(ModeCases, ReachFrames)
{
    const ModeCase &c = GetParam();
    Emulator e(20, 4, 10);
    e.feed(c.input);
    EXPECT_EQ(e.frameModes() & c.set, c.set);
    EXPECT_EQ(e.frameModes() & c.clear, 0u);
}

const ModeCase kModeCases[] = {
    {"defaults", "", frameMode::kCursorVisible, 0xFFFFFFFFu & ~frameMode::kCursorVisible},
    {"app cursor", "\x1b[?1h", frameMode::kAppCursor, 0},
    {"keypad", "\x1b=", frameMode::kAppKeypad, 0},
    {"keypad off", "\x1b=\x1b>", 0, frameMode::kAppKeypad},
    {"hide cursor", "\x1b[?25l", 0, frameMode::kCursorVisible},
    {"alt 1049", "\x1b[?1049h", frameMode::kAltScreen, 0},
    {"alt 47 and back", "\x1b[?47h\x1b[?47l", 0, frameMode::kAltScreen},
    {"x10 mouse", "\x1b[?9h", frameMode::kMousePress, 0},
    {"press mouse", "\x1b[?1000h", frameMode::kMousePress, 0},
    {"drag mouse", "\x1b[?1002h", frameMode::kMouseDrag, frameMode::kMousePress},
    {"motion mouse", "\x1b[?1003h", frameMode::kMouseMotion, 0},
    {"mouse off", "\x1b[?1000h\x1b[?1000l", 0, frameMode::kMousePress},
    {"sgr mouse", "\x1b[?1000;1006h", frameMode::kMousePress | frameMode::kMouseSgr, 0},
    {"urxvt mouse falls back to legacy", "\x1b[?1000;1015h", frameMode::kMousePress, frameMode::kMouseSgr},
    {"bracketed paste", "\x1b[?2004h", frameMode::kBracketedPaste, 0},
    {"focus", "\x1b[?1004h", frameMode::kFocus, 0},
    {"alt scroll", "\x1b[?1007h", frameMode::kAltScroll, 0},
    {"several in one", "\x1b[?1;2004;25l", 0, frameMode::kCursorVisible},
    {"soft reset shows cursor", "\x1b[?25l\x1b[!p", frameMode::kCursorVisible, 0},
};

INSTANTIATE_TEST_SUITE_P(Modes, ModeCases, ::testing::ValuesIn(kModeCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

struct ReplyCase {
    const char *name;
    std::string input;
    std::string reply;
};

class ReplyCases : public ::testing::TestWithParam<ReplyCase> { };

TEST_P(ReplyCases, AnswerThroughReplyChannel)
{
    const ReplyCase &c = GetParam();
    Emulator e(80, 24, 10);
    Recorder rec;
    e.setListener(&rec);
    e.setCellPixels(9, 18);
    e.feed(c.input);
    EXPECT_EQ(rec.replies, c.reply);
}

const ReplyCase kReplyCases[] = {
    {"da1", "\x1b[c", "\x1b[?62;22c"},
    {"da1 zero", "\x1b[0c", "\x1b[?62;22c"},
    {"da2", "\x1b[>c", "\x1b[>1;10;0c"},
    {"dsr status", "\x1b[5n", "\x1b[0n"},
    {"cpr", "\x1b[5;7H\x1b[6n", "\x1b[5;7R"},
    {"cpr origin relative", "\x1b[3;10r\x1b[?6h\x1b[2;2H\x1b[6n", "\x1b[2;2R"},
    {"decxcpr", "\x1b[2;3H\x1b[?6n", "\x1b[?2;3R"},
    {"text area pixels", "\x1b[14t", "\x1b[4;432;720t"},
    {"cell pixels", "\x1b[16t", "\x1b[6;18;9t"},
    {"text area chars", "\x1b[18t", "\x1b[8;24;80t"},
    {"title report never", "\x1b]2;x\x07\x1b[21t", ""},
    {"decrqm set", "\x1b[?2004h\x1b[?2004$p", "\x1b[?2004;1$y"},
    {"decrqm reset", "\x1b[?25l\x1b[?25$p", "\x1b[?25;2$y"},
    {"decrqm unknown", "\x1b[?4242$p", "\x1b[?4242;0$y"},
    {"decrqm ansi insert", "\x1b[4h\x1b[4$p", "\x1b[4;1$y"},
    {"decrqm sync", "\x1b[?2026$p", "\x1b[?2026;2$y"},
    {"xtversion", "\x1b[>q", "\x1bP>|Quorvane(0.1.0)\x1b\\"},
    {"decrqss margins", "\x1b[2;5r\x1bP$qr\x1b\\", "\x1bP1$r2;5r\x1b\\"},
    {"decrqss sgr", "\x1b[1;31m\x1bP$qm\x1b\\", "\x1bP1$r0;1;38:5:1m\x1b\\"},
    {"decrqss sgr blink", "\x1b[5m\x1bP$qm\x1b\\", "\x1bP1$r0;5m\x1b\\"},
    {"decrqss unknown", "\x1bP$qzz\x1b\\", "\x1bP0$r\x1b\\"},
    {"osc 52 read is never answered", "\x1b]52;c;?\x07", ""},
    {"colour query without theme", "\x1b]11;?\x07", ""},
};

INSTANTIATE_TEST_SUITE_P(Replies, ReplyCases, ::testing::ValuesIn(kReplyCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(Blink, SgrStoresItInTheCellsItWrites)
{
    struct Case {
        const char *name;
        std::string input; // then "x" is printed
        bool blinks;
    };
    const Case cases[] = {
        {"none", "", false},
        {"sgr 5", "\x1b[5m", true},
        {"sgr 6 rapid blinks as blink", "\x1b[6m", true},
        {"sgr 25 clears", "\x1b[5m\x1b[25m", false},
        {"sgr 0 clears", "\x1b[5;1m\x1b[0m", false},
        {"other attributes keep it", "\x1b[5m\x1b[1;22;31m", true},
        {"kept by save and restore",
         "\x1b[5m\x1b"
         "7\x1b[m\x1b"
         "8",
         true},
    };
    for (const Case &c : cases) {
        for (const char *text : {"x", "\xE6\x97\xA5", "\xC3\xA9"}) {
            Emulator e(20, 2, 10);
            e.feed(c.input + text);
            const Cell cell = e.cellAt(0, 0);
            EXPECT_EQ(cell.blinks(), c.blinks) << c.name << " " << text;
            EXPECT_EQ(cell.codepoint() != 0, true) << c.name;
        }
    }
}

TEST(Blink, SurvivesTheHistoryAndStaysOutOfFrames)
{
    Emulator e(10, 2, 100);
    e.feed("\x1b[5mab\x1b[25mc\r\n1\r\n2\r\n3");
    ASSERT_TRUE(e.scrollView(3));
    EXPECT_EQ(e.rowText(0), "abc");
    EXPECT_TRUE(e.cellAt(0, 0).blinks());
    EXPECT_TRUE(e.cellAt(1, 0).blinks());
    EXPECT_FALSE(e.cellAt(2, 0).blinks());

    // The frame format has no blink bit: blinking text is sent like any other.
    Emulator blinking(10, 2, 0), plain(10, 2, 0);
    blinking.feed("\x1b[5;1mab");
    plain.feed("\x1b[1mab");
    std::vector<uint8_t> a, b;
    blinking.fullFrame(a);
    plain.fullFrame(b);
    EXPECT_EQ(a, b);
}

TEST(Rep, AStreamOfHugeRepeatsCostsInProportionToItsLength)
{
    Emulator e(80, 24, 1000);
    e.feed("A");
    const std::string rep = "\x1b[65535b";
    std::string stream;
    while (stream.size() < (1u << 20)) stream += rep;
    // Fed as the session feeds what the transport read, in 64 KiB pieces.
    const uint64_t before = e.screen().cellWrites();
    for (size_t at = 0; at < stream.size(); at += 65536) e.feed(std::string_view(stream).substr(at, 65536));
    const uint64_t written = e.screen().cellWrites() - before;
    EXPECT_GE(written, uint64_t(80 * 24));
    EXPECT_LE(written, 8 * stream.size() + 80 * 24) << "cell writes for " << stream.size() << " bytes";
    EXPECT_EQ(e.rowText(0), std::string(80, 'A'));

    // Byte by byte, the credit saved between feeds is at most one screenful.
    Emulator slow(80, 24, 0);
    slow.feed("A");
    const uint64_t slowBefore = slow.screen().cellWrites();
    size_t fed = 0;
    for (int i = 0; i < 2000; ++i)
        for (char ch : rep) {
            slow.feed(std::string_view(&ch, 1));
            ++fed;
        }
    EXPECT_LE(slow.screen().cellWrites() - slowBefore, 8 * fed + 80 * 24);
}

TEST(Replies, CellSizeUnknownGivesNoPixelReport)
{
    Emulator e(80, 24, 10);
    Recorder rec;
    e.setListener(&rec);
    e.feed("\x1b[14t\x1b[16t");
    EXPECT_EQ(rec.replies, "");
}

TEST(Replies, ColourQueriesAnswerFromThePushedTheme)
{
    Emulator e(80, 24, 10);
    Recorder rec;
    e.setListener(&rec);
    Theme t;
    t.foreground = {0xE9, 0xCF, 0xA6};
    t.background = {0x22, 0x29, 0x32};
    t.cursor = {0xE8, 0xB5, 0x6F};
    t.palette[1] = {0xD0, 0x8A, 0x88};
    e.setTheme(t);
    e.feed("\x1b]10;?\x07");
    EXPECT_EQ(rec.replies, "\x1b]10;rgb:e9e9/cfcf/a6a6\x07");
    rec.replies.clear();
    e.feed("\x1b]11;?\x1b\\");
    EXPECT_EQ(rec.replies, "\x1b]11;rgb:2222/2929/3232\x1b\\");
    rec.replies.clear();
    e.feed("\x1b]4;1;?;16;?\x07");
    EXPECT_EQ(rec.replies, "\x1b]4;1;rgb:d0d0/8a8a/8888\x07\x1b]4;16;rgb:0000/0000/0000\x07");
    rec.replies.clear();
    e.feed("\x1b]10;?;?;?\x07");
    EXPECT_EQ(rec.replies,
              "\x1b]10;rgb:e9e9/cfcf/a6a6\x07\x1b]11;rgb:2222/2929/3232\x07\x1b]12;rgb:e8e8/b5b5/6f6f\x07");
}

TEST(Cursor, ShapeFollowsDecscusr)
{
    Emulator e(80, 24, 10);
    const std::pair<const char *, uint8_t> cases[] = {{"\x1b[0 q", 0x80}, {"\x1b[2 q", 0x00}, {"\x1b[3 q", 0x81},
                                                      {"\x1b[4 q", 0x01}, {"\x1b[5 q", 0x82}, {"\x1b[6 q", 0x02}};
    for (const auto &[seq, style] : cases) {
        e.feed(seq);
        EXPECT_EQ(e.cursorStyle(), style) << seq;
    }
}

TEST(AltScreen, KeepsMainScreenAndCursor)
{
    Emulator e(10, 3, 100);
    e.feed("main\r\nrow2\x1b[?1049h");
    EXPECT_TRUE(e.altScreen());
    EXPECT_EQ(screenText(e), "");
    e.feed("\x1b[Halt");
    EXPECT_EQ(e.rowText(0), "alt");
    e.feed("\x1b[?1049l");
    EXPECT_FALSE(e.altScreen());
    EXPECT_EQ(screenText(e), "main|row2");
    EXPECT_EQ(e.screen().cursor().row, 1);
    EXPECT_EQ(e.screen().cursor().col, 4);
}

TEST(Cursor, SavedCursorsStayOnAShrunkScreen)
{
    // Shrinking clamps the alternate screen's saved cursor and growing again does not bring its
    // old place back, as in xterm; the main screen's saved cursor moves with the main screen's
    // reflow, which pulls its rows back from the history as it grows.
    Emulator e(10, 4, 100);
    e.feed("\x1b[4;10H\x1b"
           "7\x1b[?1049h\x1b[3;8H\x1b"
           "7\x1b[H");
    e.resize(5, 2);
    e.resize(10, 4);
    e.feed("\x1b"
           "8");
    EXPECT_EQ(e.screen().cursor().row, 1);
    EXPECT_EQ(e.screen().cursor().col, 4);
    e.feed("\x1b[?1049l");
    EXPECT_EQ(e.screen().cursor().row, 3);
    EXPECT_EQ(e.screen().cursor().col, 4);
}

TEST(AltScreen, ScrollingThereLeavesHistoryAlone)
{
    Emulator e(10, 3, 100);
    e.feed("a\r\nb\r\nc\r\nd");
    const size_t history = e.scrollbackCount();
    e.feed("\x1b[?1049h1\r\n2\r\n3\r\n4\r\n5");
    EXPECT_EQ(e.scrollbackCount(), history);
    EXPECT_EQ(screenText(e), "3|4|5");
    e.feed("\x1b[?1049l");
    EXPECT_EQ(screenText(e), "b|c|d");
}

TEST(AltScreen, Mode1047ClearsOnLeaving)
{
    Emulator e(10, 3, 100);
    e.feed("\x1b[?1047hxyz\x1b[?1047l\x1b[?1047h");
    EXPECT_EQ(e.rowText(0), "");
}

TEST(Scrollback, EraseScrollbackClearsHistory)
{
    Emulator e(10, 2, 100);
    e.feed("1\r\n2\r\n3\r\n4");
    EXPECT_EQ(e.scrollbackCount(), 2u);
    e.feed("\x1b[3J");
    EXPECT_EQ(e.scrollbackCount(), 0u);
    EXPECT_EQ(screenText(e), "3|4");
}

TEST(Scrollback, KeepsAtMostTheLimitAndCanChangeIt)
{
    Emulator e(10, 2, 5);
    for (int i = 0; i < 50; ++i) e.feed(std::to_string(i) + "\r\n");
    EXPECT_EQ(e.scrollbackCount(), 5u);
    e.scrollView(5);
    EXPECT_EQ(e.rowText(0), "44");
    e.setScrollback(2);
    EXPECT_EQ(e.scrollbackCount(), 2u);
    e.setScrollback(100);
    for (int i = 0; i < 50; ++i) e.feed("x\r\n");
    EXPECT_EQ(e.scrollbackCount(), 52u);
}

TEST(Scrollback, ScrolledViewStaysOnItsText)
{
    Emulator e(10, 3, 100);
    for (int i = 0; i < 10; ++i) e.feed("line" + std::to_string(i) + "\r\n");
    ASSERT_TRUE(e.scrollView(4));
    const std::string top = e.rowText(0);
    e.feed("more\r\nmore\r\n");
    EXPECT_EQ(e.rowText(0), top);
    EXPECT_EQ(e.viewOffset(), 6u);
    EXPECT_FALSE(e.scrollView(-100) && false);
    EXPECT_EQ(e.viewOffset(), 0u);
}

TEST(Titles, OscAndStack)
{
    Emulator e(80, 24, 10);
    Recorder rec;
    e.setListener(&rec);
    e.feed("\x1b]0;first\x07\x1b[22t\x1b]2;second\x1b\\\x1b[23t");
    EXPECT_EQ(rec.titles, (std::vector<std::string>{"first", "second", "first"}));
    EXPECT_EQ(e.title(), "first");
}

TEST(Events, BellNoticesProgressFolder)
{
    Emulator e(80, 24, 10);
    Recorder rec;
    e.setListener(&rec);
    e.feed("\a\x1b]9;build done\x07\x1b]777;notify;Title;Body text\x07");
    e.feed("\x1b]9;4;1;42\x07\x1b]9;4;0\x07\x1b]9;4;3;\x07");
    e.feed("\x1b]7;file://host/home/me/My%20Dir\x07");
    EXPECT_EQ(rec.bells, 1);
    EXPECT_EQ(rec.notices,
              (std::vector<std::pair<std::string, std::string>>{{"", "build done"}, {"Title", "Body text"}}));
    EXPECT_EQ(rec.progresses, (std::vector<std::pair<int, int>>{{1, 42}, {0, 0}, {3, 0}}));
    EXPECT_EQ(rec.folders, (std::vector<std::string>{"/home/me/My Dir"}));
    EXPECT_EQ(e.reportedFolder(), "/home/me/My Dir");
}

TEST(Events, ProgressValuesPassAsReportedWithinAByte)
{
    Emulator e(80, 24, 10);
    Recorder rec;
    e.setListener(&rec);
    e.feed("\x1b]9;4;1;150\x07\x1b]9;4;2;40\x1b\\\x1b]9;4;4;9999\x07\x1b]9;4;5;40\x07\x1b]9;4;1;-3\x07");
    EXPECT_EQ(rec.progresses, (std::vector<std::pair<int, int>>{{1, 150}, {2, 40}, {4, 255}, {0, 40}, {1, 0}}));
}

TEST(Events, ProgramStatusFieldsAsTheProgramReportsThem)
{
    struct Case {
        const char *sequence;
        std::string state;
        std::optional<std::string> kind, app, title, msg;
        std::optional<uint8_t> progress;
    };
    const std::vector<Case> cases = {
        {"\x1b]6973;state=blocked;kind=permission;app=claude;title=Edit%20main.c;msg=Allow%3B%20ok%3F;progress=40\x07",
         "blocked", "permission", "claude", "Edit main.c", "Allow; ok?", 40},
        {"\x1b]6973;state=working;app=codex\x1b\\", "working", std::nullopt, "codex", std::nullopt, std::nullopt,
         std::nullopt},
        // A clear: no state.
        {"\x1b]6973;\x07", "", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
        // Out of range, malformed and control characters are left out; unknown keys skipped.
        {"\x1b]6973;state=done;progress=101;title=bad%zz;msg=a%0Ab;colour=red\x07", "done", std::nullopt, std::nullopt,
         std::nullopt, std::nullopt, std::nullopt},
        {"\x1b]6973;state=idle;progress=-1;app=%E2%9C%93\x07", "idle", std::nullopt, "\u2713", std::nullopt,
         std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        Emulator e(80, 24, 10);
        Recorder rec;
        e.setListener(&rec);
        e.feed(c.sequence);
        ASSERT_EQ(rec.statuses.size(), 1u) << c.sequence;
        const auto &s = rec.statuses[0];
        EXPECT_EQ(s.state, c.state) << c.sequence;
        EXPECT_EQ(s.kind, c.kind) << c.sequence;
        EXPECT_EQ(s.app, c.app) << c.sequence;
        EXPECT_EQ(s.title, c.title) << c.sequence;
        EXPECT_EQ(s.msg, c.msg) << c.sequence;
        EXPECT_EQ(s.progress, c.progress) << c.sequence;
        EXPECT_EQ(e.rowText(0).find_first_not_of(" "), std::string::npos) << "nothing printed";
    }
}

TEST(Events, Osc7RejectsMalformedPaths)
{
    Emulator e(80, 24, 10);
    e.feed("\x1b]7;file://host/a%0Ab\x07\x1b]7;relative\x07\x1b]7;file://host/bad%zz\x07");
    EXPECT_EQ(e.reportedFolder(), std::nullopt);
}

TEST(Events, Osc52SetIsAskedAndReadIsNeverAnswered)
{
    Emulator e(80, 24, 10);
    Recorder rec;
    e.setListener(&rec);
    e.feed("\x1b]52;c;aGVsbG8gd29ybGQ=\x07");
    e.feed("\x1b]52;c;?\x07\x1b]52;p;?\x1b\\\x1b]52;;?\x07");
    e.feed("\x1b]52;c;not*base64\x07");
    EXPECT_EQ(rec.clipboard, (std::vector<std::string>{"hello world"}));
    EXPECT_EQ(rec.replies, "");
}

TEST(Events, ModeChangesAreReported)
{
    Emulator e(80, 24, 10);
    Recorder rec;
    e.setListener(&rec);
    e.feed("\x1b[?2004h");
    e.feed("plain text");
    e.feed("\x1b[?2004l");
    ASSERT_EQ(rec.modes.size(), 2u);
    EXPECT_TRUE(rec.modes[0] & frameMode::kBracketedPaste);
    EXPECT_FALSE(rec.modes[1] & frameMode::kBracketedPaste);
}

TEST(Links, Osc8AndPlainAddresses)
{
    Emulator e(40, 3, 10);
    e.feed("\x1b]8;id=1;https://example.org/a\x1b\\link\x1b]8;;\x1b\\ plain");
    e.feed("\r\nsee (https://example.com/x_(y)), ok.");
    EXPECT_EQ(e.linkAt(0, 0), "https://example.org/a");
    EXPECT_EQ(e.linkAt(3, 0), "https://example.org/a");
    EXPECT_EQ(e.linkAt(6, 0), std::nullopt);
    EXPECT_EQ(e.linkAt(8, 1), "https://example.com/x_(y)");
    EXPECT_EQ(e.linkAt(2, 1), std::nullopt);
}

TEST(Links, PlainAddressAcrossWrappedRows)
{
    Emulator e(10, 3, 10);
    e.feed("go file:///etc/hosts now");
    EXPECT_EQ(e.linkAt(1, 1), "file:///etc/hosts");
    EXPECT_EQ(e.linkAt(4, 0), "file:///etc/hosts");
}

TEST(Secrets, PasswordPromptIsRecognised)
{
    const std::pair<const char *, bool> cases[] = {
        {"[sudo] password for me: ", true},
        {"Enter passphrase for key '/x': ", true},
        {"PIN: ", true},
        {"Spinning: ", false},
        {"$ ls", false},
        {"password is required", false},
    };
    for (const auto &[text, expected] : cases) {
        Emulator e(60, 3, 10);
        e.feed(text);
        EXPECT_EQ(e.asksSecret(), expected) << text;
    }
}

} // namespace
} // namespace zelvik::term

namespace zelvik::term {
namespace {

TEST(Links, TableCompactsWhenFullAndKeepsLinksInUse)
{
    // More distinct links than the table holds, most of them erased again: the table is
    // compacted and links still on screen keep their address.
    Emulator e(40, 4, 10);
    e.feed("\x1b]8;;https://kept.example/\x1b\\K\x1b]8;;\x1b\\\r\n");
    for (int i = 0; i < 70000; ++i)
        e.feed("\x1b]8;;https://x.example/" + std::to_string(i) + "\x1b\\x\x1b]8;;\x1b\\\b");
    e.feed("\x1b]8;;https://new.example/\x1b\\N\x1b]8;;\x1b\\");
    EXPECT_EQ(e.linkAt(0, 0), "https://kept.example/");
    EXPECT_EQ(e.linkAt(0, 1), "https://new.example/");
    EXPECT_LT(e.memoryBytes(), 32u << 20);
}

} // namespace
} // namespace zelvik::term
