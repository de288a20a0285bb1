#include "mobile/terminal/PanelRoute.h"

#include "mobile/kit/PhoneNavigator.h"
#include "mobile/kit/PhoneOverlay.h"
#include "mobile/kit/Ws.h"

#include <QApplication>
#include <QEasingCurve>
#include <QKeyEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

namespace mobile::term {

namespace {

QPointer<TerminalPanelRoute> &mostRecentPanel()
{
    static QPointer<TerminalPanelRoute> route;
    return route;
}

QEasingCurve panelCurve(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

QColor shadowAt(const QWidget *context, double alpha)
{
    Q_UNUSED(context);
    QColor colour(Qt::black);
    colour.setAlphaF(alpha);
    return colour;
}

// The panel's surface: the page colour and its shadow on the left edge.
class PanelSurface final : public QWidget {
public:
    explicit PanelSurface(QWidget *parent) : QWidget(parent) { setObjectName(QStringLiteral("terminal-panel")); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), Ws::page.resolve(this));
    }
};

} // namespace

int panelWidthIn(int windowWidth) { return windowWidth < 600 ? windowWidth : 420; }

TerminalPanelRoute *TerminalPanelRoute::current() { return mostRecentPanel().data(); }

TerminalPanelRoute::TerminalPanelRoute(QWidget *window, std::function<QWidget *(TerminalPanelRoute &)> builder,
                                       bool reduced, std::function<void()> onPop)
    : QWidget(window), _window(window), _focusBefore(QApplication::focusWidget()), _reduced(reduced),
      _onPop(std::move(onPop))
{
    setObjectName(QStringLiteral("terminal-panel-route"));
    mostRecentPanel() = this;
    _panel = new PanelSurface(this);
    auto *column = new QVBoxLayout(_panel);
    column->setContentsMargins(0, 0, 0, 0);
    _navigator = new PhoneNavigator(_panel);
    _navigator->setObjectName(QStringLiteral("panel-navigator"));
    column->addWidget(_navigator);
    _animation = new QVariantAnimation(this);
    connect(_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setValue(v.toDouble()); });
    if (window) window->installEventFilter(this);
    setGeometry(window ? window->rect() : QRect());
    _navigator->push(builder(*this));
    show();
    raise();
    _panel->setFocusPolicy(Qt::StrongFocus);
    _panel->setFocus();
    animateTo(1.0, kOpenMs, true);
}

TerminalPanelRoute::~TerminalPanelRoute() { runOnPop(); }

void TerminalPanelRoute::runOnPop()
{
    // Once, as the pop starts: a panel opened while this one still slides out sees what it kept.
    if (std::function<void()> onPop = std::exchange(_onPop, nullptr)) onPop();
}

bool TerminalPanelRoute::isCurrent() const
{
    if (_closing || _done) return false;
    // A phone surface (alert, action sheet) opened over the window stands above the panel.
    if (_window)
        for (QObject *child : _window->children())
            if (auto *overlay = qobject_cast<PhoneOverlay *>(child);
                overlay && overlay->isVisible() && !overlay->isFinished())
                return false;
    return true;
}

void TerminalPanelRoute::setValue(double value)
{
    _value = std::clamp(value, 0.0, 1.0);
    place();
    update();
}

void TerminalPanelRoute::place()
{
    const int w = panelWidthIn(width());
    const int x = width() - int(std::lround(w * _value));
    _panel->setGeometry(x, 0, w, height());
}

void TerminalPanelRoute::animateTo(double target, int ms, bool forward)
{
    _animation->stop();
    if (_reduced || ms <= 0 || std::abs(target - _value) < 1e-9) {
        setValue(target);
        if (target <= 0.0 && _closing) finishClose();
        return;
    }
    _animation->setStartValue(_value);
    _animation->setEndValue(target);
    _animation->setDuration(ms);
    // A finger-driven value moves linearly; otherwise the panel's own curves.
    if (_gesture) _animation->setEasingCurve(QEasingCurve::Linear);
    else if (forward) _animation->setEasingCurve(panelCurve(0.2, 0.8, 0.2, 1.0));
    else _animation->setEasingCurve(panelCurve(0.4, 0.0, 0.9, 0.6));
    _animation->start();
}

void TerminalPanelRoute::pop()
{
    if (_closing || _done) return;
    _closing = true;
    runOnPop();
    setAttribute(Qt::WA_TransparentForMouseEvents);
    disconnect(_animation, &QVariantAnimation::finished, this, nullptr);
    connect(_animation, &QVariantAnimation::finished, this, [this] {
        if (_closing) finishClose();
    });
    // The reverse transition runs from where the panel stands.
    animateTo(0.0, int(std::lround(kCloseMs * _value)), false);
}

void TerminalPanelRoute::finishClose()
{
    if (_done) return;
    _done = true;
    _gesture = false;
    runOnPop();
    hide();
    if (_focusBefore) _focusBefore->setFocus();
    if (mostRecentPanel() == this) mostRecentPanel() = nullptr;
    Q_EMIT closed();
    deleteLater();
}

void TerminalPanelRoute::dragStart()
{
    if (_closing) return;
    _animation->stop();
    _gesture = true;
}

double TerminalPanelRoute::dragUpdate(double fraction)
{
    if (_closing) return _value;
    setValue(_value - fraction);
    return _value;
}

void TerminalPanelRoute::dragEnd(double velocity)
{
    if (_closing || _done) return;
    if (velocity > 1.0 || (velocity > -1.0 && _value < 0.5)) {
        // The gesture lasts until the panel has gone (finishClose): it slides out following the
        // value, from where the finger left it.
        if (isCurrent()) pop();
        else _gesture = false;
        return;
    }
    // Settle open along the opening curve; the gesture ends when the panel stops moving.
    const int ms = int(std::lround(kSettleMs * (1.0 - _value)));
    _animation->stop();
    if (_reduced || ms <= 0) {
        setValue(1.0);
        _gesture = false;
        return;
    }
    _animation->setStartValue(_value);
    _animation->setEndValue(1.0);
    _animation->setDuration(ms);
    _animation->setEasingCurve(panelCurve(0.2, 0.8, 0.2, 1.0));
    _animation->start();
    connect(
        _animation, &QVariantAnimation::finished, this, [this] { _gesture = false; }, Qt::SingleShotConnection);
}

bool TerminalPanelRoute::handleBack()
{
    if (_closing) return true;
    if (_navigator->canPop()) {
        _navigator->pop();
        return true;
    }
    if (isCurrent()) pop();
    return true;
}

bool TerminalPanelRoute::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _window && event->type() == QEvent::Resize) setGeometry(_window->rect());
    return QWidget::eventFilter(watched, event);
}

void TerminalPanelRoute::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The barrier fades in with the panel; the panel's shadow falls on it along its left edge.
    p.fillRect(rect(), shadowAt(this, 0.15 * _value));
    const int x = _panel->geometry().left();
    const int blur = 18;
    QLinearGradient shade(x - blur, 0, x, 0);
    shade.setColorAt(0, shadowAt(this, 0));
    shade.setColorAt(1, shadowAt(this, 0.2 * _value));
    p.fillRect(QRect(x - blur, 0, blur, height()), shade);
}

void TerminalPanelRoute::resizeEvent(QResizeEvent *) { place(); }

void TerminalPanelRoute::mousePressEvent(QMouseEvent *event)
{
    // The barrier takes the tap without closing the panel.
    event->accept();
}

void TerminalPanelRoute::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        handleBack();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace mobile::term
