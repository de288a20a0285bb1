#include "app/recordings/views/RecordingFormats.h"

#include "core_api/wire/records/RecordingRecords.h"

#include <QDateTime>
#include <QLocale>

#include <algorithm>

namespace recordings {

QString recordingDate(const QString &language, int64_t msSinceEpoch)
{
    const QLocale locale(language.isEmpty() ? QStringLiteral("en") : language);
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(msSinceEpoch).toLocalTime();
    // Abbreviated month, day and year in the language's order; the time in the system's form.
    QString date = locale.dateFormat(QLocale::ShortFormat).startsWith(QLatin1Char('M'))
        ? locale.toString(at.date(), QStringLiteral("MMM d, yyyy"))
        : locale.toString(at.date(), QStringLiteral("d MMM yyyy"));
    const bool twelveHours =
        QLocale::system().timeFormat(QLocale::ShortFormat).contains(QLatin1Char('A'), Qt::CaseInsensitive);
    const QString time = locale.toString(at.time(), twelveHours ? QStringLiteral("h:mm AP") : QStringLiteral("HH:mm"));
    return date + QLatin1Char(' ') + time;
}

QString recordingSize(uint64_t bytes)
{
    constexpr uint64_t kMb = uint64_t(1) << 20;
    constexpr uint64_t kGb = uint64_t(1) << 30;
    if (bytes >= kGb) return QString::number(double(bytes) / double(kGb), 'f', 1) + QStringLiteral(" GB");
    if (bytes >= kMb) return QString::number(double(bytes) / double(kMb), 'f', 1) + QStringLiteral(" MB");
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" KB");
}

QString playerClock(int64_t ms)
{
    const int64_t s = ms < 0 ? 0 : ms / 1000;
    const int64_t h = s / 3600;
    const int64_t m = (s / 60) % 60;
    const int64_t sec = s % 60;
    const QString two = QStringLiteral("%1").arg(sec, 2, 10, QLatin1Char('0'));
    if (h == 0) return QString::number(m) + QLatin1Char(':') + two;
    return QString::number(h) + QLatin1Char(':') + QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0')) +
        QLatin1Char(':') + two;
}

QString limitLabel(const QString &language, int gb)
{
    return QString::number(gb) + (language == QLatin1String("fr") ? QStringLiteral(" Go") : QStringLiteral(" GB"));
}

std::vector<std::pair<QString, std::vector<const wire::RecordingItem *>>>
groupByTitle(const std::vector<wire::RecordingItem> &items)
{
    std::vector<std::pair<QString, std::vector<const wire::RecordingItem *>>> groups;
    for (const auto &item : items) {
        const QString title = QString::fromStdString(item.title);
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &g) { return g.first == title; });
        if (it == groups.end()) {
            groups.push_back({title, {}});
            it = groups.end() - 1;
        }
        it->second.push_back(&item);
    }
    return groups;
}

} // namespace recordings
