#include "app/connections/JoinConnections.h"

#include "app/connections/NearbyDevice.h"
#include "app/connections/RepeatedLogins.h"
#include "app/connections/connect/JoinConnect.h"
#include "app/connections/connect/SshLinkDialog.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/hosts/ImportHosts.h"
#include "app/sessions/AppController.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/WindowManager.h"
#include "mobile/shell/FormFactor.h"

#include <QMainWindow>

namespace connections {

void joinConnections(app::HostContext host)
{
    joinConnectScreens();
    shell::SettingsServices &settings = shell::settingsServices();
    settings.sshLinksRow = [messenger = host.messenger](const QString &language) -> QWidget * {
        return new SshDefaultSetting(messenger, language);
    };
    settings.showRepeatedSignIns = [](QWidget *context, app::OpenVault &vault) { showRepeatedSignIns(context, vault); };
    app::recordSessionCommands();
    Nearby::setMessenger(host.messenger);
    hosts::importSeams().afterImport = [](QWidget *context, std::optional<QString> vaultId) {
        if (shell::WindowManager *windows = shell::WindowManager::current())
            showRepeatedSignIns(context, windows->services().get<app::OpenVault>(), true, VaultFilter(vaultId));
    };
    // Each open vault's shell, whatever its form, answers connect prompts and ssh:// links.
    shell::addShellPart([](app::HostContext host, app::AppController &controller) -> QObject * {
        joinConnectPrompts(controller, host.window, mobile::FormFactor::isPhoneDevice());
        listenForSshLinks(host.messenger, controller, host.window);
        return nullptr;
    });
}

} // namespace connections
