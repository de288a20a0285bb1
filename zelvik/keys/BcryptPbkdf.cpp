#include "zelvik/keys/BcryptPbkdf.h"

#include "zelvik/keys/Blowfish.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <vector>

namespace zelvik::keys {

namespace {

constexpr size_t kHashBytes = 32;
constexpr size_t kSha512Bytes = crypto_hash_sha512_BYTES;

using Sha512 = std::array<uint8_t, kSha512Bytes>;
using HashBlock = std::array<uint8_t, kHashBytes>;

Sha512 sha512(std::span<const uint8_t> data)
{
    Sha512 out{};
    crypto_hash_sha512(out.data(), data.data(), data.size());
    return out;
}

// The bcrypt hash of bcrypt-pbkdf: 64 rounds of EksBlowfish keyed by the hashed passphrase and
// salt, then the 32-byte magic text encrypted 64 times, its words written little-endian.
HashBlock bcryptHash(const Sha512 &pass, const Sha512 &salt)
{
    Blowfish cipher;
    cipher.expandState(salt, pass);
    for (int i = 0; i < 64; ++i) {
        cipher.expandKey(salt);
        cipher.expandKey(pass);
    }
    constexpr std::string_view kMagic = "OxychromaticBlowfishSwatDynamite";
    std::array<uint32_t, kHashBytes / 4> words{};
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t b = 0; b < 4; ++b) words[i] = words[i] << 8 | static_cast<uint8_t>(kMagic[i * 4 + b]);
    for (int i = 0; i < 64; ++i)
        for (size_t w = 0; w < words.size(); w += 2) cipher.encrypt(words[w], words[w + 1]);
    HashBlock out{};
    for (size_t i = 0; i < words.size(); ++i)
        for (size_t b = 0; b < 4; ++b) out[i * 4 + b] = static_cast<uint8_t>(words[i] >> (8 * b));
    sodium_memzero(words.data(), sizeof words);
    return out;
}

} // namespace

bool bcryptPbkdf(std::string_view passphrase, std::span<const uint8_t> salt, unsigned rounds, std::span<uint8_t> out)
{
    if (rounds == 0 || salt.empty() || out.empty() || out.size() > kHashBytes * kHashBytes) return false;
    const size_t stride = (out.size() + kHashBytes - 1) / kHashBytes;
    const size_t perBlock = (out.size() + stride - 1) / stride;
    Sha512 pass = sha512({reinterpret_cast<const uint8_t *>(passphrase.data()), passphrase.size()});
    std::vector<uint8_t> countSalt(salt.begin(), salt.end());
    countSalt.resize(salt.size() + 4);
    size_t left = out.size();
    for (uint32_t count = 1; left > 0; ++count) {
        for (size_t b = 0; b < 4; ++b) countSalt[salt.size() + b] = static_cast<uint8_t>(count >> (24 - 8 * b));
        Sha512 hashedSalt = sha512(countSalt);
        HashBlock block = bcryptHash(pass, hashedSalt);
        HashBlock sum = block;
        for (unsigned round = 1; round < rounds; ++round) {
            hashedSalt = sha512(block);
            block = bcryptHash(pass, hashedSalt);
            for (size_t i = 0; i < kHashBytes; ++i) sum[i] ^= block[i];
        }
        // Output byte i of this block goes to position i * stride + (count - 1).
        const size_t take = std::min(perBlock, left);
        size_t i = 0;
        for (; i < take; ++i) {
            const size_t to = i * stride + (count - 1);
            if (to >= out.size()) break;
            out[to] = sum[i];
        }
        left -= i;
        sodium_memzero(hashedSalt.data(), hashedSalt.size());
        sodium_memzero(block.data(), block.size());
        sodium_memzero(sum.data(), sum.size());
    }
    sodium_memzero(pass.data(), pass.size());
    return true;
}

} // namespace zelvik::keys
