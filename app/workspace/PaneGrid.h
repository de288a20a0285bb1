#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/LiveTabs.h"
#include "app/sessions/Tabs.h"
#include "app/sessions/Uses.h"
#include "app/shell/seams/ShellSeams.h"
#include "data/vault/SplitTreeOps.h"
#include "terminal/session/SessionState.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QKeyEvent;
class QAbstractButton;
class QLabel;
class QHBoxLayout;

namespace app {
class OpenVault;
class SessionTabs;
class TabLayouts;
} // namespace app
namespace terminal {
class TerminalView;
}

namespace workspace {

class DropPreview;
class PaneHeader;

// The open vault's services a tab's panes work with: the tabs, their layouts and broadcast, and
// the saved hosts (a pane's environment).
using PaneServices = app::Uses<app::SessionTabs, app::TabLayouts, app::OpenVault>;

// Makes the view of one pane (the tab view gives one that shows its terminal and overlays).
using PaneViewBuilder = std::function<QWidget *(app::TerminalPane &)>;

// What a tab's panes need of the tab's open workgroup (the workgroups area's): its layout was
// changed (dividers, focus mode, moves, merges), whether the tab belongs to one (its panes then
// always show headers), and closing a pane, asking first where the workgroup wants it. Unfilled,
// the panes use the tab's own workgroup scope and the tabs close a pane at once.
class PaneWorkgroups {
public:
    virtual ~PaneWorkgroups() = default;
    virtual void layoutTouched(app::TerminalTab &tab) = 0;
    virtual bool inWorkgroup(const app::TerminalTab &tab) = 0;
    virtual void closePane(QWidget *context, PaneServices services, app::TerminalTab &tab, app::TerminalPane &pane) = 0;
};
kit::ExtensionPoint<PaneWorkgroups> &paneWorkgroups();

// A flex weight for a split share: the share times 100000, rounded, kept within 1..100000.
int flexWeight(double size);
// The tree with the branch at `path` (child indexes from the root) replaced.
app::PaneTree replaceAt(const app::PaneTree &tree, const std::vector<int> &path, const app::PaneTree &branch);
const app::PaneTree *nodeAt(const app::PaneTree &tree, const std::vector<int> &path);

using app::paneAlive;
using app::tabAlive;
using app::tabHolding;

// Marks the tab's layout as changed for its workgroup.
void touchLayout(app::TerminalTab &tab);
// Makes the pane the tab's focused pane, gives its terminal the keyboard and tells the tabs' listeners.
void focusPane(app::SessionTabs &tabs, app::TerminalTab &tab, app::TerminalPane &pane);

// The dot of a pane's attention: nothing for none, else a 7 px circle in the state's colour with
// its text as tooltip.
class StatusDot final : public QWidget {
    Q_OBJECT

public:
    StatusDot(terminal::SessionAttention attention, const QString &language, QWidget *parent = nullptr);
    terminal::SessionAttention attention() const { return _attention; }
    void setAttention(terminal::SessionAttention attention, const QString &language);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    terminal::SessionAttention _attention;
};

// The bar above a pane: its state dot, title and environment, which drags the pane and focuses
// it on a click, then the broadcast toggle and the focus, new-window and close buttons.
class PaneHeader final : public QWidget {
    Q_OBJECT

public:
    PaneHeader(PaneServices services, app::TerminalTab &tab, app::TerminalPane &pane, bool small,
               QWidget *parent = nullptr);
    // Shows the present state of the pane, its session and its tab.
    void refresh();
    app::TerminalPane *pane() const { return _pane; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void make();

    PaneServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    app::TerminalPane *_pane;
    bool _small;
    bool _focused = false;
    QString _shape;
    QHBoxLayout *_row;
    // Made once and changed where they stand: a press on one that a session's change remade
    // lost its release, and the click with it.
    QWidget *_handle = nullptr;
    StatusDot *_dot = nullptr;
    QWidget *_title = nullptr;
    QWidget *_environmentGap = nullptr;
    QLabel *_environment = nullptr;
    QAbstractButton *_broadcast = nullptr;
    QAbstractButton *_zoom = nullptr;
    QAbstractButton *_detach = nullptr;
    QAbstractButton *_close = nullptr;
};

// One pane in the grid: its header (when the grid shows headers) above its view, and the drop
// target for panes and tabs with the preview of where a drop goes.
class PaneCell final : public QWidget {
    Q_OBJECT

public:
    PaneCell(PaneServices services, app::TerminalTab &tab, app::TerminalPane &pane, bool headers, bool small,
             QWidget *view, std::function<void()> dropped, QWidget *parent = nullptr);
    app::TerminalPane *pane() const { return _pane; }
    PaneHeader *header() const { return _header; }
    QWidget *view() const { return _view; }
    // The zone currently previewed, none without a drag over the cell.
    std::optional<vault::DropZone> previewed() const { return _zone; }
    DropPreview *preview() const { return _preview; }

