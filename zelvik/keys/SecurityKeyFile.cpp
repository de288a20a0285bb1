#include "zelvik/keys/SecurityKeyFile.h"

#include "zelvik/keys/OpenSshKeyFile.h"
#include "zelvik/keys/OpenSshRsa.h"
#include "zelvik/keys/SshBlob.h"
#include "zelvik/transport/SecretText.h"

namespace zelvik::keys {

namespace {

constexpr std::string_view kSkCurve = "nistp256";
constexpr size_t kSkEd25519Bytes = 32;
constexpr size_t kSkPointBytes = 65;

// The key fields after the type, as the public blob and the private section both begin.
void writeSkKeyFields(BlobWriter &out, const SecurityKeyParts &key)
{
    if (!key.ed25519) out.string(kSkCurve);
    out.string(key.publicKey);
    out.string(key.application);
}

// Reads those fields after the type; false when they are not of the type's form.
bool readSkKeyFields(BlobReader &in, SecurityKeyParts &key)
{
    if (!key.ed25519 && in.string() != std::optional<std::string_view>(kSkCurve)) return false;
    const auto point = in.string();
    const auto application = in.string();
    if (!point || !application) return false;
    if (point->size() != (key.ed25519 ? kSkEd25519Bytes : kSkPointBytes)) return false;
    if (!key.ed25519 && (*point)[0] != 0x04) return false;
    key.publicKey = std::string(*point);
    key.application = std::string(*application);
    return true;
}

std::optional<bool> skTypeIsEd25519(std::optional<std::string_view> type)
{
    if (type == std::optional<std::string_view>(kSkEd25519)) return true;
    if (type == std::optional<std::string_view>(kSkEcdsa)) return false;
    return std::nullopt;
}

} // namespace

std::string securityKeyBlob(const SecurityKeyParts &key)
{
    BlobWriter out;
    out.string(key.type());
    writeSkKeyFields(out, key);
    return out.bytes();
}

std::string securityKeyFileText(const SecurityKeyParts &key, std::string_view comment)
{
    BlobWriter fields;
    writeSkKeyFields(fields, key);
    fields.bytes().push_back(static_cast<char>(key.flags));
    fields.string(key.keyHandle);
    fields.string(""); // reserved
    return writeOpenSshKey({std::string(key.type()), securityKeyBlob(key), fields.bytes()}, std::nullopt, comment);
}

std::optional<SecurityKeyParts> readSecurityKeyBlob(std::string_view blob)
{
    BlobReader in(blob);
    SecurityKeyParts key;
    const std::optional<bool> ed25519 = skTypeIsEd25519(in.string());
    if (!ed25519) return std::nullopt;
    key.ed25519 = *ed25519;
    if (!readSkKeyFields(in, key) || !in.atEnd()) return std::nullopt;
    return key;
}

std::optional<SecurityKeyParts> readSecurityKeyFile(std::string_view text, std::optional<std::string_view> passphrase)
{
    const std::optional<OpenSshKeyFile> file = OpenSshKeyFile::read(text);
    if (!file) return std::nullopt;
    const std::optional<SecurityKeyParts> publicPart = readSecurityKeyBlob(file->publicBlob);
    if (!publicPart) return std::nullopt;
    std::optional<std::string> plain = openSshPlainSection(*file, passphrase);
    if (!plain) return std::nullopt;
    std::optional<SecurityKeyParts> out;
    {
        BlobReader in(*plain);
        const auto check1 = in.u32();
        const auto check2 = in.u32();
        SecurityKeyParts key;
        const std::optional<bool> ed25519 = skTypeIsEd25519(in.string());
        if (check1 && check1 == check2 && ed25519 == publicPart->ed25519) {
            key.ed25519 = *ed25519;
            const bool fields = readSkKeyFields(in, key);
            const auto flags = in.u8();
            const auto handle = in.string();
            const auto reserved = in.string();
            if (fields && flags && handle && reserved && !handle->empty() && key.publicKey == publicPart->publicKey &&
                key.application == publicPart->application) {
                key.flags = *flags;
                key.keyHandle = std::string(*handle);
                out = std::move(key);
            }
        }
    }
    transport::wipeText(*plain);
    return out;
}

} // namespace zelvik::keys
