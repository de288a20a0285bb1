#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"

#include <qcoro/qcorotask.h>

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace app {
class KeptSessions;
class OpenVault;
class Openers;
class ServerWatch;
class SessionTabs;
class TerminalLook;
class TerminalTab;
class ToolConnections;
} // namespace app
namespace vault {
class AppData;
class Host;
class HostGroup;
struct TransferSelection;
} // namespace vault

namespace mobile::hosts {

// The vault chosen for new items; vaultId none is the personal vault.
struct VaultChoice {
    std::optional<QString> vaultId;
};

// The open vault's services the servers page works with and hands to the forms and to the
// screens other areas lend it (the controller converts to it).
using ServersServices = app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::ServerWatch, app::TerminalLook,
                                  app::KeptSessions, app::ToolConnections>;
using HostPtr = std::shared_ptr<vault::Host>;
using GroupPtr = std::shared_ptr<vault::HostGroup>;

// What only tests replace of the servers page.
struct ServersHooks {
    using Services = ServersServices;
    using HostPtr = hosts::HostPtr;
    using GroupPtr = hosts::GroupPtr;
    // The file choice of imports: a path, or none when the user cancels (unset: the system's file
    // dialog).
    std::function<QCoro::Task<std::optional<QString>>(QWidget *context, QString title)> pickFile;

    static ServersHooks &instance();
};

// The screens of other areas that the servers page and the phone's forms open, each a point that
// one area's join fills.

// The phone host and group forms.
class HostForms {
public:
    virtual ~HostForms() = default;
    virtual void showServer(QWidget *context, ServersServices services, HostPtr host,
                            std::optional<QString> groupId) = 0;
    virtual void showGroup(QWidget *context, ServersServices services, GroupPtr group,
                           std::optional<QString> vaultId) = 0;
};
kit::ExtensionPoint<HostForms> &hostForms();

// Shows the tab and pushes the phone terminal page over the context.
class TerminalOpening {
public:
    virtual ~TerminalOpening() = default;
    virtual void open(QWidget *context, app::SessionTabs &tabs, app::TerminalTab *tab) = 0;
};
kit::ExtensionPoint<TerminalOpening> &terminalOpening();

// The files of a host (with what the file screens use of the open vault).
class HostFiles {
public:
    virtual ~HostFiles() = default;
    virtual void open(QWidget *context, app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::ToolConnections>,
                      HostPtr host, QString backLabel) = 0;
};
kit::ExtensionPoint<HostFiles> &hostFiles();

// The containers of a host.
class ContainersOfServer {
public:
    virtual ~ContainersOfServer() = default;
    virtual void open(QWidget *context, ServersServices services, HostPtr host, QString backLabel) = 0;
};
kit::ExtensionPoint<ContainersOfServer> &containersOfServer();

// Running a command on chosen hosts.
class CommandOnHosts {
public:
    virtual ~CommandOnHosts() = default;
    virtual QCoro::Task<void> run(QWidget *context, ServersServices services, std::vector<HostPtr> hosts) = 0;
};
kit::ExtensionPoint<CommandOnHosts> &commandOnHosts();

// Sending copies of hosts and groups to a person, and the row at the top of the servers list
// while copies sent to the user wait (null: no row).
class CopiesToPeople {
public:
    virtual ~CopiesToPeople() = default;
    virtual QCoro::Task<void> send(QWidget *context, ServersServices services, QStringList hostIds,
                                   QStringList groupIds) = 0;
    virtual QWidget *waitingRow(QWidget *context, ServersServices services) = 0;
};
kit::ExtensionPoint<CopiesToPeople> &copiesToPeople();

// Moving or copying items to another vault: hosts and groups from the servers page and the forms,
// keys and logins from the keys page, snippets from the commands page. `source` is the vault they
// are in now. Ends when the sheet of the transfer has closed.
class VaultTransfer {
public:
    virtual ~VaultTransfer() = default;
    virtual QCoro::Task<void> transfer(QWidget *context, app::OpenVault &vault, vault::TransferSelection selection,
                                       std::optional<QString> source) = 0;
};
kit::ExtensionPoint<VaultTransfer> &vaultTransfer();

// Opens the hosts as a workgroup; gives its first tab, or none.
class HostsAsWorkgroup {
public:
    virtual ~HostsAsWorkgroup() = default;
    virtual QCoro::Task<app::TerminalTab *> open(ServersServices services, std::vector<HostPtr> hosts) = 0;
};
kit::ExtensionPoint<HostsAsWorkgroup> &hostsAsWorkgroup();

// Groups that a cloud account fills: connecting one, refreshing or editing its group, and the
// refresh of stale ones started without waiting.
class CloudAccounts {
public:
    virtual ~CloudAccounts() = default;
    virtual QCoro::Task<void> connect(QWidget *context, ServersServices services, QString providerId,
                                      std::optional<QString> groupId, std::optional<QString> vaultId) = 0;
    virtual QCoro::Task<void> refreshGroup(QWidget *context, ServersServices services, GroupPtr group) = 0;
    virtual QCoro::Task<void> editAccount(QWidget *context, ServersServices services, GroupPtr group) = 0;
    virtual void refreshStale(ServersServices services) = 0;
};
kit::ExtensionPoint<CloudAccounts> &cloudAccounts();

// Pushes the team's page over the context: from the forms' and the servers page's sharing, and
// the vault sheet's and the account's vaults' team line while no team vault is listed.
class TeamPage {
public:
    virtual ~TeamPage() = default;
    virtual void open(QWidget *context, app::OpenVault &vault) = 0;
};
kit::ExtensionPoint<TeamPage> &teamPage();

// After an import that added servers: the sign-ins they repeat, offered to be saved once.
class RepeatedLogins {
public:
    virtual ~RepeatedLogins() = default;
    virtual QCoro::Task<void> offer(QWidget *context, app::OpenVault &vault, std::optional<QString> vaultId) = 0;
};
kit::ExtensionPoint<RepeatedLogins> &repeatedLogins();

// Whether sharing an item leads anywhere: a move when the user has a shared vault, else the
// team's page where one is set up (as forms::FormMore::shareWithTeam chooses).
bool sharingReachable(const vault::AppData &data);

} // namespace mobile::hosts
