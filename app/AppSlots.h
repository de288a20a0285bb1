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

// Which shells must have an extension point filled.
enum class PointShells { every, desktop, phone };

// One extension point of the app library (kit::ExtensionPoint), whether a join filled it, and why
// none can yet where its declaration says so.
struct PointState {
    QString name;
    bool filled = false;
    PointShells shells = PointShells::every;
    QString gap;
};

// The app library's extension points, from the list the points make of themselves as the library
// is loaded (the library's copy of them, which the joins fill).
std::vector<PointState> extensionPoints();

} // namespace app
