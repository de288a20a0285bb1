#include "data/containers/DockerList.h"

#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace containers {

namespace {

using Json = nlohmann::json;

constexpr int kMostPorts = 256;

QString qs(const std::string &text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// A JSON value as its usual text: strings as they are, null as nothing, the rest as JSON.
QString asText(const Json &value)
{
    if (value.is_string()) return qs(value.get<std::string>());
    if (value.is_null()) return {};
    return qs(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

const Json *field(const Json &object, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const auto it = object.find(key);
        if (it != object.end()) return &*it;
    }
    return nullptr;
}

QString textOf(const Json &object, std::initializer_list<const char *> keys)
{
    const Json *value = field(object, keys);
    return value ? asText(*value) : QString();
}

bool contains(const QString &lower, std::initializer_list<const char *> phrases)
{
    for (const char *phrase : phrases)
        if (lower.contains(QLatin1String(phrase))) return true;
    return false;
}

QString capital(const QString &word) { return word.isEmpty() ? word : word.left(1).toUpper() + word.mid(1); }

struct PortList {
    QStringList out;
    std::set<QString> seen;
    void add(const QString &host, const QString &container, const QString &protocol)
    {
        if (host.isEmpty() || out.size() >= kMostPorts) return;
        QString text = host + QLatin1Char(':') + container;
        if (!protocol.isEmpty() && protocol != QLatin1String("tcp")) text += QLatin1Char('/') + protocol;
        if (seen.insert(text).second) out << text;
    }
};

int64_t integerOf(const QString &text, int64_t otherwise)
{
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    return ok ? value : otherwise;
}

std::map<QString, QString> labelsOf(const Json *value)
{
    std::map<QString, QString> labels;
    if (!value) return labels;
    if (value->is_object()) {
        for (const auto &[key, item] : value->items()) labels[qs(key)] = asText(item);
        return labels;
    }
    if (!value->is_string()) return labels;
    const QString text = qs(value->get<std::string>());
    if (text.isEmpty()) return labels;
    std::optional<QString> current;
    for (const QString &item : text.split(QLatin1Char(','))) {
        const qsizetype equals = item.indexOf(QLatin1Char('='));
        const QString key = equals > 0 ? item.left(equals) : QString();
        const bool starts = equals > 0 && !std::any_of(key.begin(), key.end(), [](QChar c) { return c.isSpace(); });
        if (starts) {
            current = key;
            labels[key] = item.mid(equals + 1);
        } else if (current) {
            labels[*current] += QLatin1Char(',') + item;
        }
    }
    return labels;
}

std::optional<DockerContainer> containerOf(const Json &object)
{
    DockerContainer c;
    c.id = textOf(object, {"ID", "Id", "id"}).trimmed();
    if (!isContainerId(c.id)) return std::nullopt;
    const Json *names = field(object, {"Names"});
    if (names && names->is_array() && !names->empty()) c.name = asText(names->front());
    else if (names && names->is_string() && !names->get<std::string>().empty())
        c.name = qs(names->get<std::string>()).section(QLatin1Char(','), 0, 0);
    else c.name = c.id.left(12);
    if (c.name.startsWith(QLatin1Char('/'))) c.name.remove(0, 1);
    c.status = textOf(object, {"Status"}).trimmed();
    const QString state = textOf(object, {"State"}).trimmed().toLower();
    const QString s = c.status.toLower();
    c.restarting = state == QLatin1String("restarting") ||
        (state.isEmpty() && s.startsWith(QLatin1String("restarting")));
    c.paused = state == QLatin1String("paused") || (state.isEmpty() && s.contains(QLatin1String("(paused)")));
    if (!state.isEmpty())
        c.running = state == QLatin1String("running") || state == QLatin1String("paused") ||
            state == QLatin1String("restarting");
    else c.running = s.startsWith(QLatin1String("up")) || c.restarting;
    if (s.contains(QLatin1String("(unhealthy)"))) c.health = ContainerHealth::unhealthy;
    else if (s.contains(QLatin1String("(healthy)"))) c.health = ContainerHealth::healthy;
    else if (s.contains(QLatin1String("health: starting"))) c.health = ContainerHealth::starting;
    c.image = textOf(object, {"Image"});
    if (c.status.isEmpty()) c.status = capital(state);
    const Json *ports = field(object, {"Ports"});
    if (ports) c.ports = publishedPorts(*ports);
    c.labels = labelsOf(field(object, {"Labels"}));
    return c;
}

QString sortKey(const DockerContainer &c) { return c.service().value_or(c.name).toLower(); }

void sortGroup(std::vector<DockerContainer> &list)
{
    std::stable_sort(list.begin(), list.end(),
                     [](const DockerContainer &a, const DockerContainer &b) { return sortKey(a) < sortKey(b); });
}

} // namespace

QStringList publishedPorts(const nlohmann::json &value)
{
    PortList ports;
    if (value.is_array()) {
        for (const Json &item : value) {
            if (!item.is_object()) continue;
            const QString host = textOf(item, {"host_port", "PublicPort"});
            const QString container = textOf(item, {"container_port", "PrivatePort"});
            const Json *rangeValue = field(item, {"range"});
            // A range wider than every port there is says nothing more, and kept within it the
            // sums below cannot overflow whatever the server sends.
            constexpr double kWidestRange = 65536;
            int64_t range = 1;
            if (rangeValue && rangeValue->is_number()) {
                const double wide = rangeValue->get<double>();
                range = std::isfinite(wide) ? int64_t(std::clamp(wide, -kWidestRange, kWidestRange)) : 1;
            }
            const Json *protocolValue = field(item, {"protocol", "Type"});
            const QString protocol = protocolValue ? asText(*protocolValue) : QStringLiteral("tcp");
            if (host.isEmpty() || host == QLatin1String("0") || host == QLatin1String("null")) continue;
            if (range < 2) {
                ports.add(host, container, protocol);
                continue;
            }
            constexpr int64_t kWidest = std::numeric_limits<int32_t>::max();
            const int64_t h = std::clamp(integerOf(host, 0), -kWidest, kWidest);
            const int64_t c = std::clamp(integerOf(container, 0), -kWidest, kWidest);
            ports.add(QStringLiteral("%1-%2").arg(h).arg(h + range - 1),
                      QStringLiteral("%1-%2").arg(c).arg(c + range - 1), protocol);
        }
    } else if (value.is_string()) {
        for (const QString &raw : qs(value.get<std::string>()).split(QLatin1Char(','))) {
            const QString part = raw.trimmed();
            const qsizetype arrow = part.indexOf(QLatin1String("->"));
            if (arrow < 0) continue;
            const QString left = part.left(arrow);
            const QString host = left.mid(left.lastIndexOf(QLatin1Char(':')) + 1);
            const QString right = part.mid(arrow + 2);
            const qsizetype slash = right.indexOf(QLatin1Char('/'));
            const QString container = slash < 0 ? right : right.left(slash);
            const QString protocol = slash < 0 ? QStringLiteral("tcp") : right.mid(slash + 1);
            ports.add(host, container, protocol);
        }
    }
    return ports.out;
}

std::vector<DockerContainer> parseDockerPs(const QString &output)
{
    std::vector<DockerContainer> out;
    auto takeAll = [&](const Json &value) {
        auto take = [&](const Json &object) {
            if (!object.is_object()) return;
            if (auto c = containerOf(object)) out.push_back(std::move(*c));
        };
        if (value.is_array())
            for (const Json &item : value) take(item);
        else take(value);
    };
    // Podman prints its array indented over many lines: the whole answer is tried as one value
    // first, then (Docker) one object a line.
    const QByteArray whole = output.trimmed().toUtf8();
    const Json all = Json::parse(whole.constData(), whole.constData() + whole.size(), nullptr, false);
    if (!all.is_discarded()) {
        takeAll(all);
        return out;
    }
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    for (const QString &raw : output.split(lineBreak)) {
        const QString line = raw.trimmed();
        if (!line.startsWith(QLatin1Char('{')) && !line.startsWith(QLatin1Char('['))) continue;
        const QByteArray bytes = line.toUtf8();
        const Json value = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
        if (!value.is_discarded()) takeAll(value);
    }
    return out;
}

DockerProbe parseDockerProbe(const QString &output)
{
    if (output.contains(QLatin1String("QV-DOCKER-MISSING"))) return DockerMissing{};
    static const QRegularExpression runtimeLine(QStringLiteral("QV-RUNTIME (docker|podman)"));
    const QRegularExpressionMatch match = runtimeLine.match(output);
    if (!match.hasMatch()) return DockerFailed{output.trimmed()};
    const QString runtime = match.captured(1);
    auto after = [&](const char *marker) {
        const qsizetype at = output.indexOf(QLatin1String(marker));
        return at < 0 ? QString() : output.mid(at + qsizetype(qstrlen(marker)));
    };
    if (output.contains(QLatin1String("QV-ACCESS-DIRECT")))
        return DockerReady{DockerCli(runtime, DockerAccess::direct), parseDockerPs(after("QV-ACCESS-DIRECT"))};
    if (output.contains(QLatin1String("QV-ACCESS-SUDO")))
        return DockerReady{DockerCli(runtime, DockerAccess::sudo), parseDockerPs(after("QV-ACCESS-SUDO"))};
    const QString denied = after("QV-ACCESS-DENIED");
    const qsizetype split = denied.indexOf(QLatin1String("QV-SUDO"));
    const QString direct = (split < 0 ? denied : denied.left(split)).trimmed();
    const QString sudo = split < 0 ? QString() : denied.mid(split + 7).trimmed();
    if (isPermissionDenied(direct)) return DockerDenied{runtime, sudoWantsPassword(sudo)};
    if (isDaemonDown(direct)) return DockerNotRunning{runtime};
    return DockerFailed{direct.isEmpty() ? sudo : direct};
}

std::vector<ContainerGroup> groupByProject(const std::vector<DockerContainer> &containers)
{
    std::map<QString, std::vector<DockerContainer>> projects;
    std::vector<QString> names;
    std::vector<DockerContainer> others;
    for (const DockerContainer &c : containers) {
        const std::optional<QString> project = c.project();
        if (!project) {
            others.push_back(c);
            continue;
        }
        auto [it, added] = projects.try_emplace(*project);
        if (added) names.push_back(*project);
        it->second.push_back(c);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString &a, const QString &b) { return a.toLower() < b.toLower(); });
    std::vector<ContainerGroup> groups;
    for (const QString &name : names) {
        ContainerGroup group{name, std::move(projects[name])};
        sortGroup(group.containers);
        groups.push_back(std::move(group));
    }
    if (!others.empty()) {
        sortGroup(others);
        groups.push_back(ContainerGroup{std::nullopt, std::move(others)});
    }
    return groups;
}

std::optional<ComposeProject> composeProjectOf(const ContainerGroup &group)
{
    if (!group.project || !isProjectName(*group.project) || group.containers.empty()) return std::nullopt;
    const auto named = std::find_if(group.containers.begin(), group.containers.end(),
                                    [](const DockerContainer &c) { return !c.composeFiles().isEmpty(); });
    const DockerContainer &from = named != group.containers.end() ? *named : group.containers.front();
    return ComposeProject{*group.project, from.composeFiles(), from.composeDir(), group.containers};
}

bool isDaemonDown(const QString &text)
{
    return contains(
        text.toLower(),
        {"cannot connect to the docker daemon", "is the docker daemon running", "cannot connect to podman"});
}

bool isPermissionDenied(const QString &text)
{
    const QString lower = text.toLower();
    return lower.contains(QLatin1String("permission denied")) && contains(lower, {"docker", ".sock", "daemon"});
}

bool sudoPasswordWrong(const QString &text)
{
    return contains(text.toLower(),
                    {"sorry, try again", "incorrect password", "no password was provided", "authentication failure"});
}

bool sudoWantsPassword(const QString &text)
{
    return contains(text.toLower(), {"a password is required", "a terminal is required"});
}

} // namespace containers
