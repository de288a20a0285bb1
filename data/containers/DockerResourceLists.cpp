#include "data/containers/DockerResourceLists.h"

#include <QDateTime>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace containers {

namespace {

using Json = nlohmann::json;

QString utf8Text(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

QString keyText(const Json &object, const char *key)
{
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return {};
    if (it->is_string()) return utf8Text(it->get<std::string>());
    return utf8Text(it->dump(-1, ' ', false, Json::error_handler_t::replace));
}

const Json *memberOf(const Json &object, const char *key)
{
    const auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void addObjects(const Json &value, std::vector<Json> &out)
{
    if (value.is_object()) out.push_back(value);
    else if (value.is_array())
        for (const Json &item : value)
            if (item.is_object()) out.push_back(item);
}

QStringList linesOf(const QString &text)
{
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return text.split(breaks);
}

QString hex(const QString &id) { return id.startsWith(QLatin1String("sha256:")) ? id.mid(7) : id; }

bool isImageId(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral("^(sha256:)?[0-9a-f]{12,64}$"));
    return pattern.match(text).hasMatch();
}

bool lowerLess(const QString &a, const QString &b) { return a.toLower() < b.toLower(); }

} // namespace

bool DockerImage::tagged() const
{
    return !repository.isEmpty() && repository != QLatin1String("<none>") && !tag.isEmpty() &&
        tag != QLatin1String("<none>");
}

QString DockerImage::shortId() const { return hex(id).left(12); }

QString DockerImage::ref() const
{
    QString name = repository;
    for (const char *prefix : {"docker.io/library/", "docker.io/"})
        if (name.startsWith(QLatin1String(prefix))) name = name.mid(qsizetype(qstrlen(prefix)));
    return name + QLatin1Char(':') + tag;
}

bool DockerVolume::anonymous() const
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-f]{64}$"));
    return pattern.match(name).hasMatch();
}

bool DockerNetwork::builtIn() const
{
    return name == QLatin1String("bridge") || name == QLatin1String("host") || name == QLatin1String("none") ||
        name == QLatin1String("podman");
}

std::vector<Json> jsonObjects(const QString &text)
{
    std::vector<Json> out;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) return out;
    const QByteArray whole = trimmed.toUtf8();
    const Json value = Json::parse(whole.constData(), whole.constData() + whole.size(), nullptr, false);
    if (!value.is_discarded()) {
        addObjects(value, out);
        return out;
    }
    for (const QString &raw : linesOf(trimmed)) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1Char('{')) && !line.startsWith(QLatin1Char('['))) continue;
        const QByteArray bytes = line.toUtf8();
        const Json one = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!one.is_discarded()) addObjects(one, out);
    }
    return out;
}

QString between(const QString &text, const std::optional<QString> &from, const std::optional<QString> &to)
{
    qsizetype start = 0;
    if (from) {
        const qsizetype at = text.indexOf(*from);
        if (at < 0) return {};
        start = at + from->size();
    }
    qsizetype end = text.size();
    if (to) {
        const qsizetype at = text.indexOf(*to, start);
        if (at >= 0) end = at;
    }
    return text.mid(start, end - start);
}

std::optional<double> parseSize(const Json &value)
{
    if (value.is_number()) return value.get<double>();
    if (!value.is_string()) return std::nullopt;
    static const QRegularExpression pattern(QStringLiteral("^\\s*([0-9]+(?:\\.[0-9]+)?)\\s*([kKMGTP]?i?)B?\\b"));
    const QRegularExpressionMatch match = pattern.match(utf8Text(value.get<std::string>()));
    if (!match.hasMatch()) return std::nullopt;
    const double number = match.captured(1).toDouble();
    const QString unit = match.captured(2);
    if (unit.isEmpty()) return number;
    const double base = unit.endsWith(QLatin1Char('i')) ? 1024 : 1000;
    const qsizetype letter = QStringLiteral("KMGTP").indexOf(unit.left(1).toUpper());
    const int exponent = unit == QLatin1String("i") ? 0 : int(letter) + 1;
    return number * std::pow(base, exponent);
}

QString formatSize(double bytes)
{
    static const char *const units[] = {"B", "kB", "MB", "GB", "TB"};
    int steps = 0;
    double value = bytes;
    while (value >= 1000 && steps < 4) {
        value /= 1000;
        ++steps;
    }
    const int decimals = steps > 0 && value < 10 ? 1 : 0;
    return QString::number(value, 'f', decimals) + QLatin1Char(' ') + QLatin1String(units[steps]);
}

