#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zelvik::vault {

// This device's local key: 32 random bytes kept in the system keyring through the Secret
// Service (libsecret), one item per keychain scope. Callers never hold the key itself: they hold
// a reference (bytes naming the scope and the key's id) and resolve it here when they need the
// key. With no keyring the store fails clearly; the key is never kept anywhere else.
class LocalKeyStore final {
public:
    static constexpr size_t kKeySize = 32;

    explicit LocalKeyStore(std::string scope);

    // The reference to the local key, creating the key when the keyring holds none yet.
    std::vector<uint8_t> reference();
    // The key a reference names. Fails when the keyring is missing or holds another key now.
    crypto::SecureBytes resolve(std::span<const uint8_t> reference);
    // Deletes this scope's key from the keyring (absent is fine).
    void remove();

    const std::string &scope() const { return _scope; }

    // The store of this process's scope (from the environment), made on first use.
    static LocalKeyStore &shared();

private:
    struct Item {
        std::vector<uint8_t> id;
        crypto::SecureBytes key;
    };
    std::optional<Item> lookup();
    Item create();
    std::vector<uint8_t> referenceOf(std::span<const uint8_t> id) const;

    std::string _scope;
    std::mutex _mutex;
    std::optional<Item> _cached;
};

} // namespace zelvik::vault
