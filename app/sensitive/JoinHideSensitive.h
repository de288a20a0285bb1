#pragma once

#include "app/sessions/OpenVault.h"
#include "app/sessions/SessionTabs.h"
#include "app/sessions/Uses.h"

namespace sensitive {

class HideSensitive;

// What the open vault's hiding of sensitive data is made with: its items and the secrets its
// sessions may echo.
using HideServices = app::Uses<app::OpenVault, app::SessionTabs>;
// The open vault's hiding of sensitive data, made on first use.
HideSensitive &hideFor(HideServices services);
// Arms every session the controller makes and sets the terminal's hooks for covered values and
// "Hide this value".
void joinHideSensitive();

} // namespace sensitive
