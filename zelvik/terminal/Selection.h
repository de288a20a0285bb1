#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zelvik::term {

class Grid;

// The selection the core keeps for a session: a range of the main or alternate buffer in
// absolute line numbers, so that it stays on its text while output scrolls. Word and line
// modes grow the range to whole words or lines; block mode selects a rectangle. Frames mark
// selected cells; `text` gives what a copy takes.
class Selection final {
public:
    enum class Mode : uint8_t { Character = 0, Word = 1, Line = 2, Block = 3 };

    void start(const Grid &grid, uint64_t line, int col, bool rightHalf, Mode mode);
    void update(const Grid &grid, uint64_t line, int col, bool rightHalf);
    // An exact range: columns from `startCol` on the first line to `endCol` (exclusive) on
    // the last.
    void setRange(uint64_t startLine, int startCol, uint64_t endLine, int endCol);
    void selectAll(const Grid &grid);
    void clear() { _active = false; }

    bool active() const { return _active; }
    // Columns [from, to) of `line` that are selected; false when the line has none.
    bool span(uint64_t line, int cols, int &from, int &to) const;
    bool empty() const;
    // The cover of a line by index (one byte a column, null for none), for `text`.
    using CoverOf = std::function<const uint8_t *(size_t index)>;
    std::string text(const Grid &grid, const CoverOf &cover = {}) const;

    uint64_t firstLine() const { return _startLine; }
    uint64_t lastLine() const { return _endLine; }

private:
    void resolve(const Grid &grid);

    bool _active = false;
    Mode _mode = Mode::Character;
    // The points where the selection began and where it ends now (column boundaries).
    uint64_t _anchorLine = 0;
    int _anchorCol = 0;
    uint64_t _extentLine = 0;
    int _extentCol = 0;
    // The resolved range, first point before last.
    uint64_t _startLine = 0;
    int _startCol = 0;
    uint64_t _endLine = 0;
    int _endCol = 0;
};

} // namespace zelvik::term
