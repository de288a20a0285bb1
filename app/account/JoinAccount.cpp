#include "app/account/JoinAccount.h"

#include "app/sessions/OpenVault.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellRail.h"
#include "app/shell/ShellTexts.h"
#include "app/shell/UpdatePages.h"
#include "app/shell/seams/ShellSeams.h"
#include "core_api/Refusal.h"
#include "data/account/AccountApi.h"
#include "mobile/account/AccountFlow.h"
#include "mobile/account/AccountPage.h"
#include "mobile/account/AccountPageHooks.h"
#include "mobile/account/PhoneSignOut.h"
#include "mobile/account/ProfileTab.h"

#include <QPointer>

namespace account {

namespace {

QCoro::Task<void> askForAccountWhenNeeded(app::OpenVault &vault)
{
    QPointer<QObject> alive(&vault.lifetime());
    const std::shared_ptr<AccountApi> api = AccountApi::core();
    const bool needed = co_await mobile::accountpage::vaultNeedsAccount(vault, api);
    if (!needed || !alive || vault.ending()) co_return;
    QWidget *main = shell::openMainWindow();
    if (main) co_await mobile::accountpage::showPhoneAccountNeeded(main, vault, api);
}

// The root's sign-out of this device.
QCoro::Task<bool> signOutHere()
{
    shell::VaultRoot *root = shell::vaultRoot().get();
    if (!root) throw core::Refusal(0, "internal", "No vault switch in this app", "QV-4001");
    const bool heard = co_await root->signOut();
    co_return heard;
}

// The account page's and the profile tab's flows.
class PhoneAccountFlows final : public mobile::accountpage::AccountFlows {
public:
    // "Create account" and "Sign in" of the page, the profile tab and the account-needed page:
    // the in-app flow over the main window.
    void open(QWidget *context, app::OpenVault &vault, bool create) override
    {
        using mobile::accountpage::AccountFlow;
        mobile::accountpage::openPhoneAccountFlow(context, vault, create ? AccountFlow::create : AccountFlow::signIn);
    }
    // One sign-out flow for the page and the rail's profile menu, ending in the root's sign-out.
    QCoro::Task<bool> signOut(QWidget *context, app::OpenVault &vault) override
    {
        return mobile::accountpage::phoneSignOut(context, &signOutHere, AccountApi::core(), vault.language());
    }
    // The page of a start-over elsewhere is the one the rail's account entry opens.
    void showStartedOver(QWidget *context, app::OpenVault &vault) override
    {
        if (shell::RailOpener *opener = shell::railStartedOver().get()) opener->open(context, vault);
    }
};

} // namespace

namespace {

// The profile tab's about row: "Update ready" while the shell's updates hold one.
class UpdateLine final : public mobile::accountpage::ProfileValue {
public:
    std::optional<QString> value(app::OpenVault &, const QString &language) override
    {
        if (!shell::MacUpdates::instance().ready()) return std::nullopt;
        return shell::ShellTexts(language).t(QStringLiteral("updateReady"));
    }
    void follow(app::OpenVault &, QObject *context, std::function<void()> changed) override
    {
        QObject::connect(&shell::MacUpdates::instance(), &shell::MacUpdates::changed, context, std::move(changed));
    }
};

class CompactProfileTab final : public shell::CompactProfileList {
public:
    QWidget *list(app::OpenVault &vault, const appdata::ProfileRow &shown,
                  std::function<bool(const appdata::ProfileRow &)> show) override
    {
        return new mobile::accountpage::ProfileTab(vault, shell::settingsLanguage(), std::move(show), shown);
    }
};

} // namespace

void joinAccount(app::HostContext)
{
    mobile::accountpage::accountFlows().provide<PhoneAccountFlows>();
    shell::railSignOut().provide(shell::railOpener([](QWidget *context, app::OpenVault &vault) {
        mobile::accountpage::phoneSignOut(context, &signOutHere, AccountApi::core(), vault.language());
    }));
    // Each vault the app shows is asked once whether it needs an account to go on.
    static const bool asksForAccount = [] {
        shell::addVaultShown([](app::OpenVault &vault) { askForAccountWhenNeeded(vault); });
        return true;
    }();
    (void)asksForAccount;
    // The tablet settings sheet lists the rows of the compact profile tab.
    shell::compactProfileList().provide<CompactProfileTab>();
    mobile::accountpage::updateValue().provide<UpdateLine>();
    shell::addSettingsPage({appdata::ProfileRow::Kind::account}, [](shell::SettingsVault vault) -> QWidget * {
        return new mobile::accountpage::AccountPage(vault.get<app::OpenVault>(), shell::settingsLanguage());
    });
}

} // namespace account
