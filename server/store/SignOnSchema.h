#pragma once

namespace qvsync::store {

// Single sign-on (the server's round trip with the identity provider, the one-time codes it gives
// the app, the identities linked to accounts, the sign-up tokens), one-time tickets of the web
// link, and the delivery state of the outbox.
inline constexpr const char *kSignOnMigration = R"sql(
CREATE TABLE sso_flows (
    id TEXT PRIMARY KEY,
    provider TEXT NOT NULL,
    app_challenge TEXT NOT NULL,
    app_redirect TEXT NOT NULL,
    app_state TEXT NOT NULL,
    provider_verifier TEXT NOT NULL,
    nonce TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE TABLE sso_codes (
    code_hash TEXT PRIMARY KEY,
    app_challenge TEXT NOT NULL,
    provider TEXT NOT NULL,
    subject TEXT NOT NULL,
    email TEXT NOT NULL,
    email_verified BIGINT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE TABLE sso_identities (
    provider TEXT NOT NULL,
    subject TEXT NOT NULL,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    linked_at BIGINT NOT NULL,
    PRIMARY KEY (provider, subject)
);
CREATE TABLE sso_signups (
    token_hash TEXT PRIMARY KEY,
    provider TEXT NOT NULL,
    subject TEXT NOT NULL,
    email TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
CREATE TABLE web_tickets (
    ticket_hash TEXT PRIMARY KEY,
    account_id TEXT NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    path TEXT NOT NULL,
    expires_at BIGINT NOT NULL
);
ALTER TABLE outbox ADD COLUMN attempts BIGINT NOT NULL DEFAULT 0;
ALTER TABLE outbox ADD COLUMN next_try BIGINT NOT NULL DEFAULT 0;
ALTER TABLE outbox ADD COLUMN failure TEXT;
)sql";

} // namespace qvsync::store
