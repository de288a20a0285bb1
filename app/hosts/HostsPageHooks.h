#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"

#include <QColor>
#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace app {
class OpenVault;
class Openers;
class ServerWatch;
class SessionTabs;
class TerminalLook;
} // namespace app
namespace vault {
class AppData;
class Host;
class HostGroup;
} // namespace vault

namespace hosts {

class HostsPage;

// The open vault's services the hosts page works with and hands to its forms and to the features
// other areas lend it.
using PageServices = app::Uses<app::OpenVault, app::SessionTabs, app::Openers, app::ServerWatch, app::TerminalLook>;

// What other areas reach the hosts page by, held per controller while a page exists.
struct HostsPageActions {
    std::function<void()> newServer;
    std::function<void(std::shared_ptr<vault::Host>)> editServer;
    std::function<void()> importSshConfig;
    std::function<void()> importCsv;
    std::function<void()> importPutty;
    std::function<void(const QString &providerId)> connectCloud;
    std::function<void()> focusSearch;
};

// The cloud providers in their fixed order; connectCloud takes these ids.
const QStringList &cloudProviderIds();

using OpenItem = std::variant<std::shared_ptr<vault::Host>, std::shared_ptr<vault::HostGroup>>;

// The open vault's side of the vault pages: the hosts-page actions slot and the one pending open
// request. One lives as long as each open vault (a child of its lifetime); `of` makes it on first
// use.
class PageLink final : public QObject {
    Q_OBJECT

public:
    static PageLink &of(app::SessionTabs &tabs);

    std::optional<HostsPageActions> actions;
    // Sets the pending request and shows the hosts section; the page takes it.
    void openItem(OpenItem item);
    template<class T> std::shared_ptr<T> take()
    {
        if (!_request) return nullptr;
        if (auto *held = std::get_if<std::shared_ptr<T>>(&*_request)) {
            auto item = *held;
            _request.reset();
            return item;
        }
        return nullptr;
    }
    bool hasRequest() const { return _request.has_value(); }
    // Shows the hosts section and, after the next turn of the event loop, hands the actions to
    // the callback when a page holds them.
    void onServersPage(std::function<void(const HostsPageActions &)> callback);

Q_SIGNALS:
    void requested();

private:
    explicit PageLink(app::SessionTabs &tabs);
    app::SessionTabs &_tabs;
    std::optional<OpenItem> _request;
};

// The edit session of one host or group that the inspector shows. This base changes nothing and
// so is never dirty; the forms area's editors bring the real edit.
class ServerEditor {
public:
    ServerEditor(std::shared_ptr<vault::Host> host, bool isNew);
    explicit ServerEditor(std::shared_ptr<vault::HostGroup> group);
    virtual ~ServerEditor() = default;

    const std::shared_ptr<vault::Host> &host() const { return _host; }
    const std::shared_ptr<vault::HostGroup> &group() const { return _group; }
    bool isNew() const { return _isNew; }
    bool isGroup() const { return bool(_group); }
    QString itemId() const;
    std::optional<QString> vaultId() const;

