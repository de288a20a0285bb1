#pragma once

#include "core_api/accountcrypto/Bytes.h"
#include "server/service/Accounts.h"
#include "server/service/Clock.h"
#include "server/store/Database.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace qvsync {

// Recovering an account with its recovery kit. The server keeps the account's private key in an
// escrow sealed under the kit's recovery code, which it cannot open; a recovery needs a code
// mailed to the account's address and a signature that only the recovery code gives, on a
// challenge used once and over the new credentials. Then the password verifier, the keyset and
// the escrow are replaced (the account's Secret Key and kit change with them), the recovering
// device is signed in and the other devices stay signed in: they learn from the Secret Key check
// that the account's key changed. Codes, starts and failed proofs are limited in the store.
class Recovery {
public:
    Recovery(Accounts &accounts, Clock clock) : _accounts(accounts), _clock(clock) { }

    // The recovery paths: the answer, or none when `path` is not one of them.
    std::optional<nlohmann::json> route(store::Database &db, const std::string &method, const std::string &path,
                                        const std::string &body, const Caller &caller);

    nlohmann::json sendCode(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json start(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json finish(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json secretKeyCheck(store::Database &db, const Caller &caller);

    // The escrow a body carries at "recovery_escrow", checked for its layout; none when absent.
    static std::optional<Bytes> escrowOf(const nlohmann::json &object);
    // Refuses bytes that are not an escrow (malformed_request).
    static void requireEscrow(const Bytes &escrow);
    static void storeEscrow(store::Database &db, const std::string &accountId, const Bytes &escrow);

private:
    Accounts &_accounts;
    Clock _clock;
};

} // namespace qvsync
