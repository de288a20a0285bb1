#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/Uses.h"
#include "app/workspace/views/PaneCurtain.h"

#include <QColor>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace app {
class KeptSessions;
class OpenVault;
class Openers;
class PasswordHintCard;
class SessionTabs;
class TabLayouts;
class TerminalLook;
class ToolConnections;
} // namespace app
namespace terminal {
class ConnectCurtain;
class TerminalView;
} // namespace terminal

namespace workspace {

class PaneGrid;
class PaneNotices;
class SearchBar;

// The open vault's services a tab view and what it shows work with: the tabs (a tab's state, the
// language), their layouts, the saved hosts, the openers, the terminal look (the background),
// kept sessions (the panes' notices) and the tool connections (the side panel's pages).
using TabViewServices = app::Uses<app::SessionTabs, app::TabLayouts, app::OpenVault, app::Openers, app::TerminalLook,
                                  app::KeptSessions, app::ToolConnections>;

// What the tab view shows of areas built beside it: each part is left out while no join fills
// its point.

// The tab's side panel (made once, then kept hidden while closed) and the closed banner at the
// bottom of a pane whose session ended (the workspace's).
class TabPanels {
public:
    virtual ~TabPanels() = default;
    virtual QWidget *sidePanel(TabViewServices services, app::TerminalTab &tab) = 0;
    virtual QWidget *closedBanner(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane) = 0;
};
kit::ExtensionPoint<TabPanels> &tabPanels();

// The connect area's views of a pane: the curtain with its connect view, which replaces the
// plain curtain and the connect screen below, and the bar with the server's message before
// login, which follows the session and shows or hides itself (a plain bar of the tab view while
// unfilled).
class PaneConnectViews {
public:
    virtual ~PaneConnectViews() = default;
    virtual PaneCurtain *curtain(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane) = 0;
    virtual QWidget *serverBanner(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane) = 0;
};
kit::ExtensionPoint<PaneConnectViews> &paneConnectViews();

// The connect screen under the plain curtain of a pane whose connection failed.
class FailedConnectScreen {
public:
    virtual ~FailedConnectScreen() = default;
    virtual QWidget *screen(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane) = 0;
};
kit::ExtensionPoint<FailedConnectScreen> &failedConnectScreen();

// A click on a prompt mark (screen row) of the pane's terminal at a screen point.
class PromptMarks {
public:
    virtual ~PromptMarks() = default;
    virtual void clicked(QWidget *context, TabViewServices services, app::TerminalPane &pane, int row,
                         QPoint global) = 0;
};
kit::ExtensionPoint<PromptMarks> &promptMarks();

// A click on a covered value, and teaching the sensitive-value rule for a selection (the
// terminal menu's entry; the sensitive-values area's).
class CoveredValues {
public:
    virtual ~CoveredValues() = default;
    virtual void show(QWidget *context, app::TerminalPane &pane, int column, int row, QPoint global) = 0;
    virtual void teachRule(QWidget *context, app::TerminalPane &pane) = 0;
};
kit::ExtensionPoint<CoveredValues> &coveredValues();

// The command assistant: its question (the terminal menu's entry), and the suggestion popup over
// a pane's terminal, which takes the terminal's keys first (the agents area's).
class PaneAssistant {
public:
    virtual ~PaneAssistant() = default;
    virtual void ask(QWidget *context, TabViewServices services) = 0;
    virtual QWidget *suggestions(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane,
                                 terminal::TerminalView &view) = 0;
};
kit::ExtensionPoint<PaneAssistant> &paneAssistant();

// The strip over a shared pane's terminal; it follows the share and hides itself (the layer over
// the terminal is app::sharedPaneOverlay(); the sharing area's).
class PaneShareBar {
public:
    virtual ~PaneShareBar() = default;
    virtual QWidget *bar(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane) = 0;
};
kit::ExtensionPoint<PaneShareBar> &paneShareBar();

// Local files dragged over the panes (the files area's): the pane they are over now, followed by
// `follow`, which calls back in its context on each change, and the folder they would go to.
class PaneDropHover {
public:
    virtual ~PaneDropHover() = default;
    virtual const app::TerminalPane *hovered() const = 0;
    virtual void follow(QObject *context, std::function<void()> changed) = 0;
    virtual QString uploadFolder() const = 0;
};
kit::ExtensionPoint<PaneDropHover> &paneDropHover();

// The entries of the terminal's context menu for a selection and the command-assist setting, as
// (value, key) pairs in menu order; dividers are "-".
std::vector<std::pair<QString, QString>> terminalMenuEntries(const QString &selection, bool commandAssist);

// One pane: its terminal (with the pane's focus and a click that makes it the tab's focused
// pane), and over it the password hint, the drop hint, the notices, the connection curtain and
// the closed banner, each as the session's state asks. It follows the session and the tabs.
class PaneView final : public QWidget {
    Q_OBJECT

public:
    PaneView(TabViewServices services, app::TerminalTab &tab, app::TerminalPane &pane, QWidget *parent = nullptr);
    terminal::TerminalView *terminal() const { return _terminal; }
    app::TerminalPane *pane() const { return _pane; }
    // Whether the curtain covers the terminal now.
    bool curtainShown() const;
    // Opens the terminal's context menu at a screen point; completes once the choice has run.
    QCoro::Task<void> openMenu(QPoint global);
    // Follows the session's state.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    TabViewServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    app::TerminalPane *_pane;
    terminal::TerminalView *_terminal;
    terminal::ConnectCurtain *_curtain = nullptr;
    PaneCurtain *_paneCurtain = nullptr;
    QPointer<QWidget> _connectScreen;
    QPointer<QWidget> _banner;
    QWidget *_dropHint = nullptr;
    QWidget *_suggestions = nullptr;
    QWidget *_serverBanner = nullptr;
    QWidget *_shareBar = nullptr;
    QWidget *_shareOverlay = nullptr;
    PaneNotices *_notices = nullptr;
    app::PasswordHintCard *_hint = nullptr;
    bool _connected = false; // the session has been connected since this view was made
};

// The content of one terminal tab: its side panel when open, the search bar when the tab's
// search flag is on, and the pane grid, on the terminal theme's background. It rebuilds on a
// change of the tabs and repaints when the look's background changes.
class TerminalTabView final : public QWidget {
    Q_OBJECT

public:
    TerminalTabView(TabViewServices services, app::TerminalTab &tab, QWidget *parent = nullptr);
    app::TerminalTab &tab() const { return *_tab; }
    PaneGrid *grid() const { return _grid; }
    SearchBar *searchBar() const;
    QWidget *sidePanel() const { return _side; }
    PaneView *paneViewOf(const app::TerminalPane *pane) const;
    void rebuild();

protected:
    void paintEvent(QPaintEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor background() const;
    void lookChanged();

    TabViewServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    PaneGrid *_grid;
    QWidget *_area;
    QPointer<SearchBar> _search;
    QPointer<QWidget> _side;
    int _sideRound = -1;
    QColor _painted; // the background last painted
};

} // namespace workspace
