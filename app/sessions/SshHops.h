#pragma once

#include "core_api/wire/records/CommonRecords.h"

#include <QHash>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace vault {
class AppData;
class Host;
} // namespace vault

namespace app {

// The SSH hop of a host and its jump hops, held so that open sessions can reconnect while the
// vault's secrets are set aside.
struct HeldLogin {
    std::optional<wire::SshHop> hop;
    std::vector<wire::SshHop> jumps;
};

// Builds the core's connection records of a host from its settings as the vault holds them: the
// host's own values, else its groups', else the device's defaults.
class SshHops final {
public:
    SshHops(vault::AppData &data, const QHash<QString, HeldLogin> &held) : _data(data), _held(held) { }

    // Whether a device key with that tag is held by this machine; none held by default.
    std::function<bool(const QString &tag)> deviceKeyHere;
    // The language of the label of a key without one (the agent's questions show it).
    QString language = QStringLiteral("en");

    // None without a user name anywhere (the caller's, else the effective identity's). While the
    // vault's secrets are forgotten only a held hop is handed out.
    std::optional<wire::SshHop> hopFor(const vault::Host &host, const std::optional<QString> &username = {},
                                       const std::optional<QString> &password = {},
                                       const vault::Host *proxyOf = nullptr) const;
    // The jump hops in front of a host, nearest to this device first; the first carries the
    // target's proxy.
    std::vector<wire::SshHop> jumpsFor(const vault::Host &host) const;
    std::optional<wire::ProxyOptions> proxyFor(const vault::Host &host) const;
    // The app's locale (LANG and LC_*, as OpenSSH sends them), then the host's own variables,
    // which win over a locale variable of the same name.
    std::vector<wire::EnvVar> envFor(const vault::Host &host) const;
    // LANG and the LC_* variables of the app's environment that are set and not empty.
    static std::vector<wire::EnvVar> localeEnv();
    // The device default is the keep-alive setting of this device; 0 or less means none.
    std::optional<uint64_t> keepaliveFor(const vault::Host &host, int deviceDefault) const;
    std::vector<wire::KnownSecret> knownSecretsFor(const vault::Host &host,
                                                   const std::optional<QString> &password = {}) const;
    std::optional<wire::AgentOptions> agentFor(const vault::Host &host) const;

private:
    vault::AppData &_data;
    const QHash<QString, HeldLogin> &_held;
};

} // namespace app
