#pragma once

#include "mobile/kit/PhonePress.h"

#include <QColor>

#include <functional>
#include <optional>

namespace mobile {

// The phone switch that clicks when toggled: a toggle plays the selection haptic, then hands the
// new value to onChanged; the owner's state sets the value. Without onChanged it is disabled.
// The track is the given colour when on, else 0xFFDDB273.
class HapticSwitch final : public PhonePress {
    Q_OBJECT

public:
    HapticSwitch(bool value, std::function<void(bool)> onChanged, std::optional<QColor> activeTrack = std::nullopt,
                 const QString &key = {}, QWidget *parent = nullptr);

    bool value() const { return _value; }
    void setValue(bool value);
    QColor trackColour() const;
    QSize sizeHint() const override { return {51, 31}; }

protected:
    void paintContent(QPainter &painter) override;
    void nextCheckState() override { }

private:
    bool _value;
    std::optional<QColor> _active;
};

} // namespace mobile
