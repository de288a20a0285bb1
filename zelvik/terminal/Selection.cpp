#include "zelvik/terminal/Selection.h"

#include "zelvik/terminal/Grid.h"

#include <algorithm>

namespace zelvik::term {

namespace {

bool isWordCell(const Grid &grid, size_t index, int col)
{
    const RowInfo &ri = grid.lineInfo(index);
    if (col < 0 || col >= ri.used) return false;
    const Cell &c = grid.line(index)[col];
    if (c.isSpacer()) return col > 0 && isWordCell(grid, index, col - 1);
    const uint32_t cp = c.codepoint();
    if (cp == 0 || cp == ' ' || cp == '\t') return false;
    static constexpr char kDelimiters[] = "\"'`()[]{}<>|;,";
    return cp >= 0x80 ||
        std::find(std::begin(kDelimiters), std::end(kDelimiters) - 1, static_cast<char>(cp)) ==
        std::end(kDelimiters) - 1;
}

} // namespace

void Selection::start(const Grid &grid, uint64_t line, int col, bool rightHalf, Mode mode)
{
    _active = true;
    _mode = mode;
    _anchorLine = _extentLine = line;
    _anchorCol = _extentCol = col + (rightHalf ? 1 : 0);
    if (mode != Mode::Character && mode != Mode::Block) _anchorCol = _extentCol = col;
    resolve(grid);
}

void Selection::update(const Grid &grid, uint64_t line, int col, bool rightHalf)
{
    if (!_active) return;
    _extentLine = line;
    _extentCol = col + (rightHalf ? 1 : 0);
    if (_mode == Mode::Word || _mode == Mode::Line) _extentCol = col;
    resolve(grid);
}

void Selection::setRange(uint64_t startLine, int startCol, uint64_t endLine, int endCol)
{
    _active = true;
    _mode = Mode::Character;
    _anchorLine = _startLine = startLine;
    _anchorCol = _startCol = startCol;
    _extentLine = _endLine = endLine;
    _extentCol = _endCol = endCol;
}

void Selection::selectAll(const Grid &grid)
{
    setRange(grid.absoluteOf(0), 0, grid.absoluteOf(grid.lineCount() - 1), grid.cols());
}

void Selection::resolve(const Grid &grid)
{
    bool anchorFirst = _anchorLine < _extentLine || (_anchorLine == _extentLine && _anchorCol <= _extentCol);
    uint64_t sl = anchorFirst ? _anchorLine : _extentLine;
    int sc = anchorFirst ? _anchorCol : _extentCol;
    uint64_t el = anchorFirst ? _extentLine : _anchorLine;
    int ec = anchorFirst ? _extentCol : _anchorCol;
    switch (_mode) {
    case Mode::Character:
        break;
    case Mode::Block:
        if (sc > ec) std::swap(sc, ec);
        break;
    case Mode::Word: {
        const size_t si = grid.indexOf(sl);
        const size_t ei = grid.indexOf(el);
        if (si != SIZE_MAX && isWordCell(grid, si, sc))
            while (sc > 0 && isWordCell(grid, si, sc - 1)) --sc;
        if (ei != SIZE_MAX && isWordCell(grid, ei, ec)) {
            while (ec + 1 < grid.cols() && isWordCell(grid, ei, ec + 1)) ++ec;
        }
        ++ec;
        break;
    }
    case Mode::Line:
        sc = 0;
        ec = grid.cols();
        // Soft-wrapped rows belong to the same line.
        for (size_t i = grid.indexOf(sl); i != SIZE_MAX && i > 0 && (grid.lineInfo(i - 1).flags & RowInfo::kWrapped);
             --i)
            --sl;
        for (size_t i = grid.indexOf(el);
             i != SIZE_MAX && i + 1 < grid.lineCount() && (grid.lineInfo(i).flags & RowInfo::kWrapped); ++i)
            ++el;
        break;
    }
    _startLine = sl;
    _startCol = std::clamp(sc, 0, grid.cols());
    _endLine = el;
    _endCol = std::clamp(ec, 0, grid.cols());
}

bool Selection::empty() const { return !_active || (_startLine == _endLine && _startCol >= _endCol); }

bool Selection::span(uint64_t line, int cols, int &from, int &to) const
{
    if (!_active || line < _startLine || line > _endLine) return false;
    if (_mode == Mode::Block) {
        from = _startCol;
        to = _endCol;
    } else {
        from = line == _startLine ? _startCol : 0;
        to = line == _endLine ? _endCol : cols;
    }
    from = std::clamp(from, 0, cols);
    to = std::clamp(to, 0, cols);
    return from < to;
}

std::string Selection::text(const Grid &grid, const CoverOf &cover) const
{
    std::string out;
    if (empty()) return out;
    for (uint64_t line = _startLine; line <= _endLine; ++line) {
        const size_t index = grid.indexOf(line);
        if (index == SIZE_MAX) continue;
        int from = 0;
        int to = 0;
        const bool wrapped = _mode != Mode::Block && (grid.lineInfo(index).flags & RowInfo::kWrapped);
        if (span(line, grid.cols(), from, to))
            grid.appendText(out, index, from, to, !wrapped, nullptr, cover ? cover(index) : nullptr);
        if (line != _endLine && !wrapped) out.push_back('\n');
    }
    return out;
}

} // namespace zelvik::term
