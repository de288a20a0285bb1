#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace connections {

// The texts of nearby hosts and repeated sign-ins in the app's four languages.
class LoginsTexts final {
public:
    explicit LoginsTexts(const QString &language) : _language(language) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // The key's ".one" or ".other" form by the language's plural rules, with {n} and the values.
    QString count(const char *key, qint64 n, l10n::TextTable::Pairs values = {}) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

} // namespace connections
