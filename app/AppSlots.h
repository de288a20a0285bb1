#pragma once

#include <QString>

#include <vector>

namespace app {

// One slot by which an area lends another a feature, and whether it is set.
struct HookSlot {
    QString name;
    bool set = false;
};

// The process-wide slots of every area, by the expression that reaches each, as
// tools/list-hook-slots.py finds them in the areas' headers when the app library is built; the
// joining test reads them once the app has made its shell (in the app library, whose copies they
// are).
std::vector<HookSlot> hookSlots();

} // namespace app
