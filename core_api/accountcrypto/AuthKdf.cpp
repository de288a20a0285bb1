#include "core_api/accountcrypto/AuthKdf.h"

#include <sodium.h>

#include <stdexcept>

namespace qvsync {

KdfParams KdfParams::standard() { return {3, 64ull << 20}; }

KdfParams KdfParams::light() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

bool KdfParams::within(const KdfParams &least) const
{
    return ops >= least.ops && memBytes >= least.memBytes && ops <= kMaxOps && memBytes <= kMaxMemBytes;
}

TwoSecretKeys::~TwoSecretKeys()
{
    wipe(srpX);
    wipe(keysetKey);
}

TwoSecretKeys AuthKdf::derive(std::string_view password, std::string_view secretKey, std::string_view email,
                              std::span<const uint8_t> salt, const KdfParams &params)
{
    if (salt.size() != kSaltSize) throw std::invalid_argument("the password salt must be 16 bytes");
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
    Bytes passwordHalf(32);
    if (crypto_pwhash(passwordHalf.data(), passwordHalf.size(), password.data(), password.size(), salt.data(),
                      params.ops, params.memBytes, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw std::runtime_error("not enough memory for the password derivation");
    Bytes secretHalf = hkdfSha256(asBytes(secretKey), asBytes(email), "quorvane-sync secret key half", 32);
    for (size_t i = 0; i < passwordHalf.size(); ++i) passwordHalf[i] ^= secretHalf[i];
    TwoSecretKeys keys;
    keys.srpX = hkdfSha256(passwordHalf, salt, "quorvane-sync srp x", 32);
    keys.keysetKey = hkdfSha256(passwordHalf, salt, "quorvane-sync keyset key", 32);
    wipe(passwordHalf);
    wipe(secretHalf);
    return keys;
}

} // namespace qvsync
