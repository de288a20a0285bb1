#include "app/forms/service/FormMore.h"

#include "app/forms/service/EditTexts.h"
#include "data/DevicePrefs.h"
#include "data/vault/AppData.h"
#include "data/vault/OsChoice.h"
#include "l10n/gen/Texts.h"

namespace forms {

QStringList FormMore::hiddenChanges(const QString &language, const vault::SshSettings &ssh,
                                    const std::optional<QString> &environment, const vault::Host *host,
                                    bool rootPassword)
{
    const EditTexts t(language);
    const l10n::P4 p4(language);
    const bool sshRows = !host || host->protocol == vault::HostProtocol::ssh;
    const bool serial = host && host->protocol == vault::HostProtocol::serial;
    QStringList out;
    const auto add = [&out](bool when, const QString &entry) {
        if (when && !out.contains(entry)) out << entry;
    };
    add(host && host->protocol != vault::HostProtocol::ssh, t.t("protocol"));
    add(sshRows && (ssh.useMosh || ssh.moshCommand || ssh.moshPredict), t.t("mosh"));
    add(sshRows && ssh.keepaliveSecs.has_value(), t.t("keepalive"));
    add(rootPassword && !serial, t.t("rootPassword"));
    add(sshRows && (ssh.agentForwarding || ssh.agentAllKeys || ssh.agentConfirm), t.t("agentForwarding"));
    // An empty chain counts: it means connecting directly instead of through the group's chain.
    add(sshRows && ssh.chainHostIds.has_value(), t.t("jumpServers"));
    add(!serial && ssh.proxy.has_value(), t.t("proxy"));
    add(sshRows && ssh.kex.has_value(), p4.kexLabel());
    add(ssh.themeName.has_value(), t.t("theme"));
    add(ssh.charset.has_value(), t.t("charset"));
    add(host && host->backspaceCtrlH, t.t("backspaceCtrlH"));
    add(sshRows && ssh.termType.has_value(), p4.termType());
    add(!serial && ssh.startupSnippetId.has_value(), t.t("startupCommand"));
    add(sshRows && ssh.env.has_value(), t.t("envVars"));
    add(sshRows && (ssh.codeAgent || ssh.codeAgentDir), t.t("codeAgent"));
    add(host && sshRows && ssh.autoCommands == false, t.t("autoCommands"));
    add(environment.has_value(), t.t("environment"));
    add(host && host->osChoice.has_value(), vault::OsChoice::osChoiceText(language, QStringLiteral("field")));
    return out;
}

void FormMore::shareWithTeam(const vault::AppData &data, const std::function<void()> &openTeamPage,
                             const std::function<void()> &moveToVault)
{
    if (data.hasSharedVaults()) {
        if (moveToVault) moveToVault();
    } else if (openTeamPage) {
        openTeamPage();
    }
}

void FormMore::setFormMoreOpen(bool open, bool groupForm)
{
    setFormMoreOpen(appdata::DevicePrefs::shared(), open, groupForm);
}

void FormMore::setFormMoreOpen(appdata::DevicePrefs &prefs, bool open, bool groupForm)
{
    prefs.change([open, groupForm](appdata::DevicePrefs &p) {
        if (groupForm) p.groupFormMore = open;
        else p.serverFormMore = open;
    });
}

} // namespace forms
