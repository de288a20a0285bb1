#pragma once

// What the editor's history screens show of a version: its size and when it was kept.

#include <QDateTime>
#include <QString>

namespace editor {

// "N B" under 1024 bytes, else kilobytes or megabytes with one decimal ("1.0 KB", "2.5 MB").
QString editorSize(qint64 bytes);

// The time of day (hours, minutes, seconds) when `time` falls on the day of `now`, else the date
// and the time (hours, minutes), in the language's order; 24-hour clock.
QString versionWhen(const QString &language, const QDateTime &time,
                    const QDateTime &now = QDateTime::currentDateTime());

} // namespace editor
