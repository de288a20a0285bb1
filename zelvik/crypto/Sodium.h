#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::crypto {

class SecureBytes;

// The few libsodium primitives the core builds on, each in one place: library start-up,
// XChaCha20-Poly1305 (IETF) sealing with associated data, Argon2id password hashing and
// subkey derivation. Sealed bytes are laid out as nonce (24 bytes) followed by the ciphertext
// with its 16-byte tag.
class Sodium final {
public:
    static constexpr size_t kKeySize = 32;
    static constexpr size_t kNonceSize = 24;
    static constexpr size_t kTagSize = 16;
    static constexpr size_t kSaltSize = 16;

    // Argon2id cost; stored with each vault so that it can be raised later.
    struct PasswordCost {
        uint64_t opsLimit = 0;
        uint64_t memLimit = 0;
    };
    static PasswordCost standardCost();
    static PasswordCost lightCost(); // tests and benchmarks only

    static void ensureReady();

    static std::vector<uint8_t> seal(std::span<const uint8_t> plain, std::span<const uint8_t> ad,
                                     const SecureBytes &key);
    // False when the bytes were not sealed with this key and these associated data, or were
    // altered; `plain` is then left empty.
    static bool open(std::span<const uint8_t> sealed, std::span<const uint8_t> ad, const SecureBytes &key,
                     SecureBytes &plain);
    // The same for bytes that need not live in guarded memory.
    static bool open(std::span<const uint8_t> sealed, std::span<const uint8_t> ad, const SecureBytes &key,
                     std::string &plain);

    static SecureBytes passwordKey(std::string_view password, std::span<const uint8_t> salt, PasswordCost cost);
    static SecureBytes subkey(const SecureBytes &master, uint64_t id, const char context[8]);
    static SecureBytes keyedHash(const SecureBytes &key, std::span<const uint8_t> message);
    static std::vector<uint8_t> randomBytes(size_t size);
    // An Ed25519 signature (RFC 8032) with libsodium's 64-byte secret key (seed and public key).
    static std::vector<uint8_t> signEd25519(std::span<const uint8_t> message, const SecureBytes &secretKey);
    static std::string hex(std::span<const uint8_t> bytes);

    static std::span<const uint8_t> asBytes(std::string_view text)
    {
        return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
    }
};

} // namespace zelvik::crypto
