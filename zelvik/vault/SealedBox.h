#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::vault {

class LocalKeyStore;

// Sealing for the core's local stores (command history, file history, recordings, the
// assistant's cache): each store gets its own key, derived from this device's local key and the
// store's name, and every sealed item is bound to a label (its file name or record key) so that
// items cannot be swapped between places unnoticed.
class SealedBox final {
public:
    SealedBox(const crypto::SecureBytes &localKey, std::string_view storeName);
    // Resolves a local key reference (from `vault.keychainLocalKeyRef`) through the keyring.
    static SealedBox fromReference(LocalKeyStore &keys, std::span<const uint8_t> reference, std::string_view storeName);

    std::vector<uint8_t> seal(std::span<const uint8_t> plain, std::string_view label) const;
    std::vector<uint8_t> seal(std::string_view plain, std::string_view label) const;
    // Throws VaultError when the bytes were altered or sealed under another key or label.
    std::string open(std::span<const uint8_t> sealed, std::string_view label) const;

    // An owner-only file written atomically, its label its file name.
    void writeFile(const std::filesystem::path &file, std::string_view plain) const;
    // None when the file does not exist.
    std::optional<std::string> readFile(const std::filesystem::path &file) const;

private:
    std::string associatedData(std::string_view label) const;

    std::string _storeName;
    crypto::SecureBytes _key;
};

} // namespace zelvik::vault
