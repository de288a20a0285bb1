#include "zelvik/vault/VaultFolder.h"

#include "zelvik/vault/VaultError.h"

#include <cstdlib>

namespace zelvik::vault {

namespace {

std::optional<std::filesystem::path> variable(const char *name)
{
    const char *value = std::getenv(name);
    if (!value || !*value) return std::nullopt;
    std::filesystem::path path(value);
    if (!path.is_absolute()) return std::nullopt;
    return path.lexically_normal();
}

} // namespace

VaultFolder &VaultFolder::shared()
{
    static VaultFolder folder;
    return folder;
}

std::filesystem::path VaultFolder::vaultPath(const std::string &text)
{
    if (text.empty()) throw VaultError("no vault path was given");
    if (text.find('\0') != std::string::npos) throw VaultError("the vault path holds a NUL character");
    const std::filesystem::path path(text);
    if (!path.is_absolute()) throw VaultError("the vault path \"" + text + "\" is not an absolute path");
    for (const auto &part : path) {
        if (part == "." || part == "..") throw VaultError("the vault path \"" + text + "\" holds \".\" or \"..\"");
    }
    if (path.filename() != kVaultFile)
        throw VaultError("the vault path \"" + text + "\" does not name a " + std::string(kVaultFile) + " file");
    std::lock_guard lock(_mutex);
    _taught = path.parent_path();
    return path;
}

std::optional<std::filesystem::path> VaultFolder::folder() const
{
    {
        std::lock_guard lock(_mutex);
        if (_taught) return _taught;
    }
    return fromEnvironment();
}

std::optional<std::filesystem::path> VaultFolder::fromEnvironment()
{
    if (auto named = variable(std::string(kVariable).c_str())) return named;
    if (auto data = variable("XDG_DATA_HOME")) return *data / "Quorvane";
    if (auto home = variable("HOME")) return *home / ".local" / "share" / "Quorvane";
    return std::nullopt;
}

} // namespace zelvik::vault
