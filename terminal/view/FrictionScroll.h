#pragma once

#include <cmath>

namespace terminal {

// The fling after a swipe: a velocity that decays by a drag coefficient each second,
// v(t) = v0 * drag^t, with the distance travelled x(t) = v0 * (drag^t - 1) / ln(drag).
class FrictionScroll final {
public:
    static constexpr double drag = 0.135;

    explicit FrictionScroll(double velocity) : _v0(velocity) { }

    double position(double seconds) const { return _v0 * (std::pow(drag, seconds) - 1) / std::log(drag); }
    double velocity(double seconds) const { return _v0 * std::pow(drag, seconds); }

private:
    double _v0;
};

} // namespace terminal
