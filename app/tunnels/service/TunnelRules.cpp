#include "app/tunnels/service/TunnelRules.h"

#include "app/tunnels/service/TunnelTexts.h"
#include "core_api/ShownText.h"
#include "data/vault/AppData.h"
#include "data/vault/Host.h"

namespace tunnels {

namespace {

bool validPort(int port) { return port >= 1 && port <= 65535; }

} // namespace

vault::PortRule tunnelExample(vault::ForwardKind kind, std::optional<QString> hostId)
{
    vault::PortRule rule;
    rule.kind = kind;
    rule.hostId = std::move(hostId);
    rule.bindAddress = QStringLiteral("127.0.0.1");
    switch (kind) {
    case vault::ForwardKind::local:
        rule.bindPort = 5432;
        rule.destAddress = QStringLiteral("localhost");
        rule.destPort = 5432;
        break;
    case vault::ForwardKind::remote:
        rule.bindPort = 8080;
        rule.destAddress = QStringLiteral("127.0.0.1");
        rule.destPort = 3000;
        break;
    case vault::ForwardKind::dynamic:
        rule.bindPort = 1080;
        break;
    }
    return rule;
}

TunnelKindWords tunnelKindWords(const TunnelTexts &t, vault::ForwardKind kind)
{
    switch (kind) {
    case vault::ForwardKind::local:
        return {t.t("wizLocal"), t.t("wizLocalText"), t.t("wizLocalExample")};
    case vault::ForwardKind::remote:
        return {t.t("wizRemote"), t.t("wizRemoteText"), t.t("wizRemoteExample")};
    case vault::ForwardKind::dynamic:
        break;
    }
    return {t.t("wizDynamic"), t.t("wizDynamicText"), t.t("wizDynamicExample")};
}

std::shared_ptr<vault::PortRule> duplicateRule(vault::AppData &data, const vault::PortRule &rule,
                                               const std::function<QString(const QString &)> &copyName)
{
    auto copy = std::make_shared<vault::PortRule>(rule);
    copy->id = vault::Models::newId();
    copy->label = rule.label.isEmpty() ? QString() : copyName(rule.label);
    data.add(copy);
    return copy;
}

std::vector<std::shared_ptr<vault::Host>> wizardHosts(const vault::AppData &data)
{
    std::vector<std::shared_ptr<vault::Host>> out;
    for (const auto &host : data.shownHosts())
        if (!host->address.isEmpty() && host->protocol == vault::HostProtocol::ssh) out.push_back(host);
    return out;
}

void TunnelWizardState::chooseKind(vault::ForwardKind kind)
{
    const QString label = rule.label;
    const std::optional<QString> host = rule.hostId;
    const QString id = rule.id;
    rule = tunnelExample(kind, host);
    rule.id = id;
    rule.label = label;
}

bool TunnelWizardState::ready(const vault::AppData &data) const
{
    switch (step) {
    case 0:
        return true;
    case 1:
        return bool(data.host(rule.hostId));
    default:
        break;
    }
    if (!validPort(rule.bindPort)) return false;
    if (rule.kind == vault::ForwardKind::dynamic) return true;
    return !rule.destAddress.trimmed().isEmpty() && validPort(rule.destPort);
}

void TunnelWizardState::nameIfUnnamed(const TunnelTexts &t)
{
    if (!rule.label.trimmed().isEmpty()) return;
    rule.label = tunnelKindWords(t, rule.kind).title + QLatin1Char(' ') + QString::number(rule.bindPort);
}

QString TunnelWizardState::route(const vault::AppData &data, const QString &language) const
{
    const TunnelTexts t(language);
    const auto host = data.host(rule.hostId);
    const QString hostTitle = host ? core::shownFromServer(host->title(language)) : t.t("noServer");
    const QString port = QString::number(rule.bindPort);
    const QString bind = rule.bindAddress + QLatin1Char(':') + port;
    const QString destination = rule.destAddress + QLatin1Char(':') + QString::number(rule.destPort);
    switch (rule.kind) {
    case vault::ForwardKind::local:
        return t.t("routeLocal", {{"bind", bind}, {"destination", destination}, {"host", hostTitle}});
    case vault::ForwardKind::remote:
        return t.t("routeRemote", {{"host", hostTitle}, {"port", port}, {"destination", destination}});
    case vault::ForwardKind::dynamic:
        break;
    }
    return t.t("routeDynamic", {{"bind", bind}, {"host", hostTitle}});
}

} // namespace tunnels
