// The five providers that answer a plain paged JSON listing: DigitalOcean, Hetzner Cloud,
// Linode, Scaleway and Vultr.
#include "data/cloud/CloudProviders.h"

#include <QRegularExpression>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace cloud {

namespace {

using Json = CloudJson;

const Json &member(const Json &object, const char *name)
{
    static const Json none;
    if (!object.is_object()) return none;
    const auto it = object.find(name);
    return it == object.end() ? none : *it;
}

// A machine id that may be a number: an integer or a string, else none.
std::optional<QString> numberOrString(const Json &value)
{
    if (value.is_number_integer()) return cloudText(value);
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return std::nullopt;
}

QStringList tagList(const Json &value, bool stringsOnly)
{
    QStringList tags;
    if (!value.is_array()) return tags;
    for (const Json &tag : value) {
        const QString text = stringsOnly ? cloudString(tag) : cloudText(tag);
        if (!text.isEmpty()) tags << text;
    }
    return tags;
}

// The items of a page's list array; the body must be an object holding it.
const Json &listOf(const Json &body, const char *key)
{
    if (!body.is_object() || !member(body, key).is_array()) throw CloudError(CloudErrorKind::server);
    return member(body, key);
}

QString apiUrl(const QString &provider, const QString &path, const QList<std::pair<QString, QString>> &query)
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(cloudApiHost(provider));
    url.setPath(path);
    QUrlQuery q;
    for (const auto &[name, value] : query) q.addQueryItem(name, value);
    url.setQuery(q);
    return url.toString(QUrl::FullyEncoded);
}

void appendNew(std::vector<CloudMachine> &all, QSet<QString> &seen, std::vector<CloudMachine> page)
{
    for (CloudMachine &m : page)
        if (!seen.contains(m.id)) {
            seen.insert(m.id);
            all.push_back(std::move(m));
        }
}

std::optional<long long> integer(const Json &value)
{
    if (value.is_number_integer()) return value.get<long long>();
    return std::nullopt;
}

} // namespace

// ---- DigitalOcean

DigitalOcean::DigitalOcean()
{
    id = QStringLiteral("digitalocean");
    name = QStringLiteral("DigitalOcean");
    tokenPage = QStringLiteral("https://cloud.digitalocean.com/account/api/tokens");
}

QString DigitalOcean::api()
{
    return QStringLiteral("https://") + cloudApiHost(QStringLiteral("digitalocean")) +
        QStringLiteral("/v2/droplets?per_page=200");
}

std::optional<vault::ServerOs> DigitalOcean::systemOf(const QString &distribution, const QString &image)
{
    static const QMap<QString, QString> ids{
        {QStringLiteral("ubuntu"), QStringLiteral("ubuntu")},
        {QStringLiteral("debian"), QStringLiteral("debian")},
        {QStringLiteral("centos"), QStringLiteral("centos")},
        {QStringLiteral("fedora"), QStringLiteral("fedora")},
        {QStringLiteral("rocky linux"), QStringLiteral("rocky")},
        {QStringLiteral("rockylinux"), QStringLiteral("rocky")},
        {QStringLiteral("almalinux"), QStringLiteral("almalinux")},
        {QStringLiteral("alma linux"), QStringLiteral("almalinux")},
        {QStringLiteral("arch linux"), QStringLiteral("arch")},
        {QStringLiteral("opensuse"), QStringLiteral("opensuse")},
        {QStringLiteral("alpine"), QStringLiteral("alpine")},
        {QStringLiteral("freebsd"), QStringLiteral("freebsd")},
    };
    const auto it = ids.constFind(distribution.toLower());
    if (it == ids.constEnd()) return std::nullopt;
    static const QRegularExpression version(QStringLiteral("^\\d+(\\.\\d+)*"));
    vault::ServerOs os;
    os.id = *it;
    os.family = os.id == QLatin1String("freebsd") ? QStringLiteral("freebsd") : QStringLiteral("linux");
    os.name = distribution;
    os.version = version.match(image).captured(0);
    return os;
}

std::optional<CloudMachine> DigitalOcean::droplet(const Json &item)
{
    const auto machineId = numberOrString(member(item, "id"));
    if (!machineId) return std::nullopt;
    CloudMachine m;
    m.id = *machineId;
    m.name = cloudString(member(item, "name"));
    const Json &networks = member(item, "networks");
    const auto first = [&](const char *family, const char *type) {
        const Json &list = member(networks, family);
        if (list.is_array())
            for (const Json &entry : list)
                if (cloudString(member(entry, "type")) == QLatin1String(type)) {
                    const QString address = cloudString(member(entry, "ip_address"));
                    if (!address.isEmpty()) return address;
                }
        return QString();
    };
    m.publicIp = first("v4", "public");
    m.privateIp = first("v4", "private");
    m.ipv6 = first("v6", "public");
    const Json &image = member(item, "image");
    m.os = systemOf(cloudString(member(image, "distribution")), cloudString(member(image, "name")));
    m.tags = tagList(member(item, "tags"), true);
    return m;
}

