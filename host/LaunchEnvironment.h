#pragma once

// The launcher (assets/linux/quorvane-launcher) adds glibc's huge-page heap to GLIBC_TUNABLES,
// which glibc reads only as the process starts. Shells, editors and helpers the app starts copy
// its environment, and must get the user's own value back instead of our heap setting.

#include <cstdlib>

namespace host {

// Gives GLIBC_TUNABLES the value the user started the launcher with (unset if none) and drops
// the launcher's marks. Call it first in main: setenv is unsafe while other threads may read the
// environment.
inline void restoreLaunchEnvironment()
{
    if (std::getenv("QUORVANE_TUNABLES_ADDED")) {
        // setenv copies the value before its source is unset below.
        if (const char *own = std::getenv("QUORVANE_USER_TUNABLES")) ::setenv("GLIBC_TUNABLES", own, 1);
        else ::unsetenv("GLIBC_TUNABLES");
    }
    ::unsetenv("QUORVANE_TUNABLES_ADDED");
    ::unsetenv("QUORVANE_USER_TUNABLES");
}

} // namespace host
