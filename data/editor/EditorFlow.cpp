#include "data/editor/EditorFlow.h"

#include "l10n/TextTable.h"

#include <QLocale>
#include <QTimeZone>

namespace editor {

QString editorSize(qint64 bytes)
{
    if (bytes < 1024) return QString::number(bytes) + QStringLiteral(" B");
    if (bytes > 1'048'575) return QString::number(double(bytes) / 1'048'576.0, 'f', 1) + QStringLiteral(" MB");
    return QString::number(double(bytes) / 1024.0, 'f', 1) + QStringLiteral(" KB");
}

QString versionWhen(const QString &language, const QDateTime &time, const QDateTime &now)
{
    const QString code = l10n::TextTable::languageOfTag(language);
    const QLocale locale(code);
    const QDateTime local = time.toTimeZone(now.timeZone());
    // The CLDR skeletons "Hms" for today, else "yMMMd" and "Hm": English puts the month first.
    if (local.date() == now.date()) return locale.toString(local.time(), QStringLiteral("HH:mm:ss"));
    const QString date = locale.toString(
        local.date(), code == QLatin1String("en") ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy"));
    return date + QLatin1Char(' ') + locale.toString(local.time(), QStringLiteral("HH:mm"));
}

} // namespace editor
