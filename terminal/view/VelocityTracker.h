#pragma once

#include <QPointF>

#include <deque>

namespace terminal {

// The velocity of a moving point (a finger, a trackpad pan) from its recent positions: the
// movement over the last 100 ms, in pixels per second.
class VelocityTracker final {
public:
    static constexpr double windowMs = 100;

    void add(double timeMs, QPointF position);
    QPointF velocity() const;

private:
    struct Sample {
        double time;
        QPointF position;
    };
    std::deque<Sample> _samples;
};

} // namespace terminal
