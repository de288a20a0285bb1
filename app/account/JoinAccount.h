#pragma once

#include "app/AppEntry.h"

namespace account {

// The account's part of the app: the account page as the settings' Account row, with the sheets
// it opens and the pages of other areas it reaches.
void joinAccount(app::HostContext host);

} // namespace account
