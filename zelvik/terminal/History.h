#pragma once

#include "zelvik/terminal/Cell.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace zelvik::term {

// Extra code points of one cell (a base with combining marks, an emoji sequence).
struct Cluster {
    uint16_t col;
    std::string text;
};

// The rows that scrolled off the top of the main screen, oldest first, kept compact: each row
// is encoded as runs of equally styled cells, a byte per character where the characters are
// plain Latin-1 and four bytes otherwise. A typical line of text costs a few bytes more than
// its characters. Rows are written once and read rarely (a scrolled-back view, search,
// reflow), so reading decodes. Storage is a queue of pages that are freed as the oldest rows
// go, so that pushing a row moves no other row.
// Neighbours: Grid pushes and reads rows; nothing else sees the encoding.
class History final {
public:
    explicit History(uint32_t maxLines) : _maxLines(maxLines) { }
    // A copy holds pages of its own (the player's keyframes copy whole emulators).
    History(const History &) = default;
    History &operator=(const History &) = delete;

    size_t size() const { return _entries.size(); }
    uint32_t maxLines() const { return _maxLines; }

    // Appends a row; returns how many of the oldest rows were dropped to stay within the limit.
    size_t push(const Cell *cells, const RowInfo &info, std::vector<Cluster> &&clusters);
    const RowInfo &info(size_t index) const { return _entries[index].info; }
    RowInfo &info(size_t index) { return _entries[index].info; }
    // Writes the row's `info(index).used` cells to `out`.
    void decode(size_t index, Cell *out) const;
    const std::vector<Cluster> *clusters(size_t index) const;

    // Calls `fn(ext)` with a reference to the style-extras index of every run, so that the
    // owner can collect or rewrite them.
    template<typename Fn> void forEachExt(Fn &&fn);

    void clear();
    // New limit; returns how many of the oldest rows were dropped.
    size_t setMaxLines(uint32_t lines);
    size_t memoryBytes() const;

private:
    static constexpr size_t kPageBytes = 64 * 1024;
    static constexpr size_t kRunHeaderBytes = 2 + 1 + 12;
    static constexpr size_t kSparePages = 4;

    struct Page {
        std::unique_ptr<uint8_t[]> data;
        size_t capacity = 0;
        size_t used = 0;
        uint32_t live = 0;
        Page() = default;
        Page(Page &&) = default;
        Page &operator=(Page &&) = default;
        Page(const Page &other) : capacity(other.capacity), used(other.used), live(other.live)
        {
            if (other.data) {
                data = std::make_unique_for_overwrite<uint8_t[]>(other.capacity);
                std::memcpy(data.get(), other.data.get(), other.used);
            }
        }
        Page &operator=(const Page &) = delete;
    };
    struct Entry {
        uint64_t page; // absolute page number
        uint32_t offset;
        uint32_t bytes;
        RowInfo info; // `clusters` is an index into _clusterPool here
    };

    void popOldest();
    uint8_t *reserve(size_t bytes, uint64_t &page, uint32_t &offset);

    uint32_t _maxLines;
    std::deque<Entry> _entries;
    std::deque<Page> _pages;
    uint64_t _firstPage = 0;
    std::vector<std::vector<Cluster>> _clusterPool;
    std::vector<uint32_t> _freeClusters;
    std::vector<Page> _spare; // freed pages kept for reuse, so that scrolling does not fault pages in
};

template<typename Fn> void History::forEachExt(Fn &&fn)
{
    for (const Entry &e : _entries) {
        uint8_t *p = _pages[e.page - _firstPage].data.get() + e.offset;
        uint8_t *const end = p + e.bytes;
        while (p < end) {
            uint16_t count;
            std::memcpy(&count, p, 2);
            const uint8_t kind = p[2];
            uint8_t *extAt = p + 3 + 4 + 4 + 2;
            uint16_t ext;
            std::memcpy(&ext, extAt, 2);
            fn(ext);
            std::memcpy(extAt, &ext, 2);
            p += kRunHeaderBytes + static_cast<size_t>(count) * (kind == 0 ? 1 : 4);
        }
    }
}

} // namespace zelvik::term
