#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace mobile {

// The texts of the terminal and sessions settings pages and their pickers in the app's four
// languages; English for other languages and missing keys.
class TermSettingsTexts final {
public:
    explicit TermSettingsTexts(const QString &language);
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;

private:
    QString _language;
};

} // namespace mobile
