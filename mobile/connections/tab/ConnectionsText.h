#pragma once

// The texts of the phone Connections tab, its rows and the connection detail page.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace mobile::conntab {

QString said(const QString &language, const char *key);

// "Today", "Yesterday", else the weekday, day and month name in the language (with the year when
// the day is not in now's year), first character upper-cased.
QString dayLabel(const QString &language, const QDate &day, const QDateTime &now);
// The date in the language by an ICU skeleton ("MMMMEEEEd", "yMMMdHHmm", …).
QString skeletonText(const QString &language, const QDateTime &when, const char *skeleton);

} // namespace mobile::conntab
