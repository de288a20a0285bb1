#pragma once

namespace qvsync::store {

// Starting an account over: what the account held before (its credentials, sealed as the client
// sent them, its personal vault, which keeps its sealed items, and its place in shared vaults) kept until the restore window
// ends, and the sessions that a start-over or a restore put out of use, kept to tell their
// devices why.
inline constexpr const char *kStartOverMigration = R"sql(
CREATE TABLE start_overs (
    account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    started_at BIGINT NOT NULL,
    restore_until BIGINT NOT NULL,
    purged BIGINT NOT NULL,
    auth_salt TEXT,
    auth_verifier TEXT,
    kdf_ops BIGINT,
    kdf_mem BIGINT,
    public_key TEXT,
    sealed_keyset TEXT,
    recovery_escrow TEXT,
    vault_id TEXT,
    wrapped_key TEXT,
    key_version BIGINT,
    new_vault_id TEXT NOT NULL
);
CREATE INDEX start_overs_by_window ON start_overs (purged, restore_until);
CREATE TABLE start_over_members (
    account_id TEXT NOT NULL REFERENCES start_overs(account_id) ON DELETE CASCADE,
    vault_id TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    wrapped_key TEXT NOT NULL,
    key_version BIGINT NOT NULL,
    PRIMARY KEY (account_id, vault_id)
);
CREATE TABLE superseded_sessions (
    token_hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    device_id TEXT NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL,
    reason TEXT NOT NULL
);
CREATE INDEX superseded_sessions_by_account ON superseded_sessions (account_id);
)sql";

} // namespace qvsync::store
