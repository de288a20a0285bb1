#pragma once

#include <algorithm>

namespace mobile {

// Clamps a value into [lower, upper] where a lower bound above the upper one wins, instead of
// std::clamp's undefined behaviour: a tiny window or a caller's small limit never breaks layout.
constexpr double fitWithin(double value, double lower, double upper)
{
    return std::max(lower, std::min(value, std::max(lower, upper)));
}

} // namespace mobile
