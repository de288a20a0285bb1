#include "app/connections/JoinConnections.h"

#include "app/connections/LoginsTexts.h"
#include "app/connections/NearbyDevice.h"
#include "app/connections/NearbySheet.h"
#include "app/connections/RepeatedLogins.h"
#include "app/connections/connect/JoinConnect.h"
#include "app/connections/connect/SshLinkDialog.h"
#include "app/connections/tools/CommandRecording.h"
#include "app/hosts/ImportHosts.h"
#include "app/sessions/AppController.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SettingsWindow.h"
#include "mobile/forms/FormPages.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/SheetBar.h"
#include "mobile/shell/FormFactor.h"

#include <QMainWindow>
#include <QPointer>

namespace connections {

namespace {

// The phone host form's nearby search: the sheet on the form's navigator, its bar offering to look
// again once a scan is over; a picked device goes back to the form.
void pushNearbySheet(QWidget *context, app::OpenVault &vault, std::function<void(mobile::forms::NearbyDevice)> chosen)
{
    QPointer<mobile::PhoneNavigator> navigator(mobile::PhoneNavigator::of(context));
    if (!navigator) return;
    const LoginsTexts t(vault.language());
    auto bar = [t, navigator](QWidget *, std::function<void()> again, bool) -> QWidget * {
        mobile::SheetBar::Options options;
        options.onCancel = [navigator] {
            if (navigator) navigator->pop();
        };
        options.cancelLabel = t.t("cancel");
        if (again) {
            options.onDone = std::move(again);
            options.doneLabel = t.t("nearbyAgain");
        }
        return new mobile::SheetBar(t.t("nearbyTitle"), options);
    };
    auto *sheet = new NearbySheet(vault.language(), bar);
    QObject::connect(sheet, &NearbySheet::picked, sheet, [navigator, chosen](const NearbyDevice &device) {
        if (navigator) navigator->pop();
        if (chosen) chosen({device.name, device.host, device.port});
    });
    navigator->push(sheet);
}

// After an import that added servers, the offer to save their repeated sign-ins as logins.
class RepeatedSignInsAfterImport final : public hosts::ImportFollowUp {
public:
    void afterImport(QWidget *context, app::OpenVault &openVault, std::optional<QString> vaultId) override
    {
        showRepeatedSignIns(context, openVault, true, VaultFilter(vaultId));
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
    mobile::forms::FormPages::instance().findNearby = &pushNearbySheet;
    hosts::importFollowUp().provide<RepeatedSignInsAfterImport>();
    // Each open vault's shell, whatever its form, answers connect prompts and ssh:// links.
    shell::addShellPart([](app::HostContext host, app::AppController &controller) -> QObject * {
        joinConnectPrompts(controller, host.window, mobile::FormFactor::isPhoneDevice());
        listenForSshLinks(host.messenger, controller, host.window);
        return nullptr;
    });
}

} // namespace connections
