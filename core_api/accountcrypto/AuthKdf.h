#pragma once

#include "core_api/accountcrypto/Bytes.h"

#include <string_view>

namespace qvsync {

// The two-secret derivation: the account password and the Secret Key together give the SRP
// secret `x` and the key that seals the account's keyset. The password half is Argon2id (its
// salt and cost are kept by the server and handed out at sign-in); the Secret Key half is HKDF
// over the canonical Secret Key; both halves are combined by HKDF, so a copy of the server's
// database plus the password, without the Secret Key, neither checks a guess nor opens anything.
struct KdfParams {
    uint64_t ops = 0;
    uint64_t memBytes = 0;

    static KdfParams standard(); // 3 passes over 64 MiB
    static KdfParams light();    // the least libsodium takes; servers accept it only in test mode
    // What a server accepts: at least `least`, at most what a phone can afford.
    bool within(const KdfParams &least) const;
    static constexpr uint64_t kMaxMemBytes = 1024ull << 20;
    static constexpr uint64_t kMaxOps = 64;
};

struct TwoSecretKeys {
    Bytes srpX;      // 32 bytes; the SRP-6a private value
    Bytes keysetKey; // 32 bytes; seals the account's private keys on the client
    ~TwoSecretKeys();
};

class AuthKdf final {
public:
    static constexpr size_t kSaltSize = 16;

    // `email` is the account's normalised address, `secretKey` the canonical Secret Key.
    static TwoSecretKeys derive(std::string_view password, std::string_view secretKey, std::string_view email,
                                std::span<const uint8_t> salt, const KdfParams &params);
};

} // namespace qvsync