    // The title in the unsaved-changes question: the item's as the form has it.
    virtual QString name(const QString &language) const;
    virtual bool dirty() const { return false; }
    // Writes the draft; false when it is not valid (the form then shows why).
    virtual bool save(vault::AppData &) { return true; }
    // Writes what auto-save would have written by now.
    virtual void flushAutoSave() { }
    // Takes back the last change of the draft.
    virtual void undo() { }

protected:
    // A first save makes a new item a stored one.
    void setNew(bool isNew) { _isNew = isNew; }

private:
    std::shared_ptr<vault::Host> _host;
    std::shared_ptr<vault::HostGroup> _group;
    bool _isNew = false;
};

// The inspector form's actions.
struct FormActions {
    std::function<void()> close;  // asks about unsaved changes first
    std::function<void()> cancel; // closes without a question
    std::function<void()> removed;
    std::function<void()> audit; // hosts only
};

// The edit state of a host or a group (the forms area's edit library). A group the data does not
// hold yet is a new one.
class ServerEditors {
public:
    virtual ~ServerEditors() = default;
    virtual std::unique_ptr<ServerEditor> host(vault::AppData &data, std::shared_ptr<vault::Host> host, bool isNew) = 0;
    virtual std::unique_ptr<ServerEditor> group(vault::AppData &data, std::shared_ptr<vault::HostGroup> group) = 0;
};
kit::ExtensionPoint<ServerEditors> &serverEditors();

// The form that shows an editor in the inspector (the forms area's desktop forms): a
// kit::Inspector, or a widget that holds one; the page places it beside the list.
class ServerForm {
public:
    virtual ~ServerForm() = default;
    virtual QWidget *inspector(PageServices services, ServerEditor &editor, FormActions actions) = 0;
};
kit::ExtensionPoint<ServerForm> &serverForm();

// The tiles view, the header bar's menus, the imports, the vault of a new server and the list's
// cells (the hosts area's tiles library, which builds on the page).
class PageViews {
public:
    virtual ~PageViews() = default;
    // The tiles view of the current arrangement: `shown`, the view it gave before (or null),
    // brought to it in place, or a new view.
    virtual QWidget *tiles(HostsPage &page, QWidget *shown) = 0;
    // The list options menu button of the header bar.
    virtual QWidget *listOptionsMenu(app::OpenVault &vault, const std::vector<int> &groupings) = 0;
    // The add split button's menu (new group, imports, cloud accounts) under the arrow.
    virtual void addMenu(HostsPage &page, QWidget *arrow) = 0;
    // Imports for the page actions and the empty state: "ssh", "csv" or "putty".
    virtual void import(HostsPage &page, const QString &kind) = 0;
    // The vault a new server goes to when the shown group does not settle it: asked only with more
    // than one writable vault; none when cancelled (an empty optional inside is the personal vault).
    virtual QCoro::Task<std::optional<std::optional<QString>>> newServerVault(QWidget *context, app::OpenVault &vault,
                                                                              QString title) = 0;
    // The list's security cell of a host: its text, colour and whether a click opens the findings.
    struct SecurityCell {
        QString text;
        QColor colour;
        bool opens = false;
    };
    virtual std::optional<SecurityCell> securityText(app::ServerWatch &servers, const vault::Host &host) = 0;
    // The dialog with the findings of a host's audit (nothing while the controller has none).
    virtual void showAudit(QWidget *context, app::ServerWatch &servers, std::shared_ptr<vault::Host> host) = 0;
    // A host's connection mark: 0 none, 1 connected, 2 reconnecting.
    virtual int connectionMark(app::SessionTabs &tabs, const vault::Host &host) = 0;
};
kit::ExtensionPoint<PageViews> &pageViews();

// Cloud accounts as groups of hosts: connecting one from the page, a cloud group's refresh and
// settings in its menu, and the refresh of stale ones as the page opens (the cloud area's).
class CloudAccounts {
public:
    virtual ~CloudAccounts() = default;
    virtual void connect(HostsPage &page, const QString &providerId) = 0;
    virtual QCoro::Task<void> refreshGroup(QWidget *context, PageServices services,
                                           std::shared_ptr<vault::HostGroup> group) = 0;
    virtual QCoro::Task<void> settings(QWidget *context, PageServices services,
                                       std::shared_ptr<vault::HostGroup> group) = 0;
    virtual QString providerName(const QString &providerId) = 0;
    // Starts, without waiting, the refresh of stale cloud groups.
    virtual void refreshStale(app::OpenVault &vault) = 0;
};
kit::ExtensionPoint<CloudAccounts> &cloudAccounts();

// Features of other areas on the page: the entries, buttons and bands of each show only while a
// join fills its point.

// The item menu's "Files" of a host.
class FilesOfHost {
public:
    virtual ~FilesOfHost() = default;
    virtual void show(app::Openers &openers, std::shared_ptr<vault::Host> host) = 0;
};
kit::ExtensionPoint<FilesOfHost> &filesOfHost();

// A host's active sessions, the item menu's and the host form's "Active sessions".
class ActiveSessionsOfHost {
public:
    virtual ~ActiveSessionsOfHost() = default;
    virtual QCoro::Task<void> show(QWidget *context, app::Openers &openers, std::shared_ptr<vault::Host> host) = 0;
};
kit::ExtensionPoint<ActiveSessionsOfHost> &activeSessionsOfHost();

// "Run a command" on chosen hosts (the snippets area's).
class CommandOnHosts {
public:
    virtual ~CommandOnHosts() = default;
    virtual void run(QWidget *context, PageServices services, std::vector<std::shared_ptr<vault::Host>> hosts) = 0;
};
kit::ExtensionPoint<CommandOnHosts> &commandOnHosts();

// Moving or copying hosts and groups to another vault, "Transfer" (the teams area's).
class HostTransfer {
public:
    virtual ~HostTransfer() = default;
    virtual void transfer(QWidget *context, PageServices services, QStringList hostIds, QStringList groupIds,
                          std::optional<QString> vaultId) = 0;
};
kit::ExtensionPoint<HostTransfer> &hostTransfer();

// Copies sent to people: "Send a copy" of hosts and groups, and the band above the list while
// copies sent to the user wait (the sending area's).
class HostSends {
public:
    virtual ~HostSends() = default;
    virtual QCoro::Task<void> sendCopy(QWidget *context, PageServices services, QStringList hostIds,
                                       QStringList groupIds) = 0;
    virtual QWidget *waitingBand(PageServices services) = 0;
};
kit::ExtensionPoint<HostSends> &hostSends();

// Opening hosts together, as a workgroup or in windows of their own (the workgroups area's).
class HostsTogether {
public:
    virtual ~HostsTogether() = default;
    virtual QCoro::Task<void> asWorkgroup(PageServices services, std::vector<std::shared_ptr<vault::Host>> hosts) = 0;
    virtual QCoro::Task<void> inWindows(PageServices services, std::vector<std::shared_ptr<vault::Host>> hosts) = 0;
};
kit::ExtensionPoint<HostsTogether> &hostsTogether();

// The notice under the top bar that counts sync conflicts and opens the conflicts dialog (the
// vaults area's).
class SyncConflictsNotice {
public:
    virtual ~SyncConflictsNotice() = default;
    virtual QWidget *notice(QWidget *page, app::OpenVault &vault) = 0;
};
kit::ExtensionPoint<SyncConflictsNotice> &syncConflictsNotice();

// The banner above the list for people waiting for access or a team invitation to this account
// (the teams area's).
class TeamWaitingBanner {
public:
    virtual ~TeamWaitingBanner() = default;
    virtual QWidget *banner(PageServices services) = 0;
};
kit::ExtensionPoint<TeamWaitingBanner> &teamWaitingBanner();

// Moves the last tab into a window of its own: the menu's "Open in new window", and multiple
// windows are on while filled (the workspace's).
class LastTabWindow {
public:
    virtual ~LastTabWindow() = default;
    virtual QCoro::Task<void> detach(app::SessionTabs &tabs) = 0;
};
kit::ExtensionPoint<LastTabWindow> &lastTabWindow();

// The containers of a host, the item menu's "Containers" (shown while a join fills the point).
class ContainersOfHost {
public:
    virtual ~ContainersOfHost() = default;
    virtual QCoro::Task<void> show(QWidget *context, PageServices services, std::shared_ptr<vault::Host> host) = 0;
};
kit::ExtensionPoint<ContainersOfHost> &containersOfHost();

} // namespace hosts
