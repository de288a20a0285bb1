#pragma once

#include "host/HostChannel.h"

#include <QDBusConnection>
#include <QObject>

#include <optional>

namespace host {

class OwnerCheck;

// Serves "quorvane/applock". There are no biometrics on Linux: "biometry" answers "none", so
// the app never offers a fingerprint-looking unlock, and the app-lock key in the Secret
// Service is handed out only after the owner confirmed with their own password (polkit). The
// owner check, the keychain scope shared with device keys, and "systemLocked" when logind
// goes to sleep or locks the session or the screen saver comes on.
class AppLockBridge final : public QObject {
    Q_OBJECT
public:
    // `systemBus` carries polkit and logind, `sessionBus` the screen saver.
    AppLockBridge(OwnerCheck *ownerCheck, QDBusConnection sessionBus, QDBusConnection systemBus,
                  QObject *parent = nullptr);

    void setUp(channels::BinaryMessenger *messenger);

    // The suffix that keeps development runs and scoped test runs apart from the installed app:
    // empty for an installed build, ".dev" otherwise, then "." and QUORVANE_KEYCHAIN_SCOPE
    // when that is 1 to 32 of a-z, 0-9 and "-".
    static QString keychainScope();
    static QString scopeFrom(const QString &base, const QByteArray &variable);

private Q_SLOTS:
    void systemLocked();
    void sleeping(bool before);
    void screenSaverActive(bool active);

private:
    OwnerCheck *_ownerCheck;
    QDBusConnection _sessionBus;
    QDBusConnection _systemBus;
    std::optional<HostChannel> _channel;
};

} // namespace host
