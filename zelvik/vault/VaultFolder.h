#pragma once

#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace zelvik::vault {

// This device's application-support folder as the vault operations know it. Operations that
// carry the vault's path ("<folder>/vault.db") teach it; until one has, it comes from
// QUORVANE_APP_SUPPORT, else $XDG_DATA_HOME/Quorvane, else ~/.local/share/Quorvane. Vault paths
// are checked here before any file is touched, so that no operation creates, moves or removes
// files anywhere but a vault.db named by a plain absolute path.
class VaultFolder final {
public:
    static constexpr std::string_view kVariable = "QUORVANE_APP_SUPPORT";
    static constexpr std::string_view kVaultFile = "vault.db";

    static VaultFolder &shared();

    // The path of a vault argument, checked; remembers its folder. Throws VaultError.
    std::filesystem::path vaultPath(const std::string &path);

    // The folder taught by the last vault path, else the one the environment names; none when
    // neither the environment nor the home folder names one.
    std::optional<std::filesystem::path> folder() const;

    static std::optional<std::filesystem::path> fromEnvironment();

private:
    mutable std::mutex _mutex;
    std::optional<std::filesystem::path> _taught;
};

} // namespace zelvik::vault
