#include "zelvik/vault/SealedStoreFile.h"

#include "zelvik/storage/PrivatePaths.h"
#include "zelvik/storage/SqliteDatabase.h"

namespace zelvik::vault {

std::unique_ptr<storage::SqliteDatabase> openSealedStoreFile(const std::filesystem::path &folder, const char *fileName,
                                                             const std::string &what,
                                                             const std::vector<std::string> &schema)
{
    if (!folder.is_absolute()) throw std::invalid_argument(what + " needs an absolute folder path");
    for (const auto &part : folder)
        if (part == "..") throw std::invalid_argument(what + "'s path may not hold \"..\"");
    storage::PrivatePaths::ensureFolder(folder);
    const std::filesystem::path file = folder / fileName;
    std::error_code ec;
    const bool exists = std::filesystem::exists(file, ec);
    try {
        auto db = std::make_unique<storage::SqliteDatabase>(
            file, exists ? storage::SqliteDatabase::Mode::OpenExisting : storage::SqliteDatabase::Mode::CreateNew);
        for (const std::string &statement : schema) db->exec(statement);
        return db;
    } catch (const std::exception &e) {
        throw std::runtime_error(what + " at " + file.string() + " cannot be used: " + e.what());
    }
}

} // namespace zelvik::vault
