#pragma once

#include <QHash>
#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;
class QTabBar;

namespace app {
class TerminalPane;
class TerminalTab;
} // namespace app

namespace terminal {
class TerminalView;
}

namespace shell {

class DetachedWindow;
class MenuBar;

// The native window of a detached window: its own menu bar, a tab strip of its tabs, and the
// panes of the current tab in their split layout, each a terminal view. While the app is locked
// a cover replaces the terminals (hidden, so they take no keys). Closing it asks the window
// manager's close question.
class DetachedWindowView final : public QWidget {
    Q_OBJECT

public:
    explicit DetachedWindowView(DetachedWindow &window);
    ~DetachedWindowView() override;

    DetachedWindow *detachedWindow() const;
    // Where the window's dialogs open (the page below the menu bar).
    QWidget *page() const { return _page; }
    QTabBar *tabBar() const { return _tabBar; }
    // The workspace's tab strip when it gave one (then the plain tab bar stays hidden).
    QWidget *tabStrip() const { return _strip; }
    MenuBar *menuBar() const { return _menuBar; }
    QWidget *lockCover() const { return _cover; }
    bool showsCover() const;
    terminal::TerminalView *viewOf(const app::TerminalPane *pane) const;
    void focusPane(const app::TerminalPane *pane);
    // Rebuilds what changed since the last build.
    void rebuild();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *paneTree(const void *tree);
    void showTabViews();
    void restyle();

    QPointer<DetachedWindow> _window;
    QString _viewId;
    MenuBar *_menuBar;
    QWidget *_page;
    QTabBar *_tabBar;
    QWidget *_strip = nullptr;
    QStackedWidget *_body;
    QWidget *_content;
    QWidget *_cover;
    QHash<const app::TerminalPane *, QPointer<terminal::TerminalView>> _views;
    // The workspace's tab views when it gives them, one per tab, kept while the tab is here.
    QStackedWidget *_tabDeck = nullptr;
    QHash<const app::TerminalTab *, QPointer<QWidget>> _tabViews;
    QString _tabsShape, _contentShape;
    bool _building = false;
};

} // namespace shell
