#pragma once

#include "data/DevicePrefs.h"

#include <QString>

#include <optional>
#include <vector>

namespace vault {

enum class ItemView { tiles, list };
enum class ItemSort { nameAsc, nameDesc, lastConnected, dateAdded, environment, address, type };
enum class ItemGroupBy { none, group, environment, tag, type, server };

// How one list is shown.
struct ListChoice {
    ItemView view = ItemView::tiles;
    ItemSort sort = ItemSort::nameAsc;
    ItemGroupBy groupBy = ItemGroupBy::none;
    bool tiles() const { return view == ItemView::tiles; }
    bool operator==(const ListChoice &) const = default;
};

// One kind of list: the key its choice is stored under and what its menus offer.
struct ListKind {
    QString id;
    std::vector<ItemSort> sorts;
    std::vector<ItemGroupBy> groupings;
    ItemGroupBy defaultGroupBy = ItemGroupBy::none;
    ItemSort defaultSort = ItemSort::nameAsc;
    ItemView defaultView = ItemView::tiles;

    static const ListKind &servers();
    static const ListKind &keys();
    static const ListKind &commands();
    static const ListKind &tunnels();
    static const ListKind &workgroups();
    static const ListKind &fingerprints();
};

// The choices of each list kept on this device ("listViews2": "view,sort,grouping" per list; an
// empty view part means the user never picked one).
class ListChoices final {
public:
    static ListChoice of(const ListKind &kind, const appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared());
    static void set(const ListKind &kind, std::optional<ItemView> view, std::optional<ItemSort> sort,
                    std::optional<ItemGroupBy> groupBy, appdata::DevicePrefs &prefs = appdata::DevicePrefs::shared());

    static QString nameOf(ItemView value);
    static QString nameOf(ItemSort value);
    static QString nameOf(ItemGroupBy value);
};

} // namespace vault
