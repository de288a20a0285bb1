#pragma once

// The records that the statistics scripts' output is read into: the facts of one look at a host
// (ServerInfo) and the raw readings of one loop pass (StatsSample). Sizes are bytes, counters
// cumulative since boot, times seconds; an absent figure is std::nullopt, never a made-up zero.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace stats {

// The systems the scripts read. Capitalised because g++'s GNU mode predefines `linux` as a macro.
enum class StatsOs { Linux, Mac, FreeBsd, Windows };

// A map that keeps its keys in the order they were first set; a later set replaces the value in
// place. The lists here are a few dozen entries at most, so a scan beats hashing.
template<class V> struct Ordered {
    std::vector<std::pair<QString, V>> items;

    const V *find(const QString &key) const
    {
        for (const auto &item : items)
            if (item.first == key) return &item.second;
        return nullptr;
    }
    V *find(const QString &key)
    {
        for (auto &item : items)
            if (item.first == key) return &item.second;
        return nullptr;
    }
    bool contains(const QString &key) const { return find(key) != nullptr; }
    V &set(const QString &key, V value)
    {
        if (V *found = find(key)) return *found = std::move(value);
        items.emplace_back(key, std::move(value));
        return items.back().second;
    }
    V &at(const QString &key)
    {
        if (V *found = find(key)) return *found;
        items.emplace_back(key, V{});
        return items.back().second;
    }
    size_t size() const { return items.size(); }
    bool empty() const { return items.empty(); }
    bool operator==(const Ordered &) const = default;
};

// Section name → its lines, in the order the sections came.
using StatsSectionMap = Ordered<QStringList>;

struct ListenPort {
    int port = 0;
    bool localOnly = false; // every address seen listening on it is a loopback one
    bool operator==(const ListenPort &) const = default;
};

struct ServerInfo {
    std::optional<StatsOs> system;
    std::optional<QString> unsupportedName;
    std::optional<QString> release;
    std::optional<QString> kernelRelease;
    std::optional<QString> machine;
    std::optional<QString> hostName;
    std::optional<int64_t> users;
    std::optional<QString> cpuModel;
    std::optional<int64_t> cores;
    std::optional<QString> virtualization;
    int64_t pageSize = 4096;
    int64_t clockTicks = 100;
    Ordered<QStringList> addresses; // interface → addresses worth showing
    std::vector<ListenPort> listening;
    std::optional<QStringList> failedUnits; // absent without systemd
    std::optional<int64_t> updates;
    std::optional<int64_t> securityUpdates;
    bool rebootRequired = false;
    std::optional<double> cpuMhz;
};

// One CPU time reading in the host's own units.
struct CpuTicks {
    double total = 0;
    double idle = 0; // on Linux idle plus I/O wait
    double iowait = 0;
    double steal = 0;
    bool operator==(const CpuTicks &) const = default;
};

struct Filesystem {
    QString device;
    QString mount;
    int64_t total = 0;
    int64_t used = 0;
    int64_t available = 0;
    bool operator==(const Filesystem &) const = default;
};

struct GpuRead {
    QString name;
    std::optional<double> utilization;
    std::optional<int64_t> memoryUsed;
    std::optional<int64_t> memoryTotal;
    std::optional<double> temperature;
    bool operator==(const GpuRead &) const = default;
};

struct ProcRead {
    int64_t pid = 0;
    QString name;
    int64_t memory = 0;               // resident bytes
    std::optional<double> cpuTicks;   // Linux: ticks since the previous pass, absent when new
    std::optional<double> cpuPercent; // other systems: as the host reports it
    bool operator==(const ProcRead &) const = default;
};

struct NetCounters {
    int64_t received = 0;
    int64_t sent = 0;
    bool operator==(const NetCounters &) const = default;
};

struct Battery {
    int64_t percent = 0;
    QString status;
    bool operator==(const Battery &) const = default;
};

struct ProcessCounts {
    int64_t total = 0;
    int64_t zombies = 0;
    int64_t running = 0;
    bool operator==(const ProcessCounts &) const = default;
};

using Labelled = std::pair<QString, double>; // (mount, fraction) or (label, °C)

struct StatsSample {
    std::optional<StatsOs> system;
    std::optional<QString> unsupportedName;
    std::optional<double> clockSeconds;
    std::optional<double> uptime;
    std::optional<CpuTicks> cpuTicks;
    std::vector<CpuTicks> coreTicks;
    std::optional<double> cpuPercent;
    std::optional<int64_t> ramTotal;
    std::optional<int64_t> ramUsed;
    std::optional<int64_t> ramFree;
    std::optional<int64_t> ramCached;
    std::optional<int64_t> ramBuffers;
    std::optional<int64_t> ramAvailable;
    std::optional<int64_t> swapSize;
    std::optional<int64_t> swapUsed;
    std::optional<std::vector<double>> load;
    Ordered<NetCounters> net;
    std::optional<int64_t> diskRead;
    std::optional<int64_t> diskWritten;
    std::optional<int64_t> processCount;
    std::optional<int64_t> running;
    std::optional<std::vector<Filesystem>> filesystems;
    std::optional<std::vector<Labelled>> inodes;
    std::optional<int64_t> tcpConnections;
    std::optional<std::vector<Labelled>> temperatures;
    std::optional<Battery> battery;
    std::optional<std::vector<GpuRead>> gpus;
    std::optional<double> cpuMhz;
    std::optional<std::vector<ProcRead>> topProcesses;
    std::optional<ProcessCounts> processCounts;
};

} // namespace stats
