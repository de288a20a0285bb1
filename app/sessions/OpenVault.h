#pragma once

#include <QString>

class QObject;

namespace vault {
class AppData;
class SyncService;
} // namespace vault

namespace app {

class VaultTunnels;

// The open vault as the screens that read and edit its items see the controller (which
// implements it): the vault's model, its sync and the user's language. It has no signal of its
// own: the model and the sync service tell their changes themselves.
class OpenVault {
public:
    virtual vault::AppData &data() const = 0;
    virtual vault::SyncService &sync() const = 0;
    // The user's language ("en", "es", "fr" or "it").
    virtual const QString &language() const = 0;
    // Lives as long as the open vault: the context of connections and what awaits check (Guarded).
    virtual QObject &lifetime() = 0;
    // Set once the vault is being left.
    virtual bool ending() const = 0;

protected:
    OpenVault() = default;
    ~OpenVault() = default;
    OpenVault(const OpenVault &) = delete;
    OpenVault &operator=(const OpenVault &) = delete;
};

} // namespace app
