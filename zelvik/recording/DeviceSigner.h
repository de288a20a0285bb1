#pragma once

// This device's signing key for exported reports, derived from its local key, so that it is the
// same on every run and stored nowhere else.

#include "zelvik/crypto/SecureBytes.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace zelvik::recording {

struct DeviceSigner {
    crypto::SecureBytes secretKey; // 64 bytes, libsodium's form
    std::array<uint8_t, 32> publicKey{};
    static DeviceSigner fromLocalKey(const crypto::SecureBytes &localKey);
    // "Ed25519 " and the first 16 hex digits of the public key's SHA-256.
    static std::string nameOf(std::span<const uint8_t> publicKey);
};

} // namespace zelvik::recording
