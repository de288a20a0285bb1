#pragma once

#include "data/vault/JsonFields.h"

#include <QString>

#include <memory>
#include <optional>

namespace vault {

// Link of a host group to a cloud provider account. `token` refers to the credential in the
// core's secret store; it is emptied while the vault's secrets are set aside.
class CloudLink final {
public:
    QString provider;
    QString token;
    QString key;
    QString tag;
    bool isPrivate = false;

    Json toVault() const;
    static std::optional<CloudLink> fromVault(const Json &value);

    bool operator==(const CloudLink &) const = default;
};

// Where a host imported from a cloud provider came from.
class CloudOrigin final {
public:
    QString key;
    QString id;
    std::shared_ptr<const Json> base; // the provider's record as imported; none when missing
    bool gone = false;

    Json toVault() const;
    static std::optional<CloudOrigin> fromVault(const Json &value);

    // Equal bases compare by value.
    bool operator==(const CloudOrigin &other) const;
};

} // namespace vault
