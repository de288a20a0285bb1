#include "data/containers/DockerDetail.h"

#include "data/containers/DockerResourceLists.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace containers {

namespace {

// Ordered, so networks keep the runtime's order.
using DetailJson = nlohmann::ordered_json;

std::vector<DetailJson> orderedObjects(const QString &text)
{
    std::vector<DetailJson> out;
    auto add = [&out](const DetailJson &value) {
        if (value.is_object()) out.push_back(value);
        else if (value.is_array())
            for (const DetailJson &item : value)
                if (item.is_object()) out.push_back(item);
    };
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return out;
    const QByteArray whole = trimmed.toUtf8();
    const DetailJson value = DetailJson::parse(whole.constData(), whole.constData() + whole.size(), nullptr, false);
    if (!value.is_discarded()) {
        add(value);
        return out;
    }
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    for (const QString &raw : trimmed.split(breaks)) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1Char('{')) && !line.startsWith(QLatin1Char('['))) continue;
        const QByteArray bytes = line.toUtf8();
        const DetailJson one = DetailJson::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!one.is_discarded()) add(one);
    }
    return out;
}

std::optional<double> sizeOf(const DetailJson &value)
{
    if (value.is_number()) return parseSize(nlohmann::json(value.get<double>()));
    if (value.is_string()) return parseSize(nlohmann::json(value.get<std::string>()));
    return std::nullopt;
}

QString detailText(const DetailJson &value)
{
    if (value.is_null()) return {};
    if (value.is_string()) {
        const std::string &s = value.get_ref<const std::string &>();
        return QString::fromUtf8(s.data(), qsizetype(s.size()));
    }
    const std::string printed = value.dump(-1, ' ', false, DetailJson::error_handler_t::replace);
    return QString::fromUtf8(printed.data(), qsizetype(printed.size()));
}

QString detailKeyText(const DetailJson &object, const char *key)
{
    if (!object.is_object()) return {};
    const auto it = object.find(key);
    return it == object.end() ? QString() : detailText(*it);
}

const DetailJson &detailObject(const DetailJson &object, const char *key)
{
    static const DetailJson empty = DetailJson::object();
    if (!object.is_object()) return empty;
    const auto it = object.find(key);
    return it != object.end() && it->is_object() ? *it : empty;
}

