#pragma once

#include "core_api/accountcrypto/Bytes.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace qvsync::test {

// What an authenticator app does with the server's setup key: it reads the key as base32
// (RFC 4648 section 6, no padding, as the server writes it) and counts time steps from the wall
// clock the server uses too.
inline int64_t wallClockMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

inline Bytes fromBase32(const std::string &text)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    Bytes out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        buffer = (buffer << 5) | static_cast<uint32_t>(alphabet.find(c));
        bits += 5;
        if (bits >= 8) {
            out.push_back(static_cast<uint8_t>(buffer >> (bits - 8)));
            bits -= 8;
        }
    }
    return out;
}

} // namespace qvsync::test
