#pragma once

#include "data/vault/DeviceKeyInfo.h"

#include <QSet>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace channels {
class BinaryMessenger;
}

namespace keys {

// The host's store of keys kept in this device's secure hardware, over the channel
// quorvane/device_keys. Linux has no such store: its host answers "available" with false, so no
// device key is offered here and every device key shows as held on another device.
class DeviceKeysBackend {
public:
    virtual ~DeviceKeysBackend() = default;
    // False also when the other side has no handler for the channel.
    virtual QCoro::Task<bool> available() = 0;
    virtual QCoro::Task<QSet<QString>> tags() = 0;
    virtual QCoro::Task<void> remove(QString tag) = 0;
};

class ChannelDeviceKeys final : public DeviceKeysBackend {
public:
    explicit ChannelDeviceKeys(channels::BinaryMessenger *messenger) : _messenger(messenger) { }
    QCoro::Task<bool> available() override;
    QCoro::Task<QSet<QString>> tags() override;
    QCoro::Task<void> remove(QString tag) override;

private:
    channels::BinaryMessenger *_messenger;
};

// Which device keys this device holds; asked of the host at start and when the keychain opens.
class DeviceKeys final {
public:
    static void setBackend(std::unique_ptr<DeviceKeysBackend> backend);
    // None until the first refresh got an answer.
    static std::optional<bool> available();
    // Asks the host again; never fails (an error leaves no key here).
    static QCoro::Task<void> refresh();
    static bool isHere(const std::optional<vault::DeviceKeyInfo> &info);
    // Deletes a key held here from the host's store (a key of another device is left alone).
    static QCoro::Task<void> forget(vault::DeviceKeyInfo info);
};

} // namespace keys
