#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace workspace {

// The texts of a tab's panes, the tab view, its search bar, the pane notices and the session
// deck in the app's four languages; English for other languages and missing keys.
class PaneTexts final {
public:
    explicit PaneTexts(const QString &language);
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    // "{n} sessions" and the like, by the language's plural rule (".one" and ".other" forms).
    QString count(const QString &key, int n) const;

private:
    QString _language;
};

} // namespace workspace
