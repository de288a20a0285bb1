#include "zelvik/transport/ssh/AgentKeys.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/keys/OpenSshRsa.h"
#include "zelvik/transport/ssh/Base64.h"
#include "zelvik/transport/ssh/KeyRounds.h"

#include <libssh/libssh.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <sodium.h>

namespace zelvik::ssh {

using namespace agent_msg;

namespace {

constexpr size_t kEd25519SecretSize = 64;

// The 64-byte secret of an unencrypted "openssh-key-v1" Ed25519 key (OpenSSH's PROTOCOL.key).
std::optional<crypto::SecureBytes> ed25519Secret(std::string_view keyText)
{
    constexpr std::string_view begin = "-----BEGIN OPENSSH PRIVATE KEY-----";
    constexpr std::string_view end = "-----END OPENSSH PRIVATE KEY-----";
    const size_t from = keyText.find(begin);
    const size_t to = keyText.find(end);
    if (from == std::string_view::npos || to == std::string_view::npos || to < from) return std::nullopt;
    std::string base64;
    for (char c : keyText.substr(from + begin.size(), to - from - begin.size())) {
        if (c != '\n' && c != '\r' && c != ' ') base64 += c;
    }
    std::optional<std::string> blob = Base64::decode(base64);
    crypto::wipe(base64);
    if (!blob) return std::nullopt;
    std::optional<crypto::SecureBytes> secret;
    const std::string_view in(*blob);
    constexpr std::string_view magic("openssh-key-v1\0", 15);
    size_t at = magic.size();
    std::string_view cipher, kdf, options, publicKey, privateBlock;
    if (in.substr(0, magic.size()) == magic && getString(in, at, cipher) && cipher == "none" &&
        getString(in, at, kdf) && kdf == "none" && getString(in, at, options) && at + 4 <= in.size() &&
        getU32(in, at) == 1) {
        at += 4;
        if (getString(in, at, publicKey) && getString(in, at, privateBlock) && privateBlock.size() >= 8 &&
            getU32(privateBlock, 0) == getU32(privateBlock, 4)) {
            size_t p = 8;
            std::string_view type, pub, priv;
            if (getString(privateBlock, p, type) && type == "ssh-ed25519" && getString(privateBlock, p, pub) &&
                getString(privateBlock, p, priv) && priv.size() == kEd25519SecretSize) {
                secret.emplace(crypto::Sodium::asBytes(priv));
            }
        }
    }
    crypto::wipe(*blob);
    return secret;
}

// The key type a public key blob names (its first string).
std::string typeOf(std::string_view blob)
{
    size_t at = 0;
    std::string_view type;
    return getString(blob, at, type) ? std::string(type) : std::string();
}

// A PEM private key (PKCS#1, SEC 1 or PKCS#8, encrypted or not) as OpenSSL reads it.
std::shared_ptr<evp_pkey_st> openSslKey(const char *pem, const char *passphrase)
{
    BIO *bio = BIO_new_mem_buf(pem, -1);
    if (bio == nullptr) return nullptr;
    EVP_PKEY *key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, const_cast<char *>(passphrase ? passphrase : ""));
    BIO_free(bio);
    if (key == nullptr) return nullptr;
    return std::shared_ptr<evp_pkey_st>(key, &EVP_PKEY_free);
}

// An unsigned big-endian number as an SSH mpint (RFC 4251 section 5).
void putMpint(std::string &out, const BIGNUM *number)
{
    std::string bytes(static_cast<size_t>(BN_num_bytes(number)), '\0');
    BN_bn2bin(number, reinterpret_cast<unsigned char *>(bytes.data()));
    if (!bytes.empty() && (static_cast<unsigned char>(bytes[0]) & 0x80)) bytes.insert(bytes.begin(), '\0');
    putAgentString(out, bytes);
}

std::optional<std::string> openSslSignature(EVP_PKEY *key, const EVP_MD *digest, std::string_view data)
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (context == nullptr) return std::nullopt;
    std::optional<std::string> signature;
    size_t length = 0;
    const auto *bytes = reinterpret_cast<const unsigned char *>(data.data());
    if (EVP_DigestSignInit(context, nullptr, digest, nullptr, key) == 1 &&
        EVP_DigestSign(context, nullptr, &length, bytes, data.size()) == 1) {
        std::string out(length, '\0');
        if (EVP_DigestSign(context, reinterpret_cast<unsigned char *>(out.data()), &length, bytes, data.size()) == 1) {
            out.resize(length);
            signature = std::move(out);
        }
    }
    EVP_MD_CTX_free(context);
    return signature;
}

