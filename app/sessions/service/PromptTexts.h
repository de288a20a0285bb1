#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace app {

// The texts of the password card, the password dialog and the phone's password hint in the
// app's four languages, with {name} placeholders; English for other languages and missing keys.
class PromptTexts final {
public:
    explicit PromptTexts(const QString &language = QStringLiteral("en"));
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    // The card's text while a password is asked (the shared table's entry).
    QString passwordAsked() const;

private:
    QString _language;
};

} // namespace app
