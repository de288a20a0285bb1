#include "data/vault/VaultTransfer.h"
#include "data/vault/Drafts.h"
#include "data/vault/ItemIndex.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace vault {

namespace {

void addOnce(QStringList &list, const QString &id)
{
    if (!list.contains(id)) list << id;
}

// An ordered list of ids with a set beside it, so that a plan of thousands of items checks
// membership without scanning the list.
class PlannedIds final {
public:
    explicit PlannedIds(QStringList &list) : _list(list), _set(list.begin(), list.end()) { }
    bool has(const QString &id) const { return _set.contains(id); }
    // False when the id was already planned.
    bool add(const QString &id)
    {
        if (_set.contains(id)) return false;
        _set.insert(id);
        _list << id;
        return true;
    }
    qsizetype size() const { return _list.size(); }

private:
    QStringList &_list;
    QSet<QString> _set;
};

// Whether a group or one of its ancestors is among the selected groups.
bool underSelected(const ItemIndex &index, const std::optional<QString> &groupId, const QSet<QString> &selected)
{
    for (const HostGroup *group : index.ancestors(groupId))
        if (selected.contains(group->id)) return true;
    return false;
}

} // namespace

TransferPlan VaultTransfer::planTransfer(const AppData &data, const TransferSelection &selection, bool move)
{
    TransferPlan plan{
        selection.hostIds, selection.groupIds, selection.identityIds, selection.keyIds, selection.snippetIds, {}, {}};
    const ItemIndex index(data);
    PlannedIds hosts(plan.hostIds), groups(plan.groupIds), identities(plan.identityIds), keys(plan.keyIds),
        snippets(plan.snippetIds);

    std::function<void(const QString &)> expand = [&](const QString &groupId) {
        for (const Host *host : index.hostsIn(groupId)) hosts.add(host->id);
        for (const HostGroup *child : index.groupsIn(groupId))
            if (groups.add(child->id)) expand(child->id);
    };
    for (const QString &id : selection.groupIds) expand(id);

    const auto references = [&](const SshSettings &ssh) {
        if (index.identity(ssh.identityId)) identities.add(*ssh.identityId);
        if (index.snippet(ssh.startupSnippetId)) snippets.add(*ssh.startupSnippetId);
        for (const QString &hop : ssh.chainHostIds.value_or(QStringList()))
            if (index.host(hop)) hosts.add(hop);
    };
    for (bool grew = true; grew;) {
        const qsizetype hostsBefore = hosts.size(), groupsBefore = groups.size();
        for (const QString &id : QStringList(plan.hostIds)) {
            const Host *host = index.host(id);
            if (!host) continue;
            references(host->ssh);
            if (index.group(host->groupId)) groups.add(*host->groupId);
        }
        for (const QString &id : QStringList(plan.groupIds)) {
            const HostGroup *group = index.group(id);
            if (!group) continue;
            references(group->ssh);
            if (index.group(group->parentId)) groups.add(*group->parentId);
        }
        grew = hosts.size() != hostsBefore || groups.size() != groupsBefore;
    }
    for (const QString &id : QStringList(plan.identityIds))
        if (const Identity *identity = index.identity(id); identity && index.key(identity->keyId))
            keys.add(*identity->keyId);
    for (const auto &rule : data.portRules)
        if (rule->hostId && hosts.has(*rule->hostId)) plan.portRuleIds << rule->id;

    if (!move) return plan;
    // What the items that stay behind use.
    QSet<QString> stayingIdentities, stayingSnippets, stayingHops;
    const auto stays = [&](const SshSettings &ssh) {
        if (ssh.identityId) stayingIdentities.insert(*ssh.identityId);
        if (ssh.startupSnippetId) stayingSnippets.insert(*ssh.startupSnippetId);
        for (const QString &hop : ssh.chainHostIds.value_or(QStringList())) stayingHops.insert(hop);
    };
    for (const auto &host : data.hosts)
        if (!hosts.has(host->id)) stays(host->ssh);
    for (const auto &group : data.groups)
        if (!groups.has(group->id)) stays(group->ssh);
    const QSet<QString> selectedHosts(selection.hostIds.begin(), selection.hostIds.end());
    const QSet<QString> selectedGroups(selection.groupIds.begin(), selection.groupIds.end());
    for (const QString &id : plan.identityIds)
        if (stayingIdentities.contains(id)) plan.stillUsedIds << id;
    for (const QString &id : plan.snippetIds)
        if (stayingSnippets.contains(id)) plan.stillUsedIds << id;
    for (const QString &id : plan.hostIds) {
        const Host *host = index.host(id);
        if (!host || selectedHosts.contains(id)) continue;
        if (host->groupId &&
            (selectedGroups.contains(*host->groupId) || underSelected(index, host->groupId, selectedGroups)))
            continue;
        if (stayingHops.contains(id)) plan.stillUsedIds << id;
    }
    const QSet<QString> kept(plan.stillUsedIds.begin(), plan.stillUsedIds.end());
    QSet<QString> stayingKeys;
    for (const auto &identity : data.identities)
        if ((!identities.has(identity->id) || kept.contains(identity->id)) && identity->keyId)
            stayingKeys.insert(*identity->keyId);
    for (const QString &id : plan.keyIds)
        if (stayingKeys.contains(id)) plan.stillUsedIds << id;
    for (const QString &id : plan.groupIds) {
        const HostGroup *group = index.group(id);
        if (!group || selectedGroups.contains(id) || underSelected(index, group->parentId, selectedGroups)) continue;
        const auto &inside = index.hostsIn(id);
        const auto &below = index.groupsIn(id);
        const bool holdsStaying = std::any_of(inside.begin(), inside.end(),
                                              [&](const Host *h) { return !hosts.has(h->id); }) ||
            std::any_of(below.begin(), below.end(), [&](const HostGroup *g) { return !groups.has(g->id); });
        if (holdsStaying) plan.stillUsedIds << id;
    }
    return plan;
}

