#include "data/stats/StatsSampleParts.h"

#include "data/stats/StatsReading.h"
#include "data/stats/StatsSample.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace stats::parts {
namespace {

using namespace reading;

const QString *sysctlValue(const Ordered<QString> &sysctl, const char *name)
{
    return sysctl.find(QLatin1String(name));
}

std::vector<double> numbers(const QString *text)
{
    std::vector<double> out;
    if (!text) return out;
    for (const QString &word : words(*text)) out.push_back(toDouble(word).value_or(0.0));
    return out;
}

} // namespace

std::optional<std::vector<ProcRead>> bsdProcesses(const QStringList *lines)
{
    if (!lines) return std::nullopt;
    std::vector<ProcRead> reads;
    for (const QString &line : *lines) {
        const QStringList w = words(line);
        if (w.size() < 4) continue;
        const auto pid = toInt(w[0]);
        if (!pid) continue;
        ProcRead read;
        read.pid = *pid;
        read.cpuPercent = toDouble(w[1]);
        read.memory = mul(toInt(w[2]).value_or(0), 1024);
        const QString command = joinFrom(w, 4);
        read.name = command.mid(command.lastIndexOf(QLatin1Char('/')) + 1);
        reads.push_back(std::move(read));
    }
    return dedupeProcesses(std::move(reads));
}

Ordered<NetCounters> netstatIb(const QStringList *lines)
{
    Ordered<NetCounters> net;
    if (!lines || lines->isEmpty()) return net;
    const QStringList header = words(lines->front());
    const qsizetype in = header.indexOf(QStringLiteral("Ibytes")), out = header.indexOf(QStringLiteral("Obytes"));
    if (in < 0 || out < 0) return net;
    const qsizetype n = header.size();
    const qsizetype inFromEnd = n - in, outFromEnd = n - out;
    for (qsizetype i = 1; i < lines->size(); ++i) {
        const QString &line = lines->at(i);
        const QStringList w = words(line);
        if (w.size() < std::max(inFromEnd, outFromEnd) || !line.contains(QLatin1String("<Link"))) continue;
        QString name = w[0];
        name.remove(QLatin1Char('*'));
        if (name.startsWith(QLatin1String("lo")) || net.contains(name)) continue;
        const auto received = toInt(w[w.size() - inFromEnd]);
        const auto sent = toInt(w[w.size() - outFromEnd]);
        if (!received || !sent) continue;
        net.set(name, {*received, *sent});
    }
    return net;
}

std::optional<std::vector<double>> sysctlLoad(const QString *text)
{
    QString plain = text ? *text : QString();
    plain.replace(QLatin1Char('{'), QLatin1Char(' ')).replace(QLatin1Char('}'), QLatin1Char(' '));
    const QStringList w = words(plain);
    if (w.size() < 3) return std::nullopt;
    return std::vector<double>{toDouble(w[0]).value_or(0), toDouble(w[1]).value_or(0), toDouble(w[2]).value_or(0)};
}

std::optional<double> uptimeFrom(const StatsSectionMap &sections, const Ordered<QString> &sysctl)
{
    const auto now = toInt(firstLine(sections, "now"));
    std::optional<int64_t> boot;
    if (const QString *text = sysctlValue(sysctl, "kern.boottime")) {
        static const QRegularExpression sec(QStringLiteral("sec\\s*=\\s*(\\d+)"));
        const QRegularExpressionMatch match = sec.match(*text);
        if (match.hasMatch()) boot = toInt(match.captured(1));
    }
    if (!now || !boot) return std::nullopt;
    return double(*now) - double(*boot);
}

std::optional<int64_t> sizeWord(const QString &word)
{
    static const QRegularExpression pattern(QStringLiteral("^([\\d.]+)([KMGT]?)$"));
    const QRegularExpressionMatch match = pattern.match(word);
    if (!match.hasMatch()) return std::nullopt;
    const auto value = toDouble(match.captured(1));
    if (!value) return std::nullopt;
    const QString unit = match.captured(2);
    double scale = 1;
    if (unit == QLatin1String("K")) scale = 1024.0;
    else if (unit == QLatin1String("M")) scale = 1048576.0;
    else if (unit == QLatin1String("G")) scale = 1073741824.0;
    else if (unit == QLatin1String("T")) scale = 1099511627776.0;
    const double bytes = std::round(*value * scale);
    if (!std::isfinite(bytes) || bytes > 9.2e18) return std::nullopt;
    return int64_t(bytes);
}

