#include "mobile/vaults/PhoneDrawer.h"

#include "app/kit/Motion.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QDateTime>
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

bool PhoneDrawer::eventFilter(QObject *watched, QEvent *event)
{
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
    _lastMs = QDateTime::currentMSecsSinceEpoch();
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
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const double dx = at.x() - _lastAt.x();
    if (ms > _lastMs) _speed = dx * 1000.0 / double(ms - _lastMs);
    _lastAt = at;
    _lastMs = ms;
    dragBy(dx);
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
