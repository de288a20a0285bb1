#pragma once

#include <QString>

#include <vector>

namespace app {

// One slot of an area not built yet, and the area's name in the texts of `AreasToCome.cpp`.
struct SlotToCome {
    QString slot;
    QString area;
    // Left unset: its caller leaves the part out, or says the area is not available yet itself.
    bool leftUnset = false;
};

// The one list of the slots whose areas are not built yet. Each is set to say that the area is
// not available yet: an opener shows a toast over its window, a page slot gives the "not
// available yet" page; a query or notice whose caller leaves its part out while unset, and an
// opener whose caller says so itself, stay unset. An area
// that comes removes its lines here and sets its slots in its own join.
void joinAreasToCome();
const std::vector<SlotToCome> &slotsToCome();

} // namespace app
