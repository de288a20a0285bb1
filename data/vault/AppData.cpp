#include "data/vault/AppData.h"

#include "data/vault/ItemKinds.h"
#include "data/vault/LoadMarks.h"
#include "data/vault/ModelStore.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace vault {

namespace {

constexpr std::chrono::milliseconds kWriteDelay{300};
constexpr std::chrono::milliseconds kFirstRetry{10'000};
constexpr std::chrono::milliseconds kLongestRetry{300'000};

template<class T> std::shared_ptr<T> firstWithId(const ItemList<T> &list, const std::optional<QString> &id)
{
    if (!id) return nullptr;
    for (const auto &item : list)
        if (item->id == *id) return item;
    return nullptr;
}

template<class T, class Pred> ItemList<T> filtered(const ItemList<T> &list, Pred keep)
{
    ItemList<T> out;
    for (const auto &item : list)
        if (keep(*item)) out.push_back(item);
    return out;
}

// Whether an item of the vault is in the scope (scopeKey's answer): everything without a scope,
// the personal vault's items (no vault id) for "personal", else the one vault's.
bool inScopeOf(const std::optional<QString> &scope, const std::optional<QString> &vaultId)
{
    if (!scope) return true;
    if (*scope == QLatin1String("personal")) return !vaultId.has_value();
    return vaultId == scope;
}

// The items of the list in the scope, the scope worked out once for the whole list.
template<class T> ItemList<T> inScopeOf(const ItemList<T> &list, const std::optional<QString> &scope)
{
    if (!scope) return list;
    ItemList<T> out;
    out.reserve(list.size());
    for (const auto &item : list)
        if (inScopeOf(scope, item->vaultId)) out.push_back(item);
    return out;
}

template<class T, class Pred> size_t removeIf(ItemList<T> &list, Pred remove)
{
    const size_t before = list.size();
    list.erase(std::remove_if(list.begin(), list.end(), [&](const std::shared_ptr<T> &item) { return remove(*item); }),
               list.end());
    return before - list.size();
}

} // namespace

AppData::AppData(ModelStore *store, QObject *parent) : QObject(parent), _store(store), _retryDelay(kFirstRetry) { }

AppData::~AppData() = default;

QCoro::Task<void> AppData::load()
{
    if (_store) {
        QPointer<AppData> self(this);
        co_await _store->load(*this);
        if (!self) co_return;
    }
    discardBlankEntries();
    purgeExpiredTrash();
    notifyListeners();
    loadMark("model loaded");
}

void AppData::replaceWith(AppData &other)
{
    forEachKind([&](auto kind) {
        kind.live(*this) = kind.live(other);
        if constexpr (decltype(kind)::trashable) kind.trash(*this) = kind.trash(other);
    });
    keepDeviceClockMarks();
    setVaults(other.vaults());
    notifyListeners();
}

std::shared_ptr<Host> AppData::host(const std::optional<QString> &id) const { return firstWithId(hosts, id); }
std::shared_ptr<HostGroup> AppData::group(const std::optional<QString> &id) const { return firstWithId(groups, id); }
std::shared_ptr<Identity> AppData::identity(const std::optional<QString> &id) const
{
    if (auto saved = firstWithId(identities, id)) return saved;
    return firstWithId(unsavedLogins, id);
}

bool AppData::isUnsavedLogin(const Identity &login) const
{
    return std::any_of(unsavedLogins.begin(), unsavedLogins.end(),
                       [&](const auto &held) { return held.get() == &login; });
}

std::shared_ptr<Identity> AppData::spareLogin(const QString &username, const std::optional<QString> &vaultId) const
{
    QSet<QString> named;
    for (const auto &h : hosts)
        if (h->ssh.identityId) named.insert(*h->ssh.identityId);
    for (const auto &h : trashedHosts)
        if (h->ssh.identityId) named.insert(*h->ssh.identityId);
    for (const auto &g : groups)
        if (g->ssh.identityId) named.insert(*g->ssh.identityId);
    for (const auto &login : identities)
        if (!login->isVisible && login->username == username && !login->password && !login->keyId &&
            login->label.isEmpty() && login->vaultId == vaultId && !named.contains(login->id))
            return login;
    return nullptr;
}
std::shared_ptr<SshKey> AppData::key(const std::optional<QString> &id) const { return firstWithId(keys, id); }
std::shared_ptr<Snippet> AppData::snippet(const std::optional<QString> &id) const { return firstWithId(snippets, id); }

// --- vaults and scope ---

void AppData::setVaults(std::vector<VaultRef> vaults)
{
    _vaults = std::move(vaults);
    checkScope();
}

std::optional<VaultRef> AppData::vaultOf(const std::optional<QString> &vaultId) const
{
    if (!vaultId) return personalVault();
    for (const VaultRef &vault : _vaults)
        if (vault.id == *vaultId) return vault;
    return std::nullopt;
}

std::optional<VaultRef> AppData::personalVault() const
{
    for (const VaultRef &vault : _vaults)
        if (vault.isPersonal()) return vault;
    return std::nullopt;
}

bool AppData::canWriteIn(const std::optional<QString> &vaultId) const
{
    if (!vaultId) return true;
    for (const VaultRef &vault : _vaults)
        if (vault.id == *vaultId) return vault.canWrite();
    return false;
}

std::vector<VaultRef> AppData::writableVaults() const
{
    std::vector<VaultRef> out;
    for (const VaultRef &vault : _vaults)
        if (vault.canWrite()) out.push_back(vault);
    return out;
}

bool AppData::hasSharedVaults() const
{
    return std::any_of(_vaults.begin(), _vaults.end(), [](const VaultRef &vault) { return !vault.isPersonal(); });
}

void AppData::chooseScope(const std::optional<QString> &scope, bool remember)
{
    if (scope == _vaultScope) return;
    _vaultScope = scope;
    if (remember && onScopeChosen) onScopeChosen(scope);
    checkScope();
    notifyListeners();
}

void AppData::checkScope()
{
    if (!_vaultScope || *_vaultScope == QLatin1String("personal") || _vaults.empty()) return;
    const bool listed = std::any_of(_vaults.begin(), _vaults.end(), [&](const VaultRef &vault) {
        return vault.id == *_vaultScope && !vault.isPersonal();
    });
    if (listed) return;
    _vaultScope.reset();
    if (onScopeChosen) onScopeChosen(std::nullopt);
}

std::optional<QString> AppData::scopeKey() const
{
    if (!_vaultScope) return std::nullopt;
    if (*_vaultScope == QLatin1String("personal")) return _vaultScope;
    for (const VaultRef &vault : _vaults)
        if (vault.id == *_vaultScope && !vault.isPersonal()) return _vaultScope;
    return std::nullopt;
}

std::optional<QString> AppData::scopeVaultId() const
{
    const auto key = scopeKey();
    if (!key || *key == QLatin1String("personal")) return std::nullopt;
    return key;
}

std::optional<VaultRef> AppData::scopeVault() const
{
    const auto key = scopeKey();
    if (!key) return std::nullopt;
    if (*key == QLatin1String("personal")) {
        if (auto personal = personalVault()) return personal;
        return VaultRef{QString(), QStringLiteral("personal"), QString(), QStringLiteral("Owner"), 1, std::nullopt};
    }
    return vaultOf(key);
}

std::optional<ScopeDestination> AppData::scopeDestination() const
{
    if (!scopeKey()) return std::nullopt;
    const auto vaultId = scopeVaultId();
    if (!canWriteIn(vaultId)) return std::nullopt;
    return ScopeDestination{vaultId};
}

std::optional<QString> AppData::newItemVaultId() const
{
    const auto destination = scopeDestination();
    return destination ? destination->vaultId : std::nullopt;
}

bool AppData::inScope(const std::optional<QString> &vaultId) const { return inScopeOf(scopeKey(), vaultId); }

ItemList<Host> AppData::shownHosts() const { return inScopeOf(hosts, scopeKey()); }
ItemList<HostGroup> AppData::shownGroups() const { return inScopeOf(groups, scopeKey()); }
ItemList<Identity> AppData::shownIdentities() const { return inScopeOf(identities, scopeKey()); }
ItemList<SshKey> AppData::shownKeys() const { return inScopeOf(keys, scopeKey()); }
ItemList<Snippet> AppData::shownSnippets() const { return inScopeOf(snippets, scopeKey()); }
ItemList<KnownHost> AppData::shownKnownHosts() const { return inScopeOf(knownHosts, scopeKey()); }

ItemList<PortRule> AppData::shownPortRules() const
{
    return filtered(portRules, [&](const PortRule &rule) {
        const auto ruleHost = host(rule.hostId);
        return inScope(ruleHost && ruleHost->vaultId ? ruleHost->vaultId : rule.vaultId);
    });
}

// --- queries ---

ItemList<Host> AppData::snippetTargets(const Snippet &snippet) const
{
    ItemList<Host> out;
    for (const QString &id : snippet.targetIds.value_or(QStringList()))
        if (auto target = host(id); target && !target->address.isEmpty()) out.push_back(target);
    return out;
}

QStringList AppData::snippetPackages() const
{
    QStringList names;
    for (const auto &snippet : snippets) {
        if (!snippet->package) continue;
        const QString name = snippet->package->trimmed();
        if (!name.isEmpty() && !names.contains(name)) names << name;
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    return names;
}

WorkgroupCheck AppData::checkWorkgroup(const Workgroup &workgroup) const
{
    WorkgroupCheck check;
    QStringList seen;
    for (const QString &id : workgroup.hostIds()) {
        if (seen.contains(id)) continue;
        seen << id;
        if (auto live = host(id)) {
            check.found.push_back(live);
            if (effectiveEnvironment(*live) == QLatin1String("production")) check.production.push_back(live);
        } else if (auto trashed = firstWithId(trashedHosts, id)) {
            check.trashed.push_back(trashed);
        } else {
            ++check.missing;
        }
    }
    return check;
}

// --- writing ---

void AppData::changed()
{
    ++_changeCount;
    _changes.scope = ChangeSet::Scope::everything;
    _changes.items.clear();
    writeSoon();
}

void AppData::changed(const QString &itemId) { changed(QStringList{itemId}); }

void AppData::changed(const QStringList &itemIds)
{
    ++_changeCount;
    if (_changes.scope != ChangeSet::Scope::everything) {
        _changes.scope = ChangeSet::Scope::items;
        for (const QString &id : itemIds) _changes.items.insert(id);
    }
    writeSoon();
}

ChangeSet AppData::takeChanges() { return std::exchange(_changes, ChangeSet()); }

void AppData::giveBackChanges(ChangeSet changes)
{
    // What a write of the whole model took is compared whole again.
    if (!changes.onlyItems() || _changes.scope == ChangeSet::Scope::everything) {
        _changes.scope = ChangeSet::Scope::everything;
        _changes.items.clear();
        return;
    }
    _changes.scope = ChangeSet::Scope::items;
    _changes.items.unite(changes.items);
}

void AppData::writeSoon()
{
    notifyListeners();
    if (!_writeTimer) {
        _writeTimer = new QTimer(this);
        _writeTimer->setSingleShot(true);
        connect(_writeTimer, &QTimer::timeout, this, [this] { flush(); });
    }
    _writeTimer->start(kWriteDelay);
}

QCoro::Task<bool> AppData::flush()
{
    QPointer<AppData> self(this);
    const bool written = co_await flushQuietly();
    if (self && afterWrite) afterWrite();
    co_return written;
}

QCoro::Task<bool> AppData::flushQuietly()
{
    if (_writeTimer) _writeTimer->stop();
    if (_writesPaused) {
        _writePending = true;
        co_return false;
    }
    QPointer<AppData> self(this);
    QString failure;
    bool failed = false;
    if (_store) {
        try {
            co_await _store->save(*this);
        } catch (const std::exception &error) {
            failed = true;
            failure = QString::fromStdString(error.what());
        }
    }
    if (!self) co_return !failed;
    if (!failed) {
        if (_retryTimer) _retryTimer->stop();
        _retryDelay = kFirstRetry;
        setWriteProblem(false);
        co_return true;
    }
    qDebug().noquote() << QStringLiteral("Changes not written: ") + failure;
    setWriteProblem(true);
    if (!_retryTimer) {
        _retryTimer = new QTimer(this);
        _retryTimer->setSingleShot(true);
        connect(_retryTimer, &QTimer::timeout, this, [this] { flush(); });
    }
    _retryTimer->start(_retryDelay);
    _retryDelay = std::min(_retryDelay * 2, kLongestRetry);
    co_return false;
}

QCoro::Task<bool> AppData::saveNow(QString itemId)
{
    QPointer<AppData> self(this);
    const bool written = co_await flush();
    if (!self || !written) co_return false;
    co_return std::none_of(_refused.begin(), _refused.end(),
                           [&](const RefusedItem &item) { return item.key == itemId || item.itemId == itemId; });
}

QCoro::Task<void> AppData::pauseWrites()
{
    QPointer<AppData> self(this);
    co_await flushQuietly();
    if (self) _writesPaused = true;
}

QCoro::Task<void> AppData::resumeWrites()
{
    _writesPaused = false;
    if (_writePending) {
        _writePending = false;
        co_await flush();
    }
}

bool AppData::hasUnsavedChanges() const { return (_writeTimer && _writeTimer->isActive()) || _writePending; }

QCoro::Task<void> AppData::forgetSecrets()
{
    // The store knows whether its secrets are aside (a failed restore may have been mended by a
    // later write), so it is always asked; it does nothing when there is nothing to do.
    if (!_store) co_return;
    QPointer<AppData> self(this);
    co_await _store->forgetSecrets(*this);
    if (self) _secretsForgotten = true;
}

QCoro::Task<void> AppData::restoreSecrets()
{
    if (!_store) co_return;
    QPointer<AppData> self(this);
    co_await _store->restoreSecrets(*this);
    if (!self) co_return;
    const bool wasForgotten = _secretsForgotten;
    _secretsForgotten = false;
    if (wasForgotten) notifyListeners();
}

void AppData::setRefused(std::vector<RefusedItem> refused)
{
    if (refused == _refused) return;
    _refused = std::move(refused);
    Q_EMIT refusedChanged();
}

void AppData::setWriteProblem(bool problem)
{
    if (problem == _writeProblem) return;
    _writeProblem = problem;
    Q_EMIT writeProblemChanged();
}

bool AppData::isBlankHost(const Host &host) const
{
    if (host.protocol == HostProtocol::serial || !host.address.isEmpty() || !host.label.isEmpty() ||
        !host.tags.isEmpty() || host.ssh.port || host.environment || host.cloud)
        return false;
    const auto login = identity(host.ssh.identityId);
    if (!login || login->isVisible) return true;
    return !login->usable();
}

void AppData::removeOwnLogin(const Host &host)
{
    if (!host.ssh.identityId) return;
    const QString loginId = *host.ssh.identityId;
    removeIf(identities, [&](const Identity &login) { return login.id == loginId && !login.isVisible; });
}

void AppData::discardBlankEntries()
{
    ItemList<Host> removedHosts;
    for (auto it = hosts.begin(); it != hosts.end();) {
        if (isBlankHost(**it)) {
            removedHosts.push_back(*it);
            it = hosts.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto &removed : removedHosts) removeOwnLogin(*removed);

    size_t removedOthers = 0;
    // Decided against the lists as they stand, so an outer empty group whose empty child goes in
    // this run stays until the next one.
    QSet<QString> referenced;
    for (const auto &h : hosts)
        if (h->groupId) referenced.insert(*h->groupId);
    for (const auto &g : groups)
        if (g->parentId) referenced.insert(*g->parentId);
    removedOthers += removeIf(groups, [&](const HostGroup &g) {
        return g.label.isEmpty() && !g.ssh.port && !identity(g.ssh.identityId) && !referenced.contains(g.id);
    });
    removedOthers += removeIf(
        keys, [](const SshKey &k) { return k.label.isEmpty() && k.privateKey.isEmpty() && k.publicKey.isEmpty(); });
    removedOthers += removeIf(snippets, [](const Snippet &s) { return s.label.isEmpty() && s.script.isEmpty(); });
    removedOthers += removeIf(portRules, [](const PortRule &r) {
        return r.label.isEmpty() && !r.hostId && r.bindPort == 0 && r.destAddress.isEmpty();
    });
    removedOthers += removeIf(identities, [](const Identity &i) {
        return i.isVisible && i.username.isEmpty() && (!i.password || i.password->isEmpty()) && !i.keyId &&
            i.label.isEmpty();
    });
    if (!removedHosts.empty() || removedOthers > 0) changed();
}

} // namespace vault
