#include "app/teams/JoinTeam.h"

#include "app/hosts/HostsPageHooks.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/VaultPart.h"
#include "app/shell/JoinShell.h"
#include "app/shell/SettingsWindow.h"
#include "app/shell/ShellRail.h"
#include "app/shell/seams/ShellSeams.h"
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
#include "data/teams/TeamShared.h"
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

using TeamOwner = app::Guarded<app::OpenVault>;

// The vault's team service, none once the vault is left or when it has none.
TeamService *teamOf(const TeamOwner &owner) { return owner ? app::findVaultPart<TeamService>(*owner) : nullptr; }

// The team section of the account site, signed in when the core gives a link for it in time.
QCoro::Task<void> openAccountTeam(TeamOwner owner)
{
    if (!owner) co_return;
    const QUrl page = co_await sitePageUrl(owner->sync(), accountTeamPath());
    QDesktopServices::openUrl(page);
}

std::function<QCoro::Task<std::optional<QString>>(TeamService &)> accepter(TeamOwner owner)
{
    return [owner](TeamService &service) -> QCoro::Task<std::optional<QString>> {
        const QString language = owner ? owner->language() : QStringLiteral("en");
        auto accepting = acceptTransfer(service, language, [owner] { openAccountTeam(owner); });
        const std::optional<QString> problem = co_await std::move(accepting);
        co_return problem;
    };
}

TeamPageHooks deskHooks(shell::SettingsVault settings)
{
    TeamPageHooks hooks;
    const TeamOwner owner(settings.get<app::OpenVault>());
    hooks.openAccountSettings = [owner, settings](QWidget *context) {
        if (owner) shell::openSettings(context, settings, shell::SettingsTab::account);
    };
    hooks.grant = [owner](QWidget *context, const wire::TeamMemberItem &member) {
        if (TeamService *team = teamOf(owner))
            showGrantDialog(context, *team, owner->data(), member, owner->language());
    };
    hooks.invite = [owner](QWidget *context) {
        if (TeamService *team = teamOf(owner)) showInviteDialog(context, *team, owner->language());
    };
    hooks.handOver = [owner](QWidget *context, const wire::TeamMemberItem &member) {
        if (TeamService *team = teamOf(owner)) showHandOverDialog(context, *team, member, owner->language());
    };
    hooks.acceptTransfer = accepter(owner);
    hooks.addServers = [owner](QWidget *context, const QString &) {
        if (app::OpenVault *vault = owner.get())
            showAddServersDialog(context, *vault, [owner](QWidget *where, vault::TransferSelection chosen) {
                // From the personal vault; the form asks for the target and move or copy.
                if (app::OpenVault *open = owner.get())
                    showTransfer(where, open->data(), open->language(), std::move(chosen), std::nullopt);
            });
    };
    return hooks;
}

VaultPhoneHooks vaultPhoneHooks(TeamOwner owner)
{
    VaultPhoneHooks hooks;
    hooks.verifyKey = [owner](QWidget *context, QString userId, QString name) -> QCoro::Task<bool> {
        if (!owner) co_return false;
        auto checking = showVerifyKeySheet(context, userId, name, owner->language());
        const bool verified = co_await std::move(checking);
        co_return verified;
    };
    hooks.addMember = [owner](QWidget *context, vault::VaultRef ref,
                              std::vector<wire::TeamMemberItem> candidates) -> QCoro::Task<void> {
        TeamService *team = teamOf(owner);
        if (!team) co_return;
        auto showing = showAddMemberSheet(context, *team, std::move(ref), std::move(candidates), owner->language());
        co_await std::move(showing);
    };
    return hooks;
}

TeamPhoneHooks phoneHooks(TeamOwner owner, bool withAccount)
{
    TeamPhoneHooks hooks;
    const auto pushAccount = [owner](QWidget *context) {
        mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(context);
        if (app::OpenVault *vault = owner.get(); vault && navigator)
            navigator->push(new mobile::accountpage::AccountPage(*vault, vault->language()));
    };
    if (withAccount) hooks.openAccount = pushAccount;
    hooks.openAccountArea = pushAccount;
    hooks.grant = [owner](QWidget *context, const wire::TeamMemberItem &member) {
        if (TeamService *team = teamOf(owner)) showGrantSheet(context, *team, owner->data(), member, owner->language());
    };
    hooks.invite = [owner](QWidget *context) {
        if (TeamService *team = teamOf(owner)) showInviteSheet(context, *team, owner->language());
    };
    hooks.handOver = [owner](QWidget *context, const wire::TeamMemberItem &member) {
        if (TeamService *team = teamOf(owner)) showHandOverSheet(context, *team, member, owner->language());
    };
    hooks.acceptTransfer = accepter(owner);
    hooks.addServers = [owner](QWidget *context, const QString &) {
        if (app::OpenVault *vault = owner.get())
            showAddServersSheet(context, *vault, [owner](QWidget *where, vault::TransferSelection chosen) {
                if (app::OpenVault *open = owner.get())
                    showTransferPhone(where, open->data(), open->language(), std::move(chosen), std::nullopt);
            });
    };
    hooks.openVault = [owner](QWidget *context, const QString &vaultId) {
        mobile::PhoneNavigator *navigator = mobile::PhoneNavigator::of(context);
        TeamService *team = teamOf(owner);
        if (!team || !navigator) return;
        navigator->push(new VaultDetailPhonePage(*team, *owner, vaultId, team->overview(), vaultPhoneHooks(owner)));
    };
    return hooks;
}

