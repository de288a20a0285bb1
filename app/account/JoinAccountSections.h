#pragma once

#include "app/AppEntry.h"

namespace account {

// The account page's devices section and recent activity (with "Wasn't you?"), over the core.
void joinAccountSections(app::HostContext host);

} // namespace account
