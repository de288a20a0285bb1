#include "app/hosts/JoinHosts.h"

#include "app/hosts/HostsPage.h"
#include "app/hosts/TilesJoin.h"
#include "app/sessions/AppController.h"
#include "app/shell/Commands.h"
#include "app/shell/JoinShell.h"
#include "app/shell/WindowManager.h"

namespace hosts {

void joinHosts()
{
    shell::addSectionPage(app::VaultSection::hosts,
                          [](app::AppController &controller) -> QWidget * { return new HostsPage(controller); });
    shell::commandHooks().serversPage = [](const QString &action) {
        app::AppController *controller = shell::WindowManager::currentController();
        if (!controller) return;
        PageLink::of(*controller).onServersPage([action](const HostsPageActions &page) {
            if (action == QLatin1String("new")) page.newServer();
            else if (action == QLatin1String("sshConfig")) page.importSshConfig();
            else if (action == QLatin1String("csv")) page.importCsv();
            else if (action == QLatin1String("putty")) page.importPutty();
            else if (action.startsWith(QLatin1String("cloud:"))) page.connectCloud(action.mid(6));
        });
    };
    joinTilesToPage();
}

} // namespace hosts
