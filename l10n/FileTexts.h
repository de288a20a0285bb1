#pragma once

// What the desktop file lists show about a file, shared by their rows and the properties window:
// the text table FT of the file actions, sizes, dates, mode letters and names made safe to draw
// on one line. Pure functions; the language is a code ("en", "es", "fr", "it" or a locale tag).

#include "l10n/TextTable.h"

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace wire {
struct FileItem;
}

namespace files {

// FT: the file actions' own words in the app's four languages with "{name}" placeholders;
// English for other languages and missing keys, the key itself when English lacks it too.
class FT final {
public:
    explicit FT(const QString &code);
    static FT of(const QLocale &locale);
    static const l10n::TextTable &table();
    const QString &language() const { return _language; }
    QString t(const QString &key, l10n::TextTable::Pairs values = {}) const;

private:
    QString _language;
};

// Ten characters such as "drwxr-xr-x": "l" for a link (also to a folder), "d" for a folder, "-"
// otherwise, then the read, write and execute bits of owner, group and others. Set-id and sticky
// bits are not shown.
QString modeText(const wire::FileItem &item);
// The lowest twelve bits of a mode in octal, at least three digits ("755", "4755", "000").
QString modeOctal(uint32_t mode);

// "2024-03-05 14:07" in this computer's time zone; the empty text without a time.
QString fileDateText(std::optional<int64_t> seconds);

// A short size in the language: "1023 B", "1.0 KB", "1.5 MB", "2048.0 GB" (steps of 1024, one
// decimal rounded half up, the language's decimal separator; French says o, Ko, Mo, Go).
QString fileSizeText(const QString &language, uint64_t bytes);
// The exact number of bytes with the language's grouping ("1,536").
QString groupedNumber(const QString &language, uint64_t value);

// A name made safe to draw on one line: a line feed becomes "⏎"; every other C0 control, DEL,
// C1 control, bidirectional control (embeddings, overrides, isolates, marks) and line or
// paragraph separator becomes U+FFFD, so that a server's name can neither break the row nor
// reorder what is drawn after it.
QString shownName(const QString &name);

} // namespace files
