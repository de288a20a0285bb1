#include "app/tunnels/JoinTunnels.h"

#include "app/kit/Dialogs.h"
#include "app/sessions/AppController.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/JoinShell.h"
#include "app/shell/WindowManager.h"
#include "app/tunnels/PortForwardingPage.h"
#include "app/tunnels/service/TunnelManager.h"
#include "app/tunnels/service/TunnelTexts.h"
#include "data/vault/PortRule.h"

#include <QApplication>

namespace tunnels {

namespace {

// The question's text; apart from the coroutine, whose frame g++ 12 cannot build around a list of
// pairs.
QString exposureText(const TunnelTexts &t, const vault::PortRule &rule, const QString &server)
{
    const QString name = rule.label.isEmpty() ? t.t("newTunnel") : rule.label;
    const QString address = rule.bindAddress.trimmed() + QLatin1Char(':') + QString::number(rule.bindPort);
    const char *key = rule.kind == vault::ForwardKind::remote ? "exposedRemote" : "exposedLocal";
    return t.t(
        key,
        {{QStringLiteral("name"), name}, {QStringLiteral("address"), address}, {QStringLiteral("server"), server}});
}

// Asks in the window in front whether a rule beyond loopback may open; a remote rule's warning
// names the server that listens.
TunnelManager::ExposureQuestion exposureQuestion(app::ToolConnections &connections)
{
    return [&connections](const vault::PortRule &rule, const QString &server) -> QCoro::Task<bool> {
        const TunnelTexts t(connections.language());
        QWidget *context = QApplication::activeWindow();
        if (!context) {
            if (auto *windows = shell::WindowManager::current()) context = windows->mainWindow();
        }
        if (!context) co_return false;
        const QString message = exposureText(t, rule, server);
        const QString title = t.t("exposedTitle");
        const QString accept = t.t("exposedOpen");
        co_return co_await kit::dialogs::askYesNo(context, title, message, accept, kit::dialogs::Danger::yes);
    };
}

} // namespace

void joinTunnels()
{
    app::addVaultPartMaker([](app::AppController &controller) {
        app::ToolConnections &connections = controller;
        app::vaultPart<app::VaultTunnels>(controller.lifetime(), [&connections] {
            auto *manager = new TunnelManager(connections);
            manager->setExposureQuestion(exposureQuestion(connections));
            return manager;
        });
    });
    shell::addSectionPage(app::VaultSection::portForwarding, [](shell::ShellServices services) -> QWidget * {
        auto *manager = qobject_cast<TunnelManager *>(
            app::findVaultPart<app::VaultTunnels>(services.get<app::OpenVault>()));
        return new PortForwardingPage(services, manager);
    });
}

} // namespace tunnels
