#include "core_api/accountcrypto/DeviceCodes.h"

namespace qvsync::device_codes {

namespace {

void append(Bytes &out, std::span<const uint8_t> part)
{
    // Each part with its length first, so that no two different lists of parts read the same.
    const uint32_t n = static_cast<uint32_t>(part.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), part.begin(), part.end());
}

} // namespace

Bytes commitment(std::span<const uint8_t> approverKey, std::span<const uint8_t> approverNonce)
{
    Bytes in;
    append(in, asBytes("quorvane device code commitment"));
    append(in, approverKey);
    append(in, approverNonce);
    return sha256(in);
}

std::string sixDigits(std::string_view requestId, std::span<const uint8_t> newDeviceKey,
                      std::span<const uint8_t> approverKey, std::span<const uint8_t> approverNonce,
                      std::span<const uint8_t> newDeviceNonce)
{
    Bytes in;
    append(in, asBytes("quorvane device code"));
    append(in, asBytes(requestId));
    append(in, newDeviceKey);
    append(in, approverKey);
    append(in, approverNonce);
    append(in, newDeviceNonce);
    const Bytes digest = sha256(in);
    // 64 bits reduced modulo a million: the bias is below 2^-40.
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i) value = value << 8 | digest[i];
    std::string code = std::to_string(value % 1'000'000);
    return std::string(6 - code.size(), '0') + code;
}

std::string withoutBlanks(std::string_view typed)
{
    std::string out;
    for (const char c : typed)
        if (c != ' ' && c != '\t' && c != '-') out.push_back(c);
    return out;
}

namespace {
constexpr std::string_view kCrockford = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
}

std::string signInCode(std::span<const uint8_t> newDeviceKey, std::span<const uint8_t> binding)
{
    Bytes in;
    append(in, asBytes("quorvane sign-in code"));
    append(in, newDeviceKey);
    append(in, binding);
    const Bytes digest = sha256(in);
    std::string out;
    // 80 bits, five at a time.
    uint32_t buffer = 0;
    int bits = 0;
    for (size_t i = 0; i < 10; ++i) {
        buffer = buffer << 8 | digest[i];
        bits += 8;
        while (bits >= 5) {
            if (!out.empty() && (out.size() + 1) % 5 == 0) out.push_back('-');
            out.push_back(kCrockford[(buffer >> (bits - 5)) & 31]);
            bits -= 5;
        }
    }
    return out;
}

std::string canonicalSignInCode(std::string_view typed)
{
    std::string out;
    for (char c : typed) {
        if (c == ' ' || c == '-' || c == '\t') continue;
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c == 'O') c = '0';
        if (c == 'I' || c == 'L') c = '1';
        if (kCrockford.find(c) == std::string_view::npos) return {};
        out.push_back(c);
    }
    return out.size() == 16 ? out : std::string();
}

Bytes signInLookup(std::string_view canonicalCode)
{
    Bytes in;
    append(in, asBytes("quorvane sign-in lookup"));
    append(in, asBytes(canonicalCode));
    return sha256(in);
}

} // namespace qvsync::device_codes
