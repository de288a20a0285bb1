#include "app/snippets/JoinSnippets.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/kit/Dialogs.h"
#include "app/sessions/OpenVault.h"
#include "app/sessions/ToolConnections.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Commands.h"
#include "app/shell/JoinShell.h"
#include "app/shell/WindowManager.h"
#include "app/snippets/broadcast/BroadcastDialog.h"
#include "app/snippets/commands/SnippetsPage.h"
#include "app/snippets/knownhosts/KnownHostsPage.h"
#include "app/snippets/multirun/MultiRunDialog.h"
#include "app/snippets/tunnels/PortForwardingPage.h"
#include "app/snippets/tunnels/TunnelManager.h"
#include "app/snippets/tunnels/TunnelTexts.h"
#include "data/vault/PortRule.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/snippets/MultiRunSheet.h"

#include <QApplication>
#include <QPointer>

namespace snippets {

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

// The dialog over the open vault of the window in front.
void openMultiRun(QWidget *context, std::vector<std::shared_ptr<vault::Host>> hosts,
                  std::shared_ptr<vault::Snippet> snippet)
{
    auto *windows = shell::WindowManager::current();
    if (!windows) return;
    app::ToolConnections &connections = windows->services();
    showMultiRun(context, connections, std::move(hosts), std::move(snippet));
}

// The phone servers page's "Run command" on chosen hosts.
class PhoneCommandOnHosts final : public mobile::hosts::CommandOnHosts {
public:
    QCoro::Task<void> run(QWidget *context, mobile::hosts::ServersServices services,
                          std::vector<std::shared_ptr<vault::Host>> chosen) override
    {
        app::ToolConnections &connections = services;
        co_await mobile::snippets::showMultiRunPhone(context, connections, std::move(chosen));
    }
};

// The hosts page's "Run a command" on the chosen hosts.
class PageCommand final : public hosts::CommandOnHosts {
public:
    void run(QWidget *context, hosts::PageServices, std::vector<std::shared_ptr<vault::Host>> hosts) override
    {
        openMultiRun(context, std::move(hosts), nullptr);
    }
};

// The commands page's Run of a command on its saved servers.
class SnippetMultiRun final : public SnippetOnHosts {
public:
    void run(QWidget *context, std::shared_ptr<vault::Snippet> snippet,
             std::vector<std::shared_ptr<vault::Host>> hosts) override
    {
        openMultiRun(context, std::move(hosts), std::move(snippet));
    }
};

} // namespace

void joinSnippets()
{
    app::tunnelsMaker() = [](app::ToolConnections &connections) -> std::unique_ptr<app::VaultTunnels> {
        auto manager = std::make_unique<TunnelManager>(connections);
        manager->setExposureQuestion(exposureQuestion(connections));
        return manager;
    };
    shell::addSectionPage(app::VaultSection::portForwarding, [](shell::ShellServices services) -> QWidget * {
        auto *manager = qobject_cast<TunnelManager *>(static_cast<app::OpenVault &>(services).tunnels());
        return new PortForwardingPage(services, manager);
    });
    shell::addSectionPage(app::VaultSection::snippets,
                          [](shell::ShellServices services) -> QWidget * { return new SnippetsPage(services); });
    // Running on several servers: from the palette with nothing chosen, from the hosts page with
    // its hosts, from the commands page with the command and its saved servers.
    shell::paletteHooks().multiRun = [](QWidget *context) { openMultiRun(context, {}, nullptr); };
    hosts::commandOnHosts().provide<PageCommand>();
    mobile::hosts::commandOnHosts().provide<PhoneCommandOnHosts>();
    snippetOnHosts().provide<SnippetMultiRun>();
    shell::addCommand({.id = shell::CommandId::broadcast,
                       .textKey = "broadcast",
                       .hintKey = "broadcast",
                       .places = shell::inMenu | shell::inPalette,
                       .run = [](shell::CommandScope &s) {
                           if (auto *windows = shell::WindowManager::current())
                               showBroadcast(s.where, windows->services());
                       }});
    shell::addSectionPage(app::VaultSection::knownHosts,
                          [](shell::ShellServices services) -> QWidget * { return new KnownHostsPage(services); });
}

} // namespace snippets
