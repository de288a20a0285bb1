#include "data/cloud/CloudProvider.h"

#include "core_api/modules/Cloud.h"
#include "data/cloud/CloudProviders.h"

#include <cstdlib>

namespace cloud {

namespace {

QString hostSetting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return QString::fromUtf8(value && *value ? value : fallback);
}

} // namespace

CloudError::CloudError(CloudErrorKind k, std::optional<int> s) : kind(k), status(s), _what(text().toStdString()) { }

QString CloudError::kindName(CloudErrorKind kind)
{
    switch (kind) {
    case CloudErrorKind::badToken:
        return QStringLiteral("badToken");
    case CloudErrorKind::noPermission:
        return QStringLiteral("noPermission");
    case CloudErrorKind::rateLimited:
        return QStringLiteral("rateLimited");
    case CloudErrorKind::network:
        return QStringLiteral("network");
    case CloudErrorKind::server:
        break;
    }
    return QStringLiteral("server");
}

QString CloudError::text() const
{
    return QStringLiteral("CloudError(") + kindName(kind) +
        (status ? QStringLiteral(", ") + QString::number(*status) : QString()) + QLatin1Char(')');
}

QString CloudMachine::address(bool usePrivate) const
{
    const QString order[3] = {usePrivate ? privateIp : publicIp, usePrivate ? publicIp : privateIp, ipv6};
    for (const QString &a : order)
        if (!a.isEmpty()) return a;
    return {};
}

QMap<QString, QString> CloudProvider::publicFrom(const QMap<QString, QString> &) const { return {}; }

QCoro::Task<CloudResponse> CloudProvider::get(QString credential, QString url) const
{
    co_return co_await cloudGet(id, credential, url);
}

CloudError cloudErrorFor(int status)
{
    if (status == 401) return CloudError(CloudErrorKind::badToken, status);
    if (status == 403) return CloudError(CloudErrorKind::noPermission, status);
    if (status == 429) return CloudError(CloudErrorKind::rateLimited, status);
    return CloudError(CloudErrorKind::server, status);
}

QCoro::Task<CloudResponse> cloudGet(QString provider, QString credential, QString url)
{
    const std::string p = provider.toStdString();
    const std::string c = credential.toStdString();
    const std::string u = url.toStdString();
    const wire::CloudAnswer answer = co_await core::cloud::cloudGet(p, c, u);
    if (!answer.error.empty()) {
        const QString name = QString::fromStdString(answer.error);
        for (const CloudErrorKind kind : {CloudErrorKind::badToken, CloudErrorKind::noPermission,
                                          CloudErrorKind::rateLimited, CloudErrorKind::network})
            if (CloudError::kindName(kind) == name) throw CloudError(kind);
        throw CloudError(CloudErrorKind::server);
    }
    co_return CloudResponse{answer.status, QString::fromStdString(answer.body)};
}

QString cloudApiHost(const QString &provider)
{
    if (provider == QLatin1String("digitalocean"))
        return hostSetting("QUORVANE_CLOUD_DIGITALOCEAN_HOST", "api.digitalocean.com");
    if (provider == QLatin1String("hetzner")) return hostSetting("QUORVANE_CLOUD_HETZNER_HOST", "api.hetzner.cloud");
    if (provider == QLatin1String("linode")) return hostSetting("QUORVANE_CLOUD_LINODE_HOST", "api.linode.com");
    if (provider == QLatin1String("vultr")) return hostSetting("QUORVANE_CLOUD_VULTR_HOST", "api.vultr.com");
    if (provider == QLatin1String("scaleway")) return hostSetting("QUORVANE_CLOUD_SCALEWAY_HOST", "api.scaleway.com");
    if (provider == QLatin1String("aws")) return hostSetting("QUORVANE_CLOUD_AWS_HOST", "ec2.{region}.amazonaws.com");
    if (provider == QLatin1String("azure")) return hostSetting("QUORVANE_CLOUD_AZURE_HOST", "management.azure.com");
    if (provider == QLatin1String("google")) return hostSetting("QUORVANE_CLOUD_GOOGLE_HOST", "compute.googleapis.com");
    return {};
}

const std::vector<const CloudProvider *> &cloudProviders()
{
    static const DigitalOcean digitalOcean;
    static const Hetzner hetzner;
    static const Linode linode;
    static const Vultr vultr;
    static const Aws aws;
    static const Azure azure;
    static const GoogleCloud google;
    static const Scaleway scaleway;
    static const std::vector<const CloudProvider *> all{&digitalOcean, &hetzner, &linode, &vultr,
                                                        &aws,          &azure,   &google, &scaleway};
    return all;
}

const CloudProvider *cloudProvider(const QString &id)
{
    for (const CloudProvider *p : cloudProviders())
        if (p->id == id) return p;
    return nullptr;
}

} // namespace cloud
