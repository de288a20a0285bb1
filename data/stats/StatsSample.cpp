#include "data/stats/StatsSample.h"

#include "data/stats/StatsReading.h"
#include "data/stats/StatsSampleParts.h"
#include "data/stats/StatsScripts.h"

#include <QRegularExpression>

#include <unordered_set>

namespace stats {
namespace {

using namespace reading;

const QRegularExpression &wholeDisk()
{
    static const QRegularExpression pattern(QStringLiteral("^((s|v|xv|h)d[a-z]+|nvme\\d+n\\d+|mmcblk\\d+)$"));
    return pattern;
}

bool pseudoDevice(const QString &device)
{
    static const char *const pseudo[] = {"tmpfs",     "devtmpfs", "overlay", "shm",      "udev",  "none",    "cgroup",
                                         "cgroup2",   "proc",     "sysfs",   "efivarfs", "devfs", "fdescfs", "procfs",
                                         "linprocfs", "run",      "map",     "squashfs", "nullfs"};
    for (const char *name : pseudo)
        if (device == QLatin1String(name)) return true;
    return false;
}

double orZero(const QString &word) { return toDouble(word).value_or(0.0); }

std::optional<CpuTicks> linuxTicks(const QStringList &w)
{
    const qsizetype count = std::min<qsizetype>(w.size() - 1, 8);
    if (count < 4) return std::nullopt;
    double v[8] = {};
    for (qsizetype i = 0; i < count; ++i) v[i] = orZero(w[i + 1]);
    CpuTicks ticks;
    for (double value : v) ticks.total += value;
    ticks.idle = v[3] + v[4];
    ticks.iowait = v[4];
    ticks.steal = v[7];
    return ticks;
}

Ordered<NetCounters> procNetDev(const QStringList *lines)
{
    Ordered<NetCounters> net;
    if (!lines) return net;
    for (const QString &line : *lines) {
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        const QString interface = line.left(colon).trimmed();
        if (interface == QLatin1String("lo")) continue;
        const QStringList counters = words(line.mid(colon + 1));
        if (counters.size() < 9) continue;
        const auto received = toInt(counters[0]);
        const auto sent = toInt(counters[8]);
        if (!received || !sent) continue;
        net.set(interface, {*received, *sent});
    }
    return net;
}

std::optional<int64_t> diskstats(const QStringList *lines, qsizetype field)
{
    if (!lines) return std::nullopt;
    std::optional<int64_t> sum;
    for (const QString &line : *lines) {
        const QStringList w = words(line);
        if (w.size() <= field || w.size() < 3 || !wholeDisk().match(w[2]).hasMatch()) continue;
        sum = add(sum.value_or(0), mul(toInt(w[field]).value_or(0), 512));
    }
    return sum;
}

std::vector<Labelled> inodes(const QStringList &lines)
{
    std::vector<Labelled> out;
    for (const QString &line : lines) {
        const QStringList w = words(line);
        if (w.size() < 6 || w[0] == QLatin1String("Filesystem") || pseudoDevice(w[0])) continue;
        QString used = w[4];
        used.remove(QLatin1Char('%'));
        const auto percent = toInt(used);
        if (!percent || *percent < 90) continue;
        out.emplace_back(joinFrom(w, 5), double(*percent) / 100.0);
    }
    return out;
}

std::optional<int64_t> sockstat(const QStringList &lines)
{
    static const QRegularExpression tcp(QStringLiteral("^TCP6?:\\s+inuse\\s+(\\d+)"));
    std::optional<int64_t> sum;
    for (const QString &line : lines) {
        const QRegularExpressionMatch match = tcp.match(line);
        if (!match.hasMatch()) continue;
        sum = add(sum.value_or(0), toInt(match.captured(1)).value_or(0));
    }
    return sum;
}

std::vector<GpuRead> gpus(const QStringList &lines)
{
    std::vector<GpuRead> out;
    auto mebibytes = [](const QString &field) -> std::optional<int64_t> {
        const auto value = toInt(field);
        if (!value) return std::nullopt;
        return mul(*value, 1048576);
    };
    for (const QString &line : lines) {
        QStringList fields = line.split(QLatin1Char(','));
        for (QString &field : fields) field = field.trimmed();
        if (fields.size() < 5 || fields[0].isEmpty()) continue;
        out.push_back(
            {fields[0], toDouble(fields[1]), mebibytes(fields[2]), mebibytes(fields[3]), toDouble(fields[4])});
    }
    return out;
}

std::vector<Labelled> temperatures(const QStringList &lines)
{
    std::vector<Labelled> out;
    for (const QString &line : lines) {
        const QStringList w = words(line);
        if (w.isEmpty()) continue;
        const auto raw = toDouble(w.back());
        if (!raw) continue;
        const double celsius = *raw / 1000.0;
        if (celsius <= 0 || celsius >= 150) continue;
        const QString label = w.size() == 1 ? QStringLiteral("sensor") : joinFrom(w.mid(0, w.size() - 1), 0);
        bool seen = false;
        for (Labelled &entry : out)
            if (entry.first == label) {
                entry.second = std::max(entry.second, celsius);
                seen = true;
            }
        if (!seen) out.emplace_back(label, celsius);
    }
    return out;
}

std::vector<ProcRead> linuxProcesses(const QStringList &lines, int64_t pageSize)
{
    std::vector<ProcRead> reads;
    for (const QString &line : lines) {
        const QStringList w = words(line);
        if (w.size() < 4) continue;
        const auto pid = toInt(w[1].section(QLatin1Char('/'), 0, 0));
        if (!pid) continue;
        ProcRead read;
        read.pid = *pid;
        read.memory = mul(pageSize, toInt(w[2]).value_or(0));
        if (const auto delta = toDouble(w[0]); delta && *delta >= 0) read.cpuTicks = delta;
        read.name = joinFrom(w, 4);
        reads.push_back(std::move(read));
    }
    return dedupeProcesses(std::move(reads));
}

StatsSample linuxSample(const StatsSectionMap &sections, const ServerInfo *info)
{
    StatsSample s;
    static const QRegularExpression perCore(QStringLiteral("^cpu\\d+$"));
    if (const QStringList *stat = section(sections, "stat"))
        for (const QString &line : *stat) {
            const QStringList w = words(line);
            if (w.isEmpty()) continue;
            if (w[0] == QLatin1String("cpu")) s.cpuTicks = linuxTicks(w);
            else if (perCore.match(w[0]).hasMatch()) {
                if (const auto ticks = linuxTicks(w)) s.coreTicks.push_back(*ticks);
            } else if (w[0] == QLatin1String("procs_running")) {
                s.running = w.size() > 1 ? toInt(w[1]) : std::nullopt;
            }
        }
    if (const QStringList *mem = section(sections, "mem")) {
        Ordered<int64_t> kb;
        for (const QString &line : *mem) {
            const QStringList w = words(line);
            if (w.size() < 2 || !w[0].endsWith(QLatin1Char(':'))) continue;
            const auto value = toInt(w[1]);
            if (!value) continue;
            kb.set(w[0].chopped(1), mul(*value, 1024));
        }
        auto get = [&](const char *key) -> std::optional<int64_t> {
            if (const int64_t *value = kb.find(QLatin1String(key))) return *value;
            return std::nullopt;
        };
        const auto total = get("MemTotal"), free = get("MemFree"), buffers = get("Buffers"), cached = get("Cached"),
                   reclaimable = get("SReclaimable"), available = get("MemAvailable"), swapTotal = get("SwapTotal"),
                   swapFree = get("SwapFree");
        s.ramTotal = total;
        s.ramFree = free;
        s.ramAvailable = available;
        if (!available && free)
            s.ramAvailable = add(add(*free, buffers.value_or(0)), add(cached.value_or(0), reclaimable.value_or(0)));
        if (total && s.ramAvailable) s.ramUsed = std::max<int64_t>(0, sub(*total, *s.ramAvailable));
        s.ramBuffers = buffers;
        if (cached) s.ramCached = add(*cached, reclaimable.value_or(0));
        s.swapSize = swapTotal;
        if (swapTotal && swapFree) s.swapUsed = std::max<int64_t>(0, sub(*swapTotal, *swapFree));
    }
    if (const QString *load = firstLine(sections, "load")) {
        const QStringList w = words(*load);
        if (w.size() >= 3) s.load = std::vector<double>{orZero(w[0]), orZero(w[1]), orZero(w[2])};
    }
    if (const QString *up = firstLine(sections, "up")) {
        const QStringList w = words(*up);
        if (!w.isEmpty()) s.uptime = toDouble(w[0]);
    }
    s.net = procNetDev(section(sections, "net"));
    s.diskRead = diskstats(section(sections, "io"), 5);
    s.diskWritten = diskstats(section(sections, "io"), 9);
    if (const QStringList *df = section(sections, "df")) s.filesystems = readDf(*df, StatsOs::Linux);
    if (const QStringList *lines = section(sections, "inodes")) s.inodes = inodes(*lines);
    if (const QStringList *sock = section(sections, "sock")) s.tcpConnections = sockstat(*sock);
    if (const QStringList *gpu = section(sections, "gpu")) s.gpus = gpus(*gpu);
    if (const QStringList *temp = section(sections, "temp")) s.temperatures = temperatures(*temp);
    if (const QString *bat = firstLine(sections, "bat")) {
        const QStringList w = words(*bat);
        if (!w.isEmpty())
            if (const auto percent = toInt(w[0])) s.battery = Battery{*percent, joinFrom(w, 1)};
    }
    s.cpuMhz = toNumber(firstLine(sections, "freq"));
    if (const QStringList *ps = section(sections, "ps"))
        s.topProcesses = linuxProcesses(*ps, info ? info->pageSize : 4096);
    s.processCounts = readProcessCounts(section(sections, "pscount"));
    s.system = StatsOs::Linux;
    return s;
}

} // namespace

std::vector<ProcRead> dedupeProcesses(std::vector<ProcRead> reads)
{
    std::vector<ProcRead> out;
    out.reserve(reads.size());
    std::unordered_set<int64_t> seen;
    for (ProcRead &read : reads)
        if (seen.insert(read.pid).second) out.push_back(std::move(read));
    return out;
}

std::optional<ProcessCounts> readProcessCounts(const QStringList *lines)
{
    if (!lines || lines->isEmpty()) return std::nullopt;
    const QStringList w = words(lines->front());
    if (w.size() < 3) return std::nullopt;
    const auto total = toInt(w[0]), zombies = toInt(w[1]), running = toInt(w[2]);
    if (!total || !zombies || !running) return std::nullopt;
    return ProcessCounts{*total, *zombies, *running};
}

std::vector<Filesystem> readDf(const QStringList &lines, StatsOs os)
{
    static const QRegularExpression systemMount(QStringLiteral("^/(dev|run|sys|proc|snap|etc|boot/efi)(/|$)"));
    const bool mac = os == StatsOs::Mac;
    std::vector<Filesystem> out;
    for (const QString &line : lines) {
        const QStringList w = words(line);
        if (w.size() < 6 || w[0] == QLatin1String("Filesystem")) continue;
        const auto total = toInt(w[1]), used = toInt(w[2]), available = toInt(w[3]);
        if (!total || !used || !available || *total < 1) continue;
        const QString &device = w[0];
        const QString mount = joinFrom(w, 5);
        const bool containerRoot = device == QLatin1String("overlay") && mount == QLatin1String("/");
        if (!containerRoot && (pseudoDevice(device) || device.startsWith(QLatin1String("map ")))) continue;
        if (systemMount.match(mount).hasMatch()) continue;
        if (mac &&
            ((mount.startsWith(QLatin1String("/System/Volumes/")) && mount != QLatin1String("/System/Volumes/Data")) ||
             mount.startsWith(QLatin1String("/private/var/vm")) ||
             mount.startsWith(QLatin1String("/Library/Developer/CoreSimulator"))))
            continue;
        Filesystem entry{device, mount, mul(*total, 1024), mul(*used, 1024), mul(*available, 1024)};
        bool seen = false;
        for (Filesystem &known : out)
            if (known.device == device) {
                seen = true;
                if (mount.size() < known.mount.size()) known = entry;
                break;
            }
        if (!seen) out.push_back(std::move(entry));
    }
    if (mac) {
        const auto data = std::find_if(out.begin(), out.end(), [](const Filesystem &f) {
            return f.mount == QLatin1String("/System/Volumes/Data");
        });
        if (data != out.end()) {
            Filesystem moved = *data;
            moved.mount = QStringLiteral("/");
            std::erase_if(out, [](const Filesystem &f) {
                return f.mount == QLatin1String("/") || f.mount == QLatin1String("/System/Volumes/Data");
            });
            out.push_back(std::move(moved));
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Filesystem &a, const Filesystem &b) {
        const bool aRoot = a.mount == QLatin1String("/"), bRoot = b.mount == QLatin1String("/");
        if (aRoot != bRoot) return aRoot;
        return a.total > b.total;
    });
    return out;
}

StatsSample parseStatsSample(const QString &text, const ServerInfo *info)
{
    const StatsSectionMap sections = statsSections(text);
    if (sections.contains(QStringLiteral("unsupported"))) {
        StatsSample s;
        const QString *name = firstLine(sections, "unsupported");
        s.unsupportedName = systemName(name ? name->trimmed() : QString());
        return s;
    }
    if (sections.contains(QStringLiteral("wmem")) || sections.contains(QStringLiteral("wcpu")))
        return parts::windowsSample(sections);
    if (sections.contains(QStringLiteral("stat")) || sections.contains(QStringLiteral("mem")))
        return linuxSample(sections, info);
    const Ordered<QString> sysctl = keyed(section(sections, "sysctl"));
    if (sections.contains(QStringLiteral("vm"))) return parts::macSample(sections, sysctl);
    if (sysctl.contains(QStringLiteral("kern.cp_time")) || sysctl.contains(QStringLiteral("hw.physmem")))
        return parts::freebsdSample(sections, sysctl);
    return {};
}

} // namespace stats
