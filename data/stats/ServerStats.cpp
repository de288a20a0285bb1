#include "data/stats/ServerStats.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace stats {

std::optional<CpuShares> cpuDelta(const CpuTicks &before, const CpuTicks &after)
{
    const double span = after.total - before.total;
    if (!(span > 0)) return std::nullopt;
    auto share = [](double value) { return std::isfinite(value) ? std::clamp(value, 0.0, 1.0) : 0.0; };
    return CpuShares{share((span - (after.idle - before.idle)) / span), share((after.iowait - before.iowait) / span),
                     share((after.steal - before.steal) / span)};
}

void ServerStats::add(const StatsSample &sample, std::chrono::duration<double> elapsed, const ServerInfo *info)
{
    const StatsSample *prior = latest ? &*latest : nullptr;
    double interval = elapsed.count();
    if (prior && prior->uptime && sample.uptime && sample.system == StatsOs::Linux && *sample.uptime > *prior->uptime)
        interval = *sample.uptime - *prior->uptime;
    if (prior && prior->clockSeconds && sample.clockSeconds && *sample.clockSeconds > *prior->clockSeconds)
        interval = *sample.clockSeconds - *prior->clockSeconds;

    if (sample.cpuPercent) {
        cpuBusy = *sample.cpuPercent / 100.0;
    } else if (prior && prior->cpuTicks && sample.cpuTicks) {
        if (const auto shares = cpuDelta(*prior->cpuTicks, *sample.cpuTicks)) {
            cpuBusy = shares->busy;
            const bool onLinux = sample.system == StatsOs::Linux;
            iowaitShare = onLinux ? std::optional<double>(shares->iowait) : std::nullopt;
            stealShare = onLinux ? std::optional<double>(shares->steal) : std::nullopt;
        }
    }
    if (prior && !sample.coreTicks.empty() && prior->coreTicks.size() == sample.coreTicks.size()) {
        coreBusy.clear();
        for (size_t i = 0; i < sample.coreTicks.size(); ++i) {
            const auto shares = cpuDelta(prior->coreTicks[i], sample.coreTicks[i]);
            coreBusy.push_back(shares ? shares->busy : 0.0);
        }
    }
    if (cpuBusy && (prior || sample.cpuPercent)) {
        cpuHistory.push_back(*cpuBusy);
        if (cpuHistory.size() > kHistory) cpuHistory.erase(cpuHistory.begin());
    }
    if (prior && interval > 0) {
        Ordered<RatePair> next;
        double rx = 0, tx = 0;
        for (const auto &[name, now] : sample.net.items) {
            const NetCounters *before = prior->net.find(name);
            if (!before) continue;
            const RatePair rate{double(std::max<int64_t>(0, now.received - before->received)) / interval,
                                double(std::max<int64_t>(0, now.sent - before->sent)) / interval};
            next.set(name, rate);
            if (!virtualInterface(name)) {
                rx += rate.received;
                tx += rate.sent;
            }
        }
        rates = std::move(next);
        rxRate = rx;
        txRate = tx;
        if (prior->diskRead && sample.diskRead)
            readRate = double(std::max<int64_t>(0, *sample.diskRead - *prior->diskRead)) / interval;
        if (prior->diskWritten && sample.diskWritten)
            writeRate = double(std::max<int64_t>(0, *sample.diskWritten - *prior->diskWritten)) / interval;
    }
    if (sample.filesystems) filesystems = sample.filesystems;
    if (sample.inodes) inodes = sample.inodes;
    if (sample.tcpConnections) tcpConnections = sample.tcpConnections;
    if (sample.temperatures) temperatures = sample.temperatures;
    if (sample.battery) battery = sample.battery;
    if (sample.gpus) gpus = sample.gpus;
    if (sample.cpuMhz) cpuMhz = sample.cpuMhz;
    else if (!cpuMhz && info) cpuMhz = info->cpuMhz;
    if (sample.running) running = sample.running;
    if (sample.processCount) processCount = sample.processCount;
    processes(sample, info, interval);
    latest = sample;
}

void ServerStats::processes(const StatsSample &sample, const ServerInfo *info, double seconds)
{
    if (!sample.topProcesses) {
        processRows.reset();
        return;
    }
    const double ticksPerSecond = info && info->clockTicks > 0 ? double(info->clockTicks) : 100.0;
    std::vector<ProcRow> rows;
    rows.reserve(sample.topProcesses->size());
    for (const ProcRead &read : *sample.topProcesses) {
        ProcRow row{read.pid, read.name, read.memory, std::nullopt};
        if (read.cpuPercent) row.cpu = read.cpuPercent;
        else if (read.cpuTicks && seconds > 0) row.cpu = *read.cpuTicks / ticksPerSecond / seconds * 100.0;
        rows.push_back(std::move(row));
    }
    processRows = std::move(rows);
    if (sample.processCounts) {
        processCount = sample.processCounts->total;
        zombies = sample.processCounts->zombies;
        if (!(sample.system == StatsOs::Linux && sample.running)) running = sample.processCounts->running;
    }
}

std::vector<ProcRow> ServerStats::top(bool byMemory) const
{
    std::vector<ProcRow> rows = processRows.value_or(std::vector<ProcRow>{});
    if (byMemory) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const ProcRow &a, const ProcRow &b) { return a.memory > b.memory; });
    } else {
        std::stable_sort(rows.begin(), rows.end(), [](const ProcRow &a, const ProcRow &b) {
            const double ca = a.cpu.value_or(-1), cb = b.cpu.value_or(-1);
            if (ca != cb) return ca > cb;
            return a.memory > b.memory;
        });
    }
    if (rows.size() > kTop) rows.resize(kTop);
    return rows;
}

QString formatBytes(double value)
{
    if (!std::isfinite(value)) return QStringLiteral("\u2013");
    static const char *const units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    int unit = 0;
    while (std::abs(value) >= 1024 && unit < 5) {
        value /= 1024;
        ++unit;
    }
    const QString number = unit == 0 || std::abs(value) >= 100 ? QString::number(std::round(value), 'f', 0)
                                                               : QString::number(value, 'f', 1);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString formatRate(double value) { return formatBytes(value) + QStringLiteral("/s"); }

bool virtualInterface(const QString &name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^(veth|docker|br-|virbr|vnet|cni|flannel|cali|kube|tun|tap|wg|tailscale|zt|utun|awdl|llw|gif|"
                       "stf|bridge|anpi|ap\\d|vmnet|lxc|lxd|ipsec|pflog|pfsync|enc)"));
    return pattern.match(name).hasMatch();
}

} // namespace stats
