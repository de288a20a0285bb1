#pragma once

// The running statistics of one host, fed one sample per loop pass: CPU shares and a short
// history for the graph, per-core load, network and disk rates, the figures only slow passes
// bring (kept until the next one), and the process table with CPU percentages. Counters that go
// backwards give a rate of 0, shares are clamped to 0..1, and a figure that cannot be computed
// keeps its earlier value; memory stays constant however long the loop runs.

#include "data/stats/StatsRecords.h"

#include <QString>

#include <chrono>
#include <optional>
#include <vector>

namespace stats {

struct ProcRow {
    int64_t pid = 0;
    QString name;
    int64_t memory = 0;
    std::optional<double> cpu; // percent of one processor; absent until there is a figure
    bool operator==(const ProcRow &) const = default;
};

struct RatePair {
    double received = 0;
    double sent = 0;
    bool operator==(const RatePair &) const = default;
};

class ServerStats final {
public:
    static constexpr size_t kHistory = 30;
    static constexpr size_t kTop = 15;

    // `elapsed` is the time since the previous sample was taken in; `info` the host's facts or null.
    void add(const StatsSample &sample, std::chrono::duration<double> elapsed, const ServerInfo *info);
    // At most 15 rows, by memory or by CPU (an absent CPU figure counts as -1; ties by memory).
    std::vector<ProcRow> top(bool byMemory) const;
    // The user switched process lists off.
    void clearProcessRows() { processRows.reset(); }

    std::vector<double> cpuHistory;
    std::optional<double> cpuBusy;
    std::vector<double> coreBusy;
    std::optional<double> iowaitShare;
    std::optional<double> stealShare;
    std::optional<StatsSample> latest;
    std::optional<double> rxRate;
    std::optional<double> txRate;
    Ordered<RatePair> rates;
    std::optional<double> readRate;
    std::optional<double> writeRate;
    std::optional<std::vector<Filesystem>> filesystems;
    std::optional<std::vector<Labelled>> inodes;
    std::optional<int64_t> tcpConnections;
    std::optional<std::vector<Labelled>> temperatures;
    std::optional<Battery> battery;
    std::optional<std::vector<GpuRead>> gpus;
    std::optional<double> cpuMhz;
    std::optional<std::vector<ProcRow>> processRows;
    std::optional<int64_t> processCount;
    std::optional<int64_t> running;
    std::optional<int64_t> zombies;

private:
    void processes(const StatsSample &sample, const ServerInfo *info, double seconds);
};

struct CpuShares {
    double busy = 0;
    double iowait = 0;
    double steal = 0;
};
// The shares of the time between two readings; absent when no time passed between them.
std::optional<CpuShares> cpuDelta(const CpuTicks &before, const CpuTicks &after);

// Sizes in steps of 1024: "0 B", "1.5 KB", "100 KB", "2048 PB"; "–" for a value that is not finite.
QString formatBytes(double value);
QString formatRate(double value);
// Container, bridge, VPN and tunnel interfaces, which do not count in the host's traffic.
bool virtualInterface(const QString &name);

} // namespace stats
