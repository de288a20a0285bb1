#include "mobile/hosts/ServersHooks.h"

#include "data/vault/AppData.h"

namespace mobile::hosts {

namespace {

kit::ExtensionPoint<HostForms> hostFormsPoint("mobile::hosts::hostForms");
kit::ExtensionPoint<TerminalOpening> terminalOpeningPoint("mobile::hosts::terminalOpening");
kit::ExtensionPoint<HostFiles> hostFilesPoint("mobile::hosts::hostFiles");
kit::ExtensionPoint<ContainersOfServer> containersOfServerPoint("mobile::hosts::containersOfServer");
kit::ExtensionPoint<CommandOnHosts> commandOnHostsPoint("mobile::hosts::commandOnHosts");
kit::ExtensionPoint<CopiesToPeople> copiesToPeoplePoint("mobile::hosts::copiesToPeople");
kit::ExtensionPoint<VaultTransfer> vaultTransferPoint("mobile::hosts::vaultTransfer");
kit::ExtensionPoint<HostsAsWorkgroup> hostsAsWorkgroupPoint("mobile::hosts::hostsAsWorkgroup");
kit::ExtensionPoint<CloudAccounts> cloudAccountsPoint("mobile::hosts::cloudAccounts");
kit::ExtensionPoint<TeamPage> teamPagePoint("mobile::hosts::teamPage");
kit::ExtensionPoint<RepeatedLogins> repeatedLoginsPoint("mobile::hosts::repeatedLogins");

} // namespace

ServersHooks &ServersHooks::instance()
{
    static ServersHooks hooks;
    return hooks;
}

kit::ExtensionPoint<HostForms> &hostForms() { return hostFormsPoint; }
kit::ExtensionPoint<TerminalOpening> &terminalOpening() { return terminalOpeningPoint; }
kit::ExtensionPoint<HostFiles> &hostFiles() { return hostFilesPoint; }
kit::ExtensionPoint<ContainersOfServer> &containersOfServer() { return containersOfServerPoint; }
kit::ExtensionPoint<CommandOnHosts> &commandOnHosts() { return commandOnHostsPoint; }
kit::ExtensionPoint<CopiesToPeople> &copiesToPeople() { return copiesToPeoplePoint; }
kit::ExtensionPoint<VaultTransfer> &vaultTransfer() { return vaultTransferPoint; }
kit::ExtensionPoint<HostsAsWorkgroup> &hostsAsWorkgroup() { return hostsAsWorkgroupPoint; }
kit::ExtensionPoint<CloudAccounts> &cloudAccounts() { return cloudAccountsPoint; }
kit::ExtensionPoint<TeamPage> &teamPage() { return teamPagePoint; }
kit::ExtensionPoint<RepeatedLogins> &repeatedLogins() { return repeatedLoginsPoint; }

bool sharingReachable(const vault::AppData &data)
{
    return data.hasSharedVaults() ? vaultTransfer().filled() : teamPage().filled();
}

} // namespace mobile::hosts
