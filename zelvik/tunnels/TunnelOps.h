#pragma once

namespace zelvik {
class Dispatcher;
}

namespace zelvik::tunnels {

// Installs tools.tunnelStart and tools.tunnelStop: port forwards (see Tunnel) over a side
// connection or a terminal session's own SSH connection.
void implementTunnelOperations(Dispatcher &dispatcher);

} // namespace zelvik::tunnels
