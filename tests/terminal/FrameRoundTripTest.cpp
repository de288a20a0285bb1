// Frames written by the core's emulator and encoder, read back by the app's decoder: every cell
// the app sees must be the emulator's, with its text, width, colours and attributes.

#include "terminal/TermFrame.h"
#include "zelvik/terminal/Emulator.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

using terminal::TermFrame;
using terminal::TermRun;
using terminal::TermRuns;
using zelvik::term::Cell;
using zelvik::term::Emulator;

struct Expected {
    int row;
    int col;
    uint32_t lineColour;
};

struct Case {
    const char *name;
    int cols;
    int rows;
    std::string input;
    int scrollBack = 0; // rows the view is scrolled back after the input
    std::vector<std::pair<int, terminal::PromptState>> marks = {};
    std::vector<Expected> lineColours = {};
    bool inputSpan = false;
};

const Case kCases[] = {
    {"plain text", 20, 4, "hello\r\nworld"},
    {"colours", 30, 3, "\x1b[31mred\x1b[42mgreen\x1b[38;5;200mx\x1b[48;2;1;2;3my\x1b[0m \x1b[97;104mz"},
    {"attributes", 30, 2, "\x1b[1mb\x1b[2md\x1b[22;3mi\x1b[7mv\x1b[8mh\x1b[28;9ms\x1b[m \x1b[1;5mbl"},
    {"wide characters", 9, 3, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E ab\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"},
    {"emoji and clusters", 20, 2,
     "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD \xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7 "
     "\xF0\x9F\x87\xAF\xF0\x9F\x87\xB5 e\xCC\x81"},
    {"latin-1 and beyond", 20, 1, "\xC3\xA9\xC3\xBC\xC3\xBF \xC4\x80 \xE2\x94\x80\xE2\x94\x82"},
    {"underline styles",
     30,
     2,
     "\x1b[4mu\x1b[4:2md\x1b[4:3mc\x1b[4:4mo\x1b[4:5ma\x1b[21mw\x1b[58:2::255:0:0mr\x1b[58;5;9mi\x1b[m",
     0,
     {},
     {{0, 0, 0}, {0, 6, 0xFFFF0000}, {0, 7, 0x01000009}}},
    {"links", 30, 2, "see \x1b]8;;https://example.com/\x1b\\the site\x1b]8;;\x1b\\ now"},
    {"prompt marks and typed input",
     30,
     5,
     "\x1b]133;A\x1b\\$ \x1b]133;B\x1b\\ls\x1b]133;C\x1b\\\r\nout\r\n\x1b]133;D;0\x1b\\\x1b]133;A\x1b\\$ "
     "\x1b]133;B\x1b\\ty",
     0,
     {{0, terminal::PromptState::succeeded}, {2, terminal::PromptState::idle}},
     {},
     true},
    {"scrolled back", 10, 3, "1\r\n2\r\n3\r\n4\r\n5\r\n\x1b[1m6\r\n7\r\n8", 4},
    {"cursor", 20, 6, "abc\x1b[5;10H\x1b[4 q"},
    {"hidden cursor", 20, 2, "x\x1b[?25l"},
    {"modes and alternate screen", 20, 3, "main\x1b[?1h\x1b[?2004h\x1b[?1002h\x1b[?1006h\x1b[?1004h\x1b[?1049halt"},
    {"erased with colour", 10, 2, "\x1b[44m\x1b[2K\x1b[mab"},
};

bool defaultBlank(const Cell &c) { return c.isBlank() && c.fg == 0 && c.bg == 0 && c.attrs == 0; }

struct SeenCell {
    const TermRun *run;
    const terminal::TermCell *cell;
};

// Every cell of a row's runs by column; a column twice is an error.
std::map<int, SeenCell> cellsOf(const TermRuns &runs, std::string &error)
{
    std::map<int, SeenCell> out;
    for (const TermRun &run : runs)
        for (const auto &cell : run.cells)
            if (!out.emplace(cell.col, SeenCell{&run, &cell}).second)
                error += " column " + std::to_string(cell.col) + " twice;";
    return out;
}

// Compares one screen row of the emulator with the runs the app decoded for it.
void expectRow(const Emulator &e, int row, const TermRuns &runs, const std::string &where)
{
    std::string error;
    const auto seen = cellsOf(runs, error);
    EXPECT_TRUE(error.empty()) << where << error;
    size_t matched = 0;
    for (int col = 0; col < e.cols(); ++col) {
        const Cell cell = e.cellAt(col, row);
        if (cell.isSpacer()) continue;
        const auto it = seen.find(col);
        const std::string at = where + " row " + std::to_string(row) + " col " + std::to_string(col);
        if (defaultBlank(cell)) {
            if (it != seen.end()) {
                EXPECT_TRUE(it->second.cell->text.trimmed().isEmpty()) << at << " is a blank";
            }
            continue;
        }
        ASSERT_NE(it, seen.end()) << at << " missing";
        ++matched;
        const auto &[run, sent] = it->second;
        EXPECT_EQ(sent->text, QString::fromStdString(e.cellText(col, row))) << at;
        EXPECT_EQ(sent->width, cell.isWide() ? 2 : 1) << at;
        EXPECT_EQ(run->fg, cell.fg) << at;
        EXPECT_EQ(run->bg, cell.bg) << at;
        EXPECT_EQ(run->attrs, cell.attrs) << at;
    }
    size_t nonBlank = 0;
    for (const auto &[col, s] : seen)
        if (!(s.cell->text.trimmed().isEmpty() && s.run->fg == 0 && s.run->bg == 0 && s.run->attrs == 0)) ++nonBlank;
    EXPECT_EQ(nonBlank, matched) << where << " row " << row << ": cells the emulator does not have";
}

TermFrame decode(const std::vector<uint8_t> &bytes, const std::string &where)
{
    QString error;
    auto frame = TermFrame::decode(
        QByteArrayView(reinterpret_cast<const char *>(bytes.data()), qsizetype(bytes.size())), &error);
    EXPECT_TRUE(frame) << where << ": " << error.toStdString();
    return frame ? *frame : TermFrame{};
}

TEST(FrameRoundTrip, FullFramesDecodeToTheEmulatorsScreen)
{
    for (const Case &c : kCases) {
        Emulator e(c.cols, c.rows, 100);
        e.feed(c.input);
        if (c.scrollBack > 0) {
            ASSERT_TRUE(e.scrollView(c.scrollBack)) << c.name;
        }
        std::vector<uint8_t> bytes;
        e.fullFrame(bytes);
        const TermFrame f = decode(bytes, c.name);

        EXPECT_TRUE(f.full) << c.name;
        EXPECT_EQ(f.cols, e.cols()) << c.name;
        EXPECT_EQ(f.rows, e.rows()) << c.name;
        EXPECT_EQ(f.modes, e.frameModes()) << c.name;
        EXPECT_EQ(f.cursorStyle, e.cursorStyle() & 0x7F) << c.name;
        EXPECT_EQ(f.scrollOffset, e.viewOffset()) << c.name;
        EXPECT_EQ(f.scrollback, e.scrollbackCount()) << c.name;
        if (c.scrollBack == 0) {
            EXPECT_EQ(f.cursorCol, e.screen().cursor().col) << c.name;
            EXPECT_EQ(f.cursorRow, e.screen().cursor().row) << c.name;
        }
        EXPECT_NE(f.seq, 0u) << c.name;
        ASSERT_EQ(int(f.changedRows.size()), e.rows()) << c.name;
        for (int row = 0; row < e.rows(); ++row) {
            const TermRuns *runs = f.changedRow(row);
            ASSERT_NE(runs, nullptr) << c.name << " row " << row;
            expectRow(e, row, *runs, c.name);
        }
        EXPECT_EQ(f.aboveRow.has_value(), c.scrollBack > 0 || e.scrollbackCount() > 0) << c.name;
        for (const Expected &x : c.lineColours) {
            std::string error;
            const auto seen = cellsOf(*f.changedRow(x.row), error);
            ASSERT_TRUE(seen.count(x.col)) << c.name;
            EXPECT_EQ(seen.at(x.col).run->lineColor, x.lineColour) << c.name << " col " << x.col;
        }
        std::vector<std::pair<int, terminal::PromptState>> marks;
        for (const auto &m : f.marks) marks.emplace_back(m.row, m.state);
        EXPECT_EQ(marks, c.marks) << c.name;
        EXPECT_EQ(f.inputSpan.has_value(), c.inputSpan) << c.name;
    }
}

// Frames taken as output arrives (changed rows, scroll frames) and applied the way the renderer
// applies them end with the emulator's screen.
TEST(FrameRoundTrip, IncrementalFramesKeepTheAppsScreenInStep)
{
    Emulator e(12, 4, 50);
    std::map<int, TermRuns> screen;
    uint32_t lastSeq = 0;
    const char *chunks[] = {
        "one\r\n\x1b[32mtwo\x1b[m\r\n",
        "three\r\nfour\r\nfive\r\n",
        "\xE6\x97\xA5\xE6\x9C\xAC\x1b[4:3m~~\x1b[m\r\n\x1b[7mrev\x1b[m",
        "\x1b[2;1H\x1b[Kx\x1b[3;5H\x1b[1;41mYZ",
        "\r\n\r\n\r\nlast \xF0\x9F\x98\x80",
        "\x1b[1;1H\x1b[2L\x1b[4;1Hedge",
    };
    int step = 0;
    for (const char *chunk : chunks) {
        const std::string where = "step " + std::to_string(step++);
        e.feed(chunk);
        std::vector<uint8_t> bytes;
        if (!e.takeFrame(bytes)) continue;
        const TermFrame f = decode(bytes, where);
        EXPECT_GT(f.seq, lastSeq) << where;
        lastSeq = f.seq;
        if (f.full) screen.clear();
        if (f.scrolled != 0) {
            std::map<int, TermRuns> moved;
            for (auto &[row, runs] : screen)
                if (row + f.scrolled >= 0 && row + f.scrolled < f.rows) moved[row + f.scrolled] = std::move(runs);
            screen = std::move(moved);
        }
        for (const auto &[row, runs] : f.changedRows) screen[row] = runs;
        for (int row = 0; row < e.rows(); ++row) expectRow(e, row, screen[row], where);
    }
}

} // namespace
