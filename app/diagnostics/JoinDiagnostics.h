#pragma once

#include "app/AppEntry.h"

namespace diagnostics {

// The app's notifications go through the host's channel.
void joinDiagnostics(app::HostContext host);

} // namespace diagnostics
