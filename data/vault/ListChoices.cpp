#include "data/vault/ListChoices.h"

#include <algorithm>

namespace vault {

namespace {

const QStringList kViews{"tiles", "list"};
const QStringList kSorts{"nameAsc", "nameDesc", "lastConnected", "dateAdded", "environment", "address", "type"};
const QStringList kGroupings{"none", "group", "environment", "tag", "type", "server"};

template<class E> std::optional<E> parse(const QStringList &parts, int index, const QStringList &names)
{
    if (index >= parts.size()) return std::nullopt;
    const qsizetype at = names.indexOf(parts[index]);
    return at < 0 ? std::nullopt : std::optional<E>(static_cast<E>(at));
}

template<class E> bool offered(const std::vector<E> &list, E value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

const ListKind &ListKind::servers()
{
    using S = ItemSort;
    using G = ItemGroupBy;
    static const ListKind kind{"servers",
                               {S::nameAsc, S::nameDesc, S::lastConnected, S::dateAdded, S::environment, S::address},
                               {G::group, G::none, G::environment, G::tag},
                               G::group};
    return kind;
}

const ListKind &ListKind::keys()
{
    static const ListKind kind{"keys",
                               {ItemSort::nameAsc, ItemSort::nameDesc, ItemSort::type},
                               {ItemGroupBy::none, ItemGroupBy::type},
                               ItemGroupBy::none};
    return kind;
}

const ListKind &ListKind::commands()
{
    static const ListKind kind{"commands",
                               {ItemSort::nameAsc, ItemSort::nameDesc},
                               {ItemGroupBy::group, ItemGroupBy::none},
                               ItemGroupBy::group};
    return kind;
}

const ListKind &ListKind::tunnels()
{
    static const ListKind kind{"tunnels",
                               {ItemSort::nameAsc, ItemSort::nameDesc, ItemSort::type},
                               {ItemGroupBy::none, ItemGroupBy::type, ItemGroupBy::server},
                               ItemGroupBy::none};
    return kind;
}

const ListKind &ListKind::workgroups()
{
    static const ListKind kind{
        "workgroups", {ItemSort::nameAsc, ItemSort::nameDesc}, {ItemGroupBy::none}, ItemGroupBy::none};
    return kind;
}

const ListKind &ListKind::fingerprints()
{
    static const ListKind kind{"fingerprints",
                               {ItemSort::nameAsc, ItemSort::nameDesc, ItemSort::type},
                               {ItemGroupBy::none, ItemGroupBy::type},
                               ItemGroupBy::none};
    return kind;
}

QString ListChoices::nameOf(ItemView value) { return kViews[int(value)]; }
QString ListChoices::nameOf(ItemSort value) { return kSorts[int(value)]; }
QString ListChoices::nameOf(ItemGroupBy value) { return kGroupings[int(value)]; }

ListChoice ListChoices::of(const ListKind &kind, const appdata::DevicePrefs &prefs)
{
    const QStringList parts = prefs.listViews2.value(kind.id).split(QLatin1Char(','));
    ListChoice choice;
    choice.view = parse<ItemView>(parts, 0, kViews).value_or(ItemView::tiles);
    const auto sort = parse<ItemSort>(parts, 1, kSorts);
    choice.sort = sort && offered(kind.sorts, *sort) ? *sort : ItemSort::nameAsc;
    const auto grouping = parse<ItemGroupBy>(parts, 2, kGroupings);
    choice.groupBy = grouping && offered(kind.groupings, *grouping) ? *grouping : kind.defaultGroupBy;
    return choice;
}

void ListChoices::set(const ListKind &kind, std::optional<ItemView> view, std::optional<ItemSort> sort,
                      std::optional<ItemGroupBy> groupBy, appdata::DevicePrefs &prefs)
{
    const ListChoice current = of(kind, prefs);
    const ListChoice next{view.value_or(current.view), sort.value_or(current.sort), groupBy.value_or(current.groupBy)};
    if (next == current) return;
    QString viewPart;
    if (view) {
        viewPart = nameOf(*view);
    } else {
        const QStringList parts = prefs.listViews2.value(kind.id).split(QLatin1Char(','));
        if (parse<ItemView>(parts, 0, kViews)) viewPart = parts[0];
    }
    const QString stored = viewPart + QLatin1Char(',') + nameOf(next.sort) + QLatin1Char(',') + nameOf(next.groupBy);
    prefs.change([&](appdata::DevicePrefs &p) { p.listViews2.insert(kind.id, stored); });
}

} // namespace vault
