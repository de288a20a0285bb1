#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::keys {

// The data types of RFC 4251 section 5 as SSH key blobs and OpenSSH key files use them.
class BlobWriter final {
public:
    void u32(uint32_t value);
    void string(std::string_view bytes);
    // A non-negative integer from its big-endian magnitude, leading zeros dropped and a zero byte
    // put before a set high bit.
    void mpint(std::string_view magnitude);
    void raw(std::string_view bytes) { _out.append(bytes); }

    const std::string &bytes() const { return _out; }
    std::string &bytes() { return _out; }

private:
    std::string _out;
};

// Reads the same types; a read past the end answers none and every later read too.
class BlobReader final {
public:
    explicit BlobReader(std::string_view blob) : _b(blob) { }

    std::optional<uint8_t> u8();
    std::optional<uint32_t> u32();
    std::optional<std::string_view> string();
    bool atEnd() const { return _at == _b.size(); }
    std::string_view rest() const { return _b.substr(_at); }

private:
    std::string_view _b;
    size_t _at = 0;
    bool _failed = false;
};

// The size in bits of an mpint's magnitude.
int bitsOfMpint(std::string_view mpint);

} // namespace zelvik::keys
