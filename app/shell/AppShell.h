#pragma once

#include "app/sessions/Tabs.h"
#include "app/shell/ShellSeams.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QStackedWidget;
class QVBoxLayout;

namespace app {
class OpenVault;
class TabRestore;
} // namespace app
namespace channels {
class BinaryMessenger;
}
namespace kit {
class SidePanel;
}

namespace shell {

class DesktopAppearance;
class ShellKeys;
class ShellRail;

// The views other areas give the shell. Unset, the shell shows a page telling that the part of
// the app is not available yet, and a tab shows its panes' terminals.
struct FrameViews {
    // The window's menu bar, above everything else; `shell` is the shell it serves.
    std::function<QWidget *(ShellServices, QWidget *shell)> menuBar;
    std::function<QWidget *(ShellServices)> tabBar;
    std::function<QWidget *(ShellServices, app::VaultSection)> sectionPage;
    std::function<QWidget *(ShellServices)> filesPage;
    std::function<QWidget *(ShellServices)> newTabPage;
    std::function<QWidget *(ShellServices)> agentsPage;
    std::function<QWidget *(ShellServices, app::TerminalTab &)> tabView;
    // The stack the pages and tab views go into (the workspace's deck with its tile view).
    std::function<QStackedWidget *(ShellServices)> deck;
    // What stands around the main area (the rail beside the deck): a notice over it, say.
    std::function<QWidget *(ShellServices, QWidget *main)> mainWrap;
    // A stored terminal theme that is none of the built-in ones: one of the user's themes, to be
    // applied once it exists.
    std::function<void(ShellServices, const QString &name)> wantTheme;
};
FrameViews &frameViews();

// The desktop shell: fills the main window while a vault is open. From top to bottom the tab
// bar, then the rail (only while a vault section is in front) beside the deck, which brings the
// tabs' active page or tab to the front: deck index 0 the vault section, 1 files, 2 the
// new-tab page, 3 the agents page (these three built when first shown), 4 and on the main window's tabs. It owns the open vault's
// desktop hooks: the app-wide keys, the sync notices, the terminal look kept across launches and
// the tab snapshot; they end with it.
class AppShell final : public QWidget {
    Q_OBJECT

public:
    explicit AppShell(ShellServices services, QWidget *parent = nullptr);
    ~AppShell() override;

    const ShellServices &services() const { return _services; }
    // The tab snapshot of the device, kept from the first showing on and offered at launch;
    // the shell owns it. Without one the shell restores and keeps no tabs.
    void keepTabs(app::TabRestore *restore);
    ShellKeys &keys() const { return *_keys; }
    ShellRail *rail() const { return _rail; }
    kit::SidePanel *sidePanel() const { return _panel; }
    DesktopAppearance *appearance() const { return _appearance.get(); }
    // The deck's page in front and its index (see above).
    QWidget *front() const;
    int deckIndex() const;
    static int deckIndexOf(int active);

    // Answers the host's calls on the window channel: "networkChanged" has the openers probe
    // their connections; every other method is answered with nothing.
    void answerWindowCalls(channels::BinaryMessenger *messenger);

    // Start-up steps that wait: device settings, the terminal look, then the tabs of last time.
    QCoro::Task<void> loadDevicePrefs();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    QWidget *viewOf(app::TerminalTab &tab);
    QWidget *pageFor(int deckIndex);
    void signInNotice();
    void enrolNotice();
    void startedOverNotice();
    QCoro::Task<void> askToSignIn();
    QCoro::Task<void> restoreTabs();

    ShellServices _services;
    app::SessionTabs &_tabs;
    app::OpenVault &_vault;
    ShellKeys *_keys;
    ShellRail *_rail;
    kit::SidePanel *_panel;
    QStackedWidget *_deck;
    QWidget *_pages[4] = {}; // none until the page is first shown
    std::optional<app::VaultSection> _sectionShown;
    QHash<const app::TerminalTab *, QPointer<QWidget>> _tabViews;
    QHash<const app::TerminalTab *, QString> _tabViewKeys;
    std::unique_ptr<DesktopAppearance> _appearance;
    QPointer<app::TabRestore> _restore;
    QList<QMetaObject::Connection> _syncListeners;
    bool _started = false;
    bool _noticeOpen = false;
    bool _startedOverShown = false;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace shell
