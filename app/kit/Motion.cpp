#include "app/kit/Motion.h"

namespace kit {

namespace {
bool reducedMotion = false;
}

bool Motion::reduced() { return reducedMotion; }
void Motion::setReduced(bool reduced) { reducedMotion = reduced; }

std::chrono::milliseconds Motion::of(std::chrono::milliseconds duration)
{
    return reducedMotion ? std::chrono::milliseconds(0) : duration;
}

} // namespace kit