// A host's public key for OpenSSL from its SSH blob: RSA (e, n) or ECDSA (curve, point).
std::shared_ptr<evp_pkey_st> hostPublicKey(std::string_view blob, std::string_view &type)
{
    size_t at = 0;
    if (!getString(blob, at, type)) return nullptr;
    OSSL_PARAM_BLD *build = OSSL_PARAM_BLD_new();
    if (build == nullptr) return nullptr;
    const char *algorithm = nullptr;
    BIGNUM *e = nullptr;
    BIGNUM *n = nullptr;
    bool ok = false;
    if (type == "ssh-rsa") {
        std::string_view eBytes, nBytes;
        if (getString(blob, at, eBytes) && getString(blob, at, nBytes) && at == blob.size()) {
            e = BN_bin2bn(reinterpret_cast<const unsigned char *>(eBytes.data()), int(eBytes.size()), nullptr);
            n = BN_bin2bn(reinterpret_cast<const unsigned char *>(nBytes.data()), int(nBytes.size()), nullptr);
            algorithm = "RSA";
            ok = e && n && OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_N, n) &&
                OSSL_PARAM_BLD_push_BN(build, OSSL_PKEY_PARAM_RSA_E, e);
        }
    } else if (type.starts_with("ecdsa-sha2-nistp")) {
        std::string_view curve, point;
        const char *group = type == "ecdsa-sha2-nistp256" ? "prime256v1"
            : type == "ecdsa-sha2-nistp384"               ? "secp384r1"
            : type == "ecdsa-sha2-nistp521"               ? "secp521r1"
                                                          : nullptr;
        if (group && getString(blob, at, curve) && type.substr(11) == curve && getString(blob, at, point) &&
            at == blob.size()) {
            algorithm = "EC";
            ok = OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, group, 0) &&
                OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
        }
    }
    OSSL_PARAM *params = ok ? OSSL_PARAM_BLD_to_param(build) : nullptr;
    EVP_PKEY_CTX *context = params ? EVP_PKEY_CTX_new_from_name(nullptr, algorithm, nullptr) : nullptr;
    EVP_PKEY *key = nullptr;
    if (context &&
        (EVP_PKEY_fromdata_init(context) != 1 || EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params) != 1))
        key = nullptr;
    EVP_PKEY_CTX_free(context);
    OSSL_PARAM_free(params);
    OSSL_PARAM_BLD_free(build);
    BN_free(e);
    BN_free(n);
    return key ? std::shared_ptr<evp_pkey_st>(key, &EVP_PKEY_free) : nullptr;
}

bool openSslVerifies(EVP_PKEY *key, const EVP_MD *digest, std::string_view signature, std::string_view data)
{
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    if (context == nullptr) return false;
    const bool ok = EVP_DigestVerifyInit(context, nullptr, digest, nullptr, key) == 1 &&
        EVP_DigestVerify(context, reinterpret_cast<const unsigned char *>(signature.data()), signature.size(),
                         reinterpret_cast<const unsigned char *>(data.data()), data.size()) == 1;
    EVP_MD_CTX_free(context);
    return ok;
}

// The DER form OpenSSL checks of an SSH ECDSA signature (mpint r, mpint s).
std::optional<std::string> ecdsaDer(std::string_view pair)
{
    size_t at = 0;
    std::string_view r, s;
    if (!getString(pair, at, r) || !getString(pair, at, s) || at != pair.size()) return std::nullopt;
    ECDSA_SIG *sig = ECDSA_SIG_new();
    BIGNUM *rn = BN_bin2bn(reinterpret_cast<const unsigned char *>(r.data()), int(r.size()), nullptr);
    BIGNUM *sn = BN_bin2bn(reinterpret_cast<const unsigned char *>(s.data()), int(s.size()), nullptr);
    std::optional<std::string> der;
    if (sig && rn && sn && ECDSA_SIG_set0(sig, rn, sn) == 1) {
        rn = sn = nullptr; // the signature owns them now
        unsigned char *bytes = nullptr;
        const int length = i2d_ECDSA_SIG(sig, &bytes);
        if (length > 0) der.emplace(reinterpret_cast<const char *>(bytes), size_t(length));
        OPENSSL_free(bytes);
    }
    BN_free(rn);
    BN_free(sn);
    ECDSA_SIG_free(sig);
    return der;
}

} // namespace

