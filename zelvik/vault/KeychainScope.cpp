#include "zelvik/vault/KeychainScope.h"

#include "zelvik/vault/VaultError.h"

#include <cstdlib>

namespace zelvik::vault {

std::string KeychainScope::fromEnvironment()
{
    const char *value = std::getenv(std::string(kVariable).c_str());
    return value ? checked(value) : std::string();
}

std::string KeychainScope::checked(std::string_view scope)
{
    const std::string name(kVariable);
    if (scope.size() > kMaxLength)
        throw VaultError("the keychain scope in " + name + " is longer than " + std::to_string(kMaxLength) + " bytes");
    if (scope.find('/') != std::string_view::npos || scope.find("..") != std::string_view::npos)
        throw VaultError("the keychain scope in " + name + " may not hold \"/\" or \"..\"");
    for (const char c : scope) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            throw VaultError("the keychain scope in " + name + " holds a control character");
    }
    return std::string(scope);
}

} // namespace zelvik::vault
