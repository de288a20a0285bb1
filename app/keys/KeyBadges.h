#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace vault {
struct DeviceKeyInfo;
}

namespace keys {

// The small marks beside keys and logins in the keychain's lists: whose vault an item is in, and
// that its secret is kept on one device only.
class KeyBadges final {
public:
    // The vault's label on a small chip (object name "vault-chip").
    static QWidget *vaultChip(const QString &label);
    // "This device only", or "On another device" when the secret is held elsewhere: compact, a
    // phone icon with the text as its tooltip; else the text on a small tinted label.
    static QWidget *deviceOnly(bool elsewhere, bool compact, const QString &language);
    // A device key's chip: "This device only" when it is held here (key "device-key-badge"), else
    // "On {device}" in a quieter colour (key "device-key-elsewhere").
    static QWidget *deviceKey(const vault::DeviceKeyInfo &info, const QString &language);
    // The switch that keeps a key's private part (`forKey`) or a login's password on this device
    // only, with its note (key "device-only-switch"), and under it, while the secret is held on
    // another device, a line saying so (key "device-only-elsewhere"). It stores nothing itself.
    static QWidget *deviceOnlySwitch(bool value, std::function<void(bool)> onChanged, bool forKey, bool elsewhere,
                                     const QString &language);
};

} // namespace keys
