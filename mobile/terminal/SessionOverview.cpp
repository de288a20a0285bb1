#include "mobile/terminal/SessionOverview.h"

#include "app/agents/service/AgentsHub.h"
#include "app/agents/views/AgentMarks.h"
#include "app/kit/Motion.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/TabLayouts.h"
#include "app/sessions/Tabs.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/Timers.h"
#include "mobile/terminal/OverviewTexts.h"
#include "mobile/terminal/OverviewTile.h"
#include "terminal/TerminalRenderer.h"
#include "terminal/session/TerminalSession.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <chrono>
#include <cmath>

namespace mobile {

namespace {

struct HandoffHeld {
    const app::TerminalTab *tab = nullptr;
    int page = 0;
    bool stay = false;
    bool keys = false;
    std::chrono::steady_clock::time_point at{};
};

HandoffHeld &handoffHeld()
{
    static HandoffHeld held;
    return held;
}

constexpr double kOverviewSlop = 8;
constexpr double kEdgeBand = 28;

} // namespace

void OverviewHandoff::give(const app::TerminalTab *tab, int page, bool stay, bool keys)
{
    handoffHeld() = {tab, page, stay, keys, std::chrono::steady_clock::now()};
}

bool OverviewHandoff::waiting(const app::TerminalTab *tab)
{
    const HandoffHeld &held = handoffHeld();
    return held.tab && held.tab == tab && std::chrono::steady_clock::now() - held.at < std::chrono::seconds(1);
}

std::optional<OverviewHandoff::Taken> OverviewHandoff::take(const app::TerminalTab *tab)
{
    HandoffHeld &held = handoffHeld();
    const bool fresh = waiting(tab);
    const Taken taken{held.page, held.stay, held.keys};
    held.tab = nullptr;
    if (!fresh) return std::nullopt;
    return taken;
}

// --- statics ---

QSet<const app::TerminalTab *> &SessionOverview::leaving()
{
    static QSet<const app::TerminalTab *> tabs;
    return tabs;
}

std::vector<app::TerminalTab *> SessionOverview::tabsOf(app::SessionTabs &tabs)
{
    QSet<const app::TerminalTab *> listed;
    for (const auto &tab : tabs.tabs())
        if (!tab->panes.empty()) listed.insert(tab.get());
    for (auto it = leaving().begin(); it != leaving().end();)
        it = listed.contains(*it) ? std::next(it) : leaving().erase(it);
    std::vector<app::TerminalTab *> out;
    for (const auto &tab : tabs.tabs())
        if (!tab->panes.empty() && !leaving().contains(tab.get())) out.push_back(tab.get());
    return out;
}

int SessionOverview::pageOf(app::SessionTabs &tabs, const app::TerminalTab *tab)
{
    const auto list = tabsOf(tabs);
    const auto it = std::find(list.begin(), list.end(), tab);
    return it == list.end() ? 0 : int(it - list.begin()) / 4;
}

QRectF SessionOverview::tileRect(int slot, QSizeF size)
{
    const double w = (size.width() - 1) / 2;
    const double h = (size.height() - 1) / 2;
    return {(slot % 2) * (w + 1), (slot / 2) * (h + 1), w, h};
}

QSizeF SessionOverview::gridSize(terminal::TerminalSession &session, double ratio)
{
    const terminal::CellMetrics m = session.renderer().metrics(ratio);
    return {session.renderer().cols() * m.width, session.renderer().rows() * m.height};
}

double SessionOverview::fitOf(QSizeF box, QSizeF content)
{
    if (content.width() <= 0 || content.height() <= 0) return 1;
    const double scale = std::min(box.width() / content.width(), box.height() / content.height());
    return std::clamp(std::min(scale, 1.0), 0.05, 1.0);
}

// --- the view ---

namespace {

// One painted cell of the overview, as a screen reader reads it: a button named as the tile's
// label says, where the cell lies on the screen.
class OverviewCellAccessible final : public QAccessibleInterface {
public:
    OverviewCellAccessible(SessionOverview *overview, int index) : _overview(overview), _index(index) { }

    bool isValid() const override { return _overview && _index < _overview->cellCount(); }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return _overview ? _overview->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(_overview); }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name && isValid() ? _overview->cellLabel(_index) : QString();
    }
    void setText(QAccessible::Text, const QString &) override { }
    QRect rect() const override
    {
        if (!isValid()) return {};
        const QRect cell = _overview->placeOf(_index).toRect();
        return QRect(_overview->mapToGlobal(cell.topLeft()), cell.size());
    }
    QAccessible::Role role() const override { return QAccessible::Button; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = true;
        if (!isValid()) return state;
        const QRect cell = _overview->placeOf(_index).toRect();
        state.invisible = !_overview->isVisible() || !_overview->rect().intersects(cell);
        state.offscreen = state.invisible;
        state.selectable = true;
        state.selected = _overview->cellSelected(_index);
        return state;
    }

private:
    QPointer<SessionOverview> _overview;
    int _index;
};

