#include "app/kit/ClickRecogniser.h"

#include <QLineF>

namespace kit {

bool ClickNow::isPointerAllowed(int buttons) const { return buttons == 1 && bool(onTap); }

void ClickNow::addAllowedPointer(QPointF at)
{
    _down = at;
    _tracking = true;
    _accepted = false;
    _released = false;
}

bool ClickNow::move(QPointF at)
{
    if (!_tracking) return false;
    if (QLineF(_down, at).length() > slop) cancel();
    return _tracking;
}

void ClickNow::cancel()
{
    _tracking = false;
    _accepted = false;
    _released = false;
}

bool ClickNow::release()
{
    if (!_tracking) return false;
    _tracking = false;
    _released = true;
    // Nobody else may have the click: the release settles it for this control.
    if (!_accepted) acceptGesture();
    else fire();
    return true;
}

void ClickNow::acceptGesture()
{
    _accepted = true;
    if (_released) fire();
}

void ClickNow::fire()
{
    _released = false;
    _accepted = false;
    if (onTap) onTap();
}

} // namespace kit
