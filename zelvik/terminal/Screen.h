#pragma once

#include "zelvik/terminal/Cell.h"
#include "zelvik/terminal/Grid.h"

#include <cstdint>
#include <vector>

namespace zelvik::term {

// One screen buffer (the main screen with its history, or the alternate screen): the grid,
// the cursor, the scrolling region and which rows changed since the last frame. It performs
// the editing operations of ECMA-48 and the DEC VT series on the grid; what a sequence means
// is decided by the Emulator, which owns two screens.
class Screen final {
public:
    struct Cursor {
        int row = 0;
        int col = 0;
        bool pendingWrap = false; // deferred autowrap (DEC): the next character wraps first
    };

    Screen(int cols, int rows, uint32_t maxScrollback);
    Screen(const Screen &) = default;
    Screen &operator=(const Screen &) = delete;

    Grid &grid() { return _grid; }
    const Grid &grid() const { return _grid; }
    int cols() const { return _grid.cols(); }
    int rows() const { return _grid.rows(); }
    Cursor &cursor() { return _cursor; }
    const Cursor &cursor() const { return _cursor; }
    int top() const { return _top; }
    int bottom() const { return _bottom; }
    void setRegion(int top, int bottom);

    // Writing. `pen` is the cell to write (colours, attributes, style extras).
    void writeAscii(const char *text, size_t length, const Cell &pen, bool autowrap, bool insert);
    void writeChar(uint32_t cp, int width, const Cell &pen, bool autowrap, bool insert);
    // Attaches UTF-8 text to the last written character (combining marks, emoji sequences).
    // Returns false when there is no such character any more.
    bool extendLast(uint32_t cp);
    bool hasLast() const { return _lastValid; }
    uint32_t lastCodepoint() const;
    void forgetLast() { _lastValid = false; }

    void moveTo(int row, int col);
    void carriageReturn();
    void lineFeed(const Cell &blank);
    void reverseIndex(const Cell &blank);
    void backspace();

    void eraseInDisplay(int mode, const Cell &blank);
    void eraseInLine(int mode, const Cell &blank);
    void eraseChars(int n, const Cell &blank);
    void insertChars(int n, const Cell &blank);
    void deleteChars(int n, const Cell &blank);
    void insertLines(int n, const Cell &blank);
    void deleteLines(int n, const Cell &blank);
    void scrollUp(int n, const Cell &blank);
    void scrollDown(int n, const Cell &blank);
    void fillWith(uint32_t cp); // DECALN
    void clearAll(const Cell &blank);

    void resize(int cols, int rows, bool reflow);

    // Dirty rows, in screen coordinates. A full-screen scroll into the history moves the marks
    // with the content, so that a frame can send a shift instead of every row.
    void markDirty(int row) { _dirty[row] = 1; }
    void markAllDirty() { std::fill(_dirty.begin(), _dirty.end(), 1); }
    bool isDirty(int row) const { return _dirty[row] != 0; }
    void clearDirty() { std::fill(_dirty.begin(), _dirty.end(), 0); }

    // Cells written by printing since the screen was made: what output has cost.
    uint64_t cellWrites() const { return _cellWrites; }

private:
    void wrapLine(const Cell &blank);
    void fixWideBoundaries(int row, int from, int to);
    void scrollRegionUp(int n, const Cell &blank);

    Grid _grid;
    Cursor _cursor;
    int _top = 0;
    int _bottom = 0;
    std::vector<uint8_t> _dirty;
    uint64_t _cellWrites = 0;
    bool _lastValid = false;
    int _lastRow = 0;
    int _lastCol = 0;
};

} // namespace zelvik::term
