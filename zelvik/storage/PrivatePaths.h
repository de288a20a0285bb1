#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace zelvik::storage {

// Files and folders of the core that nobody but the owner may read. They are created with
// owner-only modes from the start (0700 folders, 0600 files) rather than tightened afterwards,
// so there is no moment in which another user could open them.
class PrivatePaths final {
public:
    // Creates the folder and any missing parents, each with mode 0700. Existing folders are
    // left as they are.
    static void ensureFolder(const std::filesystem::path &folder);
    // Creates an empty file with mode 0600; false when something exists at the path already.
    static bool createEmptyFile(const std::filesystem::path &file);
    // Replaces the file's content atomically: a new 0600 file beside it, synced, renamed over it.
    // The folder is synced after the rename, so the new content is there after a power cut.
    static void writeFileAtomically(const std::filesystem::path &file, std::span<const uint8_t> bytes);
    // Syncs a folder's entries after a file in it was created, renamed or removed (`changed`
    // names it in the failure).
    static void syncFolder(const std::filesystem::path &folder, const std::filesystem::path &changed);
};

} // namespace zelvik::storage
