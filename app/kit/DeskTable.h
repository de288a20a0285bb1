#pragma once

// Pieces of the desktop item pages' tables that every such page builds alike.

#include "app/kit/DeskLists.h"
#include "app/kit/QvGlyph.h"

#include "data/vault/VaultView.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kit {

// The first cell of a row: the item's icon, then its name. The cell takes its column's whole
// width (a row aligns its cells by their size hints), so that the name is cut only at the
// column's end.
QWidget *deskNameCell(QvGlyph glyph, QWidget *name);

// A table's header row: each column's title (none for an untitled column) by its flex.
QWidget *deskHeaderRow(const std::vector<std::pair<int, std::optional<QString>>> &columns);

// What an item's tile or row shows: the item it stands for (by its place in memory: the widget
// acts on that one) and everything drawn from it and from the page, texts and states alike. The
// list makes an item's widget again only when its look differs.
template<class Item> struct DeskLook {
    Item item;
    QStringList texts;
    std::vector<int> states;
    bool operator==(const DeskLook &) const = default;
};

// The arranged items as the list's sections, each item a row by its id with the look `look`
// makes of it; a section is titled by `title` of its key.
template<class Item, class Title, class Look>
std::vector<DeskSections::Part> deskParts(const std::vector<vault::ItemSection<Item>> &arranged, Title title, Look look)
{
    std::vector<DeskSections::Part> parts;
    for (const auto &section : arranged) {
        DeskSections::Part part{section.key.value_or(QString()), title(section.key), section.key.has_value(), {}};
        for (const Item &item : section.items) part.rows.push_back({item->id, QVariant::fromValue(look(item))});
        parts.push_back(std::move(part));
    }
    return parts;
}

// The tile or row (by the list's view) of the item of a row whose value is a DeskLook.
template<class Page, class Item> DeskSections::Options::Make deskMake(QPointer<Page> page, DeskSections::View view,
                                                                      QWidget *(Page::*row)(const Item &),
                                                                      QWidget *(Page::*tile)(const Item &))
{
    return [page, view, row, tile](const RowsModel &items, int at) -> QWidget * {
        if (!page) return new QWidget;
        const Item item = items.value<DeskLook<Item>>(at).item;
        return (page.data()->*(view == DeskSections::View::tiles ? tile : row))(item);
    };
}

} // namespace kit
