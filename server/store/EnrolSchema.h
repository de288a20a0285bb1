#pragma once

namespace qvsync::store {

// Requests of new devices for the account's Secret Key: the new device's public key and what the
// approving device offered. The server keeps only public values and the Secret Key sealed to the
// new device's key, which it cannot open; a request goes once it is confirmed, cancelled or
// expired.
inline constexpr const char *kEnrolMigration = R"sql(
CREATE TABLE enrol_requests (
    id TEXT PRIMARY KEY,
    secret_hash TEXT NOT NULL,
    email TEXT NOT NULL,
    account_id TEXT REFERENCES accounts(id) ON DELETE CASCADE,
    device_name TEXT NOT NULL,
    device_kind BIGINT NOT NULL,
    public_key TEXT NOT NULL,
    client_address TEXT NOT NULL,
    city TEXT,
    country TEXT,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL,
    status TEXT NOT NULL,
    approver_device TEXT,
    offer_key TEXT,
    offer_commitment TEXT,
    new_nonce TEXT,
    offer_nonce TEXT,
    tries_left BIGINT NOT NULL,
    sealed TEXT
);
CREATE INDEX enrol_requests_by_account ON enrol_requests (account_id, expires_at);
CREATE INDEX enrol_requests_by_expiry ON enrol_requests (expires_at);
)sql";

} // namespace qvsync::store

namespace qvsync::store {

// Signing a new device in from a device that is signed in: the new device's public key and the
// binding its typed code is made of, the account that answered, and what the approving device
// sealed to the new device's key (the keyset, the Secret Key and a one-use grant, whose hash
// alone is kept). The account's switch that allows it.
inline constexpr const char *kDeviceSignInMigration = R"sql(
CREATE TABLE device_sign_ins (
    id TEXT PRIMARY KEY,
    secret_hash TEXT NOT NULL,
    lookup_hash TEXT NOT NULL UNIQUE,
    device_token TEXT NOT NULL,
    device_name TEXT NOT NULL,
    device_kind BIGINT NOT NULL,
    public_key TEXT NOT NULL,
    binding TEXT NOT NULL,
    client_address TEXT NOT NULL,
    city TEXT,
    country TEXT,
    created_at BIGINT NOT NULL,
    expires_at BIGINT NOT NULL,
    qr_nonce TEXT NOT NULL,
    qr_renewed_at BIGINT NOT NULL,
    status TEXT NOT NULL,
    account_id TEXT REFERENCES accounts(id) ON DELETE CASCADE,
    approver_device TEXT,
    sealed TEXT,
    grant_hash TEXT
);
CREATE INDEX device_sign_ins_by_expiry ON device_sign_ins (expires_at);
ALTER TABLE accounts ADD COLUMN device_sign_in BIGINT NOT NULL DEFAULT 0;
)sql";

} // namespace qvsync::store
