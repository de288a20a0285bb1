#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/Uses.h"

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

// A curtain over a pane while its session connects, given by the connect area: the pane view
// tells it whether it must cover (connecting, or failed with an error that is not a lost
// connection while no reconnection runs); the curtain decides when it shows and leaves.
class PaneCurtain : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;
    virtual void follow(bool active) = 0;
    // Whether it covers the terminal now.
    virtual bool covering() const = 0;
};

// The open vault's services a tab view and what it shows work with: the tabs (a tab's state, the
// language), their layouts, the saved hosts, the openers, the terminal look (the background),
// kept sessions (the panes' notices) and the tool connections (the side panel's pages).
using TabViewServices = app::Uses<app::SessionTabs, app::TabLayouts, app::OpenVault, app::Openers, app::TerminalLook,
                                  app::KeptSessions, app::ToolConnections>;

// What the tab view shows of areas built beside it; unset, that part is left out.
struct TabViewHooks {
    // The tab's side panel (made once, then kept hidden while closed).
    std::function<QWidget *(TabViewServices, app::TerminalTab &)> sidePanel;
    // The closed banner at the bottom of a pane whose session ended.
    std::function<QWidget *(TabViewServices, app::TerminalTab &, app::TerminalPane &)> closedBanner;
    // The connect curtain with its connect view over a pane; when set, it replaces the plain
    // curtain and the connect screen below.
    std::function<PaneCurtain *(TabViewServices, app::TerminalTab &, app::TerminalPane &)> connectCurtain;
    // The bar with the server's message before login; unset, a plain bar of the tab view. It
    // follows the session itself and shows or hides itself.
    std::function<QWidget *(TabViewServices, app::TerminalTab &, app::TerminalPane &)> serverBanner;
    // The strip over a shared pane's terminal; it follows the share and hides itself (the layer
    // over the terminal is app::sharedPaneOverlay()).
    std::function<QWidget *(TabViewServices, app::TerminalTab &, app::TerminalPane &)> shareBar;
    // The connect screen under the curtain of a pane whose connection failed.
    std::function<QWidget *(TabViewServices, app::TerminalTab &, app::TerminalPane &)> connectScreen;
    // A click on a prompt mark (screen row) of the pane's terminal at a screen point.
    std::function<void(QWidget *context, TabViewServices, app::TerminalPane &, int row, QPoint global)> promptMark;
    // A click on a covered value, and teaching the sensitive-value rule for a selection.
    std::function<void(QWidget *context, app::TerminalPane &, int column, int row, QPoint global)> coveredValue;
    std::function<void(QWidget *context, app::TerminalPane &)> hideValue;
    // The suggestion popup over a pane's terminal; it takes the terminal's keys first.
    std::function<QWidget *(TabViewServices, app::TerminalTab &, app::TerminalPane &, terminal::TerminalView &)>
        suggestions;
    // The command assistant's question.
    std::function<void(QWidget *context, TabViewServices)> ask;
    // The pane over which local files are dragged now, and the folder they would go to; a pane
    // view follows the first by `followDropHover`, which calls back in its context on each change.
    std::function<const app::TerminalPane *()> dropHover;
    std::function<void(QObject *context, std::function<void()> changed)> followDropHover;
    std::function<QString()> uploadFolder;
};
TabViewHooks &tabViewHooks();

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