StatsSample macSample(const StatsSectionMap &sections, const Ordered<QString> &sysctl)
{
    StatsSample s;
    const QStringList *vm = section(sections, "vm");
    int64_t page = 4096;
    Ordered<int64_t> pages;
    if (vm && !vm->isEmpty()) {
        static const QRegularExpression pageSize(QStringLiteral("page size of (\\d+)"));
        const QRegularExpressionMatch match = pageSize.match(vm->front());
        if (match.hasMatch()) page = toInt(match.captured(1)).value_or(4096);
        for (qsizetype i = 1; i < vm->size(); ++i) {
            const QString &line = vm->at(i);
            const qsizetype colon = line.indexOf(QLatin1Char(':'));
            if (colon <= 0) continue;
            QString count = line.mid(colon + 1).trimmed();
            count.remove(QLatin1Char('.'));
            if (const auto value = toInt(count)) pages.set(line.left(colon).trimmed(), mul(*value, page));
        }
    }
    auto bytes = [&](const char *key) -> std::optional<int64_t> {
        if (const int64_t *value = pages.find(QLatin1String(key))) return *value;
        return std::nullopt;
    };
    const int64_t wired = bytes("Pages wired down").value_or(0), purgeable = bytes("Pages purgeable").value_or(0),
                  compressed = bytes("Pages occupied by compressor").value_or(0),
                  fileBacked = bytes("File-backed pages").value_or(0);
    const int64_t app = bytes("Anonymous pages").value_or(bytes("Pages active").value_or(0));
    const int64_t used = add(add(wired, compressed), std::max<int64_t>(0, sub(app, purgeable)));
    s.ramTotal = toInt(sysctlValue(sysctl, "hw.memsize"));
    if (s.ramTotal) {
        s.ramUsed = std::min(*s.ramTotal, used);
        s.ramAvailable = std::max<int64_t>(0, sub(*s.ramTotal, used));
    }
    s.ramFree = bytes("Pages free");
    s.ramCached = add(purgeable, fileBacked);
    if (const QString *swap = sysctlValue(sysctl, "vm.swapusage")) {
        const QStringList w = words(*swap);
        const qsizetype total = w.indexOf(QStringLiteral("total")), usedAt = w.indexOf(QStringLiteral("used"));
        if (total >= 0 && usedAt >= 0 && total + 2 < w.size() && usedAt + 2 < w.size()) {
            s.swapSize = sizeWord(w[total + 2]);
            s.swapUsed = sizeWord(w[usedAt + 2]);
        }
    }
    if (const QStringList *top = section(sections, "top")) {
        static const QRegularExpression idle(QStringLiteral("([\\d.]+)% idle"));
        static const QRegularExpression processes(QStringLiteral("Processes:\\s*(\\d+) total(?:,\\s*(\\d+) running)?"));
        for (const QString &line : *top) {
            if (const QRegularExpressionMatch m = idle.match(line); m.hasMatch())
                if (const auto value = toDouble(m.captured(1))) s.cpuPercent = std::clamp(100.0 - *value, 0.0, 100.0);
            if (const QRegularExpressionMatch m = processes.match(line); m.hasMatch()) {
                s.processCount = toInt(m.captured(1));
                s.running = m.captured(2).isEmpty() ? std::nullopt : toInt(m.captured(2));
            }
        }
    }
    if (const QString *bat = firstLine(sections, "bat")) {
        static const QRegularExpression battery(QStringLiteral("(\\d+)%;\\s*([^;]+)"));
        if (const QRegularExpressionMatch m = battery.match(*bat); m.hasMatch())
            if (const auto percent = toInt(m.captured(1))) s.battery = Battery{*percent, m.captured(2).trimmed()};
    }
    s.uptime = uptimeFrom(sections, sysctl);
    s.load = sysctlLoad(sysctlValue(sysctl, "vm.loadavg"));
    s.net = netstatIb(section(sections, "netb"));
    if (const QStringList *df = section(sections, "df")) s.filesystems = readDf(*df, StatsOs::Mac);
    if (section(sections, "conn")) s.tcpConnections = toInt(firstLine(sections, "conn"));
    s.topProcesses = bsdProcesses(section(sections, "ps"));
    s.processCounts = readProcessCounts(section(sections, "pscount"));
    s.system = StatsOs::Mac;
    return s;
}