bool verifyHostSignature(std::string_view hostKey, std::string_view signature, std::string_view data)
{
    size_t at = 0;
    std::string_view algorithm, bytes;
    if (!getString(signature, at, algorithm) || !getString(signature, at, bytes)) return false;
    size_t k = 0;
    std::string_view keyType, keyData;
    if (!getString(hostKey, k, keyType)) return false;
    if (keyType == "ssh-ed25519") {
        return algorithm == "ssh-ed25519" && getString(hostKey, k, keyData) && k == hostKey.size() &&
            keyData.size() == crypto_sign_PUBLICKEYBYTES && bytes.size() == crypto_sign_BYTES &&
            crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(bytes.data()),
                                        reinterpret_cast<const unsigned char *>(data.data()), data.size(),
                                        reinterpret_cast<const unsigned char *>(keyData.data())) == 0;
    }
    std::string_view type;
    const std::shared_ptr<evp_pkey_st> key = hostPublicKey(hostKey, type);
    if (!key) return false;
    if (type == "ssh-rsa") {
        // The key is of type ssh-rsa; its signatures are named by their hash. SHA-1 is not taken.
        const EVP_MD *digest = algorithm == "rsa-sha2-512" ? EVP_sha512()
            : algorithm == "rsa-sha2-256"                  ? EVP_sha256()
                                                           : nullptr;
        return digest && openSslVerifies(key.get(), digest, bytes, data);
    }
    if (algorithm != type) return false;
    const EVP_MD *digest = type.ends_with("256") ? EVP_sha256() : type.ends_with("384") ? EVP_sha384() : EVP_sha512();
    const std::optional<std::string> der = ecdsaDer(bytes);
    return der && openSslVerifies(key.get(), digest, *der, data);
}

void putAgentU32(std::string &out, uint32_t v)
{
    out += char(v >> 24);
    out += char(v >> 16);
    out += char(v >> 8);
    out += char(v);
}

void putAgentString(std::string &out, std::string_view s)
{
    putAgentU32(out, static_cast<uint32_t>(s.size()));
    out += s;
}

uint32_t getU32(std::string_view in, size_t at)
{
    return (uint32_t(uint8_t(in[at])) << 24) | (uint32_t(uint8_t(in[at + 1])) << 16) |
        (uint32_t(uint8_t(in[at + 2])) << 8) | uint32_t(uint8_t(in[at + 3]));
}

bool getString(std::string_view in, size_t &at, std::string_view &out)
{
    if (at + 4 > in.size()) return false;
    const uint32_t length = getU32(in, at);
    if (length > in.size() - at - 4) return false;
    out = in.substr(at + 4, length);
    at += 4 + length;
    return true;
}

std::optional<AgentKey> readAgentKey(const std::string &label, const transport::SecretText &privateKey,
                                     const std::optional<transport::SecretText> &passphraseText)
{
    // libssh would run every derivation round the stored key asks for.
    if (asksTooManyRounds(privateKey.view())) return std::nullopt;
    {
        std::optional<std::string_view> phrase;
        if (passphraseText) phrase = passphraseText->view();
        if (auto security = keys::readSecurityKeyFile(privateKey.view(), phrase)) {
            AgentKey read{label.empty() ? "Key" : label,
                          keys::securityKeyBlob(*security),
                          std::string(security->type()),
                          {},
                          nullptr,
                          std::nullopt};
            read.securityKey = std::move(security);
            return read;
        }
    }
    ssh_key key = nullptr;
    const char *passphrase = passphraseText ? passphraseText->c_str() : nullptr;
    if (ssh_pki_import_privkey_base64(privateKey.c_str(), passphrase, nullptr, nullptr, &key) != SSH_OK) {
        return std::nullopt;
    }
    std::optional<AgentKey> out;
    char *publicBase64 = nullptr;
    char *plain = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &publicBase64) == SSH_OK) {
        if (auto blob = Base64::decode(publicBase64)) {
            AgentKey read{label.empty() ? "Key" : label, *blob, typeOf(*blob), {}, nullptr, std::nullopt};
            if (read.type == "ssh-ed25519") {
                // Exported without its passphrase, only into memory, in OpenSSH's format.
                if (ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &plain) == SSH_OK) {
                    if (auto secret = ed25519Secret(plain)) {
                        read.secret = std::move(*secret);
                        out = std::move(read);
                    }
                }
            } else if (read.type == "ssh-rsa" || read.type.starts_with("ecdsa-sha2-nistp")) {
                // OpenSSL reads them when they are PEM; in OpenSSH's own format libssh has opened
                // them and writes them as PEM, only into memory.
                read.pkey = openSslKey(privateKey.c_str(), passphrase);
                if (!read.pkey && ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &plain) == SSH_OK)
                    read.pkey = openSslKey(plain, nullptr);
                // libssh 0.10 writes an RSA key back only in OpenSSH's format, which OpenSSL does
                // not read: the key file is opened here instead.
                if (!read.pkey && read.type == "ssh-rsa") {
                    std::optional<std::string_view> phrase;
                    if (passphraseText) phrase = passphraseText->view();
                    if (auto pem = keys::openSshRsaAsPem(privateKey.view(), phrase))
                        read.pkey = openSslKey(pem->c_str(), nullptr);
                }
                if (read.pkey) out = std::move(read);
            }
        }
    }
    if (plain) {
        for (char *c = plain; *c; ++c) *c = 0;
        ssh_string_free_char(plain);
    }
    if (publicBase64) ssh_string_free_char(publicBase64);
    ssh_key_free(key);
    return out;
}

