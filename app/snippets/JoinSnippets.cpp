#include "app/snippets/JoinSnippets.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/sessions/ToolConnections.h"
#include "app/shell/CommandPalette.h"
#include "app/shell/Commands.h"
#include "app/shell/JoinShell.h"
#include "app/shell/WindowManager.h"
#include "app/snippets/broadcast/BroadcastDialog.h"
#include "app/snippets/commands/SnippetsPage.h"
#include "app/snippets/multirun/MultiRunDialog.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/snippets/MultiRunSheet.h"

namespace snippets {

namespace {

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

namespace {

class MultiRunFromPalette final : public shell::PaletteMultiRun {
public:
    void open(QWidget *context) override { openMultiRun(context, {}, nullptr); }
};

} // namespace

void joinSnippets()
{
    shell::addSectionPage(app::VaultSection::snippets,
                          [](shell::ShellServices services) -> QWidget * { return new SnippetsPage(services); });
    // Running on several servers: from the palette with nothing chosen, from the hosts page with
    // its hosts, from the commands page with the command and its saved servers.
    shell::paletteMultiRun().provide<MultiRunFromPalette>();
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
}

} // namespace snippets
