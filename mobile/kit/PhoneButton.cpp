#include "mobile/kit/PhoneButton.h"

#include "app/kit/Motion.h"
#include "app/kit/QvIcons.h"
#include "mobile/kit/Haptic.h"
#include "mobile/kit/PhoneIcons.h"
#include "mobile/kit/PhoneText.h"
#include "mobile/kit/Ws.h"

#include <QEasingCurve>
#include <QEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <cmath>

namespace mobile {

namespace {

const QColor kFilledContent = QColor::fromRgba(0xFF1B1204);

} // namespace

void paintSpinner(QPainter &p, const QPointF &centre, double radius, double turn, const QColor &colour)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 8; ++i) {
        QColor c = colour;
        c.setAlphaF(float(0.25 + 0.75 * std::fmod(i / 8.0 + turn, 1.0)));
        const double angle = 2 * M_PI * i / 8.0;
        const QPointF inner = centre + QPointF(std::cos(angle), std::sin(angle)) * radius * 0.45;
        const QPointF outer = centre + QPointF(std::cos(angle), std::sin(angle)) * radius;
        p.setPen(QPen(c, std::max(1.5, radius / 4.5), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(inner, outer);
    }
    p.restore();
}

PhoneButton::PhoneButton(const QString &label, std::function<void()> onPressed, Options options, QWidget *parent)
    : PhonePress(options.key, parent), _onPressed(std::move(onPressed)), _options(std::move(options))
{
    setText(label);
    setHighlight(false);
    if (label.isEmpty() && !_options.semanticLabel.isEmpty()) setAccessibleName(_options.semanticLabel);
    setSizePolicy(_options.expand ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    setEnabled(actionable());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (actionable()) _onPressed();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { pressChanged(true); });
    connect(this, &QAbstractButton::released, this, [this] { pressChanged(false); });
    _press = new QVariantAnimation(this);
    connect(_press, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        _scale = value.toDouble();
        update();
    });
    setBusy(_options.busy);
}

void PhoneButton::setBusy(bool busy)
{
    _options.busy = busy;
    setEnabled(actionable());
    if (busy && !_spinner) {
        _spinner = new QVariantAnimation(this);
        _spinner->setStartValue(0.0);
        _spinner->setEndValue(1.0);
        _spinner->setDuration(800);
        _spinner->setLoopCount(-1);
        connect(_spinner, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            _spin = value.toDouble();
            update();
        });
    }
    if (_spinner) {
        if (busy && !kit::Motion::reduced()) _spinner->start();
        else _spinner->stop();
    }
    update();
}

void PhoneButton::pressChanged(bool down)
{
    if (!actionable()) return;
    const double target = down ? 0.97 : 1.0;
    _press->stop();
    const auto duration = kit::Motion::of(std::chrono::milliseconds(down ? 90 : 420));
    if (duration.count() == 0) {
        _scale = 1.0; // no press scale under reduced motion
        update();
        return;
    }
    _press->setStartValue(_scale);
    _press->setEndValue(target);
    _press->setDuration(int(duration.count()));
    if (down) {
        QEasingCurve curve(QEasingCurve::BezierSpline);
        curve.addCubicBezierSegment({0.2, 0.8}, {0.2, 1.0}, {1.0, 1.0});
        _press->setEasingCurve(curve);
    } else {
        _press->setEasingCurve(QEasingCurve::OutBack);
    }
    _press->start();
}

void PhoneButton::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled()) _scale = 1.0;
    PhonePress::changeEvent(event);
}

QColor PhoneButton::contentColour() const
{
    if (!_onPressed) return Ws::tertiary.resolve(this);
    if (_options.kind == PhoneButtonKind::filled) return kFilledContent;
    return Ws::accent.resolve(this);
}

QColor PhoneButton::fillColour() const
{
    const bool down = isDown() && actionable();
    if (_options.kind == PhoneButtonKind::filled)
        return _onPressed ? (down ? Ws::fillPressedTop : Ws::fillTop) : Ws::fill.resolve(this);
    QColor tint = Ws::accent.resolve(this);
    tint.setAlphaF(down ? 0.2f : 0.12f);
    return tint;
}

QSize PhoneButton::sizeHint() const
{
    const QMargins padding = _options.padding.value_or(QMargins(18, 10, 18, 10));
    int content = 0;
    if (_options.icon) content += 20;
    if (_options.icon && !text().isEmpty()) content += 8;
    content += int(std::ceil(PhoneText::measure(text(), Ws::body.font(600))));
    return {std::max(44, content + padding.left() + padding.right()) + 6, _options.height + 6};
}

// The 3 around the box hold the focus ring.
QSize PhoneButton::minimumSizeHint() const { return {50, _options.height + 6}; }

