// AppData: trash, restore, purge, expiry and the server clock.

#include "data/vault/AppData.h"

#include <QDebug>

#include <algorithm>

namespace vault {

namespace {

using namespace std::chrono_literals;

// A server clock further off than this is not trusted to date trash: a wrong or hostile clock
// would otherwise expire every trashed item at once.
constexpr std::chrono::milliseconds kLargestClockOffset = 24h;

template<class T> bool contains(const ItemList<T> &list, const std::shared_ptr<T> &item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

template<class T> bool takeOut(ItemList<T> &list, const std::shared_ptr<T> &item)
{
    const auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

} // namespace

QDateTime AppData::now() const
{
    const QDateTime device = _deviceClock ? _deviceClock() : QDateTime::currentDateTime();
    return _clockOffset ? device.addMSecs(_clockOffset->count()) : device;
}

void AppData::setClockOffset(std::chrono::milliseconds offset)
{
    if (offset > kLargestClockOffset || offset < -kLargestClockOffset) {
        qDebug().noquote()
            << QStringLiteral("Server clock not used: it is %1 s away from this device's").arg(offset.count() / 1000);
        return;
    }
    _clockOffset = offset;
    _clockKnown = true;
    if (_deviceClockItems.isEmpty()) return;
    bool moved = false;
    const auto shift = [&](auto &list) {
        for (const auto &item : list) {
            if (item->trashedAt && _deviceClockItems.contains(item.get())) {
                item->trashedAt = item->trashedAt->addMSecs(offset.count());
                moved = true;
            }
        }
    };
    shift(trashedHosts);
    shift(trashedGroups);
    shift(trashedKeys);
    shift(trashedSnippets);
    shift(trashedWorkgroups);
    _deviceClockItems.clear();
    if (moved) changed();
}

void AppData::useDeviceClock()
{
    _clockOffset = std::chrono::milliseconds(0);
    _clockKnown = false;
    _deviceClockItems.clear();
}

void AppData::forgetClock()
{
    if (!_clockKnown) _clockOffset.reset();
}

template<class T> bool AppData::toTrash(const std::shared_ptr<T> &item, ItemList<T> &live, ItemList<T> &trash)
{
    if (!takeOut(live, item)) return false;
    item->trashedAt = now();
    if (!_clockOffset) _deviceClockItems.insert(item.get());
    trash.push_back(item);
    return true;
}

void AppData::trashHost(const std::shared_ptr<Host> &host)
{
    if (contains(hosts, host) && isBlankHost(*host)) {
        takeOut(hosts, host);
        removeOwnLogin(*host);
    } else {
        toTrash(host, hosts, trashedHosts);
    }
    changed();
}

void AppData::trashGroup(const std::shared_ptr<HostGroup> &group)
{
    if (contains(groups, group)) {
        for (const auto &member : hosts) {
            if (member->groupId == group->id) {
                group->trashedHosts << member->id;
                member->groupId.reset();
            }
        }
        for (const auto &child : groups) {
            if (child->parentId == group->id) {
                group->trashedGroups << child->id;
                child->parentId.reset();
            }
        }
    }
    toTrash(group, groups, trashedGroups);
    changed();
}

void AppData::trashKey(const std::shared_ptr<SshKey> &key)
{
    toTrash(key, keys, trashedKeys);
    changed();
}

void AppData::trashSnippet(const std::shared_ptr<Snippet> &snippet)
{
    toTrash(snippet, snippets, trashedSnippets);
    changed();
}

void AppData::trashWorkgroup(const std::shared_ptr<Workgroup> &workgroup)
{
    toTrash(workgroup, workgroups, trashedWorkgroups);
    changed();
}

void AppData::restoreHost(const std::shared_ptr<Host> &host)
{
    if (!takeOut(trashedHosts, host)) return;
    host->trashedAt.reset();
    _deviceClockItems.remove(host.get());
    if (!group(host->groupId)) host->groupId.reset();
    hosts.push_back(host);
    changed();
}

void AppData::restoreGroup(const std::shared_ptr<HostGroup> &restored)
{
    if (!takeOut(trashedGroups, restored)) return;
    restored->trashedAt.reset();
    _deviceClockItems.remove(restored.get());
    if (!group(restored->parentId)) restored->parentId.reset();
    groups.push_back(restored);
    for (const auto &member : hosts)
        if (restored->trashedHosts.contains(member->id) && !member->groupId) member->groupId = restored->id;
    for (const auto &child : groups)
        if (child != restored && restored->trashedGroups.contains(child->id) && !child->parentId)
            child->parentId = restored->id;
    restored->trashedHosts.clear();
    restored->trashedGroups.clear();
    changed();
}

namespace {

template<class T> bool restoreInto(const std::shared_ptr<T> &item, ItemList<T> &trash, ItemList<T> &live)
{
    if (!takeOut(trash, item)) return false;
    item->trashedAt.reset();
    live.push_back(item);
    return true;
}

} // namespace

void AppData::restoreKey(const std::shared_ptr<SshKey> &key)
{
    if (restoreInto(key, trashedKeys, keys)) changed();
}

void AppData::restoreSnippet(const std::shared_ptr<Snippet> &snippet)
{
    if (restoreInto(snippet, trashedSnippets, snippets)) changed();
}

void AppData::restoreWorkgroup(const std::shared_ptr<Workgroup> &workgroup)
{
    if (restoreInto(workgroup, trashedWorkgroups, workgroups)) changed();
}

void AppData::purgeHost(const std::shared_ptr<Host> &host)
{
    if (takeOut(trashedHosts, host)) removeOwnLogin(*host);
    changed();
}

void AppData::purgeGroup(const std::shared_ptr<HostGroup> &group)
{
    takeOut(trashedGroups, group);
    changed();
}

void AppData::purgeKey(const std::shared_ptr<SshKey> &key)
{
    takeOut(trashedKeys, key);
    changed();
}

void AppData::purgeSnippet(const std::shared_ptr<Snippet> &snippet)
{
    takeOut(trashedSnippets, snippet);
    changed();
}

void AppData::purgeWorkgroup(const std::shared_ptr<Workgroup> &workgroup)
{
    takeOut(trashedWorkgroups, workgroup);
    changed();
}

void AppData::purgeExpiredTrash()
{
    const QDateTime current = now();
    const int days = _clockOffset ? 30 : 60;
    const auto expired = [&](const std::optional<QDateTime> &t) {
        return t && *t <= current && t->addDays(days) <= current;
    };
    bool removed = false;
    for (auto it = trashedHosts.begin(); it != trashedHosts.end();) {
        if (expired((*it)->trashedAt)) {
            const auto host = *it;
            it = trashedHosts.erase(it);
            removeOwnLogin(*host);
            removed = true;
        } else {
            ++it;
        }
    }
    const auto purge = [&](auto &list) {
        const size_t before = list.size();
        list.erase(std::remove_if(list.begin(), list.end(), [&](const auto &item) { return expired(item->trashedAt); }),
                   list.end());
        removed = removed || list.size() != before;
    };
    purge(trashedGroups);
    purge(trashedKeys);
    purge(trashedSnippets);
    purge(trashedWorkgroups);
    if (removed) changed();
}

} // namespace vault
