#pragma once

// The texts every recordings screen shares: a recording's date, its size, a clock position and
// a storage limit; and the list grouped by title.

#include <QString>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace wire {
struct RecordingItem;
}

namespace recordings {

// The local date (short, the language's order) and time of day of a moment in ms since the epoch.
QString recordingDate(const QString &language, int64_t msSinceEpoch);
// GB or MB with one decimal from 2^30 and 2^20 bytes on, else whole KB rounded up; "." always.
QString recordingSize(uint64_t bytes);
// m:ss below an hour, h:mm:ss from one hour on.
QString playerClock(int64_t ms);

// The storage limits offered, in units of 2^30 bytes.
inline constexpr std::array<int, 7> kLimitChoicesGb{1, 2, 5, 10, 20, 50, 100};
// "5 GB", "5 Go" in French.
QString limitLabel(const QString &language, int gb);

// The recordings grouped by title, in the order each title first occurs, rows in list order.
std::vector<std::pair<QString, std::vector<const wire::RecordingItem *>>>
groupByTitle(const std::vector<wire::RecordingItem> &items);

} // namespace recordings
