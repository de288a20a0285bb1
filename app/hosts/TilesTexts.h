#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace hosts {

// The texts of the hosts page's tiles, marks, list options, audits and imports in the app's four
// languages; English for other languages and missing keys.
class TilesTexts final {
public:
    explicit TilesTexts(const QString &language);
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    // "1 server" or "{n} servers", and the like, by the language's plural rule.
    QString count(const QString &key, qint64 n) const;
    bool has(const QString &key) const;

private:
    QString _language;
};

} // namespace hosts
