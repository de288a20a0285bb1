#pragma once

#include <string>
#include <string_view>

namespace zelvik::vault {

// The keychain scope keeps the keyring items of a test or development copy apart from those of
// the installed app. It comes from the environment (QUORVANE_KEYCHAIN_SCOPE) and is only ever a
// label: a text holding "/" or ".." is refused outright, so that no scope can name a path.
class KeychainScope final {
public:
    static constexpr std::string_view kVariable = "QUORVANE_KEYCHAIN_SCOPE";
    static constexpr size_t kMaxLength = 64;

    // The scope of this process: the variable's value, or empty when it is unset or empty.
    // Throws VaultError for a value that fails `checked`.
    static std::string fromEnvironment();

    // The scope itself when it is acceptable; throws VaultError otherwise.
    static std::string checked(std::string_view scope);
};

} // namespace zelvik::vault
