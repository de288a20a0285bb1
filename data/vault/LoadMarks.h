#pragma once

#include <functional>

namespace vault {

// Named points along the way from an unlock to the loaded model and the first frame over it
// ("core unlocked", "listed", "mapped", ...), for a start-up benchmark to time. Unset in the
// app, where a mark costs one test of an empty function.
std::function<void(const char *)> &loadMarks();

inline void loadMark(const char *name)
{
    if (const auto &hear = loadMarks()) hear(name);
}

} // namespace vault
