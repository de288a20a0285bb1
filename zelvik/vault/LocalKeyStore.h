#pragma once

#include "zelvik/crypto/SecureBytes.h"

#include <cstdint>
#include <filesystem>
#include <functional>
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
//
// Every process of this user shares the keyring item, so the key is created under a lock on a
// file in the application-support folder: a second process that finds no key waits for the
// first and then finds its key instead of storing another one over it (which would leave the
// device-only values and sealed stores of the first unreadable).
class LocalKeyStore final {
public:
    static constexpr size_t kKeySize = 32;
    // The folder that holds the creation lock; none when no folder is known.
    using LockFolder = std::function<std::optional<std::filesystem::path>()>;

    explicit LocalKeyStore(std::string scope, LockFolder lockFolder = {});

    // The reference to the local key, creating the key when the keyring holds none yet.
    std::vector<uint8_t> reference();
    // The key a reference names. Fails when the keyring is missing or holds another key now.
    crypto::SecureBytes resolve(std::span<const uint8_t> reference);
    // Deletes this scope's key from the keyring (absent is fine).
    void remove();

    // A short text of this device kept in the keyring beside the local key under `purpose`
    // (never the key's own): a file on disk can be put back from an earlier copy, this item is
    // not put back with it. None when the keyring holds no such item.
    std::optional<std::string> readValue(const std::string &purpose);
    void writeValue(const std::string &purpose, const std::string &text);
    void removeValue(const std::string &purpose);

    const std::string &scope() const { return _scope; }

    // The store of this process's scope (from the environment), made on first use.
    static LocalKeyStore &shared();

private:
    struct Item {
        std::vector<uint8_t> id;
        crypto::SecureBytes key;
    };
    std::optional<Item> lookup();
    // Stores a new key in the keyring, replacing any there.
    void create();
    std::optional<std::filesystem::path> lockFile() const;
    std::vector<uint8_t> referenceOf(std::span<const uint8_t> id) const;

    std::string _scope;
    LockFolder _lockFolder;
    std::mutex _mutex;
    std::optional<Item> _cached;
};

} // namespace zelvik::vault