std::vector<VaultRef> VaultTransfer::readOnlySources(const AppData &data, const TransferSelection &selection)
{
    const TransferPlan plan = planTransfer(data, selection, true);
    QStringList vaultIds;
    const auto collect = [&](const auto &lookup, const QStringList &ids) {
        for (const QString &id : ids) {
            const auto item = lookup(id);
            if (item && !plan.stillUsedIds.contains(id) && item->vaultId) addOnce(vaultIds, *item->vaultId);
        }
    };
    collect([&](const QString &id) { return data.host(id); }, plan.hostIds);
    collect([&](const QString &id) { return data.group(id); }, plan.groupIds);
    collect([&](const QString &id) { return data.identity(id); }, plan.identityIds);
    collect([&](const QString &id) { return data.key(id); }, plan.keyIds);
    collect([&](const QString &id) { return data.snippet(id); }, plan.snippetIds);
    std::vector<VaultRef> readOnly;
    for (const QString &id : vaultIds)
        for (const VaultRef &vault : data.vaults())
            if (vault.id == id && !vault.canWrite()) readOnly.push_back(vault);
    return readOnly;
}

bool TransferPlan::secretsIn(const AppData &data) const
{
    for (const QString &id : identityIds)
        if (const auto identity = data.identity(id))
            if ((!identity->deviceOnly && identity->password && !identity->password->isEmpty()) || identity->keyId)
                return true;
    for (const QString &id : keyIds) {
        const auto key = data.key(id);
        if (!key || !key->deviceOnly) return true;
    }
    for (const QString &id : hostIds)
        if (const auto host = data.host(id); host && host->rootPassword && !host->rootPassword->isEmpty()) return true;
    return false;
}

