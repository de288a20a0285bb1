#pragma once

// ET: the code editor's texts in the app's four languages with "{name}" placeholders; English for
// other languages and missing keys, the key itself when English lacks it too.

#include "l10n/TextTable.h"

#include <QLocale>
#include <QString>

namespace editor {

class ET final {
public:
    // The table in the language of a code or locale tag ("fr-CA" speaks French), else English.
    explicit ET(const QString &code);
    static ET of(const QLocale &locale);
    static const l10n::TextTable &table();
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;

private:
    QString _language;
};

// "The editor is not available in this version." in a language: what a file screen shows when it
// would open the editor and no editor is built in.
QString editorUnavailableText(const QString &language);

// The note under the counts of a comparison whose texts were too far apart to align.
QString diffNotAlignedText(const QString &language);

} // namespace editor
