#pragma once

#include "data/vault/DeviceKeyInfo.h"
#include "data/vault/JsonFields.h"
#include "data/vault/Models.h"

#include <QDateTime>
#include <QString>

#include <optional>

namespace vault {

// An SSH key of a vault. The private key and passphrase are secrets: plain text as typed, or a
// secret reference once written.
class SshKey final {
public:
    QString id = Models::newId();
    std::optional<QString> vaultId;
    QString label;
    QString privateKey;
    QString publicKey;
    std::optional<QString> passphrase;
    std::optional<QString> certificate;
    std::optional<DeviceKeyInfo> device;
    std::optional<QDateTime> trashedAt;
    bool deviceOnly = false; // the secret is kept on this device only and not synced
    bool elsewhere = false;  // the secret is held on another device only

    Json toJson() const;
    bool operator==(const SshKey &) const = default;
};

} // namespace vault
