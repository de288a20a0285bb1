#pragma once

#include "app/kit/ExtensionPoint.h"
#include "app/sessions/Guarded.h"
#include "app/sessions/Tabs.h"
#include "data/vault/SavedWindow.h"
#include "data/vault/SplitTreeOps.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QMimeData;

namespace app {
class SessionTabs;
}

namespace workspace {

// What a drag carries: a pane or a tab of this process, named by address and looked up among
// the open vault's tabs before use (never dereferenced unchecked).
extern const QString paneMime;
extern const QString tabMime;
QMimeData *dragData(const app::TerminalPane *pane);
QMimeData *dragData(const app::TerminalTab *tab);
app::TerminalPane *draggedPane(const app::SessionTabs &tabs, const QMimeData *data);
app::TerminalTab *draggedTab(const app::SessionTabs &tabs, const QMimeData *data);

// The zone of a drop point given as fractions of a pane: the middle square (open on all
// sides) swaps panes, a tab never gets it; elsewhere the nearest side.
vault::DropZone zoneAt(bool isTab, std::optional<QPointF> share);
QString zoneName(vault::DropZone zone);

// The wash over a pane cell while something is dragged over it, and the box of where it goes
// with a chip naming it.
class DropPreview final : public QWidget {
    Q_OBJECT

public:
    explicit DropPreview(QWidget *parent = nullptr);
    void show(vault::DropZone zone, const QString &label);
    std::optional<vault::DropZone> zone() const { return _zone; }
    const QString &label() const { return _label; }
    // The box's place for a zone inside a cell of this size.
    static QRect boxFor(vault::DropZone zone, QSize size);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    std::optional<vault::DropZone> _zone;
    QString _label;
    QWidget *_box;
};

// What a drag of a pane or a tab does when no target takes it.
struct DragOutside {
    // Drop outside the view at a window frame (screen point and the new window's size).
    std::function<void(vault::SavedFrame)> dropOutside;
    // A position inside the view that still counts as outside (no tab-bar slot under it).
    std::function<bool(QPoint)> outsideTest;
    // A drop inside the view that no target took.
    std::function<void(QPoint)> dropInside;
};
// Ends a drag that no target took at `p` in `view`'s coordinates.
void dragEnded(QWidget *view, QPoint p, const DragOutside &outside);
// The frame of a new window dropped at `p` in `view`: the window's content frame moved by p,
// 900 × 560.
vault::SavedFrame dropFrameAt(QWidget *view, QPoint p);
// The frame of that window asked of the host (none when it cannot tell: nothing is dropped), the
// workgroups area's; unfilled, dropFrameAt gives it.
class DropFrames {
public:
    virtual ~DropFrames() = default;
    virtual QCoro::Task<std::optional<vault::SavedFrame>> frameAt(QWidget *view, QPoint p) = 0;
};
kit::ExtensionPoint<DropFrames> &dropFrames();

// Drags a pane by its header: the card with its title follows the pointer, the source stays at
// 45 % opacity; dropped outside the window it becomes a window of its own (with multiple windows).
void startPaneDrag(app::SessionTabs &tabs, app::TerminalTab &tab, app::TerminalPane &pane, const QString &label,
                   QWidget *source);
// Drags a tab from the tab bar of view `viewId` (the window manager's view ids); the insertion
// mark follows the pointer across windows.
void startTabDrag(app::SessionTabs &tabs, app::TerminalTab &tab, const QString &label, QWidget *source,
                  const QString &viewId, const DragOutside &outside);
// The card a drag shows beside the pointer.
QPixmap dragCard(const QString &label, qreal ratio);

// The tabs of the window that holds the tab (the main window's, or its detached window's).
std::vector<std::shared_ptr<app::TerminalTab>> tabsBeside(app::SessionTabs &tabs, const app::TerminalTab *tab);

// The insertion mark that follows a dragged tab across windows: one drag at a time.
class TabSlotFollow final {
public:
    static void start(app::SessionTabs *tabs);
    // `viewId` is the view the drag started in, `p` the pointer in its coordinates.
    static void update(app::SessionTabs *tabs, const QString &viewId, const app::TerminalTab *tab, QPointF p);
    static void end();
    // Window content frames (x, y, w, h in screen points) with their view ids, once known.
    static void setFrames(std::optional<std::vector<std::pair<QRectF, QString>>> frames);
    static int generation();
};

// A drop target around one tab of a tab bar: a tab dragged over it for more than 650 ms shows
// its tab (once per hover); a drop moves the dragged tab there.
class TabDropSlot final : public QWidget {
    Q_OBJECT

public:
    TabDropSlot(app::SessionTabs &tabs, app::TerminalTab &tab, std::function<void()> hover, QWidget *child,
                std::function<void(app::TerminalTab *, QPoint)> drop, QWidget *parent = nullptr);
    static constexpr int hoverMs = 650;
    // The clock hover times are read from (milliseconds); tests move their own.
    static std::function<qint64()> &clock();
    bool accepts(const app::TerminalTab *dragged) const;
    // One move of a dragged tab over the slot; true when the hover action ran.
    bool moved();
    void left();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    app::Guarded<app::SessionTabs> _tabs;
    app::TerminalTab *_tab;
    std::function<void()> _hover;
    std::function<void(app::TerminalTab *, QPoint)> _drop;
    std::optional<qint64> _since;
    bool _fired = false;
};

// The 2 px insertion mark over a tab bar for the present slot hint of its view.
class TabSlotMark final : public QWidget {
    Q_OBJECT

public:
    // `tabRects` gives the tabs' rectangles in the mark's coordinates, in tab order.
    TabSlotMark(QString viewId, std::function<std::vector<QRect>()> tabRects, QWidget *parent = nullptr);
    // Where the mark is drawn, none without a hint for this view.
    std::optional<QRect> markRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _viewId;
    std::function<std::vector<QRect>()> _tabRects;
};

} // namespace workspace
