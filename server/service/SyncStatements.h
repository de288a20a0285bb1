#pragma once

#include <string>
#include <vector>

// The statements every pull and push runs, in one place so that each store connection can ready
// them as it opens (`store::Pool::prepareOnOpen`): the text run must be the text readied.
namespace qvsync::statements {

inline const std::string kItemColumns = "i.id, i.version, i.revision, i.sealed, i.deleted, d.name, i.changed_at "
                                        "FROM items i LEFT JOIN devices d ON d.id = i.device_id ";

// The caller's session, checked on every request.
inline const std::string kSession = "SELECT s.account_id, s.device_id, a.email, a.state FROM sessions s "
                                    "JOIN devices d ON d.id = s.device_id JOIN accounts a ON a.id = s.account_id "
                                    "WHERE s.token_hash = $1 AND s.expires_at > $2 AND d.removed_at IS NULL";
// The session with the caller's role in a vault, its head and the pull epoch: a pull's first read.
inline const std::string kSessionAtVault =
    "SELECT s.account_id, s.device_id, a.email, a.state, m.role, v.revision, e.epoch "
    "FROM sessions s JOIN devices d ON d.id = s.device_id JOIN accounts a ON a.id = s.account_id "
    "LEFT JOIN vault_members m ON m.vault_id = $3 AND m.account_id = s.account_id "
    "LEFT JOIN vaults v ON v.id = m.vault_id LEFT JOIN pull_epoch e ON e.id = 1 "
    "WHERE s.token_hash = $1 AND s.expires_at > $2 AND d.removed_at IS NULL";

// Pulls.
inline const std::string kPageItems = "SELECT " + kItemColumns +
    "WHERE i.vault_id = $1 AND i.revision > $2 AND i.revision <= $4 ORDER BY i.revision LIMIT $3";
inline const std::string kItemsAfter = "SELECT " + kItemColumns +
    "WHERE i.vault_id = $1 AND i.revision > $2 ORDER BY i.revision";
inline const std::string kCountInRange = "SELECT COUNT(*) FROM items WHERE vault_id = $1 AND revision > $2 "
                                         "AND revision <= $3";
inline const std::string kRevisionsInRange = "SELECT revision FROM items WHERE vault_id = $1 AND revision > $2 "
                                             "AND revision <= $3 ORDER BY revision";

// Pushes.
inline const std::string kRole = "SELECT role FROM vault_members WHERE vault_id = $1 AND account_id = $2";
inline const std::string kReserveRevisions =
    "UPDATE vaults SET revision = revision + $2 WHERE id = $1 RETURNING revision";
inline const std::string kGiveBackRevisions = "UPDATE vaults SET revision = $2 WHERE id = $1";
inline const std::string kInsertItem =
    "INSERT INTO items (vault_id, id, version, revision, sealed, deleted, device_id, "
    "changed_at) VALUES ($1, $2, 1, $3, $4, $5, $6, $7) ON CONFLICT DO NOTHING";
inline const std::string kUpdateItem =
    "UPDATE items SET version = version + 1, revision = $3, sealed = $4, deleted = $5, "
    "device_id = $6, changed_at = $7 WHERE vault_id = $1 AND id = $2 AND version = $8";
inline const std::string kItem = "SELECT " + kItemColumns + "WHERE i.vault_id = $1 AND i.id = $2";

inline std::vector<std::string> syncStatements()
{
    return {kSession, kSessionAtVault,   kPageItems,         kItemsAfter, kCountInRange, kRevisionsInRange,
            kRole,    kReserveRevisions, kGiveBackRevisions, kInsertItem, kUpdateItem,   kItem};
}

} // namespace qvsync::statements
