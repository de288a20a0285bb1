#pragma once

// Who is in one vault of the team and the owner's changes to it, shared by the desktop panel and
// the phone page: the members as the core lists them, the error of the last failure, and a busy
// flag while a change runs (the screens disable their controls then). Every change runs through
// the team service (the core call, a sync, a fresh overview) and is followed by a new load. A
// change that works clears an earlier error. The core calls are replaceable hooks.

#include "core_api/wire/records/TeamRecords.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace teams {

class TeamService;

struct VaultDetailsHooks {
    std::function<QCoro::Task<std::vector<wire::VaultMemberItem>>(QString vaultId)> members;
    std::function<QCoro::Task<void>(QString vaultId, QString userId, QString role)> setRole;
    std::function<QCoro::Task<void>(QString vaultId, QString userId)> remove;
    std::function<QCoro::Task<void>(QString vaultId)> deleteShared;
    std::function<QCoro::Task<void>(QString vaultId, QString userId, QString role, QString fingerprint)> add;
};
// The core's operations by default.
VaultDetailsHooks &vaultDetailsHooks();

// The user owns the team of the overview; only then are the managing controls shown.
bool managesVaults(const std::optional<wire::TeamOverview> &overview);
// The team's active members who are not among the vault's loaded members, in the team's order;
// every active member while nothing is loaded.
std::vector<wire::TeamMemberItem> addCandidates(const std::optional<wire::TeamOverview> &overview,
                                                const std::optional<std::vector<wire::VaultMemberItem>> &members);

// Adds the member to the vault through the team service after the fingerprint was compared: none
// when it worked, else the text to show.
QCoro::Task<std::optional<QString>> addVaultMember(TeamService &service, QString language, QString vaultId,
                                                   QString userId, QString role, QString fingerprint);

class VaultDetailsModel final : public QObject {
    Q_OBJECT

public:
    using Verify = std::function<QCoro::Task<bool>(QString userId)>;

    VaultDetailsModel(TeamService &service, QString vaultId, QString language, QObject *parent = nullptr);

    const QString &vaultId() const { return _vaultId; }
    const std::optional<std::vector<wire::VaultMemberItem>> &members() const { return _members; }
    const std::optional<QString> &error() const { return _error; }
    bool busy() const { return _busy; }
    void setError(std::optional<QString> error);
    // The e-mail of the loaded member with that id, else the id itself.
    QString nameOf(const QString &userId) const;

    // Reads the members; a failure becomes the error and keeps the members as they were.
    QCoro::Task<void> load();
    // The change through the team service, then a load. True when the change worked; a second
    // change while one runs is refused.
    QCoro::Task<bool> change(std::function<QCoro::Task<void>()> operation);
    QCoro::Task<bool> setRole(QString userId, QString role);
    // A refusal for a person whose key this device has not verified asks `verify` about them
    // (each once) and tries again when they were verified; declining ends without error.
    QCoro::Task<bool> removeMember(QString userId, Verify verify);
    QCoro::Task<bool> deleteVault();

Q_SIGNALS:
    void changed();

private:
    QPointer<TeamService> _service;
    QString _vaultId;
    QString _language;
    std::optional<std::vector<wire::VaultMemberItem>> _members;
    std::optional<QString> _error;
    bool _busy = false;
    int _loads = 0;
};

} // namespace teams
