#pragma once

namespace terminal {

enum class TouchSwipe { scroll, arrows, off };
enum class ArrowSpeed { slow, normal, fast };
enum class CapsLockAs { capsLock, escape, control };

// How a terminal view reads touch gestures and the Caps Lock key. The desktop pane, the guest
// pages and the fitted preview use the defaults; the phone page takes swipe and Caps Lock from
// the device choices and turns on the three-finger and double taps.
struct TouchOptions {
    TouchSwipe swipe = TouchSwipe::scroll;
    ArrowSpeed arrowSpeed = ArrowSpeed::normal;
    bool threeFingerTap = false;
    CapsLockAs capsLock = CapsLockAs::capsLock;
    bool doubleTapTab = false;

    bool operator==(const TouchOptions &) const = default;
};

} // namespace terminal
