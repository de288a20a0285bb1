#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace mobile::forms {

// The texts of the phone host form, its option rows, security section and settings pages in the
// app's four languages.
class HostFormTexts final {
public:
    explicit HostFormTexts(const QString &language);

    const QString &language() const { return _language; }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // "From group: " and the value.
    QString fromGroup(const QString &value) const;

private:
    QString _language;
};

} // namespace mobile::forms