QWidget *phonePage(app::OpenVault &vault, bool withAccount)
{
    TeamService *team = app::findVaultPart<TeamService>(vault);
    if (!team) return nullptr;
    return new TeamPhonePage(*team, vault, phoneHooks(TeamOwner(vault), withAccount));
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

// The rail's profile dot: people waiting for the owner, invitations to the user.
class RailTeam final : public shell::TeamAttention {
public:
    int count(app::OpenVault &vault) override
    {
        TeamService *team = app::findVaultPart<TeamService>(vault);
        return team ? team->attention() : 0;
    }
    void watch(QObject *context, app::OpenVault &vault, std::function<void()> changed) override
    {
        if (TeamService *team = app::findVaultPart<TeamService>(vault))
            QObject::connect(team, &TeamService::changed, context, std::move(changed));
    }
};

// The hosts page's banner for people waiting for access or an invitation to this account.
class PageTeamBanner final : public hosts::TeamWaitingBanner {
public:
    QWidget *banner(hosts::PageServices services) override
    {
        app::OpenVault &vault = services.get<app::OpenVault>();
        TeamService *team = app::findVaultPart<TeamService>(vault);
        if (!team) return nullptr;
        app::SessionTabs &tabs = services.get<app::SessionTabs>();
        return new TeamWaitingBar(*team, vault.language(), [&tabs] { tabs.showVault(app::VaultSection::team); });
    }
};

// The vault menu's team line: waiting while a member who is not the owner has no access yet.
class MenuTeamStanding final : public ::vaults::TeamStandingOf {
public:
    std::optional<::vaults::TeamStanding> standing(app::OpenVault &vault) override
    {
        return teamStanding(app::findVaultPart<TeamService>(vault));
    }
};

} // namespace

namespace {

// The profile tab's team line.
class TeamLine final : public mobile::accountpage::ProfileValue {
public:
    std::optional<QString> value(app::OpenVault &vault, const QString &language) override
    {
        TeamService *team = app::findVaultPart<TeamService>(vault);
        if (!team || !vault.sync().linked()) return std::nullopt;
        const auto &overview = team->overview();
        if (!overview || !overview->team) return std::nullopt;
        if (!overview->hasAccess && !overview->team->isOwner) return TeamTexts(language).t("statusWaiting");
        return account::untrustedText(QString::fromStdString(overview->team->name));
    }
    void follow(app::OpenVault &vault, QObject *context, std::function<void()> changed) override
    {
        if (TeamService *team = app::findVaultPart<TeamService>(vault))
            QObject::connect(team, &TeamService::changed, context, std::move(changed));
    }
};

} // namespace

void joinTeam()
{
    shell::addSectionPage(app::VaultSection::team, [](shell::ShellServices services) -> QWidget * {
        app::OpenVault &vault = services.get<app::OpenVault>();
        TeamService *team = app::findVaultPart<TeamService>(vault);
        return team ? new TeamPage(*team, vault, deskHooks(services)) : nullptr;
    });
    hosts::teamWaitingBanner().provide<PageTeamBanner>();
    vaults::teamStandingOf().provide<MenuTeamStanding>();
    shell::teamAttention().provide<RailTeam>();
    // The profile tab's row and the tablet's settings sheet.
    shell::addSettingsPage({appdata::ProfileRow::Kind::team}, [](shell::SettingsVault vault) -> QWidget * {
        return phonePage(vault.get<app::OpenVault>(), true);
    });
    mobile::vaults::teamSection().provide<PhoneTeamSection>();
    mobile::hosts::teamPage().provide<PhoneTeamPage>();
    // The profile tab's team line: the team's name, or that access is awaited.
    mobile::accountpage::teamValue().provide<TeamLine>();
}

} // namespace teams
