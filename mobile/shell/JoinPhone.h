#pragma once

#include "app/AppEntry.h"

namespace mobile {

// The phone's part of the app: its form pages, its file browser, and the phone shell with its
// servers page, host form and folder pages.
void joinPhone(app::HostContext host);

} // namespace mobile
