#include "zelvik/vault/VaultFileInfo.h"

#include "zelvik/storage/SqliteDatabase.h"
#include "zelvik/storage/SqliteStatement.h"
#include "zelvik/vault/VaultError.h"
#include "zelvik/vault/VaultSchema.h"

namespace zelvik::vault {

namespace {

int64_t number(storage::SqliteDatabase &db, std::string_view name)
{
    const auto text = VaultSchema::metaText(db, name);
    if (!text) return 0;
    try {
        return std::stoll(*text);
    } catch (...) {
        return 0;
    }
}

uint64_t count(storage::SqliteDatabase &db, const char *sql)
{
    storage::SqliteStatement st(db.handle(), sql);
    return st.step() ? uint64_t(st.columnInt(0)) : 0;
}

} // namespace

VaultFileInfo VaultFileInfo::read(const std::filesystem::path &path)
{
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) throw VaultError("there is no vault at " + path.string());
    storage::SqliteDatabase db(path, storage::SqliteDatabase::Mode::OpenExisting);
    VaultSchema::check(db);
    VaultFileInfo info;
    info.account = VaultSchema::metaText(db, "account");
    info.created = number(db, "created_ms");
    info.lastUsed = number(db, "last_used_ms");
    info.servers = count(db, "SELECT COUNT(*) FROM entities WHERE deleted = 0 AND record_type = 'host'");
    info.entities = count(db, "SELECT COUNT(*) FROM entities WHERE deleted = 0");
    return info;
}

} // namespace zelvik::vault
