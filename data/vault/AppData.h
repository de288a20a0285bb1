#pragma once

#include "data/vault/CustomTheme.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/KnownHost.h"
#include "data/vault/PortRule.h"
#include "data/vault/RefusedItem.h"
#include "data/vault/SensitiveRuleItem.h"
#include "data/vault/Snippet.h"
#include "data/vault/SshKey.h"
#include "data/vault/VaultRef.h"
#include "data/vault/Workgroup.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTimer;

namespace vault {

class ModelStore;

// The model's lists own their records; screens keep pointers to the records they edit.
template<class T> using ItemList = std::vector<std::shared_ptr<T>>;

// The hosts of a workgroup as they stand in the model.
struct WorkgroupCheck {
    ItemList<Host> found;
    int missing = 0;
    ItemList<Host> trashed;
    ItemList<Host> production;
};

// Where new items go while a scope is set; vaultId none is the personal vault.
struct ScopeDestination {
    std::optional<QString> vaultId;
};

// A host's SSH agent forwarding, as its settings and groups give it.
struct AgentForwardChoice {
    bool forwarding = false;
    bool allKeys = false;
    bool confirm = true;
};

struct MoshChoice {
    std::optional<QString> command;
    bool on = false;
    QString predict = QStringLiteral("adaptive");
};

struct CodeAgentChoice {
    QString agent;
    std::optional<QString> folder;
};

// What changed since the store last took the changes: nothing said (a write then compares the
// whole model, as it must for a change made without a word), the items named, or anything.
struct ChangeSet {
    enum class Scope { unsaid, items, everything };
    Scope scope = Scope::unsaid;
    QSet<QString> items; // ids of the items edited, added or removed
    bool onlyItems() const { return scope == Scope::items; }
};

// Every item of the open vaults in memory, and the one place through which screens and services
// read and change them. Screens add and remove items with add() and remove(), change records in
// place, then call changed(), naming the items they changed where they know them: listeners are
// told at once (updated()) and the store writes 300 ms after the last change in a row, retrying a
// failed write after 10 s, doubling up to 300 s.
// Owned by the root while a vault is open.
class AppData final : public QObject {
    Q_OBJECT

public:
    explicit AppData(ModelStore *store = nullptr, QObject *parent = nullptr);
    ~AppData() override;
    AppData(const AppData &) = delete;
    AppData &operator=(const AppData &) = delete;

    ModelStore *store() const { return _store; }

    // Live lists hold no trashed items; the trash lists only trashed ones.
    ItemList<Host> hosts;
    ItemList<HostGroup> groups;
    ItemList<Identity> identities;
    ItemList<SshKey> keys;
    ItemList<Snippet> snippets;
    ItemList<PortRule> portRules;
    ItemList<KnownHost> knownHosts;
    ItemList<Workgroup> workgroups;
    ItemList<CustomTheme> themes;
    ItemList<SensitiveRuleItem> sensitiveRules;
    ItemList<Host> trashedHosts;
    ItemList<HostGroup> trashedGroups;
    ItemList<SshKey> trashedKeys;
    ItemList<Snippet> trashedSnippets;
    ItemList<Workgroup> trashedWorkgroups;
    // The logins of hosts that are not saved (a quick connection opened again from the connection
    // history): found by id like the vault's, never written or synced.
    ItemList<Identity> unsavedLogins;

    // Hook told of a remembered scope choice and of a scope that was dropped.
    std::function<void(const std::optional<QString> &)> onScopeChosen;
    // Ids of vaults whose content came from a sender the user has not verified.
    QSet<QString> unverified;
    // Run after every flush, good or failed; the sync service asks for a sync soon.
    std::function<void()> afterWrite;
    // Items moved to another vault under a new id (old id to new id): the store deletes the old
    // entities only once the new ones exist.
    QHash<QString, QString> movedItems;

    // --- loading ---
    QCoro::Task<void> load();
    // Moves another model's items and vault list into this one and notifies; no write follows.
    void replaceWith(AppData &other);

    // --- lookups (live items only) ---
    std::shared_ptr<Host> host(const std::optional<QString> &id) const;
    std::shared_ptr<HostGroup> group(const std::optional<QString> &id) const;
    // Also the logins of unsaved hosts.
    std::shared_ptr<Identity> identity(const std::optional<QString> &id) const;
    bool isUnsavedLogin(const Identity &login) const;
    // A hidden login of the vault with that user name, no secret, no label, that no host or group
    // names: one a new host may take instead of adding a copy.
    std::shared_ptr<Identity> spareLogin(const QString &username, const std::optional<QString> &vaultId) const;
    std::shared_ptr<SshKey> key(const std::optional<QString> &id) const;
    std::shared_ptr<Snippet> snippet(const std::optional<QString> &id) const;

