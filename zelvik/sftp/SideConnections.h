#pragma once

// Side connections: SSH connections to a server that carry no terminal, opened by id for the
// files, transfers, tunnels and key export. Each is an SshSession of its own (jump hosts,
// proxies, questions and device signatures as for a terminal) whose channel runs an idle "cat",
// so that the connection stays up for work on its other channels (see
// transport::ConnectionTask). Its progress goes to the app as terminal events; it ends with one
// `closed` event when the server goes, the connection is lost or the app closes it.

#include "zelvik/Implement.h"
#include "zelvik/transport/RemoteCommand.h"
#include "zelvik/transport/ssh/SshOpenConfig.h"

#include "core_api/wire/records/CommonRecords.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>

namespace zelvik::sftp {

class SideConnection;

// Live side connections by id. Never destroyed: a connection's last removal happens on a worker
// thread that can still be busy while the process exits.
class SideConnections final {
public:
    static SideConnections &shared();

    // Opens a connection under `id` and reports to `events`; false (and nothing starts) when the
    // id is taken.
    bool open(uint64_t id, ssh::SshOpenConfig config, TypedSink<wire::TerminalEvent> events);
    // False when there is no connection of that id.
    bool close(uint64_t id);
    // Runs `task` on the connection of that id; false when there is none or it is not connected.
    bool runOnConnection(uint64_t id, transport::ConnectionTask task);
    bool has(uint64_t id) const;

private:
    friend class SideConnection;
    void forget(uint64_t id);

    mutable std::mutex _mutex;
    std::map<uint64_t, std::shared_ptr<SideConnection>> _open;
};

} // namespace zelvik::sftp
