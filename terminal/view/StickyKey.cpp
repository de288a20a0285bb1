#include "terminal/view/StickyKey.h"

#include "terminal/view/ViewClock.h"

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

void StickyKey::tap() { tap(ViewClock::system().now()); }

void StickyKey::tap(qint64 nowMs)
{
    if (_locked) {
        _onSince.reset();
        set(false, false);
    } else if (_on) {
        if (_onSince && nowMs - *_onSince <= lockWindowMs) {
            set(true, true);
        } else {
            _onSince.reset();
            set(false, false);
        }
    } else {
        _onSince = nowMs;
        set(true, false);
    }
}

} // namespace terminal
