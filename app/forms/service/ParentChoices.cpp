#include "app/forms/service/ParentChoices.h"

#include <QSet>

namespace forms {

vault::ItemList<vault::HostGroup> parentChoices(const vault::AppData &data, const vault::HostGroup &group)
{
    QSet<QString> excluded{group.id};
    // Whole passes until one adds nothing, so the order of the stored list does not matter.
    for (bool added = true; added;) {
        added = false;
        for (const auto &g : data.groups)
            if (g->parentId && excluded.contains(*g->parentId) && !excluded.contains(g->id)) {
                excluded.insert(g->id);
                added = true;
            }
    }
    vault::ItemList<vault::HostGroup> out;
    for (const auto &g : data.groups)
        if (!excluded.contains(g->id) && g->vaultId == group.vaultId) out.push_back(g);
    return out;
}

} // namespace forms