// The overview itself holds its cells; each cell's interface is made once and kept until the
// overview goes.
class OverviewAccessible final : public QAccessibleWidget {
public:
    explicit OverviewAccessible(SessionOverview *overview) : QAccessibleWidget(overview, QAccessible::List) { }
    ~OverviewAccessible() override
    {
        for (const QAccessible::Id id : _cells) QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return overview()->cellCount(); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount()) return nullptr;
        while (int(_cells.size()) <= index)
            _cells.push_back(
                QAccessible::registerAccessibleInterface(new OverviewCellAccessible(overview(), int(_cells.size()))));
        return QAccessible::accessibleInterface(_cells[size_t(index)]);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        for (size_t i = 0; i < _cells.size(); ++i)
            if (QAccessible::accessibleInterface(_cells[i]) == child) return int(i);
        return -1;
    }
    QAccessibleInterface *childAt(int x, int y) const override
    {
        for (int i = 0; i < childCount(); ++i)
            if (QAccessibleInterface *cell = child(i); cell && cell->rect().contains(x, y)) return cell;
        return nullptr;
    }

    static QAccessibleInterface *factory(const QString &, QObject *object)
    {
        if (auto *overview = qobject_cast<SessionOverview *>(object)) return new OverviewAccessible(overview);
        return nullptr;
    }

private:
    SessionOverview *overview() const { return static_cast<SessionOverview *>(widget()); }
    mutable std::vector<QAccessible::Id> _cells;
};

} // namespace

