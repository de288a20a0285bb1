#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace mobile {

// The texts of the session overview, its bar and tiles, typing to several sessions, the session
// dock and the pane strip in the app's four languages; English for other languages and missing keys.
class OverviewTexts final {
public:
    explicit OverviewTexts(const QString &language);
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    // "{n} selected" and the like, by the language's plural rule.
    QString count(const QString &key, int n) const;

private:
    QString _language;
};

} // namespace mobile
