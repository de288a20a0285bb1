#include "zelvik/terminal/FrameEncoder.h"

#include "zelvik/terminal/Cell.h"
#include "zelvik/terminal/Grid.h"
#include "zelvik/terminal/StyleExtras.h"
#include "zelvik/terminal/Utf8.h"

#include <cstring>
#include <string>

namespace zelvik::term {

void FrameEncoder::begin(const Header &h)
{
    _at = 0;
    Header header = h;
    header.rowCount = 0;
    wire::frame::writeHeader(grow(header.size()), header);
    _rowCountAt = wire::frame::offset::kRowCount;
    _rowCount = 0;
}

void FrameEncoder::addEmptyRow(uint16_t rowIndex)
{
    put16(rowIndex);
    put16(0);
    patch16(_rowCountAt, ++_rowCount);
}

void FrameEncoder::addRow(uint16_t rowIndex, const Grid &grid, size_t line, const StyleExtras &extras,
                          const RowStyle &style, const uint8_t *cover)
{
    const RowInfo &ri = grid.lineInfo(line);
    const Cell *cells = grid.line(line);
    const int cols = grid.cols();
    // Reverse video and a selection past the text make blanks visible, so they are sent.
    int end = ri.used;
    if (style.reverse) end = cols;
    else if (style.selectTo > end && style.selectFrom < style.selectTo) end = style.selectTo;
    put16(rowIndex);
    const size_t runCountAt = _at;
    put16(0);
    uint16_t runCount = 0;

    bool inRun = false;
    size_t cellCountAt = 0;
    uint16_t cellCount = 0;
    uint32_t runFg = 0, runBg = 0, runLine = 0;
    uint16_t runAttrs = 0;
    std::string text;

    for (int col = 0; col < end; ++col) {
        const Cell cell = col < ri.used ? cells[col] : Cell{};
        if (cell.isSpacer()) continue;
        uint16_t attrs = cell.attrs;
        if (style.reverse) attrs ^= attr::kInverse;
        if (col >= style.selectFrom && col < style.selectTo) attrs |= attr::kSelected;
        const bool covered = cover && cover[col];
        if (covered) attrs |= cover[col] == 2 ? (attr::kCovered | attr::kPersonal) : attr::kCovered;
        const uint32_t cp = covered ? 0 : cell.codepoint();
        const uint32_t lineColour = cell.ext ? extras.entry(cell.ext).lineColour : 0;
        if ((cp == 0 || cp == ' ') && cell.fg == 0 && cell.bg == 0 && attrs == 0) {
            if (inRun) {
                patch16(cellCountAt, cellCount);
                inRun = false;
            }
            continue; // default blanks are gaps between runs
        }
        if (!inRun || cell.fg != runFg || cell.bg != runBg || lineColour != runLine || attrs != runAttrs) {
            if (inRun) patch16(cellCountAt, cellCount);
            cellCountAt = _at + wire::frame::runOffset::kCellCount;
            wire::frame::writeRunHeader(grow(wire::frame::kRunHeaderSize),
                                        {.col = static_cast<uint16_t>(col),
                                         .cellCount = 0,
                                         .fg = cell.fg,
                                         .bg = cell.bg,
                                         .lineColour = lineColour,
                                         .attrs = attrs});
            runFg = cell.fg;
            runBg = cell.bg;
            runLine = lineColour;
            runAttrs = attrs;
            cellCount = 0;
            inRun = true;
            ++runCount;
        }
        const uint8_t width = cell.isWide() && col + 1 < ri.used && cells[col + 1].isSpacer() ? 2 : 1;
        if (cell.hasCluster() && !covered) {
            const auto cluster = grid.cluster(line, col);
            text.assign(cluster);
            if (text.empty()) utf8::append(text, cp);
            if (text.size() > wire::frame::kMaxCellText) {
                // Cut at a character boundary: the frame's length byte holds no more.
                size_t cut = wire::frame::kMaxCellText;
                while (cut > 0 && (static_cast<uint8_t>(text[cut]) & 0xC0) == 0x80) --cut;
                text.resize(cut);
            }
            uint8_t *p = grow(2 + text.size());
            p[0] = width;
            p[1] = static_cast<uint8_t>(text.size());
            std::memcpy(p + 2, text.data(), text.size());
        } else if (cp == 0) {
            uint8_t *p = grow(2);
            p[0] = width;
            p[1] = 0;
        } else if (cp < 0x100) {
            // One byte stands for the character of that code (ISO 8859-1 range).
            uint8_t *p = grow(3);
            p[0] = width;
            p[1] = 1;
            p[2] = static_cast<uint8_t>(cp);
        } else {
            text.clear();
            utf8::append(text, cp);
            uint8_t *p = grow(2 + text.size());
            p[0] = width;
            p[1] = static_cast<uint8_t>(text.size());
            std::memcpy(p + 2, text.data(), text.size());
        }
        ++cellCount;
    }
    if (inRun) patch16(cellCountAt, cellCount);
    patch16(runCountAt, runCount);
    patch16(_rowCountAt, ++_rowCount);
}

void FrameEncoder::finish(const std::vector<Mark> &marks, const std::optional<InputSpan> &span, uint32_t seq)
{
    _tailStart = _at;
    put16(static_cast<uint16_t>(marks.size()));
    for (const Mark &m : marks) {
        put16(m.row);
        put8(m.state);
    }
    if (span) {
        put8(wire::frame::kSpanPresent);
        put16(static_cast<uint16_t>(span->startRow));
        put16(span->startCol);
        put16(static_cast<uint16_t>(span->endRow));
    } else {
        put8(0);
    }
    put32(seq);
    _out.resize(_at);
}

} // namespace zelvik::term
