#include "zelvik/terminal/Grid.h"

#include "zelvik/terminal/Utf8.h"

#include <algorithm>
#include <cstring>

namespace zelvik::term {

namespace {

bool isDefaultBlank(const Cell &c) { return c.cp == 0 && c.fg == 0 && c.bg == 0 && c.attrs == 0 && c.ext == 0; }

} // namespace

Grid::Grid(int cols, int rows, uint32_t maxScrollback)
    : _cols(std::max(cols, 1)), _rows(std::max(rows, 1)), _history(maxScrollback)
{
    _cells = std::make_unique_for_overwrite<Cell[]>(static_cast<size_t>(_rows) * _cols);
    _info.assign(_rows, RowInfo{});
}

Grid::Grid(const Grid &other)
    : _cols(other._cols), _rows(other._rows), _head(other._head), _dropped(other._dropped), _history(other._history),
      _cells(std::make_unique_for_overwrite<Cell[]>(static_cast<size_t>(other._rows) * other._cols)),
      _info(other._info), _decoded(other._decoded), _decodedLine(other._decodedLine), _clusterPool(other._clusterPool),
      _freeClusters(other._freeClusters)
{
    // Rows hold data only up to their used length; the rest is never read.
    for (int slot = 0; slot < _rows; ++slot) {
        const size_t at = static_cast<size_t>(slot) * _cols;
        std::copy_n(&other._cells[at], _info[slot].used, &_cells[at]);
    }
}

const Cell *Grid::line(size_t index) const
{
    const size_t h = _history.size();
    if (index >= h) return &_cells[slotOf(static_cast<int>(index - h)) * _cols];
    const uint64_t absolute = _dropped + index;
    if (_decodedLine != absolute) {
        _decoded.resize(std::max<size_t>(_decoded.size(), _cols));
        _history.decode(index, _decoded.data());
        _decodedLine = absolute;
    }
    return _decoded.data();
}

size_t Grid::indexOf(uint64_t absolute) const
{
    if (absolute < _dropped || absolute - _dropped >= lineCount()) return SIZE_MAX;
    return static_cast<size_t>(absolute - _dropped);
}

std::vector<Cluster> *Grid::clustersOf(const RowInfo &info)
{
    return info.clusters ? &_clusterPool[info.clusters - 1] : nullptr;
}

const std::vector<Cluster> *Grid::clustersOf(const RowInfo &info) const
{
    return info.clusters ? &_clusterPool[info.clusters - 1] : nullptr;
}

void Grid::releaseClusters(RowInfo &info)
{
    if (!info.clusters) return;
    auto &list = _clusterPool[info.clusters - 1];
    list.clear();
    list.shrink_to_fit();
    _freeClusters.push_back(info.clusters);
    info.clusters = 0;
}

void Grid::erase(int screenRow, int from, int to, const Cell &blank)
{
    from = std::clamp(from, 0, _cols);
    to = std::clamp(to, from, _cols);
    if (from == to) return;
    RowInfo &ri = info(screenRow);
    Cell *cells = row(screenRow);
    // A two-column character cut in half loses both halves.
    if (from > 0 && from < ri.used && cells[from].isSpacer()) cells[from - 1].cp = 0;
    if (to < ri.used && cells[to].isSpacer()) cells[to].cp = 0;
    dropClusters(screenRow, from, to);
    if (isDefaultBlank(blank) && to >= ri.used) {
        ri.used = static_cast<uint16_t>(std::min<int>(ri.used, from));
        return;
    }
    touch(screenRow, to);
    std::fill(cells + from, cells + to, blank);
}

void Grid::resetRow(int screenRow, const Cell &blank)
{
    RowInfo &ri = info(screenRow);
    releaseClusters(ri);
    ri = RowInfo{};
    if (!isDefaultBlank(blank)) {
        Cell *cells = row(screenRow);
        std::fill(cells, cells + _cols, blank);
        ri.used = static_cast<uint16_t>(_cols);
    }
}

void Grid::moveRowContent(size_t fromSlot, size_t toSlot)
{
    releaseClusters(_info[toSlot]);
    const RowInfo &src = _info[fromSlot];
    std::memcpy(&_cells[toSlot * _cols], &_cells[fromSlot * _cols], sizeof(Cell) * src.used);
    _info[toSlot] = src;
    _info[fromSlot].clusters = 0;
}

std::vector<Cluster> Grid::takeClusters(RowInfo &info)
{
    std::vector<Cluster> list;
    if (info.clusters) {
        list = std::move(_clusterPool[info.clusters - 1]);
        releaseClusters(info);
    }
    return list;
}

int Grid::scrollUp(int top, int bottom, int n, const Cell &blank, bool toHistory)
{
    n = std::min(n, bottom - top + 1);
    if (n <= 0) return 0;
    if (toHistory && top == 0 && bottom == _rows - 1) {
        for (int i = 0; i < n; ++i) {
            RowInfo &ri = _info[_head];
            std::vector<Cluster> clusters = takeClusters(ri);
            _dropped += _history.push(&_cells[_head * _cols], ri, std::move(clusters));
            if (_history.maxLines() == 0) _decodedLine = UINT64_MAX;
            _head = _head + 1 == static_cast<size_t>(_rows) ? 0 : _head + 1;
            resetRow(_rows - 1, blank);
        }
        return n;
    }
    for (int r = top; r + n <= bottom; ++r) moveRowContent(slotOf(r + n), slotOf(r));
    for (int r = bottom - n + 1; r <= bottom; ++r) resetRow(r, blank);
    return 0;
}

void Grid::scrollDown(int top, int bottom, int n, const Cell &blank)
{
    n = std::min(n, bottom - top + 1);
    if (n <= 0) return;
    for (int r = bottom; r - n >= top; --r) moveRowContent(slotOf(r - n), slotOf(r));
    for (int r = top; r < top + n; ++r) resetRow(r, blank);
}

void Grid::insertCells(int screenRow, int col, int n, const Cell &blank)
{
    RowInfo &ri = info(screenRow);
    if (col >= _cols || n <= 0) return;
    n = std::min(n, _cols - col);
    if (col >= ri.used && isDefaultBlank(blank)) return;
    Cell *cells = row(screenRow);
    if (col < ri.used && cells[col].isSpacer()) cells[col - 1].cp = 0, cells[col].cp = 0;
    const int end = isDefaultBlank(blank) ? std::min(_cols, ri.used + n) : _cols;
    touch(screenRow, end);
    std::memmove(cells + col + n, cells + col, sizeof(Cell) * (end - col - n));
    std::fill(cells + col, cells + col + n, blank);
    if (end == _cols && cells[_cols - 1].isWide()) cells[_cols - 1].cp = 0;
    if (auto *list = clustersOf(ri)) {
        for (auto &c : *list)
            if (c.col >= col) c.col = static_cast<uint16_t>(c.col + n);
        std::erase_if(*list, [&](const Cluster &c) { return c.col >= end; });
    }
}

void Grid::deleteCells(int screenRow, int col, int n, const Cell &blank)
{
    RowInfo &ri = info(screenRow);
    if (col >= _cols || n <= 0) return;
    n = std::min(n, _cols - col);
    Cell *cells = row(screenRow);
    if (col < ri.used && cells[col].isSpacer()) cells[col - 1].cp = 0, cells[col].cp = 0;
    if (col + n < ri.used && cells[col + n].isSpacer()) cells[col + n].cp = 0;
    dropClusters(screenRow, col, col + n);
    if (auto *list = clustersOf(ri))
        for (auto &c : *list)
            if (c.col >= col + n) c.col = static_cast<uint16_t>(c.col - n);
    if (isDefaultBlank(blank)) {
        if (col >= ri.used) return;
        const int moved = std::max(0, ri.used - col - n);
        std::memmove(cells + col, cells + col + n, sizeof(Cell) * moved);
        ri.used = static_cast<uint16_t>(col + moved);
        return;
    }
    touch(screenRow, _cols);
    std::memmove(cells + col, cells + col + n, sizeof(Cell) * (_cols - col - n));
    std::fill(cells + _cols - n, cells + _cols, blank);
}

void Grid::setCluster(int screenRow, int col, std::string_view utf8)
{
    RowInfo &ri = info(screenRow);
    if (!ri.clusters) {
        if (!_freeClusters.empty()) {
            ri.clusters = _freeClusters.back();
            _freeClusters.pop_back();
        } else {
            _clusterPool.emplace_back();
            ri.clusters = static_cast<uint32_t>(_clusterPool.size());
        }
    }
    auto &list = _clusterPool[ri.clusters - 1];
    for (auto &c : list) {
        if (c.col == col) {
            c.text.assign(utf8);
            return;
        }
    }
    list.push_back(Cluster{static_cast<uint16_t>(col), std::string(utf8)});
}

std::string_view Grid::cluster(size_t index, int col) const
{
    const auto *list = index < _history.size() ? _history.clusters(index) : clustersOf(lineInfo(index));
    if (list)
        for (const auto &c : *list)
            if (c.col == col) return c.text;
    return {};
}

void Grid::dropClusters(int screenRow, int from, int to)
{
    RowInfo &ri = info(screenRow);
    if (auto *list = clustersOf(ri)) {
        std::erase_if(*list, [&](const Cluster &c) { return c.col >= from && c.col < to; });
        if (list->empty()) releaseClusters(ri);
    }
}

void Grid::clearHistory()
{
    _dropped += _history.size();
    _history.clear();
    _decodedLine = UINT64_MAX;
}

Grid::RowCopy Grid::copyLine(size_t index) const
{
    RowCopy copy;
    const RowInfo &ri = lineInfo(index);
    const Cell *cells = line(index);
    copy.cells.assign(cells, cells + ri.used);
    copy.info = ri;
    copy.info.clusters = 0;
    const auto *list = index < _history.size() ? _history.clusters(index) : clustersOf(ri);
    if (list) copy.clusters = *list;
    return copy;
}

void Grid::rebuild(std::vector<RowCopy> &lines, int cols, int rows)
{
    // `lines` holds the history, then exactly `rows` screen rows.
    for (int r = 0; r < _rows; ++r) releaseClusters(_info[r]);
    _clusterPool.clear();
    _freeClusters.clear();
    _cols = cols;
    _rows = rows;
    // The old lines are gone; the new ones get new absolute numbers.
    _dropped += _history.size();
    _history.clear();
    _decodedLine = UINT64_MAX;
    const size_t historyLines = lines.size() - rows;
    for (size_t i = 0; i < historyLines; ++i) {
        RowCopy &src = lines[i];
        src.info.used = static_cast<uint16_t>(std::min<size_t>(src.cells.size(), cols));
        src.info.clusters = 0;
        _dropped += _history.push(src.cells.data(), src.info, std::move(src.clusters));
    }
    _cells = std::make_unique_for_overwrite<Cell[]>(static_cast<size_t>(_rows) * _cols);
    _info.assign(_rows, RowInfo{});
    _head = 0;
    for (int r = 0; r < rows; ++r) {
        RowCopy &src = lines[historyLines + r];
        const size_t n = std::min<size_t>(src.cells.size(), _cols);
        std::copy(src.cells.begin(), src.cells.begin() + n, &_cells[static_cast<size_t>(r) * _cols]);
        _info[r] = src.info;
        _info[r].used = static_cast<uint16_t>(n);
        _info[r].clusters = 0;
        if (!src.clusters.empty()) {
            _clusterPool.emplace_back(std::move(src.clusters));
            _info[r].clusters = static_cast<uint32_t>(_clusterPool.size());
        }
    }
}

void Grid::setMaxScrollback(uint32_t lines)
{
    _dropped += _history.setMaxLines(lines);
    _decodedLine = UINT64_MAX;
}

void Grid::resize(int cols, int rows, Cursor &cursor, bool reflow)
{
    cols = std::clamp(cols, 1, 0xFFFF);
    rows = std::clamp(rows, 1, 0xFFFF);
    const size_t cursorIndex = screenTopIndex() + std::clamp(cursor.row, 0, _rows - 1);
    std::vector<RowCopy> out;
    size_t cursorLine = 0;
    int cursorCol = 0;

    if (!reflow) {
        out.reserve(lineCount());
        for (size_t i = 0; i < lineCount(); ++i) {
            RowCopy copy = copyLine(i);
            if (static_cast<int>(copy.cells.size()) > cols) {
                copy.cells.resize(cols);
                if (copy.cells.back().isWide()) copy.cells.back().cp = 0;
                std::erase_if(copy.clusters, [&](const Cluster &c) { return c.col >= cols; });
            }
            if (static_cast<int>(copy.cells.size()) >= cols) copy.info.flags &= ~RowInfo::kWrapped;
            out.push_back(std::move(copy));
        }
        cursorLine = cursorIndex;
        cursorCol = cursor.col;
        // The screen keeps its top rows; it gives up rows above only to keep the cursor.
        const size_t screenTop = screenTopIndex();
        size_t end = screenTop + rows;
        if (cursorLine >= end) end = cursorLine + 1;
        if (out.size() > end) out.resize(end);
        while (out.size() < end) out.emplace_back();
    } else {
        size_t last = cursorIndex;
        for (size_t i = lineCount(); i-- > cursorIndex + 1;) {
            if (lineInfo(i).used > 0) {
                last = i;
                break;
            }
        }
        std::vector<Cell> cells;
        std::vector<std::pair<size_t, std::string>> clusters;
        for (size_t i = 0; i <= last;) {
            size_t j = i;
            while (j < last && (lineInfo(j).flags & RowInfo::kWrapped)) ++j;
            cells.clear();
            clusters.clear();
            RowInfo head{};
            long cursorOffset = -1;
            for (size_t k = i; k <= j; ++k) {
                const RowInfo &ri = lineInfo(k);
                if (k == cursorIndex) cursorOffset = static_cast<long>(cells.size()) + cursor.col;
                if (!head.promptId) head.promptId = ri.promptId;
                if (!head.outputId) head.outputId = ri.outputId;
                const Cell *src = line(k);
                if (const auto *list = k < _history.size() ? _history.clusters(k) : clustersOf(ri))
                    for (const auto &c : *list)
                        if (c.col < ri.used) clusters.emplace_back(cells.size() + c.col, c.text);
                cells.insert(cells.end(), src, src + ri.used);
                if (k < j && ri.used < _cols) {
                    // A soft-wrapped row keeps its whole width in the joined line even where
                    // its end was erased (EL 1, ECH), so that the next row's text keeps its
                    // place; only the last column that a wide character could not take stays
                    // out.
                    const int width = lineInfo(k + 1).used > 0 && line(k + 1)[0].isWide() ? _cols - 1 : _cols;
                    if (ri.used < width) cells.insert(cells.end(), static_cast<size_t>(width - ri.used), Cell{});
                }
            }
            // Cells after the cursor's row keep their place; blanks at the end are not kept.
            size_t length = cells.size();
            while (length > 0 && cells[length - 1].cp == 0 && cells[length - 1].bg == 0 && cells[length - 1].attrs == 0)
                --length;
            cells.resize(length);
            out.emplace_back();
            out.back().info = head;
            out.back().info.flags = 0;
            out.back().info.clusters = 0;
            out.back().info.used = 0;
            int col = 0;
            size_t clusterAt = 0;
            std::sort(clusters.begin(), clusters.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
            for (size_t idx = 0; idx < cells.size(); ++idx) {
                Cell cell = cells[idx];
                const bool wide = cell.isWide() && idx + 1 < cells.size() && cells[idx + 1].isSpacer();
                if (cell.isSpacer()) {
                    if (static_cast<long>(idx) == cursorOffset) {
                        cursorLine = out.size() - 1;
                        cursorCol = std::max(col - 1, 0);
                    }
                    continue; // placed with its first half
                }
                if (cell.isWide() && !wide) cell.cp = 0;
                const int need = wide ? 2 : 1;
                if (col + need > cols) {
                    if (need > cols) {
                        cell.cp = 0; // a wide character never fits a one-column grid
                    } else {
                        out.back().info.flags |= RowInfo::kWrapped;
                        out.emplace_back();
                        col = 0;
                    }
                }
                if (static_cast<long>(idx) == cursorOffset) {
                    cursorLine = out.size() - 1;
                    cursorCol = col;
                }
                RowCopy &dst = out.back();
                while (clusterAt < clusters.size() && clusters[clusterAt].first < idx) ++clusterAt;
                if (clusterAt < clusters.size() && clusters[clusterAt].first == idx)
                    dst.clusters.push_back(Cluster{static_cast<uint16_t>(col), clusters[clusterAt].second});
                dst.cells.push_back(cell);
                ++col;
                if (wide && need <= cols) {
                    dst.cells.push_back(cells[idx + 1]);
                    ++col;
                }
            }
            if (cursorOffset >= static_cast<long>(cells.size())) {
                // The cursor stood in the blanks after the text: keep its distance from it.
                const long over = cursorOffset - static_cast<long>(cells.size());
                cursorLine = out.size() - 1;
                cursorCol = static_cast<int>(std::min<long>(col + over, cols - 1));
            }
            i = j + 1;
        }
        size_t top = out.size() > static_cast<size_t>(rows) ? out.size() - rows : 0;
        if (cursorLine < top) top = cursorLine;
        out.resize(std::min(out.size(), top + rows));
        while (out.size() < top + rows) out.emplace_back();
    }

    const size_t screenTopNew = out.size() - rows;
    rebuild(out, cols, rows);
    cursor.row = static_cast<int>(cursorLine) - static_cast<int>(screenTopNew);
    cursor.row = std::clamp(cursor.row, 0, rows - 1);
    cursor.col = std::clamp(cursorCol, 0, cols - 1);
}

void Grid::appendText(std::string &out, size_t index, int from, int to, bool trimRight, std::vector<uint16_t> *columns,
                      const uint8_t *cover) const
{
    const RowInfo &ri = lineInfo(index);
    const Cell *cells = line(index);
    to = std::min(to, _cols);
    const size_t start = out.size();
    for (int c = std::max(from, 0); c < to; ++c) {
        const Cell cell = c < ri.used ? cells[c] : Cell{};
        if (cell.isSpacer()) continue;
        const size_t before = out.size();
        if (cover && cover[c]) {
            out.append(kCoveredText);
        } else if (cell.hasCluster() && !(cell.attrs & attr::kHidden)) {
            const auto text = cluster(index, c);
            if (text.empty()) utf8::append(out, cell.codepoint());
            else out.append(text);
        } else if (cell.codepoint() == 0 || (cell.attrs & attr::kHidden)) {
            out.push_back(' ');
        } else {
            utf8::append(out, cell.codepoint());
        }
        if (columns) columns->insert(columns->end(), out.size() - before, static_cast<uint16_t>(c));
    }
    if (trimRight) {
        size_t end = out.size();
        while (end > start && out[end - 1] == ' ') --end;
        if (columns) columns->resize(columns->size() - (out.size() - end));
        out.resize(end);
    }
}

size_t Grid::memoryBytes() const
{
    size_t bytes = static_cast<size_t>(_rows) * _cols * sizeof(Cell) + _info.capacity() * sizeof(RowInfo) +
        _decoded.capacity() * sizeof(Cell) + _history.memoryBytes();
    for (const auto &list : _clusterPool) {
        bytes += sizeof(list) + list.capacity() * sizeof(Cluster);
        for (const auto &c : list) bytes += c.text.capacity();
    }
    return bytes + _freeClusters.capacity() * sizeof(uint32_t);
}

} // namespace zelvik::term
