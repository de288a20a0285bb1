#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace mobile::term {

// The phone terminal page's texts in the app's four languages.
class PageTexts final {
public:
    explicit PageTexts(const QString &language) : _language(language) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    const QString &language() const { return _language; }

private:
    QString _language;
};

} // namespace mobile::term
