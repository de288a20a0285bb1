#include "zelvik/terminal/Screen.h"

#include "zelvik/terminal/Utf8.h"

#include <algorithm>
#include <cstring>

namespace zelvik::term {

namespace {

// A grapheme cluster keeps at most this many bytes; frames carry a cell's text with a one-byte
// length, and no real cluster comes near it.
constexpr size_t kMaxClusterBytes = 64;

} // namespace

Screen::Screen(int cols, int rows, uint32_t maxScrollback)
    : _grid(cols, rows, maxScrollback), _bottom(_grid.rows() - 1), _dirty(_grid.rows(), 1)
{ }

void Screen::setRegion(int top, int bottom)
{
    _top = std::clamp(top, 0, rows() - 1);
    _bottom = std::clamp(bottom, _top, rows() - 1);
}

void Screen::fixWideBoundaries(int row, int from, int to)
{
    RowInfo &ri = _grid.info(row);
    Cell *cells = _grid.row(row);
    if (from > 0 && from < ri.used && cells[from].isSpacer()) cells[from - 1].cp = 0;
    if (to < ri.used && cells[to].isSpacer()) cells[to].cp = 0;
}

void Screen::wrapLine(const Cell &blank)
{
    _grid.info(_cursor.row).flags |= RowInfo::kWrapped;
    _cursor.col = 0;
    _cursor.pendingWrap = false;
    lineFeed(blank);
}

void Screen::writeAscii(const char *text, size_t length, const Cell &pen, bool autowrap, bool insert)
{
    _cellWrites += length;
    const int cols = _grid.cols();
    if (!_cursor.pendingWrap && !insert && static_cast<size_t>(_cursor.col) + length < static_cast<size_t>(cols)) {
        // The common case: the text fits before the last column.
        const int row = _cursor.row;
        const int col = _cursor.col;
        const int end = col + static_cast<int>(length);
        RowInfo &ri = _grid.info(row);
        Cell *cells = _grid.row(row);
        const int used = ri.used;
        if (col < used && cells[col].isSpacer()) cells[col - 1].cp = 0;
        if (end < used && cells[end].isSpacer()) cells[end].cp = 0;
        for (int k = used; k < col; ++k) cells[k] = Cell{};
        Cell c = pen;
        for (int k = col; k < end; ++k) {
            c.cp = (pen.cp & Cell::kBlink) | static_cast<uint8_t>(text[k - col]);
            cells[k] = c;
        }
        if (used < end) ri.used = static_cast<uint16_t>(end);
        _dirty[row] = 1;
        _lastValid = true;
        _lastRow = row;
        _lastCol = end - 1;
        _cursor.col = end;
        return;
    }
    Cell blank{};
    blank.bg = pen.bg;
    while (length > 0) {
        if (_cursor.pendingWrap) {
            if (autowrap) {
                wrapLine(blank);
            } else {
                // Without autowrap the last column is overwritten by each further character.
                _cursor.pendingWrap = false;
                text += length - 1;
                length = 1;
            }
        }
        const int row = _cursor.row;
        int col = _cursor.col;
        const int take = static_cast<int>(std::min<size_t>(length, static_cast<size_t>(cols - col)));
        if (insert) _grid.insertCells(row, col, take, blank);
        RowInfo &ri = _grid.info(row);
        if (ri.used < col) _grid.touch(row, col);
        fixWideBoundaries(row, col, col + take);
        Cell *cells = _grid.row(row) + col;
        Cell c = pen;
        for (int k = 0; k < take; ++k) {
            c.cp = (pen.cp & Cell::kBlink) | static_cast<uint8_t>(text[k]);
            cells[k] = c;
        }
        if (ri.used < col + take) ri.used = static_cast<uint16_t>(col + take);
        _dirty[row] = 1;
        col += take;
        text += take;
        length -= take;
        _lastValid = true;
        _lastRow = row;
        _lastCol = col - 1;
        if (col >= cols) {
            _cursor.col = cols - 1;
            _cursor.pendingWrap = true;
        } else {
            _cursor.col = col;
        }
    }
}

void Screen::writeChar(uint32_t cp, int width, const Cell &pen, bool autowrap, bool insert)
{
    _cellWrites += static_cast<uint64_t>(width);
    const int cols = _grid.cols();
    if (!_cursor.pendingWrap && !insert && _cursor.col + width < cols) {
        // The common case: the character fits before the last column.
        const int row = _cursor.row;
        const int col = _cursor.col;
        RowInfo &ri = _grid.info(row);
        Cell *cells = _grid.row(row);
        const int used = ri.used;
        if (col < used && cells[col].isSpacer()) cells[col - 1].cp = 0;
        if (col + width < used && cells[col + width].isSpacer()) cells[col + width].cp = 0;
        for (int c = used; c < col; ++c) cells[c] = Cell{};
        Cell c = pen;
        c.cp = (pen.cp & Cell::kBlink) | cp | (width == 2 ? Cell::kWide : 0);
        cells[col] = c;
        if (width == 2) {
            c.cp = Cell::kWideSpacer;
            cells[col + 1] = c;
        }
        if (used < col + width) ri.used = static_cast<uint16_t>(col + width);
        _dirty[row] = 1;
        _lastValid = true;
        _lastRow = row;
        _lastCol = col;
        _cursor.col = col + width;
        return;
    }
    if (width > cols) width = 1;
    Cell blank{};
    blank.bg = pen.bg;
    if (_cursor.pendingWrap) {
        if (autowrap) wrapLine(blank);
        else _cursor.pendingWrap = false;
    }
    if (width == 2 && _cursor.col == cols - 1) {
        if (autowrap) {
            // A wide character that does not fit goes whole to the next line.
            _grid.erase(_cursor.row, cols - 1, cols, blank);
            _dirty[_cursor.row] = 1;
            wrapLine(blank);
        } else {
            _cursor.col = cols - 2;
        }
    }
    const int row = _cursor.row;
    const int col = _cursor.col;
    if (insert) _grid.insertCells(row, col, width, blank);
    _grid.touch(row, col + width);
    fixWideBoundaries(row, col, col + width);
    Cell *cells = _grid.row(row);
    Cell c = pen;
    c.cp = (pen.cp & Cell::kBlink) | cp | (width == 2 ? Cell::kWide : 0);
    cells[col] = c;
    if (width == 2) {
        Cell spacer = pen;
        spacer.cp = Cell::kWideSpacer;
        cells[col + 1] = spacer;
    }
    _dirty[row] = 1;
    _lastValid = true;
    _lastRow = row;
    _lastCol = col;
    const int next = col + width;
    if (next >= cols) {
        _cursor.col = cols - 1;
        _cursor.pendingWrap = true;
    } else {
        _cursor.col = next;
    }
}

uint32_t Screen::lastCodepoint() const
{
    if (!_lastValid) return 0;
    const RowInfo &ri = _grid.info(_lastRow);
    if (_lastCol >= ri.used) return 0;
    return _grid.row(_lastRow)[_lastCol].codepoint();
}

bool Screen::extendLast(uint32_t cp)
{
    if (!_lastValid || _lastCol >= _grid.info(_lastRow).used) return false;
    Cell &cell = _grid.row(_lastRow)[_lastCol];
    if (cell.codepoint() == 0) return false;
    std::string text;
    const size_t index = _grid.screenTopIndex() + _lastRow;
    if (cell.hasCluster()) text.assign(_grid.cluster(index, _lastCol));
    if (text.empty()) utf8::append(text, cell.codepoint());
    utf8::append(text, cp);
    if (text.size() > kMaxClusterBytes) return true; // swallowed: the cluster is long enough
    _grid.setCluster(_lastRow, _lastCol, text);
    cell.cp |= Cell::kCluster;
    _dirty[_lastRow] = 1;
    return true;
}

void Screen::moveTo(int row, int col)
{
    _cursor.row = std::clamp(row, 0, rows() - 1);
    _cursor.col = std::clamp(col, 0, cols() - 1);
    _cursor.pendingWrap = false;
}

void Screen::carriageReturn()
{
    _cursor.col = 0;
    _cursor.pendingWrap = false;
}

void Screen::backspace()
{
    // After the last column the pending wrap is dropped and the cursor still moves back, as
    // xterm does without reverse wraparound.
    _cursor.pendingWrap = false;
    if (_cursor.col > 0) --_cursor.col;
}

void Screen::scrollRegionUp(int n, const Cell &blank)
{
    const bool full = _top == 0 && _bottom == rows() - 1;
    const int pushed = _grid.scrollUp(_top, _bottom, n, blank, true);
    if (full && pushed > 0) {
        const int shift = std::min(pushed, rows());
        std::memmove(_dirty.data(), _dirty.data() + shift, _dirty.size() - shift);
        std::fill(_dirty.end() - shift, _dirty.end(), 1);
        if (_lastValid) _lastRow -= shift;
        _lastValid = _lastValid && _lastRow >= 0;
    } else {
        for (int r = _top; r <= _bottom; ++r) _dirty[r] = 1;
        _lastValid = false;
    }
}

void Screen::lineFeed(const Cell &blank)
{
    _cursor.pendingWrap = false;
    if (_cursor.row == _bottom) scrollRegionUp(1, blank);
    else if (_cursor.row < rows() - 1) ++_cursor.row;
}

void Screen::reverseIndex(const Cell &blank)
{
    _cursor.pendingWrap = false;
    if (_cursor.row == _top) scrollDown(1, blank);
    else if (_cursor.row > 0) --_cursor.row;
}

void Screen::eraseInLine(int mode, const Cell &blank)
{
    const int row = _cursor.row;
    switch (mode) {
    case 0:
        _grid.erase(row, _cursor.col, cols(), blank);
        _grid.info(row).flags &= ~RowInfo::kWrapped;
        break;
    case 1:
        _grid.erase(row, 0, _cursor.col + 1, blank);
        break;
    case 2:
        _grid.erase(row, 0, cols(), blank);
        _grid.info(row).flags &= ~RowInfo::kWrapped;
        break;
    default:
        return;
    }
    _cursor.pendingWrap = false;
    _dirty[row] = 1;
}

void Screen::eraseInDisplay(int mode, const Cell &blank)
{
    switch (mode) {
    case 0:
        eraseInLine(0, blank);
        for (int r = _cursor.row + 1; r < rows(); ++r) {
            _grid.resetRow(r, blank);
            _dirty[r] = 1;
        }
        break;
    case 1:
        for (int r = 0; r < _cursor.row; ++r) {
            _grid.resetRow(r, blank);
            _dirty[r] = 1;
        }
        eraseInLine(1, blank);
        break;
    case 2:
        clearAll(blank);
        break;
    default:
        break;
    }
    _lastValid = false;
}

void Screen::clearAll(const Cell &blank)
{
    for (int r = 0; r < rows(); ++r) _grid.resetRow(r, blank);
    markAllDirty();
    _cursor.pendingWrap = false;
    _lastValid = false;
}

void Screen::eraseChars(int n, const Cell &blank)
{
    _grid.erase(_cursor.row, _cursor.col, _cursor.col + std::max(n, 1), blank);
    _cursor.pendingWrap = false;
    _dirty[_cursor.row] = 1;
}

void Screen::insertChars(int n, const Cell &blank)
{
    _grid.insertCells(_cursor.row, _cursor.col, std::max(n, 1), blank);
    _cursor.pendingWrap = false;
    _dirty[_cursor.row] = 1;
}

void Screen::deleteChars(int n, const Cell &blank)
{
    _grid.deleteCells(_cursor.row, _cursor.col, std::max(n, 1), blank);
    _cursor.pendingWrap = false;
    _dirty[_cursor.row] = 1;
}

void Screen::insertLines(int n, const Cell &blank)
{
    if (_cursor.row < _top || _cursor.row > _bottom) return;
    _grid.scrollDown(_cursor.row, _bottom, std::max(n, 1), blank);
    for (int r = _cursor.row; r <= _bottom; ++r) _dirty[r] = 1;
    _cursor.col = 0;
    _cursor.pendingWrap = false;
    _lastValid = false;
}

void Screen::deleteLines(int n, const Cell &blank)
{
    if (_cursor.row < _top || _cursor.row > _bottom) return;
    _grid.scrollUp(_cursor.row, _bottom, std::max(n, 1), blank, false);
    for (int r = _cursor.row; r <= _bottom; ++r) _dirty[r] = 1;
    _cursor.col = 0;
    _cursor.pendingWrap = false;
    _lastValid = false;
}

void Screen::scrollUp(int n, const Cell &blank) { scrollRegionUp(std::max(n, 1), blank); }

void Screen::scrollDown(int n, const Cell &blank)
{
    _grid.scrollDown(_top, _bottom, std::max(n, 1), blank);
    for (int r = _top; r <= _bottom; ++r) _dirty[r] = 1;
    _lastValid = false;
}

void Screen::fillWith(uint32_t cp)
{
    Cell cell{};
    cell.cp = cp;
    for (int r = 0; r < rows(); ++r) {
        _grid.resetRow(r, Cell{});
        Cell *cells = _grid.row(r);
        std::fill(cells, cells + cols(), cell);
        _grid.info(r).used = static_cast<uint16_t>(cols());
    }
    markAllDirty();
    _lastValid = false;
}

void Screen::resize(int cols, int rows, bool reflow)
{
    Grid::Cursor c{_cursor.row, _cursor.col};
    _grid.resize(cols, rows, c, reflow);
    _cursor.row = c.row;
    _cursor.col = c.col;
    _cursor.pendingWrap = false;
    _top = 0;
    _bottom = _grid.rows() - 1;
    _dirty.assign(_grid.rows(), 1);
    _lastValid = false;
}

} // namespace zelvik::term
