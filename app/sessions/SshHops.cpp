#include "app/sessions/SshHops.h"

#include "data/vault/AppData.h"
#include "data/vault/Host.h"
#include "data/vault/Identity.h"
#include "data/vault/KnownHost.h"
#include "data/vault/SshKey.h"
#include "l10n/TextTable.h"
#include "l10n/gen/Shared.h"

#include <QProcessEnvironment>

namespace app {

namespace {
constexpr l10n::TextRow keyRows[] = {l10n::rowOf("unnamedKey", l10n::shared::unnamedKey)};

std::string hopText(const QString &text) { return text.toStdString(); }
std::optional<std::string> nonEmpty(const std::optional<QString> &text)
{
    if (!text || text->isEmpty()) return std::nullopt;
    return text->toStdString();
}
} // namespace

std::optional<wire::SshHop> SshHops::hopFor(const vault::Host &host, const std::optional<QString> &username,
                                            const std::optional<QString> &password, const vault::Host *proxyOf) const
{
    if (_data.secretsForgotten() && !username && !password) {
        if (proxyOf) return std::nullopt;
        const auto held = _held.find(host.id);
        return held == _held.end() ? std::nullopt : held->hop;
    }
    const std::shared_ptr<vault::Identity> identity = _data.effectiveIdentity(host);
    const QString user = username ? *username : identity ? identity->username : QString();
    if (user.isEmpty()) return std::nullopt;

    wire::SshHop hop;
    hop.address = hopText(host.address);
    hop.port = uint16_t(_data.effectivePort(host));
    hop.username = hopText(user);
    const std::shared_ptr<vault::SshKey> key = identity ? _data.key(identity->keyId) : nullptr;
    if (key && key->device) {
        if (deviceKeyHere && deviceKeyHere(key->device->tag))
            hop.auths.emplace_back(wire::SshAuthDeviceKey{hopText(key->publicKey), hopText(key->device->tag)});
    } else if (key) {
        std::optional<std::string> passphrase;
        if (key->passphrase) passphrase = hopText(*key->passphrase);
        if (key->certificate && !key->certificate->isEmpty())
            hop.auths.emplace_back(
                wire::SshAuthCertificate{hopText(key->privateKey), passphrase, hopText(*key->certificate)});
        else hop.auths.emplace_back(wire::SshAuthKey{hopText(key->privateKey), passphrase});
    }
    // A given password wins even when empty: it stands for "not the saved one".
    const QString secret = password ? *password : identity ? identity->password.value_or(QString()) : QString();
    if (!secret.isEmpty()) hop.auths.emplace_back(wire::SshAuthPassword{hopText(secret)});
    hop.auths.emplace_back(wire::SshAuthKeyboardInteractive{});

    // A chain's proxy applies to its first leg only.
    if (proxyOf) hop.proxy = proxyFor(*proxyOf);
    else if (_data.effectiveChain(host).isEmpty()) hop.proxy = proxyFor(host);
    hop.kex = hopText(_data.effectiveKex(host));
    for (const auto &known : _data.knownHosts)
        if (known->host == host.address && known->port == hop.port &&
            (!known->vaultId || known->vaultId == host.vaultId))
            hop.knownAlgorithms.push_back(hopText(known->algorithm));
    return hop;
}

std::vector<wire::SshHop> SshHops::jumpsFor(const vault::Host &host) const
{
    if (_data.secretsForgotten()) {
        const auto held = _held.find(host.id);
        return held == _held.end() ? std::vector<wire::SshHop>() : held->jumps;
    }
    std::vector<wire::SshHop> jumps;
    for (const QString &id : _data.effectiveChain(host)) {
        const std::shared_ptr<vault::Host> jump = _data.host(id);
        if (!jump) continue;
        if (auto hop = hopFor(*jump, std::nullopt, std::nullopt, jumps.empty() ? &host : nullptr))
            jumps.push_back(std::move(*hop));
    }
    return jumps;
}

std::optional<wire::ProxyOptions> SshHops::proxyFor(const vault::Host &host) const
{
    const std::optional<vault::ProxySetting> proxy = _data.effectiveProxy(host);
    if (!proxy || proxy->kind == vault::ProxyKind::none) return std::nullopt;
    const bool http = proxy->kind == vault::ProxyKind::http;
    wire::ProxyOptions out;
    out.kind = http ? "http" : "socks5";
    out.host = hopText(proxy->host.trimmed());
    out.port = uint16_t(proxy->port.value_or(http ? 8080 : 1080));
    out.username = nonEmpty(proxy->username);
    out.password = nonEmpty(proxy->password);
    out.remoteDns = proxy->remoteDns;
    return out;
}

std::vector<wire::EnvVar> SshHops::localeEnv()
{
    // What OpenSSH's client sends by default on Debian (SendEnv LANG LC_*), so that the server's
    // shell and programs read and write text in the user's locale; the server decides with
    // AcceptEnv whether it takes them.
    std::vector<wire::EnvVar> out;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QStringList names = environment.keys();
    names.sort();
    for (const QString &name : names)
        if (name == QLatin1String("LANG") || name.startsWith(QLatin1String("LC_")))
            if (const QString value = environment.value(name); !value.isEmpty())
                out.push_back(wire::EnvVar{hopText(name), hopText(value)});
    return out;
}

std::vector<wire::EnvVar> SshHops::envFor(const vault::Host &host) const
{
    const vault::EnvVars own = _data.effectiveEnv(host);
    std::vector<wire::EnvVar> out;
    // The host's own variables come after the locale and replace a locale variable of the same
    // name, so the server sees one value for each.
    for (wire::EnvVar &var : localeEnv())
        if (!own.value(QString::fromStdString(var.name))) out.push_back(std::move(var));
    for (const auto &[name, value] : own.entries())
        if (!name.isEmpty()) out.push_back(wire::EnvVar{hopText(name), hopText(value)});
    return out;
}

std::optional<uint64_t> SshHops::keepaliveFor(const vault::Host &host, int deviceDefault) const
{
    const int seconds = _data.effectiveKeepalive(host, deviceDefault);
    if (seconds <= 0) return std::nullopt;
    return uint64_t(seconds);
}

std::vector<wire::KnownSecret> SshHops::knownSecretsFor(const vault::Host &host,
                                                        const std::optional<QString> &password) const
{
    std::vector<wire::KnownSecret> out;
    auto add = [&](const std::optional<QString> &value, const char *label) {
        if (value && !value->isEmpty()) out.push_back(wire::KnownSecret{hopText(*value), label});
    };
    add(password, "password");
    std::vector<std::shared_ptr<vault::Host>> hosts;
    for (const QString &id : _data.effectiveChain(host))
        if (auto jump = _data.host(id)) hosts.push_back(jump);
    auto addFor = [&](const vault::Host &h) {
        const auto identity = _data.effectiveIdentity(h);
        add(identity ? identity->password : std::nullopt, "password");
        add(h.rootPassword, "root password");
        const auto key = identity ? _data.key(identity->keyId) : nullptr;
        add(key ? key->passphrase : std::nullopt, "passphrase");
    };
    addFor(host);
    for (const auto &jump : hosts) addFor(*jump);
    return out;
}

std::optional<wire::AgentOptions> SshHops::agentFor(const vault::Host &host) const
{
    const vault::AgentForwardChoice choice = _data.effectiveAgent(host);
    if (!choice.forwarding) return std::nullopt;
    std::vector<std::shared_ptr<vault::SshKey>> keys;
    if (choice.allKeys) {
        for (const auto &key : _data.keys)
            if (!host.vaultId || key->vaultId == host.vaultId) keys.push_back(key);
    } else if (const auto identity = _data.effectiveIdentity(host)) {
        if (auto key = _data.key(identity->keyId)) keys.push_back(key);
    }
    wire::AgentOptions options;
    static const l10n::TextTable texts(keyRows);
    const QString unnamedKey = texts.text(language, QStringLiteral("unnamedKey"));
    for (const auto &key : keys) {
        std::optional<std::string> passphrase;
        if (key->passphrase) passphrase = hopText(*key->passphrase);
        options.keys.push_back(wire::AgentKeyItem{hopText(key->label.isEmpty() ? unnamedKey : key->label),
                                                  hopText(key->privateKey), passphrase});
    }
    options.confirm = choice.confirm;
    options.title = hopText(host.title());
    return options;
}

} // namespace app
