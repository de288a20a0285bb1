#include "app/keys/JoinKeys.h"

#include "app/channels/MethodChannel.h"
#include "app/keys/AgentApprovalDialog.h"
#include "app/keys/KeyWaitBar.h"
#include "app/keys/KeychainPage.h"
#include "app/keys/SecurityKeyDialogs.h"
#include "app/keys/SshAgentNative.h"
#include "app/keys/SshAgentService.h"
#include "app/keys/SshAgentSettingsPage.h"
#include "app/keys/service/DeviceKeys.h"
#include "app/sessions/AppController.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/AppShell.h"
#include "app/shell/DetachedWindow.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/WindowManager.h"

#include <QApplication>
#include <QMainWindow>
#include <QPointer>

namespace keys {

namespace {

// The open vault's language, which the agent's questions speak.
QString promptLanguage()
{
    if (shell::WindowManager *windows = shell::WindowManager::current())
        return windows->services().get<app::OpenVault>().language();
    return QStringLiteral("en");
}

// The SSH agent's questions go to the detached window in front, else the main window.
class DeskAgentScreens final : public app::AgentScreens {
public:
    DeskAgentScreens(QWidget *main, channels::BinaryMessenger *messenger) : _main(main), _messenger(messenger) { }
    QWidget *window() override
    {
        if (shell::WindowManager *windows = shell::WindowManager::current())
            if (shell::DetachedWindow *front = windows->inFront())
                if (QWidget *window = front->context(); window && window->isVisible()) return window->window();
        return _main && _main->isVisible() ? _main.data() : nullptr;
    }
    void front() override
    {
        if (_main) {
            _main->raise();
            _main->activateWindow();
        }
        if (!_messenger) return;
        [](channels::MethodChannel channel) -> QCoro::Task<void> {
            try {
                const QString method = QStringLiteral("front");
                co_await channel.invokeMethod(method);
            } catch (...) { }
        }(channels::MethodChannel(_messenger, QStringLiteral("quorvane/window")));
    }
    QCoro::Task<std::optional<bool>> ask(QWidget *window, uint64_t requestId, app::AgentApproval approval, bool touch,
                                         std::function<QCoro::Task<bool>()> onAllow,
                                         std::function<void(std::function<void()>)> closer) override
    {
        return askApproval(window, requestId, std::move(approval), touch, std::move(onAllow), std::move(closer),
                           promptLanguage());
    }
    QCoro::Task<void> tellTampered(QWidget *window) override { return tellRulesTampered(window, promptLanguage()); }
    QCoro::Task<std::optional<QString>> askPin(QWidget *window, QString message, bool wrong) override
    {
        return askSecurityKeyPin(window, promptLanguage(), std::move(message), wrong);
    }
    void touch(QWidget *window, uint64_t requestId, QString message,
               std::function<void(std::function<void()>)> closer) override
    {
        showSecurityKeyTouch(window, QStringLiteral("ssh-agent-touch-") + QString::number(requestId), promptLanguage(),
                             message, closer);
    }

private:
    QPointer<QWidget> _main;
    channels::BinaryMessenger *_messenger;
};

void joinAgentPrompts(app::HostContext host)
{
    SshAgentNative::setMessenger(host.messenger);
    app::agentScreens().provide<DeskAgentScreens>(host.window, host.messenger);
}

} // namespace

namespace {

// Vault keys waiting for verification, above the main area.
class KeysWaiting final : public shell::MainWrap {
public:
    QWidget *wrap(shell::ShellServices services, QWidget *main) override
    {
        auto &vault = services.get<app::OpenVault>();
        return new KeyWaitBar(
            vault.sync(), vault.data(), [&vault] { return vault.language(); }, main);
    }
};

} // namespace

void joinKeys(app::HostContext host)
{
    if (host.messenger) DeviceKeys::setBackend(std::make_unique<ChannelDeviceKeys>(host.messenger));
    shell::addSectionPage(app::VaultSection::keychain,
                          [](shell::ShellServices services) -> QWidget * { return new KeychainPage(services); });
    // Vault keys waiting for verification stand above everything else in the main area.
    shell::mainWrap().provide<KeysWaiting>();
    joinAgentPrompts(host);
    // The settings group of the SSH agent is this area's page.
    shell::addSettingsPage({appdata::ProfileRow::Kind::group, appdata::SettingsGroup::sshAgent},
                           [](shell::SettingsVault vault) -> QWidget * {
                               return new SshAgentSettingsPage(vault, shell::settingsLanguage());
                           });
    // Each opened vault starts its SSH agent service with the app lock it follows, whatever the
    // form factor (the phone's and tablet's shells too); the desktop shell's end or leaving the
    // vault retires it.
    shell::addOpenVaultPart([](app::HostContext, app::AppController &controller, QWidget *) -> QObject * {
        app::SshAgentService::startKeyServices(controller, controller.appLock());
        return nullptr;
    });
}

} // namespace keys