    // Drop handling (see PaneDrop.cpp).
    bool accepts(const app::TerminalPane *pane) const;
    bool accepts(const app::TerminalTab *tab) const;
    std::optional<QPointF> shareAt(QPoint global) const;
    vault::DropZone zoneFor(bool isTab, QPoint global) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void showZone(std::optional<vault::DropZone> zone, const QString &label);

    PaneServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    app::TerminalPane *_pane;
    PaneHeader *_header = nullptr;
    QPointer<QWidget> _view;
    std::function<void()> _dropped;
    std::optional<vault::DropZone> _zone;
    DropPreview *_preview = nullptr;
};

// A branch of the split tree: its children side by side or stacked, with a 5 px divider before
// every child but the first that moves the split when dragged.
class SplitView final : public QWidget {
    Q_OBJECT

public:
    SplitView(app::SessionTabs &tabs, app::TerminalTab &tab, std::vector<int> path, std::vector<QWidget *> children,
              std::function<void()> changed, QWidget *parent = nullptr);
    bool vertical() const { return _vertical; }
    const std::vector<int> &weights() const { return _weights; }
    // Moves divider `index` (1 for the one before the second child) by `delta` pixels.
    void dragDivider(int index, double delta);
    // The space left to the children once the dividers have theirs.
    int available() const;

    static constexpr int dividerSize = 5;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void takeSizes();

    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    std::vector<int> _path;
    std::vector<QWidget *> _children;
    std::vector<QWidget *> _dividers;
    std::vector<int> _weights;
    bool _vertical = false;
    std::function<void()> _changed;
};

// The panes of one tab in their split layout, or in focus mode the focused pane large with the
// others in a 300 px column beside it. Pane views are made once by the builder and kept while
// their pane stays, so a terminal keeps its state when panes move.
class PaneGrid final : public QWidget {
    Q_OBJECT

public:
    PaneGrid(PaneServices services, app::TerminalTab &tab, PaneViewBuilder builder, QWidget *parent = nullptr);

    app::TerminalTab &tab() const { return *_tab; }
    // True with two or more panes, or in an open workgroup.
    bool headers() const;
    PaneCell *cellOf(const app::TerminalPane *pane) const;
    QWidget *viewOf(const app::TerminalPane *pane) const;
    // Builds again now when what the grid shows has changed.
    void rebuild();
    // Asks for a rebuild on the event loop (coalesced).
    void rebuildSoon();

    static constexpr int focusColumnWidth = 300;

private:
    QString shape() const;
    QWidget *node(const app::PaneTree &tree, std::vector<int> path);
    PaneCell *cell(app::TerminalPane &pane, bool small);
    QWidget *paneView(app::TerminalPane &pane);

    PaneServices _services;
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    PaneViewBuilder _builder;
    QHash<const app::TerminalPane *, QPointer<QWidget>> _views;
    QHash<const app::TerminalPane *, int> _viewKeys;
    QHash<const app::TerminalPane *, QPointer<PaneCell>> _cells;
    QPointer<QWidget> _root;
    QString _shape;
    bool _pending = false;
};

// Puts the workspace's pane commands in the command table (once): focus mode on Ctrl+Shift+Return,
// the focus moves on Ctrl+Alt+arrows.
void joinPaneCommands();
// The pane commands of the table for a key press on the tab (the splits, the preset layouts,
// even sizes and the workspace's own). True when one ran.
bool handlePaneKeys(shell::CommandServices services, app::TerminalTab &tab, const QKeyEvent &event);

enum class Direction { up, right, down, left };
// Moves the focus to the nearest pane that way on screen; true when it moved.
bool focusPaneToward(app::SessionTabs &tabs, app::TerminalTab &tab, Direction direction);
// The pane the focus would move to from `from` among rectangles (index into `rects`, none if
// nothing lies that way); rectangles without a value are not on screen.
std::optional<int> paneToward(const QRect &from, const std::vector<std::optional<QRect>> &rects, int self,
                              Direction direction);

} // namespace workspace
