#pragma once

#include "data/vault/AppData.h"

#include <QHash>
#include <QString>

#include <optional>
#include <vector>

namespace vault {

// The live items of a model by id, and hosts and groups by the group they sit in, made once for
// work that looks many of them up (a send of thousands of servers). Lookups answer as AppData's
// do: the first item with the id; a login among the unsaved ones when no saved one has it. Valid
// while the model's lists are not changed.
class ItemIndex final {
public:
    explicit ItemIndex(const AppData &data);

    const Host *host(const std::optional<QString> &id) const { return find(_hosts, id); }
    const HostGroup *group(const std::optional<QString> &id) const { return find(_groups, id); }
    const Identity *identity(const std::optional<QString> &id) const { return find(_identities, id); }
    const SshKey *key(const std::optional<QString> &id) const { return find(_keys, id); }
    const Snippet *snippet(const std::optional<QString> &id) const { return find(_snippets, id); }

    // In the model's order.
    const std::vector<const Host *> &hostsIn(const QString &groupId) const;
    const std::vector<const HostGroup *> &groupsIn(const QString &parentId) const;
    // The group and its parents, nearest first; a loop of parents ends at its first repeat.
    std::vector<const HostGroup *> ancestors(const std::optional<QString> &groupId) const;

private:
    template<class T> static const T *find(const QHash<QString, const T *> &map, const std::optional<QString> &id)
    {
        return id ? map.value(*id, nullptr) : nullptr;
    }

    QHash<QString, const Host *> _hosts;
    QHash<QString, const HostGroup *> _groups;
    QHash<QString, const Identity *> _identities;
    QHash<QString, const SshKey *> _keys;
    QHash<QString, const Snippet *> _snippets;
    QHash<QString, std::vector<const Host *>> _hostsByGroup;
    QHash<QString, std::vector<const HostGroup *>> _groupsByParent;
};

} // namespace vault
