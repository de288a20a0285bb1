#pragma once

#include "app/AppEntry.h"

namespace keys {

// The keychain's part of the app: the keychain section of the vault page, and the host's store
// of device keys.
void joinKeys(app::HostContext host);

} // namespace keys
