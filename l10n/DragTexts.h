#pragma once

#include "l10n/TextTable.h"

#include <QLocale>
#include <QString>

namespace files {

// The texts of drag and drop and of the name-conflict question ("DT"), in the app's four
// languages with "{name}" placeholders.
class DT final {
public:
    // The table in the language of a code or locale tag ("fr-CA" speaks French), else English.
    explicit DT(const QString &code);
    // The table in the language of a locale (obsolete codes mapped as QLocale maps them).
    static DT of(const QLocale &locale);
    static const l10n::TextTable &table();
    const QString &language() const { return _language; }
    // The key's text in the table's language, else English, else the key; "{name}" filled in.
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;

    QString dropInto(const QString &folder) const { return t(QStringLiteral("dropInto"), {{"folder", folder}}); }
    QString existsIn(const QString &folder, const QString &name) const
    {
        return t(QStringLiteral("existsIn"), {{"folder", folder}, {"name", name}});
    }
    QString uploading(const QString &folder) const { return t(QStringLiteral("uploading"), {{"folder", folder}}); }
    QString downloading(const QString &name) const { return t(QStringLiteral("downloading"), {{"name", name}}); }
    QString cancelTransfer() const { return t(QStringLiteral("cancelTransfer")); }

private:
    QString _language;
};

} // namespace files
