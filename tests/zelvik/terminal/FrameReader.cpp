#include "FrameReader.h"

#include <stdexcept>

namespace zelvik::term::test {

namespace {

struct Cursor {
    const std::vector<uint8_t> &b;
    size_t at = 0;
    size_t left() const { return b.size() - at; }
    void need(size_t n) const
    {
        if (left() < n) throw std::out_of_range("frame ends early");
    }
    uint8_t u8()
    {
        need(1);
        return b[at++];
    }
    uint16_t u16()
    {
        need(2);
        uint16_t v = b[at] | (b[at + 1] << 8);
        at += 2;
        return v;
    }
    uint32_t u32()
    {
        need(4);
        uint32_t v = b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
        at += 4;
        return v;
    }
};

void appendUtf8(std::string &s, uint32_t cp)
{
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

} // namespace

DecodedFrame DecodedFrame::decode(const std::vector<uint8_t> &bytes)
{
    Cursor c{bytes};
    DecodedFrame f;
    f.kind = c.u8();
    f.cols = c.u16();
    f.rows = c.u16();
    f.cursorCol = c.u16();
    f.cursorRow = static_cast<int16_t>(c.u16());
    f.cursorStyle = c.u8() & 0x7F;
    f.modes = c.u32();
    f.scrollOffset = c.u32();
    f.scrollback = c.u32();
    const int rowCount = c.u16();
    if (f.kind == 2) f.scrolled = static_cast<int32_t>(c.u32());
    for (int r = 0; r < rowCount; ++r) {
        const int index = c.u16();
        const int runCount = c.u16();
        std::vector<DecodedRun> runs;
        for (int i = 0; i < runCount; ++i) {
            DecodedRun run;
            run.col = c.u16();
            const int cellCount = c.u16();
            run.fg = c.u32();
            run.bg = c.u32();
            run.lineColour = c.u32();
            run.attrs = c.u16();
            int col = run.col;
            for (int k = 0; k < cellCount; ++k) {
                DecodedCell cell;
                cell.col = col;
                cell.width = c.u8();
                const int len = c.u8();
                c.need(len);
                if (len == 1) appendUtf8(cell.text, bytes[c.at]);
                else cell.text.assign(reinterpret_cast<const char *>(&bytes[c.at]), len);
                c.at += len;
                col += cell.width;
                run.cells.push_back(std::move(cell));
            }
            runs.push_back(std::move(run));
        }
        if (index == 65535) {
            f.aboveRow = std::move(runs);
        } else {
            f.rowOrder.push_back(index);
            f.changedRows[index] = std::move(runs);
        }
    }
    if (c.left() >= 2) {
        const int m = c.u16();
        for (int i = 0; i < m && c.left() >= 3; ++i) {
            const int row = c.u16();
            const int state = c.u8();
            f.marks.emplace_back(row, state > 3 ? 3 : state);
        }
    }
    if (c.left() >= 1) {
        const int flag = c.u8();
        if (flag == 1 && c.left() >= 6) {
            Span s;
            s.startRow = static_cast<int16_t>(c.u16());
            s.startCol = c.u16();
            s.endRow = static_cast<int16_t>(c.u16());
            f.inputSpan = s;
        }
    }
    if (c.left() >= 4) f.seq = c.u32();
    return f;
}

std::string textOfRuns(const std::vector<DecodedRun> &runs, int cols)
{
    std::string out;
    int col = 0;
    for (const auto &run : runs) {
        for (const auto &cell : run.cells) {
            while (col < cell.col && col < cols) {
                out.push_back(' ');
                ++col;
            }
            if (col >= cols) break;
            out += (cell.text.empty() || (run.attrs & 0x0200)) ? std::string(" ") : cell.text;
            col += cell.width == 0 ? 0 : cell.width;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

void FrameMirror::apply(const DecodedFrame &f)
{
    const bool sameSize = f.cols == cols && f.rows == rows;
    if (f.seq != 0) seq = f.seq;
    if (f.scrolled != 0 && sameSize) {
        std::map<int, std::vector<DecodedRun>> moved;
        for (auto &[r, runs] : rowRuns) {
            const int to = r + f.scrolled;
            if (to >= 0 && to < rows) moved[to] = std::move(runs);
        }
        rowRuns = std::move(moved);
    }
    if (f.aboveRow || f.kind == 1 || f.scrolled != 0) aboveRow = f.aboveRow;
    cols = f.cols;
    rows = f.rows;
    for (const auto &[r, runs] : f.changedRows) rowRuns[r] = runs;
    for (auto it = rowRuns.begin(); it != rowRuns.end();) it = it->first >= rows ? rowRuns.erase(it) : std::next(it);
}

std::string FrameMirror::rowText(int row) const
{
    auto it = rowRuns.find(row);
    return it == rowRuns.end() ? std::string() : textOfRuns(it->second, cols);
}

const std::vector<DecodedRun> *FrameMirror::runs(int row) const
{
    auto it = rowRuns.find(row);
    return it == rowRuns.end() ? nullptr : &it->second;
}

} // namespace zelvik::term::test
