#pragma once

#include "app/AppEntry.h"

namespace app {

// Joins every area of the app, each with what it contributes; once for the process, before the
// start-up runs.
void joinAreas(HostContext host);

} // namespace app
