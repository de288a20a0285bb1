#include "data/containers/DockerDiskUse.h"

#include "data/containers/DockerResourceLists.h"

#include <QRegularExpression>
#include <QSet>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace containers {

namespace {

QString diskText(const nlohmann::json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return QString::fromStdString(it->get<std::string>());
    return QString::fromStdString(it->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

int diskCount(const nlohmann::json &object, const char *key, const char *orKey = nullptr)
{
    QString text = diskText(object, key);
    if (text.isEmpty() && orKey) text = diskText(object, orKey);
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

} // namespace

const std::vector<PruneKind> &pruneKindsShown()
{
    static const std::vector<PruneKind> kinds{PruneKind::containers, PruneKind::images, PruneKind::volumes,
                                              PruneKind::networks, PruneKind::buildCache};
    return kinds;
}

int pruneKindRank(PruneKind kind)
{
    const auto &kinds = pruneKindsShown();
    return int(std::find(kinds.begin(), kinds.end(), kind) - kinds.begin());
}

int DiskUse::unused() const { return std::clamp(total - active, 0, std::max(total, 0)); }

bool DiskUse::empty() const { return unused() == 0 && reclaimable.value_or(0) <= 0; }

std::vector<DiskUse> parseDiskUse(const QString &text)
{
    std::vector<DiskUse> out;
    for (const nlohmann::json &o : jsonObjects(text)) {
        const QString type = diskText(o, "Type").toLower();
        DiskUse use;
        if (type.startsWith(QLatin1String("image"))) use.kind = PruneKind::images;
        else if (type.startsWith(QLatin1String("container"))) use.kind = PruneKind::containers;
        else if (type.contains(QLatin1String("volume"))) use.kind = PruneKind::volumes;
        else if (type.contains(QLatin1String("build"))) use.kind = PruneKind::buildCache;
        else continue;
        use.total = diskCount(o, "TotalCount", "Total");
        use.active = diskCount(o, "Active");
        const auto reclaimable = o.find("Reclaimable");
        if (reclaimable != o.end() && !reclaimable->is_null()) use.reclaimable = parseSize(*reclaimable);
        else if (const auto raw = o.find("RawReclaimable"); raw != o.end()) use.reclaimable = parseSize(*raw);
        out.push_back(use);
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const DiskUse &a, const DiskUse &b) { return pruneKindRank(a.kind) < pruneKindRank(b.kind); });
    return out;
}

std::pair<int, std::vector<DiskUse>> parseCleanupInfo(const QString &text)
{
    const QString marker = QStringLiteral("QV-NETS");
    QSet<QString> names;
    if (text.contains(marker)) {
        static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_.-]*$"));
        static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
        for (const QString &raw : between(text, marker, std::nullopt).split(breaks)) {
            const QString line = raw.trimmed();
            if (line.size() >= 256 || !name.match(line).hasMatch()) continue;
            if (line == QLatin1String("bridge") || line == QLatin1String("host") || line == QLatin1String("none") ||
                line == QLatin1String("podman"))
                continue;
            names.insert(line);
        }
    }
    return {int(names.size()), parseDiskUse(between(text, std::nullopt, marker))};
}

std::optional<double> parseFreed(const QString &text)
{
    static const QRegularExpression total(QStringLiteral("Total reclaimed space:\\s*([0-9.]+\\s*[kKMGTP]?i?B)"));
    std::optional<double> sum;
    auto it = total.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        sum = sum.value_or(0) + parseSize(nlohmann::json(match.captured(1).toStdString())).value_or(0);
    }
    return sum;
}

} // namespace containers
