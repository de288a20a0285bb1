#include "zelvik/keys/OpenSshKeyFile.h"
#include "zelvik/keys/LibsshHandles.h"

#include "zelvik/keys/BcryptPbkdf.h"
#include "zelvik/keys/SshBlob.h"
#include "zelvik/transport/SecretText.h"
#include "zelvik/transport/ssh/Base64.h"

#include <openssl/evp.h>
#include <sodium.h>

#include <array>
#include <memory>
#include <stdexcept>

namespace zelvik::keys {

namespace {

constexpr std::string_view kBegin = "-----BEGIN OPENSSH PRIVATE KEY-----";
constexpr std::string_view kEnd = "-----END OPENSSH PRIVATE KEY-----";
// The magic text ends with its NUL byte.
constexpr std::string_view kMagic{"openssh-key-v1\0", 15};
constexpr std::string_view kCipher = "aes256-ctr";
constexpr unsigned kRounds = 16;
constexpr size_t kSaltBytes = 16;
constexpr size_t kKeyBytes = 32;
constexpr size_t kIvBytes = 16;
constexpr size_t kLineWidth = 70;

struct CipherFree {
    void operator()(EVP_CIPHER_CTX *ctx) const { EVP_CIPHER_CTX_free(ctx); }
};

} // namespace

std::optional<OpenSshKeyFile> OpenSshKeyFile::read(std::string_view text)
{
    const size_t begin = text.find(kBegin);
    if (begin == std::string_view::npos) return std::nullopt;
    const size_t bodyAt = begin + kBegin.size();
    const size_t end = text.find(kEnd, bodyAt);
    if (end == std::string_view::npos) return std::nullopt;
    std::string base64;
    for (char c : text.substr(bodyAt, end - bodyAt))
        if (c != '\n' && c != '\r' && c != ' ' && c != '\t') base64.push_back(c);
    std::optional<std::string> bytes = ssh::Base64::decode(base64);
    if (!bytes || !std::string_view(*bytes).starts_with(kMagic)) return std::nullopt;
    BlobReader r(std::string_view(*bytes).substr(kMagic.size()));
    OpenSshKeyFile file;
    const auto cipher = r.string();
    const auto kdf = r.string();
    const auto kdfOptions = r.string();
    const auto count = r.u32();
    const auto publicBlob = r.string();
    const auto privateBlock = r.string();
    if (!privateBlock || *count != 1 || !r.atEnd()) {
        transport::wipeText(*bytes);
        return std::nullopt;
    }
    file.cipher = *cipher;
    file.kdf = *kdf;
    file.publicBlob = *publicBlob;
    file.privateBlock = *privateBlock;
    const std::string kdfSettings(*kdfOptions);
    transport::wipeText(*bytes);
    const bool none = file.cipher == "none" && file.kdf == "none" && kdfSettings.empty();
    if (!none) {
        BlobReader options(kdfSettings);
        const auto salt = options.string();
        const auto rounds = options.u32();
        if (file.kdf != "bcrypt" || file.cipher == "none" || !rounds || !options.atEnd()) return std::nullopt;
        file.salt = *salt;
        file.rounds = *rounds;
    }
    // The public blob must name its type.
    BlobReader pub(file.publicBlob);
    const auto type = pub.string();
    if (!type || type->empty()) return std::nullopt;
    return file;
}

std::string writeOpenSshKey(const PrivateKeyParts &parts, const std::optional<std::string> &passphrase,
                            std::string_view comment)
{
    const bool encrypt = passphrase && !passphrase->empty();
    const size_t block = encrypt ? 16 : 8;

    BlobWriter secret;
    uint32_t check = 0;
    randombytes_buf(&check, sizeof check);
    secret.u32(check);
    secret.u32(check);
    secret.string(parts.type);
    secret.raw(parts.privateFields);
    secret.string(comment);
    for (uint8_t pad = 1; secret.bytes().size() % block != 0; ++pad) secret.bytes().push_back(static_cast<char>(pad));

    BlobWriter file;
    file.raw(kMagic);
    if (encrypt) {
        std::array<uint8_t, kSaltBytes> salt{};
        randombytes_buf(salt.data(), salt.size());
        std::array<uint8_t, kKeyBytes + kIvBytes> keyIv{};
        if (!bcryptPbkdf(*passphrase, salt, kRounds, keyIv))
            throw std::runtime_error("Could not derive the key's encryption key");
        std::unique_ptr<EVP_CIPHER_CTX, CipherFree> ctx(EVP_CIPHER_CTX_new());
        std::string sealed(secret.bytes().size(), '\0');
        int written = 0;
        const bool ok = ctx &&
            EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_ctr(), nullptr, keyIv.data(), keyIv.data() + kKeyBytes) == 1 &&
            EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char *>(sealed.data()), &written,
                              reinterpret_cast<const unsigned char *>(secret.bytes().data()),
                              static_cast<int>(secret.bytes().size())) == 1 &&
            static_cast<size_t>(written) == sealed.size();
        sodium_memzero(keyIv.data(), keyIv.size());
        transport::wipeText(secret.bytes());
        if (!ok) throw std::runtime_error("Could not encrypt the key");
        BlobWriter options;
        options.string({reinterpret_cast<const char *>(salt.data()), salt.size()});
        options.u32(kRounds);
        file.string(kCipher);
        file.string("bcrypt");
        file.string(options.bytes());
        file.u32(1);
        file.string(parts.publicBlob);
        file.string(sealed);
    } else {
        file.string("none");
        file.string("none");
        file.string("");
        file.u32(1);
        file.string(parts.publicBlob);
        file.string(secret.bytes());
        transport::wipeText(secret.bytes());
    }
    std::string base64 = ssh::Base64::encode(file.bytes());
    transport::wipeText(file.bytes());
    std::string out;
    out.reserve(base64.size() + base64.size() / kLineWidth + kBegin.size() + kEnd.size() + 4);
    out.append(kBegin).push_back('\n');
    for (size_t at = 0; at < base64.size(); at += kLineWidth) out.append(base64, at, kLineWidth).push_back('\n');
    out.append(kEnd).push_back('\n');
    transport::wipeText(base64);
    return out;
}

} // namespace zelvik::keys
