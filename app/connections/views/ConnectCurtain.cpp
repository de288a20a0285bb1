#include "app/connections/views/ConnectCurtain.h"

#include "app/connections/views/ConnectParts.h"
#include "app/kit/Motion.h"
#include "terminal/session/TerminalSession.h"

#include <QApplication>
#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QTimer>
#include <QVariantAnimation>

namespace connections {

ConnectCurtain::ConnectCurtain(terminal::TerminalSession &session, bool hasServer, std::function<QWidget *()> builder,
                               QWidget *parent)
    : PaneCurtain(parent), _session(&session), _hasServer(hasServer), _builder(std::move(builder))
{
    setObjectName(QStringLiteral("connect-curtain"));
    _effect = new QGraphicsOpacityEffect(this);
    _effect->setOpacity(0);
    setGraphicsEffect(_effect);
    _fade = new QVariantAnimation(this);
    connect(_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _fadeValue = value.toDouble();
        render();
    });
    connect(_fade, &QVariantAnimation::finished, this, [this] {
        _fadeValue = _fadeTarget;
        render();
    });
    _ticker = new QTimer(this);
    _ticker->setInterval(tickMs);
    connect(_ticker, &QTimer::timeout, this, &ConnectCurtain::step);
    _minimum = new QTimer(this);
    _minimum->setSingleShot(true);
    hide();
}

bool ConnectCurtain::covering() const { return isVisible() && _active; }

bool ConnectCurtain::ticking() const { return _ticker->isActive(); }

bool ConnectCurtain::waitingMinimum() const { return _minimum->isActive(); }

bool ConnectCurtain::failed() const { return _session && failureOf(*_session).has_value(); }

int ConnectCurtain::target() const
{
    if (!_session) return stepCount;
    if (_session->state() == terminal::SessionState::connected) return stepCount;
    return int(currentStep(*_session));
}

void ConnectCurtain::follow(bool active)
{
    _reduced = kit::Motion::reduced();
    _active = active;
    if (!_started) {
        _started = true;
        if (active) {
            start();
            schedule();
        }
    } else {
        track();
    }
    render();
}

void ConnectCurtain::start()
{
    _minimum->stop();
    if (!_reduced) _minimum->start(minimumMs);
    _shown = _session ? int(currentStep(*_session)) : 0;
    _finishing = false;
    if (!_reduced && !failed()) fadeTo(1, fadeInMs);
    else setFade(1);
}

void ConnectCurtain::track()
{
    if (_active) {
        _finishing = false;
        if (!fadingInOrShown()) {
            // A failure shows at once, without fading in.
            if (_session && _session->state() == terminal::SessionState::closed) setFade(1);
            else start();
        }
        if (!failed() && target() >= _shown) {
            schedule();
            return;
        }
        _shown = target();
        schedule();
        return;
    }
    if (fadingInOrShown() && !_finishing) {
        _finishing = _hasServer && _session && _session->state() == terminal::SessionState::connected && !_reduced;
        if (!_finishing) leave();
    }
    schedule();
}

void ConnectCurtain::schedule()
{
    const int goal = target();
    const bool advance = _shown < goal && !_reduced && !failed();
    if (_reduced) _shown = goal;
    if (advance || _finishing) {
        if (!_ticker->isActive()) {
            if (advance) ++_shown;
            _ticker->start();
        }
    } else {
        _ticker->stop();
    }
    setConnectPace(this, _active || _finishing ? _shown : stepCount);
}

void ConnectCurtain::step()
{
    if (_shown < target()) ++_shown;
    if (_finishing && _shown >= stepCount && !_minimum->isActive()) {
        _finishing = false;
        leave();
    }
    schedule();
    render();
}

void ConnectCurtain::leave()
{
    if (_reduced) setFade(0);
    else fadeTo(0, fadeOutMs);
}

void ConnectCurtain::fadeTo(double value, int ms)
{
    _fadeTarget = value;
    _fade->stop();
    _fade->setStartValue(_fadeValue);
    _fade->setEndValue(value);
    _fade->setDuration(ms);
    // In: Cubic(0.2, 0.8, 0.2, 1.0); out: the flipped Cubic(0.4, 0.0, 0.9, 0.6). The animation
    // itself runs from the shown value down to 0, which is that flip already, so the fade out
    // takes the unflipped points: it starts slowly and drops at the end.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    if (value >= 1) curve.addCubicBezierSegment(QPointF(0.2, 0.8), QPointF(0.2, 1.0), QPointF(1, 1));
    else curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.9, 0.6), QPointF(1, 1));
    _fade->setEasingCurve(curve);
    _fade->start();
}

void ConnectCurtain::setFade(double value)
{
    _fade->stop();
    _fadeTarget = value;
    _fadeValue = value;
}

void ConnectCurtain::tickNow()
{
    if (_ticker->isActive()) step();
}

void ConnectCurtain::endMinimumNow()
{
    if (_minimum->isActive()) _minimum->stop();
}

void ConnectCurtain::seekFade(double fraction)
{
    if (_fade->state() == QAbstractAnimation::Running) _fade->setCurrentTime(int(fraction * _fade->duration()));
}

void ConnectCurtain::endFadeNow()
{
    if (_fade->state() == QAbstractAnimation::Running) {
        _fade->stop();
        _fadeValue = _fadeTarget;
        render();
    }
}

void ConnectCurtain::render()
{
    const bool dismissed = _fadeValue <= 0 && _fade->state() != QAbstractAnimation::Running;
    if (dismissed && !_active) {
        hide();
        return;
    }
    if (!_view && _builder) {
        _view = _builder();
        if (_view) {
            _view->setParent(this);
            _view->setGeometry(rect());
            _view->show();
        }
    }
    _effect->setOpacity(_fadeValue);
    _effect->setEnabled(_fadeValue < 1);
    // Finishing or fading out, the terminal under the curtain takes the pointer and the keys.
    const bool through = !_active;
    setAttribute(Qt::WA_TransparentForMouseEvents, through);
    for (QWidget *child : findChildren<QWidget *>()) child->setAttribute(Qt::WA_TransparentForMouseEvents, through);
    if (through && isAncestorOf(QApplication::focusWidget())) QApplication::focusWidget()->clearFocus();
    if (!isVisible()) {
        show();
        raise();
    }
}

void ConnectCurtain::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (_view) _view->setGeometry(rect());
}

} // namespace connections
