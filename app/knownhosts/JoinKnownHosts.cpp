#include "app/knownhosts/JoinKnownHosts.h"

#include "app/knownhosts/KnownHostsPage.h"
#include "app/shell/JoinShell.h"

namespace knownhosts {

void joinKnownHosts()
{
    shell::addSectionPage(app::VaultSection::knownHosts,
                          [](shell::ShellServices services) -> QWidget * { return new KnownHostsPage(services); });
}

} // namespace knownhosts
