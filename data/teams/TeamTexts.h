#pragma once

// The texts of the team screens on the desktop and the phone, and of the team labels other
// screens put on items of shared vaults, in the app's four languages.

#include "l10n/TextTable.h"

#include <QString>

namespace teams {

class TeamTexts final {
public:
    explicit TeamTexts(QString language) : _language(l10n::TextTable::language(language)) { }
    const QString &language() const { return _language; }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // A count's text: the key's ".one" form for 1, else its ".other" form with {n}.
    QString count(const char *key, int n) const;

private:
    QString _language;
};

} // namespace teams
