#pragma once

#include "l10n/TextTable.h"

#include <QString>
#include <QStringList>

namespace forms {

// The texts of the form field builders (connection, proxy, serial, environment, jump chain,
// theme and start-up) in the app's four languages.
class FieldTexts final {
public:
    explicit FieldTexts(const QString &language) : _language(language) { }
    QString t(const char *key, l10n::TextTable::Pairs values = {}) const;
    // "From group: " followed by the text, in the language's own spacing.
    QString fromGroup(const QString &text) const;
    QString onOff(bool on) const { return t(on ? "on" : "off"); }
    const QString &language() const { return _language; }
    static const l10n::TextTable &table();
    static QStringList keys();

private:
    QString _language;
};

} // namespace forms