SessionOverview::SessionOverview(Services services, Inputs inputs, QWidget *parent)
    : QWidget(parent), _services(services), _tabs(services.get<app::SessionTabs>()), _in(std::move(inputs))
{
    static const bool readable = (QAccessible::installFactory(&OverviewAccessible::factory), true);
    (void)readable;
    setObjectName(QStringLiteral("session-overview"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
    app::SessionTabs &tabs = services;
    _pagePos = pageOf(tabs, _in.current);
    connect(&tabs.tabsNotifier(), &app::Notifier::changed, this, &SessionOverview::follow);
    if (::agents::AgentsHub *hub = ::agents::AgentsHub::of(tabs))
        connect(hub, &::agents::AgentsHub::changed, this, qOverload<>(&QWidget::update));
    follow();
}

SessionOverview::~SessionOverview()
{
    cancelHoldTimer();
    cancelEdgeTimer();
    for (const auto &session : std::exchange(_heldOff, {}))
        if (session) session->releaseOffScreen();
}

void SessionOverview::followSight()
{
    std::vector<terminal::TerminalSession *> wanted;
    if (_tabs && isVisible() && _zoom >= 1) {
        const auto list = ordered();
        const int first = std::max(0, int(std::floor(_pagePos))), last = int(std::ceil(_pagePos));
        for (int k = 0; k < int(list.size()); ++k)
            if ((k / 4 < first || k / 4 > last) && list[size_t(k)] != _held)
                wanted.push_back(&list[size_t(k)]->pane().session());
    }
    // Let go first: a session coming into sight is drawn up to date at once.
    for (auto it = _heldOff.begin(); it != _heldOff.end();) {
        if (*it && std::find(wanted.begin(), wanted.end(), it->get()) != wanted.end()) {
            ++it;
            continue;
        }
        const QPointer<terminal::TerminalSession> session = *it;
        it = _heldOff.erase(it);
        if (session) session->releaseOffScreen();
    }
    for (terminal::TerminalSession *session : wanted) {
        if (std::any_of(_heldOff.begin(), _heldOff.end(), [&](const auto &held) { return held.get() == session; }))
            continue;
        _heldOff.emplace_back(session);
        session->holdOffScreen();
    }
}

void SessionOverview::setInputs(Inputs inputs)
{
    // The page hands its inputs again after every layout of its own; only a change of what the
    // tiles show repaints them.
    const bool same = inputs.current == _in.current && inputs.focus == _in.focus && inputs.colors == _in.colors &&
        inputs.insets == _in.insets && inputs.chosen == _in.chosen && inputs.writing == _in.writing;
    _in = std::move(inputs);
    if (!same) follow();
}

void SessionOverview::follow()
{
    if (!_tabs) return;
    for (const auto &session : _followed)
        if (session) disconnect(session, nullptr, this, nullptr);
    _followed.clear();
    app::SessionTabs &tabs = *_tabs;
    const auto list = tabsOf(tabs);
    for (app::TerminalTab *tab : list) {
        terminal::TerminalSession *session = &tab->pane().session();
        _followed.emplace_back(session);
        // A frame repaints only that session's miniature, below the tile's header, unless what
        // the header shows changed with it (the new-output mark, the last command's end).
        connect(session, &terminal::TerminalSession::framesChanged, this, [this, tab] {
            const auto now = ordered();
            const auto it = std::find(now.begin(), now.end(), tab);
            if (it == now.end()) return;
            QRectF rect = placeOf(int(it - now.begin()));
            const auto shown = _headers.find(tab);
            if (shown != _headers.end() && shown->second == lookOf(tab, tab == _held || tab == _pushed))
                rect.setTop(rect.top() + kHeader);
            update(zoomTransform().mapRect(rect).toAlignedRect().adjusted(-2, -2, 2, 2));
        });
        // News of frames alone was told by framesChanged, to that tile only.
        connect(session, &terminal::TerminalSession::changed, this, [this, session] {
            if (!session->tellsOfFramesOnly()) update();
        });
    }
    for (auto it = _miniatures.begin(); it != _miniatures.end();) {
        const bool followed = std::any_of(_followed.begin(), _followed.end(),
                                          [&](const auto &session) { return session.get() == it->first; });
        it = followed ? std::next(it) : _miniatures.erase(it);
    }
    _pagePos = std::clamp(_pagePos, 0.0, double(pageCount() - 1));
    if (_held && std::find(list.begin(), list.end(), _held) == list.end()) holdCancel();
    followSight();
    update();
}

int SessionOverview::pageCount() const
{
    if (!_tabs) return 1;
    const int n = int(tabsOf(*_tabs).size());
    const int plus = _in.chosen ? 0 : 1;
    return std::max(1, (n + plus + 3) / 4);
}

int SessionOverview::page() const { return int(std::lround(_pagePos)); }

int SessionOverview::cellCount() const
{
    if (!_tabs) return 0;
    return int(ordered().size()) + (_in.chosen ? 0 : 1);
}

QString SessionOverview::cellLabel(int index) const
{
    const auto list = ordered();
    if (index < 0 || index > int(list.size())) return {};
    if (index == int(list.size())) return OverviewTexts(_tabs->language()).t(QStringLiteral("newSession"));
    return lookOf(list[size_t(index)], false).accessibleLabel(_tabs->language());
}

bool SessionOverview::cellSelected(int index) const
{
    const auto list = ordered();
    if (index < 0 || index >= int(list.size())) return false;
    app::TerminalTab *tab = list[size_t(index)];
    if (_in.chosen) return std::find(_in.chosen->begin(), _in.chosen->end(), tab) != _in.chosen->end();
    return tab == _in.current;
}

void SessionOverview::setPage(int page, bool animated)
{
    const double to = std::clamp(double(page), 0.0, double(pageCount() - 1));
    if (!animated || kit::Motion::reduced()) {
        if (_pageAnim) _pageAnim->stop();
        _pagePos = to;
        followSight();
        update();
        Q_EMIT pageChanged(this->page());
        return;
    }
    animatePage(to, 300);
}

void SessionOverview::animatePage(double to, int ms)
{
    if (!_pageAnim) {
        _pageAnim = new QVariantAnimation(this);
        connect(_pageAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
            _pagePos = v.toDouble();
            followSight();
            update();
        });
        connect(_pageAnim, &QVariantAnimation::finished, this, [this] { Q_EMIT pageChanged(page()); });
    }
    _pageAnim->stop();
    _pageAnim->setStartValue(_pagePos);
    _pageAnim->setEndValue(to);
    kit::Motion::start(_pageAnim, std::chrono::milliseconds(ms), kit::Motion::easing());
}

void SessionOverview::setZoom(double value)
{
    _zoom = value;
    followSight();
    update();
}

std::vector<app::TerminalTab *> SessionOverview::ordered() const
{
    if (!_tabs) return {};
    auto list = tabsOf(*_tabs);
    if (_held && _dragging) {
        const auto it = std::find(list.begin(), list.end(), _held);
        if (it != list.end()) {
            list.erase(it);
            const int at = std::clamp(_target, 0, int(list.size()));
            list.insert(list.begin() + at, _held);
        }
    }
    return list;
}

QRectF SessionOverview::placeOf(int index) const
{
    return tileRect(index % 4, size()).translated((index / 4 - _pagePos) * width(), 0);
}

QTransform SessionOverview::zoomTransform() const
{
    if (!_tabs || _zoom >= 1) return {};
    const auto list = ordered();
    const auto it = std::find(list.begin(), list.end(), _in.focus);
    if (it == list.end()) return {};
    const int i = int(it - list.begin());
    const QRectF r = placeOf(i);
    const QSizeF area(r.width() - 12, r.height() - kHeader - 9);
    const double a = fitOf(area, gridSize((*it)->pane().session(), devicePixelRatioF()));
    const QPointF o(r.left() + 6, r.top() + kHeader + 5);
    const double x = _zoom;
    const QPointF t = (QPointF(_in.insets.left(), _in.insets.top()) - o * (1 / a)) * (1 - x);
    const double s = 1 / a + (1 - 1 / a) * x;
    QTransform transform;
    transform.translate(t.x(), t.y());
    transform.scale(s, s);
    return transform;
}

QPointF SessionOverview::toGrid(QPointF point) const { return zoomTransform().inverted().map(point); }

SessionOverview::Hit SessionOverview::hitAt(QPointF q) const
{
    if (!_tabs) return {};
    const QSizeF sz = size();
    for (int s = 0; s < 4; ++s) {
        const QRectF r = tileRect(s, sz);
        if (q.x() < r.left() || q.x() >= r.left() + r.width() || q.y() < r.top() || q.y() >= r.top() + r.height())
            continue;
        const auto list = tabsOf(*_tabs);
        const int k = page() * 4 + s;
        if (k < int(list.size())) return {false, s, list[size_t(k)]};
        if (k == int(list.size()) && !_in.chosen) return {true, s, nullptr};
        return {};
    }
    return {};
}

const ::agents::AgentEntry *SessionOverview::agentOf(const app::TerminalTab *tab) const
{
    if (!_tabs) return nullptr;
    const ::agents::AgentsHub *hub = ::agents::AgentsHub::of(*_tabs);
    return hub ? ::agents::agentOfTab(*hub, tab) : nullptr;
}

std::optional<QRectF> SessionOverview::agentTargetOf(int index) const
{
    const auto list = ordered();
    if (index < 0 || index >= int(list.size())) return std::nullopt;
    return TileMarks::agentTarget(placeOf(index), lookOf(list[size_t(index)], false));
}

// --- gestures ---

bool SessionOverview::event(QEvent *e)
{
    if (e->type() == QEvent::Show || e->type() == QEvent::Hide) {
        const bool done = QWidget::event(e);
        followSight();
        return done;
    }
    // Below 0.9 the zooming overview takes no touches.
    if (_zoom < 0.9 &&
        (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseMove ||
         e->type() == QEvent::MouseButtonRelease)) {
        e->ignore();
        return true;
    }
    return QWidget::event(e);
}

void SessionOverview::mousePressEvent(QMouseEvent *e)
{
    if (e->button() != Qt::LeftButton || _gesture != Gesture::none) return;
    _gesture = Gesture::pressed;
    _pressAt = _lastAt = e->position();
    _pageAtPress = _pagePos;
    _track.clear();
    _track.emplace_back(e->timestamp(), e->position().y());
    cancelHoldTimer();
    QPointer<SessionOverview> self(this);
    _holdTimer = Timers::current().start(std::chrono::milliseconds(int(kHoldMs)), [self] {
        if (!self) return;
        self->_holdTimer = 0;
        if (self->_gesture == Gesture::pressed) self->holdStart();
    });
}

void SessionOverview::mouseMoveEvent(QMouseEvent *e)
{
    const QPointF at = e->position();
    const double dy = at.y() - _lastAt.y();
    _lastAt = at;
    _track.emplace_back(e->timestamp(), at.y());
    while (_track.size() > 2 && e->timestamp() - _track.front().first > 100) _track.erase(_track.begin());
    switch (_gesture) {
    case Gesture::none:
        return;
    case Gesture::pressed: {
        const QPointF d = at - _pressAt;
        if (std::hypot(d.x(), d.y()) < kOverviewSlop) return;
        cancelHoldTimer();
        if (std::abs(d.x()) > std::abs(d.y())) {
            _gesture = Gesture::paging;
        } else {
            const Hit hit = hitAt(toGrid(_pressAt));
            if (_in.chosen || _held || _pushed || !hit.tab) {
                _gesture = Gesture::paging;
                return;
            }
            _gesture = Gesture::flicking;
            if (_awayAnim) _awayAnim->stop();
            _awayRunning = false;
            _pushed = hit.tab;
            _pushBy = d.y();
            _away = _pushBy >= 0 ? _pushBy * 0.15 : _pushBy;
            update();
            return;
        }
        [[fallthrough]];
    }
    case Gesture::paging: {
        if (width() <= 0) return;
        const double dx = at.x() - _pressAt.x();
        _pagePos = std::clamp(_pageAtPress - dx / width(), 0.0, double(pageCount() - 1));
        followSight();
        update();
        return;
    }
    case Gesture::holding:
        holdMove(at);
        return;
    case Gesture::flicking: {
        if (_awayRunning) return;
        _pushBy += dy;
        // Downwards the tile moves with strong resistance.
        _away = _pushBy >= 0 ? _pushBy * 0.15 : _pushBy;
        update();
        return;
    }
    }
}

void SessionOverview::mouseReleaseEvent(QMouseEvent *e)
{
    const Gesture gesture = std::exchange(_gesture, Gesture::none);
    cancelHoldTimer();
    switch (gesture) {
    case Gesture::none:
        return;
    case Gesture::pressed:
        tap(toGrid(e->position()));
        return;
    case Gesture::holding:
        holdEnd();
        return;
    case Gesture::paging: {
        // Past a fifth of a page the swipe turns it.
        const double moved = _pagePos - _pageAtPress;
        double to = std::round(_pageAtPress);
        if (moved > 0.2) to = std::ceil(_pagePos);
        else if (moved < -0.2) to = std::floor(_pagePos);
        to = std::clamp(to, 0.0, double(pageCount() - 1));
        if (kit::Motion::reduced()) {
            _pagePos = to;
            followSight();
            update();
            Q_EMIT pageChanged(page());
        } else {
            animatePage(to, 300);
        }
        return;
    }
    case Gesture::flicking: {
        double velocity = 0;
        if (_track.size() >= 2) {
            const auto &[t0, y0] = _track.front();
            const auto &[t1, y1] = _track.back();
            if (t1 > t0) velocity = (y1 - y0) / double(t1 - t0) * 1000;
        }
        flickEnd(velocity);
        return;
    }
    }
}

void SessionOverview::tap(QPointF q)
{
    const Hit hit = hitAt(q);
    if (!hit.tab && !hit.plus) {
        if (_in.chosen && _in.onLeave) _in.onLeave();
        return;
    }
    if (hit.plus) {
        Haptic::light();
        if (_in.onNew) _in.onNew();
        return;
    }
    if (!_in.chosen) {
        // The agent mark in the tile's header opens the agent instead of the tile.
        const auto list = tabsOf(*_tabs);
        const int index = int(std::find(list.begin(), list.end(), hit.tab) - list.begin());
        const auto target = agentTargetOf(index);
        if (target && target->contains(q) && _in.onAgent) {
            if (const ::agents::AgentEntry *entry = agentOf(hit.tab)) {
                const ::agents::AgentEntry copy = *entry;
                _in.onAgent(copy);
                return;
            }
        }
        if (_in.onOpen) _in.onOpen(hit.tab);
        return;
    }
    Haptic::select();
    if (_in.onToggle) _in.onToggle(hit.tab);
}

void SessionOverview::holdStart()
{
    const QPointF q = toGrid(_pressAt);
    const Hit hit = hitAt(q);
    if (_in.writing) {
        if (hit.tab) {
            Haptic::medium();
            _gesture = Gesture::none;
            if (_in.onOpen) _in.onOpen(hit.tab);
        }
        return;
    }
    if (_in.chosen || _pushed || !hit.tab) return;
    Haptic::medium();
    _gesture = Gesture::holding;
    _held = hit.tab;
    _dragging = false;
    _finger = _holdFrom = q;
    _grab = q - tileRect(hit.slot, size()).topLeft();
    _target = page() * 4 + hit.slot;
    update();
}

void SessionOverview::holdMove(QPointF at)
{
    if (!_held) return;
    _finger = toGrid(at);
    if (!_dragging) {
        const QPointF d = _finger - _holdFrom;
        if (std::hypot(d.x(), d.y()) < kOverviewSlop) return;
    }
    _dragging = true;
    retarget();
    watchEdge();
    followSight();
    update();
}

void SessionOverview::retarget()
{
    if (!_tabs) return;
    const QRectF cell = tileRect(0, size());
    const QPointF c = _finger - _grab + QPointF(cell.width() / 2, cell.height() / 2);
    const int row = c.y() >= height() / 2.0 ? 2 : 0;
    const int column = c.x() >= width() / 2.0 ? 1 : 0;
    const int n = int(tabsOf(*_tabs).size());
    const int d = std::min(page() * 4 + row + column, std::max(0, n - 1));
    if (d != _target) {
        Haptic::select();
        _target = d;
    }
}

void SessionOverview::watchEdge()
{
    if (!_tabs) return;
    const int pageNow = page();
    const double x = _finger.x();
    const int n = int(tabsOf(*_tabs).size());
    int direction = 0;
    if (x < kEdgeBand && pageNow >= 1) direction = -1;
    else if (x > width() - kEdgeBand && pageNow < (n + 3) / 4 - 1) direction = 1;
    if (direction == 0) {
        cancelEdgeTimer();
        return;
    }
    if (_edgeTimer) return;
    QPointer<SessionOverview> self(this);
    _edgeTimer = Timers::current().start(std::chrono::milliseconds(int(kEdgeMs)), [self, pageNow, direction] {
        if (!self) return;
        self->_edgeTimer = 0;
        self->edgeFired(pageNow, direction);
    });
}

void SessionOverview::edgeFired(int fromPage, int direction)
{
    if (!_held) return;
    Haptic::select();
    const double to = std::clamp(double(fromPage + direction), 0.0, double(pageCount() - 1));
    if (kit::Motion::reduced()) {
        _pagePos = to;
        if (_held) retarget();
        followSight();
        update();
        Q_EMIT pageChanged(page());
        return;
    }
    animatePage(to, 300);
    QPointer<SessionOverview> self(this);
    connect(
        _pageAnim, &QVariantAnimation::finished, this,
        [self] {
            if (self && self->_held) {
                self->retarget();
                self->followSight();
                self->update();
            }
        },
        Qt::SingleShotConnection);
}

void SessionOverview::holdEnd()
{
    cancelEdgeTimer();
    if (!_held || !_tabs) return;
    app::TerminalTab *lifted = std::exchange(_held, nullptr);
    const bool dragged = std::exchange(_dragging, false);
    followSight();
    update();
    if (!dragged) {
        if (_in.onMenu) _in.onMenu(lifted);
        return;
    }
    const auto list = tabsOf(*_tabs);
    const int n = int(list.size());
    if (n == 0) return;
    const int t = std::clamp(_target, 0, n - 1);
    if (list[size_t(t)] == lifted) return;
    Haptic::light();
    app::TabLayouts &layouts = _services;
    layouts.moveTabTo(lifted, list[size_t(t)]);
}

void SessionOverview::holdCancel()
{
    cancelEdgeTimer();
    _held = nullptr;
    _dragging = false;
    if (_gesture == Gesture::holding) _gesture = Gesture::none;
    followSight();
    update();
}

QCoro::Task<void> SessionOverview::flickEnd(double velocity)
{
    if (!_pushed || _awayRunning || !_tabs) co_return;
    const double h = tileRect(0, size()).height();
    const double v = _away;
    const bool goes = v < -0.35 * h || (velocity < -700 && v < -20);
    if (!goes) {
        springBack();
        co_return;
    }
    app::TerminalTab *tab = _pushed;
    QPointer<SessionOverview> self(this);
    _awayRunning = true;
    bool may = true;
    if (_in.mayClose) {
        auto check = _in.mayClose;
        may = co_await check(tab);
    }
    if (!self) co_return;
    _awayRunning = false;
    const auto listed = _tabs ? tabsOf(*_tabs) : std::vector<app::TerminalTab *>{};
    if (!may || std::find(listed.begin(), listed.end(), tab) == listed.end()) {
        springBack();
        co_return;
    }
    Haptic::light();
    if (!kit::Motion::reduced()) {
        const int index = int(std::find(listed.begin(), listed.end(), tab) - listed.begin());
        const double bottom = tileRect(index % 4, size()).bottom();
        if (!_awayAnim) {
            _awayAnim = new QVariantAnimation(this);
            connect(_awayAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
                _away = value.toDouble();
                update();
            });
        }
        _awayAnim->stop();
        _awayAnim->setStartValue(_away);
        _awayAnim->setEndValue(-(bottom + 12));
        _awayAnim->setDuration(240);
        _awayAnim->setEasingCurve(kit::Motion::easing());
        _awayRunning = true;
        QVariantAnimation *animation = _awayAnim;
        animation->start();
        co_await qCoro(animation, &QVariantAnimation::finished);
        if (!self) co_return;
        _awayRunning = false;
    }
    leaving().insert(tab);
    _pushed = nullptr;
    _away = 0;
    update();
    if (_in.onClose) _in.onClose(tab);
}

