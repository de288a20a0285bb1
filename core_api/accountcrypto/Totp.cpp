#include "core_api/accountcrypto/Totp.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace qvsync::totp {

std::string toBase32(std::span<const uint8_t> bytes)
{
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (uint8_t byte : bytes) {
        buffer = (buffer << 8) | byte;
        bits += 8;
        while (bits >= 5) {
            out.push_back(kAlphabet[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    if (bits > 0) out.push_back(kAlphabet[(buffer << (5 - bits)) & 31]);
    return out;
}

std::string code(std::span<const uint8_t> secret, int64_t step)
{
    std::array<uint8_t, 8> counter{};
    for (int i = 7; i >= 0; --i, step >>= 8) counter[size_t(i)] = static_cast<uint8_t>(step & 0xff);
    std::array<uint8_t, EVP_MAX_MD_SIZE> mac{};
    unsigned int macSize = 0;
    if (HMAC(EVP_sha1(), secret.data(), static_cast<int>(secret.size()), counter.data(), counter.size(), mac.data(),
             &macSize) == nullptr ||
        macSize != 20)
        throw std::runtime_error("HMAC-SHA1 failed");
    // Dynamic truncation (RFC 4226 section 5.3).
    const size_t offset = mac[19] & 0x0f;
    const uint32_t value = (uint32_t(mac[offset] & 0x7f) << 24) | (uint32_t(mac[offset + 1]) << 16) |
        (uint32_t(mac[offset + 2]) << 8) | uint32_t(mac[offset + 3]);
    std::string digits = std::to_string(value % 1'000'000);
    return std::string(6 - digits.size(), '0') + digits;
}

std::optional<int64_t> matchingStep(std::span<const uint8_t> secret, std::string_view typed, int64_t nowMs)
{
    if (typed.size() != 6 || !std::all_of(typed.begin(), typed.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const int64_t now = nowMs / kStepMs;
    for (int64_t step : {now, now - 1, now + 1}) {
        std::string expected = code(secret, step);
        const bool same = equalConstantTime(asBytes(expected), asBytes(typed));
        wipe(expected);
        if (same) return step;
    }
    return std::nullopt;
}

} // namespace qvsync::totp
