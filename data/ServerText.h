#pragma once

#include "core_api/ShownText.h"

namespace appdata {

// The cleaning of server text lives beside the core's errors, below every layer that shows text.
using core::isHiddenControl;
using core::shownFromServer;
using core::typeableFromServer;

} // namespace appdata
