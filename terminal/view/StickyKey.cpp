#include "terminal/view/StickyKey.h"

namespace terminal {

void StickyKey::set(bool on, bool locked)
{
    if (on == _on && locked == _locked) return;
    _on = on;
    _locked = locked;
    Q_EMIT changed();
}

void StickyKey::use()
{
    if (_on && !_locked) set(false, false);
}

void StickyKey::tap()
{
    if (_locked) {
        set(false, false);
    } else if (_on) {
        if (_turnedOn.isValid() && _turnedOn.elapsed() <= lockWindowMs) set(true, true);
        else set(false, false);
    } else {
        _turnedOn.start();
        set(true, false);
    }
}

} // namespace terminal
