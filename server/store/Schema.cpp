#include "server/store/Schema.h"

#include "server/store/EnrolSchema.h"
#include "server/store/SendSchema.h"
#include "server/store/SignOnSchema.h"
#include "server/store/StartOverSchema.h"
#include "server/store/TeamSchema.h"

#include <array>
#include <set>

namespace qvsync::store {

namespace {

// A migration number set aside for work that is not here yet.
constexpr const char *kReserved = nullptr;

// Binary values (keys, verifiers, sealed items) are base64 text, but sent copies, which are bytes
// ({blob}); times are milliseconds since the Unix epoch. Everything the server holds of a user's
// data is sealed by the client.
constexpr std::array kMigrations = {
    // 1: accounts, devices, sign-in, e-mail, limits, activity, vaults and their items.
    R"sql(
CREATE TABLE server_meta (name TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE accounts (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    state TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    auth_salt TEXT NOT NULL,
    auth_verifier TEXT NOT NULL,
    kdf_ops BIGINT NOT NULL,
    kdf_mem BIGINT NOT NULL,
    auth_version BIGINT NOT NULL,
    public_key TEXT NOT NULL,
    sealed_keyset TEXT NOT NULL,
    recovery_escrow TEXT,
    totp_sealed TEXT,
    deletion_at BIGINT
);
CREATE TABLE devices (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    token TEXT NOT NULL,
    name TEXT NOT NULL,
    kind BIGINT NOT NULL,
    created_at BIGINT NOT NULL,
    last_seen BIGINT NOT NULL,
    removed_at BIGINT,
    wipe_order TEXT,
    UNIQUE (account_id, token)
);
CREATE TABLE sessions (
    token_hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    device_id TEXT NOT NULL REFERENCES devices(id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_by_device ON sessions (device_id);
CREATE TABLE srp_challenges (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL,
    account_id TEXT,
    server_secret TEXT NOT NULL,
    server_public TEXT NOT NULL,
    client_public TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE TABLE email_codes (
    email TEXT NOT NULL,
    purpose TEXT NOT NULL,
    code_hash TEXT NOT NULL,
    expires_at BIGINT NOT NULL,
    failures BIGINT NOT NULL,
    PRIMARY KEY (email, purpose)
);
CREATE TABLE outbox (
    id {id},
    recipient TEXT NOT NULL,
    subject TEXT NOT NULL,
    body TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    sent_at BIGINT
);
CREATE TABLE rate_limits (name TEXT PRIMARY KEY, window_start BIGINT NOT NULL, hits BIGINT NOT NULL);
CREATE TABLE activity (
    id {id},
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    at BIGINT NOT NULL,
    event TEXT NOT NULL,
    device TEXT NOT NULL,
    method TEXT,
    detail TEXT,
    country TEXT,
    city TEXT,
    risk TEXT NOT NULL,
    signals TEXT NOT NULL,
    count BIGINT,
    provider TEXT
);
CREATE INDEX activity_by_account ON activity (account_id, at);
CREATE TABLE vaults (
    id TEXT PRIMARY KEY,
    kind TEXT NOT NULL,
    owner_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    team_id TEXT,
    sealed_name TEXT,
    created_at BIGINT NOT NULL,
    revision BIGINT NOT NULL
);
CREATE TABLE vault_members (
    vault_id TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    role TEXT NOT NULL,
    wrapped_key TEXT NOT NULL,
    key_version BIGINT NOT NULL,
    PRIMARY KEY (vault_id, account_id)
);
CREATE TABLE items (
    vault_id TEXT NOT NULL REFERENCES vaults(id) ON DELETE CASCADE,
    id TEXT NOT NULL,
    version BIGINT NOT NULL,
    revision BIGINT NOT NULL,
    sealed TEXT NOT NULL,
    deleted BIGINT NOT NULL,
    device_id TEXT NOT NULL,
    changed_at BIGINT NOT NULL,
    PRIMARY KEY (vault_id, id)
);
CREATE INDEX items_by_revision ON items (vault_id, revision);
)sql",
    // 2: two-factor authentication: the secret waiting for its first code, and the last step a
    // code was taken at, so that a code signs in once.
    R"sql(
CREATE TABLE totp_pending (
    account_id TEXT PRIMARY KEY REFERENCES accounts(id) ON DELETE CASCADE,
    secret_sealed TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
ALTER TABLE accounts ADD COLUMN totp_last_step BIGINT;
)sql",
    // 3: recovery with the kit: the challenges its proofs answer, each used once.
    R"sql(
CREATE TABLE recovery_challenges (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    expires_at BIGINT NOT NULL
);
)sql",
    // 4: start over and restore.
    kStartOverMigration,
    // 5: single sign-on, the web link, SMTP delivery of the outbox.
    kSignOnMigration,
    // 6: what a pull page holds beyond its vault's items and revision: the names of the devices
    // that made them, and the vault row itself (an id may come again after its vault went). A
    // change to either moves the epoch, which every server process reads with the vault's head
    // revision before it serves a page it made earlier.
    R"sql(
CREATE TABLE pull_epoch (id BIGINT PRIMARY KEY, epoch BIGINT NOT NULL);
INSERT INTO pull_epoch (id, epoch) VALUES (1, 0);
{pull_epoch_triggers}
)sql",
    // 7: the SRP ephemeral b is derived from the challenge's id under a key outside the database,
    // no longer stored; the challenges of before are dropped with it (they live 5 minutes). The
    // outbox's bodies that are not erased yet are found by their time.
    R"sql(
DELETE FROM srp_challenges;
ALTER TABLE srp_challenges DROP COLUMN server_secret;
CREATE INDEX outbox_unerased ON outbox (created_at) WHERE body <> '';
)sql",
    // 8: what every sign-in start purges goes by an index, so that a table grown by a flood of
    // starts costs no scan: expired challenges, and accounts whose deletion is due.
    R"sql(
CREATE INDEX srp_challenges_by_expiry ON srp_challenges (expires_at);
CREATE INDEX accounts_by_deletion ON accounts (deletion_at);
)sql",
    // 9: what the app sends of itself: feedback forms, kept without their sender's address, and
    // each device's version report.
    R"sql(
CREATE TABLE feedback (
    id {id},
    rating BIGINT,
    kind TEXT NOT NULL,
    message TEXT NOT NULL,
    email TEXT NOT NULL,
    app_version TEXT NOT NULL,
    app_build TEXT NOT NULL,
    platform TEXT NOT NULL,
    os_version TEXT NOT NULL,
    publish BIGINT NOT NULL,
    public_name TEXT NOT NULL,
    created_at BIGINT NOT NULL
);
ALTER TABLE devices ADD COLUMN app_version TEXT;
ALTER TABLE devices ADD COLUMN app_system TEXT;
ALTER TABLE devices ADD COLUMN reported_at BIGINT;
)sql",
    // 10: new devices' requests for the Secret Key.
    kEnrolMigration,
    // 11: signing a new device in from a signed-in one, and the account's switch for it.
    kDeviceSignInMigration,
    // 12: the apps' opt-in crash reports and daily usage pings, kept without any account, device
    // or address; a ping's id is one installation's for one day only.
    R"sql(
CREATE TABLE crash_reports (
    id {id},
    version TEXT NOT NULL,
    platform TEXT NOT NULL,
    os TEXT NOT NULL,
    machine TEXT NOT NULL,
    source TEXT NOT NULL,
    type TEXT NOT NULL,
    message TEXT NOT NULL,
    frames TEXT NOT NULL,
    steps TEXT NOT NULL,
    failed_at BIGINT NOT NULL,
    occurrences BIGINT NOT NULL,
    received_at BIGINT NOT NULL
);
CREATE TABLE usage_pings (
    day BIGINT NOT NULL,
    ping_id TEXT NOT NULL,
    platform TEXT NOT NULL,
    version TEXT NOT NULL,
    language TEXT NOT NULL,
    linked BIGINT NOT NULL,
    days_since BIGINT NOT NULL,
    PRIMARY KEY (day, ping_id)
);
)sql",
    // 13: teams, their invitations, signing keys and signed grants.
    kTeamMigration,
    // 14: handing a team over.
    kTeamTransferMigration,
    // 15: re-keying the vaults a member left.
    kTeamRekeyMigration,
    // 16: copies of vault items sent to a person, and the senders people blocked.
    kSendMigration,
    // 17: sent copies kept as bytes.
    kSendBytesMigration,
    // 18: what floods leave is pruned by an index: limits past their window, crash reports past
    // their keeping; an account's sign-ins are found by their event, not by walking its activity,
    // which keeps its newest 1,000 entries from here on.
    R"sql(
