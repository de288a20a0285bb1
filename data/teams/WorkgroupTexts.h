#pragma once

// The texts of workgroups on the desktop and the phone: the questions around opening, closing,
// saving and quitting, the pages' lines and the cards' counts, in the app's four languages.

#include "l10n/TextTable.h"

#include <QString>

namespace teams {

class WorkgroupTexts final {
public:
    explicit WorkgroupTexts(QString language) : _language(std::move(language)) { }
    const QString &language() const { return _language; }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // A count's text: the key's ".one" form for 1, else its ".other" form with {n}.
    QString count(const char *key, int n) const;
    // "New workgroup" in the language in use.
    QString newWorkgroup() const;

private:
    QString _language;
};

} // namespace teams
