#include "zelvik/cloud/CloudHosts.h"

#include <cctype>
#include <cstdlib>

namespace zelvik::cloud {

namespace {

std::string setting(const char *name, const char *fallback)
{
    const char *value = std::getenv(name);
    return value && *value ? std::string(value) : std::string(fallback);
}

} // namespace

std::string CloudSettings::apiHost(const std::string &provider)
{
    if (provider == "digitalocean") return setting("QUORVANE_CLOUD_DIGITALOCEAN_HOST", "api.digitalocean.com");
    if (provider == "hetzner") return setting("QUORVANE_CLOUD_HETZNER_HOST", "api.hetzner.cloud");
    if (provider == "linode") return setting("QUORVANE_CLOUD_LINODE_HOST", "api.linode.com");
    if (provider == "vultr") return setting("QUORVANE_CLOUD_VULTR_HOST", "api.vultr.com");
    if (provider == "scaleway") return setting("QUORVANE_CLOUD_SCALEWAY_HOST", "api.scaleway.com");
    if (provider == "aws") return setting("QUORVANE_CLOUD_AWS_HOST", "ec2.{region}.amazonaws.com");
    if (provider == "azure") return setting("QUORVANE_CLOUD_AZURE_HOST", "management.azure.com");
    if (provider == "google") return setting("QUORVANE_CLOUD_GOOGLE_HOST", "compute.googleapis.com");
    return {};
}

std::string CloudSettings::azureLoginHost()
{
    return setting("QUORVANE_CLOUD_AZURE_LOGIN_HOST", "login.microsoftonline.com");
}

std::string CloudSettings::googleTokenHost()
{
    return setting("QUORVANE_CLOUD_GOOGLE_TOKEN_HOST", "oauth2.googleapis.com");
}

std::string CloudSettings::connectTo() { return setting("QUORVANE_CLOUD_CONNECT_TO", ""); }

std::string CloudSettings::extraCa() { return setting("QUORVANE_CLOUD_CA_FILE", ""); }

std::optional<std::string> awsRegionOf(const std::string &pattern, const std::string &host)
{
    const size_t at = pattern.find("{region}");
    if (at == std::string::npos) return std::nullopt;
    const std::string before = pattern.substr(0, at);
    const std::string after = pattern.substr(at + 8);
    if (host.size() <= before.size() + after.size() || host.compare(0, before.size(), before) != 0 ||
        host.compare(host.size() - after.size(), after.size(), after) != 0)
        return std::nullopt;
    std::string region = host.substr(before.size(), host.size() - before.size() - after.size());
    for (const char c : region)
        if (!(std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '-'))
            return std::nullopt;
    return region;
}

} // namespace zelvik::cloud
