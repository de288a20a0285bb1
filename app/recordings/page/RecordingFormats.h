#pragma once

// The texts every recordings screen shares: a recording's date, its size and a clock position.

#include <QString>

#include <cstdint>

namespace recordings {

// The local date (short, the language's order) and time of day of a moment in ms since the epoch.
QString recordingDate(const QString &language, int64_t msSinceEpoch);
// GB or MB with one decimal from 2^30 and 2^20 bytes on, else whole KB rounded up; "." always.
QString recordingSize(uint64_t bytes);
// m:ss below an hour, h:mm:ss from one hour on.
QString playerClock(int64_t ms);

} // namespace recordings
