#pragma once

// Reads one loop pass (the text between two "QV-STATS-END" markers) into the raw readings of that
// moment, counters still cumulative; the history turns consecutive samples into rates. Never
// throws: bad or missing lines leave fields absent.

#include "data/stats/StatsRecords.h"

#include <QString>

namespace stats {

// `info` is the host's facts from its look, or null; only its page size is used.
StatsSample parseStatsSample(const QString &text, const ServerInfo *info);

// The readers of sections that several systems print alike.
std::vector<Filesystem> readDf(const QStringList &lines, StatsOs os);
std::optional<ProcessCounts> readProcessCounts(const QStringList *lines);
// Only the first entry of each process id, in order.
std::vector<ProcRead> dedupeProcesses(std::vector<ProcRead> reads);

} // namespace stats
