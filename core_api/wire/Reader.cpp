#include "core_api/wire/Reader.h"

namespace wire {

void Reader::fail(std::string message)
{
    if (_error.empty()) _error = std::move(message);
    _pos = _end;
}

void Reader::shortRead(size_t wanted)
{
    fail("reply too short: wanted " + std::to_string(wanted) + " more bytes, " + std::to_string(remaining()) + " left");
}

double Reader::f64()
{
    const uint64_t bits = u64();
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

int32_t Reader::count(size_t minItemSize)
{
    const int32_t n = i32();
    if (!ok()) return 0;
    if (n < 0) {
        fail("negative count " + std::to_string(n));
        return 0;
    }
    const size_t unit = minItemSize ? minItemSize : 1;
    if (size_t(n) > remaining() / unit) {
        fail("count " + std::to_string(n) + " exceeds the " + std::to_string(remaining()) + " bytes left");
        return 0;
    }
    return n;
}

std::span<const uint8_t> Reader::bytesView()
{
    const int32_t n = count(1);
    if (!ok()) return {};
    std::span<const uint8_t> out(_pos, size_t(n));
    _pos += n;
    return out;
}

std::vector<uint8_t> Reader::bytes()
{
    auto view = bytesView();
    return {view.begin(), view.end()};
}

std::string_view Reader::stringView()
{
    auto view = bytesView();
    if (!ok()) return {};
    if (!isValidUtf8(view.data(), view.size())) {
        fail("malformed UTF-8 in a String");
        return {};
    }
    return {reinterpret_cast<const char *>(view.data()), view.size()};
}

std::string Reader::string() { return std::string(stringView()); }

bool isValidUtf8(const uint8_t *s, size_t n)
{
    size_t i = 0;
    while (i < n) {
        // Eight ASCII bytes at a time: most texts that cross are plain ASCII.
        if (i + 8 <= n) {
            uint64_t chunk;
            std::memcpy(&chunk, s + i, 8);
            if ((chunk & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const uint8_t c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else return false;
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            const uint8_t cc = s[i + k];
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
            (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

} // namespace wire
