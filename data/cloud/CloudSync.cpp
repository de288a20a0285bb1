#include "data/cloud/CloudSync.h"

#include "data/cloud/CloudRefresh.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/HostGroup.h"
#include "data/vault/Identity.h"
#include "data/vault/Models.h"

#include <QHash>
#include <QSet>

namespace cloud {

using OJson = nlohmann::ordered_json;

OJson CloudBase::toJson() const
{
    OJson json = OJson::object();
    json["label"] = label.toStdString();
    json["address"] = address.toStdString();
    if (!tags.isEmpty()) {
        OJson list = OJson::array();
        for (const QString &t : tags) list.push_back(t.toStdString());
        json["tags"] = list;
    }
    if (os) json["os"] = os->toJson();
    return json;
}

CloudBase CloudBase::fromJson(const OJson &value)
{
    CloudBase base;
    if (!value.is_object()) return base;
    if (const auto it = value.find("label"); it != value.end() && it->is_string())
        base.label = QString::fromStdString(it->get<std::string>());
    if (const auto it = value.find("address"); it != value.end() && it->is_string())
        base.address = QString::fromStdString(it->get<std::string>());
    if (const auto it = value.find("tags"); it != value.end() && it->is_array())
        for (const auto &t : *it)
            if (t.is_string()) base.tags << QString::fromStdString(t.get<std::string>());
    if (const auto it = value.find("os"); it != value.end()) base.os = vault::ServerOs::fromJson(*it);
    return base;
}

namespace {

bool sameOs(const std::optional<vault::ServerOs> &a, const std::optional<vault::ServerOs> &b)
{
    if (!a || !b) return !a && !b;
    return a->sameAs(b);
}

QSet<QString> setOf(const QStringList &list) { return QSet<QString>(list.begin(), list.end()); }

CloudBase baseOf(const vault::Host &host)
{
    return host.cloud && host.cloud->base ? CloudBase::fromJson(*host.cloud->base) : CloudBase{};
}

bool merge(vault::Host &host, const CloudBase &next)
{
    const CloudBase old = baseOf(host);
    bool changed = false;
    if (host.label == old.label && host.label != next.label) {
        host.label = next.label;
        changed = true;
    }
    if (host.address == old.address && host.address != next.address) {
        host.address = next.address;
        changed = true;
    }
    if (setOf(host.tags) == setOf(old.tags) && setOf(host.tags) != setOf(next.tags)) {
        host.tags = next.tags;
        changed = true;
    }
    if (sameOs(host.os, old.os) && !sameOs(next.os, host.os)) {
        host.os = next.os;
        changed = true;
    }
    const bool sameBase = old.label == next.label && old.address == next.address &&
        setOf(old.tags) == setOf(next.tags) && sameOs(old.os, next.os);
    if (sameBase) return changed;
    host.cloud->base = std::make_shared<const vault::Json>(next.toJson());
    return true;
}

// Of two hosts of one machine, the one to keep.
const std::shared_ptr<vault::Host> &older(const std::shared_ptr<vault::Host> &a, const std::shared_ptr<vault::Host> &b)
{
    if (a->createdAt && b->createdAt && *a->createdAt != *b->createdAt) return *a->createdAt < *b->createdAt ? a : b;
    if (a->createdAt && !b->createdAt) return a;
    if (b->createdAt && !a->createdAt) return b;
    return b->id < a->id ? b : a;
}

std::vector<const CloudMachine *> kept(const vault::HostGroup &group, const std::vector<CloudMachine> &machines)
{
    const QString tag = group.cloud->tag.trimmed().toLower();
    std::vector<const CloudMachine *> out;
    for (const CloudMachine &m : machines) {
        if (!tag.isEmpty() &&
            std::none_of(m.tags.begin(), m.tags.end(), [&](const QString &t) { return t.toLower() == tag; }))
            continue;
        out.push_back(&m);
    }
    return out;
}

std::shared_ptr<vault::Identity> groupLogin(const vault::AppData &data, const vault::HostGroup &group)
{
    const auto login = data.identity(group.ssh.identityId);
    return login && !login->isVisible ? login : nullptr;
}

} // namespace

CloudMergePreview previewCloudMachines(const vault::AppData &data, const vault::HostGroup &group,
                                       const std::vector<CloudMachine> &machines)
{
    CloudMergePreview preview;
    if (!group.cloud) return preview;
    QSet<QString> ids;
    for (const CloudMachine *m : kept(group, machines)) ids.insert(m->id);
    QSet<QString> seen;
    for (const auto &host : data.hosts) {
        if (!host->cloud || host->cloud->key != group.cloud->key || seen.contains(host->cloud->id)) continue;
        seen.insert(host->cloud->id);
        ++preview.live;
        if (!ids.contains(host->cloud->id)) ++preview.leaving;
    }
    return preview;
}

CloudUpdate applyCloudMachines(vault::AppData &data, vault::HostGroup &group, const std::vector<CloudMachine> &machines)
{
    CloudUpdate update;
    const vault::CloudLink &link = *group.cloud;
    const std::vector<const CloudMachine *> list = kept(group, machines);
    QSet<QString> listed;
    for (const CloudMachine *m : list) listed.insert(m->id);

    QHash<QString, std::shared_ptr<vault::Host>> byId;
    const auto live = data.hosts;
    for (const auto &host : live) {
        if (!host->cloud || host->cloud->key != link.key) continue;
        const auto it = byId.find(host->cloud->id);
        if (it == byId.end()) {
            byId.insert(host->cloud->id, host);
            continue;
        }
        const auto keep = older(*it, host);
        const auto drop = keep == host ? *it : host;
        *it = keep;
        data.trash(drop);
        ++update.removed;
    }
    for (const CloudMachine *m : list) {
        CloudBase base{m->name, m->address(link.isPrivate), m->tags, m->os};
        if (const auto it = byId.constFind(m->id); it != byId.constEnd()) {
            if (merge(**it, base)) ++update.changed;
            continue;
        }
        std::vector<std::shared_ptr<vault::Host>> trashed;
        for (const auto &host : data.trashedHosts)
            if (host->cloud && host->cloud->key == link.key && host->cloud->id == m->id) trashed.push_back(host);
        if (!trashed.empty()) {
            if (std::any_of(trashed.begin(), trashed.end(), [](const auto &h) { return !h->cloud->gone; })) continue;
            const auto host = trashed.front();
            host->cloud->gone = false;
            if (!data.group(host->groupId)) host->groupId = group.id;
            data.restore(host);
            if (!data.group(host->groupId)) host->groupId = group.id;
            merge(*host, base);
            ++update.added;
            continue;
        }
        auto host = std::make_shared<vault::Host>();
        host->address = base.address;
        host->label = base.label;
        host->groupId = group.id;
        host->vaultId = group.vaultId;
        host->tags = m->tags;
        host->os = m->os;
        vault::CloudOrigin origin;
        origin.key = link.key;
        origin.id = m->id;
        origin.base = std::make_shared<const vault::Json>(base.toJson());
        host->cloud = origin;
        data.hosts.push_back(host);
        ++update.added;
    }
    for (auto it = byId.begin(); it != byId.end(); ++it) {
        if (listed.contains(it.key())) continue;
        it.value()->cloud->gone = true;
        data.trash(it.value());
        ++update.removed;
    }
    if (update.added + update.changed + update.removed > 0) data.changed();
    return update;
}

QString cloudUserOf(const vault::AppData &data, const vault::HostGroup &group)
{
    const auto login = data.identity(group.ssh.identityId);
    return login ? login->username : QString();
}

QCoro::Task<CloudConnected> connectCloud(vault::AppData &data, const CloudProvider &provider, CloudChoices choices,
                                         std::optional<QString> vaultId)
{
    const QString credential = provider.secretOf(choices.values);
    const std::vector<CloudMachine> machines = co_await provider.machines(credential);
    const QString user = choices.user.trimmed();
    auto login = std::make_shared<vault::Identity>();
    login->username = user;
    login->vaultId = vaultId;
    login->isVisible = false;
    auto group = std::make_shared<vault::HostGroup>();
    group->vaultId = vaultId;
    group->label = provider.name;
    if (!user.isEmpty()) group->ssh.identityId = login->id;
    vault::CloudLink link;
    link.provider = provider.id;
    link.token = credential;
    link.key = vault::Models::newId();
    link.isPrivate = choices.usePrivate;
    link.tag = choices.tag.trimmed();
    group->cloud = link;
    if (!user.isEmpty()) data.identities.push_back(login);
    data.groups.push_back(group);
    const CloudUpdate update = applyCloudMachines(data, *group, machines);
    data.changed();
    CloudRefresh::instance().markRefreshed(link.key);
    co_return CloudConnected{group, update};
}

QCoro::Task<CloudUpdate> changeCloud(vault::AppData &data, std::shared_ptr<vault::HostGroup> group,
                                     CloudChoices choices, CloudAskDrastic ask)
{
    const CloudProvider *provider = group->cloud ? cloudProvider(group->cloud->provider) : nullptr;
    if (!provider) throw CloudError(CloudErrorKind::server);
    const QString previous = group->cloud->token;
    const QString credential = provider->secretOf(choices.values, previous);
    const std::vector<CloudMachine> machines = co_await provider->machines(credential);
    if (!group->cloud) throw CloudError(CloudErrorKind::server);
    // The preview is taken with the new choices, which decide what the merge keeps.
    vault::HostGroup preview = *group;
    preview.cloud->isPrivate = choices.usePrivate;
    preview.cloud->tag = choices.tag.trimmed();
    const CloudMergePreview drastic = previewCloudMachines(data, preview, machines);
    if (drastic.drastic()) {
        const bool go = ask ? co_await ask(drastic) : false;
        if (!go || !group->cloud) throw CloudError(CloudErrorKind::server);
    }
    group->cloud->token = credential;
    group->cloud->isPrivate = choices.usePrivate;
    group->cloud->tag = choices.tag.trimmed();
    const QString user = choices.user.trimmed();
    if (const auto login = groupLogin(data, *group)) {
        login->username = user;
    } else if (!user.isEmpty() && user != cloudUserOf(data, *group)) {
        auto made = std::make_shared<vault::Identity>();
        made->username = user;
        made->vaultId = group->vaultId;
        made->isVisible = false;
        data.identities.push_back(made);
        group->ssh.identityId = made->id;
    }
    const CloudUpdate update = applyCloudMachines(data, *group, machines);
    data.changed();
    CloudRefresh::instance().markRefreshed(group->cloud->key);
    co_return update;
}

} // namespace cloud
