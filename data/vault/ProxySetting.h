#pragma once

#include "data/vault/JsonFields.h"
#include "data/vault/VaultEnums.h"

#include <QString>

#include <optional>

namespace vault {

// The proxy a host or group connects through.
class ProxySetting final {
public:
    ProxyKind kind = ProxyKind::none;
    QString host;
    std::optional<int> port;
    QString username;
    std::optional<QString> password; // a secret
    bool remoteDns = true;           // names are resolved by the proxy

    // True for kind none, or when the host is not blank.
    bool usable() const { return kind == ProxyKind::none || !host.trimmed().isEmpty(); }

    Json toJson() const;
    // A null map gives no proxy.
    static std::optional<ProxySetting> fromJson(const Json &map);

    bool operator==(const ProxySetting &) const = default;
};

} // namespace vault
