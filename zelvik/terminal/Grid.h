#pragma once

#include "zelvik/terminal/Cell.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::term {

// The cells of one screen and its history: a ring of fixed-width rows, the oldest history row
// first and the screen's rows last. Pushing a row into the history moves the ring's head, so
// scrolling a full screen copies nothing. The ring grows on demand up to the history limit.
// Lines are addressed by index (0 = oldest kept row) or by absolute number, which counts every
// row ever pushed and so stays valid while older rows drop out.
// Neighbours: Screen edits it through the cursor, FrameEncoder and the text queries read it.
class Grid final {
public:
    struct Cursor {
        int row = 0;
        int col = 0;
    };

    Grid(int cols, int rows, uint32_t maxScrollback);
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    int cols() const { return _cols; }
    int rows() const { return _rows; }
    uint32_t maxScrollback() const { return _maxScrollback; }
    size_t scrollbackCount() const { return _count - _rows; }
    size_t lineCount() const { return _count; }
    uint64_t droppedLines() const { return _dropped; }
    uint64_t absoluteOf(size_t index) const { return _dropped + index; }
    // Index of an absolute line number, or SIZE_MAX when it is gone or not yet there.
    size_t indexOf(uint64_t absolute) const;
    size_t screenTopIndex() const { return _count - _rows; }

    Cell* row(int screenRow) { return &_cells[slotOf(screenTopIndex() + screenRow) * _cols]; }
    const Cell* row(int screenRow) const { return &_cells[slotOf(screenTopIndex() + screenRow) * _cols]; }
    RowInfo& info(int screenRow) { return _info[slotOf(screenTopIndex() + screenRow)]; }
    const RowInfo& info(int screenRow) const { return _info[slotOf(screenTopIndex() + screenRow)]; }
    const Cell* line(size_t index) const { return &_cells[slotOf(index) * _cols]; }
    const RowInfo& lineInfo(size_t index) const { return _info[slotOf(index)]; }
    RowInfo& lineInfo(size_t index) { return _info[slotOf(index)]; }

    // Makes cells [used, upTo) of a screen row explicit blanks so that they may be written.
    void touch(int screenRow, int upTo)
    {
        RowInfo& ri = info(screenRow);
        if (ri.used < upTo) {
            Cell* cells = row(screenRow);
            for (int c = ri.used; c < upTo; ++c)
                cells[c] = Cell{};
            ri.used = static_cast<uint16_t>(upTo);
        }
    }

    // Fills cells [from, to) of a screen row with `blank`; a default blank past the last used
    // cell only shortens the row.
    void erase(int screenRow, int from, int to, const Cell& blank);
    // Clears a whole row (content, clusters, wrap flag and marks) to `blank`.
    void resetRow(int screenRow, const Cell& blank);

    // Scrolls rows [top, bottom] up by n. When the region is the whole screen and `toHistory`
    // is set, the top rows go into the history (dropping its oldest rows at the limit).
    // Returns the number of rows pushed into the history.
    int scrollUp(int top, int bottom, int n, const Cell& blank, bool toHistory);
    void scrollDown(int top, int bottom, int n, const Cell& blank);
    void insertCells(int screenRow, int col, int n, const Cell& blank);
    void deleteCells(int screenRow, int col, int n, const Cell& blank);

    void clearHistory();
    void setMaxScrollback(uint32_t lines);
    // New size. With `reflow`, soft-wrapped lines are joined and wrapped again at the new
    // width; the cursor follows its character. Without, rows are cut or padded.
    void resize(int cols, int rows, Cursor& cursor, bool reflow);

    // Extra code points of a cell (a base with combining marks, an emoji sequence).
    void setCluster(int screenRow, int col, std::string_view utf8);
    std::string_view cluster(size_t index, int col) const;
    void dropClusters(int screenRow, int from, int to);

    // Appends the UTF-8 text of cells [from, to) of a line; blanks read as spaces, hidden
    // cells too. With `columns`, records the column of every appended byte.
    void appendText(std::string& out, size_t index, int from, int to, bool trimRight,
                    std::vector<uint16_t>* columns = nullptr) const;

    size_t memoryBytes() const;
    size_t capacityRows() const { return _capacity; }

private:
    struct Cluster {
        uint16_t col;
        std::string text;
    };
    struct RowCopy {
        std::vector<Cell> cells;
        RowInfo info;
        std::vector<Cluster> clusters;
    };

    size_t slotOf(size_t index) const
    {
        size_t s = _head + index;
        return s >= _capacity ? s - _capacity : s;
    }
    void releaseClusters(RowInfo& info);
    std::vector<Cluster>* clustersOf(const RowInfo& info);
    const std::vector<Cluster>* clustersOf(const RowInfo& info) const;
    void grow();
    void moveRowContent(size_t fromSlot, size_t toSlot);
    void rebuild(std::vector<RowCopy>& lines, int cols, int rows, uint32_t maxScrollback);
    RowCopy copyLine(size_t index) const;

    int _cols;
    int _rows;
    uint32_t _maxScrollback;
    size_t _capacity = 0; // row slots allocated
    size_t _head = 0;     // slot of index 0
    size_t _count = 0;    // rows in use, at least _rows
    uint64_t _dropped = 0;
    std::unique_ptr<Cell[]> _cells; // _capacity rows of _cols cells, uninitialised past `used`
    std::vector<RowInfo> _info;
    std::vector<std::vector<Cluster>> _clusterPool;
    std::vector<uint32_t> _freeClusters;
};

} // namespace zelvik::term
