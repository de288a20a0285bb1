#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace zelvik::vault {

// The Secret Key of this device's vault as the system keyring keeps it (Secret Service through
// libsecret), one item per keychain scope, beside the local key. Only canonical Secret Keys
// are written. Without a keyring every call fails clearly; the key is kept nowhere else.
class KeychainSecretKey final {
public:
    explicit KeychainSecretKey(std::string scope);

    // The store of this process's keychain scope (from the environment).
    static KeychainSecretKey &shared();

    std::optional<std::string> read();
    // Keeps `secretKey` in its canonical form; throws VaultError "secret_key_invalid" for text
    // that is no Secret Key.
    void write(const std::string &secretKey);
    // Deletes the item (absent is fine).
    void remove();

private:
    std::string _scope;
    std::mutex _mutex;
};

} // namespace zelvik::vault
