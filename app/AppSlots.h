#pragma once

#include <QString>

#include <vector>

namespace app {

// One slot by which an area lends another a feature, and whether it is set.
struct HookSlot {
    QString name;
    bool set = false;
};

// The process-wide slots of every area, by the expression that reaches each; the joining test
// reads them after the app has joined its areas (in the app library, whose copies they are).
std::vector<HookSlot> hookSlots();

} // namespace app
