#include "app/stats/view/StatsFigures.h"

#include "app/recordings/views/RecordingFormats.h"
#include "app/stats/model/ServerStatsModel.h"
#include "app/stats/view/StatsTexts.h"
#include "core_api/ShownText.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace stats {

namespace {

QString clean(const QString &text) { return core::shownFromServer(text); }

std::optional<QString> clean(const std::optional<QString> &text)
{
    if (!text) return std::nullopt;
    return core::shownFromServer(*text);
}

QString degrees(double celsius) { return QString::number(std::round(celsius), 'f', 0) + QStringLiteral(" \u00b0C"); }

QString usedOf(const Sst &sst, double used, double total)
{
    return sst.t(QStringLiteral("usedOf"),
                 {{QStringLiteral("used"), formatBytes(used)}, {QStringLiteral("total"), formatBytes(total)}});
}

// A row only for a value that is there and not empty.
void add(DetailsFigures::Rows &rows, const QString &label, const std::optional<QString> &value,
         std::optional<QColor> colour = std::nullopt, const QString &key = QString())
{
    if (value && !value->isEmpty()) rows.push_back({label, *value, colour, key});
}

PageFigures::Memory memoryOf(const StatsSample &l, const Sst &sst, const StatsLook &look)
{
    const double total = double(*l.ramTotal);
    const double used = double(l.ramUsed.value_or(0));
    const double cache = double(l.ramCached.value_or(0) + l.ramBuffers.value_or(0));
    const double free = l.ramFree ? double(*l.ramFree) : std::clamp(total - used - cache, 0.0, total);
    const double usedShare = total > 0 ? used / total : 0;
    const double cacheShare = total > 0 ? std::clamp(cache / total, 0.0, std::max(0.0, 1 - usedShare)) : 0;
    QColor cacheColour = look.accent;
    cacheColour.setAlphaF(0.32);
    PageFigures::Memory m;
    m.usedOf = usedOf(sst, used, total);
    m.bar = {{usedShare, look.loadColour(usedShare)}, {cacheShare, cacheColour}};
    // The figures are as wide as their digits: a narrow panel breaks an item after its name
    // instead of making the page wider than the panel, which the scroll bar then cuts.
    const auto item = [&](const QColor &colour, const char *name, double bytes) {
        QString size = formatBytes(bytes);
        size.replace(QLatin1Char(' '), QChar::Nbsp);
        m.legend.emplace_back(colour, sst.t(QLatin1String(name)) + QLatin1Char(' ') + size);
    };
    item(look.loadColour(usedShare), "used", used);
    if (cache > 0) item(cacheColour, "cache", cache);
    item(look.fill, "free", free);
    if (l.swapSize && *l.swapSize > 0) {
        const double swapShare = double(l.swapUsed.value_or(0)) / double(*l.swapSize);
        m.swap = PageFigures::Memory::Swap{{{swapShare, look.loadColour(swapShare)}},
                                           usedOf(sst, double(l.swapUsed.value_or(0)), double(*l.swapSize))};
    }
    return m;
}

} // namespace