StatsSample freebsdSample(const StatsSectionMap &sections, const Ordered<QString> &sysctl)
{
    StatsSample s;
    const std::vector<double> total = numbers(sysctlValue(sysctl, "kern.cp_time"));
    const std::vector<double> perCore = numbers(sysctlValue(sysctl, "kern.cp_times"));
    const int64_t page = toInt(sysctlValue(sysctl, "hw.pagesize")).value_or(4096);
    auto pages = [&](const char *name) -> std::optional<int64_t> {
        const auto count = toInt(sysctl.find(QStringLiteral("vm.stats.vm.") + QLatin1String(name)));
        if (!count) return std::nullopt;
        return mul(*count, page);
    };
    s.ramTotal = toInt(sysctlValue(sysctl, "hw.physmem"));
    if (!s.ramTotal) s.ramTotal = pages("v_page_count");
    int64_t used = 0;
    for (const char *name : {"v_active_count", "v_wire_count", "v_laundry_count"})
        used = add(used, pages(name).value_or(0));
    if (s.ramTotal) {
        s.ramUsed = std::min(*s.ramTotal, used);
        s.ramAvailable = std::max<int64_t>(0, sub(*s.ramTotal, used));
    }
    s.ramFree = pages("v_free_count");
    s.ramCached = pages("v_inactive_count");
    int64_t swapSize = 0, swapUsed = 0;
    if (const QStringList *swap = section(sections, "swap"))
        for (qsizetype i = 1; i < swap->size(); ++i) {
            const QStringList w = words(swap->at(i));
            if (w.size() < 3 || w[0] == QLatin1String("Total")) continue;
            swapSize = add(swapSize, mul(toInt(w[1]).value_or(0), 1024));
            swapUsed = add(swapUsed, mul(toInt(w[2]).value_or(0), 1024));
        }
    s.swapSize = swapSize;
    s.swapUsed = swapUsed;
    if (const QString *temperature = sysctlValue(sysctl, "dev.cpu.0.temperature")) {
        QString plain = *temperature;
        plain.remove(QLatin1Char('C'));
        if (const auto value = toDouble(plain)) s.temperatures = std::vector<Labelled>{{QStringLiteral("cpu"), *value}};
    }
    auto group = [](const double *v) {
        CpuTicks ticks;
        ticks.total = v[0] + v[1] + v[2] + v[3] + v[4];
        ticks.idle = v[4];
        return ticks;
    };
    if (total.size() >= 5) s.cpuTicks = group(total.data());
    for (size_t at = 0; at + 5 <= perCore.size(); at += 5) s.coreTicks.push_back(group(perCore.data() + at));
    s.uptime = uptimeFrom(sections, sysctl);
    s.load = sysctlLoad(sysctlValue(sysctl, "vm.loadavg"));
    s.net = netstatIb(section(sections, "netb"));
    if (const QStringList *df = section(sections, "df")) s.filesystems = readDf(*df, StatsOs::FreeBsd);
    if (section(sections, "conn")) s.tcpConnections = toInt(firstLine(sections, "conn"));
    s.cpuMhz = toNumber(sysctlValue(sysctl, "dev.cpu.0.freq"));
    s.topProcesses = bsdProcesses(section(sections, "ps"));
    s.processCounts = readProcessCounts(section(sections, "pscount"));
    s.system = StatsOs::FreeBsd;
    return s;
}