// The first of the keys whose value is there and not null.
const DetailJson *firstPresent(const DetailJson &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = object.find(key);
        if (it != object.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

std::optional<double> percentOf(const DetailJson &value)
{
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    QString text = detailText(value);
    text.remove(QLatin1Char('%'));
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QStringList wordsOf(const DetailJson &value)
{
    QStringList out;
    if (value.is_array()) {
        for (const DetailJson &item : value) out << (item.is_null() ? QStringLiteral("null") : detailText(item));
    } else if (value.is_string()) {
        const QString text = detailText(value);
        if (!text.isEmpty()) out << text;
    }
    return out;
}

const DetailJson &memberOrNull(const DetailJson &object, const char *key)
{
    static const DetailJson none;
    if (!object.is_object()) return none;
    const auto it = object.find(key);
    return it == object.end() ? none : *it;
}

QString commandLine(const QStringList &words)
{
    QStringList out;
    for (const QString &w : words)
        out << (w.isEmpty() || w.contains(QLatin1Char(' ')) ? QLatin1Char('"') + w + QLatin1Char('"') : w);
    return out.join(QLatin1Char(' '));
}

} // namespace

std::optional<double> ContainerStats::memoryShare() const
{
    if (!memUsage || !memLimit || *memLimit == 0) return std::nullopt;
    const double share = *memUsage / *memLimit;
    if (!std::isfinite(share)) return std::nullopt;
    return std::clamp(share, 0.0, 1.0);
}

std::optional<ContainerStats> parseStats(const QString &text)
{
    const std::vector<DetailJson> objects = orderedObjects(text);
    if (objects.empty()) return std::nullopt;
    const DetailJson &o = objects.back();
    const DetailJson *cpuValue = firstPresent(o, {"CPUPerc", "cpu_percent", "CPU"});
    if (!cpuValue) return std::nullopt;
    const std::optional<double> cpu = percentOf(*cpuValue);
    if (!cpu) return std::nullopt;
    ContainerStats stats;
    stats.cpu = *cpu;
    const DetailJson *mem = firstPresent(o, {"MemUsage", "mem_usage"});
    if (mem && mem->is_string() && detailText(*mem).contains(QLatin1Char('/'))) {
        const QStringList pieces = detailText(*mem).split(QLatin1Char('/'));
        stats.memUsage = sizeOf(DetailJson(pieces[0].toStdString()));
        stats.memLimit = sizeOf(DetailJson(pieces[1].toStdString()));
    } else {
        if (mem) stats.memUsage = sizeOf(*mem);
        if (const DetailJson *limit = firstPresent(o, {"MemLimit", "mem_limit"})) stats.memLimit = sizeOf(*limit);
    }
    return stats;
}

std::optional<ContainerInspect> parseInspect(const QString &text)
{
    const std::vector<DetailJson> objects = orderedObjects(text);
    if (objects.empty()) return std::nullopt;
    const DetailJson &o = objects.front();
    const DetailJson &config = detailObject(o, "Config");
    const DetailJson &hostConfig = detailObject(o, "HostConfig");
    const DetailJson &settings = detailObject(o, "NetworkSettings");
    ContainerInspect out;

    QStringList words = wordsOf(memberOrNull(config, "Entrypoint")) + wordsOf(memberOrNull(config, "Cmd"));
    if (words.isEmpty()) words = wordsOf(memberOrNull(o, "Path")) + wordsOf(memberOrNull(o, "Args"));
    out.command = commandLine(words);

    const DetailJson &policy = detailObject(hostConfig, "RestartPolicy");
    const QString name = detailKeyText(policy, "Name").trimmed();
    bool ok = false;
    int count = detailKeyText(policy, "MaximumRetryCount").toInt(&ok);
    if (!ok) count = 0;
    out.restart = name.isEmpty()                           ? QStringLiteral("no")
        : name == QLatin1String("on-failure") && count > 0 ? QStringLiteral("on-failure:%1").arg(count)
                                                           : name;

    const DetailJson &mounts = memberOrNull(o, "Mounts");
    if (mounts.is_array()) {
        for (const DetailJson &m : mounts) {
            if (!m.is_object()) continue;
            ContainerMount mount;
            mount.destination = detailKeyText(m, "Destination");
            mount.source = detailKeyText(m, "Source");
            const QString volume = detailKeyText(m, "Name");
            if (detailKeyText(m, "Type") == QLatin1String("volume") && !volume.isEmpty()) mount.name = volume;
            const DetailJson &rw = memberOrNull(m, "RW");
            mount.readOnly = rw.is_boolean() && !rw.get<bool>();
            out.mounts.push_back(std::move(mount));
        }
    }

    const DetailJson &networks = detailObject(settings, "Networks");
    for (auto it = networks.begin(); it != networks.end(); ++it)
        out.networks.emplace_back(QString::fromStdString(it.key()), detailKeyText(it.value(), "IPAddress"));

    const QDateTime created = QDateTime::fromString(detailKeyText(o, "Created"), Qt::ISODateWithMs);
    if (created.isValid()) out.created = created.toLocalTime();

    out.env = wordsOf(memberOrNull(config, "Env"));
    return out;
}

QString maskEnvironmentValues(const QString &text)
{
    // A quoted NAME=value, as an inspection's "Env" lists it; labels (with dots) are left alone.
    // One cut off at the end of the text is masked too.
    static const QRegularExpression entry(QStringLiteral("\"([A-Za-z_][A-Za-z0-9_]*)=(?:[^\"\\\\]|\\\\.)+(\"|$)"));
    QString out = text;
    out.replace(entry, QStringLiteral("\"\\1=••••••\\2"));
    return out;
}

} // namespace containers
