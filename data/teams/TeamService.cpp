#include "data/teams/TeamService.h"

#include "core_api/modules/Team.h"
#include "data/vault/SyncService.h"

#include <qcoro/qcorosignal.h>

#include <chrono>

namespace teams {

namespace {

constexpr qint64 passwordWindowMs = 10 * 60 * 1000;

std::string wireText(const QString &text) { return text.toStdString(); }

} // namespace

TeamService::TeamService(vault::SyncService &sync, QObject *parent)
    : QObject(parent), _sync(&sync), _reader([] { return core::team::teamOverview(); }),
      _passwordCheck([](QString password) { return core::team::vaultVerifyPassword(password.toStdString()); }),
      _clock([] { return QDateTime::currentDateTime(); })
{
    connect(&sync, &vault::SyncService::changed, this, &TeamService::onSync);
}

TeamService::~TeamService() { _disposed = true; }

vault::SyncService &TeamService::sync() const { return *_sync; }

bool TeamService::linked() const { return _sync && _sync->linked(); }

void TeamService::onSync()
{
    if (_disposed || !linked()) return;
    const vault::SyncState now = _sync->state();
    const bool ended = _lastSyncState == vault::SyncState::syncing && now != vault::SyncState::syncing;
    _lastSyncState = now;
    if (ended) refresh();
}

QCoro::Task<void> TeamService::refresh()
{
    if (_disposed || !linked()) co_return;
    if (_refreshing) {
        _refreshAgain = true;
        co_return;
    }
    _refreshing = true;
    QPointer<TeamService> self(this);
    auto reading = read();
    co_await std::move(reading);
    if (!self) co_return;
    _refreshing = false;
    if (_disposed) co_return;
    if (_refreshAgain) {
        _refreshAgain = false;
        co_await refresh();
    }
}

QCoro::Task<void> TeamService::read()
{
    QPointer<TeamService> self(this);
    const quint64 mine = ++_readsStarted;
    std::optional<wire::TeamOverview> answer;
    std::optional<core::Failure> failure;
    try {
        auto reading = _reader();
        answer = co_await std::move(reading);
    } catch (const std::exception &error) {
        failure = core::Failure::of(error);
    }
    // Reads may overlap (an action's own read beside a sync run's): an answer older than the one
    // kept would show the team as it was before.
    if (!self || _disposed || mine < _readKept) co_return;
    _readKept = mine;
    if (answer) {
        if (answer->team) {
            _removedFrom.reset();
            _leaving = false;
        } else if (_overview && _overview->team) {
            if (!_leaving) _removedFrom = QString::fromStdString(_overview->team->name);
            _leaving = false;
        }
        _overview = std::move(answer);
        _lastError.reset();
    } else {
        _lastError = failure;
    }
    Q_EMIT changed();
}

QCoro::Task<void> TeamService::syncAfterNow()
{
    constexpr auto kWaitStep = std::chrono::seconds(5);
    constexpr int kWaitSteps = 120;
    QPointer<vault::SyncService> sync = _sync;
    // A pass that runs already may have read the server before the action.
    for (int step = 0; sync && sync->passRunning() && step < kWaitSteps; ++step) {
        auto ending = qCoro(sync.data(), &vault::SyncService::changed, kWaitStep);
        co_await std::move(ending);
    }
    if (!sync) co_return;
    auto syncing = sync->syncNow();
    co_await std::move(syncing);
}

QCoro::Task<void> TeamService::act(Action action)
{
    QPointer<TeamService> self(this);
    auto running = action();
    co_await std::move(running);
    if (!self || _disposed) co_return;
    auto syncing = syncAfterNow();
    co_await std::move(syncing);
    if (!self || _disposed || !linked()) co_return;
    // A read of its own: one that runs already began before the action.
    auto reading = read();
    co_await std::move(reading);
}

bool TeamService::isOwner() const { return _overview && _overview->team && _overview->team->isOwner; }

std::vector<wire::TeamMemberItem> TeamService::waiting() const
{
    std::vector<wire::TeamMemberItem> out;
    if (!isOwner()) return out;
    for (const auto &member : _overview->team->members)
        if (!member.hasAccess) out.push_back(member);
    return out;
}

int TeamService::attention() const
{
    if (!_overview) return 0;
    return int(waiting().size() + _overview->invites.size());
}

bool TeamService::passwordFresh() const
{
    if (!_passwordCheckedAt) return false;
    const qint64 since = _passwordCheckedAt->msecsTo(_clock());
    return since >= 0 && since < passwordWindowMs;
}

QCoro::Task<bool> TeamService::checkPassword(QString password)
{
    QPointer<TeamService> self(this);
    auto checking = _passwordCheck(std::move(password));
    const bool opens = co_await std::move(checking);
    if (opens && self) _passwordCheckedAt = _clock();
    co_return opens;
}

void TeamService::dispose()
{
    _disposed = true;
    if (_sync) disconnect(_sync.data(), nullptr, this, nullptr);
}

// --- the team operations ---------------------------------------------------------------------

QCoro::Task<void> TeamService::createTeam(QString name)
{
    Action action = [name] { return core::team::teamCreate(wireText(name)); };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

QCoro::Task<void> TeamService::acceptInvitation(QString invitationId)
{
    Action action = [invitationId] { return core::team::teamAcceptInvitation(wireText(invitationId)); };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

QCoro::Task<void> TeamService::rename(QString name)
{
    Action action = [name] { return core::team::teamRename(wireText(name)); };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

QCoro::Task<void> TeamService::setTwoFactor(bool required)
{
    Action action = [required] { return core::team::teamSetTwoFactor(required); };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

void TeamService::dismissRemoved()
{
    if (!_removedFrom) return;
    _removedFrom.reset();
    Q_EMIT changed();
}

QCoro::Task<void> TeamService::leave()
{
    QPointer<TeamService> self(this);
    Action action = [self]() -> QCoro::Task<void> {
        if (self) self->_leaving = true;
        auto leaving = core::team::teamLeave();
        co_await std::move(leaving);
    };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

QCoro::Task<void> TeamService::removeMember(QString userId)
{
    Action action = [userId] { return core::team::teamRemoveMember(wireText(userId)); };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

QCoro::Task<void> TeamService::rejectAccess(QString userId)
{
    Action action = [userId] { return core::team::teamRejectAccess(wireText(userId)); };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

QCoro::Task<void> TeamService::deleteInvitation(QString invitationId)
{
    Action action = [invitationId] { return core::team::teamInviteDelete(wireText(invitationId)); };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

QCoro::Task<void> TeamService::resendInvitation(QString invitationId)
{
    auto sending = core::team::teamInviteResend(wireText(invitationId));
    co_await std::move(sending);
}

QCoro::Task<void> TeamService::cancelTransfer()
{
    Action action = [] { return core::team::teamTransferCancel(); };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

QCoro::Task<void> TeamService::declineTransfer()
{
    Action action = [] { return core::team::teamTransferDecline(); };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

QCoro::Task<void> TeamService::createSharedVault(QString name, QString teamId, QString userId)
{
    Action action = [name, teamId, userId]() -> QCoro::Task<void> {
        auto making = core::team::vaultCreateShared(wireText(name), wireText(teamId), wireText(userId));
        co_await std::move(making);
    };
    auto acting = act(std::move(action));
    co_await std::move(acting);
}

} // namespace teams
