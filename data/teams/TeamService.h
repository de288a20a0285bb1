#pragma once

// The open vault's picture of the user's team: the overview the core keeps, read again at the end
// of every sync run, after every team action and after every unlock. Every team screen, the hosts
// page's waiting bar and the rail's and tabs' counts read the team from here; none of them asks
// the core for the overview itself. The application controller owns one for the open vault.
//
// Team changes go through act(): the core call, then a sync, then a fresh overview. The named
// operations below are those calls; resending an invitation is the one that skips the sync.

#include "core_api/Refusal.h"
#include "core_api/wire/records/TeamRecords.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <vector>

namespace vault {
class SyncService;
enum class SyncState;
} // namespace vault

namespace teams {

class TeamService final : public QObject {
    Q_OBJECT

public:
    using Action = std::function<QCoro::Task<void>()>;
    using Reader = std::function<QCoro::Task<wire::TeamOverview>()>;
    using PasswordCheck = std::function<QCoro::Task<bool>(QString)>;
    using Clock = std::function<QDateTime()>;

    explicit TeamService(vault::SyncService &sync, QObject *parent = nullptr);
    ~TeamService() override;
    TeamService(const TeamService &) = delete;
    TeamService &operator=(const TeamService &) = delete;

    vault::SyncService &sync() const;
    // The device is linked to an account (false once the sync service is gone).
    bool linked() const;

    // The last overview read without error; kept when a later read fails or the device is unlinked.
    const std::optional<wire::TeamOverview> &overview() const { return _overview; }
    const std::optional<core::Failure> &lastError() const { return _lastError; }
    bool refreshing() const { return _refreshing; }
    // The name of the team this account was taken out of by someone else, seen by the last reads
    // (the team the overview held is gone, and this device did not leave it); none once a team is
    // held again or the person dismissed it.
    const std::optional<QString> &removedFrom() const { return _removedFrom; }
    void dismissRemoved();

    // Reads the overview; never fails (the failure's text goes to lastError). Requests while one
    // read runs fold into one more read.
    QCoro::Task<void> refresh();
    // The action, then a sync pass and an overview read that both started after it, so that the
    // overview holds when act returns shows what the action did. A failing action's error
    // reaches the caller and nothing else runs.
    QCoro::Task<void> act(Action action);

    bool isOwner() const;
    // The owner's members who wait for access; empty for everybody else.
    std::vector<wire::TeamMemberItem> waiting() const;
    // The waiting members and the invitations to this user.
    int attention() const;
    // The vault password was proved less than ten minutes ago.
    bool passwordFresh() const;
    // Proves the vault password to the core; a true answer starts a fresh ten minutes.
    QCoro::Task<bool> checkPassword(QString password);
    void dispose();
    bool disposed() const { return _disposed; }

    // Seams: the core's overview, its password check and the local clock by default.
    void setReader(Reader reader) { _reader = std::move(reader); }
    void setPasswordCheck(PasswordCheck check) { _passwordCheck = std::move(check); }
    void setClock(Clock clock) { _clock = std::move(clock); }

    // --- the team operations the pages run -------------------------------------------------------
    QCoro::Task<void> createTeam(QString name);
    QCoro::Task<void> acceptInvitation(QString invitationId);
    QCoro::Task<void> rename(QString name);
    QCoro::Task<void> setTwoFactor(bool required);
    QCoro::Task<void> leave();
    QCoro::Task<void> removeMember(QString userId);
    QCoro::Task<void> rejectAccess(QString userId);
    QCoro::Task<void> deleteInvitation(QString invitationId);
    // Sends the mail again: no sync and no new overview follow.
    QCoro::Task<void> resendInvitation(QString invitationId);
    QCoro::Task<void> cancelTransfer();
    QCoro::Task<void> declineTransfer();
    QCoro::Task<void> createSharedVault(QString name, QString teamId, QString userId);

Q_SIGNALS:
    void changed();

private:
    void onSync();
    // One read of the overview; its answer is kept unless a read started later was kept first.
    QCoro::Task<void> read();
    // A whole sync pass that starts from now: one that runs already is waited out first.
    QCoro::Task<void> syncAfterNow();

    QPointer<vault::SyncService> _sync;
    std::optional<wire::TeamOverview> _overview;
    std::optional<core::Failure> _lastError;
    std::optional<vault::SyncState> _lastSyncState;
    std::optional<QDateTime> _passwordCheckedAt;
    bool _refreshing = false;
    quint64 _readsStarted = 0;
    quint64 _readKept = 0;
    bool _refreshAgain = false;
    bool _disposed = false;
    std::optional<QString> _removedFrom;
    // This device asked to leave: the team going is no news to the person.
    bool _leaving = false;
    Reader _reader;
    PasswordCheck _passwordCheck;
    Clock _clock;
};

} // namespace teams
