#include "zelvik/recording/DeviceSigner.h"

#include "zelvik/crypto/Sodium.h"

#include <sodium.h>

namespace zelvik::recording {

DeviceSigner DeviceSigner::fromLocalKey(const crypto::SecureBytes &localKey)
{
    DeviceSigner signer;
    const crypto::SecureBytes seed = crypto::Sodium::keyedHash(localKey,
                                                               crypto::Sodium::asBytes("zelvik-recordings-signing-1"));
    signer.secretKey = crypto::SecureBytes(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(signer.publicKey.data(), signer.secretKey.data(), seed.data());
    return signer;
}

std::string DeviceSigner::nameOf(std::span<const uint8_t> publicKey)
{
    uint8_t hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, publicKey.data(), publicKey.size());
    return "Ed25519 " + crypto::Sodium::hex(std::span<const uint8_t>(hash, 8));
}

} // namespace zelvik::recording
