#pragma once

#include "app/AppEntry.h"

namespace connections {

// The connections area's part of the app: the connect screens and prompts, ssh:// links and
// their settings row, nearby hosts on the host's channel (the phone form's search too),
// repeated sign-ins after an import and in the settings, and the commands sessions record.
void joinConnections(app::HostContext host);

} // namespace connections
