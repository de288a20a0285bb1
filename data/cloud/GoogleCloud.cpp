// Google Compute Engine: the aggregated instance list of the service account's project.
#include "data/cloud/CloudProviders.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>

namespace cloud {

namespace {

using Json = CloudJson;

const Json &field(const Json &object, const char *name)
{
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(name);
    return it == object.end() ? none : *it;
}

} // namespace

GoogleCloud::GoogleCloud()
{
    id = QStringLiteral("google");
    name = QStringLiteral("Google Cloud");
    tokenPage = QStringLiteral("https://console.cloud.google.com/iam-admin/serviceaccounts");
    fields = {{QStringLiteral("key"), true, false, false}};
}

bool GoogleCloud::isProjectId(const QString &text)
{
    // "\z": the pattern engine's "$" also matches before a final line feed.
    static const QRegularExpression pattern(QStringLiteral("^([a-z0-9.-]+:)?[a-z][a-z0-9-]{4,28}[a-z0-9]\\z"));
    return pattern.match(text).hasMatch();
}

QMap<QString, QString> GoogleCloud::publicFrom(const QMap<QString, QString> &values) const
{
    const Json key = Json::parse(values.value(QStringLiteral("key")).toStdString(), nullptr, false);
    QString candidate;
    if (key.is_object() && field(key, "type") == Json("service_account"))
        candidate = cloudText(field(key, "project_id"));
    if (!isProjectId(candidate)) return {};
    return {{QStringLiteral("project"), candidate}};
}

std::optional<CloudMachine> GoogleCloud::instance(const Json &item)
{
    const QString instanceId = cloudText(field(item, "id"));
    if (instanceId.isEmpty()) return std::nullopt;
    CloudMachine m;
    m.id = instanceId;
    m.name = cloudText(field(item, "name"));
    const Json &nics = field(item, "networkInterfaces");
    if (nics.is_array())
        for (const Json &nic : nics) {
            if (!nic.is_object()) continue;
            if (m.privateIp.isEmpty()) m.privateIp = cloudText(field(nic, "networkIP"));
            for (const auto &[list, key, target] : {std::tuple{"accessConfigs", "natIP", &m.publicIp},
                                                    std::tuple{"ipv6AccessConfigs", "externalIpv6", &m.ipv6}}) {
                const Json &configs = field(nic, list);
                if (!configs.is_array() || !target->isEmpty()) continue;
                for (const Json &config : configs)
                    if (const QString ip = cloudText(field(config, key)); !ip.isEmpty()) {
                        *target = ip;
                        break;
                    }
            }
        }
    const Json &disks = field(item, "disks");
    const Json *boot = nullptr;
    if (disks.is_array()) {
        for (const Json &disk : disks)
            if (disk.is_object() && field(disk, "boot") == Json(true)) {
                boot = &disk;
                break;
            }
        if (!boot)
            for (const Json &disk : disks)
                if (disk.is_object()) {
                    boot = &disk;
                    break;
                }
    }
    QStringList licences;
    if (boot && field(*boot, "licenses").is_array())
        for (const Json &licence : field(*boot, "licenses")) {
            const QString text = cloudText(licence);
            licences << text.mid(text.lastIndexOf(QLatin1Char('/')) + 1);
        }
    m.os = cloudSystemOf(licences.join(QLatin1Char(' ')));
    const Json &labels = field(item, "labels");
    if (labels.is_object())
        for (auto it = labels.begin(); it != labels.end(); ++it) {
            const QString key = cloudText(Json(it.key()));
            if (key.isEmpty()) continue;
            const QString value = cloudText(it.value());
            m.tags << (value.isEmpty() ? key : key + QLatin1Char(':') + value);
        }
    return m;
}

CloudPage GoogleCloud::parsePage(const QString &body)
{
    const Json json = cloudJson(body);
    if (!json.is_object()) throw CloudError(CloudErrorKind::server);
    CloudPage page;
    const Json &items = field(json, "items");
    if (items.is_object()) {
        for (auto zone = items.begin(); zone != items.end(); ++zone) {
            const Json &instances = field(zone.value(), "instances");
            if (!instances.is_array()) continue;
            for (const Json &item : instances)
                if (item.is_object())
                    if (auto m = instance(item)) page.machines.push_back(std::move(*m));
        }
    } else if (field(json, "kind") != Json("compute#instanceAggregatedList")) {
        throw CloudError(CloudErrorKind::server);
    }
    if (const QString token = cloudText(field(json, "nextPageToken")); !token.isEmpty()) page.next = token;
    return page;
}

QCoro::Task<std::vector<CloudMachine>> GoogleCloud::machines(QString credential) const
{
    const QString project = publicFieldsOf(credential).value(QStringLiteral("project"));
    if (!isProjectId(project)) throw CloudError(CloudErrorKind::badToken);
    const QString base = QStringLiteral("https://") + cloudApiHost(id) + QStringLiteral("/compute/v1/projects/") +
        QString::fromLatin1(QUrl::toPercentEncoding(project)) +
        QStringLiteral("/aggregated/instances?maxResults=500&returnPartialSuccess=true");
    std::vector<CloudMachine> all;
    QSet<QString> tokens;
    std::optional<QString> token;
    for (int pages = 0;; ++pages) {
        if (pages >= 50) throw CloudError(CloudErrorKind::server);
        const QString url = token
            ? base + QStringLiteral("&pageToken=") + QString::fromLatin1(QUrl::toPercentEncoding(*token))
            : base;
        const CloudResponse response = co_await get(credential, url);
        if (response.status != 200) throw cloudErrorFor(response.status);
        CloudPage page = parsePage(response.body);
        for (CloudMachine &m : page.machines) all.push_back(std::move(m));
        if (!page.next || tokens.contains(*page.next)) break;
        tokens.insert(*page.next);
        token = page.next;
    }
    co_return all;
}

} // namespace cloud
