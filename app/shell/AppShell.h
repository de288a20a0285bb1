#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Tabs.h"
#include "app/shell/seams/ShellSeams.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <utility>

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

// The views other areas give the desktop shell, one point each. Unfilled, the shell shows no menu
// bar, no tab bar and no wrap around its main area, a plain deck, and each tab its panes'
// terminals.

// The window's menu bar, above everything else; `shell` is the shell it serves.
class MenuBarView {
public:
    virtual ~MenuBarView() = default;
    virtual QWidget *make(ShellServices services, QWidget *shell) = 0;
};
kit::ExtensionPoint<MenuBarView> &menuBarView();

// A page of the deck that one area gives: the vault section's (the section in front), files, the
// new-tab page, the agents page.
class SectionView {
public:
    virtual ~SectionView() = default;
    virtual QWidget *page(ShellServices services, app::VaultSection section) = 0;
};
kit::ExtensionPoint<SectionView> &sectionView();
class DeckPage {
public:
    virtual ~DeckPage() = default;
    virtual QWidget *page(ShellServices services) = 0;
};
// A page made by `make(services)`, for a join to provide.
template<class Make> std::unique_ptr<DeckPage> deckPage(Make make)
{
    class Made final : public DeckPage {
    public:
        explicit Made(Make make) : _make(std::move(make)) { }
        QWidget *page(ShellServices services) override { return _make(services); }

    private:
        Make _make;
    };
    return std::make_unique<Made>(std::move(make));
}
kit::ExtensionPoint<DeckPage> &filesPage();
kit::ExtensionPoint<DeckPage> &newTabPage();
kit::ExtensionPoint<DeckPage> &agentsPage();

// The workspace's bar of tabs, and its deck with the view of each tab (a view that follows its
// tab's panes itself).
class TabBarView {
public:
    virtual ~TabBarView() = default;
    virtual QWidget *make(ShellServices services) = 0;
};
kit::ExtensionPoint<TabBarView> &tabBarView();
class TabDeck {
public:
    virtual ~TabDeck() = default;
    virtual QStackedWidget *deck(ShellServices services) = 0;
    virtual QWidget *tabView(ShellServices services, app::TerminalTab &tab) = 0;
};
kit::ExtensionPoint<TabDeck> &tabDeck();

// What stands around the main area (the rail beside the deck): a notice over it, say.
class MainWrap {
public:
    virtual ~MainWrap() = default;
    virtual QWidget *wrap(ShellServices services, QWidget *main) = 0;
};
kit::ExtensionPoint<MainWrap> &mainWrap();
// The vault's notices across the top of the main area, in two layers around what mainWrap puts
// there: `above` over it (a repaired vault, changes not saved), `below` under it and right over
// the main area (items the vault refused).
class MainNotices {
public:
    virtual ~MainNotices() = default;
    virtual QWidget *above(ShellServices services, QWidget *main) = 0;
    virtual QWidget *below(ShellServices services, QWidget *main) = 0;
};
kit::ExtensionPoint<MainNotices> &mainNotices();

// A stored terminal theme that is none of the built-in ones: one of the user's themes, to be
// applied once it exists.
class WantedTheme {
public:
    virtual ~WantedTheme() = default;
    virtual void want(ShellServices services, const QString &name) = 0;
};
kit::ExtensionPoint<WantedTheme> &wantedTheme();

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
