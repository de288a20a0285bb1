#pragma once

// Pieces of the desktop item pages' tables that every such page builds alike.

#include "app/kit/DeskLists.h"
#include "app/kit/QvGlyph.h"

#include "data/vault/VaultView.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kit {

// The first cell of a row: the item's icon, then its name. The cell takes its column's whole
// width (a row aligns its cells by their size hints), so that the name is cut only at the
// column's end.
QWidget *deskNameCell(QvGlyph glyph, QWidget *name);

// A table's header row: each column's title (none for an untitled column) by its flex.
QWidget *deskHeaderRow(const std::vector<std::pair<int, std::optional<QString>>> &columns);

// Hands the list the arranged items' rows and tiles, which the page builds while it lives.
template<class Page, class Item>
void deskArrangedItems(DeskSections::Options &options, QPointer<Page> page,
                       std::type_identity_t<std::shared_ptr<const std::vector<vault::ItemSection<Item>>>> arranged,
                       QWidget *(Page::*row)(const Item &), QWidget *(Page::*tile)(const Item &))
{
    options.row = [page, arranged, row](int section, int item) -> QWidget * {
        return page ? (page.data()->*row)((*arranged)[size_t(section)].items[size_t(item)]) : new QWidget;
    };
    options.tile = [page, arranged, tile](int section, int item) -> QWidget * {
        return page ? (page.data()->*tile)((*arranged)[size_t(section)].items[size_t(item)]) : new QWidget;
    };
}

} // namespace kit