CloudPage DigitalOcean::parsePage(const QString &body)
{
    const Json json = cloudJson(body);
    CloudPage page;
    for (const Json &item : listOf(json, "droplets"))
        if (auto m = droplet(item)) page.machines.push_back(std::move(*m));
    const Json &next = member(member(member(json, "links"), "pages"), "next");
    if (next.is_string()) {
        const QUrl url(QString::fromStdString(next.get<std::string>()), QUrl::StrictMode);
        if (url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty())
            page.next = url.toString(QUrl::FullyEncoded);
    }
    return page;
}

QCoro::Task<std::vector<CloudMachine>> DigitalOcean::machines(QString credential) const
{
    std::vector<CloudMachine> all;
    QSet<QString> seen;
    QString address = api();
    const QString host = QUrl(address).host();
    for (int requests = 0;; ++requests) {
        const QUrl url(address);
        if (requests >= 50 || url.scheme() != QLatin1String("https") || url.host() != host)
            throw CloudError(CloudErrorKind::server);
        const CloudResponse response = co_await get(credential, address);
        if (response.status != 200) throw cloudErrorFor(response.status);
        CloudPage page = parsePage(response.body);
        appendNew(all, seen, std::move(page.machines));
        if (!page.next) break;
        address = *page.next;
    }
    co_return all;
}

// ---- Hetzner Cloud

Hetzner::Hetzner()
{
    id = QStringLiteral("hetzner");
    name = QStringLiteral("Hetzner Cloud");
    tokenPage = QStringLiteral("https://console.hetzner.cloud/projects");
}

std::optional<CloudMachine> Hetzner::server(const Json &item)
{
    const auto machineId = numberOrString(member(item, "id"));
    if (!machineId) return std::nullopt;
    CloudMachine m;
    m.id = *machineId;
    m.name = cloudText(member(item, "name"));
    const Json &net = member(item, "public_net");
    m.publicIp = cloudText(member(member(net, "ipv4"), "ip"));
    const Json &privateNet = member(item, "private_net");
    if (privateNet.is_array())
        for (const Json &entry : privateNet)
            if (const QString ip = cloudText(member(entry, "ip")); !ip.isEmpty()) {
                m.privateIp = ip;
                break;
            }
    QString v6 = cloudText(member(member(net, "ipv6"), "ip"));
    if (v6.endsWith(QLatin1String("::/64"))) v6 = v6.left(v6.size() - 3) + QLatin1Char('1');
    else if (v6.contains(QLatin1Char('/'))) v6.clear();
    m.ipv6 = v6;
    const Json &image = member(item, "image");
    m.os = cloudSystemOf(cloudText(member(image, "os_flavor")) + QLatin1Char(' ') +
                         cloudText(member(image, "os_version")));
    if (!m.os) m.os = cloudSystemOf(cloudText(member(image, "name")));
    const Json &labels = member(item, "labels");
    if (labels.is_object())
        for (auto it = labels.begin(); it != labels.end(); ++it) {
            const QString key = cloudText(Json(it.key()));
            if (key.isEmpty()) continue;
            const QString value = cloudText(it.value());
            m.tags << (value.isEmpty() ? key : key + QLatin1Char('=') + value);
        }
    return m;
}

CloudPage Hetzner::parsePage(const QString &body)
{
    const Json json = cloudJson(body);
    CloudPage page;
    for (const Json &item : listOf(json, "servers"))
        if (auto m = server(item)) page.machines.push_back(std::move(*m));
    page.count = integer(member(member(member(json, "meta"), "pagination"), "next_page"));
    return page;
}

QCoro::Task<std::vector<CloudMachine>> Hetzner::machines(QString credential) const
{
    std::vector<CloudMachine> all;
    QSet<QString> seen;
    long long number = 1;
    for (int requests = 0;; ++requests) {
        if (requests >= 100) throw CloudError(CloudErrorKind::server);
        const QString url = apiUrl(
            id, QStringLiteral("/v1/servers"),
            {{QStringLiteral("page"), QString::number(number)}, {QStringLiteral("per_page"), QStringLiteral("50")}});
        const CloudResponse response = co_await get(credential, url);
        if (response.status != 200) throw cloudErrorFor(response.status);
        CloudPage page = parsePage(response.body);
        appendNew(all, seen, std::move(page.machines));
        if (!page.count || *page.count <= number) break;
        number = *page.count;
    }
    co_return all;
}

