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

// The open vault's side of the vault pages: the hosts-page actions slot, the one pending open
// request and the callbacks that close forms before the app locks. One lives as long as each open
// vault (a child of its lifetime); `of` makes it on first use.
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

    int addCloser(std::function<void()> closer);
    void removeCloser(int id);
    // Runs every registered closer in registration order, on a copy of the set.
    void closeFormsForLock();

Q_SIGNALS:
    void requested();

private:
    explicit PageLink(app::SessionTabs &tabs);
    app::SessionTabs &_tabs;
    std::optional<OpenItem> _request;
    std::vector<std::pair<int, std::function<void()>>> _closers;
    int _nextCloser = 1;
};

// The edit session of one host or group that the inspector shows. The host and group forms
// bring the real one; until then the page opens this base, which changes nothing and so is never
// dirty.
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

// Views and operations other areas give the hosts page. Unset, the page uses its own list view,
// leaves the entries out or says the feature is not available yet.
struct PageHooks {
    // The tiles view of the current arrangement; the page's list view stands in while unset.
    std::function<QWidget *(QWidget *page)> tilesView;
    // The list options menu button of the header bar.
    std::function<QWidget *(app::OpenVault &, const std::vector<int> &groupings)> listOptionsMenu;
    // The add split button's menu (new group, imports, cloud accounts) under the arrow.
    std::function<void(QWidget *page, QWidget *arrow)> addMenu;
    // Imports for the page actions and the empty state: "ssh", "csv" or "putty".
    std::function<void(QWidget *page, const QString &kind)> import;
    // The vault a new server goes to when the shown group does not settle it: asked only with
    // more than one writable vault and a scope that does not settle it; none when cancelled (an
    // empty optional inside is the personal vault). Unset: the scope's vault without asking.
    std::function<QCoro::Task<std::optional<std::optional<QString>>>(QWidget *page, app::OpenVault &, QString title)>
        newServerVault;
    std::function<void(QWidget *page, const QString &providerId)> connectCloud;
    // The list's security cell of a host (text and colour); empty while unset.
    std::function<std::optional<std::pair<QString, QColor>>(app::ServerWatch &, const vault::Host &)> securityText;
    // A host's connection mark: 0 none, 1 connected, 2 reconnecting.
    std::function<int(app::SessionTabs &, const vault::Host &)> connectionMark;
    // The editor for an item and the form that shows it in the inspector.
    std::function<std::unique_ptr<ServerEditor>(vault::AppData &, std::shared_ptr<vault::Host>, bool isNew)> hostEditor;
    std::function<std::unique_ptr<ServerEditor>(vault::AppData &, std::shared_ptr<vault::HostGroup>)> groupEditor;
    // The form is a kit::Inspector, or a widget that holds one; the page places it beside the list.
    std::function<QWidget *(PageServices, ServerEditor &, FormActions)> inspectorForm;
    // Item menu features of other areas: entries show only while their hook is set.
    std::function<void(app::Openers &, std::shared_ptr<vault::Host>)> showFiles;
    std::function<void(QWidget *, PageServices, std::vector<std::shared_ptr<vault::Host>>)> runCommand;
    std::function<QCoro::Task<void>(QWidget *, app::Openers &, std::shared_ptr<vault::Host>)> activeSessions;
    std::function<void(QWidget *, PageServices, QStringList hostIds, QStringList groupIds,
                       std::optional<QString> vaultId)>
        share;
    std::function<QCoro::Task<void>(QWidget *, PageServices, QStringList hostIds, QStringList groupIds)> sendCopy;
    std::function<QCoro::Task<void>(PageServices, std::vector<std::shared_ptr<vault::Host>>)> openAsWorkgroup;
    // The notice under the top bar that counts sync conflicts and opens the conflicts dialog.
    std::function<QWidget *(QWidget *page, app::OpenVault &)> conflictsNotice;
    // The banner above the list for people waiting for access or a team invitation to this account.
    std::function<QWidget *(PageServices)> teamBanner;
    // The band above the list while copies sent to the user wait.
    std::function<QWidget *(PageServices)> sendsBanner;
    std::function<QCoro::Task<void>(PageServices, std::vector<std::shared_ptr<vault::Host>>)> openInWindows;
    // Moves the last tab into a window of its own; multiple windows are on while set.
    std::function<QCoro::Task<void>(app::SessionTabs &)> detachLastTab;
    std::function<QCoro::Task<void>(QWidget *, PageServices, std::shared_ptr<vault::HostGroup>)> refreshCloudGroup;
    std::function<QCoro::Task<void>(QWidget *, PageServices, std::shared_ptr<vault::HostGroup>)> cloudSettings;
    std::function<QString(const QString &providerId)> cloudProviderName;
    // Starts, without waiting, the refresh of stale cloud groups; run when the page opens.
    std::function<void(app::OpenVault &)> refreshCloudAccounts;
};
PageHooks &pageHooks();

// The containers of a host, the item menu's "Containers" (shown while a join fills the point).
class ContainersOfHost {
public:
    virtual ~ContainersOfHost() = default;
    virtual QCoro::Task<void> show(QWidget *context, PageServices services, std::shared_ptr<vault::Host> host) = 0;
};
kit::ExtensionPoint<ContainersOfHost> &containersOfHost();

} // namespace hosts
