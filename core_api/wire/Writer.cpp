#include "core_api/wire/Writer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace wire {

Writer::Writer(GrowFn grow, void *context, int32_t initialCapacity) : _grow(grow), _context(context)
{
    if (initialCapacity > 0) {
        _data = _grow(_context, nullptr, 0, initialCapacity);
        _capacity = _data ? initialCapacity : 0;
    }
}

Writer::~Writer()
{
    if (_data) _grow(_context, _data, _capacity, 0);
}

Writer::Writer(Writer &&other) noexcept
    : _grow(other._grow), _context(other._context), _data(other._data), _size(other._size), _capacity(other._capacity),
      _overflow(other._overflow)
{
    other._data = nullptr;
    other._size = other._capacity = 0;
}

void Writer::f64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    u64(bits);
}

uint8_t *Writer::release()
{
    uint8_t *d = _data;
    _data = nullptr;
    _size = _capacity = 0;
    return d;
}

void Writer::putSlow(const void *src, size_t n)
{
    if (_overflow) return;
    constexpr int64_t limit = std::numeric_limits<int32_t>::max();
    const int64_t need = int64_t(_size) + int64_t(n);
    if (need > limit) {
        _overflow = true;
        return;
    }
    int64_t cap = _capacity > 0 ? _capacity : 64;
    while (cap < need) cap *= 2;
    if (cap > limit) cap = limit;
    uint8_t *grown = _grow(_context, _data, _capacity, int32_t(cap));
    if (!grown) {
        _overflow = true;
        return;
    }
    _data = grown;
    _capacity = int32_t(cap);
    std::memcpy(_data + _size, src, n);
    _size += int32_t(n);
}

// Encoded values may be secrets (passwords, entities in the clear), so a block is wiped before it
// is freed, also when the buffer moves to a larger one (realloc would free the old block as it
// was). explicit_bzero is not optimised away.
uint8_t *Writer::defaultGrow(void *, uint8_t *old, int32_t oldCapacity, int32_t newCapacity)
{
    const size_t oldSize = old && oldCapacity > 0 ? size_t(oldCapacity) : 0;
    if (newCapacity <= 0) {
        if (old) {
            explicit_bzero(old, oldSize);
            std::free(old);
        }
        return nullptr;
    }
    auto *grown = static_cast<uint8_t *>(std::malloc(size_t(newCapacity)));
    if (!grown) return nullptr;
    if (oldSize) std::memcpy(grown, old, std::min(oldSize, size_t(newCapacity)));
    if (old) {
        explicit_bzero(old, oldSize);
        std::free(old);
    }
    return grown;
}

} // namespace wire
