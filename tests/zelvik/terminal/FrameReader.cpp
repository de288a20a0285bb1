#include "FrameReader.h"

#include "core_api/wire/FrameFormat.h"

#include <stdexcept>

namespace zelvik::term::test {

namespace {

void appendUtf8(std::string &s, uint32_t cp)
{
    if (cp < 0x80) {
        s.push_back(static_cast<char>(cp));
    } else {
        s.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        s.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

struct Collect {
    explicit Collect(DecodedFrame &frame) : f(frame) { }

    DecodedFrame &f;
    int index = 0;
    std::vector<DecodedRun> runs;

    void header(const wire::frame::Header &h)
    {
        f.kind = h.kind;
        f.cols = h.cols;
        f.rows = h.rows;
        f.cursorCol = h.cursorCol;
        f.cursorRow = h.cursorRow;
        f.cursorStyle = h.cursorStyle & wire::frame::kCursorShapeMask;
        f.modes = h.modes;
        f.scrollOffset = h.scrollOffset;
        f.scrollback = h.scrollback;
        f.scrolled = h.kind == wire::frame::kKindScroll ? h.scrolled : 0;
    }
    void row(uint16_t i, uint16_t)
    {
        index = i;
        runs.clear();
    }
    void run(const wire::frame::RunHeader &r)
    {
        runs.push_back(DecodedRun{r.col, r.fg, r.bg, r.lineColour, r.attrs, {}});
    }
    void cell(int col, uint8_t width, const uint8_t *text, uint8_t length)
    {
        DecodedCell cell{col, width, {}};
        if (length == 1) appendUtf8(cell.text, text[0]); // one byte is the character of that code
        else cell.text.assign(reinterpret_cast<const char *>(text), length);
        runs.back().cells.push_back(std::move(cell));
    }
    void endRow()
    {
        if (index == wire::frame::kAboveRow) {
            f.aboveRow = std::move(runs);
        } else {
            f.rowOrder.push_back(index);
            f.changedRows[index] = std::move(runs);
        }
        runs = {};
    }
    void mark(uint16_t row, wire::frame::MarkState state) { f.marks.emplace_back(row, static_cast<int>(state)); }
    void inputSpan(const wire::frame::InputSpan &s)
    {
        f.inputSpan = DecodedFrame::Span{s.startRow, s.startCol, s.endRow};
    }
    void seq(uint32_t value) { f.seq = value; }
};

} // namespace

DecodedFrame DecodedFrame::decode(const std::vector<uint8_t> &bytes)
{
    DecodedFrame f;
    Collect collect(f);
    const auto result = wire::frame::parse(bytes.data(), bytes.size(), collect);
    if (!result.ok()) throw std::out_of_range(std::string("frame ends inside ") + result.where());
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
            out += (cell.text.empty() || (run.attrs & wire::frame::attr::kHidden)) ? std::string(" ") : cell.text;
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
    if (f.aboveRow || f.kind == wire::frame::kKindFull || f.scrolled != 0) aboveRow = f.aboveRow;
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
