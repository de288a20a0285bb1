#include "app/shell/FirstLaunchMotion.h"

#include "app/kit/Motion.h"
#include "app/shell/RootTypes.h"

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace shell {

namespace {

double clamp01(double v) { return std::clamp(v, 0.0, 1.0); }
double easeOutCubic(double t) { return 1 - std::pow(1 - clamp01(t), 3); }
double easeOut(double t)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    return curve.valueForProgress(clamp01(t));
}
double part(double t, double from, double to) { return clamp01((t - from) / (to - from)); }

void setOpacity(QWidget *widget, double opacity)
{
    auto *effect = qobject_cast<QGraphicsOpacityEffect *>(widget->graphicsEffect());
    if (!effect) {
        effect = new QGraphicsOpacityEffect(widget);
        widget->setGraphicsEffect(effect);
    }
    effect->setOpacity(clamp01(opacity));
    // A fully shown part needs no effect (text stays sharp, no offscreen pass).
    effect->setEnabled(opacity < 1);
}

} // namespace

FirstLaunchMotion::FirstLaunchMotion(QWidget *icon, QWidget *title, std::vector<QWidget *> actions, bool animate,
                                     QWidget *parent)
    : QWidget(parent), _icon(icon), _title(title), _actions(std::move(actions)), _animate(animate),
      _motion(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("welcome-motion"));
    _icon->setParent(this);
    _icon->setObjectName(QStringLiteral("lock-logo"));
    // The motion sizes the icon itself.
    _icon->setMinimumSize(0, 0);
    _icon->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    _title->setParent(this);
    for (QWidget *action : _actions) {
        action->setParent(this);
        action->installEventFilter(this);
    }
    _title->installEventFilter(this);
    _icon->installEventFilter(this);
    _motion->setStartValue(0.0);
    _motion->setEndValue(1.0);
    connect(_motion, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _progress = value.toDouble();
        place();
    });
    connect(_motion, &QVariantAnimation::finished, this, [this] { _done = true; });
    place();
}

void FirstLaunchMotion::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    begin();
}

void FirstLaunchMotion::begin()
{
    if (_started) return;
    _started = true;
    _reduced = kit::Motion::reduced();
    if (!_animate) {
        _progress = 1;
        _done = true;
        place();
        return;
    }
    _motion->setDuration(_reduced ? reducedMs : durationMs);
    place();
    if (LaunchHold::instance().held()) {
        _waiting = true;
        connect(&LaunchHold::instance(), &LaunchHold::changed, this, [this](bool held) {
            if (held) return;
            disconnect(&LaunchHold::instance(), &LaunchHold::changed, this, nullptr);
            _waiting = false;
            if (_progress < 1) run();
        });
        return;
    }
    run();
}

void FirstLaunchMotion::run() { _motion->start(); }

void FirstLaunchMotion::finish()
{
    if (_done) return;
    disconnect(&LaunchHold::instance(), &LaunchHold::changed, this, nullptr);
    _waiting = false;
    _motion->stop();
    _progress = 1;
    _done = true;
    place();
}

void FirstLaunchMotion::setBottomSpace(double space)
{
    _bottom = space;
    place();
}

bool FirstLaunchMotion::eventFilter(QObject *watched, QEvent *event)
{
    // A press anywhere completes the motion; the press still reaches its target.
    if (event->type() == QEvent::MouseButtonPress) finish();
    return QWidget::eventFilter(watched, event);
}

void FirstLaunchMotion::mousePressEvent(QMouseEvent *event)
{
    finish();
    event->ignore();
}

void FirstLaunchMotion::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void FirstLaunchMotion::place()
{
    const double t = _progress * (_reduced ? reducedMs : durationMs);
    // Under reduced motion every part is in place and the whole view only fades in.
    const auto at = [&](double from, double to) { return _reduced ? 1.0 : part(t, from, to); };
    const double icon = easeOutCubic(at(0, 450));
    const double title = easeOutCubic(at(300, 700));
    const double W = width(), H = height();
    const double w = std::clamp(W - 32, 0.0, maxWidth);
    const int titleHeight = _title->heightForWidth(int(w)) > 0 ? _title->heightForWidth(int(w))
                                                               : _title->sizeHint().height();
    double actionsHeight = 0;
    for (QWidget *action : _actions) actionsHeight += action->sizeHint().height();
    if (!_actions.empty()) actionsHeight += 10.0 * double(_actions.size() - 1);
    const double b = titleHeight + 108.64;
    const double c = std::max(b + 36, H - _bottom - actionsHeight);
    const double e = std::max(0.0, (c - 36 - b) / 2);
    const double centreY = H / 2 + (40.32 + e - H / 2) * icon;
    const double scale = 1 + (endScale - 1) * icon;
    const double side = iconSize * scale;
    _icon->setGeometry(int(std::lround(W / 2 - side / 2)), int(std::lround(centreY - side / 2)), int(std::lround(side)),
                       int(std::lround(side)));
    const double left = (W - w) / 2;
    _title->setGeometry(int(left), int(std::lround(e + 108.64 + 8 * (1 - title))), int(w), titleHeight);
    setOpacity(_title, title);
    double y = c;
    for (size_t i = 0; i < _actions.size(); ++i) {
        QWidget *action = _actions[i];
        const double a = easeOutCubic(at(450 + 60 * double(i), 900));
        const int h = action->sizeHint().height();
        action->setGeometry(int(left), int(std::lround(y + 24 * (1 - a))), int(w), h);
        setOpacity(action, a);
        y += h + 10;
    }
    // Under reduced motion the whole layout fades in with the motion.
    if (_reduced) setOpacity(this, _progress);
    update();
}

void FirstLaunchMotion::paintEvent(QPaintEvent *)
{
    const double t = _progress * (_reduced ? reducedMs : durationMs);
    const double glow = _reduced ? 1.0 : easeOut(part(t, 150, 600));
    if (glow <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = _icon->geometry().center();
    QRadialGradient gradient(centre, 268.8 / 2);
    QColor amber(0xE8, 0xAE, 0x45, 0x38);
    gradient.setColorAt(0, amber);
    amber.setAlpha(0);
    gradient.setColorAt(1, amber);
    p.setOpacity(glow);
    p.setPen(Qt::NoPen);
    p.setBrush(gradient);
    p.drawEllipse(centre, 268.8 / 2, 268.8 / 2);
}

} // namespace shell
