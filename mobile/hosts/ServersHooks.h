#pragma once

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
class Host;
class HostGroup;
} // namespace vault

namespace mobile::hosts {

// The vault chosen for new items; vaultId none is the personal vault.
struct VaultChoice {
    std::optional<QString> vaultId;
};

// The screens of other subsystems that the servers page opens. Each one that is not set shows
// the kit's "not available yet" page in the page's navigator (or does nothing where a Part says
// so), so nothing pretends to work. The composition root sets them as the screens arrive.
struct ServersHooks {
    using Context = QWidget *;
    // The open vault's services the servers page works with and hands to the forms and to the
    // screens other areas lend it (the controller converts to it).
    using Services = app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::ServerWatch, app::TerminalLook,
                               app::KeptSessions, app::ToolConnections>;
    using HostPtr = std::shared_ptr<vault::Host>;
    using GroupPtr = std::shared_ptr<vault::HostGroup>;

    // The phone host and group forms.
    std::function<void(Context, Services, HostPtr host, std::optional<QString> groupId)> showServerForm;
    std::function<void(Context, Services, GroupPtr group, std::optional<QString> vaultId)> showGroupForm;
    // Shows the tab and pushes the phone terminal page (the default only shows the tab).
    std::function<void(Context, app::SessionTabs &, app::TerminalTab *tab)> openTerminal;
    // The phone's files of a host (what the file screens use of the open vault).
    std::function<void(Context, app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::ToolConnections>,
                       HostPtr host, QString backLabel)>
        openFiles;
    std::function<void(Context, Services, HostPtr host, QString backLabel)> openContainers;
    std::function<QCoro::Task<void>(Context, Services, std::vector<HostPtr> hosts)> runOnHosts;
    std::function<QCoro::Task<void>(Context, Services, QStringList hostIds, QStringList groupIds)> sendCopy;
    // The row at the top of the servers list while copies sent to the user wait; none: no row.
    std::function<QWidget *(Context, Services)> waitingRow;
    std::function<void(Context, Services, QStringList hostIds, QStringList groupIds, std::optional<QString> vaultId)>
        transfer;
    // Opens the hosts as a workgroup; gives its first tab, or none.
    std::function<QCoro::Task<app::TerminalTab *>(Services, std::vector<HostPtr> hosts)> openWorkgroup;
    std::function<QCoro::Task<void>(Context, Services, QString providerId, std::optional<QString> groupId,
                                    std::optional<QString> vaultId)>
        connectCloud;
    std::function<QCoro::Task<void>(Context, Services, GroupPtr group)> refreshCloudGroup;
    std::function<QCoro::Task<void>(Context, Services, GroupPtr group)> editCloudAccount;
    // Starts, without waiting, the refresh of stale cloud groups.
    std::function<void(Services)> refreshCloudAccounts;
    std::function<void(Context, Services)> openTeamPage;
    std::function<QCoro::Task<void>(Context, app::OpenVault &, std::optional<QString> vaultId)> repeatedLogins;
    // The file choice of imports: a path, or none when the user cancels (default: the system's
    // file dialog).
    std::function<QCoro::Task<std::optional<QString>>(Context, QString title)> pickFile;

    static ServersHooks &instance();
};

// The page of a part that is not available yet, pushed over the context's navigator.
void showUnavailable(QWidget *context, const QString &title, const QString &language);

} // namespace mobile::hosts
