#include "app/keys/JoinKeys.h"

#include "app/keys/DeviceKeys.h"
#include "app/keys/KeychainPage.h"
#include "app/shell/JoinShell.h"

namespace keys {

void joinKeys(app::HostContext host)
{
    if (host.messenger) DeviceKeys::setBackend(std::make_unique<ChannelDeviceKeys>(host.messenger));
    shell::addSectionPage(app::VaultSection::keychain,
                          [](shell::ShellServices services) -> QWidget * { return new KeychainPage(services); });
}

} // namespace keys
