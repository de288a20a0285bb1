#pragma once

// What the workgroup service and pages compute over the vault model without screens: the
// windows JSON text that the dirty test compares, the hosts inside a choice of hosts and groups,
// and the lines that describe a saved workgroup.

#include "data/vault/AppData.h"
#include "data/vault/SavedWindow.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace teams {

class WorkgroupTexts;

// The windows encoded as the vault keeps them, byte for byte the same for the same windows:
// keys in a fixed order, frames in whole points (halves away from zero), split shares to three
// decimals.
QString windowsJson(const std::vector<vault::SavedWindow> &windows);

// The live hosts whose id is in `hostIds` (in the vault's host order), then the contents of each
// group of `groupIds`: its hosts, then its subgroups depth first; each host once.
vault::ItemList<vault::Host> hostsInside(const vault::AppData &data, const QStringList &hostIds,
                                         const QStringList &groupIds);

// Every live host's id with its title: its label, else its address, else "Serial console" or
// "New server".
QHash<QString, QString> hostTitles(const vault::AppData &data);

// "{n} servers, {m} missing", "{n} servers" or "1 server".
QString serversLine(const vault::WorkgroupCheck &check, const WorkgroupTexts &texts);
// The panes of every saved tab, and " · " with the tab count when there are two or more tabs.
QString panesLine(const vault::Workgroup &workgroup, const WorkgroupTexts &texts);
// "{n} windows  ·  {m} tabs" of a desktop tile.
QString windowsLine(const vault::Workgroup &workgroup, const WorkgroupTexts &texts);
// The search fields of a workgroup: its label and the titles of every host of its panes.
std::vector<std::optional<QString>> searchFields(const vault::Workgroup &workgroup,
                                                 const QHash<QString, QString> &titles);

} // namespace teams
