#pragma once

// Side connections: SSH connections to a saved host that show no terminal, for the files pages,
// uploads into a terminal, tunnels and key export. Opening asks the host-key and login questions
// as a terminal does, records the connection in the connection history (as files unless told
// otherwise) and ends in an open connection whose id the core's file, tunnel and key operations
// take. Failures reach the caller as ToolConnectionError with a message to show.

#include "core_api/wire/records/CommonRecords.h"
#include "core_api/wire/records/ConnectionHistoryRecords.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QObject;

namespace vault {
class Host;
}
namespace terminal {
class TerminalSession;
}

namespace app {

class ToolConnections;

class ToolConnectionError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The connection history's record of one connection, as the history gives it.
struct ToolTrack {
    std::function<void()> connected;
    std::function<void(std::optional<QString> error)> end;
};

// What side connections need of other services, set by the composition root.
struct ToolConnectionHooks {
    // Begins a connection-history entry of that kind for the host; none records nothing. By
    // default the controller's connection history.
    std::function<std::optional<ToolTrack>(const vault::Host &, wire::ConnectionKind)> beginConnection;
    // Signs with a device key for the reason shown; answers the core itself. Without it the
    // request is refused at once, so the core tries the next way to sign in.
    std::function<void(uint64_t requestId, QString keyRef, QByteArray data, QString reason)> deviceSign;
};
ToolConnectionHooks &toolConnectionHooks();

class ToolConnection final {
public:
    ToolConnection(uint64_t id, std::shared_ptr<vault::Host> host, std::optional<ToolTrack> track)
        : _id(id), _host(std::move(host)), _track(std::move(track))
    { }

    uint64_t id() const { return _id; }
    const std::shared_ptr<vault::Host> &host() const { return _host; }
    bool recorded() const { return _track.has_value(); }

    // Leaves the open set, ends the history entry, then closes the core's connection (whose
    // failure reaches the caller).
    QCoro::Task<void> close();

    // The hosts of the open side connections in opening order (a host twice for two connections).
    static std::vector<std::shared_ptr<vault::Host>> openHosts();
    static bool anyOpen();

private:
    uint64_t _id;
    std::shared_ptr<vault::Host> _host;
    std::optional<ToolTrack> _track;
};

// Opens a side connection to the host; `recordAs` none records nothing.
QCoro::Task<std::shared_ptr<ToolConnection>>
openToolConnection(ToolConnections &connections, std::shared_ptr<vault::Host> host,
                   std::optional<wire::ConnectionKind> recordAs = wire::ConnectionKind::Files);

// A folder entry as the path completion lists it.
struct FolderEntry {
    bool isDir = false;
    QString name;
};

// Lists a remote folder over a terminal session's own connection; "~" and "~/…" start at the
// session's home, asked once per session.
QCoro::Task<std::vector<FolderEntry>> listSessionFolder(terminal::TerminalSession &session, QString path);

} // namespace app
