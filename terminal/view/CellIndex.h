#pragma once

#include <algorithm>
#include <cstdint>

namespace terminal {

// A column or row as the core takes it: clamped into sixteen bits rather than wrapped.
inline uint16_t cellIndex(int v) { return uint16_t(std::clamp(v, 0, 0xFFFF)); }

} // namespace terminal
