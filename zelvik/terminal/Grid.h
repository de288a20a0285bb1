#pragma once

#include "zelvik/terminal/Cell.h"
#include "zelvik/terminal/History.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::term {

// The cells of one screen and its history. The screen's rows form a small ring that stays in
// the processor's caches; a full-screen scroll moves the ring's head and hands the top row to
// the History, which keeps it compact. Lines are addressed by index (0 = oldest history row,
// the screen's rows last) or by absolute number, which counts every row ever pushed and so
// stays valid while older rows drop out.
// Neighbours: Screen edits it through the cursor, FrameEncoder and the text queries read it.
class Grid final {
public:
    struct Cursor {
        int row = 0;
        int col = 0;
    };

    Grid(int cols, int rows, uint32_t maxScrollback);
    Grid(const Grid &other);
    Grid &operator=(const Grid &) = delete;

    int cols() const { return _cols; }
    int rows() const { return _rows; }
    uint32_t maxScrollback() const { return _history.maxLines(); }
    size_t scrollbackCount() const { return _history.size(); }
    size_t lineCount() const { return _history.size() + _rows; }
    uint64_t droppedLines() const { return _dropped; }
    uint64_t absoluteOf(size_t index) const { return _dropped + index; }
    // Index of an absolute line number, or SIZE_MAX when it is gone or not yet there.
    size_t indexOf(uint64_t absolute) const;
    size_t screenTopIndex() const { return _history.size(); }

    Cell *row(int screenRow) { return &_cells[slotOf(screenRow) * _cols]; }
    const Cell *row(int screenRow) const { return &_cells[slotOf(screenRow) * _cols]; }
    RowInfo &info(int screenRow) { return _info[slotOf(screenRow)]; }
    const RowInfo &info(int screenRow) const { return _info[slotOf(screenRow)]; }
    // Cells of a line. A history line is decoded into a buffer that the next call for another
    // history line reuses, so a caller reads one history line at a time.
    const Cell *line(size_t index) const;
    const RowInfo &lineInfo(size_t index) const
    {
        const size_t h = _history.size();
        return index < h ? _history.info(index) : _info[slotOf(static_cast<int>(index - h))];
    }
    RowInfo &lineInfo(size_t index)
    {
        const size_t h = _history.size();
        return index < h ? _history.info(index) : _info[slotOf(static_cast<int>(index - h))];
    }

    // Makes cells [used, upTo) of a screen row explicit blanks so that they may be written.
    void touch(int screenRow, int upTo)
    {
        RowInfo &ri = info(screenRow);
        if (ri.used < upTo) {
            Cell *cells = row(screenRow);
            for (int c = ri.used; c < upTo; ++c) cells[c] = Cell{};
            ri.used = static_cast<uint16_t>(upTo);
        }
    }

    // Fills cells [from, to) of a screen row with `blank`; a default blank past the last used
    // cell only shortens the row.
    void erase(int screenRow, int from, int to, const Cell &blank);
    // Clears a whole row (content, clusters, wrap flag and marks) to `blank`.
    void resetRow(int screenRow, const Cell &blank);

    // Scrolls rows [top, bottom] up by n. When the region is the whole screen and `toHistory`
    // is set, the top rows go into the history (dropping its oldest rows at the limit).
    // Returns the number of rows pushed into the history.
    int scrollUp(int top, int bottom, int n, const Cell &blank, bool toHistory);
    void scrollDown(int top, int bottom, int n, const Cell &blank);
    void insertCells(int screenRow, int col, int n, const Cell &blank);
    void deleteCells(int screenRow, int col, int n, const Cell &blank);

    void clearHistory();
    void setMaxScrollback(uint32_t lines);
    // New size. With `reflow`, soft-wrapped lines are joined and wrapped again at the new
    // width; the cursor follows its character. Without, rows are cut or padded.
    void resize(int cols, int rows, Cursor &cursor, bool reflow);

    // Extra code points of a cell (a base with combining marks, an emoji sequence).
    void setCluster(int screenRow, int col, std::string_view utf8);
    std::string_view cluster(size_t index, int col) const;
    void dropClusters(int screenRow, int from, int to);

    // Appends the UTF-8 text of cells [from, to) of a line; blanks read as spaces, hidden
    // cells too. With `columns`, records the column of every appended byte. With `cover` (one
    // byte a column), covered cells read as kCoveredText.
    static constexpr std::string_view kCoveredText = "\u2022";
    void appendText(std::string &out, size_t index, int from, int to, bool trimRight,
                    std::vector<uint16_t> *columns = nullptr, const uint8_t *cover = nullptr) const;

    size_t memoryBytes() const;

    // Calls `fn(ext)` with a reference to the style-extras index of every cell and history run.
    template<typename Fn> void forEachExt(Fn &&fn)
    {
        for (int r = 0; r < _rows; ++r) {
            Cell *cells = row(r);
            const int used = info(r).used;
            for (int c = 0; c < used; ++c) fn(cells[c].ext);
        }
        _history.forEachExt(fn);
        _decodedLine = UINT64_MAX;
    }

private:
    struct RowCopy {
        std::vector<Cell> cells;
        RowInfo info;
        std::vector<Cluster> clusters;
    };

    size_t slotOf(int screenRow) const
    {
        const size_t s = _head + static_cast<size_t>(screenRow);
        return s >= static_cast<size_t>(_rows) ? s - _rows : s;
    }
    void releaseClusters(RowInfo &info);
    std::vector<Cluster> *clustersOf(const RowInfo &info);
    const std::vector<Cluster> *clustersOf(const RowInfo &info) const;
    std::vector<Cluster> takeClusters(RowInfo &info);
    void moveRowContent(size_t fromSlot, size_t toSlot);
    void rebuild(std::vector<RowCopy> &lines, int cols, int rows);
    RowCopy copyLine(size_t index) const;

    int _cols;
    int _rows;
    size_t _head = 0; // slot of screen row 0
    uint64_t _dropped = 0;
    History _history;
    std::unique_ptr<Cell[]> _cells; // _rows rows of _cols cells, uninitialised past `used`
    std::vector<RowInfo> _info;
    mutable std::vector<Cell> _decoded;         // the last history line read
    mutable uint64_t _decodedLine = UINT64_MAX; // absolute number of the line in _decoded
    std::vector<std::vector<Cluster>> _clusterPool;
    std::vector<uint32_t> _freeClusters;
};

} // namespace zelvik::term
