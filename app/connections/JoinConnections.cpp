#include "app/connections/JoinConnections.h"

#include "app/connections/RepeatedLogins.h"
#include "app/connections/connect/JoinConnect.h"
#include "app/connections/connect/SshLinkDialog.h"
#include "app/connections/service/NearbyDevice.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/hosts/ImportHosts.h"
#include "app/sessions/AppController.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SettingsWindow.h"
#include "mobile/forms/FormPages.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/FormFactor.h"

#include <QMainWindow>

namespace connections {

namespace {

// After an import that added servers, the offer to save their repeated sign-ins as logins.
class RepeatedSignInsAfterImport final : public hosts::ImportFollowUp {
public:
    void afterImport(QWidget *context, app::OpenVault &openVault, std::optional<QString> vaultId) override
    {
        showRepeatedSignIns(context, openVault, true, VaultFilter(vaultId));
    }
};

// After the phone host form's Done: the offer to keep a repeated sign-in as a saved login.
class PhoneSavedLoginOffer final : public mobile::forms::SavedLoginOffer {
public:
    QCoro::Task<void> offer(QWidget *context, mobile::forms::FormPages::Services services,
                            std::shared_ptr<vault::Host> host) override
    {
        return offerSavedLoginOnPhone(context, services.get<app::OpenVault>(), std::move(host));
    }
};

// After an import on the phone's servers page: the sign-ins the new servers repeat.
class PhoneRepeatedLogins final : public mobile::hosts::RepeatedLogins {
public:
    QCoro::Task<void> offer(QWidget *context, app::OpenVault &vault, std::optional<QString> vaultId) override
    {
        return showRepeatedSignInsOnPhone(context, vault, VaultFilter(std::move(vaultId)));
    }
};

} // namespace

namespace {

// The settings' row of ssh:// links and their repeated sign-ins.
class ConnectionSettings final : public shell::ConnectionSettings {
public:
    explicit ConnectionSettings(channels::BinaryMessenger *messenger) : _messenger(messenger) { }
    QWidget *sshLinksRow(const QString &language) override { return new SshDefaultSetting(_messenger, language); }
    void showRepeatedSignIns(QWidget *context, app::OpenVault &vault) override
    {
        connections::showRepeatedSignIns(context, vault);
    }

private:
    channels::BinaryMessenger *_messenger;
};

} // namespace

void joinConnections(app::HostContext host)
{
    joinConnectScreens();
    shell::connectionSettings().provide<ConnectionSettings>(host.messenger);
    app::recordSessionCommands();
    Nearby::setMessenger(host.messenger);
    hosts::importFollowUp().provide<RepeatedSignInsAfterImport>();
    mobile::forms::savedLoginOffer().provide<PhoneSavedLoginOffer>();
    mobile::hosts::repeatedLogins().provide<PhoneRepeatedLogins>();
    // Each open vault's shell, whatever its form, answers connect prompts and ssh:// links.
    shell::addShellPart([](app::HostContext host, app::AppController &controller) -> QObject * {
        joinConnectPrompts(controller, host.window, mobile::FormFactor::isPhoneDevice());
        listenForSshLinks(host.messenger, controller, host.window);
        return nullptr;
    });
}

} // namespace connections