ALTER TABLE rate_limits ADD COLUMN expires_at BIGINT NOT NULL DEFAULT 0;
UPDATE rate_limits SET expires_at = window_start + 86400000;
CREATE INDEX rate_limits_by_expiry ON rate_limits (expires_at);
CREATE INDEX activity_by_event ON activity (account_id, event, at);
CREATE INDEX crash_reports_by_time ON crash_reports (received_at);
DELETE FROM activity WHERE id IN (SELECT id FROM (SELECT id, ROW_NUMBER() OVER (PARTITION BY account_id
    ORDER BY at DESC, id DESC) AS n FROM activity) AS ranked WHERE n > 1000);
)sql",
    // 19: feedback forms past their keeping are pruned by an index.
    R"sql(
CREATE INDEX feedback_by_time ON feedback (created_at);
)sql",
};

constexpr const char *kSqlitePullEpochTriggers = R"sql(
CREATE TRIGGER devices_renamed_pull_epoch AFTER UPDATE OF name ON devices WHEN OLD.name IS NOT NEW.name
BEGIN UPDATE pull_epoch SET epoch = epoch + 1; END;
CREATE TRIGGER devices_gone_pull_epoch AFTER DELETE ON devices
BEGIN UPDATE pull_epoch SET epoch = epoch + 1; END;
CREATE TRIGGER vaults_gone_pull_epoch AFTER DELETE ON vaults
BEGIN UPDATE pull_epoch SET epoch = epoch + 1; END;
)sql";

