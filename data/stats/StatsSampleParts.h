#pragma once

// The loop-pass readers of the systems other than Linux, and what macOS and FreeBSD share.

#include "data/stats/StatsRecords.h"

#include <optional>
#include <vector>

namespace stats::parts {

StatsSample macSample(const StatsSectionMap &sections, const Ordered<QString> &sysctl);
StatsSample freebsdSample(const StatsSectionMap &sections, const Ordered<QString> &sysctl);
StatsSample windowsSample(const StatsSectionMap &sections);

std::optional<std::vector<ProcRead>> bsdProcesses(const QStringList *lines);
Ordered<NetCounters> netstatIb(const QStringList *lines);
std::optional<std::vector<double>> sysctlLoad(const QString *text);
std::optional<double> uptimeFrom(const StatsSectionMap &sections, const Ordered<QString> &sysctl);
// "1024.50M" → bytes (K, M, G, T are powers of 1024).
std::optional<int64_t> sizeWord(const QString &word);

} // namespace stats::parts
