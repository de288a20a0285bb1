#include "app/sessions/VaultTunnels.h"

namespace app {

std::function<std::unique_ptr<VaultTunnels>(ToolConnections &)> &tunnelsMaker()
{
    static std::function<std::unique_ptr<VaultTunnels>(ToolConnections &)> maker;
    return maker;
}

} // namespace app
