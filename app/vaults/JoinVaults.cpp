#include "app/vaults/JoinVaults.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/hosts/TagChips.h"
#include "app/keys/KeychainRequests.h"
#include "app/kit/EntryEditing.h"
#include "app/sessions/AppController.h"
#include "app/sessions/OpenVault.h"
#include "app/shell/AppShell.h"
#include "app/shell/JoinShell.h"
#include "app/shell/ShellRail.h"
#include "app/shell/StartUp.h"
#include "app/shell/seams/ShellSeams.h"
#include "app/snippets/commands/SnippetsPage.h"
#include "app/vaults/ConflictsView.h"
#include "app/vaults/TrashPage.h"
#include "app/vaults/VaultMenu.h"
#include "app/vaults/VaultNotices.h"
#include "app/workspace/TabBar.h"
#include "data/DevicePrefs.h"
#include "data/vaults/VaultChoices.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/vaults/VaultsTab.h"

#include <QPointer>

namespace vaults {

namespace {

// A refused line's item on the phone: the trash when it lies there, else the section of its kind.
void openRefusedPhone(app::AppController &controller, mobile::PhoneShell &phone, const RefusedLine &line)
{
    const vault::Conflicts::Target &t = line.target;
    auto &place = mobile::vaults::PhoneVaults::of(controller, phone);
    if (line.inTrash) {
        place.goTrash();
        return;
    }
    const PhoneSection section = t.host || t.group ? PhoneSection::servers
        : t.identity || t.key                      ? PhoneSection::keys
        : t.snippet                                ? PhoneSection::commands
                                                   : PhoneSection::tunnels;
    place.goSection(section);
}

// A refused line's item on the desktop: the trash when it lies there, a server or a group in its
// form, where what was refused can be fixed, else the section of its kind.
void openRefusedDesk(app::SessionTabs &tabs, app::OpenVault &vault, const RefusedLine &line)
{
    const vault::Conflicts::Target &t = line.target;
    if (line.inTrash) {
        tabs.showVault(app::VaultSection::trash);
        return;
    }
    if (t.host) {
        hosts::PageLink::of(tabs).openItem(t.host);
        return;
    }
    if (t.group) {
        hosts::PageLink::of(tabs).openItem(t.group);
        return;
    }
    // Keys, logins and commands open in their page's inspector.
    if (t.key) {
        keys::KeychainRequests::open(tabs, vault, t.key);
        return;
    }
    if (t.identity) {
        keys::KeychainRequests::open(tabs, vault, t.identity);
        return;
    }
    if (t.snippet) {
        tabs.showVault(app::VaultSection::snippets);
        snippets::SnippetsPage::openRequests(vault).request(t.snippet);
        return;
    }
    const app::VaultSection section = t.rule ? app::VaultSection::portForwarding
        : t.knownHost                        ? app::VaultSection::knownHosts
                                             : app::VaultSection::workgroups;
    tabs.showVault(section);
}

// The desktop's vault notices across the top of the main area, around the keys waiting there.
class DeskNotices final : public shell::MainNotices {
public:
    QWidget *above(shell::ShellServices services, QWidget *main) override
    {
        auto *notices = new VaultNotices(services.get<app::OpenVault>(), main, false, {}, nullptr,
                                         VaultNotices::Shows::repairedAndSaving);
        notices->takeRecovery();
        return notices;
    }
    QWidget *below(shell::ShellServices services, QWidget *main) override
    {
        app::SessionTabs &tabs = services.get<app::SessionTabs>();
        app::OpenVault &vault = services.get<app::OpenVault>();
        QPointer<QObject> alive(&vault.lifetime());
        return new VaultNotices(
            vault, main, false,
            [&tabs, &vault, alive](QWidget *, const RefusedLine &line) {
                if (alive) openRefusedDesk(tabs, vault, line);
            },
            nullptr, VaultNotices::Shows::refused);
    }
};

// The hosts page's notice of sync conflicts, which opens the conflicts dialog.
class PageConflicts final : public hosts::SyncConflictsNotice {
public:
    QWidget *notice(QWidget *page, app::OpenVault &vault) override
    {
        QPointer<QWidget> context(page);
        return new hosts::ConflictsNotice(vault, [context, &vault] {
            if (context) showConflicts(context, vault);
        });
    }
};

// The tab strip's vault switcher: its menu and the vault scope it shows.
class SwitcherOfVaults final : public workspace::TabBarVaults {
public:
    void showMenu(QWidget *anchor, workspace::TabServices services) override
    {
        QPointer<QWidget> context(anchor);
        QPointer<QObject> alive(&services.get<app::OpenVault>().lifetime());
        std::function<void()> manage = [context, alive, services] {
            if (context && alive) shell::openSettings(context, services, shell::SettingsTab::account);
        };
        std::function<void()> team = [alive, services] {
            if (alive) services.get<app::SessionTabs>().showVault(app::VaultSection::team);
        };
        showVaultMenu(anchor, services.get<app::OpenVault>(), std::move(manage), std::move(team));
    }
    std::pair<char32_t, QString> scope(app::OpenVault &vault) override
    {
        return {scopeGlyph(vault), scopeLabel(vault.data(), VaultViewTexts(vault.language()))};
    }
};

} // namespace

void joinVaults()
{
    shell::addSectionPage(app::VaultSection::trash, [](shell::ShellServices services) -> QWidget * {
        return new TrashPage(services.get<app::OpenVault>());
    });
    shell::railConflicts().provide(
        shell::railOpener([](QWidget *context, app::OpenVault &vault) { showConflicts(context, vault); }));
    hosts::syncConflictsNotice().provide<PageConflicts>();

    workspace::tabBarVaults().provide<SwitcherOfVaults>();
    shell::mainNotices().provide<DeskNotices>();
    shell::setShellFactory([made = shell::shellFactory()](app::AppController &controller,
                                                          QWidget *parent) -> QWidget * {
        keepScopeOnDevice(controller.data(), appdata::DevicePrefs::shared());
        QWidget *shown = made(controller, parent);
        // The desktop shell places its notices itself, around the keys waiting for verification.
        auto *phone = qobject_cast<mobile::PhoneShell *>(shown);
        if (!phone) return shown;
        auto *notices = new VaultNotices(
            controller, shown, true,
            [&controller, phone](QWidget *, const RefusedLine &line) { openRefusedPhone(controller, *phone, line); },
            parent);
        notices->takeRecovery();
        return notices;
    });
}

} // namespace vaults