// ---- Linode

Linode::Linode()
{
    id = QStringLiteral("linode");
    name = QStringLiteral("Linode");
    tokenPage = QStringLiteral("https://cloud.linode.com/profile/tokens");
}

bool Linode::isPrivate(const QString &address)
{
    const QStringList parts = address.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    int n[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        n[i] = parts[i].toInt(&ok);
        if (!ok) return false;
    }
    const int a = n[0], b = n[1];
    return a == 10 || (a == 172 && b >= 16 && b <= 31) || (a == 192 && b == 168) || (a == 100 && b >= 64 && b <= 127);
}

std::optional<CloudMachine> Linode::linode(const Json &item)
{
    const auto machineId = numberOrString(member(item, "id"));
    if (!machineId) return std::nullopt;
    CloudMachine m;
    m.id = *machineId;
    m.name = cloudText(member(item, "label"));
    const Json &v4 = member(item, "ipv4");
    if (v4.is_array())
        for (const Json &entry : v4) {
            const QString ip = cloudText(entry);
            if (ip.isEmpty()) continue;
            if (isPrivate(ip)) {
                if (m.privateIp.isEmpty()) m.privateIp = ip;
            } else if (m.publicIp.isEmpty()) {
                m.publicIp = ip;
            }
        }
    QString v6 = cloudText(member(item, "ipv6"));
    if (v6.endsWith(QLatin1String("/128"))) v6.chop(4);
    else if (v6.contains(QLatin1Char('/'))) v6.clear();
    m.ipv6 = v6;
    m.os = cloudSystemOf(cloudText(member(item, "image")));
    m.tags = tagList(member(item, "tags"), false);
    return m;
}

CloudPage Linode::parsePage(const QString &body)
{
    const Json json = cloudJson(body);
    CloudPage page;
    for (const Json &item : listOf(json, "data"))
        if (auto m = linode(item)) page.machines.push_back(std::move(*m));
    page.count = integer(member(json, "page")).value_or(1);
    page.pages = integer(member(json, "pages")).value_or(1);
    return page;
}

QCoro::Task<std::vector<CloudMachine>> Linode::machines(QString credential) const
{
    std::vector<CloudMachine> all;
    QSet<QString> seen;
    for (long long number = 1;; ++number) {
        if (number > 50) throw CloudError(CloudErrorKind::server);
        const QString url = apiUrl(
            id, QStringLiteral("/v4/linode/instances"),
            {{QStringLiteral("page"), QString::number(number)}, {QStringLiteral("page_size"), QStringLiteral("500")}});
        const CloudResponse response = co_await get(credential, url);
        if (response.status != 200) throw cloudErrorFor(response.status);
        CloudPage page = parsePage(response.body);
        appendNew(all, seen, std::move(page.machines));
        if (*page.count >= *page.pages) break;
    }
    co_return all;
}

// ---- Scaleway

Scaleway::Scaleway()
{
    id = QStringLiteral("scaleway");
    name = QStringLiteral("Scaleway");
    tokenPage = QStringLiteral("https://console.scaleway.com/iam/api-keys");
}

const QStringList &Scaleway::zones()
{
    static const QStringList list{QStringLiteral("fr-par-1"), QStringLiteral("fr-par-2"), QStringLiteral("fr-par-3"),
                                  QStringLiteral("nl-ams-1"), QStringLiteral("nl-ams-2"), QStringLiteral("nl-ams-3"),
                                  QStringLiteral("pl-waw-1"), QStringLiteral("pl-waw-2"), QStringLiteral("pl-waw-3"),
                                  QStringLiteral("it-mil-1")};
    return list;
}

