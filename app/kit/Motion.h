#pragma once

#include <QEasingCurve>

#include <chrono>

class QVariantAnimation;

namespace kit {

// The one rule every animation of the kit follows: under reduced motion it jumps to its end. The
// desktop's choice comes from the appearance portal (SystemAppearance), which calls setReduced;
// false until the desktop says otherwise.
class Motion final {
public:
    Motion() = delete;

    static bool reduced();
    static void setReduced(bool reduced);
    // Zero under reduced motion, else the duration.
    static std::chrono::milliseconds of(std::chrono::milliseconds duration);

    // Cubic (0.2, 0.8, 0.2, 1.0): entrances and most changes.
    static QEasingCurve easing();
    // Cubic (0.4, 0.0, 0.9, 0.6): things that leave.
    static QEasingCurve exit();
    // The exit curve flipped (f(t) becomes 1 - f(1 - t)): the closing of menus and dialogs.
    static QEasingCurve exitFlipped();

    // How pop-up menus open and close; durations of zero under reduced motion.
    struct MenuStyle {
        std::chrono::milliseconds open;
        QEasingCurve openCurve;
        std::chrono::milliseconds close;
        QEasingCurve closeCurve;
        bool animated;
    };
    static MenuStyle menu();

    // Runs an animation over the duration (through of()); under reduced motion it is set to its
    // end value at once.
    static void start(QVariantAnimation *animation, std::chrono::milliseconds duration, const QEasingCurve &curve);

    static constexpr std::chrono::milliseconds quick{90};
    static constexpr std::chrono::milliseconds standard{150};
    static constexpr std::chrono::milliseconds dialog{240};
};

// The step response of an underdamped spring (response 0.3 s, damping 0.86, 0.42 s of spring time
// over the curve's 0 to 1): lively entrances that overshoot a little. Exactly 0 and 1 at the ends.
class SpringCurve final {
public:
    static constexpr double response = 0.3;
    static constexpr double damping = 0.86;
    static constexpr double duration = 0.42;

    static double transform(double t);
    static QEasingCurve curve();
};

} // namespace kit
