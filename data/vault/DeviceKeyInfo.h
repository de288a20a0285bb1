#pragma once

#include "data/vault/JsonFields.h"

#include <QString>

#include <optional>

namespace vault {

// A key kept in a device's secure hardware; held in SshKey::device.
class DeviceKeyInfo final {
public:
    QString tag;
    QString device;
    bool presence = true;
    QString platform;

    Json toJson() const;
    // None unless a map whose "tag" is a non-empty text.
    static std::optional<DeviceKeyInfo> fromJson(const Json &value);

    bool operator==(const DeviceKeyInfo &) const = default;
};

} // namespace vault