PageFigures PageFigures::of(const ServerStatsModel &model, const Sst &sst, const StatsLook &look, bool moreOpen)
{
    const ServerStats &s = model.stats();
    PageFigures f;
    f.stopped = model.stopped();
    f.cpu.value = s.cpuBusy ? Shown{pct(*s.cpuBusy), look.label} : Shown{QStringLiteral("\u2013"), look.tertiary};
    if (model.info() && model.info()->cores)
        f.cpu.cores = sst.t(QStringLiteral("cores"), {{QStringLiteral("n"), QString::number(*model.info()->cores)}});
    if (s.latest && s.latest->load) {
        QStringList averages;
        for (double value : *s.latest->load) averages.append(QString::number(value, 'f', 2));
        f.cpu.load = averages.join(QStringLiteral("  "));
    }
    f.cpu.history = s.cpuHistory;
    if (s.latest && s.latest->ramTotal) f.memory = memoryOf(*s.latest, sst, look);
    if (s.filesystems) {
        const size_t shown = moreOpen ? s.filesystems->size() : std::min<size_t>(3, s.filesystems->size());
        for (size_t i = 0; i < shown; ++i) {
            const Filesystem &fs = s.filesystems->at(i);
            const double sum = double(fs.used) + double(fs.available);
            const double share = sum > 0 ? double(fs.used) / sum : 0;
            const QColor figure = share >= 0.9 ? look.danger : share >= 0.8 ? look.warning : look.label;
            f.disks.push_back(
                {clean(fs.mount),
                 sst.t(QStringLiteral("freeLeft"), {{QStringLiteral("size"), formatBytes(double(fs.available))}}),
                 {pct(share), figure},
                 {{share, look.loadColour(share)}}});
        }
    }
    if (s.rxRate) f.network = Network{formatRate(s.rxRate.value_or(0)), formatRate(s.txRate.value_or(0))};
    if (s.latest && s.latest->uptime)
        f.uptime = sst.t(QStringLiteral("uptime"),
                         {{QStringLiteral("time"), sst.duration(qint64(std::llround(*s.latest->uptime)))}});
    f.toggle = sst.t(moreOpen ? QStringLiteral("showLess") : QStringLiteral("showMore"));
    return f;
}

