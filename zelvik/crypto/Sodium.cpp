#include "zelvik/crypto/Sodium.h"

#include "zelvik/crypto/CryptoError.h"
#include "zelvik/crypto/SecureBytes.h"

#include <sodium.h>

namespace zelvik::crypto {

static_assert(Sodium::kKeySize == crypto_aead_xchacha20poly1305_ietf_KEYBYTES);
static_assert(Sodium::kNonceSize == crypto_aead_xchacha20poly1305_ietf_NPUBBYTES);
static_assert(Sodium::kTagSize == crypto_aead_xchacha20poly1305_ietf_ABYTES);
static_assert(Sodium::kSaltSize == crypto_pwhash_SALTBYTES);

Sodium::PasswordCost Sodium::standardCost()
{
    // Three passes over 64 MiB: about a quarter of a second on a desktop, and far beyond what
    // a password-guessing farm can afford per guess.
    return {3, 64ull * 1024 * 1024};
}

Sodium::PasswordCost Sodium::lightCost() { return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN}; }

void Sodium::ensureReady()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw CryptoError("the cryptographic library could not start");
}

std::vector<uint8_t> Sodium::seal(std::span<const uint8_t> plain, std::span<const uint8_t> ad, const SecureBytes &key)
{
    ensureReady();
    if (key.size() != kKeySize) throw CryptoError("internal error: a sealing key has the wrong size");
    std::vector<uint8_t> out(kNonceSize + plain.size() + kTagSize);
    randombytes_buf(out.data(), kNonceSize);
    unsigned long long written = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(out.data() + kNonceSize, &written, plain.data(), plain.size(), ad.data(),
                                               ad.size(), nullptr, out.data(), key.data());
    out.resize(kNonceSize + written);
    return out;
}

template<typename Out> static bool openInto(std::span<const uint8_t> sealed, std::span<const uint8_t> ad,
                                            const SecureBytes &key, Out &plain, uint8_t *(*buffer)(Out &, size_t))
{
    if (key.size() != Sodium::kKeySize || sealed.size() < Sodium::kNonceSize + Sodium::kTagSize) return false;
    const size_t cipherSize = sealed.size() - Sodium::kNonceSize;
    uint8_t *out = buffer(plain, cipherSize - Sodium::kTagSize);
    unsigned long long written = 0;
    const int rc = crypto_aead_xchacha20poly1305_ietf_decrypt(out, &written, nullptr,
                                                              sealed.data() + Sodium::kNonceSize, cipherSize, ad.data(),
                                                              ad.size(), sealed.data(), key.data());
    if (rc != 0) {
        buffer(plain, 0);
        return false;
    }
    return true;
}

bool Sodium::open(std::span<const uint8_t> sealed, std::span<const uint8_t> ad, const SecureBytes &key,
                  SecureBytes &plain)
{
    return openInto<SecureBytes>(sealed, ad, key, plain, [](SecureBytes &p, size_t n) {
        p = SecureBytes(n);
        return p.data();
    });
}

bool Sodium::open(std::span<const uint8_t> sealed, std::span<const uint8_t> ad, const SecureBytes &key,
                  std::string &plain)
{
    return openInto<std::string>(sealed, ad, key, plain, [](std::string &p, size_t n) {
        p.assign(n, '\0');
        return reinterpret_cast<uint8_t *>(p.data());
    });
}

SecureBytes Sodium::passwordKey(std::string_view password, std::span<const uint8_t> salt, PasswordCost cost)
{
    ensureReady();
    if (salt.size() != kSaltSize) throw CryptoError("the vault's password salt is damaged");
    if (cost.opsLimit < crypto_pwhash_OPSLIMIT_MIN || cost.opsLimit > crypto_pwhash_OPSLIMIT_MAX ||
        cost.memLimit < crypto_pwhash_MEMLIMIT_MIN || cost.memLimit > crypto_pwhash_MEMLIMIT_MAX)
        throw CryptoError("the vault's password parameters are damaged");
    SecureBytes key(kKeySize);
    if (crypto_pwhash(key.data(), key.size(), password.data(), password.size(), salt.data(), cost.opsLimit,
                      static_cast<size_t>(cost.memLimit), crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw CryptoError("not enough memory to derive the key from the password");
    return key;
}

SecureBytes Sodium::subkey(const SecureBytes &master, uint64_t id, const char context[8])
{
    ensureReady();
    if (master.size() != crypto_kdf_KEYBYTES) throw CryptoError("internal error: a master key has the wrong size");
    SecureBytes key(kKeySize);
    crypto_kdf_derive_from_key(key.data(), key.size(), id, context, master.data());
    return key;
}

SecureBytes Sodium::keyedHash(const SecureBytes &key, std::span<const uint8_t> message)
{
    ensureReady();
    SecureBytes out(kKeySize);
    crypto_generichash(out.data(), out.size(), message.data(), message.size(), key.data(), key.size());
    return out;
}

std::vector<uint8_t> Sodium::randomBytes(size_t size)
{
    ensureReady();
    std::vector<uint8_t> out(size);
    randombytes_buf(out.data(), size);
    return out;
}

std::string Sodium::hex(std::span<const uint8_t> bytes)
{
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), bytes.data(), bytes.size());
    out.pop_back();
    return out;
}

std::vector<uint8_t> Sodium::signEd25519(std::span<const uint8_t> message, const SecureBytes &secretKey)
{
    ensureReady();
    if (secretKey.size() != crypto_sign_SECRETKEYBYTES) throw CryptoError("an Ed25519 secret key has 64 bytes");
    std::vector<uint8_t> signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr, message.data(), message.size(), secretKey.data());
    return signature;
}

} // namespace zelvik::crypto
