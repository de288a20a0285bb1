#pragma once

#include "app/AppEntry.h"

class QObject;

namespace vault {
class AppData;
}

namespace account {

// The vaults left on this device: the core's operations on the set-aside copies installed for
// the tidy page, the merge into the open vault while one is open, and the tidy page offered once
// a run after a vault opened.
void joinDeviceVaults(app::HostContext host);

// Merges into `data`'s vault until the returned object goes (the shell of that vault owns it).
QObject *installOpenVaultMerge(vault::AppData &data);

} // namespace account
