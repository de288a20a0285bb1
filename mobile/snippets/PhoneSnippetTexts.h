#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace mobile::snippets {

// The texts of the phone commands and tunnels pages, their forms and sheets, in the app's four
// languages.
class PhoneSnippetTexts final {
public:
    explicit PhoneSnippetTexts(const QString &language) : _language(language) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // "1 command", "{n} commands" by the language's plural rule.
    QString commandCount(int n) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

} // namespace mobile::snippets