std::vector<DockerImage> parseImages(const QString &text)
{
    std::set<QString> used;
    std::set<qsizetype> usedLengths;
    for (const QString &raw : linesOf(between(text, QStringLiteral("QV-USED"), std::nullopt))) {
        const QString line = raw.trimmed();
        if (!isImageId(line)) continue;
        used.insert(hex(line));
        usedLengths.insert(hex(line).size());
    }
    std::vector<DockerImage> out;
    for (const Json &object : jsonObjects(between(text, std::nullopt, QStringLiteral("QV-USED")))) {
        DockerImage image;
        image.id = keyText(object, "ID");
        if (image.id.isEmpty()) image.id = keyText(object, "Id");
        if (!isImageId(image.id)) continue;
        image.repository = keyText(object, "Repository");
        image.tag = keyText(object, "Tag");
        if (image.repository.isEmpty()) {
            const Json *tags = memberOf(object, "RepoTags");
            if (!tags || !tags->is_array() || tags->empty()) tags = memberOf(object, "Names");
            if (tags && tags->is_array() && !tags->empty()) {
                const QString entry = tags->front().is_string()
                    ? utf8Text(tags->front().get<std::string>())
                    : utf8Text(tags->front().dump(-1, ' ', false, Json::error_handler_t::replace));
                const qsizetype colon = entry.lastIndexOf(QLatin1Char(':'));
                if (colon > 0 && !entry.mid(colon + 1).contains(QLatin1Char('/'))) {
                    image.repository = entry.left(colon);
                    image.tag = entry.mid(colon + 1);
                } else {
                    image.repository = entry;
                }
            }
        }
        bool countOk = false;
        const qlonglong containers = keyText(object, "Containers").toLongLong(&countOk);
        image.createdSince = keyText(object, "CreatedSince");
        const Json *created = memberOf(object, "Created");
        if (image.createdSince.isEmpty() && created && created->is_number()) {
            const double seconds = created->get<double>();
            if (std::isfinite(seconds) && std::abs(seconds) < 8640000000000.0)
                image.createdSince = QDateTime::fromSecsSinceEpoch(qint64(seconds)).date().toString(Qt::ISODate);
        }
        if (const Json *size = memberOf(object, "Size")) image.size = parseSize(*size);
        const QString own = hex(image.id);
        bool isUsed = countOk && containers > 0;
        // Full and 12-character ids match each other: one is the start of the other.
        for (qsizetype length : usedLengths)
            if (!isUsed && own.size() >= length && used.count(own.left(length))) isUsed = true;
        for (auto it = used.begin(); !isUsed && it != used.end(); ++it)
            if (it->startsWith(own)) isUsed = true;
        image.used = isUsed;
        out.push_back(std::move(image));
    }
    std::stable_sort(out.begin(), out.end(), [](const DockerImage &a, const DockerImage &b) {
        if (a.tagged() != b.tagged()) return a.tagged();
        return lowerLess(a.ref(), b.ref());
    });
    return out;
}

std::vector<DockerVolume> parseVolumes(const QString &text)
{
    std::set<QString> dangling;
    for (const QString &raw : linesOf(between(text, QStringLiteral("QV-USED"), QStringLiteral("QV-SIZES")))) {
        const QString line = raw.trimmed();
        if (!line.isEmpty()) dangling.insert(line);
    }
    std::map<QString, double> sizes;
    for (const Json &report : jsonObjects(between(text, QStringLiteral("QV-SIZES"), std::nullopt))) {
        const Json *volumes = memberOf(report, "Volumes");
        if (!volumes || !volumes->is_array()) continue;
        for (const Json &volume : *volumes) {
            if (!volume.is_object()) continue;
            const Json *size = memberOf(volume, "Size");
            if (!size) continue;
            if (const auto bytes = parseSize(*size)) sizes[keyText(volume, "Name")] = *bytes;
        }
    }
    std::vector<DockerVolume> out;
    for (const Json &object : jsonObjects(between(text, std::nullopt, QStringLiteral("QV-USED")))) {
        DockerVolume volume;
        volume.name = keyText(object, "Name");
        if (volume.name.isEmpty()) continue;
        const Json *driver = memberOf(object, "Driver");
        if (driver && !driver->is_null()) volume.driver = keyText(object, "Driver");
        const auto size = sizes.find(volume.name);
        if (size != sizes.end()) volume.size = size->second;
        volume.used = !dangling.count(volume.name);
        out.push_back(std::move(volume));
    }
    std::stable_sort(out.begin(), out.end(), [](const DockerVolume &a, const DockerVolume &b) {
        if (a.anonymous() != b.anonymous()) return !a.anonymous();
        return lowerLess(a.name, b.name);
    });
    return out;
}

std::vector<DockerNetwork> parseNetworks(const QString &text)
{
    std::set<QString> attached;
    for (const QString &line : linesOf(between(text, QStringLiteral("QV-USED"), std::nullopt)))
        for (const QString &piece : line.split(QLatin1Char(','))) {
            const QString name = piece.trimmed();
            if (!name.isEmpty()) attached.insert(name);
        }
    std::vector<DockerNetwork> out;
    for (const Json &object : jsonObjects(between(text, std::nullopt, QStringLiteral("QV-USED")))) {
        DockerNetwork network;
        network.name = keyText(object, "Name");
        if (network.name.isEmpty()) network.name = keyText(object, "name");
        if (network.name.isEmpty()) continue;
        network.driver = keyText(object, "Driver");
        if (network.driver.isEmpty()) network.driver = keyText(object, "driver");
        network.used = attached.count(network.name) != 0;
        out.push_back(std::move(network));
    }
    std::stable_sort(out.begin(), out.end(), [](const DockerNetwork &a, const DockerNetwork &b) {
        if (a.builtIn() != b.builtIn()) return !a.builtIn();
        return lowerLess(a.name, b.name);
    });
    return out;
}

QString dockerImageKey(const std::vector<DockerImage> &images, const DockerImage &image)
{
    const QString shortId = image.shortId();
    const auto same = std::count_if(images.begin(), images.end(),
                                    [&](const DockerImage &other) { return other.shortId() == shortId; });
    if (same < 2) return QStringLiteral("docker-image-") + shortId;
    return QStringLiteral("docker-image-") + shortId + QLatin1Char('-') + image.ref();
}

} // namespace containers
