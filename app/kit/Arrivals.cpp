#include "app/kit/Arrivals.h"

#include "app/kit/Motion.h"

#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <chrono>

namespace kit {

namespace {

std::chrono::milliseconds entranceTime(bool spring)
{
    return spring ? std::chrono::milliseconds(420) : std::chrono::milliseconds(240);
}

QEasingCurve entranceCurve(bool spring) { return spring ? SpringCurve::curve() : Motion::easing(); }

// The step at the animation's plain progress: the fade follows it, the scale follows the curve.
Arrivals::Step stepAt(double progress, const QEasingCurve &curve)
{
    return Arrivals::Step{progress, curve.valueForProgress(progress)};
}

} // namespace

Arrivals::Arrivals(bool spring, QObject *parent) : QObject(parent), _spring(spring) { }

QSet<QString> Arrivals::arriving(const QSet<QString> &known, const QSet<QString> &now)
{
    QSet<QString> added;
    for (const QString &key : now)
        if (!known.contains(key)) added.insert(key);
    if (added.size() > 4 && added.size() * 2 > now.size()) return {};
    return added;
}

void Arrivals::update(const QStringList &keys)
{
    const QSet<QString> now(keys.begin(), keys.end());
    const QSet<QString> added = _started ? arriving(_known, now) : QSet<QString>();
    _started = true;
    _known = now;
    if (added.isEmpty() || Motion::reduced()) return;
    // One run for the keys of this update; the plain progress drives it, the step reads the curve.
    auto *run = new QVariantAnimation(this);
    run->setStartValue(0.0);
    run->setEndValue(1.0);
    run->setDuration(int(entranceTime(_spring).count()));
    for (const QString &key : added) _runs.insert(key, run);
    connect(run, &QVariantAnimation::valueChanged, this, &Arrivals::advanced);
    connect(run, &QVariantAnimation::finished, this, [this, run] {
        for (auto it = _runs.begin(); it != _runs.end();) it = it.value() == run ? _runs.erase(it) : std::next(it);
        run->deleteLater();
        Q_EMIT advanced();
    });
    run->start();
}

std::optional<Arrivals::Step> Arrivals::step(const QString &key) const
{
    const QVariantAnimation *run = _runs.value(key);
    if (!run) return std::nullopt;
    return stepAt(run->currentValue().toDouble(), entranceCurve(_spring));
}

ArrivalEffect::ArrivalEffect(QObject *parent) : QGraphicsEffect(parent) { }

void ArrivalEffect::setStep(Arrivals::Step step)
{
    _step = step;
    update();
}

void ArrivalEffect::draw(QPainter *painter)
{
    QPoint offset;
    const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (picture.isNull()) return;
    const QRectF box(offset, picture.deviceIndependentSize());
    painter->save();
    painter->setOpacity(painter->opacity() * _step.fade);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(box.center());
    painter->scale(_step.scaleFactor(), _step.scaleFactor());
    painter->translate(-box.center());
    painter->drawPixmap(offset, picture);
    painter->restore();
}

void arriveWidget(QWidget *widget, bool spring)
{
    if (!widget || Motion::reduced()) return;
    auto *effect = new ArrivalEffect(widget);
    widget->setGraphicsEffect(effect);
    auto *run = new QVariantAnimation(widget);
    run->setStartValue(0.0);
    run->setEndValue(1.0);
    run->setDuration(int(entranceTime(spring).count()));
    const QEasingCurve curve = entranceCurve(spring);
    QPointer<ArrivalEffect> drawn(effect);
    QObject::connect(run, &QVariantAnimation::valueChanged, effect, [drawn, curve](const QVariant &value) {
        if (drawn) drawn->setStep(stepAt(value.toDouble(), curve));
    });
    QObject::connect(run, &QVariantAnimation::finished, widget, [widget, drawn] {
        if (drawn && widget->graphicsEffect() == drawn) widget->setGraphicsEffect(nullptr);
    });
    run->start(QAbstractAnimation::DeleteWhenStopped);
}

} // namespace kit
