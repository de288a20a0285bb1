#pragma once

// The hosts of each cloud provider's API and token service. They are settings, read from the
// environment (docs/architecture.md names them) so that tests point them at a loopback stand-in;
// without one each is the provider's public host. A credential goes to these hosts only.

#include <optional>
#include <string>

namespace zelvik::cloud {

struct CloudSettings {
    // The API host of a provider id; for "aws" a pattern holding "{region}".
    static std::string apiHost(const std::string &provider);
    // Where Azure's and Google's OAuth tokens are fetched.
    static std::string azureLoginHost();
    static std::string googleTokenHost();
    // Test settings: an address that every cloud connection goes to instead of the host's own
    // (the host name still checked by TLS), and a certificate file trusted instead of the system's.
    static std::string connectTo();
    static std::string extraCa();
};

// The region of an AWS host made from the pattern; none when the host is not of that pattern.
std::optional<std::string> awsRegionOf(const std::string &pattern, const std::string &host);

} // namespace zelvik::cloud
