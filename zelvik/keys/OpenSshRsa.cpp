#include "zelvik/keys/OpenSshRsa.h"

#include "zelvik/keys/BcryptPbkdf.h"
#include "zelvik/keys/OpenSshKeyFile.h"
#include "zelvik/keys/SshBlob.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <sodium.h>

#include <array>
#include <memory>
#include <string>

namespace zelvik::keys {

namespace rsa_pem {

template<class T, void (*Free)(T *)> struct RsaFreer {
    void operator()(T *p) const { Free(p); }
};
using Bn = std::unique_ptr<BIGNUM, RsaFreer<BIGNUM, BN_clear_free>>;
using BnCtx = std::unique_ptr<BN_CTX, RsaFreer<BN_CTX, BN_CTX_free>>;
using ParamBld = std::unique_ptr<OSSL_PARAM_BLD, RsaFreer<OSSL_PARAM_BLD, OSSL_PARAM_BLD_free>>;
using Params = std::unique_ptr<OSSL_PARAM, RsaFreer<OSSL_PARAM, OSSL_PARAM_free>>;
using PkeyCtx = std::unique_ptr<EVP_PKEY_CTX, RsaFreer<EVP_PKEY_CTX, EVP_PKEY_CTX_free>>;
using Pkey = std::unique_ptr<EVP_PKEY, RsaFreer<EVP_PKEY, EVP_PKEY_free>>;
using Cipher = std::unique_ptr<EVP_CIPHER_CTX, RsaFreer<EVP_CIPHER_CTX, EVP_CIPHER_CTX_free>>;
using Bio = std::unique_ptr<BIO, RsaFreer<BIO, BIO_free_all>>;

constexpr size_t kRsaWrapKeyBytes = 32;
constexpr size_t kRsaWrapIvBytes = 16;

Bn rsaNumber(std::string_view mpint)
{
    return Bn(BN_bin2bn(reinterpret_cast<const unsigned char *>(mpint.data()), int(mpint.size()), nullptr));
}

// The private section in the clear; none when it cannot be decrypted.
std::optional<std::string> rsaPlainSection(const OpenSshKeyFile &file, std::optional<std::string_view> passphrase)
{
    if (!file.encrypted()) return file.privateBlock;
    if (!passphrase || file.cipher != "aes256-ctr" || file.kdf != "bcrypt" || file.tooManyRounds()) return std::nullopt;
    std::array<uint8_t, kRsaWrapKeyBytes + kRsaWrapIvBytes> keyIv{};
    const auto *salt = reinterpret_cast<const uint8_t *>(file.salt.data());
    if (!bcryptPbkdf(*passphrase, {salt, file.salt.size()}, file.rounds, keyIv)) return std::nullopt;
    std::string plain(file.privateBlock.size(), '\0');
    Cipher ctx(EVP_CIPHER_CTX_new());
    int written = 0;
    const bool ok = ctx &&
        EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, keyIv.data(), keyIv.data() + kRsaWrapKeyBytes) == 1 &&
        EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(plain.data()), &written,
                          reinterpret_cast<const unsigned char *>(file.privateBlock.data()),
                          int(file.privateBlock.size())) == 1 &&
        size_t(written) == plain.size();
    sodium_memzero(keyIv.data(), keyIv.size());
    if (!ok) {
        transport::wipeText(plain);
        return std::nullopt;
    }
    return plain;
}

std::optional<transport::SecretText> asPem(std::string_view text, std::optional<std::string_view> passphrase)
{
    const std::optional<OpenSshKeyFile> file = OpenSshKeyFile::read(text);
    if (!file) return std::nullopt;
    BlobReader pub(file->publicBlob);
    if (pub.string() != std::optional<std::string_view>("ssh-rsa")) return std::nullopt;
    std::optional<std::string> plain = rsaPlainSection(*file, passphrase);
    if (!plain) return std::nullopt;
    std::optional<transport::SecretText> out;
    {
        BlobReader r(*plain);
        const auto check1 = r.u32();
        const auto check2 = r.u32();
        const auto type = r.string();
        const auto n = r.string(), e = r.string(), d = r.string(), iqmp = r.string(), p = r.string(), q = r.string();
        // Differing check words: a wrong passphrase.
        if (q && check1 == check2 && type == std::optional<std::string_view>("ssh-rsa")) {
            Bn bn = rsaNumber(*n), be = rsaNumber(*e), bd = rsaNumber(*d), biqmp = rsaNumber(*iqmp), bp = rsaNumber(*p),
               bq = rsaNumber(*q);
            Bn dmp1(BN_secure_new()), dmq1(BN_secure_new()), p1(BN_new()), q1(BN_new());
            BnCtx bnCtx(BN_CTX_secure_new());
            ParamBld build(OSSL_PARAM_BLD_new());
            bool ok = bn && be && bd && biqmp && bp && bq && dmp1 && dmq1 && p1 && q1 && bnCtx && build &&
                BN_sub(p1.get(), bp.get(), BN_value_one()) && BN_sub(q1.get(), bq.get(), BN_value_one()) &&
                BN_mod(dmp1.get(), bd.get(), p1.get(), bnCtx.get()) &&
                BN_mod(dmq1.get(), bd.get(), q1.get(), bnCtx.get()) &&
                OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, bn.get()) &&
                OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, be.get()) &&
                OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, bd.get()) &&
                OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, bp.get()) &&
                OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, bq.get()) &&
                OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get()) &&
                OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get()) &&
                OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, biqmp.get());
            Params params(ok ? OSSL_PARAM_BLD_to_param(build.get()) : nullptr);
            PkeyCtx ctx(params ? EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr) : nullptr);
            EVP_PKEY *made = nullptr;
            ok = ctx && EVP_PKEY_fromdata_init(ctx.get()) == 1 &&
                EVP_PKEY_fromdata(ctx.get(), &made, EVP_PKEY_KEYPAIR, params.get()) == 1;
            Pkey key(made);
            Bio bio(ok ? BIO_new(BIO_s_secmem()) : nullptr);
            if (bio && PEM_write_bio_PrivateKey(bio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1) {
                char *data = nullptr;
                const long size = BIO_get_mem_data(bio.get(), &data);
                if (size > 0) out.emplace(std::string_view(data, size_t(size)));
            }
        }
    }
    transport::wipeText(*plain);
    return out;
}

} // namespace rsa_pem

std::optional<std::string> openSshPlainSection(const OpenSshKeyFile &file, std::optional<std::string_view> passphrase)
{
    return rsa_pem::rsaPlainSection(file, passphrase);
}

std::optional<transport::SecretText> openSshRsaAsPem(std::string_view text, std::optional<std::string_view> passphrase)
{
    return rsa_pem::asPem(text, passphrase);
}

} // namespace zelvik::keys