void SessionOverview::springBack()
{
    if (kit::Motion::reduced()) {
        _pushed = nullptr;
        _away = 0;
        update();
        return;
    }
    if (!_awayAnim) {
        _awayAnim = new QVariantAnimation(this);
        connect(_awayAnim, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _away = value.toDouble();
            update();
        });
    }
    _awayAnim->stop();
    _awayAnim->setStartValue(_away);
    _awayAnim->setEndValue(0.0);
    _awayAnim->setDuration(420);
    _awayAnim->setEasingCurve(kit::SpringCurve::curve());
    _awayRunning = true;
    QPointer<SessionOverview> self(this);
    connect(
        _awayAnim, &QVariantAnimation::finished, this,
        [self] {
            if (!self) return;
            self->_awayRunning = false;
            self->_pushed = nullptr;
            self->_away = 0;
            self->update();
        },
        Qt::SingleShotConnection);
    _awayAnim->start();
}

void SessionOverview::cancelHoldTimer()
{
    if (_holdTimer) Timers::current().cancel(_holdTimer);
    _holdTimer = 0;
}

void SessionOverview::cancelEdgeTimer()
{
    if (_edgeTimer) Timers::current().cancel(_edgeTimer);
    _edgeTimer = 0;
}

void SessionOverview::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    update();
}

