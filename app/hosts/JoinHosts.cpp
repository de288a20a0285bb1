#include "app/hosts/JoinHosts.h"

#include "app/hosts/HostsPage.h"
#include "app/hosts/HostsPageHooks.h"
#include "app/hosts/TilesJoin.h"
#include "app/sessions/AppController.h"
#include "app/shell/Commands.h"
#include "app/shell/JoinShell.h"
#include "app/shell/WindowManager.h"

namespace hosts {

namespace {

// The menus' commands that act on the hosts page of the window in front.
class ServersPageCommands final : public shell::ServersPageActions {
public:
    void run(const QString &action) override
    {
        shell::WindowManager *windows = shell::WindowManager::current();
        if (!windows) return;
        PageLink::of(windows->sessionTabs()).onServersPage([action](const HostsPageActions &page) {
            if (action == QLatin1String("new")) page.newServer();
            else if (action == QLatin1String("sshConfig")) page.importSshConfig();
            else if (action == QLatin1String("csv")) page.importCsv();
            else if (action == QLatin1String("putty")) page.importPutty();
            else if (action.startsWith(QLatin1String("cloud:"))) page.connectCloud(action.mid(6));
        });
    }
};

// "Files" of a host: the SFTP page with the host on its server side.
class OpenersFilesOfHost final : public FilesOfHost {
public:
    void show(app::Openers &openers, std::shared_ptr<vault::Host> host) override
    {
        openers.showFilesOf(std::move(host));
    }
};

// "Active sessions…" of a host: the dialog of the sessions tmux keeps on it.
class OpenersActiveSessions final : public ActiveSessionsOfHost {
public:
    QCoro::Task<void> show(QWidget *context, app::Openers &openers, std::shared_ptr<vault::Host> host) override
    {
        return openers.showActiveSessions(context, std::move(host));
    }
};

} // namespace

void joinHosts()
{
    shell::addSectionPage(app::VaultSection::hosts,
                          [](shell::ShellServices services) -> QWidget * { return new HostsPage(services); });
    shell::serversPageActions().provide<ServersPageCommands>();
    filesOfHost().provide<OpenersFilesOfHost>();
    activeSessionsOfHost().provide<OpenersActiveSessions>();
    joinTilesToPage();
}

} // namespace hosts
