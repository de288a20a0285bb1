#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace mobile::forms {

// The texts of the phone form pickers, settings pages and group form in the app's four languages.
class PagesTexts final {
public:
    explicit PagesTexts(const QString &language);

    const QString &language() const { return _language; }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // "From group: " followed by the value.
    QString fromGroup(const QString &value) const;
    // The table itself, for tests that check every language carries every key.
    static const l10n::TextTable &table();
    static QStringList keys();

private:
    QString _language;
};

} // namespace mobile::forms
