// AppData: trash, restore, purge, expiry and the server clock.

#include "data/vault/AppData.h"

#include "data/vault/ItemKinds.h"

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
    forEachTrashableKind([&](auto kind) {
        for (const auto &item : kind.trash(*this)) {
            const auto mark = _deviceClockItems.constFind(item->id);
            if (mark == _deviceClockItems.constEnd() || item->trashedAt != *mark) continue;
            item->trashedAt = item->trashedAt->addMSecs(offset.count());
            moved = true;
        }
    });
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

void AppData::keepDeviceClockMarks()
{
    QHash<QString, QDateTime> kept;
    forEachTrashableKind([&](auto kind) {
        for (const auto &item : kind.trash(*this)) {
            const auto mark = _deviceClockItems.constFind(item->id);
            if (mark != _deviceClockItems.constEnd() && item->trashedAt == *mark) kept.insert(item->id, *mark);
        }
    });
    _deviceClockItems = std::move(kept);
}

template<class Record> void AppData::trash(std::shared_ptr<Record> item)
{
    using Kind = ItemKind<Record>;
    ItemList<Record> &live = Kind::live(*this);
    if (contains(live, item)) {
        if (Kind::dropInstead(*this, item)) {
            changed();
            return;
        }
        Kind::leaving(*this, item);
    }
    if (takeOut(live, item)) {
        item->trashedAt = now();
        if (_clockOffset) _deviceClockItems.remove(item->id);
        else _deviceClockItems.insert(item->id, *item->trashedAt);
        Kind::trash(*this).push_back(item);
    }
    changed();
}

template<class Record> void AppData::restore(std::shared_ptr<Record> item)
{
    using Kind = ItemKind<Record>;
    if (!takeOut(Kind::trash(*this), item)) return;
    item->trashedAt.reset();
    _deviceClockItems.remove(item->id);
    Kind::returning(*this, item);
    Kind::live(*this).push_back(item);
    changed();
}

template<class Record> void AppData::purge(std::shared_ptr<Record> item)
{
    using Kind = ItemKind<Record>;
    if (takeOut(Kind::trash(*this), item)) {
        _deviceClockItems.remove(item->id);
        Kind::purged(*this, item);
    }
    changed();
}

// The trash operations of the kinds that go to the trash.
#define QV_TRASH_OPERATIONS(Record)                                                                                    \
    static_assert(ItemKind<Record>::trashable);                                                                        \
    template void AppData::trash<Record>(std::shared_ptr<Record>);                                                     \
    template void AppData::restore<Record>(std::shared_ptr<Record>);                                                   \
    template void AppData::purge<Record>(std::shared_ptr<Record>);
QV_TRASH_OPERATIONS(Host)
QV_TRASH_OPERATIONS(HostGroup)
QV_TRASH_OPERATIONS(SshKey)
QV_TRASH_OPERATIONS(Snippet)
QV_TRASH_OPERATIONS(Workgroup)
#undef QV_TRASH_OPERATIONS

// Days are counted on the local calendar: across a change to or from summer time, 30 days are
// 30 × 24 hours less or more one hour, and the item leaves at the clock time it was trashed.
QDateTime AppData::trashExpiry(const QDateTime &trashedAt) const
{
    const int days = _clockOffset ? 30 : 60;
    const QDateTime local = _zone ? trashedAt.toTimeZone(*_zone) : trashedAt.toLocalTime();
    return local.addDays(days);
}

void AppData::purgeExpiredTrash()
{
    const QDateTime current = now();
    bool removed = false;
    forEachTrashableKind([&](auto kind) {
        auto &list = kind.trash(*this);
        for (auto it = list.begin(); it != list.end();) {
            const auto &trashedAt = (*it)->trashedAt;
            if (!trashedAt || *trashedAt > current || trashExpiry(*trashedAt) > current) {
                ++it;
                continue;
            }
            const auto item = *it;
            it = list.erase(it);
            _deviceClockItems.remove(item->id);
            kind.purged(*this, item);
            removed = true;
        }
    });
    if (removed) changed();
}

// --- what kinds do beside the move ---

bool ItemKind<Host>::dropInstead(AppData &data, const std::shared_ptr<Host> &host)
{
    if (!data.isBlankHost(*host)) return false;
    takeOut(data.hosts, host);
    data.removeOwnLogin(*host);
    return true;
}

void ItemKind<Host>::returning(AppData &data, const std::shared_ptr<Host> &host)
{
    if (!data.group(host->groupId)) host->groupId.reset();
}

void ItemKind<Host>::purged(AppData &data, const std::shared_ptr<Host> &host) { data.removeOwnLogin(*host); }

void ItemKind<HostGroup>::leaving(AppData &data, const std::shared_ptr<HostGroup> &group)
{
    for (const auto &member : data.hosts) {
        if (member->groupId == group->id) {
            group->trashedHosts << member->id;
            member->groupId.reset();
        }
    }
    for (const auto &child : data.groups) {
        if (child->parentId == group->id) {
            group->trashedGroups << child->id;
            child->parentId.reset();
        }
    }
}

void ItemKind<HostGroup>::returning(AppData &data, const std::shared_ptr<HostGroup> &restored)
{
    if (!data.group(restored->parentId)) restored->parentId.reset();
    for (const auto &member : data.hosts)
        if (restored->trashedHosts.contains(member->id) && !member->groupId) member->groupId = restored->id;
    for (const auto &child : data.groups)
        if (child != restored && restored->trashedGroups.contains(child->id) && !child->parentId)
            child->parentId = restored->id;
    restored->trashedHosts.clear();
    restored->trashedGroups.clear();
}

} // namespace vault
