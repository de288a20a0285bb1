#include "mobile/vaults/PhoneDrawer.h"

#include "app/kit/Motion.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QEasingCurve>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace mobile::vaults {

double DrawerMotion::panelWidthFor(double screenWidth, double leftInset)
{
    return std::min(0.82 * screenWidth, 300.0) + leftInset;
}

void DrawerMotion::dragBy(double dx)
{
    if (panelWidth <= 0) return;
    t = std::clamp(t + dx / panelWidth, 0.0, 1.0);
}

bool DrawerMotion::release(double velocity)
{
    dragging = false;
    if (std::abs(velocity) > flingSpeed) return velocity > 0;
    return t > 0.5;
}

std::chrono::milliseconds DrawerMotion::timeTo(bool open) const
{
    const double left = open ? 1 - t : t;
    const auto full = open ? openTime : closeTime;
    return std::chrono::milliseconds(qint64(std::lround(double(full.count()) * left)));
}

namespace {

constexpr int edgeWidth = 20;

// Takes every touch that reaches it, so that none falls through to the scrim (whose tap closes):
// the drawer's filter moves the drawer by drags on the panel and what lies on it.
class DrawerPanel final : public QWidget {
public:
    explicit DrawerPanel(QWidget *parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("menu-panel"));
        setAccessibleName(QStringLiteral("Menu"));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::page.resolve(this));
    }
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
};

// Catches a drag from the left edge while the drawer is closed.
class DrawerEdge final : public QWidget {
public:
    explicit DrawerEdge(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("menu-edge")); }
};

} // namespace

PhoneDrawer::PhoneDrawer(QWidget *host, std::function<QWidget *()> content)
    : QWidget(host), _host(host), _content(std::move(content)), _panel(new DrawerPanel(this)),
      _edge(new DrawerEdge(host)), _animation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("menu-scrim"));
    setAccessibleName(QStringLiteral("Close menu"));
    _host->installEventFilter(this);
    _edge->installEventFilter(this);
    // The rows on the panel take their presses: the drawer sees their drags before they do.
    qApp->installEventFilter(this);
    _edge->hide();
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _motion.t = value.toDouble();
        apply();
    });
    hide();
    place();
}

void PhoneDrawer::setEdgeSwipe(bool on)
{
    _edgeSwipe = on;
    apply();
}

void PhoneDrawer::rebuild()
{
    if (_inside) _inside->deleteLater();
    _inside = _content ? _content() : nullptr;
    if (_inside) _panel->layout()->addWidget(_inside);
}

void PhoneDrawer::open()
{
    if (_motion.t >= 1 && !_animation->state()) return;
    if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
    if (_motion.t == 0) {
        Haptic::select();
        rebuild();
    }
    animateTo(true);
}

void PhoneDrawer::close() { animateTo(false); }

void PhoneDrawer::dragStart()
{
    if (_motion.t == 0) {
        if (QWidget *focus = QApplication::focusWidget()) focus->clearFocus();
        rebuild();
    }
    _animation->stop();
    _motion.dragStart();
    apply();
}

void PhoneDrawer::dragBy(double dx)
{
    if (!_motion.dragging) return;
    _motion.dragBy(dx);
    apply();
}

void PhoneDrawer::dragEnd(double velocity)
{
    if (!_motion.dragging) return;
    const bool opens = _motion.release(velocity);
    if (opens && _motion.t < 1) Haptic::select();
    animateTo(opens);
}

void PhoneDrawer::animateTo(bool openIt)
{
    _animation->stop();
    const double end = openIt ? 1.0 : 0.0;
    const auto time = kit::Motion::of(_motion.timeTo(openIt));
    if (time.count() <= 0 || _motion.t == end) {
        _motion.t = end;
        apply();
        return;
    }
    _animation->setStartValue(_motion.t);
    _animation->setEndValue(end);
    _animation->setDuration(int(time.count()));
    QEasingCurve curve(QEasingCurve::BezierSpline);
    if (openIt) curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
    else curve.addCubicBezierSegment(QPointF(0.8, 0.0), QPointF(0.8, 0.2), QPointF(1, 1));
    _animation->setEasingCurve(curve);
    _animation->start();
}

void PhoneDrawer::apply()
{
    const bool shown = _motion.t > 0 || _motion.dragging;
    setVisible(shown);
    if (shown) raise();
    _edge->setVisible(_edgeSwipe && !shown);
    if (_edge->isVisible()) _edge->raise();
    _panel->move(int(std::lround(-_motion.panelWidth * (1 - _motion.t))), 0);
    update();
    Q_EMIT moved(_motion.t);
}

