#pragma once

#include "app/sessions/Guarded.h"
#include "app/sessions/Uses.h"
#include "mobile/terminal/DockColors.h"
#include "mobile/terminal/OverviewTile.h"

#include <QElapsedTimer>
#include <QMarginsF>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace app {
class SessionTabs;
class TabLayouts;
class TerminalTab;
} // namespace app
namespace terminal {
class TerminalSession;
}
namespace agents {
struct AgentEntry;
}

namespace mobile {

// The overview page that a terminal page leaving for another tab hands to the next page: valid
// for less than a second and taken at most once. `keys`: the leaving page's terminal had the
// keyboard when its overview opened, so the next page's terminal takes it once its overview closes.
class OverviewHandoff final {
public:
    struct Taken {
        int page = 0;
        bool stay = false;
        bool keys = false;
    };
    static void give(const app::TerminalTab *tab, int page, bool stay = false, bool keys = false);
    static std::optional<Taken> take(const app::TerminalTab *tab);
    // Whether a hand-off for the tab is held and still fresh (not taken).
    static bool waiting(const app::TerminalTab *tab);
};

// The phone terminal page's view of every open session at once: live miniatures four to a page
// in a two-by-two grid on sideways-swiped pages, with a "New session" cell after the last tab
// while browsing. A tap opens a tile (or, while choosing, marks it); holding lifts it for its
// menu or, moved, drags it to another place in the tab order (turning pages at the side edges);
// flicking it up closes its session once the close check agrees. The page drives the zoom
// between its terminal (0) and the grid (1). One painted widget: a tile repaints only when its
// session applies a frame.
class SessionOverview final : public QWidget {
    Q_OBJECT

public:
    using Services = app::Uses<app::SessionTabs, app::TabLayouts>;
    using TabAction = std::function<void(app::TerminalTab *)>;

    struct Inputs {
        app::TerminalTab *current = nullptr; // the page's own tab
        app::TerminalTab *focus = nullptr;   // the tab the zoom starts from and returns to
        DockColors colors;
        QMarginsF insets; // where the page's terminal lies while the overview is closed
        TabAction onOpen;
        std::function<void()> onNew;
        std::function<QCoro::Task<bool>(app::TerminalTab *)> mayClose;
        TabAction onClose;
        TabAction onMenu;
        std::optional<std::vector<app::TerminalTab *>> chosen; // present: choosing (or writing)
        TabAction onToggle;
        bool writing = false;
        std::function<void()> onLeave; // none while writing
        // A tap on a tile's agent mark, outside choosing: opens that agent.
        std::function<void(const ::agents::AgentEntry &)> onAgent;
    };

    // What a point of the overview hits: the "New session" cell, or a tab in a slot.
    struct Hit {
        bool plus = false;
        int slot = 0;
        app::TerminalTab *tab = nullptr;
    };

    static constexpr int kHeader = 42;
    static constexpr double kHoldMs = 500;
    static constexpr double kEdgeMs = 600;

    SessionOverview(Services services, Inputs inputs, QWidget *parent = nullptr);
    ~SessionOverview() override;
    void setInputs(Inputs inputs);
    const Inputs &inputs() const { return _in; }

    // The tabs shown, in the controller's order: those with a pane that are not being closed here.
    static std::vector<app::TerminalTab *> tabsOf(app::SessionTabs &tabs);
    // Tabs flicked away and closed, left out at once before the controller has removed them.
    static QSet<const app::TerminalTab *> &leaving();
    static int pageOf(app::SessionTabs &tabs, const app::TerminalTab *tab);
    static QRectF tileRect(int slot, QSizeF size);
    static QSizeF gridSize(terminal::TerminalSession &session, double ratio);
    static double fitOf(QSizeF box, QSizeF content);

