#pragma once

#include "data/vault/AppData.h"
#include "data/vault/ListChoices.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace vault {

// Accessors that let the sorter and grouper work on any item type; only `name` is required.
template<class T> struct ItemFacts {
    std::function<QString(const T &)> name;
    std::function<std::optional<QDateTime>(const T &)> lastConnected;
    std::function<std::optional<QDateTime>(const T &)> dateAdded;
    std::function<std::optional<QString>(const T &)> environment;
    std::function<std::optional<QString>(const T &)> address;
    std::function<std::optional<QString>(const T &)> type;
    std::function<QStringList(const T &)> tags;
    std::function<std::optional<QString>(const T &)> group;
    std::function<std::optional<QString>(const T &)> server;

    std::function<int(const T &, const T &)> comparator(ItemSort sort) const;
};

// One section of an arranged list; key none holds the items without a value.
template<class T> struct ItemSection {
    std::optional<QString> key;
    std::vector<T> items;
};

// Sorting, grouping and the host facts that lists show.
class VaultView final {
public:
    // Digit runs compare by value, letters ignoring case: "web2" before "web10", "007" equals "7".
    static int naturalCompare(const QString &a, const QString &b);
    // The same over texts already lower-cased, without a copy: for sorts that lower-case each
    // text once rather than in every comparison.
    static int naturalCompareLowered(QStringView a, QStringView b);
    // A text whose plain order (QString::compare) is naturalCompareLowered's order of the texts
    // it was made from: for sorts of thousands, where each comparison is then a plain one.
    static QString naturalSortKey(QStringView lowered);
    static int environmentRank(const std::optional<QString> &environment);

    template<class T> static std::vector<ItemSection<T>>
    arrange(std::vector<T> items, const ItemFacts<T> &facts, ItemSort sort, ItemGroupBy groupBy = ItemGroupBy::none);

    static ItemFacts<std::shared_ptr<Host>> serverFacts(const AppData &data);
    struct GroupStats {
        int groups = 0;
        int hosts = 0;
    };
    static GroupStats groupStats(const AppData &data, const HostGroup &group);
    static QString serverAddressLine(const AppData &data, const Host &host, bool user = true,
                                     const appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared());
    static bool listedInGroups(const AppData &data, const Host &host, const std::optional<QString> &groupId);
};

template<class T> std::function<int(const T &, const T &)> ItemFacts<T>::comparator(ItemSort sort) const
{
    const auto byTime = [](const std::optional<QDateTime> &a, const std::optional<QDateTime> &b) {
        if (a && b) return *a == *b ? 0 : (*a > *b ? -1 : 1);
        if (a) return -1;
        if (b) return 1;
        return 0;
    };
    const auto text = [](const auto &get, const T &item) { return get ? get(item).value_or(QString()) : QString(); };
    return [=, *this](const T &a, const T &b) {
        int primary = 0;
        switch (sort) {
        case ItemSort::nameAsc:
            primary = VaultView::naturalCompare(name(a), name(b));
            break;
        case ItemSort::nameDesc:
            primary = -VaultView::naturalCompare(name(a), name(b));
            break;
        case ItemSort::lastConnected:
            primary = lastConnected ? byTime(lastConnected(a), lastConnected(b)) : 0;
            break;
        case ItemSort::dateAdded:
            primary = dateAdded ? byTime(dateAdded(a), dateAdded(b)) : 0;
            break;
        case ItemSort::environment:
            primary = environment
                ? VaultView::environmentRank(environment(a)) - VaultView::environmentRank(environment(b))
                : 0;
            break;
        case ItemSort::address:
            primary = VaultView::naturalCompare(text(address, a), text(address, b));
            break;
        case ItemSort::type:
            primary = VaultView::naturalCompare(text(type, a), text(type, b));
            break;
        }
        if (primary != 0) return primary;
        const int names = VaultView::naturalCompare(name(a), name(b));
        return sort == ItemSort::nameDesc ? -names : names;
    };
}

template<class T> std::vector<ItemSection<T>> VaultView::arrange(std::vector<T> items, const ItemFacts<T> &facts,
                                                                 ItemSort sort, ItemGroupBy groupBy)
{
    const auto compare = facts.comparator(sort);
    std::stable_sort(items.begin(), items.end(), [&](const T &a, const T &b) { return compare(a, b) < 0; });
    std::vector<ItemSection<T>> sections;
    const auto sectionFor = [&](const std::optional<QString> &key) -> ItemSection<T> & {
        for (ItemSection<T> &section : sections) {
            if (section.key.has_value() != key.has_value()) continue;
            if (!key ||
                (groupBy == ItemGroupBy::tag ? section.key->compare(*key, Qt::CaseInsensitive) == 0
                                             : *section.key == *key))
                return section;
        }
        sections.push_back(ItemSection<T>{key, {}});
        return sections.back();
    };
    const auto clean = [](const std::optional<QString> &key) -> std::optional<QString> {
        if (!key) return std::nullopt;
        const QString trimmed = key->trimmed();
        return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    };
    const auto one = [](const auto &get, const T &item) -> std::optional<QString> {
        return get ? get(item) : std::nullopt;
    };
    for (const T &item : items) {
        std::vector<std::optional<QString>> keys;
        switch (groupBy) {
        case ItemGroupBy::none:
            keys.push_back(std::nullopt);
            break;
        case ItemGroupBy::group:
            keys.push_back(one(facts.group, item));
            break;
        case ItemGroupBy::environment:
            keys.push_back(one(facts.environment, item));
            break;
        case ItemGroupBy::type:
            keys.push_back(one(facts.type, item));
            break;
        case ItemGroupBy::server:
            keys.push_back(one(facts.server, item));
            break;
        case ItemGroupBy::tag: {
            const QStringList tags = facts.tags ? facts.tags(item) : QStringList();
            if (tags.isEmpty()) keys.push_back(std::nullopt);
            for (const QString &tag : tags) keys.push_back(tag);
            break;
        }
        }
        for (const auto &key : keys) sectionFor(clean(key)).items.push_back(item);
    }
    std::stable_sort(sections.begin(), sections.end(), [&](const ItemSection<T> &a, const ItemSection<T> &b) {
        if (groupBy == ItemGroupBy::environment) return environmentRank(a.key) < environmentRank(b.key);
        if (!a.key || !b.key) return a.key.has_value() && !b.key.has_value();
        return naturalCompare(*a.key, *b.key) < 0;
    });
    return sections;
}

} // namespace vault
