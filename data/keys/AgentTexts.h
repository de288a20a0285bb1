#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace keys {

// The SSH agent's texts (its settings page, the key import, the approval dialog, purposes and the
// tamper notice) in the app's four languages: English for other languages and missing keys, the
// key itself when English lacks it too; a placeholder without a value stays as it is.
class AgentTexts final {
public:
    explicit AgentTexts(const QString &language) : _language(l10n::TextTable::languageOfTag(language)) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

} // namespace keys