void VaultTransfer::applyTransfer(AppData &data, const TransferSelection &selection,
                                  const std::optional<QString> &target, bool move)
{
    if (move && !readOnlySources(data, selection).empty()) move = false;
    const TransferPlan plan = planTransfer(data, selection, move);
    QHash<QString, QString> mapped;
    // A secret of the copy is the copy's own, sealed under its vault's key: a reference to the
    // original's field would point into another vault, which a write there refuses.
    const auto ownSecret = [&](const std::optional<QString> &text, const std::optional<QString> &from) {
        return from == target ? text : Drafts::snapshotSecret(text);
    };
    const auto mapId = [&](const std::optional<QString> &id) -> std::optional<QString> {
        if (!id || !mapped.contains(*id)) return std::nullopt;
        return mapped.value(*id);
    };

    ItemList<SshKey> newKeys;
    for (const QString &id : plan.keyIds) {
        const auto key = data.key(id);
        if (!key) continue;
        auto copy = std::make_shared<SshKey>();
        copy->vaultId = target;
        copy->label = key->label;
        copy->privateKey = ownSecret(key->privateKey, key->vaultId).value_or(QString());
        copy->publicKey = key->publicKey;
        copy->passphrase = ownSecret(key->passphrase, key->vaultId);
        copy->certificate = key->certificate;
        copy->device = key->device;
        copy->deviceOnly = key->deviceOnly;
        copy->elsewhere = key->elsewhere;
        mapped.insert(id, copy->id);
        newKeys.push_back(copy);
    }
    ItemList<Identity> newIdentities;
    for (const QString &id : plan.identityIds) {
        const auto identity = data.identity(id);
        if (!identity) continue;
        auto copy = std::make_shared<Identity>();
        copy->vaultId = target;
        copy->label = identity->label;
        copy->username = identity->username;
        copy->password = ownSecret(identity->password, identity->vaultId);
        copy->isVisible = identity->isVisible;
        copy->deviceOnly = identity->deviceOnly;
        copy->elsewhere = identity->elsewhere;
        copy->keyId = mapId(identity->keyId);
        mapped.insert(id, copy->id);
        newIdentities.push_back(copy);
    }
    ItemList<Snippet> newSnippets;
    std::vector<std::pair<std::shared_ptr<Snippet>, std::shared_ptr<Snippet>>> snippetPairs;
    for (const QString &id : plan.snippetIds) {
        const auto snippet = data.snippet(id);
        if (!snippet) continue;
        auto copy = std::make_shared<Snippet>();
        copy->vaultId = target;
        copy->label = snippet->label;
        copy->script = snippet->script;
        copy->package = snippet->package;
        mapped.insert(id, copy->id);
        newSnippets.push_back(copy);
        snippetPairs.emplace_back(snippet, copy);
    }
    ItemList<HostGroup> newGroups;
    std::vector<std::pair<std::shared_ptr<HostGroup>, std::shared_ptr<HostGroup>>> groupPairs;
    for (const QString &id : plan.groupIds) {
        const auto group = data.group(id);
        if (!group) continue;
        if (!group->parentId) {
            const auto same = std::find_if(data.groups.begin(), data.groups.end(), [&](const auto &g) {
                return g->vaultId == target && !g->parentId && g->label == group->label && g != group;
            });
            if (same != data.groups.end()) {
                mapped.insert(id, (*same)->id);
                continue;
            }
        }
        auto copy = std::make_shared<HostGroup>();
        copy->vaultId = target;
        copy->label = group->label;
        copy->environment = group->environment;
        if (move && !plan.stillUsedIds.contains(id)) {
            copy->cloud = group->cloud;
            if (copy->cloud)
                copy->cloud->token = ownSecret(copy->cloud->token, group->vaultId).value_or(copy->cloud->token);
        }
        mapped.insert(id, copy->id);
        newGroups.push_back(copy);
        groupPairs.emplace_back(group, copy);
    }
    ItemList<Host> newHosts;
    std::vector<std::pair<std::shared_ptr<Host>, std::shared_ptr<Host>>> hostPairs;
    for (const QString &id : plan.hostIds) {
        const auto host = data.host(id);
        if (!host) continue;
        auto copy = std::make_shared<Host>();
        copy->vaultId = target;
        copy->address = host->address;
        copy->label = host->label;
        copy->environment = host->environment;
        copy->tags = host->tags;
        copy->backspaceCtrlH = host->backspaceCtrlH;
        copy->lastConnected = host->lastConnected;
        copy->rootPassword = ownSecret(host->rootPassword, host->vaultId);
        copy->protocol = host->protocol;
        copy->telnetPort = host->telnetPort;
        copy->serial = host->serial.copy();
        copy->osChoice = host->osChoice;
        copy->os = host->os;
        if (move && !plan.stillUsedIds.contains(id)) copy->cloud = host->cloud;
        mapped.insert(id, copy->id);
        newHosts.push_back(copy);
        hostPairs.emplace_back(host, copy);
    }

    for (auto &[old, copy] : snippetPairs) {
        if (!old->targetIds) continue;
        QStringList targets;
        for (const QString &id : *old->targetIds) targets << mapped.value(id, id);
        copy->targetIds = targets;
    }
    const auto copySsh = [&](const SshSettings &ssh) {
        SshSettings out = ssh.copy();
        out.identityId = mapId(ssh.identityId);
        out.startupSnippetId = mapId(ssh.startupSnippetId);
        if (ssh.chainHostIds) {
            QStringList chain;
            for (const QString &id : *ssh.chainHostIds)
                if (mapped.contains(id)) chain << mapped.value(id);
            out.chainHostIds = chain;
        }
        return out;
    };
    for (auto &[old, copy] : groupPairs) {
        copy->parentId = mapId(old->parentId);
        copy->ssh = copySsh(old->ssh);
    }
    for (auto &[old, copy] : hostPairs) {
        copy->groupId = mapId(old->groupId);
        copy->ssh = copySsh(old->ssh);
    }
    ItemList<PortRule> newRules;
    for (const QString &id : plan.portRuleIds) {
        const auto it = std::find_if(data.portRules.begin(), data.portRules.end(),
                                     [&](const auto &r) { return r->id == id; });
        if (it == data.portRules.end()) continue;
        auto copy = std::make_shared<PortRule>();
        copy->vaultId = target;
        copy->kind = (*it)->kind;
        copy->label = (*it)->label;
        copy->bindAddress = (*it)->bindAddress;
        copy->bindPort = (*it)->bindPort;
        copy->destAddress = (*it)->destAddress;
        copy->destPort = (*it)->destPort;
        copy->hostId = mapId((*it)->hostId);
        mapped.insert(id, copy->id);
        newRules.push_back(copy);
    }

    if (move) {
        const auto removes = [&](const QString &id) { return !plan.stillUsedIds.contains(id); };
        const auto drop = [&](auto &list, const QStringList &ids) {
            list.erase(std::remove_if(list.begin(), list.end(),
                                      [&](const auto &item) {
                                          if (!ids.contains(item->id) || !removes(item->id)) return false;
                                          // The old entities go only once the new ones are stored.
                                          data.movedItems.insert(item->id, mapped.value(item->id));
                                          return true;
                                      }),
                       list.end());
        };
        data.portRules.erase(std::remove_if(data.portRules.begin(), data.portRules.end(),
                                            [&](const auto &rule) {
                                                if (!plan.portRuleIds.contains(rule->id) || !rule->hostId ||
                                                    !removes(*rule->hostId))
                                                    return false;
                                                data.movedItems.insert(rule->id, mapped.value(rule->id));
                                                return true;
                                            }),
                             data.portRules.end());
        drop(data.hosts, plan.hostIds);
        drop(data.groups, plan.groupIds);
        drop(data.snippets, plan.snippetIds);
        drop(data.identities, plan.identityIds);
        drop(data.keys, plan.keyIds);
    }
    data.keys.insert(data.keys.end(), newKeys.begin(), newKeys.end());
    data.identities.insert(data.identities.end(), newIdentities.begin(), newIdentities.end());
    data.snippets.insert(data.snippets.end(), newSnippets.begin(), newSnippets.end());
    data.groups.insert(data.groups.end(), newGroups.begin(), newGroups.end());
    data.hosts.insert(data.hosts.end(), newHosts.begin(), newHosts.end());
    data.portRules.insert(data.portRules.end(), newRules.begin(), newRules.end());
    data.changed();
}

} // namespace vault
