#pragma once

// The port-forwarding tunnels of the open vault: the tunnels area's manager, a part of the vault
// (app::findVaultPart) its join makes as the controller is made, stopped by the controller when
// the vault is left, after the tabs and before the histories close. Screens reach the manager
// itself through their area; the shell reads only the count.

#include <QObject>

#include <qcoro/qcorotask.h>

namespace app {

class VaultTunnels : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Rules (of every vault) whose tunnel is open now.
    virtual int openCount() const = 0;
    // Stops every tunnel and closes its side connection; it never fails.
    virtual QCoro::Task<void> stopAll() = 0;

Q_SIGNALS:
    void changed();
};

} // namespace app
