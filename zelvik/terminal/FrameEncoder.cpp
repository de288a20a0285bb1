#include "zelvik/terminal/FrameEncoder.h"

#include "zelvik/terminal/Cell.h"
#include "zelvik/terminal/Grid.h"
#include "zelvik/terminal/StyleExtras.h"
#include "zelvik/terminal/Utf8.h"

#include <cstring>
#include <string>

namespace zelvik::term {

void FrameEncoder::put16(uint16_t v)
{
    uint8_t *p = grow(2);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void FrameEncoder::put32(uint32_t v)
{
    uint8_t *p = grow(4);
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void FrameEncoder::patch16(size_t at, uint16_t v)
{
    _out[at] = static_cast<uint8_t>(v);
    _out[at + 1] = static_cast<uint8_t>(v >> 8);
}

void FrameEncoder::begin(const Header &h)
{
    _at = 0;
    put8(h.kind);
    put16(h.cols);
    put16(h.rows);
    put16(h.cursorCol);
    put16(static_cast<uint16_t>(h.cursorRow));
    put8(h.cursorStyle);
    put32(h.modes);
    put32(h.scrollOffset);
    put32(h.scrollback);
    _rowCountAt = _at;
    put16(0);
    _rowCount = 0;
    if (h.kind == kKindScroll) put32(static_cast<uint32_t>(h.scrolled));
}

void FrameEncoder::addEmptyRow(uint16_t rowIndex)
{
    put16(rowIndex);
    put16(0);
    patch16(_rowCountAt, ++_rowCount);
}

void FrameEncoder::addRow(uint16_t rowIndex, const Grid &grid, size_t line, const StyleExtras &extras,
                          const RowStyle &style)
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
        const uint32_t cp = cell.codepoint();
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
            put16(static_cast<uint16_t>(col));
            cellCountAt = _at;
            put16(0);
            put32(cell.fg);
            put32(cell.bg);
            put32(lineColour);
            put16(attrs);
            runFg = cell.fg;
            runBg = cell.bg;
            runLine = lineColour;
            runAttrs = attrs;
            cellCount = 0;
            inRun = true;
            ++runCount;
        }
        const uint8_t width = cell.isWide() && col + 1 < ri.used && cells[col + 1].isSpacer() ? 2 : 1;
        if (cell.hasCluster()) {
            const auto cluster = grid.cluster(line, col);
            text.assign(cluster);
            if (text.empty()) utf8::append(text, cp);
            if (text.size() > 255) {
                // Cut at a character boundary: the frame's length byte holds at most 255.
                size_t cut = 255;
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
        put8(1);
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
