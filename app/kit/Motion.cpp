#include "app/kit/Motion.h"

#include <QPointF>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace kit {

namespace {
bool reducedMotion = false;

QEasingCurve cubic(double x1, double y1, double x2, double y2)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1, 1));
    return curve;
}

qreal flippedExit(qreal t)
{
    static const QEasingCurve exit = Motion::exit();
    return 1.0 - exit.valueForProgress(1.0 - t);
}

qreal spring(qreal t) { return SpringCurve::transform(t); }
} // namespace

bool Motion::reduced() { return reducedMotion; }
void Motion::setReduced(bool reduced) { reducedMotion = reduced; }

std::chrono::milliseconds Motion::of(std::chrono::milliseconds duration)
{
    return reducedMotion ? std::chrono::milliseconds(0) : duration;
}

QEasingCurve Motion::easing() { return cubic(0.2, 0.8, 0.2, 1.0); }
QEasingCurve Motion::exit() { return cubic(0.4, 0.0, 0.9, 0.6); }

QEasingCurve Motion::exitFlipped()
{
    QEasingCurve curve;
    curve.setCustomType(flippedExit);
    return curve;
}

Motion::MenuStyle Motion::menu()
{
    if (reducedMotion)
        return MenuStyle{std::chrono::milliseconds(0), QEasingCurve(), std::chrono::milliseconds(0), QEasingCurve(),
                         false};
    return MenuStyle{std::chrono::milliseconds(240), easing(), std::chrono::milliseconds(150), exitFlipped(), true};
}

void Motion::start(QVariantAnimation *animation, std::chrono::milliseconds duration, const QEasingCurve &curve)
{
    animation->stop();
    const auto time = of(duration);
    if (time.count() == 0) {
        // Jump to the end: one value change, then finished, as a finished animation would end.
        animation->setDuration(1);
        animation->setEasingCurve(QEasingCurve::Linear);
        animation->start();
        animation->setCurrentTime(1);
        return;
    }
    animation->setDuration(int(time.count()));
    animation->setEasingCurve(curve);
    animation->start();
}

double SpringCurve::transform(double t)
{
    if (t <= 0) return 0;
    if (t >= 1) return 1;
    const double w0 = 2 * std::numbers::pi / response;
    const double zeta = damping;
    const double w = w0 * std::sqrt(1 - zeta * zeta);
    const double time = t * duration;
    return 1 - std::exp(-zeta * w0 * time) * (std::cos(w * time) + (zeta * w0 / w) * std::sin(w * time));
}

QEasingCurve SpringCurve::curve()
{
    QEasingCurve curve;
    curve.setCustomType(spring);
    return curve;
}

} // namespace kit
