#include "data/teams/VaultDetails.h"

#include "core_api/modules/Team.h"
#include "data/teams/TeamHandOver.h"
#include "data/teams/TeamService.h"
#include "data/teams/TeamShared.h"

namespace teams {

namespace {

std::string vaultWire(const QString &text) { return text.toStdString(); }

VaultDetailsHooks coreVaultHooks()
{
    VaultDetailsHooks hooks;
    hooks.members = [](QString vaultId) { return core::team::vaultMembers(vaultWire(vaultId)); };
    hooks.setRole = [](QString vaultId, QString userId, QString role) {
        return core::team::vaultSetMemberRole(vaultWire(vaultId), vaultWire(userId), vaultWire(role));
    };
    hooks.remove = [](QString vaultId, QString userId) {
        return core::team::vaultRemoveMember(vaultWire(vaultId), vaultWire(userId));
    };
    hooks.deleteShared = [](QString vaultId) { return core::team::vaultDeleteShared(vaultWire(vaultId)); };
    hooks.add = [](QString vaultId, QString userId, QString role, QString fingerprint) {
        return core::team::vaultAddMember(vaultWire(vaultId), vaultWire(userId), vaultWire(role),
                                          vaultWire(fingerprint));
    };
    return hooks;
}

} // namespace

VaultDetailsHooks &vaultDetailsHooks()
{
    static VaultDetailsHooks hooks = coreVaultHooks();
    return hooks;
}

bool managesVaults(const std::optional<wire::TeamOverview> &overview)
{
    return overview && overview->team && overview->team->isOwner;
}

std::vector<wire::TeamMemberItem> addCandidates(const std::optional<wire::TeamOverview> &overview,
                                                const std::optional<std::vector<wire::VaultMemberItem>> &members)
{
    std::vector<wire::TeamMemberItem> out;
    if (!overview || !overview->team) return out;
    for (const auto &member : overview->team->members) {
        if (!member.hasAccess) continue;
        const bool inVault = members &&
            std::any_of(members->begin(), members->end(), [&](const auto &in) { return in.user == member.id; });
        if (!inVault) out.push_back(member);
    }
    return out;
}

QCoro::Task<std::optional<QString>> addVaultMember(TeamService &service, QString language, QString vaultId,
                                                   QString userId, QString role, QString fingerprint)
{
    TeamService::Action action = [vaultId, userId, role, fingerprint] {
        return vaultDetailsHooks().add(vaultId, userId, role, fingerprint);
    };
    try {
        auto acting = service.act(std::move(action));
        co_await std::move(acting);
    } catch (const std::exception &error) {
        const QString text = errorText(language, error);
        co_return text;
    }
    co_return std::nullopt;
}

VaultDetailsModel::VaultDetailsModel(TeamService &service, QString vaultId, QString language, QObject *parent)
    : QObject(parent), _service(&service), _vaultId(std::move(vaultId)), _language(std::move(language))
{ }

void VaultDetailsModel::setError(std::optional<QString> error)
{
    _error = std::move(error);
    Q_EMIT changed();
}

QString VaultDetailsModel::nameOf(const QString &userId) const
{
    if (_members)
        for (const auto &member : *_members)
            if (QString::fromStdString(member.user) == userId) return QString::fromStdString(member.email);
    return userId;
}

QCoro::Task<void> VaultDetailsModel::load()
{
    QPointer<VaultDetailsModel> self(this);
    const int mine = ++_loads;
    const QString id = _vaultId;
    try {
        auto asking = vaultDetailsHooks().members(id);
        std::vector<wire::VaultMemberItem> answer = co_await std::move(asking);
        // Only the last load started speaks, so an older answer never hides a newer one.
        if (!self || mine != _loads) co_return;
        _members = std::move(answer);
    } catch (const std::exception &error) {
        if (!self || mine != _loads) co_return;
        _error = errorText(_language, error);
    }
    Q_EMIT changed();
}

QCoro::Task<bool> VaultDetailsModel::change(std::function<QCoro::Task<void>()> operation)
{
    if (_busy || !_service) co_return false;
    QPointer<VaultDetailsModel> self(this);
    _busy = true;
    _error.reset();
    Q_EMIT changed();
    bool worked = true;
    std::optional<QString> failure;
    try {
        TeamService::Action action = std::move(operation);
        auto acting = _service->act(std::move(action));
        co_await std::move(acting);
    } catch (const std::exception &error) {
        worked = false;
        failure = errorText(_language, error);
    }
    if (!self) co_return worked;
    _busy = false;
    _error = failure;
    Q_EMIT changed();
    auto loading = load();
    co_await std::move(loading);
    co_return worked;
}

QCoro::Task<bool> VaultDetailsModel::setRole(QString userId, QString role)
{
    const QString id = _vaultId;
    std::function<QCoro::Task<void>()> operation = [id, userId, role] {
        return vaultDetailsHooks().setRole(id, userId, role);
    };
    auto changing = change(std::move(operation));
    const bool worked = co_await std::move(changing);
    co_return worked;
}

QCoro::Task<bool> VaultDetailsModel::removeMember(QString userId, Verify verify)
{
    const QString id = _vaultId;
    std::function<QCoro::Task<void>()> remove = [id, userId] { return vaultDetailsHooks().remove(id, userId); };
    std::function<QCoro::Task<void>()> operation = [verify, remove]() -> QCoro::Task<void> {
        auto trying = retryAfterCompare(verify, remove);
        co_await std::move(trying);
    };
    auto changing = change(std::move(operation));
    const bool worked = co_await std::move(changing);
    co_return worked;
}

QCoro::Task<bool> VaultDetailsModel::deleteVault()
{
    const QString id = _vaultId;
    std::function<QCoro::Task<void>()> operation = [id] { return vaultDetailsHooks().deleteShared(id); };
    auto changing = change(std::move(operation));
    const bool worked = co_await std::move(changing);
    co_return worked;
}

} // namespace teams
