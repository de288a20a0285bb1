#include "zelvik/terminal/History.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zelvik::term {

namespace {

// Row encoding: runs of [u16 count][u8 kind][u32 fg][u32 bg][u16 attrs][u16 ext] followed by
// count characters: one byte each for kind 0 (code points below 256 without flags), the
// cell's 32-bit code-point word for kind 1.
constexpr size_t kRunHeader = 2 + 1 + 12;
constexpr uint8_t kNarrow = 0;
constexpr uint8_t kWord = 1;

bool sameStyle(const Cell &a, const Cell &b)
{
    // fg, bg, attrs and ext are the cell's last twelve bytes.
    static_assert(offsetof(Cell, fg) == 4 && offsetof(Cell, ext) == 14);
    return std::memcmp(&a.fg, &b.fg, 12) == 0;
}

template<typename T> void put(uint8_t *&p, T v)
{
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

template<typename T> T get(const uint8_t *&p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

} // namespace

uint8_t *History::reserve(size_t bytes, uint64_t &page, uint32_t &offset)
{
    if (_pages.empty() || _pages.back().capacity - _pages.back().used < bytes) {
        Page p;
        if (!_spare.empty() && _spare.back().capacity >= bytes) {
            p = std::move(_spare.back());
            _spare.pop_back();
        } else {
            p.capacity = std::max(kPageBytes, bytes);
            p.data = std::make_unique_for_overwrite<uint8_t[]>(p.capacity);
        }
        p.used = 0;
        p.live = 0;
        _pages.push_back(std::move(p));
    }
    Page &p = _pages.back();
    page = _firstPage + _pages.size() - 1;
    offset = static_cast<uint32_t>(p.used);
    return p.data.get() + offset;
}

size_t History::push(const Cell *cells, const RowInfo &info, std::vector<Cluster> &&clusters)
{
    if (_maxLines == 0) return 1;
    const int used = info.used;
    // Room for the worst case (every cell its own run of four bytes) is taken from the page,
    // the row is encoded in place, and what it did not need is given back.
    Entry e{};
    uint8_t *const start = reserve(static_cast<size_t>(used) * (kRunHeader + 4), e.page, e.offset);
    uint8_t *out = start;
    for (int c = 0; c < used;) {
        // One pass per run: the characters are written while the run's end is looked for,
        // and the header in front of them afterwards.
        const Cell &first = cells[c];
        const bool narrow = (first.cp & ~0xFFu) == 0;
        const int limit = std::min(used, c + 0xFFFF);
        uint8_t *header = out;
        out += kRunHeader;
        int end = c;
        if (narrow) {
#if defined(__SSE2__)
            // A cell's style is its last twelve bytes: compared as three words at once.
            const __m128i style = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&first));
            do {
                *out++ = static_cast<uint8_t>(cells[end].cp);
                ++end;
                if (end >= limit || (cells[end].cp & ~0xFFu) != 0) break;
                const __m128i cell = _mm_loadu_si128(reinterpret_cast<const __m128i *>(&cells[end]));
                if ((_mm_movemask_epi8(_mm_cmpeq_epi32(cell, style)) & 0xFFF0) != 0xFFF0) break;
            } while (true);
#else
            do {
                *out++ = static_cast<uint8_t>(cells[end].cp);
                ++end;
            } while (end < limit && (cells[end].cp & ~0xFFu) == 0 && sameStyle(cells[end], first));
#endif
        } else {
            do {
                put<uint32_t>(out, cells[end].cp);
                ++end;
            } while (end < limit && (cells[end].cp & ~0xFFu) != 0 && sameStyle(cells[end], first));
        }
        put<uint16_t>(header, static_cast<uint16_t>(end - c));
        put<uint8_t>(header, narrow ? kNarrow : kWord);
        put<uint32_t>(header, first.fg);
        put<uint32_t>(header, first.bg);
        put<uint16_t>(header, first.attrs);
        put<uint16_t>(header, first.ext);
        c = end;
    }
    e.bytes = static_cast<uint32_t>(out - start);
    Page &page = _pages.back();
    page.used += e.bytes;
    ++page.live;
    e.info = info;
    e.info.clusters = 0;
    if (!clusters.empty()) {
        if (!_freeClusters.empty()) {
            e.info.clusters = _freeClusters.back();
            _freeClusters.pop_back();
            _clusterPool[e.info.clusters - 1] = std::move(clusters);
        } else {
            _clusterPool.push_back(std::move(clusters));
            e.info.clusters = static_cast<uint32_t>(_clusterPool.size());
        }
    }
    _entries.push_back(e);
    size_t dropped = 0;
    while (_entries.size() > _maxLines) {
        popOldest();
        ++dropped;
    }
    return dropped;
}

void History::popOldest()
{
    Entry &e = _entries.front();
    if (e.info.clusters) {
        auto &list = _clusterPool[e.info.clusters - 1];
        list.clear();
        list.shrink_to_fit();
        _freeClusters.push_back(e.info.clusters);
    }
    Page &p = _pages[e.page - _firstPage];
    --p.live;
    _entries.pop_front();
    // Pages go in the order they were filled; the one being written stays.
    while (_pages.size() > 1 && _pages.front().live == 0) {
        if (_spare.size() < kSparePages) _spare.push_back(std::move(_pages.front()));
        _pages.pop_front();
        ++_firstPage;
    }
}

void History::decode(size_t index, Cell *out) const
{
    const Entry &e = _entries[index];
    const uint8_t *p = _pages[e.page - _firstPage].data.get() + e.offset;
    const uint8_t *end = p + e.bytes;
    while (p < end) {
        const auto count = get<uint16_t>(p);
        const auto kind = get<uint8_t>(p);
        Cell c;
        c.fg = get<uint32_t>(p);
        c.bg = get<uint32_t>(p);
        c.attrs = get<uint16_t>(p);
        c.ext = get<uint16_t>(p);
        for (int k = 0; k < count; ++k) {
            c.cp = kind == kNarrow ? *p++ : get<uint32_t>(p);
            *out++ = c;
        }
    }
}

const std::vector<Cluster> *History::clusters(size_t index) const
{
    const uint32_t id = _entries[index].info.clusters;
    return id ? &_clusterPool[id - 1] : nullptr;
}

void History::clear()
{
    _entries.clear();
    _pages.clear();
    _spare.clear();
    _firstPage = 0;
    _clusterPool.clear();
    _freeClusters.clear();
}

size_t History::setMaxLines(uint32_t lines)
{
    _maxLines = lines;
    size_t dropped = 0;
    while (_entries.size() > _maxLines) {
        popOldest();
        ++dropped;
    }
    return dropped;
}

size_t History::memoryBytes() const
{
    size_t bytes = _entries.size() * sizeof(Entry);
    for (const auto &p : _pages) bytes += p.capacity;
    for (const auto &p : _spare) bytes += p.capacity;
    for (const auto &list : _clusterPool) {
        bytes += sizeof(list) + list.capacity() * sizeof(Cluster);
        for (const auto &c : list) bytes += c.text.capacity();
    }
    return bytes;
}

} // namespace zelvik::term