constexpr const char *kPostgresPullEpochTriggers = R"sql(
CREATE FUNCTION qv_pull_epoch_moves() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN UPDATE pull_epoch SET epoch = epoch + 1; RETURN NULL; END $$;
CREATE TRIGGER devices_renamed_pull_epoch AFTER UPDATE OF name ON devices FOR EACH ROW
WHEN (OLD.name IS DISTINCT FROM NEW.name) EXECUTE FUNCTION qv_pull_epoch_moves();
CREATE TRIGGER devices_gone_pull_epoch AFTER DELETE ON devices FOR EACH ROW EXECUTE FUNCTION qv_pull_epoch_moves();
CREATE TRIGGER vaults_gone_pull_epoch AFTER DELETE ON vaults FOR EACH ROW EXECUTE FUNCTION qv_pull_epoch_moves();
)sql";

} // namespace

int Schema::latestVersion() { return static_cast<int>(kMigrations.size()); }

std::string Schema::forDialect(std::string_view sql, Dialect dialect)
{
    const std::string_view id = dialect == Dialect::Postgres ? "BIGINT GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY"
                                                             : "INTEGER PRIMARY KEY";
    std::string out(sql);
    constexpr std::string_view triggers = "{pull_epoch_triggers}";
    if (const size_t at = out.find(triggers); at != std::string::npos)
        out.replace(at, triggers.size(),
                    dialect == Dialect::Postgres ? kPostgresPullEpochTriggers : kSqlitePullEpochTriggers);
    for (size_t at = out.find("{id}"); at != std::string::npos; at = out.find("{id}", at + id.size()))
        out.replace(at, 4, id);
    const std::string_view blob = dialect == Dialect::Postgres ? "BYTEA" : "BLOB";
    for (size_t at = out.find("{blob}"); at != std::string::npos; at = out.find("{blob}", at + blob.size()))
        out.replace(at, 6, blob);
    return out;
}

int Schema::migrate(Database &db)
{
    return inTransaction(
        db,
        [&] {
            db.script("CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY)");
            std::set<int64_t> applied;
            for (const auto &row : db.query("SELECT version FROM schema_migrations")) applied.insert(row.integer(0));
            const int current = applied.empty() ? 0 : static_cast<int>(*applied.rbegin());
            if (current > latestVersion())
                throw StoreError("the database has schema version " + std::to_string(current) +
                                 ", newer than this server's " + std::to_string(latestVersion()));
            // Each migration runs once, by its number: one numbered above a reserved number runs
            // before it, and the reserved one runs when it comes.
            for (int v = 1; v <= latestVersion(); ++v) {
                if (applied.count(v) || kMigrations[v - 1] == nullptr) continue;
                db.script(forDialect(kMigrations[v - 1], db.dialect()));
                db.execute("INSERT INTO schema_migrations (version) VALUES ($1)", {int64_t(v)});
            }
            return latestVersion();
        },
        true);
}

} // namespace qvsync::store
