#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace shell {

// The texts of the desktop shell, its rail, profile menu, command palette and notices in the
// app's four languages; English for other languages and missing keys.
class ShellTexts final {
public:
    explicit ShellTexts(const QString &language);
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    // "1 conflict" or "{n} conflicts", and the like, by the language's plural rule.
    QString count(const QString &key, int n) const;

private:
    QString _language;
};

} // namespace shell
