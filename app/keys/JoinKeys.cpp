#include "app/keys/JoinKeys.h"

#include "app/keys/DeviceKeys.h"
#include "app/keys/KeyWaitBar.h"
#include "app/keys/KeychainPage.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/AppShell.h"
#include "app/shell/JoinShell.h"

namespace keys {

void joinKeys(app::HostContext host)
{
    if (host.messenger) DeviceKeys::setBackend(std::make_unique<ChannelDeviceKeys>(host.messenger));
    shell::addSectionPage(app::VaultSection::keychain,
                          [](shell::ShellServices services) -> QWidget * { return new KeychainPage(services); });
    // Vault keys waiting for verification stand above everything else in the main area.
    shell::frameViews().mainWrap = [](shell::ShellServices services, QWidget *main) -> QWidget * {
        auto &vault = services.get<app::OpenVault>();
        return new KeyWaitBar(
            vault.sync(), vault.data(), [&vault] { return vault.language(); }, main);
    };
}

} // namespace keys
