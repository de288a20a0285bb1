#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace wire {

// Appends values in the core's byte encoding (little-endian, unaligned, no header) to a buffer
// whose memory comes from a pluggable allocator: the app writes arguments straight into memory the
// core library allocated, the core writes replies into its own.
class Writer final {
public:
    // Returns the grown buffer (contents kept), or nullptr when out of memory; a new capacity of
    // 0 frees the buffer. The context is the allocator's own (for example a loaded library).
    using GrowFn = uint8_t *(*)(void *context, uint8_t *old, int32_t oldCapacity, int32_t newCapacity);

    explicit Writer(GrowFn grow = &defaultGrow, void *context = nullptr, int32_t initialCapacity = 64);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    Writer(Writer &&other) noexcept;

    void u8(uint8_t v) { put(&v, 1); }
    void boolean(bool v) { u8(v ? 1 : 0); }
    void u16(uint16_t v) { putLe(v); }
    void u32(uint32_t v) { putLe(v); }
    void u64(uint64_t v) { putLe(v); }
    void i32(int32_t v) { putLe(static_cast<uint32_t>(v)); }
    void i64(int64_t v) { putLe(static_cast<uint64_t>(v)); }
    void f64(double v);
    void count(size_t n) { u32(static_cast<uint32_t>(n)); }
    void string(std::string_view s)
    {
        count(s.size());
        put(s.data(), s.size());
    }
    void bytes(std::span<const uint8_t> b)
    {
        count(b.size());
        put(b.data(), b.size());
    }
    void raw(const void *data, size_t n) { put(data, n); }

    uint8_t *data() const { return _data; }
    int32_t size() const { return _size; }
    int32_t capacity() const { return _capacity; }
    bool overflowed() const { return _overflow; }

    // Hands the buffer to a new owner; the writer is empty afterwards.
    uint8_t *release();

    static uint8_t *defaultGrow(void *context, uint8_t *old, int32_t oldCapacity, int32_t newCapacity);

private:
    template<class T> void putLe(T v)
    {
        static_assert(std::endian::native == std::endian::little, "the core encoding is little-endian");
        put(&v, sizeof v);
    }
    void put(const void *src, size_t n)
    {
        if (n <= size_t(_capacity - _size)) [[likely]] {
            if (n) std::memcpy(_data + _size, src, n);
            _size += int32_t(n);
            return;
        }
        putSlow(src, n);
    }
    void putSlow(const void *src, size_t n);

    GrowFn _grow;
    void *_context;
    uint8_t *_data = nullptr;
    int32_t _size = 0;
    int32_t _capacity = 0;
    bool _overflow = false;
};

} // namespace wire
