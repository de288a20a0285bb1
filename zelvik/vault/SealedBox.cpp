#include "zelvik/vault/SealedBox.h"

#include "zelvik/crypto/Sodium.h"
#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/vault/LocalKeyStore.h"
#include "zelvik/vault/VaultError.h"

#include <fstream>
#include <iterator>

namespace zelvik::vault {

SealedBox::SealedBox(const crypto::SecureBytes &localKey, std::string_view storeName) : _storeName(storeName)
{
    if (localKey.size() != crypto::Sodium::kKeySize) throw VaultError("the local key has the wrong size");
    _key = crypto::Sodium::keyedHash(localKey, crypto::Sodium::asBytes("zelvik-sealed-store-1|" + _storeName));
}

SealedBox SealedBox::fromReference(LocalKeyStore &keys, std::span<const uint8_t> reference, std::string_view storeName)
{
    return SealedBox(keys.resolve(reference), storeName);
}

std::vector<uint8_t> SealedBox::seal(std::span<const uint8_t> plain, std::string_view label) const
{
    return crypto::Sodium::seal(plain, crypto::Sodium::asBytes(associatedData(label)), _key);
}

std::vector<uint8_t> SealedBox::seal(std::string_view plain, std::string_view label) const
{
    return seal(crypto::Sodium::asBytes(plain), label);
}

std::string SealedBox::open(std::span<const uint8_t> sealed, std::string_view label) const
{
    std::string plain;
    if (!crypto::Sodium::open(sealed, crypto::Sodium::asBytes(associatedData(label)), _key, plain))
        throw VaultError("the sealed " + _storeName + " item \"" + std::string(label) +
                         "\" is damaged or was sealed with another local key");
    return plain;
}

void SealedBox::writeFile(const std::filesystem::path &file, std::string_view plain) const
{
    storage::PrivatePaths::writeFileAtomically(file, seal(plain, file.filename().string()));
}

std::optional<std::string> SealedBox::readFile(const std::filesystem::path &file) const
{
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::error_code ec;
        if (!std::filesystem::exists(file, ec)) return std::nullopt;
        throw VaultError("cannot read " + file.string());
    }
    const std::vector<uint8_t> sealed((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return open(sealed, file.filename().string());
}

std::string SealedBox::associatedData(std::string_view label) const
{
    return "zelvik-sealed-1|" + _storeName + "|" + std::string(label);
}

} // namespace zelvik::vault
