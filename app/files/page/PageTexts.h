#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace files {

// The SFTP page's texts in the app's four languages.
class PageTexts final {
public:
    explicit PageTexts(const QString &language) : _language(language) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // The key's ".one" or ".other" form by the language's plural rules, with {n}.
    QString count(const char *key, qint64 n) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

} // namespace files
