#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace mobile::files {

// The texts of the phone file sheets, the selection bar, copies, uploads, downloads and the
// transfer card, in the app's four languages.
class SheetsTexts final {
public:
    explicit SheetsTexts(const QString &language);

    const QString &language() const { return _language; }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // The ".one" or ".other" form of the key by the language's plural rules, {n} filled.
    QString count(const char *key, qint64 n, l10n::TextTable::Pairs values = {}) const;
    // A fraction 0..1 as a whole percentage in the language's pattern ("50%", "50 %").
    QString percent(double fraction) const;

private:
    QString _language;
};

} // namespace mobile::files
