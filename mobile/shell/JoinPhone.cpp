#include "mobile/shell/JoinPhone.h"

#include "app/recordings/service/RecordingService.h"
#include "app/sessions/AppController.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SettingsWindow.h"
#include "data/diagnostics/Product.h"
#include "mobile/account/AccountPage.h"
#include "mobile/account/ProfileTab.h"
#include "mobile/connections/history/PhoneHistoryPage.h"
#include "mobile/connections/tab/ConnectionsTab.h"
#include "mobile/containers/ContainersPhoneJoin.h"
#include "mobile/diagnostics/FeedbackSheet.h"
#include "mobile/files/browse/BrowseJoin.h"
#include "mobile/files/sheets/SelectionOps.h"
#include "mobile/forms/PagesJoin.h"
#include "mobile/forms/ServerForm.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/hosts/ServersPage.h"
#include "mobile/keys/KeyWaitBarPhone.h"
#include "mobile/keys/KeysPage.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/recordings/RecordingsPage.h"
#include "mobile/shell/HardwareKeyboardState.h"
#include "mobile/shell/PhoneShell.h"
#include "mobile/snippets/CommandsPage.h"
#include "mobile/snippets/FingerprintsPage.h"
#include "mobile/terminal/JoinKeyboardSettings.h"
#include "mobile/terminal/JoinPaneUploads.h"
#include "mobile/terminal/JoinPhoneTerminal.h"
#include "mobile/terminal/JoinTerminalPanel.h"
#include "mobile/terminal/JoinTerminalPieces.h"
#include "mobile/terminal/KeyboardInset.h"
#include "mobile/terminal/PagePlace.h"
#include "mobile/tunnels/TunnelsPage.h"
#include "mobile/vaults/VaultsTab.h"

#include <QPointer>

namespace mobile {

namespace {

// The vaults tab's sections and the drawer's pages of the phone's own areas: the commands and
// tunnels over the tab's services, the rest over the shell's controller.
class PhoneVaultsPages final : public vaults::VaultsPages {
public:
    explicit PhoneVaultsPages(app::AppController &controller) : _controller(controller) { }
    QWidget *keys(vaults::Services) override { return keys::keysPage(_controller); }
    QWidget *commands(vaults::Services services) override { return snippets::commandsPage(services); }
    QWidget *tunnels(vaults::Services services) override { return snippets::tunnelsPage(services); }
    QWidget *fingerprints(vaults::Services) override { return snippets::makeFingerprintsPage(_controller); }
    QWidget *account(vaults::Services) override
    {
        return new accountpage::AccountPage(_controller, _controller.language());
    }
    // The phone's history page over the connections tab.
    QWidget *commandHistory(vaults::Services) override { return new PhoneHistoryPage(_controller); }
    void pushRecordings(PhoneNavigator &navigator, vaults::Services) override
    {
        recordings::pushRecordings(navigator, ::recordings::RecordingService::of(_controller.lifetime()),
                                   _controller.data(), _controller.language(), _controller);
    }

private:
    app::AppController &_controller;
};

// The profile tab's rows open their pages on the tab's navigator.
class PhoneProfilePages final : public accountpage::ProfilePages {
public:
    void open(QWidget *context, app::OpenVault &vault, const appdata::ProfileRow &row) override
    {
        using K = appdata::ProfileRow::Kind;
        auto *settings = app::findVaultPart<shell::VaultSettingsPages>(vault);
        PhoneNavigator *navigator = PhoneNavigator::of(context);
        if (!settings || !navigator) return;
        if (row.kind == K::feedback) {
            if (auto *product = product::ProductService::current())
                diagnostics::openRateAndFeedback(context, *product, vault.language());
            return;
        }
        QWidget *page = row.kind == K::account ? new accountpage::AccountPage(vault, vault.language())
                                               : settings->page(row, vault.language());
        // Every row the profile tab lists has its page once the areas are joined.
        if (page) navigator->push(page);
    }
};

} // namespace

void joinPhone(app::HostContext host)
{
    forms::joinFormPages();
    files::joinBrowseScreens();
    containers::joinContainersPhone();
    term::joinPhoneTerminal();
    term::joinPaneUploads();
    joinTerminalPieces();
    joinKeyboardSettings();
    joinTerminalPanel();
    app::addVaultPartMaker([](app::AppController &controller) {
        app::vaultPart<shell::VaultSettingsPages>(controller.lifetime(),
                                                  [&controller] { return new shell::VaultSettingsPages(controller); });
    });
    accountpage::profilePages().provide<PhoneProfilePages>();
    shell::setPhoneShell([](app::HostContext host, app::AppController &controller, QWidget *parent) -> QWidget * {
        PhoneShell::Pages pages;
        // The sections and pages other areas lend the vaults tab and its drawer.
        vaults::vaultsPages().provide<PhoneVaultsPages>(controller);
        pages.vaults = [&controller](PhoneShell &shell) -> QWidget * {
            return new vaults::VaultsTab(vaults::PhoneVaults::of(controller, shell));
        };
        // The Connections tab; its empty view leads to the Vaults tab.
        pages.connections = [&controller](PhoneShell &shell) -> QWidget * {
            QPointer<PhoneShell> guard(&shell);
            return conntab::connectionsTabFor(controller, [guard] {
                if (guard) guard->goTab(PhoneShell::vaultsTab);
            });
        };
        // The profile tab, whose rows open their pages on the tab's navigator.
        pages.profile = [&controller](PhoneShell &) -> QWidget * {
            return new accountpage::ProfileTab(controller, controller.language());
        };
        // The account page, where the sign-in notice leads.
        pages.account = [&controller]() -> QWidget * {
            return new accountpage::AccountPage(controller, controller.language());
        };
        // A browsing session's files beside the terminal, or on a page of their own.
        pages.folder = [&controller](QObject *session, const QString &title) -> QWidget * {
            return files::shellFolder(controller, session, title);
        };
        // Vault keys waiting for verification stand above every tab.
        pages.wrapTabs = [&controller](QWidget *tabs) -> QWidget * {
            return new keys::KeyWaitBarPhone(
                controller.sync(), controller.data(), [&controller] { return controller.language(); }, tabs);
        };
        // The terminal page of each tab, with its routes over the shell.
        term::giveTerminalPages(pages, controller);
        auto *phone = new PhoneShell(controller, std::move(pages), parent);
        term::attachRoutes(*phone, controller);
        files::joinPhoneFiles(host.messenger, controller, phone);
        files::openFileLinksOver(phone, controller);
        // The key bar, the suggestion strip and Ask follow whether a hardware keyboard is in use.
        HardwareKeyboardState &keyboard = HardwareKeyboardState::shared();
        keyboard.start(host.messenger);
        QObject::connect(&term::KeyboardInset::shared(), &term::KeyboardInset::changed, phone,
                         [&keyboard] { keyboard.bottomInset(term::KeyboardInset::shared().height()); });
        return phone;
    });
}

} // namespace mobile
