// Covering sensitive values: the finder reads whole lines (soft-wrapped rows joined, with what
// the lines above carry), and its spans become per-cell covers for frames and text.
#include "zelvik/terminal/Emulator.h"

#include "zelvik/sensitive/RuleSuggestions.h"
#include "zelvik/sensitive/SpanFinder.h"

#include <algorithm>

namespace zelvik::term {

namespace {

// Rows read as one line at most, and lines read upwards for a block or table begun higher up:
// enough for real output, bounded for a flood without line ends.
constexpr size_t kLongestLogical = 64;
constexpr size_t kLinesAbove = 100;
constexpr size_t kHeaderLines = 20;

uint32_t packPos(size_t row, int col) { return static_cast<uint32_t>((row << 16) | static_cast<uint32_t>(col)); }
size_t rowOf(uint32_t pos) { return pos >> 16; }
int colOf(uint32_t pos) { return static_cast<int>(pos & 0xFFFF); }

} // namespace

void Emulator::setCover(std::shared_ptr<const sensitive::SpanFinder> finder)
{
    _cover = std::move(finder);
    _allRowsDirty = true;
}

size_t Emulator::logicalFirst(size_t index) const
{
    const Grid &g = active().grid();
    size_t first = index;
    while (first > 0 && index - first < kLongestLogical && (g.lineInfo(first - 1).flags & RowInfo::kWrapped)) --first;
    return first;
}

size_t Emulator::logicalLast(size_t index) const
{
    const Grid &g = active().grid();
    size_t last = index;
    while (last + 1 < g.lineCount() && last - index < kLongestLogical && (g.lineInfo(last).flags & RowInfo::kWrapped))
        ++last;
    return last;
}

void Emulator::readLogical(size_t first, LogicalLine &out) const
{
    const Grid &g = active().grid();
    out.first = first;
    out.last = logicalLast(first);
    out.text.clear();
    out.pos.clear();
    std::vector<uint16_t> columns;
    for (size_t i = first; i <= out.last; ++i) {
        columns.clear();
        g.appendText(out.text, i, 0, g.cols(), i == out.last, &columns);
        for (const uint16_t c : columns) out.pos.push_back(packPos(i - first, c));
    }
}

void Emulator::stateBefore(size_t lineFirst, sensitive::LineState &state) const
{
    // Upwards while the lines may belong to a key block or a table begun higher up.
    size_t from = lineFirst;
    LogicalLine above;
    for (size_t n = 0; n < kLinesAbove && from > 0; ++n) {
        const size_t first = logicalFirst(from - 1);
        readLogical(first, above);
        const auto verdict = _cover->above(above.text);
        if (verdict == sensitive::SpanFinder::Above::Stop) break;
        from = first;
        if (verdict == sensitive::SpanFinder::Above::Include) break;
    }
    for (size_t i = from; i < lineFirst;) {
        readLogical(i, above);
        _cover->carry(above.text, state);
        i = above.last + 1;
    }
}

void Emulator::spansOf(const LogicalLine &line, std::vector<sensitive::Span> &spans) const
{
    sensitive::LineState state;
    stateBefore(line.first, state);
    _cover->find(line.text, state, spans);
}

void Emulator::coverLines(size_t from, size_t to, std::vector<std::vector<uint8_t>> &masks) const
{
    masks.assign(to > from ? to - from : 0, {});
    if (!_cover || to <= from) return;
    const Grid &g = active().grid();
    const int cols = g.cols();
    const Screen &s = active();
    const size_t cursorLine = g.screenTopIndex() + static_cast<size_t>(s.cursor().row);

    size_t start = logicalFirst(from);
    LogicalLine line;
    std::vector<sensitive::Span> spans;
    sensitive::LineState state;
    stateBefore(start, state);
    while (start < to) {
        readLogical(start, line);
        spans.clear();
        _cover->find(line.text, state, spans);
        // A known secret being printed: what is out of it so far, up to the cursor.
        if (cursorLine >= line.first && cursorLine <= line.last) {
            const uint32_t cursor = packPos(cursorLine - line.first, s.cursor().col);
            const size_t upTo = static_cast<size_t>(std::lower_bound(line.pos.begin(), line.pos.end(), cursor) -
                                                    line.pos.begin());
            const size_t pending = _cover->pendingPrefix(std::string_view(line.text).substr(0, upTo));
            if (pending) spans.push_back({static_cast<uint32_t>(upTo - pending), static_cast<uint32_t>(upTo), false});
        }
        for (const sensitive::Span &span : spans) {
            for (size_t b = span.begin; b < span.end && b < line.pos.size(); ++b) {
                const size_t index = line.first + rowOf(line.pos[b]);
                if (index < from || index >= to) continue;
                auto &mask = masks[index - from];
                if (mask.empty()) mask.assign(static_cast<size_t>(cols), 0);
                const int col = colOf(line.pos[b]);
                if (col >= cols) continue;
                const uint8_t kind = span.personal ? 2 : 1;
                if (mask[col] != 1) mask[col] = kind;
                // The second half of a wide character goes with its first.
                if (col + 1 < cols && col + 1 < g.lineInfo(index).used && g.line(index)[col + 1].isSpacer())
                    mask[col + 1] = mask[col];
            }
        }
        start = line.last + 1;
    }
}

std::vector<uint8_t> Emulator::coverOf(size_t index) const
{
    std::vector<std::vector<uint8_t>> masks;
    coverLines(index, index + 1, masks);
    return masks.empty() ? std::vector<uint8_t>() : std::move(masks.front());
}

std::vector<sensitive::Rule> Emulator::suggestRules(bool hide, std::optional<std::pair<int, int>> cell) const
{
    if (!_cover) return {};
    const Grid &g = active().grid();
    LogicalLine line;
    size_t begin = 0;
    size_t end = 0;
    if (cell) {
        size_t index = 0;
        if (!lineOfViewRow(cell->second, index) || cell->first < 0 || cell->first >= cols()) return {};
        readLogical(logicalFirst(index), line);
        std::vector<sensitive::Span> spans;
        spansOf(line, spans);
        const uint32_t at = packPos(index - line.first, cell->first);
        bool found = false;
        for (const auto &span : spans) {
            if (span.begin < line.pos.size() && line.pos[span.begin] <= at && span.end > span.begin &&
                line.pos[span.end - 1] >= at) {
                begin = span.begin;
                end = span.end;
                found = true;
                break;
            }
        }
        if (!found) return {};
    } else {
        if (_selection.empty()) return {};
        const size_t firstIndex = g.indexOf(_selection.firstLine());
        const size_t lastIndex = g.indexOf(_selection.lastLine());
        if (firstIndex == SIZE_MAX || lastIndex == SIZE_MAX) return {};
        readLogical(logicalFirst(firstIndex), line);
        if (lastIndex > line.last) return {};
        int fromCol = 0, toCol = 0, lastFrom = 0, lastTo = 0;
        if (!_selection.span(_selection.firstLine(), g.cols(), fromCol, toCol) ||
            !_selection.span(_selection.lastLine(), g.cols(), lastFrom, lastTo))
            return {};
        const uint32_t a = packPos(firstIndex - line.first, fromCol);
        const uint32_t b = packPos(lastIndex - line.first, lastTo);
        begin = static_cast<size_t>(std::lower_bound(line.pos.begin(), line.pos.end(), a) - line.pos.begin());
        end = static_cast<size_t>(std::lower_bound(line.pos.begin(), line.pos.end(), b) - line.pos.begin());
        if (end <= begin) return {};
    }
    std::vector<std::string> above;
    LogicalLine up;
    for (size_t i = line.first; i > 0 && above.size() < kHeaderLines;) {
        readLogical(logicalFirst(i - 1), up);
        above.push_back(up.text);
        i = up.first;
    }
    return sensitive::suggestRules(line.text, begin, end, hide, above);
}

} // namespace zelvik::term
