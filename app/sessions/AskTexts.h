#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace app {

// The texts of the questions a running connection asks the user (the use of a forwarded key,
// its passing notice, the warning before a Telnet connection) in the app's four languages, with
// {name} placeholders; English for other languages and missing keys.
class AskTexts final {
public:
    explicit AskTexts(const QString &language = QStringLiteral("en"));
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;

private:
    QString _language;
};

} // namespace app