// --- painting ---

TileLook SessionOverview::lookOf(app::TerminalTab *tab, bool lifted) const
{
    app::SessionTabs &tabs = *_tabs;
    app::TabLayouts &layouts = _services;
    QSet<const app::TerminalPane *> hearing;
    if (layouts.togetherScope().on)
        for (app::TerminalPane *pane : layouts.panesHearing(layouts.togetherScope())) hearing.insert(pane);
    std::optional<bool> chosen;
    if (_in.chosen) chosen = std::find(_in.chosen->begin(), _in.chosen->end(), tab) != _in.chosen->end();
    TileLook look = TileLook::of(layouts, *tab, tab == _in.current, hearing, chosen, lifted, _in.colors,
                                 tabs.language());
    if (const ::agents::AgentEntry *agent = agentOf(tab)) {
        look.agentPhase = agent->state.state.isEmpty() ? QStringLiteral("idle") : agent->state.state;
        if (const ::agents::AgentsHub *hub = ::agents::AgentsHub::of(tabs))
            look.agentText = ::agents::agentMarkText(*hub, *agent);
    }
    return look;
}

void SessionOverview::paintTile(QPainter &p, app::TerminalTab *tab, int index, const QRectF &rect, bool lifted)
{
    Q_UNUSED(index);
    // Tiles the paint does not reach are left alone (their miniatures not brought up to date).
    if (!p.worldTransform().mapRect(rect.adjusted(-20, -20, 20, 20)).intersects(_paintReach)) return;
    const TileLook look = lookOf(tab, lifted);
    _headers[tab] = look;
    terminal::TerminalSession &session = tab->pane().session();
    std::unique_ptr<MiniatureCache> &cache = _miniatures[&session];
    if (!cache) cache = std::make_unique<MiniatureCache>();
    paintOverviewTile(p, rect, look, session, _in.colors, devicePixelRatioF(), 0, _tabs->language(), cache.get());
}