DetailsFigures DetailsFigures::of(const ServerStatsModel &model, const Sst &sst, const StatsLook &look)
{
    const ServerInfo empty;
    const ServerInfo &info = model.info() ? *model.info() : empty;
    const ServerStats &s = model.stats();
    const auto t = [&](const char *key) { return sst.t(QLatin1String(key)); };
    DetailsFigures f;

    add(f.system, t("host"), clean(info.hostName));
    add(f.system, t("os"), clean(info.release));
    add(f.system, t("kernel"), clean(info.kernelRelease));
    add(f.system, t("arch"), clean(info.machine));
    if (s.latest && s.latest->uptime) {
        // Written like every other moment the app shows (the recordings' dates).
        const qint64 started = QDateTime::currentMSecsSinceEpoch() - qint64(std::llround(*s.latest->uptime * 1000));
        add(f.system, t("started"), recordings::recordingDate(sst.language(), started));
    }
    if (info.users) add(f.system, t("users"), QString::number(*info.users));
    add(f.system, t("runsIn"), clean(info.virtualization));

    std::vector<Labelled> temperatures = s.temperatures.value_or(std::vector<Labelled>{});
    std::stable_sort(temperatures.begin(), temperatures.end(),
                     [](const Labelled &a, const Labelled &b) { return a.second > b.second; });
    add(f.cpu, t("model"), clean(info.cpuModel));
    if (s.cpuMhz && *s.cpuMhz > 0) {
        const double mhz = *s.cpuMhz;
        add(f.cpu, t("frequency"),
            mhz >= 1000 ? QString::number(mhz / 1000, 'f', 2) + QStringLiteral(" GHz")
                        : QString::number(std::round(mhz), 'f', 0) + QStringLiteral(" MHz"));
    }
    if (s.iowaitShare) add(f.cpu, t("iowait"), pct(*s.iowaitShare));
    if (s.stealShare) add(f.cpu, t("steal"), pct(*s.stealShare));
    if (!temperatures.empty()) add(f.cpu, t("temperature"), degrees(temperatures.front().second));
    if (s.coreBusy.size() > 1) f.cores = s.coreBusy;

    if (s.latest) {
        const StatsSample &l = *s.latest;
        auto bytes = [](const std::optional<int64_t> &value) -> std::optional<QString> {
            if (!value) return std::nullopt;
            return formatBytes(double(*value));
        };
        add(f.memory, t("used"), bytes(l.ramUsed));
        add(f.memory, t("cache"), bytes(l.ramCached));
        add(f.memory, t("buffers"), bytes(l.ramBuffers));
        add(f.memory, t("available"), bytes(l.ramAvailable));
        add(f.memory, t("free"), bytes(l.ramFree));
        if (l.swapSize && *l.swapSize > 0)
            add(f.memory, t("swap"), usedOf(sst, double(l.swapUsed.value_or(0)), double(*l.swapSize)));
    }

    if (s.readRate) add(f.disks, t("reads"), formatRate(*s.readRate));
    if (s.writeRate) add(f.disks, t("writes"), formatRate(*s.writeRate));
    for (const Labelled &inode : s.inodes.value_or(std::vector<Labelled>{}))
        add(f.disks, t("inodes"), clean(inode.first) + QStringLiteral("  ") + pct(inode.second),
            look.loadColour(inode.second));

    QStringList interfaces;
    for (const auto &[name, list] : info.addresses.items) interfaces.append(name);
    for (const auto &[name, rate] : s.rates.items) {
        if (interfaces.contains(name) || virtualInterface(name) || (rate.received == 0 && rate.sent == 0)) continue;
        interfaces.append(name);
    }
    for (const QString &name : interfaces) {
        QStringList lines;
        if (const QStringList *addresses = info.addresses.find(name))
            for (const QString &address : *addresses) lines.append(clean(address));
        if (const RatePair *rate = s.rates.find(name))
            lines.append(QStringLiteral("\u2193 ") + formatRate(rate->received) + QStringLiteral("   \u2191 ") +
                         formatRate(rate->sent));
        add(f.network, clean(name), lines.join(QLatin1Char('\n')), std::nullopt,
            QStringLiteral("stats-iface-") + clean(name));
    }
    if (s.tcpConnections) add(f.network, t("connections"), QString::number(*s.tcpConnections));
    if (!info.listening.empty()) {
        QStringList ports;
        for (size_t i = 0; i < info.listening.size() && i < 40; ++i) {
            const ListenPort &port = info.listening[i];
            ports.append(QString::number(port.port) +
                         (port.localOnly ? QStringLiteral(" (") + t("local") + QLatin1Char(')') : QString()));
        }
        QString value = ports.join(QStringLiteral(", "));
        if (info.listening.size() > 40) value += QStringLiteral(", \u2026");
        add(f.network, t("listening"), value, std::nullopt, QStringLiteral("stats-ports"));
    }

    const auto count = [&](const char *key, const std::optional<int64_t> &n, bool warn) {
        if (n) f.summary.emplace_back(t(key) + QLatin1Char(' ') + QString::number(*n), warn);
    };
    count("total", s.processCount, false);
    count("running", s.running, false);
    if (s.zombies && *s.zombies > 0) count("zombies", s.zombies, true);

    if (info.failedUnits) {
        f.services.emplace();
        if (info.failedUnits->isEmpty()) {
            add(*f.services, t("failed"), t("noneFailed"));
        } else {
            QStringList names;
            for (const QString &unit : *info.failedUnits) names.append(clean(unit));
            add(*f.services, t("failed"), names.join(QLatin1Char('\n')), look.danger);
        }
    }

    for (size_t i = 0; i < temperatures.size() && i < 8; ++i)
        add(f.other, t("temperature") + QLatin1Char(' ') + clean(temperatures[i].first),
            degrees(temperatures[i].second));
    if (s.battery)
        add(f.other, t("battery"),
            QString::number(s.battery->percent) + QStringLiteral("%  ") + clean(s.battery->status));
    if (info.updates) {
        QString value = QString::number(*info.updates);
        if (info.securityUpdates && *info.securityUpdates >= 1)
            value += QStringLiteral("  (") +
                sst.t(QStringLiteral("security"), {{QStringLiteral("n"), QString::number(*info.securityUpdates)}}) +
                QLatin1Char(')');
        add(f.other, t("updates"), value);
    }
    if (info.rebootRequired) add(f.other, t("restart"), t("yes"), look.warning);
    for (const GpuRead &gpu : s.gpus.value_or(std::vector<GpuRead>{})) {
        QStringList lines{clean(gpu.name)};
        if (gpu.utilization) lines.append(QString::number(std::round(*gpu.utilization), 'f', 0) + QLatin1Char('%'));
        if (gpu.memoryUsed && gpu.memoryTotal)
            lines.append(usedOf(sst, double(*gpu.memoryUsed), double(*gpu.memoryTotal)));
        if (gpu.temperature) lines.append(degrees(*gpu.temperature));
        add(f.other, t("gpu"), lines.join(QLatin1Char('\n')));
    }
    f.canRefresh = !model.looking();
    return f;
}

} // namespace stats
