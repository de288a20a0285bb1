#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace forms {

// The texts of the host and group edit state and its shared field helpers, in the app's four
// languages: labels of inherited values, field errors, the names of the hidden settings and the
// jump-chain refusals.
class EditTexts final {
public:
    explicit EditTexts(const QString &language) : _language(language) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // "From group: " followed by the value, in the language's own form of the phrase.
    QString fromGroup(const QString &value) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

} // namespace forms