void SessionOverview::paintEvent(QPaintEvent *event)
{
    _paintReach = QRectF(event->rect()).adjusted(-1, -1, 1, 1);
    paintAll();
    // Miniatures of tiles out of sight are not kept (each is the tile's size at the screen's density).
    const int first = std::max(0, int(std::floor(_pagePos))), last = int(std::ceil(_pagePos));
    const auto list = ordered();
    QSet<const terminal::TerminalSession *> inSight;
    QSet<const app::TerminalTab *> tabsInSight;
    for (int k = first * 4; k < std::min(int(list.size()), (last + 1) * 4); ++k) {
        inSight.insert(&list[size_t(k)]->pane().session());
        tabsInSight.insert(list[size_t(k)]);
    }
    if (_held) {
        inSight.insert(&_held->pane().session());
        tabsInSight.insert(_held);
    }
    for (auto it = _miniatures.begin(); it != _miniatures.end();)
        it = inSight.contains(it->first) ? std::next(it) : _miniatures.erase(it);
    // By address alone: a tab closed since may be gone.
    for (auto it = _headers.begin(); it != _headers.end();)
        it = tabsInSight.contains(it->first) ? std::next(it) : _headers.erase(it);
}

double SessionOverview::liftScale(const app::TerminalTab *tab)
{
    constexpr double liftMs = 420;
    if (_held != _raised) {
        if (_raised && !_held) {
            _lowering = _raised;
            _lowerClock.start();
        }
        _raised = _held;
        if (_held) _raiseClock.start();
    }
    const bool reduced = kit::Motion::reduced();
    double t = 1;
    double from = 1, to = 1;
    if (tab && tab == _held) {
        t = reduced ? 1 : std::min(1.0, _raiseClock.elapsed() / liftMs);
        to = 1.04;
    } else if (tab && tab == _lowering) {
        t = reduced ? 1 : std::min(1.0, _lowerClock.elapsed() / liftMs);
        from = 1.04;
        if (t >= 1) _lowering = nullptr;
    } else {
        return 1;
    }
    if (t < 1)
        QTimer::singleShot(16, this, [self = QPointer<SessionOverview>(this)] {
            if (self) self->update();
        });
    return from + (to - from) * kit::SpringCurve::transform(t);
}

