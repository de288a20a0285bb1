#pragma once

namespace tunnels {

// Joins port forwarding to the app: the vault's tunnel manager, made with each controller, with its
// question before a rule beyond loopback opens, and the port forwarding page.
void joinTunnels();

} // namespace tunnels
