// AppData: adding and removing live items.

#include "data/vault/AppData.h"

#include "data/vault/ItemKinds.h"

#include <algorithm>

namespace vault {

template<class Record> void AppData::add(std::shared_ptr<Record> item)
{
    ItemList<Record> &live = ItemKind<Record>::live(*this);
    if (std::find(live.begin(), live.end(), item) == live.end()) live.push_back(item);
    changed(item->id);
}

template<class Record> void AppData::remove(std::shared_ptr<Record> item)
{
    ItemList<Record> &live = ItemKind<Record>::live(*this);
    const auto found = std::find(live.begin(), live.end(), item);
    if (found == live.end()) return;
    live.erase(found);
    changed(item->id);
}

#define QV_ITEM_OPERATIONS(Record)                                                                                     \
    template void AppData::add<Record>(std::shared_ptr<Record>);                                                       \
    template void AppData::remove<Record>(std::shared_ptr<Record>);
QV_ITEM_OPERATIONS(SshKey)
QV_ITEM_OPERATIONS(Identity)
QV_ITEM_OPERATIONS(Snippet)
QV_ITEM_OPERATIONS(HostGroup)
QV_ITEM_OPERATIONS(Host)
QV_ITEM_OPERATIONS(PortRule)
QV_ITEM_OPERATIONS(KnownHost)
QV_ITEM_OPERATIONS(Workgroup)
QV_ITEM_OPERATIONS(CustomTheme)
QV_ITEM_OPERATIONS(SensitiveRuleItem)

// Every kind of the table has both.
static_assert(ItemKinds::size == 10);

} // namespace vault
