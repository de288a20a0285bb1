#include "app/forms/service/HostFormParts.h"

#include "app/forms/service/EditTexts.h"
#include "data/vault/AppData.h"
#include "data/vault/Drafts.h"

namespace forms {

namespace {

bool portInRange(const std::optional<int> &port) { return !port || (*port >= 1 && *port <= 65535); }

} // namespace

QString HostFormParts::noKeyLabel(const QString &language, const vault::AppData &data,
                                  const std::shared_ptr<vault::Identity> &inherited)
{
    const EditTexts t(language);
    const auto key = inherited ? data.key(inherited->keyId) : nullptr;
    if (!key) return t.t("none");
    return t.fromGroup(key->label.isEmpty() ? t.t("unnamedKey") : key->label);
}

std::optional<HostSaveProblem> HostFormParts::hostSaveProblem(const vault::Host &host)
{
    if (!portInRange(host.ssh.port) || !portInRange(host.telnetPort)) return HostSaveProblem::port;
    if (host.ssh.proxy && host.ssh.proxy->kind != vault::ProxyKind::none && !portInRange(host.ssh.proxy->port))
        return HostSaveProblem::port;
    if (host.protocol != vault::HostProtocol::serial && !vault::Drafts::validAddress(host.address))
        return HostSaveProblem::address;
    return std::nullopt;
}

std::pair<QString, QString> HostFormParts::problemTexts(const QString &language, HostSaveProblem problem,
                                                        const vault::Host &host)
{
    const EditTexts t(language);
    if (problem == HostSaveProblem::port) return {t.t("port"), t.t("portRange")};
    return {t.t("address"), host.address.trimmed().isEmpty() ? t.t("required") : t.t("addressSpaces")};
}

void HostFormParts::leaveVault(vault::Host &host)
{
    host.groupId.reset();
    host.ssh.identityId.reset();
    host.ssh.chainHostIds.reset();
    host.ssh.startupSnippetId.reset();
}

void HostFormParts::leaveVault(vault::HostGroup &group)
{
    group.parentId.reset();
    group.ssh.identityId.reset();
    group.ssh.chainHostIds.reset();
    group.ssh.startupSnippetId.reset();
}

} // namespace forms