QPointF SessionOverview::cellAt(const app::TerminalTab *tab, QPointF target)
{
    if (_movesSize != size()) {
        // Another size moves every place: the cells stand at theirs at once.
        _movesSize = size();
        _moves.clear();
        _drawnAt.clear();
    }
    constexpr qint64 moveMs = 420;
    const auto drawn = _drawnAt.find(tab);
    if (drawn == _drawnAt.end() || kit::Motion::reduced()) {
        // A new cell starts at its place.
        _drawnAt[tab] = target;
        _moves.erase(tab);
        return target;
    }
    auto move = _moves.find(tab);
    if (move != _moves.end() && move->second.to != target) {
        // Turned towards another place from where it stands.
        _moves.erase(move);
        move = _moves.end();
    }
    if (move == _moves.end()) {
        if (drawn->second == target) return target;
        CellMove fresh{drawn->second, target, {}};
        fresh.clock.start();
        move = _moves.emplace(tab, fresh).first;
    }
    const double t = std::min(1.0, double(move->second.clock.elapsed()) / moveMs);
    const QPointF at = move->second.from + (move->second.to - move->second.from) * kit::SpringCurve::transform(t);
    if (t >= 1) {
        _moves.erase(move);
        _drawnAt[tab] = target;
        return target;
    }
    _drawnAt[tab] = at;
    // The next frame of the move.
    QTimer::singleShot(16, this, [self = QPointer<SessionOverview>(this)] {
        if (self) self->update();
    });
    return at;
}

