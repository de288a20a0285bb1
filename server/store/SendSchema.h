#pragma once

namespace qvsync::store {

// Copies of vault items sent to a person by address. The server keeps who sent to whom, the
// copy sealed by the sender's device (to the recipient's key, or while it waits for the sender's
// check of that key, to the sender's own), the sender's note sealed to the sender, and the
// copy's state; it can read neither. A copy's bytes go once it is answered, withdrawn or expired.
// Blocks are per recipient and sender account.
inline constexpr const char *kSendMigration = R"sql(
CREATE TABLE sends (
    id TEXT PRIMARY KEY,
    sender_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    recipient_email TEXT NOT NULL,
    recipient_account TEXT REFERENCES accounts(id) ON DELETE SET NULL,
    recipient_key TEXT,
    status TEXT NOT NULL,
    held BIGINT NOT NULL,
    hidden BIGINT NOT NULL,
    sealed_copy TEXT,
    note TEXT,
    server_count BIGINT NOT NULL,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL,
    answered_at BIGINT,
    done_at BIGINT
);
CREATE INDEX sends_by_sender ON sends (sender_account, created_at);
CREATE INDEX sends_by_recipient ON sends (recipient_email, created_at);
CREATE INDEX sends_by_expiry ON sends (status, expires_at);
CREATE TABLE send_blocks (
    id TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    sender_account TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL,
    UNIQUE (account_id, sender_account)
);
)sql";

// A sent copy's sealed bytes as they are (a quarter smaller than base64, and neither encoded nor
// decoded on the way in or out); `sealed_copy` keeps the base64 of copies stored before.
inline constexpr const char *kSendBytesMigration = R"sql(
ALTER TABLE sends ADD COLUMN sealed_bytes {blob};
)sql";

} // namespace qvsync::store
