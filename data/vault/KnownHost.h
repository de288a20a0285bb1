#pragma once

#include "data/vault/JsonFields.h"
#include "data/vault/Models.h"

#include <QString>

#include <optional>

namespace vault {

// An accepted host key.
class KnownHost final {
public:
    QString id = Models::newId();
    std::optional<QString> vaultId;
    QString host;
    int port = 22;
    QString algorithm;
    QString fingerprint;
    QString openssh; // the key as a known-hosts line

    Json toJson() const;
};

} // namespace vault
