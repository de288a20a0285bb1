// Azure's resource manager: subscriptions, then each one's virtual machines, network interfaces
// and public IP addresses, joined into machines. Lists continue by "nextLink", followed only on
// the resource-manager host itself.
#include "data/cloud/CloudProviders.h"

#include <QHash>
#include <QRegularExpression>
#include <QUrl>

namespace cloud {

namespace {

using Json = CloudJson;

const Json &at(const Json &object, const char *name)
{
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(name);
    return it == object.end() ? none : *it;
}

std::vector<Json> objectsOf(const Json &value)
{
    std::vector<Json> out;
    if (value.is_array())
        for (const Json &item : value)
            if (item.is_object()) out.push_back(item);
    return out;
}

QString listUrl(const QString &path, const char *version)
{
    return QStringLiteral("https://") + cloudApiHost(QStringLiteral("azure")) + path + QStringLiteral("?api-version=") +
        QLatin1String(version);
}

} // namespace

Azure::Azure()
{
    id = QStringLiteral("azure");
    name = QStringLiteral("Azure");
    tokenPage = QStringLiteral("https://portal.azure.com/#view/Microsoft_AAD_RegisteredApps/ApplicationsListBlade");
    fields = {{QStringLiteral("tenant"), false, false, false},
              {QStringLiteral("clientId"), false, false, false},
              {QStringLiteral("clientSecret"), true, false, false}};
}

Azure::Page Azure::parseList(const QString &body)
{
    const Json json = cloudJson(body);
    if (!json.is_object() || !at(json, "value").is_array()) throw CloudError(CloudErrorKind::server);
    Page page;
    page.items = objectsOf(at(json, "value"));
    const QString next = cloudText(at(json, "nextLink"));
    if (!next.isEmpty()) {
        const QUrl url(next, QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty()) page.next = next;
    }
    return page;
}

std::vector<CloudMachine> Azure::join(const std::vector<Json> &machines, const std::vector<Json> &interfaces,
                                      const std::vector<Json> &addresses)
{
    QHash<QString, Json> publicById;
    for (const Json &a : addresses) publicById.insert(cloudText(at(a, "id")).toLower(), at(a, "properties"));
    QHash<QString, Json> nicById;
    for (const Json &n : interfaces) nicById.insert(cloudText(at(n, "id")).toLower(), at(n, "properties"));
    std::vector<CloudMachine> out;
    for (const Json &vm : machines) {
        const QString vmId = cloudText(at(vm, "id"));
        if (vmId.isEmpty()) continue;
        const Json &p = at(vm, "properties");
        std::vector<Json> refs;
        std::vector<Json> others;
        for (const Json &ref : objectsOf(at(at(p, "networkProfile"), "networkInterfaces")))
            (at(at(ref, "properties"), "primary") == Json(true) ? refs : others).push_back(ref);
        refs.insert(refs.end(), others.begin(), others.end());
        CloudMachine m;
        for (const Json &ref : refs) {
            const auto nic = nicById.constFind(cloudText(at(ref, "id")).toLower());
            if (nic == nicById.constEnd()) continue;
            for (const Json &config : objectsOf(at(*nic, "ipConfigurations"))) {
                const Json &c = at(config, "properties");
                const QString privateIp = cloudText(at(c, "privateIPAddress"));
                if (m.privateIp.isEmpty() && !privateIp.isEmpty() &&
                    cloudText(at(c, "privateIPAddressVersion")) != QLatin1String("IPv6"))
                    m.privateIp = privateIp;
                const auto pub = publicById.constFind(cloudText(at(at(c, "publicIPAddress"), "id")).toLower());
                if (pub == publicById.constEnd()) continue;
                const QString ip = cloudText(at(*pub, "ipAddress"));
                if (ip.isEmpty()) continue;
                if (cloudText(at(*pub, "publicIPAddressVersion")) == QLatin1String("IPv6")) {
                    if (m.ipv6.isEmpty()) m.ipv6 = ip;
                } else if (m.publicIp.isEmpty()) {
                    m.publicIp = ip;
                }
            }
        }
        const Json &storage = at(p, "storageProfile");
        if (cloudText(at(at(storage, "osDisk"), "osType")).toLower() == QLatin1String("windows")) {
            m.os = windowsSystem();
        } else {
            const Json &image = at(storage, "imageReference");
            m.os = cloudSystemOf(cloudText(at(image, "offer")) + QLatin1Char(' ') + cloudText(at(image, "sku")));
        }
        const Json &tags = at(vm, "tags");
        if (tags.is_object())
            for (auto it = tags.begin(); it != tags.end(); ++it) {
                const QString key = cloudText(Json(it.key()));
                if (key.isEmpty()) continue;
                const QString value = cloudText(it.value());
                m.tags << (value.isEmpty() ? key : key + QLatin1Char(':') + value);
            }
        m.id = vmId.toLower();
        m.name = cloudText(at(vm, "name"));
        out.push_back(std::move(m));
    }
    return out;
}

namespace {

QCoro::Task<std::vector<CloudJson>> readList(const Azure &azure, QString credential, QString first)
{
    std::vector<CloudJson> all;
    QString url = first;
    for (int pages = 0;; ++pages) {
        if (pages >= 50 || !cloudSameHost(url)) throw CloudError(CloudErrorKind::server);
        const CloudResponse response = co_await azure.get(credential, url);
        if (response.status != 200) throw cloudErrorFor(response.status);
        Azure::Page page = Azure::parseList(response.body);
        all.insert(all.end(), page.items.begin(), page.items.end());
        if (!page.next) break;
        url = *page.next;
    }
    co_return all;
}

} // namespace

QCoro::Task<std::vector<CloudMachine>> Azure::machines(QString credential) const
{
    static const QRegularExpression subscriptionId(QStringLiteral("^[0-9a-fA-F-]{36}\\z"));
    const QString subscriptionsUrl = listUrl(QStringLiteral("/subscriptions"), "2022-12-01");
    const std::vector<Json> subscriptions = co_await readList(*this, credential, subscriptionsUrl);
    QStringList ids;
    for (const Json &s : subscriptions) {
        const QString state = cloudText(at(s, "state"));
        const QString sid = cloudText(at(s, "subscriptionId"));
        if (state == QLatin1String("Disabled") || state == QLatin1String("Deleted")) continue;
        if (!subscriptionId.match(sid).hasMatch()) continue;
        ids << sid;
    }
    if (ids.isEmpty()) throw CloudError(CloudErrorKind::noPermission);
    std::vector<CloudMachine> all;
    for (const QString &sid : ids) {
        const QString base = QStringLiteral("/subscriptions/") + sid + QStringLiteral("/providers/");
        const QString vmUrl = listUrl(base + QStringLiteral("Microsoft.Compute/virtualMachines"), "2024-07-01");
        const std::vector<Json> vms = co_await readList(*this, credential, vmUrl);
        if (vms.empty()) continue;
        const QString nicUrl = listUrl(base + QStringLiteral("Microsoft.Network/networkInterfaces"), "2024-05-01");
        const std::vector<Json> nics = co_await readList(*this, credential, nicUrl);
        const QString ipUrl = listUrl(base + QStringLiteral("Microsoft.Network/publicIPAddresses"), "2024-05-01");
        const std::vector<Json> ips = co_await readList(*this, credential, ipUrl);
        for (CloudMachine &m : join(vms, nics, ips)) all.push_back(std::move(m));
    }
    co_return all;
}

} // namespace cloud
