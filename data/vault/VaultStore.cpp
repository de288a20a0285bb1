#include "data/vault/VaultStore.h"

#include "data/vault/AppData.h"
#include "data/vault/VaultCore.h"

#include <QDebug>

namespace vault {

VaultStore::VaultStore(std::shared_ptr<VaultCore> core) : _core(std::move(core)) {}

VaultStore::~VaultStore() = default;

const VaultStore::Stored *VaultStore::stored(const QString &key) const
{
    const auto it = _stored.constFind(key);
    return it == _stored.constEnd() ? nullptr : &*it;
}

QCoro::Task<void> VaultStore::load(AppData &data)
{
    co_await loadInto(data);
}

QCoro::Task<void> VaultStore::save(AppData &data)
{
    try {
        co_await _queue.run([this, &data]() { return flush(data); });
    } catch (const std::exception &error) {
        recordFailure(QString::fromUtf8(error.what()));
        qDebug().noquote() << QStringLiteral("Vault write failed: ") + QString::fromUtf8(error.what());
        throw;
    }
}

QCoro::Task<void> VaultStore::reload(AppData &data)
{
    try {
        co_await _queue.run([this, &data]() -> QCoro::Task<void> {
            if (_secretsAside) co_return;
            co_await flush(data);
            // A failed load keeps the map of the model as it stands, so the next write does not
            // take every item for new.
            const State previous = saveState();
            _order.clear();
            _stored.clear();
            AppData fresh;
            try {
                co_await loadInto(fresh);
            } catch (...) {
                restoreState(previous);
                throw;
            }
            data.replaceWith(fresh);
        });
    } catch (const std::exception &error) {
        recordFailure(QString::fromUtf8(error.what()));
        qDebug().noquote() << QStringLiteral("Vault reload failed: ") + QString::fromUtf8(error.what());
    }
}

QCoro::Task<void> VaultStore::forgetSecrets(AppData &data)
{
    try {
        co_await _queue.run([this, &data]() { return doForget(data); });
    } catch (const std::exception &error) {
        recordFailure(QString::fromUtf8(error.what()));
        throw;
    }
}

QCoro::Task<void> VaultStore::restoreSecrets(AppData &data)
{
    _restoreWanted = true;
    try {
        co_await _queue.run([this, &data]() { return doRestore(data); });
    } catch (const std::exception &error) {
        recordFailure(QString::fromUtf8(error.what()));
        qDebug().noquote() << QStringLiteral("Vault secrets not read again");
        throw;
    }
}

void VaultStore::remember(const QString &key, const QString &uuid, const Json &content)
{
    if (!_stored.contains(key)) _order << key;
    _stored.insert(key, Stored{uuid, _entityVaults.value(uuid, std::nullopt), content, QString()});
}

void VaultStore::forget(const QString &key)
{
    if (_stored.remove(key) > 0) _order.removeOne(key);
}

void VaultStore::recordFailure(const QString &text)
{
    _lastError = text;
    ++_failureCount;
}

VaultStore::State VaultStore::saveState() const
{
    return State{_order, _stored, _entityVaults, _readOnlyVaults, _personalVaultId, _localCopies};
}

void VaultStore::restoreState(State state)
{
    _order = std::move(state.order);
    _stored = std::move(state.stored);
    _entityVaults = std::move(state.entityVaults);
    _readOnlyVaults = std::move(state.readOnlyVaults);
    _personalVaultId = std::move(state.personalVaultId);
    _localCopies = std::move(state.localCopies);
}

bool VaultStore::sameVault(const std::optional<QString> &uuid, const std::optional<QString> &vaultId) const
{
    if (!uuid) return true;
    const auto it = _entityVaults.constFind(*uuid);
    return it == _entityVaults.constEnd() || *it == vaultId;
}

QString VaultStore::tagKey(const QString &name, const std::optional<QString> &vaultId)
{
    return vaultId ? QStringLiteral("tag:") + *vaultId + QLatin1Char(':') + name : QStringLiteral("tag:") + name;
}

QString VaultStore::packageKey(const QString &name, const std::optional<QString> &vaultId)
{
    return vaultId ? QStringLiteral("pkg:") + *vaultId + QLatin1Char(':') + name : QStringLiteral("pkg:") + name;
}

Json VaultStore::merge(const Json &stored, const Json &content)
{
    Json merged = stored.is_object() ? stored : Json::object();
    for (const auto &[key, value] : content.items()) merged[key] = value;
    return merged;
}

Json VaultStore::withoutSecrets(const Json &content)
{
    Json copy = content;
    if (!copy.is_object()) return copy;
    for (const char *key : {"password", "private_key", "passphrase", "sv_root_password"}) copy.erase(key);
    if (copy.contains("sv_cloud") && copy["sv_cloud"].is_object()) copy["sv_cloud"].erase("token");
    return copy;
}

} // namespace vault