    // --- vaults and scope ---
    const std::vector<VaultRef> &vaults() const { return _vaults; }
    void setVaults(std::vector<VaultRef> vaults);
    std::optional<VaultRef> vaultOf(const std::optional<QString> &vaultId) const;
    std::optional<VaultRef> personalVault() const;
    bool canWriteIn(const std::optional<QString> &vaultId) const;
    std::vector<VaultRef> writableVaults() const;
    bool hasSharedVaults() const;

    const std::optional<QString> &vaultScope() const { return _vaultScope; }
    void chooseScope(const std::optional<QString> &scope, bool remember = true);
    std::optional<QString> scopeKey() const;
    bool scoped() const { return scopeKey().has_value(); }
    std::optional<QString> scopeVaultId() const;
    std::optional<VaultRef> scopeVault() const;
    std::optional<ScopeDestination> scopeDestination() const;
    std::optional<QString> newItemVaultId() const;
    bool inScope(const std::optional<QString> &vaultId) const;
    ItemList<Host> shownHosts() const;
    ItemList<HostGroup> shownGroups() const;
    ItemList<Identity> shownIdentities() const;
    ItemList<SshKey> shownKeys() const;
    ItemList<Snippet> shownSnippets() const;
    ItemList<KnownHost> shownKnownHosts() const;
    ItemList<PortRule> shownPortRules() const;

    // --- queries ---
    ItemList<Host> snippetTargets(const Snippet &snippet) const;
    QStringList snippetPackages() const;
    WorkgroupCheck checkWorkgroup(const Workgroup &workgroup) const;

    // --- writing ---
    // Anything may have changed: the next write compares every item.
    void changed();
    // Only these items were edited, added or removed (by id; a host's or group's own login, proxy,
    // tags and chain are part of it): the next write renders and compares only them, unless
    // something else changed without a name since the last write.
    void changed(const QString &itemId);
    void changed(const QStringList &itemIds);
    // A new item joins its kind's live list (once), or a live item leaves it without going to the
    // trash, and only that item is named as changed: screens add and remove items through these,
    // never by changing the lists themselves. For every kind of the table of item kinds.
    template<class Record> void add(std::shared_ptr<Record> item);
    template<class Record> void remove(std::shared_ptr<Record> item);
    // Changes made while a batch is open (a save that adds a login and a host and changes a
    // third) are told to listeners once, when the last batch closes.
    class Batch final {
    public:
        explicit Batch(AppData &data) : _data(data) { ++_data._batches; }
        ~Batch()
        {
            if (--_data._batches == 0 && std::exchange(_data._toldLater, false)) _data.notifyListeners();
        }
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

    private:
        AppData &_data;
    };
    // How many changes were made so far: a reload tells by it whether one came while it loaded.
    uint64_t changeCount() const { return _changeCount; }
    // For the store: the changes since it last took them; none are left.
    ChangeSet takeChanges();
    // A write that failed gives back what it took, to be written with what came since.
    void giveBackChanges(ChangeSet changes);
    QCoro::Task<bool> flush();
    QCoro::Task<bool> flushQuietly();
    QCoro::Task<bool> saveNow(QString itemId);
    QCoro::Task<void> pauseWrites();
    QCoro::Task<void> resumeWrites();
    bool hasUnsavedChanges() const;
    QCoro::Task<void> forgetSecrets();
    QCoro::Task<void> restoreSecrets();
    void discardBlankEntries();
    bool isBlankHost(const Host &host) const;

    const std::vector<RefusedItem> &refused() const { return _refused; }
    // Replaces the refused list when it differs; notifies refusedChanged().
    void setRefused(std::vector<RefusedItem> refused);
    bool writeProblem() const { return _writeProblem; }
    std::chrono::milliseconds retryDelay() const { return _retryDelay; }
    bool writesPaused() const { return _writesPaused; }
    bool writePending() const { return _writePending; }
    bool secretsForgotten() const { return _secretsForgotten; }

