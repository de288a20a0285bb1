#include "mobile/kit/HapticSwitch.h"

#include "mobile/kit/Haptic.h"
#include "mobile/kit/Ws.h"

#include <QPainter>

namespace mobile {

HapticSwitch::HapticSwitch(bool value, std::function<void(bool)> onChanged, std::optional<QColor> activeTrack,
                           const QString &key, QWidget *parent)
    : PhonePress(key, parent), _value(value), _active(std::move(activeTrack))
{
    setHighlight(false);
    setFixedSize(sizeHint());
    setEnabled(bool(onChanged));
    // Checkable, so a screen reader hears a switch and whether it is on; a tap leaves the state
    // to the owner (nextCheckState), which sets it with setValue.
    setCheckable(true);
    setChecked(value);
    if (onChanged)
        connect(this, &QAbstractButton::clicked, this, [this, onChanged] {
            Haptic::select();
            onChanged(!_value);
        });
}

void HapticSwitch::setValue(bool value)
{
    _value = value;
    setChecked(value);
    update();
}

QColor HapticSwitch::trackColour() const
{
    if (_value) return _active.value_or(QColor::fromRgba(0xFFDDB273));
    return Ws::fill.resolve(this);
}

void HapticSwitch::paintContent(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(_value ? Qt::NoPen : QPen(Ws::separator.resolve(this), 1));
    p.setBrush(trackColour());
    p.drawRoundedRect(track, track.height() / 2, track.height() / 2);
    const double knob = track.height() - 4;
    const double x = _value ? track.right() - 2 - knob : track.left() + 2;
    p.setPen(QPen(QColor(0, 0, 0, 30), 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(x, track.top() + 2, knob, knob));
}

} // namespace mobile