void PhoneButton::paintContent(QPainter &p)
{
    const bool filled = _options.kind == PhoneButtonKind::filled;
    const bool off = !_onPressed;
    const bool down = isDown() && actionable();
    p.save();
    const QPointF centre = QRectF(rect()).center();
    p.translate(centre);
    p.scale(_scale, _scale);
    p.translate(-centre);
    const QRectF box = QRectF(rect()).adjusted(3, 3, -3, -3);
    const double r = radius();
    if (keyboardFocus() && hasFocus()) {
        QPainterPath ring;
        ring.addRoundedRect(box.adjusted(-1.25, -1.25, 1.25, 1.25), r + 1.25, r + 1.25);
        p.strokePath(ring, QPen(Ws::focusRing.resolve(this), 2.5));
    }
    QPainterPath shape;
    shape.addRoundedRect(box, r, r);
    if (filled && !off) {
        if (!down) {
            Ws::paintSurface(p, box,
                             Ws::surface(Qt::transparent, r, std::nullopt, 1.0,
                                         {Shadow{QColor::fromRgba(0x1FA07A3A), QPointF(0, 1), 2, 0}}));
        }
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, down ? Ws::fillPressedTop : Ws::fillTop);
        gradient.setColorAt(1, down ? Ws::fillPressedBottom : Ws::fillBottom);
        p.fillPath(shape, gradient);
        p.setPen(QPen(Ws::fillEdge.resolve(this), 1));
        p.drawPath(shape);
    } else if (filled) {
        p.fillPath(shape, Ws::fill.resolve(this));
    } else {
        p.fillPath(shape, fillColour());
        p.setPen(QPen(off ? Ws::separator.resolve(this) : Ws::tintEdge.resolve(this), 1));
        p.drawPath(shape);
    }
    if (_options.busy) {
        paintSpinner(p, box.center(), 9, _spin, filled ? kFilledContent : Ws::secondary.resolve(this));
        p.restore();
        return;
    }
    const QColor colour = contentColour();
    const QMargins padding = _options.padding.value_or(QMargins(18, 10, 18, 10));
    const double room = box.width() - padding.left() - padding.right() + 6;
    const double iconPart = _options.icon ? 20 + (text().isEmpty() ? 0 : 8) : 0;
    const QFont font = PhoneText::fitted(text(), Ws::body.font(600), std::max(10.0, room - iconPart));
    const double textWidth = PhoneText::measure(text(), font);
    double x = box.center().x() - (iconPart + textWidth) / 2;
    if (_options.icon) {
        phoneicon::paint(p, *_options.icon, QRectF(x, box.center().y() - 10, 20, 20), colour);
        x += iconPart;
    }
    p.setFont(font);
    p.setPen(colour);
    p.drawText(QRectF(x, box.top(), textWidth + 1, box.height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    p.restore();
}

ActionRow::ActionRow(const QString &label, std::function<void()> onPressed, Options options, QWidget *parent)
    : PhonePress(options.key, parent), _options(std::move(options))
{
    setText(label);
    setEnabled(bool(onPressed));
    setMinimumHeight(57);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    if (onPressed)
        connect(this, &QAbstractButton::clicked, this, [onPressed] {
            Haptic::select();
            onPressed();
        });
}

QColor ActionRow::rowColour() const
{
    if (!isEnabled()) return Ws::tertiary.resolve(this);
    return (_options.destructive ? Ws::danger : Ws::accent).resolve(this);
}

QSize ActionRow::sizeHint() const { return {320, 57}; }

void ActionRow::paintContent(QPainter &p)
{
    const QColor colour = rowColour();
    QRectF box = QRectF(rect()).adjusted(16, 0, -16, 0);
    double lead = 0;
    if (_options.busy) lead = 18 + 10;
    else if (_options.icon) lead = 20 + 8;
    const QFont font = Ws::body.font();
    double detailWidth = 0;
    if (!_options.detail.isEmpty())
        detailWidth = std::min(box.width() / 2, PhoneText::measure(_options.detail, font) + 1);
    const double labelRoom = box.width() - lead - (detailWidth > 0 ? detailWidth + 12 : 0);
    const QStringList lines = PhoneText::lines(text(), font, labelRoom, 2);
    double labelWidth = 0;
    for (const QString &line : lines) labelWidth = std::max(labelWidth, PhoneText::measure(line, font));
    double x = _options.centered ? box.center().x() - (lead + labelWidth) / 2 : box.left();
    if (_options.busy) {
        paintSpinner(p, QPointF(x + 9, box.center().y()), 9, 0, Ws::secondary.resolve(this));
    } else if (_options.icon) {
        phoneicon::paint(p, *_options.icon, QRectF(x, box.center().y() - 10, 20, 20), colour);
    }
    x += lead;
    const double block = lines.size() * Ws::body.lineSpacing();
    PhoneText::paint(p, QRectF(x, box.center().y() - block / 2, labelRoom, block), text(), Ws::body, 0, colour, 2,
                     Qt::AlignLeft);
    if (detailWidth > 0) {
        p.setFont(font);
        p.setPen(Ws::secondary.resolve(this));
        p.drawText(QRectF(box.right() - detailWidth, 0, detailWidth, height()), Qt::AlignRight | Qt::AlignVCenter,
                   QFontMetricsF(font).elidedText(_options.detail, Qt::ElideRight, detailWidth));
    }
}

} // namespace mobile
