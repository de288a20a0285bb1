#pragma once

#include "app/kit/AnyIcon.h"
#include "data/NavSections.h"

namespace kit {

// The icon of a profile row, the same in the profile tab and the settings window's list.
AnyIcon::Source profileRowIcon(const appdata::ProfileRow &row);

} // namespace kit
