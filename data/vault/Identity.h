#pragma once

#include "data/vault/JsonFields.h"
#include "data/vault/Models.h"

#include <QString>

#include <optional>

namespace vault {

// A saved login. A visible identity is offered among the saved logins; an invisible one belongs
// to one host or group alone and is shown only in its form.
class Identity final {
public:
    QString id = Models::newId();
    std::optional<QString> vaultId;
    QString label;
    QString username;
    std::optional<QString> password; // a secret
    std::optional<QString> keyId;
    bool isVisible = false;
    bool deviceOnly = false;
    bool elsewhere = false;

    // Usable to log in: a user name, a password or a key.
    bool usable() const { return !username.isEmpty() || (password && !password->isEmpty()) || keyId.has_value(); }
    Json toJson() const;
    bool operator==(const Identity &) const = default;
};

} // namespace vault
