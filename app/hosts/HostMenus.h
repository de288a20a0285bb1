#pragma once

#include "app/hosts/HostArrange.h"

#include <QPoint>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <vector>

class QWidget;

namespace hosts {

// One entry of a desk context menu: an action word, a divider or a submenu.
struct MenuEntry {
    QString text;
    QString word;
    QString shortcut;
    bool enabled = true;
    bool danger = false;
    bool divider = false;
    std::vector<MenuEntry> entries; // a submenu when not empty
    static MenuEntry line()
    {
        MenuEntry e;
        e.divider = true;
        return e;
    }
};

// What the item menus depend on besides the item, evaluated when the menu opens.
struct MenuFacts {
    bool writable = false;
    bool sharedVaults = false;
    bool linked = false;
    bool windows = false;
    // Features of other areas, offered while they are there.
    bool files = false;
    bool containers = false;
    bool runCommand = false;
    bool activeSessions = false;
    bool share = false;
    bool send = false;
    bool workgroups = false;
    bool forms = false; // the host and group forms, for editing and adding
    bool cloud = false; // the group has a cloud link and the cloud actions are there
    QString cloudName;
};

std::vector<MenuEntry> hostMenuEntries(const vault::Host &host, const MenuFacts &facts, const QString &language);
// `reachable` are the group's hosts with an address.
std::vector<MenuEntry> groupMenuEntries(const vault::HostGroup &group, const vault::ItemList<vault::Host> &reachable,
                                        const MenuFacts &facts, const QString &language);

// Shows the entries as a popup menu at a global position; the chosen entry's word once the menu
// has closed, none when it closed without a choice. Opening a menu closes one already open.
QCoro::Task<std::optional<QString>> showMenu(QWidget *context, QPoint global, std::vector<MenuEntry> entries);

} // namespace hosts
