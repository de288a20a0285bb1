#include "core_api/accountcrypto/RecoveryEscrow.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace qvsync::recovery {

namespace {

constexpr char kMagic[4] = {'Q', 'V', 'E', '1'};

void ready()
{
    if (sodium_init() < 0) throw std::runtime_error("libsodium could not start");
}

void append(Bytes &out, std::span<const uint8_t> bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

void appendField(Bytes &out, std::span<const uint8_t> bytes)
{
    const uint32_t n = static_cast<uint32_t>(bytes.size());
    const uint8_t length[4] = {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
    append(out, length);
    append(out, bytes);
}

} // namespace

CodeKeys::~CodeKeys()
{
    wipe(sealKey);
    wipe(authSeed);
}

std::optional<Escrow> parse(std::span<const uint8_t> bytes)
{
    if (bytes.size() < kHeaderSize + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES ||
        std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0)
        return std::nullopt;
    Escrow e;
    auto at = bytes.begin() + sizeof kMagic;
    e.authKey.assign(at, at + kAuthKeySize);
    at += kAuthKeySize;
    e.salt.assign(at, at + kSaltSize);
    at += kSaltSize;
    e.keyCheck.assign(at, at + kKeyCheckSize);
    at += kKeyCheckSize;
    e.sealed.assign(at, bytes.end());
    return e;
}

Bytes serialize(const Escrow &escrow)
{
    Bytes out(kMagic, kMagic + sizeof kMagic);
    append(out, escrow.authKey);
    append(out, escrow.salt);
    append(out, escrow.keyCheck);
    append(out, escrow.sealed);
    return out;
}

CodeKeys codeKeys(std::string_view recoveryCode, std::span<const uint8_t> salt)
{
    // The code is 160 random bits: HKDF is all the stretching it needs.
    return {hkdfSha256(asBytes(recoveryCode), salt, "quorvane-sync recovery escrow key", 32),
            hkdfSha256(asBytes(recoveryCode), salt, "quorvane-sync recovery auth key", 32)};
}

Bytes makeEscrow(std::string_view recoveryCode, std::span<const uint8_t> secret, std::span<const uint8_t> keyCheck)
{
    ready();
    if (keyCheck.size() != kKeyCheckSize) throw std::invalid_argument("a Secret Key check has 32 bytes");
    Escrow e;
    e.salt = randomBytes(kSaltSize);
    const CodeKeys keys = codeKeys(recoveryCode, e.salt);
    e.authKey.resize(crypto_sign_PUBLICKEYBYTES);
    Bytes signing(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(e.authKey.data(), signing.data(), keys.authSeed.data());
    wipe(signing);
    e.keyCheck.assign(keyCheck.begin(), keyCheck.end());
    e.sealed.resize(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size());
    randombytes_buf(e.sealed.data(), crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(e.sealed.data() + crypto_secretbox_NONCEBYTES, secret.data(), secret.size(), e.sealed.data(),
                          keys.sealKey.data());
    return serialize(e);
}

std::optional<Bytes> openEscrow(const Escrow &escrow, std::string_view recoveryCode)
{
    ready();
    if (escrow.sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
    const CodeKeys keys = codeKeys(recoveryCode, escrow.salt);
    Bytes secret(escrow.sealed.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES);
    if (crypto_secretbox_open_easy(secret.data(), escrow.sealed.data() + crypto_secretbox_NONCEBYTES,
                                   escrow.sealed.size() - crypto_secretbox_NONCEBYTES, escrow.sealed.data(),
                                   keys.sealKey.data()) != 0)
        return std::nullopt;
    return secret;
}

Bytes secretKeyCheck(std::string_view secretKey, std::string_view email)
{
    return hkdfSha256(asBytes(secretKey), asBytes(email), "quorvane-sync secret key check", kKeyCheckSize);
}

Bytes credentialsDigest(std::span<const uint8_t> salt, std::span<const uint8_t> verifier, uint64_t ops, uint64_t mem,
                        std::span<const uint8_t> sealedKeyset, std::span<const uint8_t> escrow)
{
    Bytes all;
    appendField(all, salt);
    appendField(all, verifier);
    const std::string cost = std::to_string(ops) + "/" + std::to_string(mem);
    appendField(all, asBytes(cost));
    appendField(all, sealedKeyset);
    appendField(all, escrow);
    return sha256(all);
}

std::string proofMessage(std::string_view challenge, std::string_view email, std::span<const uint8_t> digest)
{
    return "quorvane-sync recovery\n" + std::string(challenge) + "\n" + std::string(email) + "\n" + toHex(digest);
}

Bytes sign(std::span<const uint8_t> authSeed, std::string_view message)
{
    ready();
    if (authSeed.size() != crypto_sign_SEEDBYTES) throw std::invalid_argument("a recovery seed has 32 bytes");
    Bytes publicKey(crypto_sign_PUBLICKEYBYTES);
    Bytes signing(crypto_sign_SECRETKEYBYTES);
    crypto_sign_seed_keypair(publicKey.data(), signing.data(), authSeed.data());
    Bytes signature(crypto_sign_BYTES);
    crypto_sign_detached(signature.data(), nullptr, reinterpret_cast<const uint8_t *>(message.data()), message.size(),
                         signing.data());
    wipe(signing);
    return signature;
}

bool verify(std::span<const uint8_t> authKey, std::string_view message, std::span<const uint8_t> signature)
{
    ready();
    return authKey.size() == crypto_sign_PUBLICKEYBYTES && signature.size() == crypto_sign_BYTES &&
        crypto_sign_verify_detached(signature.data(), reinterpret_cast<const uint8_t *>(message.data()), message.size(),
                                    authKey.data()) == 0;
}

} // namespace qvsync::recovery
