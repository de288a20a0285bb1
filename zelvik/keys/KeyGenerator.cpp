#include "zelvik/keys/KeyGenerator.h"

#include "zelvik/keys/LibsshHandles.h"
#include "zelvik/keys/OpenSshKeyFile.h"
#include "zelvik/keys/SshBlob.h"
#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/ssh/Base64.h"

#include <libssh/libssh.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sodium.h>

#include <memory>
#include <vector>

namespace zelvik::keys {

namespace {

struct BioFree {
    void operator()(BIO *bio) const { BIO_free(bio); }
};
struct PkeyFree {
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct BnFree {
    void operator()(BIGNUM *bn) const { BN_clear_free(bn); }
};

struct Kind {
    std::string_view name;
    ssh_keytypes_e type;
    int bits;
};
constexpr Kind kKinds[] = {
    {"ed25519", SSH_KEYTYPE_ED25519, 0},       {"ecdsa256", SSH_KEYTYPE_ECDSA_P256, 256},
    {"ecdsa384", SSH_KEYTYPE_ECDSA_P384, 384}, {"ecdsa521", SSH_KEYTYPE_ECDSA_P521, 521},
    {"rsa2048", SSH_KEYTYPE_RSA, 2048},        {"rsa3072", SSH_KEYTYPE_RSA, 3072},
    {"rsa4096", SSH_KEYTYPE_RSA, 4096},
};

// The key's unencrypted private key text as libssh writes it (OpenSSH format for Ed25519, PEM
// otherwise).
SshText exportedPrivate(ssh_key key)
{
    char *raw = nullptr;
    if (ssh_pki_export_privkey_base64(key, nullptr, nullptr, nullptr, &raw) != SSH_OK || !raw)
        throw KeyGenerationError("The new key could not be written");
    return SshText(raw);
}

std::string publicBlob(ssh_key key)
{
    char *raw = nullptr;
    if (ssh_pki_export_pubkey_base64(key, &raw) != SSH_OK || !raw)
        throw KeyGenerationError("The new key's public key could not be written");
    SshText base64(raw);
    std::optional<std::string> blob = ssh::Base64::decode(base64.get());
    if (!blob) throw KeyGenerationError("The new key's public key could not be written");
    return *blob;
}

// Ed25519: the public and secret key fields of libssh's own OpenSSH-format export.
std::string ed25519Fields(ssh_key key)
{
    SshText text = exportedPrivate(key);
    std::optional<OpenSshKeyFile> file = OpenSshKeyFile::read(text.get());
    if (!file || file->encrypted()) throw KeyGenerationError("The new key could not be read back");
    BlobReader r(file->privateBlock);
    const auto check1 = r.u32();
    const auto check2 = r.u32();
    const auto type = r.string();
    const auto pk = r.string();
    const auto sk = r.string();
    std::string out;
    if (sk && *check1 == *check2 && *type == "ssh-ed25519" && pk->size() == 32 && sk->size() == 64) {
        BlobWriter w;
        w.string(*pk);
        w.string(*sk);
        out = std::move(w.bytes());
    }
    transport::wipeText(file->privateBlock);
    if (out.empty()) throw KeyGenerationError("The new key could not be read back");
    return out;
}

// RSA and ECDSA: libssh's PEM export read by OpenSSL, whose parameters give the fields.
std::unique_ptr<EVP_PKEY, PkeyFree> pemKey(ssh_key key)
{
    SshText text = exportedPrivate(key);
    std::unique_ptr<BIO, BioFree> bio(BIO_new_mem_buf(text.get(), -1));
    // An empty passphrase rather than none, so that OpenSSL never asks on the terminal.
    static char empty[] = "";
    std::unique_ptr<EVP_PKEY, PkeyFree> pkey(bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, empty)
                                                 : nullptr);
    if (!pkey) throw KeyGenerationError("The new key could not be read back");
    return pkey;
}

std::string magnitude(const EVP_PKEY *pkey, const char *param)
{
    BIGNUM *raw = nullptr;
    if (EVP_PKEY_get_bn_param(pkey, param, &raw) != 1 || !raw)
        throw KeyGenerationError("The new key could not be read back");
    std::unique_ptr<BIGNUM, BnFree> bn(raw);
    std::string out(static_cast<size_t>(BN_num_bytes(bn.get())), '\0');
    BN_bn2bin(bn.get(), reinterpret_cast<unsigned char *>(out.data()));
    return out;
}

std::string rsaFields(ssh_key key, const std::string &blob)
{
    BlobReader pub(blob);
    pub.string();
    const auto e = pub.string();
    const auto n = pub.string();
    if (!n) throw KeyGenerationError("The new key could not be read back");
    const auto pkey = pemKey(key);
    std::string d = magnitude(pkey.get(), OSSL_PKEY_PARAM_RSA_D);
    std::string p = magnitude(pkey.get(), OSSL_PKEY_PARAM_RSA_FACTOR1);
    std::string q = magnitude(pkey.get(), OSSL_PKEY_PARAM_RSA_FACTOR2);
    // OpenSSL's CRT coefficient is q^-1 mod p, the iqmp OpenSSH stores.
    std::string iqmp = magnitude(pkey.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
    BlobWriter w;
    w.mpint(*n);
    w.mpint(*e);
    w.mpint(d);
    w.mpint(iqmp);
    w.mpint(p);
    w.mpint(q);
    for (std::string *s : {&d, &p, &q, &iqmp}) transport::wipeText(*s);
    return std::move(w.bytes());
}

std::string ecdsaFields(ssh_key key, const std::string &blob)
{
    BlobReader pub(blob);
    pub.string();
    const auto curve = pub.string();
    const auto point = pub.string();
    if (!point) throw KeyGenerationError("The new key could not be read back");
    const auto pkey = pemKey(key);
    std::string scalar = magnitude(pkey.get(), OSSL_PKEY_PARAM_PRIV_KEY);
    BlobWriter w;
    w.string(*curve);
    w.string(*point);
    w.mpint(scalar);
    transport::wipeText(scalar);
    return std::move(w.bytes());
}

std::string cleanComment(std::string_view label)
{
    std::string out;
    for (char c : label)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out.push_back(c);
    return out;
}

} // namespace

GeneratedKey generateKey(std::string_view kind, const std::optional<std::string> &passphrase, std::string_view label)
{
    const Kind *chosen = nullptr;
    for (const Kind &k : kKinds)
        if (k.name == kind) chosen = &k;
    if (!chosen) throw KeyGenerationError("Unknown key type: " + cleanComment(kind));
    ssh_key raw = nullptr;
    if (ssh_pki_generate(chosen->type, chosen->bits, &raw) != SSH_OK || !raw)
        throw KeyGenerationError("The key could not be generated");
    SshKey key(raw);
    PrivateKeyParts parts;
    parts.publicBlob = publicBlob(key.get());
    BlobReader pub(parts.publicBlob);
    parts.type = std::string(pub.string().value_or(""));
    if (chosen->type == SSH_KEYTYPE_ED25519) parts.privateFields = ed25519Fields(key.get());
    else if (chosen->type == SSH_KEYTYPE_RSA) parts.privateFields = rsaFields(key.get(), parts.publicBlob);
    else parts.privateFields = ecdsaFields(key.get(), parts.publicBlob);
    const std::string comment = cleanComment(label);
    GeneratedKey out;
    out.privateKey = writeOpenSshKey(parts, passphrase, comment);
    transport::wipeText(parts.privateFields);
    out.publicKey = parts.type + " " + ssh::Base64::encode(parts.publicBlob);
    if (!comment.empty()) out.publicKey += " " + comment;
    return out;
}

} // namespace zelvik::keys
