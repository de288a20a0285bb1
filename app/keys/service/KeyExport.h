#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace app {
class ToolConnections;
}
namespace vault {
class Host;
}

namespace keys {

// Adds a public key line to a server's authorized keys over a side connection opened for it (not
// recorded in the connection history) and closed again whatever happened. True when the server
// added the key, false when it had it already; the failures of opening and of the export are
// passed on.
QCoro::Task<bool> exportKey(app::ToolConnections &tools, QString publicKey, std::shared_ptr<vault::Host> host);

} // namespace keys