    // The zoom between the page's terminal (0) and the grid (1); below 0.9 it takes no touches.
    void setZoom(double value);
    double zoom() const { return _zoom; }
    int pageCount() const;
    // The page shown, rounded; setPage animates unless told or motion is reduced.
    int page() const;
    void setPage(int page, bool animated = true);
    // The tabs as the grid lists them now (the lifted one at its drop place while dragged).
    std::vector<app::TerminalTab *> ordered() const;
    Hit hitAt(QPointF point) const;
    // The tab's most urgent agent, when the open vault follows agents.
    const ::agents::AgentEntry *agentOf(const app::TerminalTab *tab) const;
    // Where a tap on the tab's tile (at an index of the list) opens its agent, in grid points.
    std::optional<QRectF> agentTargetOf(int index) const;
    // The tile's place on screen for the tab at an index of the list.
    QRectF placeOf(int index) const;
    // The cells a screen reader reads: the tiles in order, then the "New session" cell while
    // browsing; each one's label and whether it is chosen (or, outside choosing, current).
    int cellCount() const;
    QString cellLabel(int index) const;
    bool cellSelected(int index) const;
    // The tab lifted by a hold, and whether it is being dragged; the flicked tab.
    app::TerminalTab *held() const { return _held; }
    bool dragging() const { return _dragging; }
    app::TerminalTab *pushed() const { return _pushed; }
    // The cell is on its way to a new place.
    bool cellMoving(const app::TerminalTab *tab) const { return _moves.count(tab) > 0; }
    double away() const { return _away; }

Q_SIGNALS:
    void pageChanged(int page);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;

private:
    enum class Gesture { none, pressed, holding, paging, flicking };

    QTransform zoomTransform() const;
    QPointF toGrid(QPointF point) const;
    void follow();
    void tap(QPointF point);
    void holdStart();
    void holdMove(QPointF point);
    void holdEnd();
    void holdCancel();
    void retarget();
    void watchEdge();
    void edgeFired(int fromPage, int direction);
    QCoro::Task<void> flickEnd(double velocity);
    void springBack();
    void cancelHoldTimer();
    void cancelEdgeTimer();
    void animatePage(double to, int ms);
    // Holds the sessions whose tiles are on no page in sight off screen while the overview is
    // shown whole, and lets the others go.
    void followSight();
    void paintAll();
    void paintTile(QPainter &p, app::TerminalTab *tab, int index, const QRectF &rect, bool lifted);
    TileLook lookOf(app::TerminalTab *tab, bool lifted) const;

    Services _services;
    app::Guarded<app::SessionTabs> _tabs;
    Inputs _in;
    double _zoom = 1;
    double _pagePos = 0; // fractional page
    QVariantAnimation *_pageAnim = nullptr;
    QVariantAnimation *_awayAnim = nullptr;
    std::vector<QPointer<terminal::TerminalSession>> _followed;
    // The miniatures of the tiles on the pages in sight, kept between paints.
    std::map<const terminal::TerminalSession *, std::unique_ptr<MiniatureCache>> _miniatures;
    // The sessions this overview holds off screen.
    std::vector<QPointer<terminal::TerminalSession>> _heldOff;
    // What the tiles' headers showed when last painted, by tab.
    std::map<const app::TerminalTab *, TileLook> _headers;
    QRectF _paintReach; // what the paint under way may change

    Gesture _gesture = Gesture::none;
    QPointF _pressAt;
    QPointF _lastAt;
    double _pageAtPress = 0;
    int _holdTimer = 0;
    int _edgeTimer = 0;
    // The lift of a hold.
    app::TerminalTab *_held = nullptr;
    bool _dragging = false;
    QPointF _holdFrom, _finger, _grab;
    int _target = 0;
    // The flick up.
    app::TerminalTab *_pushed = nullptr;
    // Cells on their way to a new place (another tile was dragged past them): where each was
    // drawn last and its move, in the strip of pages (page k at k x width), 420 ms along the spring.
    struct CellMove {
        QPointF from, to;
        QElapsedTimer clock;
    };
    std::map<const app::TerminalTab *, QPointF> _drawnAt;
    std::map<const app::TerminalTab *, CellMove> _moves;
    QSizeF _movesSize;
    // The held tile grows to 1.04 and, let go, shrinks back, 420 ms along the spring each.
    const app::TerminalTab *_raised = nullptr;
    const app::TerminalTab *_lowering = nullptr;
    QElapsedTimer _raiseClock, _lowerClock;
    // The scale of the held or just let go tile now.
    double liftScale(const app::TerminalTab *tab);
    // Where a cell stands now on its way to `target` (strip coordinates); starts a move when the
    // target changed.
    QPointF cellAt(const app::TerminalTab *tab, QPointF target);
    double _pushBy = 0;
    double _away = 0;
    bool _awayRunning = false;
    // Recent vertical positions for the release velocity, by event time.
    std::vector<std::pair<qint64, double>> _track;
};

} // namespace mobile
