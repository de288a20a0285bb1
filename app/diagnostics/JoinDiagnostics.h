#pragma once

#include "app/AppEntry.h"

namespace diagnostics {

// The app's notifications and native crash reports go through the host's channels; the
// feedback dialog, the privacy switches and the crash reports' trail of steps join here.
void joinDiagnostics(app::HostContext host);

} // namespace diagnostics
