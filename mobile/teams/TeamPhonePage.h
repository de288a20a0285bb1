#pragma once

// The team page of phones and tablets: why there is no team yet and how to get one, the
// invitations waiting for the account, or the team itself: the hand-over waiting, this account's
// access, the team's name and settings, the owner's guide, the members and invitations and the
// vaults. It asks the team service for a fresh overview when it opens and follows the service, the
// sync service and the vault model as they notify: its sections and rows are models, and only the
// rows whose content changed are made again, so the others keep their widgets, the keyboard and
// the place scrolled to. Every change goes through the service.

#include "mobile/kit/ModelSections.h"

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
    void followSoon();
    // Brings the page to the service's state: the rows that differ are made again.
    void follow();
    // The view of a state without an overview ("account", "loading", "failed:" and the text), or
    // none for the empty one; made again only when the state changes.
    void showState(const QString &state);
    QWidget *row(const kit::RowsModel &rows, int at);
    // Brings a row to its new value in place where it can (the two-factor switch).
    bool updateRow(QWidget *widget, const kit::RowsModel &rows, int at);
    // A tap that runs the call on the service, unless a change runs already.
    std::function<void()> tapRunning(std::function<QCoro::Task<void>(TeamService &)> call);
    std::vector<mobile::ModelSections::Part> noTeam(const wire::TeamOverview &overview);
    std::vector<mobile::ModelSections::Part> inTeam(const wire::TeamOverview &overview);
    void guide(const wire::TeamOverview &overview, std::vector<mobile::ModelSections::Part> &out);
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
    mobile::ModelSections *_sections = nullptr;
    QString _state;
    QPointer<QWidget> _stateView;
    QString _typedName;
    bool _busy = false;
    bool _queued = false;
};

} // namespace teams
