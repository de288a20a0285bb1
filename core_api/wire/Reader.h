#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace wire {

// Reads values in the core's byte encoding from bytes it does not own. Reading never throws and
// never reads past the end: the first failure (short input, malformed UTF-8, a bad count, an
// unknown tag) is recorded, later reads return zero values, and the caller checks ok() once.
class Reader final {
public:
    Reader(const uint8_t *data, size_t size) : _pos(data), _end(data + size) { }
    explicit Reader(std::span<const uint8_t> bytes) : Reader(bytes.data(), bytes.size()) { }

    bool ok() const { return _error.empty(); }
    const std::string &error() const { return _error; }
    size_t remaining() const { return size_t(_end - _pos); }
    void fail(std::string message);

    uint8_t u8() { return getLe<uint8_t>(); }
    bool boolean() { return u8() != 0; }
    uint16_t u16() { return getLe<uint16_t>(); }
    uint32_t u32() { return getLe<uint32_t>(); }
    uint64_t u64() { return getLe<uint64_t>(); }
    int32_t i32() { return int32_t(getLe<uint32_t>()); }
    int64_t i64() { return int64_t(getLe<uint64_t>()); }
    double f64();

    // A count is written as u32 and read as i32: a negative count, or one whose items could not
    // fit in the bytes left (each at least minItemSize bytes), fails before anything is allocated.
    int32_t count(size_t minItemSize);
    std::string string();
    std::string_view stringView();
    std::vector<uint8_t> bytes();
    std::span<const uint8_t> bytesView();

private:
    template<class T> T getLe()
    {
        static_assert(std::endian::native == std::endian::little, "the core encoding is little-endian");
        if (remaining() < sizeof(T)) [[unlikely]] {
            shortRead(sizeof(T));
            return T{};
        }
        T v;
        std::memcpy(&v, _pos, sizeof v);
        _pos += sizeof v;
        return v;
    }
    void shortRead(size_t wanted);

    const uint8_t *_pos;
    const uint8_t *_end;
    std::string _error;
};

// True when the bytes are well-formed UTF-8 (no overlongs, surrogates or code points past U+10FFFF).
bool isValidUtf8(const uint8_t *data, size_t size);

} // namespace wire
