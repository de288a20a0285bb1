#pragma once

// Reads the output of one info script run into the facts of a host: which system answered (or
// that it is one the scripts do not cover, or no stats output at all), its release, CPU,
// addresses, listening ports, failed units and pending updates. Never throws: a line of the wrong
// shape is skipped and a missing fact stays absent.

#include "data/stats/StatsRecords.h"

#include <QString>

namespace stats {

ServerInfo parseStatsInfo(const QString &text);

} // namespace stats
