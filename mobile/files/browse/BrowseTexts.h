#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace mobile::files {

// The texts of the phone and tablet file browser in the app's four languages.
class BrowseTexts final {
public:
    explicit BrowseTexts(const QString &language);

    const QString &language() const { return _language; }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // The ".one" or ".other" form of the key by the language's plural rules, {n} filled.
    QString count(const char *key, qint64 n) const;

private:
    QString _language;
};

} // namespace mobile::files
