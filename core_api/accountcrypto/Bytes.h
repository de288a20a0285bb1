#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Byte helpers of the sync protocol: binary fields travel as base64 (RFC 4648 section 4, with
// padding); digests are SHA-256.
namespace qvsync {

using Bytes = std::vector<uint8_t>;

std::string toBase64(std::span<const uint8_t> bytes);
// Absent when the text is not canonical padded base64 or decodes to more than `maxBytes`.
std::optional<Bytes> fromBase64(std::string_view text, size_t maxBytes = 1 << 20);
// The same for bytes that are no secret (what a device sealed): decoded by table, many times
// faster than fromBase64's constant-time decoder, which keys and verifiers keep.
std::optional<Bytes> fromBase64Sealed(std::string_view text, size_t maxBytes);
// toBase64's text of bytes that are no secret, by table, added to `out`.
void appendBase64Sealed(std::string &out, std::span<const uint8_t> bytes);
std::string toHex(std::span<const uint8_t> bytes);
Bytes randomBytes(size_t size);
Bytes sha256(std::span<const uint8_t> data);
Bytes hmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data);
// HKDF (RFC 5869) with SHA-256.
Bytes hkdfSha256(std::span<const uint8_t> ikm, std::span<const uint8_t> salt, std::string_view info, size_t length);
bool equalConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b);
void wipe(std::string &text);
void wipe(Bytes &bytes);

inline std::span<const uint8_t> asBytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

} // namespace qvsync
