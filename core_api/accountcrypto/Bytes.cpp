#include "core_api/accountcrypto/Bytes.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <sodium.h>

#include <array>
#include <stdexcept>

namespace qvsync {

namespace {
void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium could not start");
}
} // namespace

std::string toBase64(std::span<const uint8_t> bytes)
{
    ensureSodium();
    std::string out(sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
    sodium_bin2base64(out.data(), out.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
    out.resize(out.size() - 1); // the terminating NUL
    return out;
}

std::optional<Bytes> fromBase64(std::string_view text, size_t maxBytes)
{
    ensureSodium();
    if (text.size() / 4 * 3 > maxBytes + 2) return std::nullopt;
    Bytes out(text.size() / 4 * 3 + 3);
    size_t length = 0;
    const char *end = nullptr;
    if (sodium_base642bin(out.data(), out.size(), text.data(), text.size(), nullptr, &length, &end,
                          sodium_base64_VARIANT_ORIGINAL) != 0 ||
        end != text.data() + text.size() || length > maxBytes)
        return std::nullopt;
    out.resize(length);
    return out;
}

std::optional<Bytes> fromBase64Sealed(std::string_view text, size_t maxBytes)
{
    static const auto table = [] {
        std::array<int8_t, 256> t{};
        t.fill(-1);
        constexpr std::string_view digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (size_t i = 0; i < digits.size(); ++i) t[static_cast<uint8_t>(digits[i])] = static_cast<int8_t>(i);
        return t;
    }();
    if (text.size() % 4 != 0 || text.size() / 4 * 3 > maxBytes + 2) return std::nullopt;
    const auto at = [&](size_t i) { return table[static_cast<uint8_t>(text[i])]; };
    Bytes out;
    out.reserve(text.size() / 4 * 3);
    for (size_t i = 0; i < text.size(); i += 4) {
        const int a = at(i), b = at(i + 1);
        if (a < 0 || b < 0) return std::nullopt;
        if (i + 4 == text.size() && text[i + 3] == '=') {
            // The last group: one or two bytes, their unused bits zero (canonical, as fromBase64).
            if (text[i + 2] == '=') {
                if (b & 0x0f) return std::nullopt;
                out.push_back(static_cast<uint8_t>(a << 2 | b >> 4));
            } else {
                const int c = at(i + 2);
                if (c < 0 || (c & 0x03)) return std::nullopt;
                out.push_back(static_cast<uint8_t>(a << 2 | b >> 4));
                out.push_back(static_cast<uint8_t>((b & 0x0f) << 4 | c >> 2));
            }
            break;
        }
        const int c = at(i + 2), d = at(i + 3);
        if (c < 0 || d < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(a << 2 | b >> 4));
        out.push_back(static_cast<uint8_t>((b & 0x0f) << 4 | c >> 2));
        out.push_back(static_cast<uint8_t>((c & 0x03) << 6 | d));
    }
    if (out.size() > maxBytes) return std::nullopt;
    return out;
}

void appendBase64Sealed(std::string &out, std::span<const uint8_t> bytes)
{
    static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const size_t start = out.size();
    out.resize(start + (bytes.size() + 2) / 3 * 4);
    char *to = out.data() + start;
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        *to++ = digits[group >> 18];
        *to++ = digits[group >> 12 & 0x3f];
        *to++ = digits[group >> 6 & 0x3f];
        *to++ = digits[group & 0x3f];
    }
    if (const size_t left = bytes.size() - i) {
        const uint32_t group = uint32_t(bytes[i]) << 16 | (left == 2 ? uint32_t(bytes[i + 1]) << 8 : 0);
        *to++ = digits[group >> 18];
        *to++ = digits[group >> 12 & 0x3f];
        *to++ = left == 2 ? digits[group >> 6 & 0x3f] : '=';
        *to++ = '=';
    }
}

std::string toHex(std::span<const uint8_t> bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

Bytes randomBytes(size_t size)
{
    ensureSodium();
    Bytes out(size);
    // An empty vector's data() may be null, which libsodium declares it never takes.
    if (!out.empty()) randombytes_buf(out.data(), out.size());
    return out;
}

// libsodium's SHA-256 and HMAC-SHA256 rather than OpenSSL's one-shot calls, which look the digest
// up in the provider store (a lock and allocations) on every call: the server hashes a session
// token on every request.
Bytes sha256(std::span<const uint8_t> data)
{
    ensureSodium();
    Bytes out(crypto_hash_sha256_BYTES);
    crypto_hash_sha256(out.data(), data.data(), data.size());
    return out;
}

Bytes hmacSha256(std::span<const uint8_t> key, std::span<const uint8_t> data)
{
    ensureSodium();
    Bytes out(crypto_auth_hmacsha256_BYTES);
    crypto_auth_hmacsha256_state state;
    // Any length of key (RFC 2104), not only crypto_auth_hmacsha256's own 32 bytes.
    if (crypto_auth_hmacsha256_init(&state, key.data(), key.size()) != 0 ||
        crypto_auth_hmacsha256_update(&state, data.data(), data.size()) != 0 ||
        crypto_auth_hmacsha256_final(&state, out.data()) != 0)
        throw std::runtime_error("HMAC-SHA256 failed");
    sodium_memzero(&state, sizeof state);
    return out;
}

Bytes hkdfSha256(std::span<const uint8_t> ikm, std::span<const uint8_t> salt, std::string_view info, size_t length)
{
    EVP_KDF *kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX *ctx = kdf ? EVP_KDF_CTX_new(kdf) : nullptr;
    EVP_KDF_free(kdf);
    if (!ctx) throw std::runtime_error("HKDF is not available");
    char digest[] = "SHA256";
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, digest, 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<uint8_t *>(ikm.data()), ikm.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<uint8_t *>(salt.data()), salt.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char *>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    Bytes out(length);
    const int ok = EVP_KDF_derive(ctx, out.data(), out.size(), params);
    EVP_KDF_CTX_free(ctx);
    if (ok != 1) throw std::runtime_error("HKDF failed");
    return out;
}

bool equalConstantTime(std::span<const uint8_t> a, std::span<const uint8_t> b)
{
    return a.size() == b.size() && (a.empty() || sodium_memcmp(a.data(), b.data(), a.size()) == 0);
}

void wipe(std::string &text)
{
    if (!text.empty()) sodium_memzero(text.data(), text.size());
    text.clear();
}

void wipe(Bytes &bytes)
{
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
    bytes.clear();
}

} // namespace qvsync
