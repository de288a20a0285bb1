#pragma once

namespace qvsync::store {

// Teams: the owner and members (one team an account), invitations mailed through the outbox, and
// each account's Ed25519 signing key beside its X25519 key. A grant in `vault_members` keeps who
// made it and their signature over the wrapped key, which the member checks; the server can read
// neither the vault keys nor the vaults' names, which clients seal.
inline constexpr const char *kTeamMigration = R"sql(
ALTER TABLE accounts ADD COLUMN signing_key TEXT;
CREATE TABLE teams (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    owner_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    require_two_factor BIGINT NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE TABLE team_members (
    team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
    account_id TEXT NOT NULL UNIQUE REFERENCES accounts(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    has_access BIGINT NOT NULL,
    joined_at BIGINT NOT NULL,
    PRIMARY KEY (team_id, account_id)
);
CREATE TABLE team_invites (
    id TEXT PRIMARY KEY,
    team_id TEXT NOT NULL REFERENCES teams(id) ON DELETE CASCADE,
    email TEXT NOT NULL,
    role TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    UNIQUE (team_id, email)
);
CREATE INDEX team_invites_by_email ON team_invites (email);
ALTER TABLE vault_members ADD COLUMN granted_by TEXT;
ALTER TABLE vault_members ADD COLUMN signature TEXT;
CREATE INDEX vaults_by_team ON vaults (team_id);
)sql";

} // namespace qvsync::store

namespace qvsync::store {

// A hand-over of a team's ownership waiting for its member's answer: the grants of every team
// vault that the owner sealed and signed for the new owner, applied when accepted; it lapses on
// the server's clock.
inline constexpr const char *kTeamTransferMigration = R"sql(
CREATE TABLE team_transfers (
    team_id TEXT PRIMARY KEY REFERENCES teams(id) ON DELETE CASCADE,
    from_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    to_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    grants TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL
);
)sql";

} // namespace qvsync::store

namespace qvsync::store {

// The vaults whose key someone who left still holds: the owner's next device re-keys them for
// those who stay, and the rows go with that rotation.
inline constexpr const char *kTeamRekeyMigration = R"sql(
CREATE TABLE vault_rekeys (
    vault_id TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
    account_id TEXT NOT NULL,
    left_at BIGINT NOT NULL,
    PRIMARY KEY (vault_id, account_id)
);
)sql";

} // namespace qvsync::store
