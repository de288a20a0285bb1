#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zelvik::storage {
class SqliteDatabase;
}

namespace zelvik::vault {

// The tables of vault.db and its small named values.
//
// Entities are stored one row each: id, vault, record type and the sync bookkeeping (revision,
// the device that wrote it, when, whether it is a tombstone, the revision last synced) in the
// clear so that they can be listed and later synced; the content sealed with XChaCha20-Poly1305
// under the vault's entity key, with every clear column bound in as associated data, so that a
// row cannot be altered, moved to another vault or rolled to another revision unnoticed. A
// deleted entity leaves a tombstone whose sealed part is empty content, which still carries
// the tag over its columns.
class VaultSchema final {
public:
    static constexpr int kFormat = 1;
    // The refusal code of a file that is damaged or no vault at all.
    static constexpr const char *kDamaged = "local_database_damaged";

    static void create(storage::SqliteDatabase &db);
    // The SSH keys found to need no public key filled in, each by the nonce and tag of the box it
    // was found in (both already in the clear in its row): a row sealed anew no longer matches.
    // Files of this format made before it have no such table; it is made when first needed, and
    // builds that do not know it pass over it.
    static void ensureSettledKeys(storage::SqliteDatabase &db);
    // This device's plain marks under keys of the app's own (a received copy already added, by
    // its send id), apart from the device-only copies of the vault's items; made when first
    // needed, as the settled keys are.
    static void ensureDeviceMarks(storage::SqliteDatabase &db);
    // Throws VaultError when the file is not a vault of a format this build reads (with the code
    // kDamaged when it is no vault or a damaged one).
    static void check(storage::SqliteDatabase &db);

    static std::optional<std::vector<uint8_t>> meta(storage::SqliteDatabase &db, std::string_view name);
    static std::optional<std::string> metaText(storage::SqliteDatabase &db, std::string_view name);
    // The value, or a VaultError naming the vault as damaged when it is missing.
    static std::vector<uint8_t> requiredMeta(storage::SqliteDatabase &db, std::string_view name);
    static std::string requiredMetaText(storage::SqliteDatabase &db, std::string_view name);
    static void setMeta(storage::SqliteDatabase &db, std::string_view name, std::span<const uint8_t> value);
    static void setMetaText(storage::SqliteDatabase &db, std::string_view name, std::string_view value);
    static void removeMeta(storage::SqliteDatabase &db, std::string_view name);
};

} // namespace zelvik::vault
