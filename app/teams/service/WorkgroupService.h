#pragma once

// The workgroups of the open vault: a part of the vault (made with the controller by the join)
// that opens hosts together in grids of panes or in tiled windows, reopens
// saved workgroups with their detached windows, turns a tab into a workgroup, adds a server to a
// tab, takes a snapshot of a workgroup's tabs across the windows, saves it into the vault and
// tells whether the tabs differ from what was last saved or opened. Both shells use it: the
// desktop's questions around these operations are WorkgroupActions, the pages are WorkgroupsPage
// and the phone's. Tabs open in windows of their own through the controller's extra windows,
// which only the desktop has.

#include "app/sessions/TabGroups.h"
#include "app/sessions/Tabs.h"
#include "data/vault/SavedWindow.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>
#include <utility>
#include <vector>

namespace app {
class AppController;
class ExtraWindows;
class LockState;
class OpenVault;
class SessionTabs;
class TabLayouts;
} // namespace app
namespace vault {
class AppData;
class Workgroup;
} // namespace vault

namespace teams {

class WorkgroupService;

// One workgroup open in this run: its tabs, the typing-to-all scope they share, the saved item
// it came from or was last saved to, and the saved form it was opened or saved with.
class OpenWorkgroup final {
public:
    explicit OpenWorkgroup(WorkgroupService &service) : service(service) { }
    OpenWorkgroup(const OpenWorkgroup &) = delete;
    OpenWorkgroup &operator=(const OpenWorkgroup &) = delete;

    WorkgroupService &service;
    std::shared_ptr<vault::Workgroup> saved;
    std::vector<std::weak_ptr<app::TerminalTab>> tabs;
    // Its tabs point here: they type under it and are shown under its label.
    app::WorkgroupScope broadcast;
    QString baseline;
    bool touched = false;

    const QString &label() const { return broadcast.label; }
    void setLabel(QString label) { broadcast.label = std::move(label); }
    // The tabs still open, in the order in which they joined.
    std::vector<std::shared_ptr<app::TerminalTab>> liveTabs() const;
    bool holds(const app::TerminalTab *tab) const;
    void layoutTouched();
    void tabClosed(app::TerminalTab &tab);
};

class WorkgroupService final : public app::TabGroups {
    Q_OBJECT

public:
    using HostList = std::vector<std::shared_ptr<vault::Host>>;
    using Open = std::shared_ptr<OpenWorkgroup>;
    static constexpr int panesATab = 16;

    explicit WorkgroupService(app::AppController &controller);
    ~WorkgroupService() override;
    // The controller's service, made as a part of its vault the first time.
    static WorkgroupService &madeFor(app::AppController &controller);
    // The service of the open vault behind these services (its part), none when workgroups are
    // not joined.
    static WorkgroupService *of(app::SessionTabs &tabs);
    static WorkgroupService *of(app::OpenVault &vault);
    // Set once quitting was agreed to, so that the root's own question does not ask again; read
    // once.
    bool takeQuitAgreed() { return std::exchange(_quitAgreed, false); }
    void setQuitAgreed() { _quitAgreed = true; }

    // What the actions and pages work with.
    app::SessionTabs &tabs() const;
    app::TabLayouts &layouts() const;
    app::OpenVault &vault() const;
    app::LockState &lock() const;
    vault::AppData &data() const;
    const QString &language() const;
    // The detached windows, none without support for several windows.
    app::ExtraWindows *windows() const;

    const std::vector<Open> &open() const { return _open; }
    // The open workgroup a tab belongs to, or none.
    OpenWorkgroup *of(const app::TerminalTab &tab) const;
    Open shared(const OpenWorkgroup *workgroup) const;

    QCoro::Task<Open> openHosts(HostList hosts);
    QCoro::Task<Open> openHostsInWindows(HostList hosts);
    QCoro::Task<Open> reopen(std::shared_ptr<vault::Workgroup> workgroup);
    Open openOf(const vault::Workgroup &workgroup) const;
    Open adopt(app::TerminalTab &tab);
    void addServer(app::TerminalTab &tab, std::shared_ptr<vault::Host> host);
    QCoro::Task<std::vector<vault::SavedWindow>> snapshot(Open workgroup);
    QCoro::Task<std::shared_ptr<vault::Workgroup>> save(Open workgroup, QString label);
    QCoro::Task<bool> isDirty(Open workgroup);

    // A tab's saved form: its panes with hosts as host ids; none when no pane has a host.
    std::optional<vault::SavedTab> savedTabOf(app::TerminalTab &tab) const;

    // TabGroups
    void layoutTouched(app::TerminalTab &tab) override;
    void tabClosed(app::TerminalTab &tab) override;

    // Lets every listener of the controller know.
    void notify();

Q_SIGNALS:
    void changed();

private:
    Open create(QString label = {}, std::shared_ptr<vault::Workgroup> saved = nullptr);
    std::shared_ptr<app::TerminalTab> makeTab(OpenWorkgroup &workgroup, app::PaneTree layout,
                                              std::vector<std::shared_ptr<app::TerminalPane>> panes,
                                              const QString &title);
    // Tabs that took the workgroup's scope from one of its tabs (a tab taken apart, a pane taken
    // out into a window) belong to it too.
    void gather(OpenWorkgroup &workgroup) const;
    void drop(OpenWorkgroup *workgroup);

    app::AppController &_controller;
    std::vector<Open> _open;
    bool _quitAgreed = false;
};

} // namespace teams
