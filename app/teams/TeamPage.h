#pragma once

// The team section of the desktop shell: for the open vault's account either the way into a team
// (invitations to accept, making a team) or the team itself: this user's state in it, its name
// and settings, the owner's guide, its members and invitations, its vaults and the chosen vault's
// details. It keeps no team data of its own: it redraws from the team service whenever the
// service, the sync service or the vault model notifies, keeping its scroll, its members list
// (rows of a model: only the people who changed get new rows) and the chosen vault's details.
// Every change goes through the service; while one runs, the page's actions do nothing.

#include "app/kit/RowsModel.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace app {
class OpenVault;
}
namespace wire {
struct TeamMemberItem;
struct TeamOverview;
} // namespace wire

namespace teams {

class TeamService;
class VaultDetails;

// What the page opens that other areas or later dialogs provide; the join sets them.
struct TeamPageHooks {
    // The settings window on its account tab.
    std::function<void(QWidget *context)> openAccountSettings;
    // The owner's flows.
    std::function<void(QWidget *context, const wire::TeamMemberItem &member)> grant;
    std::function<void(QWidget *context, const wire::TeamMemberItem &member)> handOver;
    std::function<void(QWidget *context)> invite;
    std::function<void(QWidget *context, const QString &vaultId)> addServers;
    // Accepts an ownership offer: null when it worked, else the text to show.
    std::function<QCoro::Task<std::optional<QString>>(TeamService &)> acceptTransfer;
};

class TeamPage final : public QWidget {
    Q_OBJECT

public:
    TeamPage(TeamService &service, app::OpenVault &vault, TeamPageHooks hooks, QWidget *parent = nullptr);
    ~TeamPage() override;

    bool busy() const { return _busy; }
    const std::optional<QString> &selectedVault() const { return _selectedVault; }
    VaultDetails *details() const;
    void selectVault(const std::optional<QString> &vaultId);
    // Runs one of the page's actions: busy while it runs, a failure in the message bar (or the
    // two-factor dialog for an owner who lacks it).
    QCoro::Task<void> run(std::function<QCoro::Task<void>()> action);

private:
    void rebuildSoon();
    void rebuild();
    QWidget *body();
    QWidget *noTeam(const wire::TeamOverview &overview);
    QWidget *inTeam(const wire::TeamOverview &overview);
    QWidget *guide(const wire::TeamOverview &overview);
    // A row of the members list: the owner, a member or an invitation.
    struct MemberLine {
        enum Kind { owner, member, invitation } kind = member;
        QString id;
        QString email;
        QString role;
        bool hasAccess = false;
        bool missingTwoFactor = false;
        bool ownerView = false;
        bool handOverOpen = false;
        bool operator==(const MemberLine &) const = default;
    };
    QWidget *members(const wire::TeamOverview &overview);
    QWidget *memberRow(const MemberLine &line);
    std::optional<wire::TeamMemberItem> memberOf(const QString &id) const;
    QWidget *vaults(const wire::TeamOverview &overview);
    QWidget *memberMenuButton(const MemberLine &line);
    // The page's scrolling column of parts; kept, with its scroll, while the page stays of one kind.
    QWidget *column(const std::vector<QWidget *> &children, const QString &kind);
    QCoro::Task<void> askRename();
    QCoro::Task<void> askLeave();
    QCoro::Task<void> askNewVault();
    QCoro::Task<void> askRemove(wire::TeamMemberItem member);
    QCoro::Task<void> twoFactorFirst();
    QCoro::Task<void> acceptTransfer();
    QString language() const;

    QPointer<TeamService> _service;
    app::OpenVault &_vault;
    TeamPageHooks _hooks;
    QWidget *_progress = nullptr;
    QVBoxLayout *_holder = nullptr;
    QString _typedName;
    bool _busy = false;
    bool _queued = false;
    std::optional<QString> _selectedVault;
    // The chosen vault's details, kept across rebuilds while the same vault with the same item
    // count stays chosen, so its members and its error survive the page's redraws.
    QPointer<VaultDetails> _details;
    QString _detailsKey;
    QPointer<QScrollArea> _scroll;
    QVBoxLayout *_inner = nullptr;
    QString _columnKind;
    // The members part, kept while this user's side of the team (owner or not) stays.
    QPointer<QWidget> _members;
    bool _membersOwner = false;
    kit::RowsModel _memberRows;
};

} // namespace teams
