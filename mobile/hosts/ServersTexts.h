#pragma once

#include "l10n/TextTable.h"

#include <QString>

namespace mobile::hosts {

// The texts of the phone servers page, its menus and sheets in the app's four languages.
class ServersTexts final {
public:
    explicit ServersTexts(const QString &language);

    const QString &language() const { return _language; }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // The ".one" or ".other" form of the key by the language's plural rules, {n} filled.
    QString count(const char *key, qint64 n, l10n::TextTable::Pairs values = {}) const;

private:
    QString _language;
};

// The short texts of the server pickers (desktop, phone, files browser).
class PickerTexts final {
public:
    // The language part of a tag ("it-IT", "fr_CA"), deprecated codes mapped; English when the
    // table lacks it.
    explicit PickerTexts(const QString &languageTag);
    const QString &language() const { return _language; }
    // The text of the key; English when the language lacks it; the key when English does too.
    QString t(const QString &key) const;

private:
    QString _language;
};

} // namespace mobile::hosts
