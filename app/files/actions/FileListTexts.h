#pragma once

// The fixed words of the desktop file lists besides FT: menu lines, dialogs, messages and the SFTP
// pane's bars, in the app's four languages with "{name}" placeholders.

#include "l10n/TextTable.h"

#include <QString>

namespace files {

class FileListTexts final {
public:
    explicit FileListTexts(const QString &code);
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;
    // "{n} items" / "1 item" by the language's plural rules.
    QString itemCount(qint64 n) const;

private:
    QString _language;
};

} // namespace files
