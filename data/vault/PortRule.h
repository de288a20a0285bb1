#pragma once

#include "data/vault/JsonFields.h"
#include "data/vault/Models.h"
#include "data/vault/VaultEnums.h"

#include <QString>

#include <optional>

namespace vault {

// A port-forwarding rule through one host.
class PortRule final {
public:
    QString id = Models::newId();
    std::optional<QString> vaultId;
    ForwardKind kind = ForwardKind::local;
    QString label;
    std::optional<QString> hostId;
    QString bindAddress = QStringLiteral("127.0.0.1");
    int bindPort = 0;
    QString destAddress;
    int destPort = 0;

    Json toJson() const;
};

} // namespace vault
