#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/workspace/TabServices.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTimer;

namespace app {
class OpenVault;
class Openers;
class SessionTabs;
class TabLayouts;
class TerminalTab;
} // namespace app

namespace workspace {

class ScopeGlyph;
class SessionTab;
class TabIconButton;

// What areas built beside the tab strips lend them: each part is absent while no join fills its
// point (the vault menu's button is disabled then).

// The agents entry after Files, which hides itself while there is nothing to show, and the mark
// of an AI coding agent running in a tab, after its title, which takes no space while there is
// none; `selected` tells whether the tab is the selected one (the mark's ring follows the tab's
// surface). The agents area's.
class TabBarAgents {
public:
    virtual ~TabBarAgents() = default;
    virtual QWidget *entry(app::Uses<app::SessionTabs, app::Openers> services) = 0;
    virtual QWidget *mark(app::SessionTabs &tabs, std::weak_ptr<app::TerminalTab> tab, std::function<bool()> selected,
                          QWidget *parent) = 0;
};
kit::ExtensionPoint<TabBarAgents> &tabBarAgents();

// The mark of a shared terminal in a tab, after its title; it takes no space while none of the
// tab's sessions is shared (the sharing area's).
class TabShareMark {
public:
    virtual ~TabShareMark() = default;
    virtual QWidget *mark(app::SessionTabs &tabs, std::weak_ptr<app::TerminalTab> tab, QWidget *parent) = 0;
};
kit::ExtensionPoint<TabShareMark> &tabShareMark();

// The tile buttons at the right end of the main strip (shown from the second tab on, or while
// tiled; the workspace's).
class TileButtons {
public:
    virtual ~TileButtons() = default;
    virtual QWidget *make(app::Uses<app::SessionTabs, app::TabLayouts> services) = 0;
};
kit::ExtensionPoint<TileButtons> &tileButtons();

// The vault switcher's menu under its button, and the shown vault scope, its icon and label
// (every vault while unfilled; the vaults area's).
class TabBarVaults {
public:
    virtual ~TabBarVaults() = default;
    virtual void showMenu(QWidget *anchor, TabServices services) = 0;
    virtual std::pair<char32_t, QString> scope(app::OpenVault &vault) = 0;
};
kit::ExtensionPoint<TabBarVaults> &tabBarVaults();

// The tab's open workgroup when it was never saved or changed since: whether it was saved once,
// and what saves it (asking for a name when it has none). None for other tabs (the workgroups
// area's).
struct WorkgroupSave {
    bool savedBefore = false;
    std::function<void(QWidget *context)> save;
};
class TabWorkgroupSave {
public:
    virtual ~TabWorkgroupSave() = default;
    virtual std::optional<WorkgroupSave> offer(app::SessionTabs &tabs, app::TerminalTab &tab) = 0;
};
kit::ExtensionPoint<TabWorkgroupSave> &tabWorkgroupSave();

// The controls of the selected tab at the right end of a tab strip: the broadcast indicator
// while typing goes to several panes, and the side-panel button.
class TabBarEnd final : public QWidget {
    Q_OBJECT
public:
    TabBarEnd(app::Uses<app::SessionTabs, app::TabLayouts> services, QWidget *parent = nullptr);
    void setTab(std::shared_ptr<app::TerminalTab> tab);
    void refresh();
    QWidget *broadcast() const { return _broadcast; }
    // The workgroup's save button and its text ("Not saved" or "Edited"; empty while hidden).
    QWidget *saveButton() const { return _save; }
    QString saveText() const { return _saveText; }
    TabIconButton *sidePanelButton() const { return _side; }
    // The indicator's text and whether it is drawn in the danger colour.
    QString broadcastText() const { return _broadcastText; }
    bool broadcastDanger() const { return _danger; }

private:
    app::SessionTabs &_tabs;
    app::TabLayouts &_layouts;
    std::weak_ptr<app::TerminalTab> _tab;
    QWidget *_broadcast;
    QWidget *_save;
    TabIconButton *_side;
    QString _broadcastText;
    QString _saveText;
    bool _danger = false;
};

// The strip across the top of the main window: room for the window's buttons, the vault
// switcher, Files, the agents entry, one session tab per tab of the main window, the new-tab
// button, the tile buttons and the selected tab's controls. Its empty part drags and zooms the
// window and opens a small menu; it answers which slot lies under a point for tabs dropped on it.
class SessionTabBar final : public QWidget {
    Q_OBJECT

public:
    explicit SessionTabBar(TabServices services, QWidget *parent = nullptr);
    ~SessionTabBar() override;

    // The slot a dropped tab takes for a point in the window's coordinates; none outside the bar
    // grown by 8 or before it is laid out.
    std::optional<int> slotAt(QPointF windowPoint) const;
    std::optional<int> slotAtGlobal(QPoint global) const;
    // The width offered to every tab of n in a list that may take `room`.
    static int offeredWidth(int room, int n);

    SessionTab *tabView(const app::TerminalTab *tab) const;
    QScrollArea *sessionList() const { return _scroll; }
    int offered() const { return _offered; }
    void rebuild();
    // The vault switcher's icon and label for the present scope; answers whether they changed.
    bool showScope();
    // A tab took another width by itself (its state changed what it shows): the list's room
    // follows at once, so no tab is cut at the list's edge until the next layout.
    void tabResized();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void layoutTabs();
    void keepInView();
    void registerSlots();
    void dragOver(SessionTab *dragged, QPoint global);
    void dragDone();
    void roomMenu(QPoint global);

    TabServices _services;
    app::SessionTabs &_tabs;
    app::TabLayouts &_layouts;
    QHBoxLayout *_row;
    QWidget *_vault;
    QLabel *_vaultLabel;
    ScopeGlyph *_vaultIcon;
    TabIconButton *_vaultMenu;
    QWidget *_files;
    QWidget *_agents = nullptr;
    QWidget *_separator;
    QScrollArea *_scroll;
    QWidget *_list;
    QHBoxLayout *_listRow;
    QWidget *_newTab;
    QWidget *_tilesGap;
    QWidget *_tiles = nullptr;
    QWidget *_endGap;
    TabBarEnd *_end;
    QWidget *_mark;
    QHash<const app::TerminalTab *, QPointer<SessionTab>> _views;
    int _seenSelection = -99;
    int _offered = 220;
    bool _registered = false;
    bool _layingOut = false;
    std::optional<QPoint> _roomPress;
    bool _roomDragged = false;
    QPointer<SessionTab> _hoverTarget;
    QTimer *_hoverTimer;
};

} // namespace workspace
