#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zelvik::crypto {

// SHA-1 (FIPS 180-4), only for the leaked-password range check, whose protocol is built on it.
// It protects nothing here: the check sends the first five hex digits of the digest and
// compares the rest locally.
class Sha1 final {
public:
    using Digest = std::array<uint8_t, 20>;
    static Digest of(std::string_view data);
};

} // namespace zelvik::crypto