    // --- trash and the server clock ---
    QDateTime now() const;
    // Learns server time minus device time. An offset beyond a day is not trusted.
    void setClockOffset(std::chrono::milliseconds offset);
    void useDeviceClock();
    void forgetClock();
    std::optional<std::chrono::milliseconds> clockOffset() const { return _clockOffset; }
    bool clockKnown() const { return _clockKnown; }
    // Tests set a clock of their own; the default is the system clock.
    void setDeviceClock(std::function<QDateTime()> clock) { _deviceClock = std::move(clock); }
    // Local calendar days are counted in this zone; the default is the system's local time.
    void setTimeZone(std::optional<QTimeZone> zone) { _zone = std::move(zone); }
    // When an item trashed at the time leaves the trash for good: 30 local calendar days later on a
    // known clock, 60 while the clock is not known (the time may be off by up to a day).
    QDateTime trashExpiry(const QDateTime &trashedAt) const;
    void purgeExpiredTrash();
    // Trash, restore and purge for every kind of the table of item kinds that goes to the trash
    // (Host, HostGroup, SshKey, Snippet, Workgroup); what a kind does beside the move is in its
    // descriptor (ItemKinds.h). Trash and purge always notify; restore only when the item was
    // in the trash. The item is held by value: a caller may pass the very element of the list
    // the item leaves.
    template<class Record> void trash(std::shared_ptr<Record> item);
    template<class Record> void restore(std::shared_ptr<Record> item);
    template<class Record> void purge(std::shared_ptr<Record> item);

    // --- effective host settings by group inheritance ---
    // The group and its ancestors, nearest first; a loop or a missing parent ends the walk.
    ItemList<HostGroup> ancestors(const std::optional<QString> &groupId) const;
    std::shared_ptr<HostGroup> groupThatSets(const std::optional<QString> &groupId,
                                             const std::function<bool(const SshSettings &)> &sets) const;
    int inheritedPort(const std::optional<QString> &groupId) const;
    int effectivePort(const Host &host) const;
    std::shared_ptr<Identity> effectiveIdentity(const Host &host) const;
    AgentForwardChoice effectiveAgent(const Host &host) const;
    std::optional<ProxySetting> effectiveProxy(const Host &host) const;
    std::shared_ptr<Snippet> effectiveStartup(const Host &host) const;
    std::optional<QString> effectiveStartupScript(const Host &host) const;
    std::optional<CodeAgentChoice> effectiveCodeAgent(const Host &host) const;
    QStringList effectiveChain(const Host &host) const;
    std::optional<QString> effectiveThemeName(const Host &host) const;
    std::optional<QString> effectiveCharset(const Host &host) const;
    EnvVars effectiveEnv(const Host &host) const;
    int effectiveKeepalive(const Host &host, int fallback) const;
    MoshChoice effectiveMosh(const Host &host) const;
    QString effectiveTermType(const Host &host) const;
    QString effectiveKex(const Host &host) const;
    std::optional<QString> effectiveEnvironment(const Host &host) const;
    bool autoCommands(const Host &host) const;
    std::optional<QString> vaultForHop(const Host &host, const QString &address, int port) const;
    std::shared_ptr<KnownHost> knownHostFor(const QString &serverName, int port, const QString &keyLine,
                                            const std::optional<QString> &vaultId) const;
    static QString sameKey(const QString &line);

Q_SIGNALS:
    // Listeners are told of every change of items, scope or vaults.
    void updated();
    void refusedChanged();
    void writeProblemChanged();

private:
    void notifyListeners()
    {
        if (_batches > 0) _toldLater = true;
        else Q_EMIT updated();
    }
    void checkScope();
    void setWriteProblem(bool problem);
    template<class Record> friend struct ItemKind;
    void removeOwnLogin(const Host &host);
    // Keeps only the device-clock marks of items still in the trash at the time they were marked.
    void keepDeviceClockMarks();

    void writeSoon();

    ModelStore *_store = nullptr;
    ChangeSet _changes;
    int _batches = 0;
    bool _toldLater = false;
    uint64_t _changeCount = 0;
    std::vector<VaultRef> _vaults;
    std::optional<QString> _vaultScope;
    std::vector<RefusedItem> _refused;
    QTimer *_writeTimer = nullptr;
    QTimer *_retryTimer = nullptr;
    std::chrono::milliseconds _retryDelay;
    bool _writeProblem = false;
    bool _writesPaused = false;
    bool _writePending = false;
    bool _secretsForgotten = false;
    std::optional<std::chrono::milliseconds> _clockOffset = std::chrono::milliseconds(0);
    bool _clockKnown = false;
    // Items trashed while the server clock was unknown, by id, with the time they were dated: moved
    // by the offset once the clock is known, unless trashed, restored or purged since.
    QHash<QString, QDateTime> _deviceClockItems;
    std::function<QDateTime()> _deviceClock;
    std::optional<QTimeZone> _zone;
};

} // namespace vault
