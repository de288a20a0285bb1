#pragma once

#include "data/vaults/VaultViewTexts.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

namespace vault {
class AppData;
}

namespace vaults {

// One row of the trash, made afresh at every build of a trash page: what it is, when it was
// trashed, and the two actions on the model.
struct TrashEntry {
    QString id;
    QString kind;
    QString name;
    // What the row's controls are keyed by: the name, or the name and the id when another row
    // shows the same name, so that no two rows share a key.
    QString key;
    QDateTime trashedAt;
    std::function<void()> restore;
    std::function<void()> purge;
    bool canChange = true;
};

// Every trashed host, group, key, command and workgroup, newest first; rows of a vault the user
// may only read cannot change.
std::vector<TrashEntry> trashEntries(vault::AppData &data, const VaultViewTexts &texts);

// Whole days of the 30 an item trashed then has left, by the model's clock: hours left, cut
// down, divided by 24 and rounded up, at most 30; 0 once the time is over. The model's own purge
// waits longer while the server's clock is unknown; the count does not follow it.
int trashDaysLeft(const vault::AppData &data, const QDateTime &trashedAt);

} // namespace vaults