std::string agentSignature(const AgentKey &key, std::string_view data, uint32_t flags)
{
    std::string algorithm = key.type;
    std::optional<std::string> signature;
    if (key.securityKey) return std::string(1, char(kFailure));
    if (key.type == "ssh-ed25519") {
        const auto bytes = crypto::Sodium::signEd25519(crypto::Sodium::asBytes(data), key.secret);
        signature = std::string(reinterpret_cast<const char *>(bytes.data()), bytes.size());
    } else if (key.type == "ssh-rsa") {
        // SHA-1 signatures ("ssh-rsa") are refused: clients of the last years ask for SHA-2.
        const EVP_MD *digest = nullptr;
        if (flags & kRsaSha2_512) {
            algorithm = "rsa-sha2-512";
            digest = EVP_sha512();
        } else if (flags & kRsaSha2_256) {
            algorithm = "rsa-sha2-256";
            digest = EVP_sha256();
        }
        if (digest) signature = openSslSignature(key.pkey.get(), digest, data);
    } else {
        const EVP_MD *digest = key.type.ends_with("256") ? EVP_sha256()
            : key.type.ends_with("384")                  ? EVP_sha384()
                                                         : EVP_sha512();
        if (auto der = openSslSignature(key.pkey.get(), digest, data)) {
            const auto *p = reinterpret_cast<const unsigned char *>(der->data());
            if (ECDSA_SIG *parsed = d2i_ECDSA_SIG(nullptr, &p, static_cast<long>(der->size()))) {
                const BIGNUM *r = nullptr;
                const BIGNUM *s = nullptr;
                ECDSA_SIG_get0(parsed, &r, &s);
                std::string pair;
                putMpint(pair, r);
                putMpint(pair, s);
                signature = std::move(pair);
                ECDSA_SIG_free(parsed);
            }
        }
    }
    if (!signature) return std::string(1, char(kFailure));
    std::string blob;
    putAgentString(blob, algorithm);
    putAgentString(blob, *signature);
    std::string reply(1, char(kSignResponse));
    putAgentString(reply, blob);
    return reply;
}

// What a signature is for, in a line: a sign-in to a server (RFC 4252 section 7) or an SSHSIG
// signature (OpenSSH's PROTOCOL.sshsig) in a namespace such as "git".
std::string describeSignedData(std::string_view data)
{
    size_t at = 0;
    std::string_view sessionId, user, service, method;
    if (getString(data, at, sessionId) && at < data.size() && uint8_t(data[at]) == 50) {
        ++at;
        if (getString(data, at, user) && getString(data, at, service) && getString(data, at, method) &&
            method == "publickey") {
            std::string clean;
            for (char c : user) {
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && clean.size() < 64) clean += c;
            }
            return "Sign-in as " + clean + " to another server";
        }
    }
    if (data.substr(0, 6) == "SSHSIG") {
        at = 6;
        std::string_view ns;
        if (getString(data, at, ns)) {
            std::string clean;
            for (char c : ns) {
                if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f && clean.size() < 64) clean += c;
            }
            return "Signature in the namespace " + clean;
        }
    }
    return "Signature of " + std::to_string(data.size()) + " bytes";
}

} // namespace zelvik::ssh