void SessionOverview::paintAll()
{
    QPainter p(this);
    if (!_tabs) {
        p.fillRect(rect(), _in.colors.background);
        return;
    }
    app::SessionTabs &tabs = *_tabs;
    const auto list = ordered();
    const int n = int(list.size());
    const bool plus = !_in.chosen;
    // Tabs gone since take their places' memory with them.
    for (auto it = _drawnAt.begin(); it != _drawnAt.end();)
        it = std::find(list.begin(), list.end(), it->first) != list.end() ? std::next(it) : _drawnAt.erase(it);
    for (auto it = _moves.begin(); it != _moves.end();)
        it = _drawnAt.count(it->first) ? std::next(it) : _moves.erase(it);
    const int pages = pageCount();
    const QSizeF sz = size();
    const int first = std::max(0, int(std::floor(_pagePos)));
    const int last = std::min(pages - 1, int(std::ceil(_pagePos)));
    // The background where no tile will lie opaque over it: each tile fills its header and its
    // body whole (a pixel in from their fractional edges is sure to be covered; the row where
    // the two meet is not), unless it moves, is dimmed or zooms, or its terminal's background
    // lets the overview show through.
    QRegion opaque;
    if (_zoom >= 1) {
        for (int k = first * 4; k < std::min(n, (last + 1) * 4); ++k) {
            app::TerminalTab *tab = list[size_t(k)];
            const terminal::TerminalSession &session = tab->pane().session();
            if (tab == _held || tab == _pushed || _moves.count(tab) ||
                session.state() == terminal::SessionState::closed ||
                session.renderer().theme().background.alpha() != 255)
                continue;
            const QRectF r = placeOf(k);
            const auto inside = [](double left, double top, double right, double bottom) {
                return QRect(QPoint(int(std::ceil(left)) + 1, int(std::ceil(top)) + 1),
                             QPoint(int(std::floor(right)) - 2, int(std::floor(bottom)) - 2));
            };
            opaque += inside(r.left(), r.top(), r.right(), r.top() + kHeader);
            opaque += inside(r.left(), r.top() + kHeader, r.right(), r.bottom());
        }
    }
    if (opaque.isEmpty()) {
        p.fillRect(rect(), _in.colors.background);
    } else {
        p.save();
        p.setClipRegion(QRegion(rect()) - opaque);
        p.fillRect(rect(), _in.colors.background);
        p.restore();
    }
    p.setOpacity(std::clamp(4 * _zoom, 0.0, 1.0));
    p.setTransform(zoomTransform());
    for (int pg = first; pg <= last; ++pg) {
        const double dx = (pg - _pagePos) * width();
        // The hairlines between the cells.
        const int cells = std::max(0, std::min(4, n - pg * 4)) + (plus && pg == n / 4 ? 1 : 0);
        const QRectF cell = tileRect(0, sz);
        p.fillRect(QRectF(dx, cell.height(), cells == 1 ? cell.width() + 1 : sz.width(), 1), _in.colors.hairline);
        p.fillRect(QRectF(dx + cell.width(), 0, 1, cells <= 2 ? cell.height() : sz.height()), _in.colors.hairline);
        for (int s = 0; s < 4; ++s) {
            const int k = pg * 4 + s;
            const QRectF r = tileRect(s, sz).translated(dx, 0);
            if (k < n) {
                app::TerminalTab *tab = list[size_t(k)];
                if (tab == _held) continue;
                if (tab == _pushed) {
                    p.save();
                    const double fade = 1 - 0.7 * std::clamp(-_away / r.height(), 0.0, 1.0);
                    p.setOpacity(p.opacity() * fade);
                    paintTile(p, tab, k, r.translated(0, _away), true);
                    p.restore();
                } else {
                    // A cell whose place changed moves there.
                    const QPointF strip = tileRect(s, sz).topLeft() + QPointF(pg * width(), 0);
                    const QPointF at = cellAt(tab, strip) - QPointF(_pagePos * width(), 0);
                    const QRectF cellRect(at, r.size());
                    const double scale = liftScale(tab);
                    p.save();
                    if (scale != 1) {
                        p.translate(cellRect.center());
                        p.scale(scale, scale);
                        p.translate(-cellRect.center());
                    }
                    paintTile(p, tab, k, cellRect, false);
                    p.restore();
                }
            } else if (plus && k == n) {
                paintNewSessionTile(p, r, _in.colors, OverviewTexts(tabs.language()).t(QStringLiteral("newSession")));
            }
        }
    }
    // The lifted tile above the others, a little larger, following the finger while dragged.
    if (_held) {
        const auto it = std::find(list.begin(), list.end(), _held);
        if (it != list.end()) {
            const int k = int(it - list.begin());
            QRectF r = placeOf(k);
            if (_dragging) r.moveTopLeft(_finger - _grab);
            // Let go, it moves to its place from where the finger left it.
            _drawnAt[_held] = r.topLeft() + QPointF(_pagePos * width(), 0);
            _moves.erase(_held);
            p.save();
            const double scale = liftScale(_held);
            p.translate(r.center());
            p.scale(scale, scale);
            p.translate(-r.center());
            paintTile(p, _held, k, r, true);
            p.restore();
        }
    }
    p.setTransform({});
    if (pages > 1) {
        // The page dots.
        const double dot = 6, gap = 5;
        const double w = pages * dot + (pages - 1) * gap + 16;
        const QRectF pill(width() / 2.0 - w / 2, height() - 8 - 16, w, 16);
        p.setRenderHint(QPainter::Antialiasing);
        QColor under = _in.colors.background;
        under.setAlphaF(0.9f);
        p.setPen(Qt::NoPen);
        p.setBrush(under);
        p.drawRoundedRect(pill, 6, 6);
        p.setBrush(_in.colors.key);
        p.drawRoundedRect(pill, 6, 6);
        for (int i = 0; i < pages; ++i) {
            QColor colour = i == page() ? _in.colors.text : _in.colors.muted;
            if (i != page()) colour.setAlphaF(colour.alphaF() * 0.4f);
            p.setBrush(colour);
            p.drawEllipse(QRectF(pill.left() + 8 + i * (dot + gap), pill.center().y() - dot / 2, dot, dot));
        }
    }
}

} // namespace mobile
