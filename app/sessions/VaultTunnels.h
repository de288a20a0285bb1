#pragma once

// The port-forwarding tunnels of the open vault as its controller owns them: the snippets area's
// tunnel manager, made through tunnelsMaker() together with the controller and stopped when the
// vault is left, after the tabs and before the histories close. Screens reach the manager itself
// through their area; the shell reads only the count.

#include <QObject>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace app {

class ToolConnections;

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

// Set by the snippets area's join; unset, a controller has no tunnels.
std::function<std::unique_ptr<VaultTunnels>(ToolConnections &)> &tunnelsMaker();

} // namespace app
