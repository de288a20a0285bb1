#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace keys {

// The keychain's texts (pages, forms, notes, the generation and export dialogs) in the app's four
// languages; English for other languages and missing keys.
class KeyTexts final {
public:
    explicit KeyTexts(const QString &language) : _language(l10n::TextTable::languageOfTag(language)) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    bool hasIn(const QString &key) const;
    QString text(const QString &key, l10n::TextTable::Pairs values = {}) const;
    // "Used on 1 server" / "Used on {n} servers": the ".one" or ".other" form by the plural rule.
    QString count(const char *key, qint64 n) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

} // namespace keys