StatsSample windowsSample(const StatsSectionMap &sections)
{
    StatsSample s;
    struct Processor {
        int64_t number;
        double stamp;
        double idle;
    };
    std::vector<Processor> processors;
    if (const QStringList *cpu = section(sections, "wcpu"))
        for (const QString &line : *cpu) {
            const QStringList w = words(line);
            if (w.size() < 3) continue;
            const auto number = toInt(w[0]);
            const auto stamp = toDouble(w[1]), idle = toDouble(w[2]);
            if (!number || !stamp || !idle) continue;
            processors.push_back({*number, *stamp, *idle});
        }
    std::stable_sort(processors.begin(), processors.end(),
                     [](const Processor &a, const Processor &b) { return a.number < b.number; });
    if (!processors.empty()) {
        CpuTicks all;
        for (const Processor &p : processors) {
            s.coreTicks.push_back(CpuTicks{p.stamp, p.idle, 0, 0});
            all.total += p.stamp;
            all.idle += p.idle;
        }
        s.cpuTicks = all;
        s.clockSeconds = processors.front().stamp / 10000000.0;
    }
    if (const QString *mem = firstLine(sections, "wmem")) {
        const QStringList w = words(*mem);
        const std::optional<int64_t> total = toInt(w.value(0)), free = toInt(w.value(1));
        if (total) s.ramTotal = mul(*total, 1024);
        if (free) s.ramAvailable = mul(*free, 1024);
        if (total && free) s.ramUsed = mul(std::max<int64_t>(0, sub(*total, *free)), 1024);
    }
    if (const QStringList *swap = section(sections, "wswap"))
        for (const QString &line : *swap) {
            const QStringList w = words(line);
            if (w.size() < 2) continue;
            const auto size = toInt(w[0]);
            if (!size) continue;
            s.swapSize = add(s.swapSize.value_or(0), mul(*size, 1048576));
            s.swapUsed = add(s.swapUsed.value_or(0), mul(toInt(w[1]).value_or(0), 1048576));
        }
    if (const QStringList *net = section(sections, "wnet")) {
        static const QRegularExpression skipped(QStringLiteral("loopback|isatap|teredo|6to4"),
                                                QRegularExpression::CaseInsensitiveOption);
        for (const QString &line : *net) {
            const QStringList w = words(line);
            if (w.size() < 3) continue;
            const auto received = toInt(w[0]), sent = toInt(w[1]);
            if (!received || !sent) continue;
            const QString name = joinFrom(w, 2);
            if (skipped.match(name).hasMatch()) continue;
            s.net.set(name, {*received, *sent});
        }
    }
    if (const QString *io = firstLine(sections, "wio")) {
        const QStringList w = words(*io);
        if (w.size() > 0) s.diskRead = toInt(w[0]);
        if (w.size() > 1) s.diskWritten = toInt(w[1]);
    }
    if (const QStringList *disks = section(sections, "wdisk")) {
        std::vector<Filesystem> out;
        for (const QString &line : *disks) {
            const QStringList w = words(line);
            if (w.size() < 3) continue;
            const int64_t size = toInt(w[0]).value_or(0);
            const auto free = toInt(w[1]);
            if (size < 1 || !free) continue;
            out.push_back({w[2], joinFrom(w, 2), size, std::max<int64_t>(0, sub(size, *free)), *free});
        }
        std::stable_sort(out.begin(), out.end(), [](const Filesystem &a, const Filesystem &b) {
            const bool aC = a.mount == QLatin1String("C:"), bC = b.mount == QLatin1String("C:");
            if (aC != bC) return aC;
            return a.total > b.total;
        });
        s.filesystems = std::move(out);
    }
    if (const QString *bat = firstLine(sections, "wbat")) {
        const QStringList w = words(*bat);
        if (const auto percent = w.isEmpty() ? std::nullopt : toInt(w[0])) {
            const auto code = w.size() > 1 ? toInt(w[1]) : std::nullopt;
            QString status;
            switch (code.value_or(0)) {
            case 1:
                status = QStringLiteral("Discharging");
                break;
            case 2:
                status = QStringLiteral("Not charging");
                break;
            case 3:
                status = QStringLiteral("Full");
                break;
            case 4:
            case 5:
                status = QStringLiteral("Low");
                break;
            case 6:
            case 7:
            case 8:
            case 9:
                status = QStringLiteral("Charging");
                break;
            default:
                break;
            }
            s.battery = Battery{*percent, status};
        }
    }
    if (const QStringList *ps = section(sections, "wps")) {
        std::vector<ProcRead> reads;
        for (const QString &line : *ps) {
            const QStringList w = words(line);
            if (w.size() < 4) continue;
            const auto pid = toInt(w[2]);
            if (!pid) continue;
            ProcRead read;
            read.pid = *pid;
            if (const auto cpu = toDouble(w[0]); cpu && *cpu >= 0) read.cpuPercent = cpu;
            read.memory = toInt(w[1]).value_or(0);
            read.name = joinFrom(w, 3);
            reads.push_back(std::move(read));
        }
        s.topProcesses = dedupeProcesses(std::move(reads));
    }
    s.processCount = toInt(firstLine(sections, "wprocs"));
    if (section(sections, "conn")) s.tcpConnections = toInt(firstLine(sections, "conn"));
    s.uptime = toNumber(firstLine(sections, "wup"));
    s.system = StatsOs::Windows;
    return s;
}

} // namespace stats::parts
