#pragma once

// The team page of phones and tablets: why there is no team yet and how to get one, the
// invitations waiting for the account, or the team itself: the hand-over waiting, this account's
// access, the team's name and settings, the owner's guide, the members and invitations and the
// vaults. It asks the team service for a fresh overview when it opens and rebuilds whenever the
// service, the sync service or the vault model notifies; every change goes through the service.

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>

class QVBoxLayout;

namespace app {
class OpenVault;
}
namespace wire {
struct TeamInviteItem;
struct TeamMemberItem;
struct TeamOverview;
} // namespace wire

namespace teams {

class TeamService;

// What the phone page opens that other areas or later sheets provide; the join sets them.
struct TeamPhoneHooks {
    // The account and sync settings, given by the openers that lead there.
    std::function<void(QWidget *context)> openAccount;
    // The account area for the two-factor notes.
    std::function<void(QWidget *context)> openAccountArea;
    std::function<void(QWidget *context, const wire::TeamMemberItem &member)> grant;
    std::function<void(QWidget *context, const wire::TeamMemberItem &member)> handOver;
    std::function<void(QWidget *context)> invite;
    std::function<void(QWidget *context, const QString &vaultId)> addServers;
    std::function<void(QWidget *context, const QString &vaultId)> openVault;
    std::function<QCoro::Task<std::optional<QString>>(TeamService &)> acceptTransfer;
};

class TeamPhonePage final : public QWidget {
    Q_OBJECT

public:
    TeamPhonePage(TeamService &service, app::OpenVault &vault, TeamPhoneHooks hooks, QWidget *parent = nullptr);
    ~TeamPhonePage() override;

    bool busy() const { return _busy; }
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);

private:
    void rebuildSoon();
    void rebuild();
    std::vector<QWidget *> sections();
    std::vector<QWidget *> noTeam(const wire::TeamOverview &overview);
    std::vector<QWidget *> inTeam(const wire::TeamOverview &overview);
    std::vector<QWidget *> guide(const wire::TeamOverview &overview);
    QCoro::Task<void> memberMenu(wire::TeamMemberItem member);
    QCoro::Task<void> inviteMenu(wire::TeamInviteItem invite);
    QCoro::Task<void> askRename();
    QCoro::Task<void> askNewVault();
    QCoro::Task<void> askLeave();
    QCoro::Task<void> twoFactorFirst();
    QCoro::Task<void> acceptTransfer();
    QString language() const;

    QPointer<TeamService> _service;
    app::OpenVault &_vault;
    TeamPhoneHooks _hooks;
    QVBoxLayout *_column = nullptr;
    QString _typedName;
    bool _busy = false;
    bool _queued = false;
};

} // namespace teams
