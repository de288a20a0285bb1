#pragma once

#include "server/service/Accounts.h"
#include "server/service/Places.h"

#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

namespace qvsync {

// Signing a new device in from a device that is signed in, without the password. The new device
// opens an attempt with an X25519 public key and a random binding; the code it shows is made of
// both (device_codes::signInCode), and the server keeps only a hash of it to find the attempt. A
// signed-in device of an account whose switch allows it types the code, checks that the key and
// binding it is given make that code, and after the owner's check seals the account's keyset,
// Secret Key and a one-use grant to the key. The new device shows the account and, once the
// person confirms it, trades the grant for a session of its own. The QR code it shows carries a
// nonce renewed every 30 seconds, so that a picture of an old one is worth nothing.
class DeviceSignIn {
public:
    static constexpr int64_t kLifetimeMs = 5 * 60'000;
    static constexpr int64_t kQrRenewMs = 30'000;

    DeviceSignIn(Accounts &accounts, Clock clock, const Places *places)
        : _accounts(accounts), _clock(clock), _places(places)
    { }

    std::optional<nlohmann::json> route(store::Database &db, const std::string &method, const std::string &path,
                                        const std::string &body, const Caller &caller);

private:
    nlohmann::json start(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json poll(store::Database &db, const nlohmann::json &body);
    nlohmann::json confirm(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json end(store::Database &db, const nlohmann::json &body);
    nlohmann::json answer(store::Database &db, const nlohmann::json &body, const Caller &caller);
    nlohmann::json approve(store::Database &db, const std::string &id, const nlohmann::json &body,
                           const Caller &caller);
    nlohmann::json deny(store::Database &db, const std::string &id, const Caller &caller);
    nlohmann::json setting(store::Database &db, const Caller &caller);
    nlohmann::json changeSetting(store::Database &db, const nlohmann::json &body, const Caller &caller);

    Accounts &_accounts;
    Clock _clock;
    const Places *_places;
};

} // namespace qvsync
