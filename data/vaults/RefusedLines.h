#pragma once

#include "data/vault/Conflicts.h"
#include "data/vault/RefusedItem.h"
#include "data/vaults/VaultViewTexts.h"

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace vault {
class AppData;
}

namespace vaults {

// One line of the refused notice: what the item is, its name, why it was refused, and the app
// item it belongs to when one is found.
struct RefusedLine {
    vault::RefusedItem item;
    QString kind;
    QString name;
    QString reason;
    vault::Conflicts::Target target;
    bool inTrash = false;

    // The kind and the name, or the kind alone.
    QString label() const { return name.isEmpty() ? kind : kind + QLatin1Char(' ') + name; }
};

RefusedLine refusedLine(const VaultViewTexts &texts, const vault::AppData &data, const vault::RefusedItem &item);
// The lines the notice lists (at most three) and the line of the rest ("And 2 more"), if any.
std::vector<RefusedLine> shownRefusedLines(const std::vector<RefusedLine> &lines);
std::optional<QString> moreRefusedText(const VaultViewTexts &texts, size_t count);

// Which refused items the user closed the notice on: the notice shows while an item is not
// among them; an empty list forgets them.
class RefusedDismissal final {
public:
    bool shows(const std::vector<vault::RefusedItem> &items);
    void dismiss(const std::vector<vault::RefusedItem> &items);

private:
    QSet<QString> _dismissed;
};

} // namespace vaults
