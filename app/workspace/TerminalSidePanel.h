#pragma once

#include "app/kit/AnyIcon.h"
#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Uses.h"
#include "app/workspace/views/SidePages.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

class QHBoxLayout;
class QVBoxLayout;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class TabLayouts;
class TerminalLook;
class TerminalPane;
class TerminalTab;
class ToolConnections;
} // namespace app

namespace workspace {

// The open vault's services the panel and its pages work with: the tabs (the focused pane, the
// language), the saved hosts and their layouts, the openers, the terminal look (the appearance
// page) and the tool connections (the server's files).
using SidePanelServices =
    app::Uses<app::SessionTabs, app::OpenVault, app::TabLayouts, app::Openers, app::TerminalLook, app::ToolConnections>;

// A page another area of the app gives the desktop panel, for the tab's focused pane: server
// statistics (the stats area's), the typed-command history (the connection history's), the
// server's files (the files area's) and its containers (the containers area's). While a point is
// unfilled its page is left out of the panel's page row.
class SidePanelPage {
public:
    virtual ~SidePanelPage() = default;
    virtual QWidget *make(SidePanelServices services, app::TerminalTab &tab, app::TerminalPane &pane) = 0;
};
kit::ExtensionPoint<SidePanelPage> &serverStatsSidePage();
kit::ExtensionPoint<SidePanelPage> &historySidePage();
kit::ExtensionPoint<SidePanelPage> &filesSidePage();
kit::ExtensionPoint<SidePanelPage> &containersSidePage();

// The pages the desktop panel shows for a focused pane: those of sidePages() but the lent ones
// whose point is unfilled; and the page it shows for a stored choice (the saved commands in place
// of one it leaves out; the stored choice is kept).
std::vector<SidePageEntry> desktopSidePages(const QString &language, bool ssh);
int desktopSidePage(int stored, bool ssh);

// One tab of the panel's page row: the icon, and the label when selected; a tooltip otherwise.
class SidePageTab final : public QWidget {
    Q_OBJECT

public:
    SidePageTab(const SidePageEntry &entry, bool selected, std::function<void()> onTap, QWidget *parent = nullptr);
    bool selected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool _selected;
    bool _hovered = false;
    std::function<void()> _onTap;
};

// The panel beside one desktop tab's terminals: a row of page tabs over the page chosen for the
// tab's focused pane. The chosen page lives on the tab (it survives closing the panel and moving
// the focus); a page that belongs to one pane or host is made afresh when the focus moves to
// another, so it never shows another pane's data. The tab view places it and removes it with
// the tab; it rebuilds when the tabs tell of a change.
class TerminalSidePanel final : public QWidget {
    Q_OBJECT

public:
    static constexpr int panelWidth = 320;

    TerminalSidePanel(SidePanelServices services, app::TerminalTab &tab, QWidget *parent = nullptr);

    int page() const { return _shownPage; }
    QWidget *body() const { return _body; }
    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makePage(int number, app::TerminalPane &pane);
    bool tabAlive() const;

    SidePanelServices _services;
    app::SessionTabs &_openTabs;
    app::TerminalTab &_tab;
    QHBoxLayout *_tabs;
    QVBoxLayout *_column;
    QPointer<QWidget> _body;
    int _shownPage = -1;
    const void *_bodyKey = nullptr;
    QString _tabsShown; // the page row's make: its pages, the selected one and the language
};

} // namespace workspace
