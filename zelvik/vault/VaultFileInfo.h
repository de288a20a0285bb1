#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace zelvik::vault {

// What a vault file tells without being unlocked: the clear bookkeeping beside the sealed
// entities (whether an account owns it, when it was made and last used, how many live servers
// and entities it holds). Nothing sealed is read.
struct VaultFileInfo {
    std::optional<std::string> account;
    int64_t created = 0;
    int64_t lastUsed = 0;
    uint64_t servers = 0;
    uint64_t entities = 0;

    // Throws VaultError when the file is missing or not a vault.
    static VaultFileInfo read(const std::filesystem::path &path);
};

} // namespace zelvik::vault
