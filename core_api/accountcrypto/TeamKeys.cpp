#include "core_api/accountcrypto/TeamKeys.h"

#include <sodium.h>

#include <cctype>

namespace qvsync::team_keys {

namespace {

// x preceded by its length, 4 bytes big-endian.
void appendLengthed(Bytes &out, std::span<const uint8_t> value)
{
    const auto n = static_cast<uint32_t>(value.size());
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(n >> shift));
    out.insert(out.end(), value.begin(), value.end());
}

void appendLengthed(Bytes &out, std::string_view text) { appendLengthed(out, asBytes(text)); }

} // namespace

std::string fingerprint(std::span<const uint8_t> boxKey, std::span<const uint8_t> signingKey)
{
    Bytes input;
    appendLengthed(input, std::string_view("quorvane team key fingerprint"));
    appendLengthed(input, boxKey);
    appendLengthed(input, signingKey);
    const Bytes digest = sha256(input);
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (size_t i = 0; i < 16; ++i) {
        if (i > 0 && i % 2 == 0) out.push_back(' ');
        out.push_back(kDigits[digest[i] >> 4]);
        out.push_back(kDigits[digest[i] & 0xf]);
    }
    return out;
}

std::string canonicalFingerprint(std::string_view text)
{
    std::string out;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            out.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    return out;
}

Bytes identityStatement(std::span<const uint8_t> boxKey, std::span<const uint8_t> signingKey)
{
    Bytes out;
    appendLengthed(out, std::string_view("quorvane team signing key"));
    appendLengthed(out, boxKey);
    appendLengthed(out, signingKey);
    return out;
}

Bytes grantStatement(std::string_view vaultId, std::string_view memberId, std::span<const uint8_t> memberBoxKey,
                     int64_t keyVersion, std::span<const uint8_t> wrappedKey)
{
    Bytes out;
    appendLengthed(out, std::string_view("quorvane vault grant"));
    appendLengthed(out, vaultId);
    appendLengthed(out, memberId);
    appendLengthed(out, memberBoxKey);
    appendLengthed(out, std::to_string(keyVersion));
    appendLengthed(out, wrappedKey);
    return out;
}

bool verify(std::span<const uint8_t> signature, std::span<const uint8_t> message, std::span<const uint8_t> signingKey)
{
    if (signature.size() != crypto_sign_BYTES || signingKey.size() != crypto_sign_PUBLICKEYBYTES) return false;
    return crypto_sign_verify_detached(signature.data(), message.data(), message.size(), signingKey.data()) == 0;
}

std::optional<Bytes> keyProof(std::span<const uint8_t> ownSecret, std::span<const uint8_t> peerPublic,
                              std::span<const uint8_t> statement)
{
    if (ownSecret.size() != crypto_scalarmult_SCALARBYTES || peerPublic.size() != crypto_scalarmult_BYTES)
        return std::nullopt;
    Bytes shared(crypto_scalarmult_BYTES);
    if (crypto_scalarmult(shared.data(), ownSecret.data(), peerPublic.data()) != 0) return std::nullopt;
    Bytes keyInput;
    appendLengthed(keyInput, std::string_view("quorvane account key proof"));
    appendLengthed(keyInput, shared);
    sodium_memzero(shared.data(), shared.size());
    Bytes key = sha256(keyInput);
    sodium_memzero(keyInput.data(), keyInput.size());
    Bytes proof = hmacSha256(key, statement);
    sodium_memzero(key.data(), key.size());
    return proof;
}

Bytes approvalStatement(std::string_view accountId, std::string_view attemptId, std::span<const uint8_t> grantHash)
{
    Bytes out;
    appendLengthed(out, std::string_view("quorvane device sign-in approval"));
    appendLengthed(out, accountId);
    appendLengthed(out, attemptId);
    appendLengthed(out, grantHash);
    return out;
}

} // namespace qvsync::team_keys
