#pragma once

#include "app/sessions/LockState.h"
#include "core_api/wire/records/CommonRecords.h"

#include <QString>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace appdata {
class ConnectionHistory;
}
namespace vault {
class AppData;
class Host;
} // namespace vault

namespace app {

class ConnectAsker;
class ConnectDelegate;

// Connections without a terminal as the screens that open them see the open vault's controller
// (which implements it): side connections for files and uploads, and single commands run on a
// server, over a host's SSH hops (the held ones while the app is locked), with the controller's
// questions and connection history, and the app lock (LockState): while it is locked nothing is
// sent from this computer. It has no signal of its own: a connection's opener hears its end, and
// the lock tells its changes itself.
class ToolConnections : public virtual LockState {
public:
    // The user's language ("en", "es", "fr" or "it").
    virtual const QString &language() const = 0;
    // Lives as long as the open vault: the context of connections and what awaits check (Guarded).
    virtual QObject &lifetime() = 0;
    // The vault's model the hops are read from (and the vault a host key belongs to).
    virtual vault::AppData &data() const = 0;

    // None without a user name anywhere (the caller's, else the effective identity's). While the
    // vault's secrets are forgotten only a held hop is handed out.
    virtual std::optional<wire::SshHop> hopFor(const vault::Host &host, const std::optional<QString> &username = {},
                                               const std::optional<QString> &password = {}) const = 0;
    // The jump hops in front of a host, nearest to this device first.
    virtual std::vector<wire::SshHop> jumpsFor(const vault::Host &host) const = 0;
    // The dialogs that ask host-key and login questions; none until the shell sets them.
    virtual const std::shared_ptr<ConnectAsker> &asker() const = 0;
    // With a host, a login password the user typed and asked to remember is kept for it.
    virtual std::shared_ptr<ConnectDelegate> delegateFor(std::shared_ptr<vault::Host> host = nullptr) = 0;

    // The device's log of connections, for the life of the open vault.
    virtual appdata::ConnectionHistory &connectionHistory() const = 0;
    // The history's server key and label of a host: a saved host's id and title, else its typed
    // target (user@address:port) and its label.
    virtual std::pair<QString, QString> connectionServerOf(const vault::Host &host) const = 0;

protected:
    ToolConnections() = default;
    ~ToolConnections() = default;
    ToolConnections(const ToolConnections &) = delete;
    ToolConnections &operator=(const ToolConnections &) = delete;
};

} // namespace app
