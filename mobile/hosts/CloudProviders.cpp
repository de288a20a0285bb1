#include "mobile/hosts/CloudProviders.h"

namespace mobile::hosts {

const std::vector<std::pair<QString, QString>> &cloudProviders()
{
    static const std::vector<std::pair<QString, QString>> providers{
        {QStringLiteral("digitalocean"), QStringLiteral("DigitalOcean")},
        {QStringLiteral("hetzner"), QStringLiteral("Hetzner Cloud")},
        {QStringLiteral("linode"), QStringLiteral("Linode")},
        {QStringLiteral("vultr"), QStringLiteral("Vultr")},
        {QStringLiteral("aws"), QStringLiteral("AWS")},
        {QStringLiteral("azure"), QStringLiteral("Azure")},
        {QStringLiteral("google"), QStringLiteral("Google Cloud")},
        {QStringLiteral("scaleway"), QStringLiteral("Scaleway")},
    };
    return providers;
}

QString cloudProviderName(const QString &id)
{
    for (const auto &[key, name] : cloudProviders())
        if (key == id) return name;
    return {};
}

} // namespace mobile::hosts
