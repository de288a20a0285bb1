#include "zelvik/transport/ssh/KeyRounds.h"

#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/ssh/Base64.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>
#include <optional>
#include <string>

namespace zelvik::ssh {

namespace {

constexpr std::string_view kBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END OPENSSH PRIVATE KEY-----";
// The magic text ends with its NUL byte (OpenSSH's PROTOCOL.key).
constexpr std::string_view kMagic{"openssh-key-v1\0", 15};

// Reads SSH wire strings and numbers (RFC 4251 section 5) from the front of `rest`.
struct Reader {
    std::string_view rest;

    std::optional<uint32_t> u32()
    {
        if (rest.size() < 4) return std::nullopt;
        uint32_t n = 0;
        for (int i = 0; i < 4; ++i) n = (n << 8) | static_cast<unsigned char>(rest[static_cast<size_t>(i)]);
        rest.remove_prefix(4);
        return n;
    }
    std::optional<std::string_view> string()
    {
        const std::optional<uint32_t> size = u32();
        if (!size || *size > rest.size()) return std::nullopt;
        const std::string_view out = rest.substr(0, *size);
        rest.remove_prefix(*size);
        return out;
    }
};

constexpr std::string_view kPkcs8Begin = "-----BEGIN ENCRYPTED PRIVATE KEY-----";

// The iteration count the PKCS#8 envelope's algorithm asks for; none when it names none (scrypt
// and unknown schemes: OpenSSL bounds scrypt's memory itself).
std::optional<long> pkcs8Iterations(const X509_ALGOR &algorithm)
{
    const int nid = OBJ_obj2nid(algorithm.algorithm);
    if (!algorithm.parameter || algorithm.parameter->type != V_ASN1_SEQUENCE) return std::nullopt;
    if (nid == NID_pbes2) {
        std::unique_ptr<PBE2PARAM, decltype(&PBE2PARAM_free)> pbe2(
            static_cast<PBE2PARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBE2PARAM), algorithm.parameter)),
            PBE2PARAM_free);
        if (!pbe2 || !pbe2->keyfunc || OBJ_obj2nid(pbe2->keyfunc->algorithm) != NID_id_pbkdf2 ||
            !pbe2->keyfunc->parameter || pbe2->keyfunc->parameter->type != V_ASN1_SEQUENCE)
            return std::nullopt;
        std::unique_ptr<PBKDF2PARAM, decltype(&PBKDF2PARAM_free)> kdf(
            static_cast<PBKDF2PARAM *>(
                ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBKDF2PARAM), pbe2->keyfunc->parameter)),
            PBKDF2PARAM_free);
        if (!kdf || !kdf->iter) return std::nullopt;
        return ASN1_INTEGER_get(kdf->iter);
    }
    std::unique_ptr<PBEPARAM, decltype(&PBEPARAM_free)> pbe(
        static_cast<PBEPARAM *>(ASN1_TYPE_unpack_sequence(ASN1_ITEM_rptr(PBEPARAM), algorithm.parameter)),
        PBEPARAM_free);
    if (!pbe || !pbe->iter) return std::nullopt;
    return ASN1_INTEGER_get(pbe->iter);
}

// Reads only the envelope's parameters: nothing is decrypted.
bool pkcs8AsksTooMany(std::string_view text)
{
    const size_t begin = text.find(kPkcs8Begin);
    if (begin == std::string_view::npos) return false;
    const std::string_view from = text.substr(begin);
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(from.data(), static_cast<int>(from.size())),
                                                  BIO_free);
    if (!bio) return false;
    std::unique_ptr<X509_SIG, decltype(&X509_SIG_free)> sig(PEM_read_bio_PKCS8(bio.get(), nullptr, nullptr, nullptr),
                                                            X509_SIG_free);
    if (!sig) {
        ERR_clear_error(); // not a PKCS#8 envelope after all: nothing of it may reach the next reader
        return false;
    }
    const X509_ALGOR *algorithm = nullptr;
    X509_SIG_get0(sig.get(), &algorithm, nullptr);
    if (!algorithm) return false;
    const std::optional<long> iterations = pkcs8Iterations(*algorithm);
    // ASN1_INTEGER_get answers -1 for a count it cannot hold in a long.
    return iterations && (*iterations < 0 || *iterations > kMaxKeyIterations);
}

} // namespace

bool asksTooManyRounds(std::string_view text)
{
    if (pkcs8AsksTooMany(text)) return true;
    const size_t begin = text.find(kBegin);
    if (begin == std::string_view::npos) return false;
    const size_t bodyAt = begin + kBegin.size();
    const size_t end = text.find(kEnd, bodyAt);
    if (end == std::string_view::npos) return false;
    std::string base64;
    for (char c : text.substr(bodyAt, end - bodyAt))
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') base64.push_back(c);
    std::optional<std::string> bytes = Base64::decode(base64);
    transport::wipeText(base64);
    if (!bytes) return false;
    bool tooMany = false;
    if (std::string_view(*bytes).starts_with(kMagic)) {
        Reader header{std::string_view(*bytes).substr(kMagic.size())};
        const auto cipher = header.string();
        const auto kdf = header.string();
        const auto options = header.string();
        if (cipher && *cipher != "none" && kdf && *kdf == "bcrypt" && options) {
            Reader settings{*options};
            const auto salt = settings.string();
            const auto rounds = settings.u32();
            tooMany = salt && rounds && *rounds > kMaxKeyRounds;
        }
    }
    transport::wipeText(*bytes);
    return tooMany;
}

} // namespace zelvik::ssh
