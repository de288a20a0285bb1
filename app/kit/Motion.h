#pragma once

#include <chrono>

namespace kit {

// The one rule every animation of the kit follows: under reduced motion it jumps to its end.
// Qt 6.4 reads no such setting from the desktop, so it is false until the appearance settings
// report the platform's choice through setReduced.
class Motion final {
public:
    Motion() = delete;

    static bool reduced();
    static void setReduced(bool reduced);
    // Zero under reduced motion, else the duration.
    static std::chrono::milliseconds of(std::chrono::milliseconds duration);
};

} // namespace kit
