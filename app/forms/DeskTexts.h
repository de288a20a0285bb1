#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace forms {

// The texts of the desktop host and group forms and their footer in the app's four languages.
class DeskTexts final {
public:
    explicit DeskTexts(const QString &language) : _language(language) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // The key's ".one" or ".other" form by the language's plural rules, with {n}.
    QString count(const char *key, qint64 n) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

} // namespace forms
