#include "app/vaults/JoinVaults.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/hosts/TagChips.h"
#include "app/sessions/AppController.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/JoinShell.h"
#include "app/shell/ShellRail.h"
#include "app/shell/ShellSeams.h"
#include "app/shell/StartUp.h"
#include "app/vaults/ConflictsView.h"
#include "app/vaults/TrashPage.h"
#include "app/vaults/VaultMenu.h"
#include "app/workspace/TabBar.h"
#include "data/DevicePrefs.h"
#include "data/vaults/VaultChoices.h"

#include <QHash>
#include <QPointer>

namespace vaults {

namespace {

// The open vaults' controllers by the face the tab bar hands on, for what the menu opens.
QHash<const app::OpenVault *, app::AppController *> &openControllers()
{
    static QHash<const app::OpenVault *, app::AppController *> controllers;
    return controllers;
}

} // namespace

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

    workspace::tabBarHooks().vaultScope = [](app::OpenVault &vault) -> std::pair<char32_t, QString> {
        return {scopeGlyph(vault), scopeLabel(vault.data(), VaultViewTexts(vault.language()))};
    };
    workspace::tabBarHooks().showVaultMenu = [](QWidget *anchor, app::OpenVault &vault) {
        app::AppController *controller = openControllers().value(&vault);
        QPointer<QWidget> context(anchor);
        std::function<void()> manage, team;
        if (controller) {
            manage = [context, controller] {
                if (context && shell::seams().showSettings)
                    shell::seams().showSettings(context, *controller, shell::SettingsTab::account);
            };
            team = [controller] { controller->showVault(app::VaultSection::team); };
        }
        showVaultMenu(anchor, vault, std::move(manage), std::move(team));
    };
    shell::setShellFactory([made = shell::shellFactory()](app::AppController &controller, QWidget *parent) {
        keepScopeOnDevice(controller.data(), appdata::DevicePrefs::shared());
        const app::OpenVault *face = &controller;
        openControllers().insert(face, &controller);
        QObject::connect(&controller.lifetime(), &QObject::destroyed, [face] { openControllers().remove(face); });
        return made(controller, parent);
    });
}

} // namespace vaults