void PhoneDrawer::place()
{
    setGeometry(_host->rect());
    _motion.panelWidth = DrawerMotion::panelWidthFor(_host->width());
    _panel->setGeometry(int(std::lround(-_motion.panelWidth * (1 - _motion.t))), 0, int(std::ceil(_motion.panelWidth)),
                        _host->height());
    _edge->setGeometry(0, 0, edgeWidth, _host->height());
}

void PhoneDrawer::track(const QMouseEvent *event)
{
    const QPointF at = event->globalPosition();
    const qint64 ms = qint64(event->timestamp());
    const double dx = at.x() - _lastAt.x();
    if (ms > _lastMs) _speed = dx * 1000.0 / double(ms - _lastMs);
    _lastAt = at;
    _lastMs = ms;
    dragBy(dx);
}

bool PhoneDrawer::panelEvent(QWidget *target, QEvent *event)
{
    auto *mouse = static_cast<QMouseEvent *>(event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (mouse->button() != Qt::LeftButton) return false;
        _panelGesture = PanelGesture::undecided;
        _pressAt = _lastAt = mouse->globalPosition();
        _lastMs = qint64(mouse->timestamp());
        _speed = 0;
        return false;
    case QEvent::MouseMove: {
        if (!(mouse->buttons() & Qt::LeftButton)) return false;
        if (_panelGesture == PanelGesture::undecided) {
            const QPointF moved = mouse->globalPosition() - _pressAt;
            const double slop = QApplication::startDragDistance();
            if (std::abs(moved.y()) >= slop && std::abs(moved.y()) >= std::abs(moved.x())) {
                _panelGesture = PanelGesture::notOurs; // the list's scroll
                return false;
            }
            if (std::abs(moved.x()) < slop) return false;
            _panelGesture = PanelGesture::dragging;
            // The finger now moves the drawer: the row under it is let go without a tap.
            if (auto *button = qobject_cast<QAbstractButton *>(target)) button->setDown(false);
            dragStart();
        }
        if (_panelGesture != PanelGesture::dragging) return false;
        track(mouse);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        const bool ours = _panelGesture == PanelGesture::dragging;
        _panelGesture = PanelGesture::none;
        if (!ours) return false;
        dragEnd(_speed);
        return true;
    }
    default:
        return false;
    }
}

bool PhoneDrawer::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if ((type == QEvent::MouseButtonPress || type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) &&
        watched->isWidgetType() && isVisible()) {
        // A move a row passes on reaches its parents as well; only the drag's own moves change
        // anything, and the first sight of each takes it.
        auto *target = static_cast<QWidget *>(watched);
        if (target == _panel || _panel->isAncestorOf(target)) return panelEvent(target, event);
    }
    if (watched == _host && event->type() == QEvent::Resize) place();
    if (watched == _edge) {
        auto *mouse = static_cast<QMouseEvent *>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(mouse);
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(mouse);
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(mouse);
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PhoneDrawer::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const bool dark = Ws::page.resolve(this).lightness() < 128;
    QColor shade = Ws::scrim.on(dark);
    shade.setAlphaF(std::clamp(_motion.t * (dark ? 0.5 : 0.3), 0.0, 1.0));
    p.fillRect(rect(), shade);
    QColor shadow(0, 0, 0);
    shadow.setAlphaF(dark ? 0.45 : 0.16);
    const QRect panel = _panel->geometry();
    for (int i = 1; i <= 12; ++i) {
        QColor ring = shadow;
        ring.setAlphaF(shadow.alphaF() * (1.0 - i / 13.0) / 6);
        p.fillRect(QRect(panel.right() + i, 0, 1, height()), ring);
    }
}

void PhoneDrawer::mousePressEvent(QMouseEvent *event)
{
    _pressAt = _lastAt = event->globalPosition();
    _lastMs = qint64(event->timestamp());
    _speed = 0;
    _moved = false;
}

void PhoneDrawer::mouseMoveEvent(QMouseEvent *event)
{
    const QPointF at = event->globalPosition();
    if (!_moved && std::abs(at.x() - _pressAt.x()) < QApplication::startDragDistance()) return;
    if (!_moved) {
        _moved = true;
        dragStart();
    }
    track(event);
}

void PhoneDrawer::mouseReleaseEvent(QMouseEvent *event)
{
    if (_moved) {
        dragEnd(_speed);
        return;
    }
    // A tap on the scrim closes the drawer; one on the edge strip does nothing.
    if (isVisible() && !_panel->geometry().contains(event->position().toPoint())) close();
}

} // namespace mobile::vaults