std::optional<CloudMachine> Scaleway::server(const Json &item)
{
    const QString machineId = cloudText(member(item, "id"));
    if (machineId.isEmpty()) return std::nullopt;
    CloudMachine m;
    m.id = machineId;
    m.name = cloudText(member(item, "name"));
    if (m.name.isEmpty()) m.name = cloudText(member(item, "hostname"));
    const Json &ips = member(item, "public_ips");
    if (ips.is_array())
        for (const Json &entry : ips) {
            const QString address = cloudText(member(entry, "address"));
            if (address.isEmpty()) continue;
            const bool v6 = cloudText(member(entry, "family")) == QLatin1String("inet6");
            if (v6 && m.ipv6.isEmpty()) m.ipv6 = address;
            if (!v6 && m.publicIp.isEmpty()) m.publicIp = address;
        }
    const Json &single = member(item, "public_ip");
    if (m.publicIp.isEmpty() && single.is_object() && cloudText(member(single, "family")) != QLatin1String("inet6"))
        m.publicIp = cloudText(member(single, "address"));
    m.privateIp = cloudText(member(item, "private_ip"));
    if (m.ipv6.isEmpty()) m.ipv6 = cloudText(member(member(item, "ipv6"), "address"));
    m.os = cloudSystemOf(cloudText(member(member(item, "image"), "name")));
    m.tags = tagList(member(item, "tags"), false);
    return m;
}

CloudPage Scaleway::parsePage(const QString &body)
{
    const Json json = cloudJson(body);
    CloudPage page;
    for (const Json &item : listOf(json, "servers"))
        if (auto m = server(item)) page.machines.push_back(std::move(*m));
    page.count = integer(member(json, "total_count")).value_or(0);
    return page;
}

QCoro::Task<std::vector<CloudMachine>> Scaleway::machines(QString credential) const
{
    std::vector<CloudMachine> all;
    QSet<QString> seen;
    for (const QString &zone : zones()) {
        long long read = 0;
        for (long long number = 1;; ++number) {
            if (number > 50) throw CloudError(CloudErrorKind::server);
            const QString url = apiUrl(id, QStringLiteral("/instance/v1/zones/") + zone + QStringLiteral("/servers"),
                                       {{QStringLiteral("per_page"), QStringLiteral("100")},
                                        {QStringLiteral("page"), QString::number(number)}});
            const CloudResponse response = co_await get(credential, url);
            if (response.status != 200) throw cloudErrorFor(response.status);
            CloudPage page = parsePage(response.body);
            const auto got = static_cast<long long>(page.machines.size());
            read += got;
            appendNew(all, seen, std::move(page.machines));
            if (got == 0 || read >= *page.count) break;
        }
    }
    co_return all;
}

// ---- Vultr

Vultr::Vultr()
{
    id = QStringLiteral("vultr");
    name = QStringLiteral("Vultr");
    tokenPage = QStringLiteral("https://my.vultr.com/settings/#settingsapi");
}

std::optional<CloudMachine> Vultr::instance(const Json &item)
{
    const QString machineId = cloudText(member(item, "id"));
    if (machineId.isEmpty()) return std::nullopt;
    CloudMachine m;
    m.id = machineId;
    m.name = cloudText(member(item, "label"));
    if (m.name.isEmpty()) m.name = cloudText(member(item, "hostname"));
    const auto real = [](QString address) {
        return address == QLatin1String("0.0.0.0") || address == QLatin1String("::") ? QString() : address;
    };
    m.publicIp = real(cloudText(member(item, "main_ip")));
    m.privateIp = real(cloudText(member(item, "internal_ip")));
    m.ipv6 = real(cloudText(member(item, "v6_main_ip")));
    m.os = cloudSystemOf(cloudText(member(item, "os")));
    m.tags = tagList(member(item, "tags"), false);
    return m;
}

CloudPage Vultr::parsePage(const QString &body)
{
    const Json json = cloudJson(body);
    CloudPage page;
    for (const Json &item : listOf(json, "instances"))
        if (auto m = instance(item)) page.machines.push_back(std::move(*m));
    const QString next = cloudText(member(member(member(json, "meta"), "links"), "next"));
    if (!next.isEmpty()) page.next = next;
    return page;
}

QCoro::Task<std::vector<CloudMachine>> Vultr::machines(QString credential) const
{
    std::vector<CloudMachine> all;
    QSet<QString> seen;
    QSet<QString> cursors;
    std::optional<QString> cursor;
    for (int requests = 0;; ++requests) {
        if (requests >= 50) throw CloudError(CloudErrorKind::server);
        QList<std::pair<QString, QString>> query{{QStringLiteral("per_page"), QStringLiteral("500")}};
        if (cursor) query.append({QStringLiteral("cursor"), *cursor});
        const QString url = apiUrl(id, QStringLiteral("/v2/instances"), query);
        const CloudResponse response = co_await get(credential, url);
        if (response.status != 200) throw cloudErrorFor(response.status);
        CloudPage page = parsePage(response.body);
        appendNew(all, seen, std::move(page.machines));
        if (!page.next || cursors.contains(*page.next)) break;
        cursors.insert(*page.next);
        cursor = page.next;
    }
    co_return all;
}

} // namespace cloud
