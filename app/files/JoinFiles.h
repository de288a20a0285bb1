#pragma once

#include "app/AppEntry.h"

namespace files {

// The files area's part of the app: the files page and the host's files channel of each desktop
// shell, the desktop's trash, the files panel beside a terminal and local files sent into one.
void joinFiles(app::HostContext host);

} // namespace files
