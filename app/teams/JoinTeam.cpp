#include "app/teams/JoinTeam.h"

#include "app/forms/DeskForm.h"
#include "app/hosts/HostsPageHooks.h"
#include "app/sessions/AppController.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellRail.h"
#include "app/shell/ShellSeams.h"
#include "app/teams/AddServersForm.h"
#include "app/teams/HandOverForms.h"
#include "app/teams/TeamForms.h"
#include "app/teams/TeamPage.h"
#include "app/teams/TeamWaitingBar.h"
#include "app/teams/TransferDialog.h"
#include "app/vaults/VaultMenu.h"
#include "data/account/UntrustedName.h"
#include "data/teams/TeamHandOver.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamTexts.h"
#include "data/vault/SyncService.h"
#include "mobile/account/AccountPage.h"
#include "mobile/account/ProfileTab.h"
#include "mobile/hosts/ServersHooks.h"
#include "mobile/kit/PhoneNavigator.h"
#include "mobile/teams/TeamPhonePage.h"
#include "mobile/teams/TeamSheets.h"
#include "mobile/teams/TransferSheet.h"
#include "mobile/teams/VaultDetailPhonePage.h"
#include "mobile/vaults/VaultSelector.h"
#include "mobile/vaults/VaultsTab.h"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

namespace teams {

namespace {

app::AppController *controllerOf(app::OpenVault &vault) { return dynamic_cast<app::AppController *>(&vault); }

// The team section of the account site, signed in when the core gives a link for it.
QCoro::Task<void> openAccountTeam(QPointer<app::AppController> owner)
{
    if (!owner) co_return;
    const QString language = TeamTexts(owner->language()).language();
    const QString path = language == QLatin1String("en")
        ? QStringLiteral("/account/#team")
        : QLatin1Char('/') + language + QStringLiteral("/account/#team");
    std::optional<QString> linked;
    try {
        auto asking = owner->sync().webLink(path);
        linked = co_await std::move(asking);
    } catch (const std::exception &) {
        // The plain page serves when no signed-in link comes.
    }
    if (!owner) co_return;
    const std::optional<QString> base = owner->sync().serverUrl();
    if (!base) co_return;
    QDesktopServices::openUrl(QUrl(*base + linked.value_or(path)));
}

std::function<QCoro::Task<std::optional<QString>>(TeamService &)> accepter(QPointer<app::AppController> owner)
{
    return [owner](TeamService &service) -> QCoro::Task<std::optional<QString>> {
        const QString language = owner ? owner->language() : QStringLiteral("en");
        auto accepting = acceptTransfer(service, language, [owner] { openAccountTeam(owner); });
        const std::optional<QString> problem = co_await std::move(accepting);
        co_return problem;
    };
}

TeamPageHooks deskHooks(app::AppController &controller)
{
    TeamPageHooks hooks;
    QPointer<app::AppController> owner(&controller);
    hooks.openAccountSettings = [owner](QWidget *context) {
        if (owner && shell::seams().showSettings)
            shell::seams().showSettings(context, *owner, shell::SettingsTab::account);
    };
    hooks.grant = [owner](QWidget *context, const wire::TeamMemberItem &member) {
        if (owner) showGrantDialog(context, owner->team(), owner->data(), member, owner->language());
    };
    hooks.invite = [owner](QWidget *context) {
        if (owner) showInviteDialog(context, owner->team(), owner->language());
    };
    hooks.handOver = [owner](QWidget *context, const wire::TeamMemberItem &member) {
        if (owner) showHandOverDialog(context, owner->team(), member, owner->language());
    };
    hooks.acceptTransfer = accepter(owner);
    hooks.addServers = [owner](QWidget *context, const QString &) {
        if (owner)
            showAddServersDialog(context, *owner, [owner](QWidget *where, vault::TransferSelection chosen) {
                // From the personal vault; the form asks for the target and move or copy.
                if (owner) showTransfer(where, owner->data(), owner->language(), std::move(chosen), std::nullopt);
            });
    };
    return hooks;
}

VaultPhoneHooks vaultPhoneHooks(app::AppController &controller)
{
    VaultPhoneHooks hooks;
    QPointer<app::AppController> owner(&controller);
    hooks.verifyKey = [owner](QWidget *context, QString userId, QString name) -> QCoro::Task<bool> {
        if (!owner) co_return false;
        auto checking = showVerifyKeySheet(context, userId, name, owner->language());
        const bool verified = co_await std::move(checking);
        co_return verified;
    };
    hooks.addMember = [owner](QWidget *context, vault::VaultRef ref,
                              std::vector<wire::TeamMemberItem> candidates) -> QCoro::Task<void> {
        if (!owner) co_return;
        auto showing = showAddMemberSheet(context, owner->team(), std::move(ref), std::move(candidates),
                                          owner->language());
        co_await std::move(showing);
    };
    return hooks;
}

TeamPhoneHooks phoneHooks(app::AppController &controller, bool withAccount)
{
    TeamPhoneHooks hooks;
    QPointer<app::AppController> owner(&controller);
    const auto pushAccount = [owner](QWidget *context) {
        mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(context);
        if (owner && navigator) navigator->push(new mobile::accountpage::AccountPage(*owner, owner->language()));
    };
    if (withAccount) hooks.openAccount = pushAccount;
    hooks.openAccountArea = pushAccount;
    hooks.grant = [owner](QWidget *context, const wire::TeamMemberItem &member) {
        if (owner) showGrantSheet(context, owner->team(), owner->data(), member, owner->language());
    };
    hooks.invite = [owner](QWidget *context) {
        if (owner) showInviteSheet(context, owner->team(), owner->language());
    };
    hooks.handOver = [owner](QWidget *context, const wire::TeamMemberItem &member) {
        if (owner) showHandOverSheet(context, owner->team(), member, owner->language());
    };
    hooks.acceptTransfer = accepter(owner);
    hooks.addServers = [owner](QWidget *context, const QString &) {
        if (owner)
            showAddServersSheet(context, *owner, [owner](QWidget *where, vault::TransferSelection chosen) {
                if (owner) showTransferPhone(where, owner->data(), owner->language(), std::move(chosen), std::nullopt);
            });
    };
    hooks.openVault = [owner](QWidget *context, const QString &vaultId) {
        mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(context);
        if (!owner || !navigator) return;
        navigator->push(new VaultDetailPhonePage(owner->team(), *owner, vaultId, owner->team().overview(),
                                                 vaultPhoneHooks(*owner)));
    };
    return hooks;
}

QWidget *phonePage(app::OpenVault &vault, bool withAccount)
{
    app::AppController *controller = controllerOf(vault);
    if (!controller) return nullptr;
    return new TeamPhonePage(controller->team(), vault, phoneHooks(*controller, withAccount));
}

void pushPhonePage(QWidget *context, app::OpenVault &vault)
{
    mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(context);
    if (!navigator) return;
    if (QWidget *page = phonePage(vault, false)) navigator->push(page);
}

// The team's page from the phone drawer.
class PhoneTeamSection final : public mobile::vaults::TeamSection {
public:
    QWidget *page(mobile::vaults::Services services) override
    {
        return phonePage(services.get<app::OpenVault>(), true);
    }
};

// The team's page over the phone servers page, forms, vault sheet and account's vaults.
class PhoneTeamPage final : public mobile::hosts::TeamPage {
public:
    void open(QWidget *context, app::OpenVault &vault) override { pushPhonePage(context, vault); }
};

} // namespace

void joinTeam()
{
    shell::addSectionPage(app::VaultSection::team, [](shell::ShellServices services) -> QWidget * {
        app::OpenVault &vault = services.get<app::OpenVault>();
        app::AppController *controller = controllerOf(vault);
        return controller ? new TeamPage(controller->team(), vault, deskHooks(*controller)) : nullptr;
    });
    // The hosts page's banner for people waiting for access or an invitation to this account.
    hosts::pageHooks().teamBanner = [](hosts::PageServices services) -> QWidget * {
        app::AppController *controller = controllerOf(services.get<app::OpenVault>());
        if (!controller) return nullptr;
        app::SessionTabs &tabs = services.get<app::SessionTabs>();
        return new TeamWaitingBar(controller->team(), controller->language(),
                                  [&tabs] { tabs.showVault(app::VaultSection::team); });
    };
    // The vault menu's team line: waiting while a member who is not the owner has no access yet.
    vaults::vaultMenuHooks().teamStanding = [](app::OpenVault &vault) -> std::optional<::vaults::TeamStanding> {
        app::AppController *controller = controllerOf(vault);
        if (!controller) return std::nullopt;
        const auto &overview = controller->team().overview();
        if (!overview || !overview->team) return std::nullopt;
        return ::vaults::TeamStanding{overview->team->isOwner, overview->hasAccess};
    };
    // The rail's profile dot: people waiting for the owner, invitations to the user.
    shell::railHooks().teamAttention = [](app::OpenVault &vault) {
        app::AppController *controller = controllerOf(vault);
        return controller ? controller->team().attention() : 0;
    };
    shell::railHooks().watchTeam = [](QObject *context, app::OpenVault &vault, std::function<void()> changed) {
        if (app::AppController *controller = controllerOf(vault))
            QObject::connect(&controller->team(), &TeamService::changed, context, std::move(changed));
    };
    // A form's "Share with team" without a shared vault leads to the team section.
    forms::deskHooks().showTeam = [](hosts::PageServices services) {
        services.get<app::SessionTabs>().showVault(app::VaultSection::team);
    };
    // The profile tab's row and the tablet's settings sheet.
    auto &settings = shell::settingsServices();
    settings.otherPage = [earlier = settings.otherPage](app::OpenVault &vault,
                                                        const appdata::ProfileRow &row) -> QWidget * {
        if (row.kind == appdata::ProfileRow::Kind::team) return phonePage(vault, true);
        return earlier ? earlier(vault, row) : nullptr;
    };
    mobile::vaults::teamSection().provide<PhoneTeamSection>();
    mobile::hosts::teamPage().provide<PhoneTeamPage>();
    // The profile tab's team line: the team's name, or that access is awaited.
    mobile::accountpage::profileTabHooks().teamValue = [](app::OpenVault &vault,
                                                          const QString &language) -> std::optional<QString> {
        app::AppController *controller = controllerOf(vault);
        if (!controller || !controller->sync().linked()) return std::nullopt;
        const auto &overview = controller->team().overview();
        if (!overview || !overview->team) return std::nullopt;
        if (!overview->hasAccess && !overview->team->isOwner) return TeamTexts(language).t("statusWaiting");
        return account::untrustedText(QString::fromStdString(overview->team->name));
    };
}

} // namespace teams
