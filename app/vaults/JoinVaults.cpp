#include "app/vaults/JoinVaults.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/hosts/TagChips.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/JoinShell.h"
#include "app/shell/ShellRail.h"
#include "app/vaults/ConflictsView.h"
#include "app/vaults/TrashPage.h"

#include <QPointer>

namespace vaults {

void joinVaults()
{
    shell::addSectionPage(app::VaultSection::trash, [](shell::ShellServices services) -> QWidget * {
        return new TrashPage(services.get<app::OpenVault>());
    });
    shell::railHooks().conflicts = [](QWidget *context, app::OpenVault &vault) { showConflicts(context, vault); };
    hosts::pageHooks().conflictsNotice = [](QWidget *page, app::OpenVault &vault) -> QWidget * {
        QPointer<QWidget> context(page);
        return new hosts::ConflictsNotice(vault, [context, &vault] {
            if (context) showConflicts(context, vault);
        });
    };
}

} // namespace vaults
